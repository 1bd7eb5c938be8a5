// The invasion command window.
#pragma once

void destroy_invasion_window();

// Any text on the moderator channel enables the invasion window and its console commands.
void enable_invasion_commands();
extern int invasion_commands_enabled;

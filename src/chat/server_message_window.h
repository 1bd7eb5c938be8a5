// The server message window: texts of chat channel 255 shown in a window of their own while
// the option `serverpopup` is on, and moderators' private messages.
#pragma once

// Adds the text to the window, opening it when needed.
void post_server_message(const char* text);

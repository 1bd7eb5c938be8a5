// The "Invasion" window: managed window 13, opened by "#iwin" once the moderator channel spoke.
// Main thread only.
#pragma once

struct ui_window;

namespace invasion_window {

// The window's pointer handlers: the hovered rows and help lines; selecting lists and
// commands (a double click runs the command) and the wheel scrolling a panel.
int invasion_window_mouse_over(ui_window* win, int mx, int my);
int invasion_window_click(ui_window* win, int mx, int my, int flags);

// Shows and raises the window, or makes it: panels, buttons, menus, the lists read and the
// fields placed.
void open_invasion_window();
// Places the panels, buttons and fields for the stored (or, while the player drags the
// corner, the dragged) size and resizes the window to fit.
void layout_invasion_window();
// Releases the new-list prompt and the commands menu (the window goes with destroy).
void release_invasion_window();

}  // namespace invasion_window

// Makes the managed invasion window openable (start-up).
void register_invasion_window();

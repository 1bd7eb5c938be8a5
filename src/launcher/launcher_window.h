// The launcher's one window: two check boxes and three server buttons drawn with SDL2 and
// SDL2_ttf, used with the mouse or the keyboard (Tab and the arrows move the focus, Space or
// Return presses, Ctrl+W or Ctrl+Q closes). Main thread only.
#pragma once

class AppDelegate;

// Opens the window and runs it until it is closed or a start ends the launcher; returns the
// program's exit status (0, or 1 when no window or font could be had).
int run_launcher_window(AppDelegate& delegate);

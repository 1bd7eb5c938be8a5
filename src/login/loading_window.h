// The loading window: a background (the login picture at start-up, or a snapshot of the last
// frame on a map change), the client version, a progress bar and the text of the current
// step. The work it reports blocks the main loop, so every step draws and presents a frame
// of its own. Main thread only.
#pragma once

// The loading window's id; -1 while it does not exist.
extern int loading_window_id;

// Empties the version text; with use_snapshot copies the current frame into a texture as the
// background; creates the window when it does not exist (without a snapshot the background
// is "textures/login_back.dds" and the version is shown). Returns the window id.
int take_snapshot(int width, int height, int use_snapshot);
// Without a window nothing. Adds percent to the total (above 100.1 % one error is logged and
// the total stays at 100), shows a text of fewer than 256 characters (null keeps the last
// one), and draws and presents the loading window at once.
void advance_loading_progress(const char* text, float percent);
// Deletes the snapshot texture, destroys the window and sets the total back to 0.
void close_loading_window();

// What the window shows now, for the tests: the total in percent and the wrapped step text.
float loading_progress_total();
const char* loading_step_text();

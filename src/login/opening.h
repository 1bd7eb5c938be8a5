// The opening window that shows the text buffer before log-in.
#pragma once

// The opening window's id; -1 while it does not exist.
extern int opening_root_window_id;

// Creates the "Opening" root window; returns its id.
int build_opening_window(int width, int height);

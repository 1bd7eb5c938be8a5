// The opening window that shows the text buffer before log-in.
#pragma once

// Creates the "Opening" root window; returns its id.
int build_opening_window(int width, int height);

// The loading window with its progress bar, shown during start-up.
#pragma once

// Copies the screen as the background and creates the loading window; returns its id.
int take_snapshot(int width, int height, int flags);
// Adds the increment (percent, capped at 100) and shows the text.
void advance_loading_progress(const char* text, float increment);
void close_loading_window();

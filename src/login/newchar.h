// The new-character screen.
#pragma once

extern int newchar_root_window_id;

void close_newchar_windows();

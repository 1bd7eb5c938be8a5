// The language selection window.
#pragma once

// The language selection window's id; -1 while it does not exist.
extern int langsel_root_window_id;

void build_langsel_window();

#include "login/newchar.h"

int newchar_root_window_id = -1;

void close_newchar_windows() {}

// The new-character screen comes with its own code; until then it has no windows to open,
// destroy or tell.
void enter_new_character_screen() {}
void destroy_newchar_windows() {}
void new_character_accepted() {}
void new_character_refused(const char*, int) {}

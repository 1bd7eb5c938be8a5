#include "login/newchar.h"

int newchar_root_window_id = -1;

void close_newchar_windows() {}

#include "login/langsel.h"

int langsel_root_window_id = -1;

void build_langsel_window() {}

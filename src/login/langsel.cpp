#include "login/langsel.h"

void build_langsel_window() {}

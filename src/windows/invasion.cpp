#include "windows/invasion.h"

void destroy_invasion_window() {}

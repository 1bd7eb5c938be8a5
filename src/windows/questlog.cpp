#include "windows/questlog.h"

void unload_questlog() {}

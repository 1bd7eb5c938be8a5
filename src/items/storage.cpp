#include "items/storage.h"

storage_switches storage_window_switches = {0, 0, 0, 0, 0};

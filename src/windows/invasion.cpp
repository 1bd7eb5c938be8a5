#include "windows/invasion.h"

void destroy_invasion_window() {}

int invasion_commands_enabled = 0;

void enable_invasion_commands() { invasion_commands_enabled = 1; }

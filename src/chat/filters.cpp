#include "chat/filters.h"

void read_ignore_files() {}
void read_filter_files() {}

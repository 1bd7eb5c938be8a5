#include "chat/save_local.h"

void save_local_date() {}

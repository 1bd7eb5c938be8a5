#include "login/passmngr.h"

int passmngr_enabled = 0;

void passmngr_destroy() {}

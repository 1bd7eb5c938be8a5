#include "login/passmngr.h"

void passmngr_destroy() {}

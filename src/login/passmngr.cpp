#include "login/passmngr.h"

int passmngr_enabled = 0;

void passmngr_destroy() {}

// The password store comes with the password-manager issue.
void passmngr_save_current_login() {}

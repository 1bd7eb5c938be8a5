#include "login/passmngr.h"

int passmngr_enabled = 0;

void passmngr_destroy() {}

// The password store comes with the password-manager issue.
void passmngr_save_current_login() {}

// The change command keeps no password until the password-manager issue; nothing to store.
int passmngr_confirm_change_pass() { return 1; }

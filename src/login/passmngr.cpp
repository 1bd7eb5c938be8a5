#include "login/passmngr.h"

int passmngr_enabled = 0;

void passmngr_destroy() {}

// The password store and its list window come with the password-manager issue; until then
// nothing is stored, no password is known and there is no list window.
void passmngr_save_current_login() {}
void passmngr_create() {}
const char* passmngr_password_for(const char*) { return nullptr; }
void passmngr_toggle_logins_window() {}
void passmngr_close_logins_window() {}
void passmngr_relayout_logins_window() {}

// The change command keeps no password until the password-manager issue; nothing to store.
int passmngr_confirm_change_pass() { return 1; }

// The password manager.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int passmngr_enabled;

void passmngr_destroy();

// Log-in accepted: with the password manager on, stores the user name and password.
void passmngr_save_current_login();

// The password manager.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int passmngr_enabled;

void passmngr_destroy();

// Log-in accepted: with the password manager on, stores the user name and password.
void passmngr_save_current_login();

// What the login window asks of the manager: creating it when it is enabled, the saved
// password of a user name (null when none), and its list window of saved logins.
void passmngr_create();
const char* passmngr_password_for(const char* name);
void passmngr_toggle_logins_window();
void passmngr_close_logins_window();
// The login window was laid out again: the list window follows it.
void passmngr_relayout_logins_window();
// The server confirmed a password change: with the manager on, the password the change
// command kept is stored. 0 when it refused to store it, else 1 (always 1 while off).
int passmngr_confirm_change_pass();

// Console "change_pass" with its argument: 1 when it holds exactly two words and the second
// is a valid password (4 to 15 characters, no blank, none outside '!' to '}'); with the
// manager on, that password is kept until the server confirms the change. 0 otherwise.
int passmngr_check_change_pass(const char* argument);

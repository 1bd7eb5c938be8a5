// The login window and the login screen.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char username[16];
extern char password[16];

extern int have_language;  // a language has been chosen
extern int rules_accepted;  // the rules were accepted

int build_login_window(int width, int height);
void prepare_login_screen();

// The login window and the login screen.
#pragma once

extern int have_language;  // a language has been chosen
extern int rules_accepted;  // the rules were accepted

int build_login_window(int width, int height);
void prepare_login_screen();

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

// The login window's id; -1 while it does not exist (it is destroyed when a log-in is
// accepted).
extern int login_root_window_id;

// The user name as typed at log-in (the `username` option's buffer).
const char* get_login_name();

// The error line drawn above the fields; empty for none.
constexpr int LOGIN_ERROR_SIZE = 520;
extern char login_error_text[LOGIN_ERROR_SIZE];
// Sets the error line: a length of 0 or less gives "Error: Invalid password!"; with_prefix
// puts "Error: " before the first length bytes of the text; without it the text stands alone.
// Plays "Login Error" when that sound is defined.
void set_login_error(const char* text, int length, int with_prefix);
// The user name lower-cased byte by byte: every per-user file name ends with it.
const char* get_login_name_lower();

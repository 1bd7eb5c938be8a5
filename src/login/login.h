// The login window and the login screen, and the process-wide log-in identity: the user name
// and password the connection sends, the lower-case copy of the name that names every
// per-user file, the check of both before sending and the error line of the login window.
// Main thread only.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char username[16];
extern char password[16];

extern int have_language;  // a language has been chosen
extern int rules_accepted;  // the rules were accepted

constexpr int LOGIN_ERROR_TEXT_SIZE = 520;

// The login window's id; -1 before it is built and after a log-in was accepted.
extern int login_root_window_id;

int build_login_window(int width, int height);
void prepare_login_screen();

// The identity; setting the name refreshes its lower-case copy.
void set_login_name(const char* text);
void set_login_password(const char* text);
const char* get_login_name();
const char* get_login_password();
const char* get_login_name_lower();
// 1 when the name has at least 3 characters, the password at least 4 and only bytes
// 33..125; otherwise the error line says which (first failure wins) and the result is 0.
int check_login_details();
// Writes the error line: a length of 0 or less gives the wrong-password text with the error
// prefix; with_prefix puts the error prefix before the first length bytes of the text;
// otherwise the text itself, at most length bytes. Plays "Login Error".
void set_login_error(const char* text, int length, int with_prefix);
const char* get_login_error();
void clear_login_error();

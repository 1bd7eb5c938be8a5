// The login window and the login screen, and the process-wide log-in identity: the user name
// and password the connection sends, the lower-case copy of the name that names every
// per-user file, the check of both before sending and the error line of the login window.
// Main thread only.
#pragma once

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char username[16];
extern char password[16];

extern int have_language;  // a language has been chosen
extern int rules_accepted;  // the rules were accepted

constexpr int LOGIN_ERROR_TEXT_SIZE = 520;

// The login window's id; -1 before it is built and after a log-in was accepted.
extern int login_root_window_id;

// Widget ids of the login window.
constexpr uint32_t LOGIN_USERNAME_BOX = 0;
constexpr uint32_t LOGIN_PASSWORD_BOX = 1;
constexpr uint32_t LOGIN_REMEMBER_BOX = 2;

// Creates the "Login" root window once (hidden) and lays it out for the size; the window id.
int build_login_window(int width, int height);
// Once at start-up after the textures: the textures, the saved name and password in the
// fields, the password manager's password for that name, the focus and the version line.
void prepare_login_screen();

// The identity; setting the name refreshes its lower-case copy and the field of the window.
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

// Moves the typing focus to the user-name or password box (a LOGIN_*_BOX id).
void focus_login_field(uint32_t widget_id);
// 2 for the cursor keys Home, End, Right and Left, 1 for Backspace and Delete, else 0.
int login_field_edit_kind(uint32_t key);

// The layout of the last resize, for the tests: the screen rectangles of the parts a player
// clicks (x, y, width, height).
struct login_layout_rect {
  int x, y, w, h;
};
struct login_window_layout {
  login_layout_rect username_field, password_field, login_button, newchar_button, settings_button, passmngr_icon,
      remember_icon;
  int error_y;  // top of the error line's block while one is shown
};
login_window_layout get_login_window_layout();

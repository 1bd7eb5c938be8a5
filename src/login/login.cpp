#include "login/login.h"

#include <cctype>
#include <cstring>

#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "login/passmngr.h"
#include "sound/sound.h"

char username[16];
char password[16];

int have_language = 0;
int rules_accepted = 0;

int login_root_window_id = -1;

// Per run: the identity besides the two option buffers. The login window's fields come with
// the window.
static char username_lower[sizeof(username)];
static char login_error_text[LOGIN_ERROR_TEXT_SIZE];

int build_login_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}

void prepare_login_screen() {
  set_login_name(username);
  set_login_password(password);
}

void set_login_name(const char* text) {
  if (!text) text = "";
  if (strcmp(text, username) != 0) {
    strcpy_capped(username, text, sizeof(username));
    if (passmngr_enabled) mark_option_for_save("username", INI_FILE_VAR);
  }
  if (strcmp(text, username_lower) != 0) {
    strcpy_capped(username_lower, text, sizeof(username_lower));
    for (char* c = username_lower; *c; ++c) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
  }
}

void set_login_password(const char* text) {
  if (!text) text = "";
  if (strcmp(text, password) != 0) strcpy_capped(password, text, sizeof(password));
}

const char* get_login_name() { return username; }
const char* get_login_password() { return password; }
const char* get_login_name_lower() { return username_lower; }

int check_login_details() {
  const char* refusal = nullptr;
  if (strlen(username) < 3) {
    refusal = userlen_str;
  } else if (strlen(password) < 4) {
    refusal = passlen_str;
  } else {
    for (const char* c = password; *c; ++c) {
      auto b = static_cast<unsigned char>(*c);
      if (b < 33 || b > 125) {
        refusal = passwordbad_str;
        break;
      }
    }
  }
  if (!refusal) return 1;
  set_login_error(refusal, static_cast<int>(strlen(refusal)), 1);
  return 0;
}

void set_login_error(const char* text, int length, int with_prefix) {
  if (length <= 0 || !text)
    snprintf_capped(login_error_text, sizeof(login_error_text), "%s: %s", error_str, wrongpass_str);
  else if (with_prefix)
    snprintf_capped(login_error_text, sizeof(login_error_text), "%s: %.*s", error_str, length, text);
  else
    snprintf_capped(login_error_text, sizeof(login_error_text), "%.*s", length, text);
  int sound = find_sound_type_by_name("Login Error");
  if (sound >= 0) play_sound_object(sound, 0, 0, 1);
}

const char* get_login_error() { return login_error_text; }
void clear_login_error() { login_error_text[0] = '\0'; }

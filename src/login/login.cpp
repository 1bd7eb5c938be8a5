#include "login/login.h"

#include <cctype>

#include "config/string_utils.h"
#include "config/translations.h"
#include "sound/sound.h"

char username[16];
char password[16];

int have_language = 0;
int rules_accepted = 0;

int build_login_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}
void prepare_login_screen() {}

int login_root_window_id = -1;
char login_error_text[LOGIN_ERROR_SIZE];

const char* get_login_name() { return username; }

void set_login_error(const char* text, int length, int with_prefix) {
  if (length <= 0 || !text)
    snprintf_capped(login_error_text, sizeof(login_error_text), "%s: %s", error_str, wrongpass_str);
  else if (with_prefix)
    snprintf_capped(login_error_text, sizeof(login_error_text), "%s: %.*s", error_str, length, text);
  else
    snprintf_capped(login_error_text, sizeof(login_error_text), "%.*s", length, text);
  const int sound = find_sound_type_by_name("Login Error");
  if (sound >= 0) play_sound_object(sound, 0, 0, 1);
}

const char* get_login_name_lower() {
  static char lower[sizeof(username)];
  strcpy_capped(lower, username, sizeof(lower));
  for (char* p = lower; *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return lower;
}

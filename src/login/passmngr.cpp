#include "login/passmngr.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

int passmngr_enabled = 0;

void passmngr_destroy() {}

// The password store and its list window come with the password-manager code; until then
// nothing is stored, no password is known and there is no list window.
void passmngr_save_current_login() {}
void passmngr_create() {}
const char* passmngr_password_for(const char*) { return nullptr; }
void passmngr_toggle_logins_window() {}
void passmngr_close_logins_window() {}
void passmngr_relayout_logins_window() {}

// The change command keeps no password until the password-manager code; nothing to store.
int passmngr_confirm_change_pass() { return 1; }

namespace {
bool valid_password(const std::string& text) {
  if (text.size() < 4 || text.size() > 15) return false;
  for (unsigned char c : text)
    if (c < 33 || c > 125) return false;
  return true;
}
}  // namespace

int passmngr_check_change_pass(const char* argument) {
  std::istringstream words(argument ? argument : "");
  std::vector<std::string> parts;
  for (std::string word; words >> word;) parts.push_back(word);
  if (parts.size() != 2 || !valid_password(parts[1])) return 0;
  // The store that keeps the new password comes with the password-manager code.
  return 1;
}

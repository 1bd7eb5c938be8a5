// The password manager: the saved user-name/password pairs of the selected server profile,
// kept in "passmngr_logins" beside the key file "passmngr_key" of the password cipher, the
// password of a pending "change_pass", and the "Select Login" window that lists the pairs.
// Both files are owner-only (0600) and written only through the atomic save; no password,
// key or cipher text is ever logged. Everything is switched by `passmngr_enabled`: with it
// off nothing is read or written. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "login/xor_cipher.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int passmngr_enabled;

namespace Password_Manaager {

constexpr size_t LOGIN_FIELD_MAX = 15;  // characters of a saved user name or password
constexpr size_t KEY_SIZE = 16;         // bytes of the cipher key: longer than any password

struct login_entry {
  std::string user_name;  // as typed last, case kept
  std::string password;   // plain, in memory only
};

class Logins {
 public:
  // The store of the current server profile's configuration folder.
  Logins();
  // The store of another folder (with a final "/"), with a random source of the caller's.
  Logins(const std::string& folder, XOR_Cipher::random_source random);

  // False when there is no key (the random source failed): the store is then off, reads and
  // writes nothing.
  bool usable() const { return usable_; }

  // Replaces the list with the file's pairs, sorted.
  void load();
  // Writes the whole list; an entry that cannot be enciphered leaves the old file in place.
  void save();
  // Adds or replaces one pair; true when the list changed.
  bool common_add(const std::string& user_name, const std::string& password);
  // common_add, then, only when it changed the list, sort and save.
  void add(const std::string& user_name, const std::string& password);
  static bool valid_password(const std::string& text);

  // The pending password of "change_pass", until the server confirms the change.
  void set_pending_password(const std::string& password) { pending_password_ = password; }
  // A valid pending password is stored for the log-in name and becomes the log-in password;
  // the pending password is cleared either way. Its validity.
  bool apply_pending_password();
  // Refreshes the log-in name, then the password of the entry whose name equals it exactly.
  void fill_password_for_name();

  const std::vector<login_entry>& entries() const { return logins_; }
  const std::string& logins_file_path() const { return logins_file_path_; }

 private:
  void sort();
  // A logins file that the key cannot read is moved aside (with the key file when asked)
  // before a new key takes over; false when it could not be moved.
  bool set_aside_unreadable_files(bool with_key_file);

  std::string pending_password_;
  std::vector<login_entry> logins_;
  std::string logins_file_path_;
  XOR_Cipher::Cipher cipher_;
  bool usable_ = true;
};

// True when the text is exactly two blank-separated words whose second is a valid password,
// which is then the new password.
bool parse_change_pass_args(const std::string& text, std::string* new_password);

}  // namespace Password_Manaager

// With the option on and no instance yet, creates it (loading the file); the instance, or
// null with the option off or without a usable key (a console line says so once).
Password_Manaager::Logins* passmngr_ensure();
// Start-up: the saved password of the log-in name, with the option on.
void passmngr_fill_password();
// Log-in accepted: with the option on, stores the log-in name and password.
void passmngr_save_current_login();
// Console "change_pass" with its argument: 1 when it holds exactly two words and the second
// is a valid password (4 to 15 characters, every byte '!' to '}'); with the option on, that
// password waits for the server's confirmation. 0 otherwise.
int passmngr_check_change_pass(const char* argument);
// The server confirmed a password change: 1 with the option off, else whether the pending
// password was valid and stored; 0 makes the caller print "passmngr_error".
int passmngr_confirm_change_pass();
// Exit: closes the list window and frees the instance.
void passmngr_destroy();
// The random source of keys made from now on (tests); null restores OpenSSL's.
void passmngr_use_random_source(XOR_Cipher::random_source random);

// The "Select Login" window (passmngr_window.cpp).
// The password-manager icon: with the option on, reloads the file and toggles the window,
// creating it on first use.
void passmngr_toggle_list_window();
// Before a log-in from the login window, before the new-character screen and at exit.
void passmngr_close_list_window();
// The login window was laid out again: the list window follows it.
void passmngr_layout_list_window();
// The list window's id, -1 while there is none (tests).
int passmngr_list_window_id();

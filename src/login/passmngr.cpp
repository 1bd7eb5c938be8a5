// The password manager's store and its plain functions. The logins file is read whole and
// cut into lines and blank-separated words; it is written only through the atomic save, so a
// crash never leaves half a list. A key that cannot read the stored passwords (missing,
// unreadable or of the wrong length) never deciphers them into wrong ones: the files it
// belonged to are moved aside and a new key is made. Error lines carry user names and paths,
// never a password, a key or cipher text. Main thread only.
#include "login/passmngr.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "login/login.h"

int passmngr_enabled = 0;

namespace Password_Manaager {

namespace {

constexpr const char* LOGINS_FILE_NAME = "passmngr_logins";
constexpr const char* KEY_FILE_NAME = "passmngr_key";
constexpr unsigned LOGINS_FILE_MODE = 0600;
// Files moved aside are named ".bak", then ".bak.2" and up while earlier ones exist.
constexpr int SET_ASIDE_SLOTS = 100;

const char* const SIG_LOAD = "void Password_Manaager::Logins::load()";
const char* const SIG_SAVE = "void Password_Manaager::Logins::save()";
const char* const SIG_COMMON_ADD = "bool Password_Manaager::Logins::common_add(const std::string &, const std::string &)";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !is_blank(line[end])) ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Byte-wise, ASCII letters only, as every per-user name of the client is lowered.
std::string lower_copy(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string set_aside_name(const std::string& path, int slot) {
  return slot == 1 ? path + ".bak" : path + ".bak." + std::to_string(slot);
}

}  // namespace

Logins::Logins() : Logins(server_config_dir(), XOR_Cipher::openssl_random_bytes) {}

Logins::Logins(const std::string& folder, XOR_Cipher::random_source random)
    : logins_file_path_(folder + LOGINS_FILE_NAME), cipher_(folder + KEY_FILE_NAME, KEY_SIZE, std::move(random)) {
  switch (cipher_.origin()) {
    case XOR_Cipher::key_origin::read:
      break;
    case XOR_Cipher::key_origin::created:
      // A logins file without its key was written under a key that is gone.
      if (path_exists_on_disk(logins_file_path_.c_str()) == 1 && !set_aside_unreadable_files(false)) usable_ = false;
      break;
    case XOR_Cipher::key_origin::wrong_size:
      // An entry enciphered past a short key's end would be saved as an empty cipher text
      // and lost; a wrong key reads wrong passwords. Keep both files, start afresh.
      if (!set_aside_unreadable_files(true) || !cipher_.make_new_key(KEY_SIZE)) usable_ = false;
      break;
    case XOR_Cipher::key_origin::unavailable:
      usable_ = false;
      break;
  }
  if (usable_) load();
}

bool Logins::set_aside_unreadable_files(bool with_key_file) {
  const std::string& key_path = cipher_.key_file_path();
  for (int slot = 1; slot <= SET_ASIDE_SLOTS; ++slot) {
    const std::string logins_bak = set_aside_name(logins_file_path_, slot);
    const std::string key_bak = set_aside_name(key_path, slot);
    if (path_exists_on_disk(logins_bak.c_str()) != 0 || path_exists_on_disk(key_bak.c_str()) != 0) continue;
    if (path_exists_on_disk(logins_file_path_.c_str()) == 1) {
      if (rename(logins_file_path_.c_str(), logins_bak.c_str()) != 0) {
        LOG_ERROR("Password manager: cannot move \"%s\" aside; the store stays off", logins_file_path_.c_str());
        return false;
      }
      LOG_WARNING("Password manager: the saved logins do not match the key; they were moved to \"%s\"",
                  logins_bak.c_str());
    }
    if (with_key_file && path_exists_on_disk(key_path.c_str()) == 1 && rename(key_path.c_str(), key_bak.c_str()) == 0)
      LOG_WARNING("Password manager: the key that does not fit was moved to \"%s\"", key_bak.c_str());
    return true;
  }
  LOG_ERROR("Password manager: no free name to move \"%s\" aside; the store stays off", logins_file_path_.c_str());
  return false;
}

void Logins::load() {
  logins_.clear();
  FILE* in = fopen(logins_file_path_.c_str(), "rb");
  if (!in) {
    LOG_ERROR("%s: Failed to open [%s]", SIG_LOAD, logins_file_path_.c_str());
    return;
  }
  std::string text;
  const int read = read_stream_whole(in, &text);
  fclose(in);
  if (read < 0) LOG_ERROR("%s: Failed to read all of [%s]", SIG_LOAD, logins_file_path_.c_str());

  int line_number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    const std::vector<std::string> words = split_words(line);
    if (words.size() != 2) {
      // The line itself may hold a password: the log gets its number only.
      LOG_ERROR("%s: Invalid line [line %d]", SIG_LOAD, line_number);
      continue;
    }
    const std::vector<unsigned char> cipher_text = XOR_Cipher::Cipher::hex_to_cipher(words[1]);
    const std::string password = cipher_.decrypt(cipher_text);
    // A password that cannot be read is not loaded as an empty one, which the next save
    // would write as a line that no longer loads.
    if (password.empty() || !common_add(words[0], password))
      LOG_ERROR("%s: Not loading username [%s]", SIG_LOAD, words[0].c_str());
  }
  sort();
}

void Logins::save() {
  std::string content;
  for (const login_entry& entry : logins_) {
    const std::vector<unsigned char> cipher_text = cipher_.encrypt(entry.password);
    if (cipher_text.size() != entry.password.size()) {
      LOG_ERROR("%s: Cannot encipher the password of [%s]; the file is kept as it was", SIG_SAVE,
                entry.user_name.c_str());
      return;
    }
    content += entry.user_name + " " + XOR_Cipher::Cipher::cipher_to_hex(cipher_text) + "\n";
  }
  if (save_user_file(logins_file_path_.c_str(), content.data(), content.size(), LOGINS_FILE_MODE) != 0)
    LOG_ERROR("%s: Failed to write [%s]", SIG_SAVE, logins_file_path_.c_str());
}

bool Logins::common_add(const std::string& user_name, const std::string& password) {
  if (user_name.size() > LOGIN_FIELD_MAX || password.size() > LOGIN_FIELD_MAX) {
    LOG_ERROR("%s: Error adding username [%s]", SIG_COMMON_ADD, user_name.c_str());
    return false;
  }
  const std::string lower = lower_copy(user_name);
  const auto found = std::find_if(logins_.begin(), logins_.end(),
                                  [&](const login_entry& e) { return lower_copy(e.user_name) == lower; });
  if (found != logins_.end()) {
    if (found->user_name == user_name && found->password == password) return false;
    logins_.erase(found);
  }
  logins_.push_back({user_name, password});
  return true;
}

void Logins::add(const std::string& user_name, const std::string& password) {
  if (!common_add(user_name, password)) return;
  sort();
  save();
}

void Logins::sort() {
  std::sort(logins_.begin(), logins_.end(), [](const login_entry& a, const login_entry& b) {
    return lower_copy(a.user_name) < lower_copy(b.user_name);
  });
}

bool Logins::valid_password(const std::string& text) {
  if (text.size() < 4 || text.size() > LOGIN_FIELD_MAX) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 33 && b <= 125;
  });
}

bool Logins::apply_pending_password() {
  const bool valid = valid_password(pending_password_);
  if (valid) {
    add(get_login_name(), pending_password_);
    set_login_password(pending_password_.c_str());
  }
  pending_password_.clear();
  return valid;
}

void Logins::fill_password_for_name() {
  set_login_name(get_login_name());
  const std::string name = get_login_name();
  for (const login_entry& entry : logins_) {
    if (entry.user_name == name) {
      set_login_password(entry.password.c_str());
      return;
    }
  }
}

bool parse_change_pass_args(const std::string& text, std::string* new_password) {
  const std::vector<std::string> words = split_words(text);
  if (words.size() != 2 || !Logins::valid_password(words[1])) return false;
  *new_password = words[1];
  return true;
}

}  // namespace Password_Manaager

namespace {

// Per run: the one store, made on first need while the option is on, freed at exit, and
// whether the player was told that it has no key.
std::unique_ptr<Password_Manaager::Logins> logins_instance;
bool no_key_reported = false;
XOR_Cipher::random_source key_random_source = XOR_Cipher::openssl_random_bytes;

}  // namespace

Password_Manaager::Logins* passmngr_ensure() {
  if (!passmngr_enabled) return nullptr;
  if (!logins_instance)
    logins_instance = std::make_unique<Password_Manaager::Logins>(server_config_dir(), key_random_source);
  if (logins_instance->usable()) return logins_instance.get();
  if (!no_key_reported) {
    no_key_reported = true;
    add_coloured_text_line(0, CHAT_SERVER, passmngr_no_key_str, -1);
  }
  return nullptr;
}

void passmngr_fill_password() {
  if (Password_Manaager::Logins* logins = passmngr_ensure()) logins->fill_password_for_name();
}

void passmngr_save_current_login() {
  if (Password_Manaager::Logins* logins = passmngr_ensure()) logins->add(get_login_name(), get_login_password());
}

int passmngr_check_change_pass(const char* argument) {
  std::string new_password;
  if (!Password_Manaager::parse_change_pass_args(argument ? argument : "", &new_password)) return 0;
  if (Password_Manaager::Logins* logins = passmngr_ensure()) logins->set_pending_password(new_password);
  return 1;
}

int passmngr_confirm_change_pass() {
  if (!passmngr_enabled) return 1;
  Password_Manaager::Logins* logins = passmngr_ensure();
  return logins && logins->apply_pending_password() ? 1 : 0;
}

void passmngr_destroy() {
  passmngr_close_list_window();
  logins_instance.reset();
  no_key_reported = false;
}

void passmngr_use_random_source(XOR_Cipher::random_source random) {
  key_random_source = random ? std::move(random) : XOR_Cipher::openssl_random_bytes;
}

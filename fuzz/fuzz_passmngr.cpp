// The password manager's two files from arbitrary bytes: the input holds the key file, the
// line "%%%%" and the logins file. The store is made from them as at start-up (a key that
// does not fit moves the logins aside and a new one is made from a fixed source), its list
// must keep its invariants, and what it saves must load back as the same list.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_client_support.h"
#include "io/ovpathwrapper.h"
#include "login/passmngr.h"

namespace {

bool fixed_source(unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
  return true;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void check_invariants(const Password_Manaager::Logins& logins) {
  const auto& entries = logins.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].user_name.empty() || entries[i].user_name.size() > Password_Manaager::LOGIN_FIELD_MAX) abort();
    if (entries[i].password.empty() || entries[i].password.size() > Password_Manaager::LOGIN_FIELD_MAX) abort();
    if (i > 0 && !(lower(entries[i - 1].user_name) < lower(entries[i].user_name))) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_client::setup();
  const std::string folder = server_config_dir();
  for (const char* name : {"passmngr_logins.bak", "passmngr_key.bak"}) unlink((folder + name).c_str());
  std::string key_file, logins_file;
  fuzz_client::split_files(data, size, &key_file, &logins_file);
  // An input without a key part stands for a first start beside an old logins file.
  if (key_file.empty())
    unlink((folder + "passmngr_key").c_str());
  else
    fuzz_client::put(folder + "passmngr_key", key_file);
  fuzz_client::put(folder + "passmngr_logins", logins_file);

  Password_Manaager::Logins logins(folder, fixed_source);
  if (!logins.usable()) abort();  // the source never fails here
  check_invariants(logins);
  logins.save();
  const Password_Manaager::Logins again(folder, fixed_source);
  if (again.entries().size() != logins.entries().size()) abort();
  for (size_t i = 0; i < logins.entries().size(); ++i)
    if (again.entries()[i].user_name != logins.entries()[i].user_name ||
        again.entries()[i].password != logins.entries()[i].password)
      abort();
  return 0;
}

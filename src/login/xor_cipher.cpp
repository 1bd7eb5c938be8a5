// The password cipher. The key file is a user file: it is written only through the atomic
// save, owner-only (0600), and read as its first blank-delimited word. Every error line names
// the operation's full signature; none carries key, plain or cipher bytes, since the log is
// the file players paste into bug reports.
#include "login/xor_cipher.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/logging.h"
#include "io/user_file_save.h"

namespace XOR_Cipher {

namespace {

// A key file longer than this holds no key of ours; its first word is read from this much.
constexpr size_t KEY_FILE_READ_LIMIT = 4096;
constexpr unsigned KEY_FILE_MODE = 0600;
constexpr const char* HEX_DIGITS = "0123456789abcdef";

const char* const SIG_CONSTRUCTOR = "XOR_Cipher::Cipher::Cipher(const std::string &, size_t)";
const char* const SIG_HEX_TO_CIPHER = "std::vector<unsigned char> XOR_Cipher::Cipher::hex_to_cipher(const std::string &)";
const char* const SIG_ENCRYPT = "std::vector<unsigned char> XOR_Cipher::Cipher::encrypt(const std::string &)";
const char* const SIG_DECRYPT = "std::string XOR_Cipher::Cipher::decrypt(const std::vector<unsigned char> &)";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first blank-delimited word of the file; false when the file cannot be opened.
bool read_first_word(const std::string& path, std::string* word) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return false;
  std::string text(KEY_FILE_READ_LIMIT, '\0');
  text.resize(fread(text.data(), 1, text.size(), in));
  fclose(in);
  size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !is_blank(text[end])) ++end;
  *word = text.substr(start, end - start);
  return true;
}

}  // namespace

bool openssl_random_bytes(unsigned char* bytes, size_t count) {
  return count <= static_cast<size_t>(INT_MAX) && RAND_bytes(bytes, static_cast<int>(count)) >= 1;
}

Cipher::Cipher(const std::string& key_file_path, size_t key_size, random_source random)
    : key_file_path_(key_file_path), random_(std::move(random)) {
  std::string word;
  if (read_first_word(key_file_path_, &word)) {
    key_ = hex_to_cipher(word);
    if (key_.size() == key_size) {
      origin_ = key_origin::read;
    } else {
      origin_ = key_origin::wrong_size;
      LOG_ERROR("%s: %s", SIG_CONSTRUCTOR, "Key from file does not match required size");
    }
    return;
  }
  make_new_key(key_size);
}

Cipher::Cipher(const std::string& hex_key) : key_(hex_to_cipher(hex_key)) {}

bool Cipher::make_new_key(size_t key_size) {
  key_.assign(key_size, 0);
  // The time-seeded C generator is no fallback: its keys can be found by trying the seconds
  // around the file's date. Without the real source there is no key.
  if (!random_ || !random_(key_.data(), key_.size())) {
    key_.clear();
    origin_ = key_origin::unavailable;
    LOG_ERROR("%s: %s", SIG_CONSTRUCTOR, "No cryptographic random source for a new key");
    return false;
  }
  origin_ = key_origin::created;
  if (key_file_path_.empty()) return true;
  const std::string text = cipher_to_hex(key_) + "\n";
  if (save_user_file(key_file_path_.c_str(), text.data(), text.size(), KEY_FILE_MODE) != 0)
    LOG_ERROR("%s: %s%s", SIG_CONSTRUCTOR, "Failed to created new ciper key file ", key_file_path_.c_str());
  return true;
}

std::vector<unsigned char> Cipher::hex_to_cipher(const std::string& text) {
  std::vector<unsigned char> bytes;
  bool valid = text.size() % 2 == 0;
  for (size_t i = 0; valid && i < text.size(); ++i) valid = hex_value(text[i]) >= 0;
  if (!valid) {
    // The text is a key or a cipher text: its length is all the log may say of it.
    LOG_ERROR("%s: Not valid hex string [%zu characters]", SIG_HEX_TO_CIPHER, text.size());
    return bytes;
  }
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(hex_value(text[i]) << 4 | hex_value(text[i + 1])));
  return bytes;
}

std::string Cipher::cipher_to_hex(const std::vector<unsigned char>& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += HEX_DIGITS[b >> 4];
    text += HEX_DIGITS[b & 0xF];
  }
  return text;
}

std::vector<unsigned char> Cipher::encrypt(const std::string& plain) const {
  std::vector<unsigned char> out;
  if (plain.size() > key_.size()) {
    LOG_ERROR("%s: %s", SIG_ENCRYPT, "Plain text too long");
    return out;
  }
  out.resize(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) out[i] = key_[i] ^ static_cast<unsigned char>(plain[i]);
  return out;
}

std::string Cipher::decrypt(const std::vector<unsigned char>& cipher) const {
  std::string out;
  if (cipher.size() > key_.size()) {
    LOG_ERROR("%s: Cypher text too long [%zu bytes]", SIG_DECRYPT, cipher.size());
    return out;
  }
  out.resize(cipher.size());
  for (size_t i = 0; i < cipher.size(); ++i) out[i] = static_cast<char>(key_[i] ^ cipher[i]);
  return out;
}

}  // namespace XOR_Cipher

// The password cipher: a repeating-key XOR whose key is made from the cryptographic random
// source and kept as hexadecimal text in a key file beside the logins file. Cipher text is
// carried as bytes and written to files as hex text. Failures are logged and give an empty
// result; nothing here throws, and no key, plain text or cipher text is ever written to the
// log. Main thread only (it belongs to the password manager).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace XOR_Cipher {

// Fills the buffer with cryptographic random bytes; false when the source failed.
using random_source = std::function<bool(unsigned char* bytes, size_t count)>;
// OpenSSL's RAND_bytes.
bool openssl_random_bytes(unsigned char* bytes, size_t count);

// What the key-file constructor found.
enum class key_origin {
  read,         // read from the key file, of the requested size
  wrong_size,   // read from the key file but not of the requested size (not valid hex gives 0)
  created,      // the key file was missing: a new key was made and written (or kept for this run)
  unavailable,  // the key file was missing and the random source failed: there is no key
};

class Cipher {
 public:
  // Reads the key from the first blank-delimited word of the key file, or, when the file
  // cannot be opened, makes a key of key_size bytes from random and writes it there (0600,
  // atomically). A failed random source leaves no key at all: a key guessable from the clock
  // would protect nothing.
  Cipher(const std::string& key_file_path, size_t key_size, random_source random = openssl_random_bytes);
  // A key given directly as hex text; no key file.
  explicit Cipher(const std::string& hex_key);

  // Throws the current key away and makes a new one of key_size bytes, written over the key
  // file as on a first start. False (and no key) when the random source failed.
  bool make_new_key(size_t key_size);

  static std::vector<unsigned char> hex_to_cipher(const std::string& text);
  static std::string cipher_to_hex(const std::vector<unsigned char>& bytes);

  // Empty (logged) when the text is longer than the key.
  std::vector<unsigned char> encrypt(const std::string& plain) const;
  // Empty (logged) when the bytes are longer than the key.
  std::string decrypt(const std::vector<unsigned char>& cipher) const;

  size_t key_size() const { return key_.size(); }
  key_origin origin() const { return origin_; }
  const std::string& key_file_path() const { return key_file_path_; }

 private:
  std::string key_file_path_;
  std::vector<unsigned char> key_;
  random_source random_;
  key_origin origin_ = key_origin::read;
};

}  // namespace XOR_Cipher

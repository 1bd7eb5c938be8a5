// The password cipher: hex text both ways, enciphering within the key's length, and the key
// file (read, made, refused), with the log read back for the error lines and for any secret.
#include "login/xor_cipher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"

using namespace orvane_test;
using XOR_Cipher::Cipher;
using XOR_Cipher::key_origin;

namespace {

using bytes = std::vector<unsigned char>;

// A random source the test controls: counts up from a start byte, or fails.
XOR_Cipher::random_source counting_source(unsigned char first, int* calls = nullptr) {
  // The captured pointer is used on each call, so the counter must outlive the source. The cast
  // wraps past 255, so a start of 250 gives 250 to 255 and then 0.
  return [first, calls](unsigned char* out, size_t n) {
    if (calls) ++*calls;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(first + i);
    return true;
  };
}
bool failing_source(unsigned char*, size_t) { return false; }

// Keeps just the permission bits. A file that can't be examined gives 0, so a missing key file
// fails a comparison with 0600 instead of passing it.
unsigned mode_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

}  // namespace

TEST(XorCipher, HexTextBothWays) {
  struct Case {
    const char* text;
    bytes expected;
    // An empty result alone is ambiguous, since empty text is valid and also gives no bytes. The
    // error line tells the two apart.
    bool logged;
  } cases[] = {
      {"0A0b", {10, 11}, false},  // either case of digit
      {"", {}, false},
      {"00ff7f80", {0, 255, 127, 128}, false},
      {"0A0", {}, true},   // odd length
      {"0g", {}, true},    // not a hex digit
      {"0A 0", {}, true},  // a blank is not a digit
      {"-1", {}, true},
  };
  for (const Case& c : cases) {
    LOG_INFO("hex case: %s", c.text);  // the log folds a repeated line into a notice
    LogWatch log;
    EXPECT_EQ(Cipher::hex_to_cipher(c.text), c.expected) << c.text;
    EXPECT_EQ(log.has("std::vector<unsigned char> XOR_Cipher::Cipher::hex_to_cipher(const std::string &): "
                      "Not valid hex string"),
              c.logged)
        << c.text;
  }
  // Each byte becomes two lower-case digits with its leading zero kept: 10 gives "0a", not "a".
  // Without the zero the text could not be read back in pairs.
  EXPECT_EQ(Cipher::cipher_to_hex({0, 10, 171, 255}), "000aabff");
  EXPECT_EQ(Cipher::cipher_to_hex({}), "");
}

TEST(XorCipher, EnciphersWithinTheKeyLength) {
  // Key byte i has the value i, which makes results easy to work out by hand: 'a' ^ 0 stays 'a'
  // and 'b' ^ 1 becomes 'c'.
  const Cipher cipher("000102030405060708090a0b0c0d0e0f");
  ASSERT_EQ(cipher.key_size(), 16u);
  EXPECT_EQ(cipher.encrypt("ab"), (bytes{'a', 'b' ^ 1}));
  EXPECT_EQ(cipher.encrypt(""), bytes{});
  EXPECT_EQ(cipher.decrypt(cipher.encrypt("pass word~!")), "pass word~!");
  EXPECT_EQ(cipher.encrypt("same"), cipher.encrypt("same"));

  // The lengths sit on either side of the limit for a 16-byte key: 16 characters are enciphered in
  // full, while 17 are refused whole rather than cut short.
  const std::string sixteen = "sixteen-bytes-ok", seventeen = "seventeen-bytes!!";
  LOG_INFO("length cases");  // the log folds a repeated line into a notice
  LogWatch log;
  EXPECT_EQ(cipher.encrypt(sixteen).size(), 16u);
  EXPECT_FALSE(log.has("too long"));
  EXPECT_EQ(cipher.encrypt(seventeen), bytes{});
  EXPECT_TRUE(log.has("std::vector<unsigned char> XOR_Cipher::Cipher::encrypt(const std::string &): Plain text too long"));
  EXPECT_EQ(cipher.decrypt(bytes(17, 0x41)), "");
  EXPECT_TRUE(log.has("std::string XOR_Cipher::Cipher::decrypt(const std::vector<unsigned char> &): "
                      "Cypher text too long"));
  EXPECT_FALSE(log.has(seventeen)) << "a password reached the log";
  EXPECT_FALSE(log.has("4141414141")) << "cipher text reached the log";
}

TEST(XorCipher, AMissingKeyFileGetsANewOwnerOnlyKey) {
  const std::string dir = make_scratch_dir("cipher_new_key");
  const std::string path = dir + "/passmngr_key";
  LogWatch log;
  const Cipher made(path, 16, counting_source(0xA0));
  EXPECT_EQ(made.origin(), key_origin::created);
  // Sixteen bytes counted up from 0xA0 end at 0xAF, so the file holds 32 hex digits and a line
  // feed.
  EXPECT_EQ(read_file(path), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\n");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_FALSE(log.has("a0a1a2a3")) << "the key reached the log";

  // The next start reads the same key and writes nothing.
  int calls = 0;
  // This source starts at a different byte on purpose. Had the constructor made a fresh key, it
  // would differ from the first one and the decryption below would fail.
  const Cipher again(path, 16, counting_source(0x00, &calls));
  EXPECT_EQ(again.origin(), key_origin::read);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(again.decrypt(made.encrypt("secret")), "secret");
}

TEST(XorCipher, KeyFiles) {
  struct Case {
    const char* name;
    std::string content;
    key_origin origin;
    // The number of bytes decoded from the first blank-separated word, even when the key is
    // refused: 10 digits give 5, 40 digits give 20, and text that isn't hex gives 0.
    size_t key_size;
    bool size_error;
  } cases[] = {
      {"trailing words", "000102030405060708090a0b0c0d0e0f and more words\nsecond line\n", key_origin::read, 16, false},
      {"leading blanks", "  \n\t000102030405060708090A0B0C0D0E0F", key_origin::read, 16, false},
      {"short", "0001020304\n", key_origin::wrong_size, 5, true},
      {"long", std::string(40, 'f') + "\n", key_origin::wrong_size, 20, true},
      {"not hex", "zz0102030405060708090a0b0c0d0e0f\n", key_origin::wrong_size, 0, true},
      {"empty", "", key_origin::wrong_size, 0, true},
  };
  for (const Case& c : cases) {
    const std::string path = make_scratch_dir(std::string("cipher_key_") + c.name) + "/passmngr_key";
    write_file(path, c.content);
    LOG_INFO("key file case: %s", c.name);  // the log folds a repeated line into a notice
    LogWatch log;
    int calls = 0;
    const Cipher cipher(path, 16, counting_source(0, &calls));
    EXPECT_EQ(cipher.origin(), c.origin) << c.name;
    EXPECT_EQ(cipher.key_size(), c.key_size) << c.name;
    EXPECT_EQ(calls, 0) << c.name << ": a key file that opens is never replaced here";
    EXPECT_EQ(read_file(path), c.content) << c.name;
    EXPECT_EQ(log.has("XOR_Cipher::Cipher::Cipher(const std::string &, size_t): Key from file does not match "
                      "required size"),
              c.size_error)
        << c.name;
    // These digits occur in the valid keys and in the "not hex" content, so neither a key that was
    // read nor one that was refused may be quoted in the log.
    EXPECT_FALSE(log.has("0102030405")) << c.name << ": the key reached the log";
  }
}

TEST(XorCipher, NoKeyWithoutTheRandomSource) {
  const std::string path = make_scratch_dir("cipher_no_random") + "/passmngr_key";
  LOG_INFO("no random source");  // the log folds a repeated line into a notice
  LogWatch log;
  Cipher cipher(path, 16, failing_source);
  EXPECT_EQ(cipher.origin(), key_origin::unavailable);
  EXPECT_EQ(cipher.key_size(), 0u);
  // Lists the folder part of the path, so a partial or differently named file left behind would
  // fail the test too.
  EXPECT_EQ(list_dir(path.substr(0, path.rfind('/'))), std::vector<std::string>{}) << "no key file is written";
  EXPECT_TRUE(log.has("No cryptographic random source"));
  // With a key of 0 bytes, the six characters have nothing to be enciphered with, and the result
  // is empty rather than the plain text.
  EXPECT_EQ(cipher.encrypt("secret"), bytes{});
}

TEST(XorCipher, AKeyFileThatCannotBeWrittenLivesForThisRun) {
  // The parent folder does not exist, so creating the file fails whatever rights the test runs
  // with.
  const std::string path = make_scratch_dir("cipher_unwritable") + "/missing_folder/passmngr_key";
  LogWatch log;
  const Cipher cipher(path, 16, counting_source(1));
  // The origin tells that a key was made, not that it was saved. The log line is what reports the
  // failed write.
  EXPECT_EQ(cipher.origin(), key_origin::created);
  EXPECT_EQ(cipher.key_size(), 16u);
  EXPECT_TRUE(log.has("Failed to created new ciper key file " + path));
  EXPECT_EQ(cipher.decrypt(cipher.encrypt("secret")), "secret");
}

TEST(XorCipher, TheOpenSslSourceFillsTheKey) {
  const std::string path = make_scratch_dir("cipher_openssl") + "/passmngr_key";
  // Leaving out the third argument selects the constructor's default source instead of a test
  // source.
  const Cipher a(path, 16);
  ASSERT_EQ(a.origin(), key_origin::created);
  const std::string text = read_file(path);
  ASSERT_EQ(text.size(), 33u);
  const std::string path_b = make_scratch_dir("cipher_openssl_b") + "/passmngr_key";
  const Cipher b(path_b, 16);
  // Two independent 16-byte random keys match with a chance of 1 in 2^128, so equality here means
  // the source isn't filling the key with random bytes.
  EXPECT_NE(read_file(path_b), text) << "two keys from the random source came out equal";
}

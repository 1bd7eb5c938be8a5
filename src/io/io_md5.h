// A streaming MD5 for the file checks of this folder, over OpenSSL's digest API.
// Stand-in until the core MD5 module is merged; same three steps as md5_begin/feed/finish.
#pragma once

#include <openssl/evp.h>

#include <cstddef>

struct io_md5 {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  io_md5() {
    if (ctx) EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  }
  ~io_md5() { EVP_MD_CTX_free(ctx); }
  io_md5(const io_md5&) = delete;
  io_md5& operator=(const io_md5&) = delete;

  void feed(const void* bytes, size_t length) {
    if (ctx && length > 0) EVP_DigestUpdate(ctx, bytes, length);
  }
  // 1 with the 16-byte digest, 0 when the digest library failed.
  int finish(unsigned char digest[16]) {
    unsigned int n = 0;
    return ctx && EVP_DigestFinal_ex(ctx, digest, &n) == 1 && n == 16;
  }
};

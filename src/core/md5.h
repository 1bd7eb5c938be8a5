// MD5 digests (RFC 1321) for the data-file header checksum, whole-file checks and the ground
// bags' text digest: an incremental interface over a context the caller owns, usually on its
// stack. OpenSSL computes the digest; the context owns its digest state and releases it at
// md5_finish or when it goes out of scope. A context belongs to one thread at a time.
#pragma once

#include <cstdint>

typedef struct evp_md_ctx_st EVP_MD_CTX;

struct md5_state {
  EVP_MD_CTX* digest = nullptr;  // null before md5_begin, after md5_finish or when out of memory

  md5_state() = default;
  md5_state(const md5_state&) = delete;
  md5_state& operator=(const md5_state&) = delete;
  ~md5_state();
};

constexpr int MD5_DIGEST_BYTES = 16;
constexpr int MD5_BLOCK_BYTES = 64;

// Starts a new message, dropping any unfinished one.
void md5_begin(md5_state* context);
// Appends length bytes to the message; any length, including 0, in any number of calls.
void md5_feed(md5_state* context, const void* bytes, uint32_t length);
// Appends one 64-byte block. At a block boundary of the message this is one run of the
// compression function.
void md5_transform(md5_state* context, const uint8_t block[MD5_BLOCK_BYTES]);
// Writes the 16-byte digest of the message and clears the context; a context that never
// began, or failed to, gives 16 zero bytes. Call md5_begin before the next message.
void md5_finish(md5_state* context, uint8_t digest[MD5_DIGEST_BYTES]);

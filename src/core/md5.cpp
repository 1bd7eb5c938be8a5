/*
 * Wraps OpenSSL's digest calls so that failure shows up as a null digest pointer instead of a
 * return code. The calls go begin, feed, finish; once begin has failed, feeding does nothing and
 * finishing leaves zeros.
 */
#include "core/md5.h"

#include <openssl/evp.h>

#include <cstring>

#include "engine/logging.h"

md5_state::~md5_state() { EVP_MD_CTX_free(digest); }

void md5_begin(md5_state* context) {
  if (!context->digest) context->digest = EVP_MD_CTX_new();
  if (!context->digest || !EVP_DigestInit_ex(context->digest, EVP_md5(), nullptr)) {
    LOG_ERROR("MD5: cannot start a digest");
    // The pointer may be null here, which EVP_MD_CTX_free accepts. Clearing it keeps the
    // destructor from freeing it twice.
    EVP_MD_CTX_free(context->digest);
    context->digest = nullptr;
  }
}

void md5_feed(md5_state* context, const void* bytes, uint32_t length) {
  if (!context->digest || length == 0) return;
  EVP_DigestUpdate(context->digest, bytes, length);
}

void md5_transform(md5_state* context, const uint8_t block[MD5_BLOCK_BYTES]) {
  md5_feed(context, block, MD5_BLOCK_BYTES);
}

void md5_finish(md5_state* context, uint8_t digest[MD5_DIGEST_BYTES]) {
  memset(digest, 0, MD5_DIGEST_BYTES);
  if (!context->digest) return;
  unsigned int written = 0;
  if (!EVP_DigestFinal_ex(context->digest, digest, &written) || written != MD5_DIGEST_BYTES) {
    LOG_ERROR("MD5: cannot finish a digest");
    memset(digest, 0, MD5_DIGEST_BYTES);
  }
  EVP_MD_CTX_free(context->digest);
  context->digest = nullptr;
}

// MD5: the RFC 1321 test suite, feeding in pieces, padding into a second block, and the
// state of a finished context.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/md5.h"

namespace {

// Compares MD5 digests as lower-case hex text. The main path begins a context, feeds it a message
// in pieces of a chosen size and finishes it into a digest, so that the same message can be tried
// with different splits. Later tests call the context functions directly to check block handling,
// repeated finishing and starting over.
std::string hex(const uint8_t digest[MD5_DIGEST_BYTES]) {
  std::string out;
  // Two hex digits and the terminating NUL.
  char byte[3];
  for (int i = 0; i < MD5_DIGEST_BYTES; ++i) {
    snprintf(byte, sizeof(byte), "%02x", digest[i]);
    out += byte;
  }
  return out;
}

// The piece size must not be zero, or the loop would never advance through a message that has
// bytes. An empty message is never fed at all.
std::string digest_of(const std::string& message, size_t piece) {
  md5_state context;
  md5_begin(&context);
  for (size_t at = 0; at < message.size(); at += piece)
    md5_feed(&context, message.data() + at, static_cast<uint32_t>(std::min(piece, message.size() - at)));
  uint8_t digest[MD5_DIGEST_BYTES];
  md5_finish(&context, digest);
  return hex(digest);
}

struct md5_vector {
  const char* message;
  const char* digest;
};

const md5_vector rfc1321_suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    // 56 bytes: the length no longer fits the first block, so padding takes a second one.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a"},
};

TEST(Md5, MatchesTheTestSuiteWholeAndInPieces) {
  for (const auto& v : rfc1321_suite) {
    // 1000 feeds every message whole; 63, 64 and 65 fall just around MD5's 64-byte block, so the
    // 80-byte message is split with a partial, a full and an overfull first block.
    for (size_t piece : {size_t{1000}, size_t{1}, size_t{63}, size_t{64}, size_t{65}})
      EXPECT_EQ(digest_of(v.message, piece), v.digest) << '"' << v.message << "\" in pieces of " << piece;
  }
}

TEST(Md5, LongMessageAcrossManyBlocks) {
  // 4099 is 64 * 64 + 3, so successive pieces begin three bytes further into a block.
  EXPECT_EQ(digest_of(std::string(1000000, 'a'), 4099), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, TransformAtABlockBoundaryFeedsOneBlock) {
  std::string message(128, 'x');
  md5_state context;
  md5_begin(&context);
  // The transform consumes the first 64 bytes and must also count them in the message length,
  // since the length is part of the final padding; otherwise the digest would differ from that of
  // the 128 bytes fed at once.
  md5_transform(&context, reinterpret_cast<const uint8_t*>(message.data()));
  md5_feed(&context, message.data() + 64, 64);
  uint8_t digest[MD5_DIGEST_BYTES];
  md5_finish(&context, digest);
  EXPECT_EQ(hex(digest), digest_of(message, 128));
}

TEST(Md5, FinishedContextHoldsNothingUntilBegunAgain) {
  md5_state context;
  uint8_t digest[MD5_DIGEST_BYTES];
  md5_finish(&context, digest);  // never begun
  // Finishing a context that has no message under way writes an all-zero digest.
  EXPECT_EQ(hex(digest), std::string(32, '0'));

  md5_begin(&context);
  md5_feed(&context, "abc", 3);
  md5_finish(&context, digest);
  // Finishing clears this pointer, and a second finish then gives zeros rather than the digest of
  // "abc" again.
  EXPECT_EQ(context.digest, nullptr);
  md5_finish(&context, digest);
  EXPECT_EQ(hex(digest), std::string(32, '0'));

  md5_begin(&context);
  md5_feed(&context, "unfinished", 10);
  md5_begin(&context);  // drops the unfinished message
  md5_feed(&context, "abc", 3);
  md5_finish(&context, digest);
  // This is the plain digest of "abc", so nothing of the dropped message remains in the buffer or
  // the length.
  EXPECT_EQ(hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace

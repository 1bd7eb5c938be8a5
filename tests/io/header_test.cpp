/*
 * Builds small data files byte by byte and checks how verify_data_file_header judges them. A
 * header is the magic, four version bytes, an MD5 digest and the payload's offset, 28 bytes in
 * all. The fixture stores each file in the scratch data folder, opens it through the vfs and
 * returns the verdict, leaving the version bytes in a member for the test to read.
 */
#include <cstring>

#include "core/md5.h"
#include "io/ovc_io.h"
#include "io_test_support.h"

using io_test::FolderFixture;
using io_test::put;

namespace {

std::string md5_text(const std::string& bytes) {
  md5_state md5;
  md5_begin(&md5);
  md5_feed(&md5, bytes.data(), static_cast<uint32_t>(bytes.size()));
  unsigned char d[16];
  md5_finish(&md5, d);
  return std::string(reinterpret_cast<char*>(d), 16);
}

// The one-byte default of digest_of means "digest the payload itself". Any other text is digested
// instead, so "other" gives a well-formed header with a wrong digest.
std::string header(const std::string& magic, const std::string& payload, int32_t offset = 28,
                   const std::string& digest_of = "\x01") {
  std::string h = magic + std::string("\x01\x02\x03\x04", 4);
  h += md5_text(digest_of == "\x01" ? payload : digest_of);
  h.append(reinterpret_cast<const char*>(&offset), 4);
  return h + payload;
}

class Header : public FolderFixture {
 protected:
  // Writes the bytes as a data file and checks its header.
  int check(const std::string& bytes, int64_t* position = nullptr) {
    put(data + "h.o3d", bytes);
    vfs_file* f = vfs_open("h.o3d");
    EXPECT_NE(f, nullptr);
    // Cleared each time, so version bytes from an earlier check cannot pass for this one's.
    memset(version, 0, sizeof(version));
    int result = verify_data_file_header(f, "o3dx", version, "h.o3d");
    // The position is read before the close, while the handle is still valid.
    if (position) *position = vfs_tell(f);
    vfs_close(f);
    return result;
  }
  char version[4];
};

}  // namespace

TEST_F(Header, ValidHeaderLeavesThePositionAtThePayload) {
  int64_t position = 0;
  EXPECT_EQ(check(header("o3dx", "payload bytes"), &position), 0);
  EXPECT_EQ(position, 28);
  EXPECT_EQ(std::string(version, 4), "\x01\x02\x03\x04");
  // An empty payload digests zero bytes.
  EXPECT_EQ(check(header("o3dx", "")), 0);
  // The offset may point past extra header bytes, which the digest does not cover.
  std::string h = header("o3dx", "", 32, "body");
  // The header ends at byte 28 and the four X bytes fill 28 to 31, so offset 32 lands on "body",
  // the text that was digested.
  EXPECT_EQ(check(h + "XXXXbody", &position), 0);
  EXPECT_EQ(position, 32);
}

TEST_F(Header, BadHeadersAreRefused) {
  // The changed byte is index 30, the third of the payload: "payload" becomes "paYload" under the
  // old digest. Offset 29 is one past the end of a 28-byte file, whereas offset 28 there is a
  // valid empty payload.
  const struct {
    const char* what;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"27 bytes", header("o3dx", "").substr(0, 27), "File 'h.o3d' too small! 27, 28"},
      {"5 bytes", header("o3dx", "").substr(0, 5), "File 'h.o3d' too small! 5, 28"},
      {"empty", "", "File 'h.o3d' too small! 0, 28"},
      {"wrong magic", header("e3dx", "payload"), "Should be \"o3dx\", but is \"e3dx\"!"},
      {"wrong md5", header("o3dx", "payload", 28, "other"), "Wrong MD5! File 'h.o3d' is corrupt!"},
      {"one changed byte", header("o3dx", "payload").substr(0, 30) + "Y" + header("o3dx", "payload").substr(31),
       "Wrong MD5!"},
      {"offset past the end", header("o3dx", "", 29), "payload offset of 29"},
      {"negative offset", header("o3dx", "", -5), "payload offset of -5"},
      {"huge offset", header("o3dx", "", INT32_MAX), "payload offset of 2147483647"},
  };
  for (const auto& c : cases) {
    orvane_test::LogWatch log;
    EXPECT_EQ(check(c.bytes), -1) << c.what;
    EXPECT_TRUE(log.has(c.logged)) << c.what << ": " << log.text();
  }
}

// The video-information report: vendor and version words, the texture-size exponent, the
// extension bits of "extentions.xml" over a played driver (prefixes, values out of range,
// structural errors, no extension list), and over the connection the one 33-byte GPU_REPORT
// after a log-in and none after the next.
#include "net/video_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "config/translations.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "gfx/extensions.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "net_test_support.h"
#include "support/test_support.h"
#include "test_server/test_server.h"

namespace {

using bytes = std::vector<uint8_t>;

// The played driver's answers.
struct played_driver {
  const char* vendor = "nvidia Corporation";
  const char* version = "2.1 Mesa 22.3";
  const char* extensions = "GL_ARB_multitexture GL_EXT_texture_compression_s3tc GL_ARB_shader_objects";
  GLint max_texture_size = 8192;
  // 260 is 0x104, so its low byte is 4, the fourth byte of the expected report.
  GLint texture_units = 260;  // only its low byte is reported
  // The two uniform counts go out as 16 bits, low byte first: 4096 becomes 0, 16 and 1000 becomes
  // 232, 3.
  GLint vertex_uniforms = 4096;
  GLint fragment_uniforms = 1000;
};
// Shared by the callbacks below, which read it at the moment they are called. A test can therefore
// change one answer before building a report.
played_driver played;

const char* played_string(GLenum name) {
  switch (name) {
    case GL_VENDOR: return played.vendor;
    case GL_VERSION: return played.version;
    case GL_EXTENSIONS: return played.extensions;
    default: return nullptr;
  }
}
GLint played_integer(GLenum name) {
  switch (name) {
    case GL_MAX_TEXTURE_SIZE: return played.max_texture_size;
    case 0x84E2: return played.texture_units;
    case 0x8B4A: return played.vertex_uniforms;
    case 0x8B49: return played.fragment_uniforms;
    default: return 0;
  }
}
GLfloat played_float(GLenum) { return 0.0f; }
void* played_proc(const char*) { return nullptr; }
int played_context() { return 210; }
// Filled by position, so the entries must keep the member order of gl_driver_query.
const gl_driver_query played_query = {played_string, played_integer, played_float, played_proc, played_context};

std::string extension_entry(const std::string& name, const std::string& value) {
  return "<extention><name>" + name + "</name><value>" + value + "</value></extention>";
}

// The extension bits start at payload byte 8, lowest bit first: bit 9 is mask 2 of byte 9, and bit
// 95 is mask 0x80 of byte 19. There is no range check, so bit 96 would read byte 20, past the bit
// field.
bool bit_set(const uint8_t* payload, int bit) { return payload[8 + bit / 8] & (1u << (bit % 8)); }

class VideoInfoTest : public ::testing::Test {
 protected:
  // The played answers outlive a test, so they are put back to the defaults here; one test sets
  // its extension list to null.
  void SetUp() override {
    played = played_driver{};
    use_gl_driver_query(&played_query);
    folder_ = orvane_test::make_scratch_dir("video_info");
  }
  void TearDown() override { use_gl_driver_query(nullptr); }

  // Each call writes to the same path, so a test holds one definition file at a time and has to
  // build its report before it writes the next body.
  std::string write(const std::string& body) {
    const std::string path = folder_ + "/extentions.xml";
    orvane_test::write_file(path, "<?xml version=\"1.0\"?>\n" + body + "\n");
    return path;
  }

  std::string folder_;
};

}  // namespace

TEST_F(VideoInfoTest, WordsAndTheTextureExponent) {
  struct Case {
    const char* text;
    int vendor, version;
  } words[] = {
      {"ATI Technologies Inc.", 0, 255}, {"nvidia corporation", 1, 255}, {"Intel Open Source", 2, 255},
      {"SiS", 3, 255},  {"Trident", 4, 255}, {"Mesa", 255, 255}, {"2.1 Mesa 22", 255, 7}, {"4.1", 255, 255},
      {"1.5.0", 255, 5}, {"", 255, 255},
  };
  // 255 stands for no match, and the empty text gets it too. The two functions judge the same text
  // separately: "2.1 Mesa 22" is no known vendor but has version number 7, while "Mesa" alone
  // matches neither.
  for (const Case& c : words) {
    EXPECT_EQ(gpu_vendor_number(c.text), c.vendor) << c.text;
    EXPECT_EQ(gl_version_number(c.text), c.version) << c.text;
  }
  EXPECT_EQ(gpu_vendor_number(nullptr), 255);
  EXPECT_EQ(gl_version_number(nullptr), 255);
  // A size between two powers of two is rounded up: 5000 lies above 4096 (2^12), so it gets 13 as
  // 8192 does. Zero and negative sizes give 0. INT_MAX gives 30, because the exponent stops there;
  // 2^31 does not fit in an int.
  const std::pair<int, int> sizes[] = {{8192, 13}, {16384, 14}, {5000, 13}, {1, 0}, {0, 0}, {-4, 0}, {INT_MAX, 30}};
  for (const auto& [size, exponent] : sizes) EXPECT_EQ(texture_size_exponent(size), exponent) << size;
}

TEST_F(VideoInfoTest, TheReportHoldsTheLimitsAndTheBitsOfTheExtensionsPresent) {
  // A name is looked for as plain text within the driver's list, so GL_EXT_texture is found inside
  // GL_EXT_texture_compression_s3tc and sets bit 9. The empty name is found too and sets bit 95,
  // the highest one allowed. The values 96 and -1 belong to a present extension but lie outside 0
  // to 95, so they set nothing.
  const std::string path = write("<extentions>" + extension_entry("GL_ARB_multitexture", "0") +
                                 extension_entry("GL_EXT_texture", "9") +  // a prefix of a longer name
                                 extension_entry("GL_NV_missing", "10") + extension_entry("GL_ARB_shader_objects", "96") +
                                 extension_entry("GL_ARB_shader_objects", "-1") + extension_entry("", "95") +
                                 extension_entry("GL_ARB_shader_objects", "many") + "</extentions>");
  uint8_t payload[GPU_REPORT_PAYLOAD_SIZE];
  ASSERT_TRUE(build_video_info(path.c_str(), payload));
  const bytes head(payload, payload + 8);
  // In order: vendor 1, version 7, exponent 13 for 8192, the low byte of 260, then 4096 and 1000
  // with the low byte first.
  EXPECT_EQ(head, (bytes{1, 7, 13, 4, 0, 16, 232, 3}));
  const std::vector<int> bits = {0, 9, 95};
  for (int bit = 0; bit < 96; ++bit) {
    const bool wanted = std::find(bits.begin(), bits.end(), bit) != bits.end();
    EXPECT_EQ(bit_set(payload, bit), wanted) << bit;
  }
  // The bits end at byte 19. The array is not initialised here, so zeros in the last twelve bytes
  // must have been written by the builder; a bit 96 let through would show up in byte 20.
  for (int i = 20; i < 32; ++i) EXPECT_EQ(payload[i], 0) << i;
}

TEST_F(VideoInfoTest, AStructuralErrorIsLoggedAndTheBitsSoFarAreKept) {
  struct Case {
    std::string body;
    std::string logged;
    // True where a good entry with value 0 comes before the faulty node. Reading stops at the
    // error but keeps what it has set, and the report still counts as built. The last case shows
    // that the name must come before the value.
    bool bit0;
  } cases[] = {
      {"<extensions/>", "send_video_info(): Expected node extentions, but node name is extensions", false},
      {"<extentions>" + extension_entry("GL_ARB_multitexture", "0") + "<ext/></extentions>",
       "send_video_info(): Expected node extention, but node name is ext", true},
      {"<extentions>" + extension_entry("GL_ARB_multitexture", "0") +
           "<extention><name>GL_ARB_shader_objects</name></extention></extentions>",
       "send_video_info(): Expected node value, but node is zero", true},
      {"<extentions><extention><value>1</value><name>x</name></extention></extentions>",
       "send_video_info(): Expected node name, but node name is value", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    orvane_test::LogWatch log;
    uint8_t payload[GPU_REPORT_PAYLOAD_SIZE];
    ASSERT_TRUE(build_video_info(write(c.body).c_str(), payload));
    EXPECT_TRUE(log.has(c.logged)) << log.text();
    EXPECT_EQ(bit_set(payload, 0), c.bit0);
    EXPECT_EQ(payload[0], 1) << "the rest of the report is filled";
  }
}

TEST_F(VideoInfoTest, WithoutFileNothingIsBuiltAndWithoutExtensionsNoBitIsSet) {
  uint8_t payload[GPU_REPORT_PAYLOAD_SIZE];
  // A missing file and a file without a root element both make the builder return false, unlike an
  // unexpected node, which is only logged.
  EXPECT_FALSE(build_video_info((folder_ + "/none.xml").c_str(), payload));
  EXPECT_FALSE(build_video_info(write("").c_str(), payload)) << "no root element";

  // The entry below has an empty name, which would match any list, even an empty one. Bit 3
  // staying clear shows that a null list is not searched at all.
  played.extensions = nullptr;
  orvane_test::LogWatch log;
  ASSERT_TRUE(build_video_info(write("<extentions>" + extension_entry("", "3") + "</extentions>").c_str(), payload));
  EXPECT_TRUE(log.has("glGetString() returned NULL GL_EXTENSIONS=0x1f03"));
  for (int i = 8; i < 20; ++i) EXPECT_EQ(payload[i], 0) << i;
}

TEST_F(VideoInfoTest, OneReportGoesOutAfterTheFirstLogInOfTheRun) {
  // A static initialiser runs once per process, so the strings are not set up again if this test
  // is repeated.
  static const bool strings_ready = (init_localised_strings(), true);
  (void)strings_ready;
  make_dir_chain(server_config_dir(), 0);
  set_login_name("Tester");
  write("<extentions>" + extension_entry("GL_ARB_multitexture", "2") + "</extentions>");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
  // The log-in path is given no file name by this test, so the scratch folder becomes the current
  // directory for the definition file to be found there.
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  test_server::Server::Options quiet;
  quiet.log = nullptr;
  test_server::Server server(quiet);
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(orvane_test::attach_connection_to(server));
  sync_queue* queue = nullptr;
  ASSERT_TRUE(queue_setup(&queue));
  // The mark that a report has been sent lasts for the whole run. Without this reset, a log-in in
  // an earlier test would leave the first one here without a report.
  forget_video_info_sent();

  // Plays one log-in from end to end: the server's answer has to reach the queue before it is
  // dispatched, and whatever the dispatch put in the send buffer has to be flushed before the
  // server can see it. The loop then reads until no frame comes within the wait, dropping other
  // types, so it also proves that a second report is absent.
  auto reports_after_log_in = [&] {
    server.send(LOG_IN_OK);
    EXPECT_EQ(orvane_test::receive_frames(queue, 1), 1u);
    dispatch_queued_messages(queue);
    flush_send_buffer();
    std::vector<bytes> reports;
    while (auto frame = server.next_frame(500))
      if (frame->type == GPU_REPORT) reports.push_back(frame->payload);
    return reports;
  };
  const std::vector<bytes> first = reports_after_log_in();
  ASSERT_EQ(first.size(), 1u);
  bytes expected(GPU_REPORT_PAYLOAD_SIZE, 0);
  // The ninth byte is the first one of the bits: value 2 in the definition file gives 1 << 2,
  // which is 4. The other bytes stay 0.
  const uint8_t head[] = {1, 7, 13, 4, 0, 16, 232, 3, 4};
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(first[0], expected) << "32 bytes after the type: a 33-byte message";
  EXPECT_TRUE(reports_after_log_in().empty()) << "a second log-in of the run reports nothing";

  cleanup_tcp();
  orvane_test::destroy_frame_queue(queue);
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow.
  ASSERT_EQ(chdir(saved), 0);
}

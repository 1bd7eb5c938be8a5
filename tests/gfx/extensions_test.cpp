// GL extension loading against drivers played by the test (vendor strings, extension lists
// and entry points of choice), and against Mesa's real context under Xvfb.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "chat/text_buffer.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"

namespace {

// One played driver: its strings, its extension list and the entry points it lacks.
struct fake_driver {
  std::string vendor = "Fake Vendor";
  std::string renderer = "Fake Renderer";
  std::string extensions;
  // Entry points named here resolve to null in fake_proc; other names get a non-null address.
  std::set<std::string> missing;
  // At 210 the extension names come from the `extensions` string. At 300 and 330 they come from
  // the indexed list, whose length is num_extensions.
  int version = 210;
  int num_extensions = 0;
  bool no_vendor = false;
};
// The query functions are plain function pointers without a context argument, so the driver they
// play has to be a global.
fake_driver played;

// Lends its address to the entry points that just have to be found.
int marker_function() { return 0; }
const char* fake_string(GLenum name) {
  if (name == GL_VENDOR) return played.no_vendor ? nullptr : played.vendor.c_str();
  if (name == GL_RENDERER) return played.renderer.c_str();
  if (name == GL_EXTENSIONS) return played.extensions.c_str();
  return nullptr;
}
GLint fake_integer(GLenum name) {
  if (name == GL_MAX_TEXTURE_UNITS_ARB) return 4;
  if (name == GL_NUM_EXTENSIONS) return played.num_extensions;
  return 0;
}
GLfloat fake_float(GLenum name) { return name == GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT ? 16.0f : 0.0f; }
// The static string keeps the returned pointer valid after the return, but the next call
// overwrites it, so a caller has to copy each name before asking for another.
const GLubyte* APIENTRY fake_string_i(GLenum, GLuint index) {
  static std::string name;
  name = "GL_EXT_fake_" + std::to_string(index);
  return reinterpret_cast<const GLubyte*>(name.c_str());
}
void* fake_proc(const char* name) {
  // Checked before the glGetStringi case, so that a test can withhold that function too.
  if (played.missing.count(name)) return nullptr;
  if (strcmp(name, "glGetStringi") == 0) return reinterpret_cast<void*>(fake_string_i);
  return reinterpret_cast<void*>(marker_function);
}
int fake_version() { return played.version; }
const gl_driver_query fake_query = {fake_string, fake_integer, fake_float, fake_proc, fake_version};

// fake_query reads `played` at the moment of each call, so a test may change the driver after
// SetUp and read again without installing the query anew. SetUp replaces the whole struct, which
// keeps one test's changes out of the next.
class PlayedDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    played = fake_driver{};
    played.extensions = "GL_ARB_multitexture GL_ARB_vertex_program GL_EXT_framebuffer_object";
    use_gl_driver_query(&fake_query);
  }
  void TearDown() override { use_gl_driver_query(nullptr); }
};

TEST_F(PlayedDriverTest, BrokenChipsLoseTheirFeature) {
  struct row {
    const char* vendor;
    const char* renderer;
    bool vertex_program, multitexture;
  };
  // The rows probe both halves of the match. 965 in the renderer costs vertex programs under an
  // Intel vendor but not under Mesa, and ProSavage loses multitexture under one spelling of the S3
  // vendor but not the other.
  const row rows[] = {
      {"Intel Open Source Technology Center", "Mesa DRI Intel(R) 965G", false, true},
      {"Intel", "Intel 945GM", false, true},
      {"Intel", "Intel HD Graphics 4000", true, true},
      {"S3 Graphics, Incorporated", "ProSavage", true, false},
      {"S3Graphics", "ProSavage", true, true},
      {"SiS", "Mirage", true, false},
      {"Mesa", "llvmpipe 965", true, true},
  };
  for (const row& r : rows) {
    played.vendor = r.vendor;
    played.renderer = r.renderer;
    // Each read has to start from nothing: multitexture, lost in the first S3 row, must be back in
    // the next.
    read_gl_extensions();
    EXPECT_EQ(gl_extension_present(arb_vertex_program), r.vertex_program) << r.vendor << " / " << r.renderer;
    EXPECT_EQ(gl_extension_present(arb_multitexture), r.multitexture) << r.vendor << " / " << r.renderer;
    // The 4 is fake_integer's answer; without multitexture the count falls back to 1.
    EXPECT_EQ(gl_texture_unit_count(), r.multitexture ? 4 : 1) << r.vendor;
    EXPECT_TRUE(gl_extension_present(ext_framebuffer_object));
  }
}

TEST_F(PlayedDriverTest, NamesMatchAsSubstringsAndGroupsNeedEveryEntryPoint) {
  // GL_ARB_shadow is the beginning of GL_ARB_shadow_ambient, so the longer name alone sets
  // arb_shadow. This list replaces the one from SetUp, which is why multitexture is gone below.
  played.extensions = "GL_ARB_shadow_ambient GL_ARB_vertex_buffer_object GL_EXT_fog_coord";
  played.missing = {"glUnmapBufferARB"};
  read_gl_extensions();
  EXPECT_TRUE(gl_extension_present(arb_shadow));
  EXPECT_FALSE(gl_extension_present(arb_vertex_buffer_object));
  EXPECT_TRUE(gl_extension_present(ext_fog_coord));
  EXPECT_FALSE(gl_extension_present(arb_multitexture));
  EXPECT_EQ(gl_texture_unit_count(), 1);
  // Comparing the whole set also shows that no other flag was raised. The 1 is widened to 64 bits
  // before the shift because a flag's number may exceed 31.
  EXPECT_EQ(gl_extension_set, (uint64_t{1} << arb_shadow) | (uint64_t{1} << ext_fog_coord));
  // Numbers just outside the range, below 0 and at the count itself, must read as absent.
  EXPECT_FALSE(gl_extension_present(-1));
  EXPECT_FALSE(gl_extension_present(GL_EXTENSION_FLAG_COUNT));
}

TEST_F(PlayedDriverTest, VersionLevelStopsAtTheFirstIncompleteLevel) {
  struct row {
    const char* missing;
    int level;
    const char* text;
  };
  // Levels count up from 0 for 1.1, and a gap ends the climb: glTexImage3D belongs to 1.2, so
  // without it the level stays 0 although the functions of later versions are found.
  const row rows[] = {{"", 7, "3.0"},
                      {"glUniformMatrix4x3fv", 5, "2.0"},
                      {"glTexImage3D", 0, "1.1"},
                      {"glGenVertexArrays", 6, "2.1"},
                      {"glWindowPos3sv", 2, "1.3"}};
  for (const row& r : rows) {
    played.missing = {r.missing};
    read_gl_extensions();
    EXPECT_EQ(gl_version_level, r.level) << r.missing;
    EXPECT_STREQ(gl_version_text(), r.text);
  }
  // Another 2.1 function, so the level is 2.0 again: the comparison must accept 2.0 itself and
  // anything older, and refuse 2.1.
  played.missing = {"glUniformMatrix2x3fv"};
  read_gl_extensions();
  EXPECT_TRUE(gl_version_at_least(2, 0));
  EXPECT_FALSE(gl_version_at_least(2, 1));
  EXPECT_TRUE(gl_version_at_least(1, 1));
}

TEST_F(PlayedDriverTest, NewerContextsListTheirExtensionsOneByOne) {
  played.version = 330;
  played.num_extensions = 40;  // more than the first 32 bytes a name of the buffer
  // The caller owns the returned buffer and releases it with free.
  char* names = collect_gl_extension_names();
  ASSERT_NE(names, nullptr);
  std::string all(names);
  free(names);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(all.rfind("GL_EXT_fake_0 GL_EXT_fake_1 ", 0), 0u);
  // The 15 characters are the space and the 14 of the last name, so a trailing separator would
  // fail here.
  EXPECT_EQ(all.substr(all.size() - 15), " GL_EXT_fake_39");
  // The string from SetUp is still set, but a 330 context must not fall back on it.
  played.missing = {"glGetStringi"};
  EXPECT_EQ(collect_gl_extension_names(), nullptr);
}

TEST_F(PlayedDriverTest, AnisotropyLimitOnlyWithTheExtension) {
  init_localised_strings();
  init_gl_extension_support();
  EXPECT_EQ(anisotropic_filter_max, 1.0f);
  EXPECT_EQ(gl_extensions_ready, 1);
  // The leading space keeps the new name apart from the last one in the list.
  played.extensions += " GL_EXT_texture_filter_anisotropic";
  init_gl_extension_support();
  EXPECT_EQ(anisotropic_filter_max, 16.0f);
}

TEST_F(PlayedDriverTest, SoftwareRenderersFilterWithoutAnisotropy) {
  struct row {
    const char* vendor;
    const char* renderer;
    float limit;
  };
  const row rows[] = {
      {"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", 1.0f},
      {"Mesa/X.org", "softpipe", 1.0f},
      {"Brian Paul", "Mesa X11 Software Rasterizer", 1.0f},
      {"Apple Inc.", "Apple Software Renderer", 1.0f},
      {"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 16.0f},
      {"ATI Technologies Inc.", "AMD Radeon Pro 560X OpenGL Engine", 16.0f},
  };
  init_localised_strings();
  played.extensions += " GL_EXT_texture_filter_anisotropic";
  for (const row& r : rows) {
    played.vendor = r.vendor;
    played.renderer = r.renderer;
    // Console lines pile up over the rows, so the search below starts after the last line that was
    // there before this row.
    const int before = last_text_line;
    init_gl_extension_support();
    EXPECT_EQ(anisotropic_filter_max, r.limit) << r.renderer;
    // The hardware rows come after the software ones, so the flag must also be cleared again, not
    // just set.
    EXPECT_EQ(disable_anisotropic_filter, r.limit == 1.0f) << r.renderer;
    // The extension itself still counts as there; the console says it goes unused.
    EXPECT_TRUE(gl_extension_present(ext_texture_filter_anisotropic)) << r.renderer;
    bool unused_line = false;
    for (int i = before + 1; i <= last_text_line; ++i)
      if (text_buffer[i].text && strstr(text_buffer[i].text, "GL_EXT_texture_filter_anisotropic extension found, NOT"))
        unused_line = true;
    EXPECT_EQ(unused_line, r.limit == 1.0f) << r.renderer;
  }
}

using PlayedDriverDeathTest = PlayedDriverTest;

TEST_F(PlayedDriverDeathTest, ContextWithoutExtensionsOrVendorEndsTheProgram) {
  // This style runs the test program afresh for each EXPECT_EXIT, and the child repeats the test
  // up to that statement, including the changes to `played`.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  played.version = 300;
  played.num_extensions = 0;
  // The non-empty string from SetUp does not help, because a 300 context is asked for its indexed
  // list and that has no entries.
  EXPECT_EXIT(read_gl_extensions(), testing::ExitedWithCode(1), "Failed to get OpenGL extensions string");
  played.no_vendor = true;
  // fake_string now returns null for GL_VENDOR, whose value is 0x1f00; the message must name that
  // query although the extension list is still empty as well.
  EXPECT_EXIT(read_gl_extensions(), testing::ExitedWithCode(1), "GL_VENDOR=0x1f00");
}

using orvane_test::GameWindowTest;

TEST_F(GameWindowTest, MesaOffersWhatTheRendererNeeds) {
  // The window comes first, since OpenGL can be queried only with a current context.
  open_with_mode(4);
  init_gl_extension_support();
  // Level 7 is 3.0, as in the table of VersionLevelStopsAtTheFirstIncompleteLevel.
  EXPECT_EQ(gl_version_level, 7);
  EXPECT_TRUE(gl_extension_present(ext_framebuffer_object));
  EXPECT_TRUE(gl_extension_present(arb_vertex_buffer_object));
  EXPECT_TRUE(gl_extension_present(arb_multitexture));
  EXPECT_GT(gl_texture_unit_count(), 1);
  EXPECT_NE(p_glBindFramebufferEXT, nullptr);
  char* names = collect_gl_extension_names();
  ASSERT_NE(names, nullptr);
  // Every flag agrees with the list the context itself gives.
  EXPECT_EQ(gl_extension_present(arb_texture_float), strstr(names, "GL_ARB_texture_float") != nullptr);
  // strstr accepts longer names that contain this one, just as the loader's own matching does, so
  // the two sides cannot disagree over such a name.
  EXPECT_EQ(gl_extension_present(ext_texture_compression_s3tc),
            strstr(names, "GL_EXT_texture_compression_s3tc") != nullptr);
  free(names);
  // Mesa's llvmpipe, as the tests run it, is known for a software renderer.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // On another renderer these two checks are skipped, as its limit depends on the hardware.
  if (renderer && strstr(renderer, "llvmpipe")) {
    EXPECT_EQ(disable_anisotropic_filter, 1);
    EXPECT_EQ(anisotropic_filter_max, 1.0f);
  }
}

}  // namespace

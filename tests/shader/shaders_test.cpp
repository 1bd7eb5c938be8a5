// The water program table: its rows (files and prefixes), the lookup by the four choices and
// the best water level for every set of missing programs; then under the test X server the
// real build from the demo data's sources: every program links, the noise texture is made
// (also when the first upload is refused and the red-green form is needed), and a shader that
// does not compile leaves its own programs out and lowers the level.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../gfx/gfx_test_support.h"
#include "config/string_utils.h"
#include "gfx/extensions.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "render/water.h"
#include "shader/shaders.h"
#include "support/test_support.h"

namespace {

TEST(WaterProgramRows, OlderRowsHaveNoVertexShaderAndTheirOwnFiles) {
  for (int i = 0; i < 16; ++i) {
    const water_program_source& row = water_program_sources[i];
    EXPECT_EQ(row.vertex_file, nullptr) << "row " << i;
    EXPECT_STREQ(row.fragment_file,
                 (i & WATER_PROGRAM_REFLECTION) ? "./shaders/reflectiv_water_fs.glsl" : "./shaders/water_fs.glsl");
    EXPECT_EQ(row.fragment_prefix.rfind("#version 120\n", 0), 0u);
  }
  for (int i = 16; i < 32; ++i) {
    const water_program_source& row = water_program_sources[i];
    EXPECT_STREQ(row.vertex_file, "./shaders/new_water.vert");
    EXPECT_STREQ(row.fragment_file, "./shaders/new_water.frag");
    EXPECT_EQ(row.vertex_prefix, row.fragment_prefix);
  }
}

TEST(WaterProgramRows, PrefixesByteForByte) {
  struct row_case {
    int index;
    const char* prefix;
  } const cases[] = {
      {0, "#version 120\n"},
      {15, "#version 120\n#define USE_NOISE\n#define USE_CUBIC_FILTER\n#define USE_FOG\n#define USE_SHADOW\n"},
      {16, "#version 150\n"},
      {20, "#version 150\n#define USE_REFLECTION\n#define USE_CUBIC_FILTER\n"},
      {31, "#version 150\n#define USE_NOISE\n#define USE_REFLECTION\n#define USE_CUBIC_FILTER\n#define USE_FOG\n"
           "#define USE_SHADOW\n"},
  };
  for (const row_case& c : cases) EXPECT_EQ(water_program_sources[c.index].fragment_prefix, c.prefix) << c.index;
  EXPECT_EQ(water_program_sources[20].vertex_prefix, water_program_sources[20].fragment_prefix);
}

// The table filled with stand-in handles (index + 100), put back afterwards.
class WaterProgramLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(saved, water_program_table, sizeof(saved));
    saved_newer = use_150_water_shader;
    saved_noise = water_noise_unavailable;
    for (int i = 0; i < WATER_PROGRAM_COUNT; ++i) water_program_table[i] = static_cast<GLhandleARB>(100 + i);
    water_noise_unavailable = 0;
  }
  void TearDown() override {
    memcpy(water_program_table, saved, sizeof(saved));
    use_150_water_shader = saved_newer;
    water_noise_unavailable = saved_noise;
  }
  GLhandleARB saved[WATER_PROGRAM_COUNT];
  int saved_newer = 0, saved_noise = 0;
};

TEST_F(WaterProgramLookup, ChoicesPickTheirEntry) {
  use_150_water_shader = 1;
  EXPECT_EQ(water_shader_program(1, 1, 1, 2), 100u + 31);
  EXPECT_EQ(water_shader_program(0, 0, 0, 0), 100u + 16);
  EXPECT_EQ(water_shader_program(1, 0, 0, -1), 100u + 20);
  use_150_water_shader = 0;
  EXPECT_EQ(water_shader_program(1, 1, 1, 2), 100u + 15);
  EXPECT_EQ(water_shader_program(0, 1, 0, 1), 100u + 9);
  EXPECT_EQ(water_shader_program(0, 0, 1, 0), 100u + 2);
}

TEST_F(WaterProgramLookup, BestLevelFollowsWhatBuilt) {
  struct level_case {
    int newer;
    int removed;  // entry left 0, -1 none
    int noise_unavailable;
    int level;
  } const cases[] = {
      {0, -1, 0, 2},  {1, -1, 0, 2},  {0, -1, 1, 1},  {0, 8, 0, 1},   {0, 15, 0, 1},  {0, 0, 0, 0},
      {0, 7, 0, 0},   {1, 23, 0, 0},  {1, 31, 0, 1},  {0, 16, 0, 2},  {1, 0, 0, 2},   {1, 24, 1, 1},
  };
  for (const level_case& c : cases) {
    SetUp();
    use_150_water_shader = c.newer;
    water_noise_unavailable = c.noise_unavailable;
    if (c.removed >= 0) water_program_table[c.removed] = 0;
    EXPECT_EQ(max_water_shader_level(), c.level) << "newer " << c.newer << ", entry " << c.removed << " removed";
  }
}

// Stands in for the driver's 3D upload: refuses the next uploads_to_refuse calls with the
// error GL itself gives for an unknown internal format.
PFNGLTEXIMAGE3DPROC real_upload = nullptr;
int uploads_to_refuse = 0;
int refused_uploads = 0;

void APIENTRY refusing_upload(GLenum target, GLint level, GLint internal_format, GLsizei w, GLsizei h, GLsizei d,
                              GLint border, GLenum format, GLenum type, const void* pixels) {
  if (uploads_to_refuse > 0) {
    --uploads_to_refuse;
    ++refused_uploads;
    internal_format = 0x7fff;
  }
  real_upload(target, level, internal_format, w, h, d, border, format, type, pixels);
}

// The real build on the test X server's GL, with a data folder holding the demo's shader
// sources or broken copies of them.
class ShaderBuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl.open("shaders", 64, 64); }
  static void TearDownTestSuite() {
    gl_extension_set = 0;
    gl.close();
  }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    orvane_test::init_data_reading();
    data = orvane_test::make_scratch_dir("shaders") + "/";
    gfx_test::run("cp -r '" + orvane_test::bundle_data_dir() + "shaders' '" + data + "shaders'");
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    saved_newer = use_150_water_shader;
    real_upload = p_glTexImage3D;
    uploads_to_refuse = refused_uploads = 0;
  }
  void TearDown() override {
    if (!gl.context) return;
    free_shaders();
    p_glTexImage3D = real_upload;
    use_150_water_shader = saved_newer;
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  static int built_count() {
    int n = 0;
    for (GLhandleARB program : water_program_table) n += program != 0;
    return n;
  }

  static inline gfx_test::hidden_gl_window gl;
  std::string data;
  int saved_newer = 0;
};

TEST_F(ShaderBuild, EveryProgramLinksAndTheNoiseIsMade) {
  ASSERT_EQ(shaders_supported(), 1);
  orvane_test::LogWatch log;
  setup_shader_programs();
  EXPECT_EQ(built_count(), WATER_PROGRAM_COUNT) << log.text();
  EXPECT_FALSE(log.has("failed"));
  EXPECT_NE(water_noise_texture, 0u);
  EXPECT_NE(filter_lookup_texture, 0u);
  EXPECT_EQ(water_noise_unavailable, 0);
  for (int newer : {0, 1}) {
    use_150_water_shader = newer;
    EXPECT_EQ(max_water_shader_level(), 2);
  }

  // The noise is the same in every run and spreads over the range.
  std::vector<uint8_t> first(64 * 64 * 64 * 4), second(first.size());
  glBindTexture(GL_TEXTURE_3D, water_noise_texture);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, first.data());
  const GLuint again = build_noise_texture(64, 3, 2);
  glBindTexture(GL_TEXTURE_3D, again);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, second.data());
  glBindTexture(GL_TEXTURE_3D, 0);
  glDeleteTextures(1, &again);
  EXPECT_EQ(first, second);
  int low = 255, high = 0;
  for (size_t i = 0; i < first.size(); i += 4) {
    low = std::min<int>(low, first[i]);
    high = std::max<int>(high, first[i]);
  }
  EXPECT_GT(high - low, 40) << "ripples, not a flat value";
  EXPECT_EQ(build_noise_texture(64, 3, 4), 0u) << "four components are not a noise format";
}

TEST_F(ShaderBuild, RefusedLuminanceUploadFallsBackToRedGreen) {
  p_glTexImage3D = refusing_upload;
  uploads_to_refuse = 1;
  orvane_test::LogWatch log;
  setup_shader_programs();
  EXPECT_EQ(refused_uploads, 1);
  EXPECT_NE(water_noise_texture, 0u);
  EXPECT_EQ(water_noise_unavailable, 0);
  EXPECT_EQ(max_water_shader_level(), 2);
  EXPECT_FALSE(log.has("Unable to generate a water noise texture"));
  GLint swizzle[4] = {};
  glBindTexture(GL_TEXTURE_3D, water_noise_texture);
  glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glBindTexture(GL_TEXTURE_3D, 0);
  EXPECT_EQ(swizzle[0], GL_RED);
  EXPECT_EQ(swizzle[3], GL_GREEN);

  // Refused both times: the ripples go and the level drops to 1.
  free_shaders();
  uploads_to_refuse = 2;
  setup_shader_programs();
  EXPECT_EQ(water_noise_unavailable, 1);
  EXPECT_EQ(max_water_shader_level(), 1);
  EXPECT_TRUE(log.has("Unable to generate a water noise texture, disabling water ripples"));
}

TEST_F(ShaderBuild, AFailingShaderLeavesOnlyItsOwnProgramsOut) {
  struct broken_case {
    const char* file;
    const char* content;  // null: the file is removed
    int older_level;
    int newer_level;
    int built;
  } const cases[] = {
      // The reflecting half of the older programs: level 0 there, the newer ones untouched.
      {"reflectiv_water_fs.glsl", "void main() { this is not GLSL }\n", 0, 2, 24},
      {"water_fs.glsl", nullptr, 0, 2, 24},
      // Only the noise variants fail: level 1.
      {"new_water.frag", "#ifdef USE_NOISE\n#error no noise here\n#endif\nout vec4 c; void main() { c = vec4(1.0); }\n",
       2, 1, 24},
      {"new_water.vert", "void main() { gl_Position = nothing; }\n", 2, 0, 16},
  };
  for (const broken_case& c : cases) {
    SCOPED_TRACE(c.file);
    gfx_test::run("rm -rf '" + data + "shaders' && cp -r '" + orvane_test::bundle_data_dir() + "shaders' '" + data +
                  "shaders'");
    if (c.content)
      gfx_test::write_bytes(data + "shaders/" + c.file, gfx_test::bytes(c.content, c.content + strlen(c.content)));
    else
      gfx_test::run("rm '" + data + "shaders/" + c.file + "'");
    orvane_test::LogWatch log;
    setup_shader_programs();
    EXPECT_EQ(built_count(), c.built);
    use_150_water_shader = 0;
    EXPECT_EQ(max_water_shader_level(), c.older_level);
    use_150_water_shader = 1;
    EXPECT_EQ(max_water_shader_level(), c.newer_level);
    const std::string name = std::string("./shaders/") + c.file;
    EXPECT_TRUE(c.content ? log.has("Compiling shader '" + name + "' failed") : log.has(name)) << log.text();
    free_shaders();
  }
}

}  // namespace

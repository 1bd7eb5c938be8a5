// The water program table: which files and prefixes make each of the 32 programs, their
// build with the compile and link logs, the lookup by the water's four choices and the best
// water level the driver allows. Main thread only.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <vector>

#include "engine/logging.h"
#include "gfx/extensions.h"
#include "io/ovfilewrapper.h"
#include "render/water.h"
#include "shader/shaders.h"

namespace {

constexpr const char* OLD_WATER_FRAGMENT = "./shaders/water_fs.glsl";
constexpr const char* OLD_REFLECTING_FRAGMENT = "./shaders/reflectiv_water_fs.glsl";
constexpr const char* NEW_WATER_VERTEX = "./shaders/new_water.vert";
constexpr const char* NEW_WATER_FRAGMENT = "./shaders/new_water.frag";
// A shorter log is an empty one with its terminator, or a lone newline: not worth a message.
constexpr GLint MEANINGFUL_LOG_LENGTH = 2;

// Turns the index's choice bits into prefix lines. Index 22 is 16 + 4 + 2, so both stages get
// version 150 with USE_REFLECTION, USE_CUBIC_FILTER and USE_FOG. The version line has to stay
// first, as GLSL allows only comments and white space before it.
water_program_source make_row(int index) {
  const bool newer = index & WATER_PROGRAM_NEWER;
  const bool reflection = index & WATER_PROGRAM_REFLECTION;
  std::string prefix = newer ? "#version 150\n" : "#version 120\n";
  if (index & WATER_PROGRAM_NOISE) prefix += "#define USE_NOISE\n";
  // The older reflecting shader is a file of its own; only the newer one needs the word.
  if (reflection && newer) prefix += "#define USE_REFLECTION\n";
  if (reflection) prefix += "#define USE_CUBIC_FILTER\n";
  if (index & WATER_PROGRAM_FOG) prefix += "#define USE_FOG\n";
  if (index & WATER_PROGRAM_SHADOW) prefix += "#define USE_SHADOW\n";
  if (newer) return {NEW_WATER_VERTEX, prefix, NEW_WATER_FRAGMENT, prefix};
  // The null vertex file makes build_program skip that stage, which leaves vertices to the
  // fixed-function pipeline.
  return {nullptr, "", reflection ? OLD_REFLECTING_FRAGMENT : OLD_WATER_FRAGMENT, prefix};
}

// Row i must describe program i, since setup_shader_programs fills the table by the same index.
// Only constants go in, so the rows can be made before main.
std::array<water_program_source, WATER_PROGRAM_COUNT> make_rows() {
  std::array<water_program_source, WATER_PROGRAM_COUNT> rows;
  for (int i = 0; i < WATER_PROGRAM_COUNT; ++i) rows[i] = make_row(i);
  return rows;
}

// The object's info log, read within the length GL reports; empty below two characters.
std::string object_info_log(GLhandleARB object) {
  GLint length = 0;
  p_glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  if (length < MEANINGFUL_LOG_LENGTH) return {};
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  GLsizei written = 0;
  p_glGetInfoLogARB(object, length, &written, text.data());
  // The count is cast to size_t below, where a negative value would turn huge; the upper bound
  // keeps the copy inside the buffer.
  if (written < 0) written = 0;
  if (written > length) written = length;
  return std::string(text.data(), static_cast<size_t>(written));
}

// Compiles one stage from its prefix and file and attaches it; false when the file is missing
// or the compile failed. The shader object goes either way: the program holds what it needs.
bool attach_stage(GLhandleARB program, GLenum stage, const char* file_name, const std::string& prefix,
                  bool* file_missing) {
  vfs_file* file = vfs_open(file_name);
  if (!file) {
    LOG_ERROR("Can't open shader file '%s'", file_name);
    *file_missing = true;
    return false;
  }
  const GLhandleARB shader = p_glCreateShaderObjectARB(stage);
  // GL joins the two strings, which puts the version line ahead of the file's text. With explicit
  // lengths the file data needs no terminating zero.
  const GLcharARB* strings[2] = {prefix.data(), static_cast<const GLcharARB*>(vfs_data(file))};
  const GLint lengths[2] = {static_cast<GLint>(prefix.size()), static_cast<GLint>(vfs_size(file))};
  p_glShaderSourceARB(shader, 2, strings, lengths);
  // GL has copied the source by now, so the file can be closed before the compile.
  vfs_close(file);
  p_glCompileShaderARB(shader);
  GLint status = 0;
  p_glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
  log_shader_compile_result(shader, file_name, status);
  // A failed stage stays unattached, so the delete below frees it at once; an attached one lives
  // on until its program is deleted.
  if (status) p_glAttachObjectARB(program, shader);
  p_glDeleteObjectARB(shader);
  return status != 0;
}

// Attaches the stages in turn and links them; 0 on failure, which the table reads as not
// available. A failed vertex stage skips the fragment stage, whose own errors then go unlogged.
GLhandleARB build_program(const water_program_source& row) {
  if (!row.vertex_file && !row.fragment_file) return 0;
  const GLhandleARB program = p_glCreateProgramObjectARB();
  bool missing = false;
  bool failed = false;
  if (row.vertex_file)
    failed = !attach_stage(program, GL_VERTEX_SHADER_ARB, row.vertex_file, row.vertex_prefix, &missing);
  if (row.fragment_file && !failed)
    failed = !attach_stage(program, GL_FRAGMENT_SHADER_ARB, row.fragment_file, row.fragment_prefix, &missing);
  if (failed || missing) {
    p_glDeleteObjectARB(program);
    return 0;
  }
  p_glLinkProgramARB(program);
  GLint status = 0;
  p_glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
  // Read before the status test, because the failure branch deletes the program that the log
  // belongs to.
  const std::string log = object_info_log(program);
  if (!status) {
    if (log.empty())
      LOG_ERROR("Linking shaders failed");
    else
      LOG_ERROR("Linking shaders failed: %s", log.c_str());
    p_glDeleteObjectARB(program);
    return 0;
  }
  if (log.empty())
    LOG_DEBUG("Linking shaders successful");
  else
    LOG_DEBUG("Linking shaders successful: %s", log.c_str());
  return program;
}

bool program_exists(int index) { return water_program_table[index] != 0; }

}  // namespace

// Fixed, a function of the row number; made before main.
const std::array<water_program_source, WATER_PROGRAM_COUNT> water_program_sources = make_rows();
GLhandleARB water_program_table[WATER_PROGRAM_COUNT] = {};

int shaders_supported() {
  return gl_extension_present(arb_fragment_program) && gl_extension_present(arb_vertex_program) &&
         gl_extension_present(arb_fragment_shader) && gl_extension_present(arb_vertex_shader) &&
         gl_extension_present(arb_shader_objects) && gl_extension_present(arb_shading_language_100) &&
         gl_version_at_least(1, 3);
}

void log_shader_compile_result(GLhandleARB shader, const char* file_name, GLint status) {
  const std::string log = object_info_log(shader);
  if (status) {
    if (log.empty())
      LOG_DEBUG("Compiling shader '%s' successful", file_name);
    else
      LOG_DEBUG("Compiling shader '%s' successful: %s", file_name, log.c_str());
  } else {
    if (log.empty())
      LOG_ERROR("Compiling shader '%s' failed", file_name);
    else
      LOG_ERROR("Compiling shader '%s' failed: %s", file_name, log.c_str());
  }
}

void setup_shader_programs() {
  // Cleared before the support test, so that lookups give 0 without shaders. Handles are
  // overwritten, not deleted: free_shaders has to come before a repeated call.
  for (GLhandleARB& program : water_program_table) program = 0;
  if (!shaders_supported()) return;
  ENTER_DEBUG_MARK("init shaders");
  // A failed upload only sets water_noise_unavailable; the noise programs are still built, but the
  // water level then stays below 2.
  water_noise_texture = build_noise_texture(64, 3, 2);
  build_filter_lookup_texture();
  for (int i = 0; i < WATER_PROGRAM_COUNT; ++i) water_program_table[i] = build_program(water_program_sources[i]);
  LEAVE_DEBUG_MARK("init shaders");
}

void free_shaders() {
  if (water_noise_texture) glDeleteTextures(1, &water_noise_texture);
  water_noise_texture = 0;
  if (filter_lookup_texture) glDeleteTextures(1, &filter_lookup_texture);
  filter_lookup_texture = 0;
  water_noise_unavailable = 0;
  // The textures above need only core GL calls, while programs are deleted through the ARB entry
  // points.
  if (!shaders_supported()) return;
  for (GLhandleARB& program : water_program_table) {
    if (program) p_glDeleteObjectARB(program);
    program = 0;
  }
}

GLhandleARB water_shader_program(int reflection, int shadow, int fog, int noise_level) {
  // Each choice adds a bit of its own, so the sum stays within 0 to 31. Fog and reflection at
  // noise level 2 with the newer shader give 2 + 4 + 8 + 16 = 30.
  const int index = (shadow ? WATER_PROGRAM_SHADOW : 0) + (fog ? WATER_PROGRAM_FOG : 0) +
                    (reflection ? WATER_PROGRAM_REFLECTION : 0) + (noise_level > 0 ? WATER_PROGRAM_NOISE : 0) +
                    (use_150_water_shader ? WATER_PROGRAM_NEWER : 0);
  return water_program_table[index];
}

// Looks only at the half that use_150_water_shader selects, so the answer can change with that
// option. For the newer half the first loop tests programs 16 to 23 and the second 24 to 31; a
// single gap in the first gives 0, in the second 1.
int max_water_shader_level() {
  const int half = use_150_water_shader ? WATER_PROGRAM_NEWER : 0;
  for (int choice = 0; choice < WATER_PROGRAM_NOISE; ++choice)
    if (!program_exists(half + choice)) return 0;
  for (int choice = 0; choice < WATER_PROGRAM_NOISE; ++choice)
    if (!program_exists(half + WATER_PROGRAM_NOISE + choice)) return 1;
  return water_noise_unavailable ? 1 : 2;
}

// Lowers the level limit only: water_shader_program still returns noise variants when asked.
// free_shaders clears the flag again.
void disable_water_noise() { water_noise_unavailable = 1; }

// The five ARB vertex programs that skin actors on the graphics card: loading them from
// "shaders/" with the bone count the driver allows, choosing one per scene pass, and turning
// them off again. The programs live from the option's switch-on to its switch-off.
// Main thread with the GL context.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>

#include "actors/actor_init.h"
#include "actors/actors.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "io/ovfilewrapper.h"

int max_bones_per_mesh = 0;
int actor_lighting_on = 0;
int last_bound_actor_type = -1;

namespace {

// Indices into the program table; the order of the files below.
enum actor_program_index { PROGRAM_PLAIN, PROGRAM_DEPTH, PROGRAM_SHADOW, PROGRAM_GHOST, PROGRAM_GHOST_SHADOW };
constexpr const char* PROGRAM_FILES[ACTOR_PROGRAM_COUNT] = {
    "shaders/anim.vert", "shaders/anim_depth.vert", "shaders/anim_shadow.vert", "shaders/anim_ghost.vert",
    "shaders/anim_ghost_shadow.vert"};

// Parameters the programs need beside the bone rows: matrices, lights, materials, texture
// generation planes.
constexpr int PARAMETERS_BESIDE_BONES = 43;
// Three rows of four floats hold one bone.
constexpr int ROWS_PER_BONE = 3;
// Fewer bones split a humanoid into so many hardware meshes that skinning would not pay.
constexpr int FEWEST_BONES = 17;
constexpr const char BONE_MARKER[] = "%d";
constexpr int GL_LIGHT_COUNT = 8;

// Reset when the programs load or are freed.
GLuint program_ids[ACTOR_PROGRAM_COUNT] = {};

// The whole file through the file system; empty when it cannot be read.
std::string read_program_text(const char* path) {
  vfs_file* file = vfs_open(path);
  if (!file) return {};
  std::string text;
  const int64_t size = vfs_size(file);
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    if (vfs_read(file, size, text.data()) != size) text.clear();
  }
  vfs_close(file);
  return text;
}

// Loads one program file; its id, or 0 (logged) on any failure.
GLuint load_program(const char* path, int bones) {
  const std::string text = read_program_text(path);
  if (text.empty()) {
    LOG_ERROR("Can't read file '%s'", path);
    return 0;
  }
  std::string source;
  if (!substitute_bone_markers(text, bones, &source)) {
    LOG_ERROR("File '%s' is invalid.", path);
    return 0;
  }
  GLuint id = 0;
  p_glGenProgramsARB(1, &id);
  p_glBindProgramARB(GL_VERTEX_PROGRAM_ARB, id);
  // An error left by earlier drawing would otherwise be taken for the program's own.
  log_pending_gl_errors(__FILE__, __LINE__);
  p_glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(source.size()),
                       source.data());
  if (glGetError() != GL_NO_ERROR) {
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    LOG_ERROR("GL error at actor animation program");
    LOG_ERROR("'%s' at %d: %s", path, position, message ? reinterpret_cast<const char*>(message) : "");
    p_glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    p_glDeleteProgramsARB(1, &id);
    return 0;
  }
  GLint native = 0;
  p_glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
  p_glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
  if (!native) {
    LOG_ERROR("Actor animation program not supported by OpenGL");
    p_glDeleteProgramsARB(1, &id);
    return 0;
  }
  return id;
}

}  // namespace

int actor_program_bone_limit(int native_parameters, int local_parameters) {
  const int rows = std::min(local_parameters, native_parameters - PARAMETERS_BESIDE_BONES);
  const int bones = rows / ROWS_PER_BONE;
  return bones < FEWEST_BONES ? 0 : bones;
}

bool substitute_bone_markers(const std::string& text, int bones, std::string* out) {
  const size_t first = text.find(BONE_MARKER);
  if (first == std::string::npos) return false;
  const size_t second = text.find(BONE_MARKER, first + 2);
  if (second == std::string::npos) return false;
  *out = text.substr(0, first) + std::to_string(bones * ROWS_PER_BONE) + text.substr(first + 2, second - first - 2) +
         std::to_string(bones * ROWS_PER_BONE - 1) + text.substr(second + 2);
  return true;
}

int load_actor_animation_programs() {
  free_actor_animation_programs();
  GLint native = 0, local = 0;
  p_glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB, &native);
  p_glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &local);
  max_bones_per_mesh = actor_program_bone_limit(native, local);
  if (max_bones_per_mesh == 0) {
    LOG_ERROR("Actor animation programs need %d bones, the driver allows %d native and %d local parameters",
              FEWEST_BONES, native, local);
    return 0;
  }
  for (int i = 0; i < ACTOR_PROGRAM_COUNT; ++i) {
    program_ids[i] = load_program(PROGRAM_FILES[i], max_bones_per_mesh);
    // A half set would draw some passes with a program and others not; none is kept.
    if (!program_ids[i]) {
      free_actor_animation_programs();
      return 0;
    }
  }
  LOG_INFO("Actor animation programs loaded for %d bones a mesh", max_bones_per_mesh);
  return 1;
}

void free_actor_animation_programs() {
  for (GLuint& id : program_ids) {
    if (id && p_glDeleteProgramsARB) p_glDeleteProgramsARB(1, &id);
    id = 0;
  }
}

int actor_animation_programs_loaded() { return program_ids[0] != 0; }

uint32_t actor_program_id(int index) {
  return index >= 0 && index < ACTOR_PROGRAM_COUNT ? program_ids[index] : 0;
}

int actor_program_for_pass(int pass, int ghost, int* lighting) {
  switch (pass) {
    case 0:
      *lighting = ghost ? 0 : 1;
      return ghost ? PROGRAM_GHOST : PROGRAM_PLAIN;
    case 1:
      *lighting = 1;
      return PROGRAM_PLAIN;
    case 2:
      *lighting = 0;
      return PROGRAM_DEPTH;
    case 3:
      *lighting = ghost ? 0 : 1;
      return ghost ? PROGRAM_GHOST_SHADOW : PROGRAM_SHADOW;
    default:
      return PROGRAM_PLAIN;  // the lighting flag stays as it was
  }
}

void set_actor_animation_program(int pass, int ghost) {
  if (!actor_animation_programs_loaded()) return;
  const int program = actor_program_for_pass(pass, ghost, &actor_lighting_on);
  // The programs add up all eight lights without asking which are on: an unused light is
  // made dark. They fade point lights by their attenuation as the fixed-function lighting
  // does, so the lights' attenuation stays as the scene set it.
  static const GLfloat dark[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  static const GLfloat far_corner[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int i = 0; i < GL_LIGHT_COUNT; ++i) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
    if (!glIsEnabled(light)) {
      glLightfv(light, GL_POSITION, far_corner);
      glLightfv(light, GL_DIFFUSE, dark);
      glLightfv(light, GL_SPECULAR, dark);
      glLightfv(light, GL_AMBIENT, dark);
    }
  }
  glEnable(GL_VERTEX_PROGRAM_ARB);
  p_glEnableVertexAttribArrayARB(0);
  p_glEnableVertexAttribArrayARB(1);
  p_glEnableVertexAttribArrayARB(3);
  p_glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program_ids[program]);
}

void stop_actor_animation_program() {
  if (!actor_animation_programs_loaded()) return;
  p_glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  for (GLuint attribute : {0u, 1u, 2u, 3u, 8u}) p_glDisableVertexAttribArrayARB(attribute);
  glDisable(GL_VERTEX_PROGRAM_ARB);
  last_bound_actor_type = -1;
}

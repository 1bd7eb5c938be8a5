// The water's GLSL programs and their lookup textures: a table of 32 programs (the older
// fragment-only half and the newer vertex-and-fragment half, each in 16 variants of
// reflection, shadow, fog and noise), the 3D noise texture that makes the ripples and the 1D
// texture of cubic B-spline offsets that smooths the reflection. Built once when the GL
// extension flags are known, freed at exit; main thread only (it owns GL calls).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <string>

constexpr int WATER_PROGRAM_COUNT = 32;
// The choice bits of a program's index.
constexpr int WATER_PROGRAM_SHADOW = 1;
constexpr int WATER_PROGRAM_FOG = 2;
constexpr int WATER_PROGRAM_REFLECTION = 4;
constexpr int WATER_PROGRAM_NOISE = 8;
constexpr int WATER_PROGRAM_NEWER = 16;

// The files and prefixes of one program; a null file means no shader of that stage. The
// prefix is the version line and one #define line per choice, each ending in a newline.
struct water_program_source {
  const char* vertex_file;
  std::string vertex_prefix;
  const char* fragment_file;
  std::string fragment_prefix;
};
extern const std::array<water_program_source, WATER_PROGRAM_COUNT> water_program_sources;

// Program handles, 0 = not available. Set by setup_shader_programs, cleared by free_shaders.
extern GLhandleARB water_program_table[WATER_PROGRAM_COUNT];

// Noise state, made by setup_shader_programs.
extern GLuint water_noise_texture;    // the 3D ripple noise, 0 when not built
extern int water_noise_unavailable;   // making the noise texture failed: no level 2
extern GLuint filter_lookup_texture;  // 1D B-spline offsets and weight, 0 when not built

// 1 with the ARB program and shader extensions and GL 1.3 or later.
int shaders_supported();
// Builds the noise texture, the filter lookup texture and the 32 programs (nothing without
// shader support); a missing or failing shader leaves only its own entry 0.
void setup_shader_programs();
// Exit: the noise texture and every program.
void free_shaders();
// The program of these choices for the current `use_150_water_shader`; reflection, shadow and
// fog are 0 or 1, a noise level above 0 selects the noise variant. 0 when it did not build.
GLhandleARB water_shader_program(int reflection, int shadow, int fog, int noise_level);
// The best water level the driver built: 0 when a variant without noise is missing, 2 when
// every noise variant exists and the noise texture too, else 1.
int max_water_shader_level();
void disable_water_noise();

// A size^3 texture of four octaves of gradient noise at the given lattice frequency, with 1,
// 2 or 3 components; 0 for any other component count. The name comes back also when the
// upload failed (then water noise is disabled).
GLuint build_noise_texture(int size, int frequency, int components);
// The 128 entries (offset left, offset right, weight right) of fast cubic filtering.
void build_filter_lookup_texture();
// Logs the compile status of a shader object and its log, read within its reported length.
void log_shader_compile_result(GLhandleARB shader, const char* file_name, GLint status);

// GL extension loading: what the one GL context can do beyond GL 1.1, decided once at
// start-up and read-only afterwards. Every entry point is fetched by name through SDL into
// a function pointer p_<GL name>, null when the driver lacks it; a caller uses a pointer
// only while the version level or extension flag that covers it holds. Written on the main
// thread before anything draws; the texture threads read the flags.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "gfx/extension_entry_points.h"

// The bit of each known extension in gl_extension_set, named after the extension.
enum gl_extension_flag : int {
  arb_multitexture = 0,
  arb_texture_compression = 1,
  arb_point_parameters = 2,
  arb_point_sprite = 3,
  arb_vertex_buffer_object = 4,
  arb_shadow = 5,
  arb_texture_env_combine = 6,
  arb_texture_env_crossbar = 7,
  arb_texture_env_dot3 = 8,
  arb_occlusion_query = 9,
  arb_depth_texture = 10,
  arb_fragment_program = 11,
  arb_vertex_program = 12,
  arb_fragment_shader = 13,
  arb_vertex_shader = 14,
  arb_shader_objects = 15,
  arb_shading_language_100 = 16,
  arb_texture_non_power_of_two = 17,
  ext_compiled_vertex_array = 18,
  ext_draw_range_elements = 19,
  ext_framebuffer_object = 20,
  ext_texture_compression_s3tc = 21,
  ext_texture_filter_anisotropic = 22,
  sgis_generate_mipmap = 23,
  arb_texture_mirrored_repeat = 24,
  arb_texture_rectangle = 25,
  ext_fog_coord = 26,
  ati_texture_compression_3dc = 27,
  ext_texture_compression_latc = 28,
  ext_texture_compression_rgtc = 29,
  arb_texture_cube_map = 30,
  arb_texture_float = 31,
  ext_abgr = 32,
  ext_gpu_program_parameters = 33,
};
constexpr int GL_EXTENSION_FLAG_COUNT = 34;

#define ORVANE_DECLARE_GL_ENTRY_POINT(name, type) extern type p_##name;
GL_ENTRY_POINTS_LEVEL_1_2(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_1_3(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_1_4(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_1_5(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_2_0(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_2_1(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_3_0(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_MULTITEXTURE(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_TEXTURE_COMPRESSION(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_POINT_PARAMETERS(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_VERTEX_BUFFER_OBJECT(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_OCCLUSION_QUERY(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_VERTEX_PROGRAM(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_VERTEX_SHADER(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_SHADER_OBJECTS(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_COMPILED_VERTEX_ARRAY(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_DRAW_RANGE_ELEMENTS(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_FRAMEBUFFER_OBJECT(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_FOG_COORD(ORVANE_DECLARE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_GPU_PROGRAM_PARAMETERS(ORVANE_DECLARE_GL_ENTRY_POINT)
#undef ORVANE_DECLARE_GL_ENTRY_POINT

// Bit n set when flag n holds.
extern uint64_t gl_extension_set;
// Number of GL version levels (1.2, 1.3, 1.4, 1.5, 2.0, 2.1, 3.0) whose entry points all
// exist, each counted only when every lower level holds; 0 means plain GL 1.1.
extern int gl_version_level;
// Driver work-arounds that keep flags 12 and 0 off on chips known to be broken.
extern int disable_vertex_program;
extern int disable_multitexture;
// Set for a renderer that rasterises on the processor; anisotropic filtering then stays off
// (the limit 1.0) even when the extension is there.
extern int disable_anisotropic_filter;
// 1, or GL_MAX_TEXTURE_UNITS_ARB when multitexturing holds.
extern int texture_unit_count;
// GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT when anisotropic filtering holds and the renderer is
// not a software one, else 1.0.
extern float anisotropic_filter_max;
// 1 once the whole step including the shader set-up is done; option handlers that touch
// GL state act only then.
extern int gl_extensions_ready;

// What the loader asks of the GL driver. The live driver asks the current GL context and
// SDL; tests hand in their own to play drivers that do not exist here.
struct gl_driver_query {
  const char* (*get_string)(GLenum name);
  GLint (*get_integer)(GLenum name);
  GLfloat (*get_float)(GLenum name);
  void* (*get_proc_address)(const char* name);
  int (*context_version)();  // major * 100 + minor of the context
};
// Replaces the live driver; null restores it.
void use_gl_driver_query(const gl_driver_query* query);
// The driver the loader asks now (the live one or a test's), for other readers of GL facts.
const gl_driver_query* current_gl_driver_query();

// The whole start-up step: loads, reports 24 extensions on the console, reads the
// anisotropy limit and sets up the shaders. Ends the program (code 1) on a context without
// a vendor string or extension list.
void init_gl_extension_support();
// The loader part: work-arounds, version levels, extension flags.
void read_gl_extensions();
bool gl_extension_present(int flag);
int gl_texture_unit_count();
bool gl_version_at_least(int major, int minor);
// "1.1" to "3.0".
const char* gl_version_text();
// Every extension name of the context, blank-separated, in one heap text the caller frees
// with free(); null when the context gives none.
char* collect_gl_extension_names();

// Once GL is known: the options that need GL features run their change handlers again, so that
// values read before GL existed are tested against what the driver can do (option handlers).
void rerun_gl_option_handlers();
// Re-applies the UI and text size options after the display's pixel scale changed (option
// handlers).
void reapply_scale_options();

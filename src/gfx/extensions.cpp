/*
 * Finds out what the current OpenGL driver can do and records it in globals that answer the
 * capability questions at the end. Each entry point is a p_ pointer that starts null and is filled
 * by a generated fetcher. read_gl_extensions clears the earlier results, applies the driver
 * work-arounds, climbs the version levels and then turns the extension list into bits of
 * gl_extension_set. init_gl_extension_support runs that, reports the outcome on the console, sets
 * up the shaders and finally raises gl_extensions_ready. All driver questions go through the
 * replaceable `driver` table, and a GL context must be current while the live one is in use.
 */
#include "gfx/extensions.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "shader/shaders.h"

// The GL_ENTRY_POINTS_ lists are expanded with different macros: here to define the pointers,
// further down to fetch them. A name may stand in only one of the lists expanded here, since a
// second definition of the same pointer would not compile.
#define ORVANE_DEFINE_GL_ENTRY_POINT(name, type) type p_##name = nullptr;
GL_ENTRY_POINTS_LEVEL_1_2(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_1_3(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_1_4(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_1_5(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_2_0(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_2_1(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_LEVEL_3_0(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_MULTITEXTURE(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_TEXTURE_COMPRESSION(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_POINT_PARAMETERS(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_VERTEX_BUFFER_OBJECT(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_OCCLUSION_QUERY(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_VERTEX_PROGRAM(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_VERTEX_SHADER(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_ARB_SHADER_OBJECTS(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_COMPILED_VERTEX_ARRAY(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_DRAW_RANGE_ELEMENTS(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_FRAMEBUFFER_OBJECT(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_FOG_COORD(ORVANE_DEFINE_GL_ENTRY_POINT)
GL_ENTRY_POINTS_EXT_GPU_PROGRAM_PARAMETERS(ORVANE_DEFINE_GL_ENTRY_POINT)
#undef ORVANE_DEFINE_GL_ENTRY_POINT

uint64_t gl_extension_set = 0;
// Index into version_levels, not a version number: 0 is "1.1" and 7 is "3.0".
int gl_version_level = 0;
// The three disable switches are cleared and worked out again by each read_gl_extensions call, so
// a value set beforehand does not survive it.
int disable_vertex_program = 0;
int disable_multitexture = 0;
int disable_anisotropic_filter = 0;
// Stays 1 unless the multitexture extension is accepted.
int texture_unit_count = 1;
// 1.0 means no anisotropic filtering; init_gl_extension_support raises it only when the extension
// is present and not disabled.
float anisotropic_filter_max = 1.0f;
int gl_extensions_ready = 0;

namespace {

constexpr int report_line_size = 1024;
constexpr int report_channel = 3;
constexpr int colour_found = 10;
constexpr int colour_not_found = 0;
constexpr int colour_work_around = 7;

const char* live_get_string(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }
// GL leaves the output untouched when it rejects a query, so the zero set beforehand is what the
// caller then gets.
GLint live_get_integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}
GLfloat live_get_float(GLenum name) {
  GLfloat value = 0.0f;
  glGetFloatv(name, &value);
  return value;
}
void* live_get_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

// Positional initialisation: the order must follow the fields of gl_driver_query.
const gl_driver_query live_driver = {live_get_string, live_get_integer, live_get_float, live_get_proc_address, gl_context_version};
const gl_driver_query* driver = &live_driver;

// Stores the lookup result even when it is null, so a failed fetch also wipes an address found
// earlier.
template <class Pointer>
bool fetch(Pointer& pointer, const char* name) {
  pointer = reinterpret_cast<Pointer>(driver->get_proc_address(name));
  return pointer != nullptr;
}

// Every entry point of a group is fetched, so a caller that only needs one of them finds
// it even when the group as a whole does not hold.
#define ORVANE_FETCH_GL_ENTRY_POINT(name, type) all_found = fetch(p_##name, #name) && all_found;
// Builds one fetcher from a list. In the per-entry macro the fetch stands left of `&&`; the other
// way round, the first miss would short-circuit all later fetches. The list's expansion brings its
// own semicolons, hence none before `return`.
#define ORVANE_GROUP_FETCHER(function, list) \
  bool function() {                          \
    bool all_found = true;                   \
    list(ORVANE_FETCH_GL_ENTRY_POINT) return all_found; \
  }
ORVANE_GROUP_FETCHER(fetch_level_1_2, GL_ENTRY_POINTS_LEVEL_1_2)
ORVANE_GROUP_FETCHER(fetch_level_1_3, GL_ENTRY_POINTS_LEVEL_1_3)
ORVANE_GROUP_FETCHER(fetch_level_1_4, GL_ENTRY_POINTS_LEVEL_1_4)
ORVANE_GROUP_FETCHER(fetch_level_1_5, GL_ENTRY_POINTS_LEVEL_1_5)
ORVANE_GROUP_FETCHER(fetch_level_2_0, GL_ENTRY_POINTS_LEVEL_2_0)
ORVANE_GROUP_FETCHER(fetch_level_2_1, GL_ENTRY_POINTS_LEVEL_2_1)
ORVANE_GROUP_FETCHER(fetch_arb_multitexture, GL_ENTRY_POINTS_ARB_MULTITEXTURE)
ORVANE_GROUP_FETCHER(fetch_arb_texture_compression, GL_ENTRY_POINTS_ARB_TEXTURE_COMPRESSION)
ORVANE_GROUP_FETCHER(fetch_arb_point_parameters, GL_ENTRY_POINTS_ARB_POINT_PARAMETERS)
ORVANE_GROUP_FETCHER(fetch_arb_vertex_buffer_object, GL_ENTRY_POINTS_ARB_VERTEX_BUFFER_OBJECT)
ORVANE_GROUP_FETCHER(fetch_arb_occlusion_query, GL_ENTRY_POINTS_ARB_OCCLUSION_QUERY)
ORVANE_GROUP_FETCHER(fetch_arb_vertex_program, GL_ENTRY_POINTS_ARB_VERTEX_PROGRAM)
ORVANE_GROUP_FETCHER(fetch_arb_vertex_shader, GL_ENTRY_POINTS_ARB_VERTEX_SHADER)
ORVANE_GROUP_FETCHER(fetch_arb_shader_objects, GL_ENTRY_POINTS_ARB_SHADER_OBJECTS)
ORVANE_GROUP_FETCHER(fetch_ext_compiled_vertex_array, GL_ENTRY_POINTS_EXT_COMPILED_VERTEX_ARRAY)
ORVANE_GROUP_FETCHER(fetch_ext_draw_range_elements, GL_ENTRY_POINTS_EXT_DRAW_RANGE_ELEMENTS)
ORVANE_GROUP_FETCHER(fetch_ext_framebuffer_object, GL_ENTRY_POINTS_EXT_FRAMEBUFFER_OBJECT)
ORVANE_GROUP_FETCHER(fetch_ext_fog_coord, GL_ENTRY_POINTS_EXT_FOG_COORD)
ORVANE_GROUP_FETCHER(fetch_ext_gpu_program_parameters, GL_ENTRY_POINTS_EXT_GPU_PROGRAM_PARAMETERS)
#undef ORVANE_GROUP_FETCHER
#undef ORVANE_FETCH_GL_ENTRY_POINT

// Level 3.0 stops at the first missing entry point.
bool fetch_level_3_0() {
  return fetch(p_glBindVertexArray, "glBindVertexArray") && fetch(p_glGenVertexArrays, "glGenVertexArrays") &&
         fetch(p_glGetStringi, "glGetStringi");
}

// One step of the version ladder. The text must keep the form digit, dot, digit, because
// gl_version_at_least reads characters 0 and 2.
struct version_level {
  const char* text;
  bool (*fetch_all)();  // null for GL 1.1, which needs nothing fetched
};
const version_level version_levels[] = {
    {"1.1", nullptr},         {"1.2", fetch_level_1_2}, {"1.3", fetch_level_1_3}, {"1.4", fetch_level_1_4},
    {"1.5", fetch_level_1_5}, {"2.0", fetch_level_2_0}, {"2.1", fetch_level_2_1}, {"3.0", fetch_level_3_0},
};
// Last valid index of version_levels; it has to grow with the table or a new level is never tried.
constexpr int version_level_max = 7;

struct known_extension {
  const char* name;
  bool (*fetch_all)();  // null: the name in the list suffices
};
// Indexed by the extension flag constants, so the order of the rows must match them: inserting a
// row in the middle without renumbering would attach every later name and fetcher to the wrong
// flag.
const known_extension known_extensions[GL_EXTENSION_FLAG_COUNT] = {
    {"GL_ARB_multitexture", fetch_arb_multitexture},
    {"GL_ARB_texture_compression", fetch_arb_texture_compression},
    {"GL_ARB_point_parameters", fetch_arb_point_parameters},
    {"GL_ARB_point_sprite", nullptr},
    {"GL_ARB_vertex_buffer_object", fetch_arb_vertex_buffer_object},
    {"GL_ARB_shadow", nullptr},
    {"GL_ARB_texture_env_combine", nullptr},
    {"GL_ARB_texture_env_crossbar", nullptr},
    {"GL_ARB_texture_env_dot3", nullptr},
    {"GL_ARB_occlusion_query", fetch_arb_occlusion_query},
    {"GL_ARB_depth_texture", nullptr},
    {"GL_ARB_fragment_program", nullptr},
    {"GL_ARB_vertex_program", fetch_arb_vertex_program},
    {"GL_ARB_fragment_shader", nullptr},
    {"GL_ARB_vertex_shader", fetch_arb_vertex_shader},
    {"GL_ARB_shader_objects", fetch_arb_shader_objects},
    {"GL_ARB_shading_language_100", nullptr},
    {"GL_ARB_texture_non_power_of_two", nullptr},
    {"GL_EXT_compiled_vertex_array", fetch_ext_compiled_vertex_array},
    {"GL_EXT_draw_range_elements", fetch_ext_draw_range_elements},
    {"GL_EXT_framebuffer_object", fetch_ext_framebuffer_object},
    {"GL_EXT_texture_compression_s3tc", nullptr},
    {"GL_EXT_texture_filter_anisotropic", nullptr},
    {"GL_SGIS_generate_mipmap", nullptr},
    {"GL_ARB_texture_mirrored_repeat", nullptr},
    {"GL_ARB_texture_rectangle", nullptr},
    {"GL_EXT_fog_coord", fetch_ext_fog_coord},
    {"GL_ATI_texture_compression_3dc", nullptr},
    {"GL_EXT_texture_compression_latc", nullptr},
    {"GL_EXT_texture_compression_rgtc", nullptr},
    {"GL_ARB_texture_cube_map", nullptr},
    {"GL_ARB_texture_float", nullptr},
    {"GL_EXT_abgr", nullptr},
    {"GL_EXT_gpu_program_parameters", fetch_ext_gpu_program_parameters},
};

// The flags reported on the console at start-up, in the order shown.
const int reported_flags[] = {0, 6, 18, 3, 1, 21, 23, 5, 4, 20, 19, 17, 11, 12, 13, 14, 15, 16, 24, 25, 26, 27, 28};

// Pending GL errors are logged first, while the context still exists; SDL_Quit then shuts the
// video system down before the error window is shown. The final exit keeps the noreturn promise.
[[noreturn]] void extensions_fatal(const char* text) {
  log_pending_gl_errors(__FILE__, __LINE__);
  LOG_ERROR("%s", text);
  SDL_Quit();
  FATAL_ERROR_WINDOW("%s", text);
  exit(1);
}

// Renderers that rasterise on the processor, by a part of their GL_RENDERER string: Mesa's
// llvmpipe and softpipe, Mesa's old software rasteriser, Apple's software renderer.
const char* const software_renderers[] = {"llvmpipe", "softpipe", "Software Rasterizer", "Software Renderer"};

bool is_software_renderer(const char* renderer) {
  if (!renderer) return false;
  for (const char* name : software_renderers)
    if (strstr(renderer, name)) return true;
  return false;
}

// Needs a non-null vendor, which read_gl_extensions has checked; a null renderer is tolerated. It
// only sets switches and tells the player, so it must run before the extension loop that obeys
// them.
void apply_driver_work_arounds(const char* vendor) {
  const char* renderer = driver->get_string(GL_RENDERER);
  if (strstr(vendor, "Intel")) {
    if (renderer && (strstr(renderer, "965") || strstr(renderer, "945"))) disable_vertex_program = 1;
  } else if (strstr(vendor, "SiS") || strstr(vendor, "S3 ")) {
    disable_multitexture = 1;
  }
  // Anisotropic filtering samples a texture many times per pixel; a renderer without a
  // graphics chip pays for that on the processor, and the ground alone then takes longer
  // than the rest of the frame (about 14 ms against 5 ms at 1024 x 768 with llvmpipe). The
  // console learns it from the anisotropy line of the start-up report ("NOT using it").
  if (is_software_renderer(renderer)) disable_anisotropic_filter = 1;
  if (disable_vertex_program)
    add_coloured_text_line(colour_work_around, report_channel,
                           "Your card reports having vertex program capabilities, but the support is buggy, so we "
                           "disabled it.",
                           -1);
  if (disable_multitexture)
    add_coloured_text_line(colour_work_around, report_channel,
                           "Your card reports having multitexturing capabilities, but the support is buggy, so we "
                           "disabled it.",
                           -1);
}

// `format` is a translated text into which the extension name is filled as its single argument.
void report_extension(const char* format, const char* name, int colour) {
  char line[report_line_size];
  const char* args[] = {name};
  format_localised(line, sizeof(line), format, args, 1);
  add_coloured_text_line(colour, report_channel, line, -1);
  if (current_log_level() >= LOG_LEVEL_DEBUG) LOG_DEBUG("%s\n", line);
}

}  // namespace

// The table is kept by pointer, so it must outlive its use here; null goes back to the live
// driver.
void use_gl_driver_query(const gl_driver_query* query) { driver = query ? query : &live_driver; }
const gl_driver_query* current_gl_driver_query() { return driver; }

// Returns one blank-separated list that the caller releases with free, or null when nothing could
// be obtained. From 3.0 on the names are asked for one by one, since a core profile rejects
// glGetString(GL_EXTENSIONS).
char* collect_gl_extension_names() {
  if (driver->context_version() < 300) {
    const char* all = driver->get_string(GL_EXTENSIONS);
    return all ? strdup(all) : nullptr;
  }
  GLint count = driver->get_integer(GL_NUM_EXTENSIONS);
  // Fetched here as well, so the function does not depend on the version levels having been
  // climbed first.
  if (count <= 0 || !fetch(p_glGetStringi, "glGetStringi")) return nullptr;
  // A first guess of 32 bytes a name. With two names that is 64: a first name of 40 characters
  // fits, then one of 30 needs 40 + 30 + 2 = 72 and doubles the buffer to 128.
  size_t capacity = 32 * static_cast<size_t>(count);
  auto* names = static_cast<char*>(malloc(capacity));
  if (!names) return nullptr;
  size_t used = 0;
  names[0] = '\0';
  for (GLint i = 0; i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(p_glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (!name) continue;
    size_t length = strlen(name);
    // Grown until the name, its blank and the final NUL fit.
    while (used + length + 2 >= capacity) {
      auto* larger = static_cast<char*>(realloc(names, capacity * 2));
      // A failed realloc leaves the old block valid and terminated, so the names gathered so far
      // are returned and the remaining extensions count as absent.
      if (!larger) return names;
      names = larger;
      capacity *= 2;
    }
    // No blank before the first name; the NUL written after each name keeps the list a valid
    // string at every step.
    if (used > 0) names[used++] = ' ';
    memcpy(names + used, name, length);
    used += length;
    names[used] = '\0';
  }
  return names;
}

void read_gl_extensions() {
  gl_extension_set = 0;
  gl_version_level = 0;
  disable_vertex_program = 0;
  disable_multitexture = 0;
  disable_anisotropic_filter = 0;

  const char* vendor = driver->get_string(GL_VENDOR);
  if (!vendor) {
    char text[80];
    snprintf_capped(text, sizeof(text), "glGetString() returned NULL for GL_VENDOR=0x%x", GL_VENDOR);
    extensions_fatal(text);
  }
  apply_driver_work_arounds(vendor);

  // The level comes from the entry points that resolve, not from the driver's version string.
  // Climbing stops at the first incomplete level: if one function of 2.0 is missing the level
  // stays at 1.5, even if all of 2.1 would resolve. Starting at index + 1 never calls the null
  // fetcher of 1.1.
  while (gl_version_level < version_level_max && version_levels[gl_version_level + 1].fetch_all())
    ++gl_version_level;

  char* names = collect_gl_extension_names();
  if (!names) extensions_fatal("Failed to get OpenGL extensions string");

  texture_unit_count = 1;
  for (int flag = 0; flag < GL_EXTENSION_FLAG_COUNT; ++flag) {
    // A disabled extension keeps its bit clear, so the rest of the program and the start-up report
    // treat it as not found; for multitexture the unit count also stays 1.
    if ((flag == arb_multitexture && disable_multitexture) || (flag == arb_vertex_program && disable_vertex_program))
      continue;
    const known_extension& extension = known_extensions[flag];
    // A plain substring search, as drivers have always been matched: a longer name that
    // begins with this one counts too.
    if (!strstr(names, extension.name)) continue;
    if (extension.fetch_all && !extension.fetch_all()) continue;
    // The 64-bit one is needed because the table has 34 rows: flags 32 and 33 would shift past the
    // end of a 32-bit value.
    gl_extension_set |= uint64_t{1} << flag;
    if (flag == arb_multitexture) {
      texture_unit_count = driver->get_integer(GL_MAX_TEXTURE_UNITS_ARB);
      if (current_log_level() >= LOG_LEVEL_DEBUG) LOG_DEBUG("GL_MAX_TEXTURE_UNITS_ARB: %d", texture_unit_count);
    }
  }
  free(names);
}

void init_gl_extension_support() {
  read_gl_extensions();
  for (int flag : reported_flags) {
    const char* name = known_extensions[flag].name;
    if (!gl_extension_present(flag)) {
      report_extension(extnotfound_str, name, colour_not_found);
    } else if (flag == arb_texture_mirrored_repeat || flag == arb_texture_rectangle || flag == ext_fog_coord) {
      report_extension(extnouse_str, name, colour_found);
    } else {
      report_extension(extfound_str, name, colour_found);
    }
  }
  // Anisotropy is left out of reported_flags because it has a third outcome: present but switched
  // off. In that case its bit stays set and only the maximum drops to 1.0, so callers should go by
  // anisotropic_filter_max rather than by the bit.
  const char* anisotropic = known_extensions[ext_texture_filter_anisotropic].name;
  if (gl_extension_present(ext_texture_filter_anisotropic) && disable_anisotropic_filter) {
    anisotropic_filter_max = 1.0f;
    report_extension(extnouse_str, anisotropic, colour_found);
  } else if (gl_extension_present(ext_texture_filter_anisotropic)) {
    anisotropic_filter_max = driver->get_float(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    report_extension(extfound_str, anisotropic, colour_found);
  } else {
    anisotropic_filter_max = 1.0f;
    report_extension(extnotfound_str, anisotropic, colour_not_found);
  }
  // Comes after detection, so the flags and entry points are already in place, and before the
  // ready mark is set.
  setup_shader_programs();
  gl_extensions_ready = 1;
}

// The range test comes first so that a negative or too large flag answers false instead of
// reaching an undefined shift.
bool gl_extension_present(int flag) {
  return flag >= 0 && flag < GL_EXTENSION_FLAG_COUNT && (gl_extension_set >> flag) & 1u;
}

int gl_texture_unit_count() { return texture_unit_count; }

// Packs major and minor into one number so that a single comparison orders them. At level "2.1"
// the number is 2 * 256 + 1 = 513: asking for 1.5 gives 261 and holds, asking for 3.0 gives 768
// and does not.
bool gl_version_at_least(int major, int minor) {
  const char* text = version_levels[gl_version_level].text;
  int level_number = (text[0] - '0') * 256 + (text[2] - '0');
  return major * 256 + minor <= level_number;
}

const char* gl_version_text() { return version_levels[gl_version_level].text; }


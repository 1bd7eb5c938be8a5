// Small runtime services. The screenshot reads the GL frame buffer and so runs on the main
// thread; the PNG writer keeps its state in its own libpng structures.
#include "core/misc.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "io/ovpathwrapper.h"

// Filled by refresh_mouse_ray and read by mouse_ray_hits_box, so hit tests see the ray of the last
// refresh.
mouse_ray_record mouse_ray;
int selection_pass_active = 0;
float glow_colour_table[5][3];


namespace {

// The highest number that still fits the three digits of the file name.
constexpr int MAX_SCREENSHOTS = 999;
constexpr int CONSOLE_COLOUR_INFO = 3;
constexpr int CONSOLE_COLOUR_WARNING = 7;
constexpr int CONSOLE_CHANNEL = 3;

// ---- PNG writing ----

void png_error_callback(png_structp png, png_const_charp message) {
  LOG_ERROR("libpng: %s\n", message);
  // libpng does not allow its error callback to return. The jump lands in the setjmp branch of
  // write_png_rw, which reports failure and frees the structures.
  png_longjmp(png, 1);
}

void png_warning_callback(png_structp, png_const_charp message) { LOG_WARNING("libpng: %s\n", message); }

void png_write_callback(png_structp png, png_bytep data, png_size_t length) {
  SDL_RWops* writer = static_cast<SDL_RWops*>(png_get_io_ptr(png));
  // A short write does not return to libpng: png_error ends in png_error_callback and its jump.
  if (SDL_RWwrite(writer, data, 1, length) != length) png_error(png, "Error writing the PNG file");
}

// Does nothing, but must be passed: given a null flush function, libpng would use its own, which
// treats the io pointer as a FILE.
void png_flush_callback(png_structp) {}

}  // namespace

// Returns 0, or -1 with the SDL error set. The writer stays open in either case; closing it is the
// caller's job.
int write_png_rw(SDL_Surface* surface, SDL_RWops* writer) {
  if (!surface || !writer) {
    SDL_SetError("Error writing the PNG file");
    return -1;
  }
  // libpng takes every row as whole bytes of the declared 8-bit channels; a narrower
  // surface would have it read past the rows.
  const SDL_PixelFormat* format = surface->format;
  // One byte for a palette index, four with an alpha mask, three otherwise. A 16-bit surface
  // without a palette has 2 bytes per pixel, fewer than 3, and is refused.
  const int needed = format->palette ? 1 : format->Amask ? 4 : 3;
  if (format->BytesPerPixel < needed || (format->palette && format->BitsPerPixel != 8)) {
    SDL_SetError("Error writing the PNG file");
    return -1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_callback, png_warning_callback);
  if (!png) {
    SDL_SetError("Couldn't allocate memory for PNG file");
    return -1;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    SDL_SetError("Couldn't create image information for PNG file");
    return -1;
  }
  // Everything the long jump may skip past is declared before setjmp and freed after it.
  png_bytep* volatile rows = nullptr;
  // Stays -1 until png_write_end has returned, so a jump from any libpng call below leaves the
  // failure value in place.
  int result = -1;
  if (setjmp(png_jmpbuf(png))) {
    SDL_SetError("Error writing the PNG file");
  } else {
    png_set_write_fn(png, writer, png_write_callback, png_flush_callback);
    const SDL_PixelFormat* f = surface->format;
    const int colour_type = f->palette ? PNG_COLOR_TYPE_PALETTE : f->Amask ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface->w), static_cast<png_uint_32>(surface->h), 8, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (f->palette) {
      png_color colours[256];
      const int count = f->palette->ncolors < 256 ? f->palette->ncolors : 256;
      for (int i = 0; i < count; ++i)
        colours[i] = {f->palette->colors[i].r, f->palette->colors[i].g, f->palette->colors[i].b};
      png_set_PLTE(png, info, colours, count);
    }
    png_write_info(png, info);
    png_set_packing(png);
    rows = static_cast<png_bytep*>(SDL_malloc(sizeof(png_bytep) * static_cast<size_t>(surface->h)));
    if (!rows) {
      SDL_SetError("Couldn't allocate PNG row pointers");
    } else {
      for (int y = 0; y < surface->h; ++y)
        rows[y] = static_cast<png_bytep>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
      png_write_image(png, rows);
      png_write_end(png, nullptr);
      result = 0;
    }
  }
  SDL_free(rows);
  png_destroy_write_struct(&png, &info);
  return result;
}

// Saves the frame buffer under the first free number in the screenshots folder, which is created
// on first use. The pixels go from GL into a plain buffer, then flipped into an SDL surface, then
// through write_png_rw.
void save_screenshot_png() {
  char folder[256];
  strcpy_capped(folder, cached_config_dir, sizeof(folder));
  strcat_capped(folder, "screenshots", sizeof(folder));
  const int exists = path_exists_on_disk(folder);
  if (exists < 0) return;
  if (exists == 0 && make_dir_0770(folder) != 0) {
    LOG_ERROR("Unable to create directory \"%s\"\n", folder);
    return;
  }

  // Room for the longest result: 255 folder characters, 16 for "/ovscreen999.png" and the
  // terminating NUL make 272 of the 276 bytes.
  char path[256 + 20];
  int n = 1;
  // Stops at the first unused name. With 001 and 002 on disk n ends as 3; with every number taken
  // it ends as 1000, and the unnumbered file below is used and overwritten each time.
  for (; n <= MAX_SCREENSHOTS; ++n) {
    snprintf_capped(path, sizeof(path), "%s/ovscreen%03d.png", folder, n);
    const int taken = path_exists_on_disk(path);
    if (taken < 0) return;
    if (taken == 0) break;
  }
  if (n > MAX_SCREENSHOTS) {
    add_coloured_text_line(CONSOLE_COLOUR_WARNING, CONSOLE_CHANNEL, max_screenshots_warning_str, -1);
    snprintf_capped(path, sizeof(path), "%s/ovscreen.png", folder);
  }
  add_coloured_text_line(CONSOLE_COLOUR_INFO, CONSOLE_CHANNEL, path, -1);

  const int w = window_width;
  const int h = window_height;
  if (w <= 0 || h <= 0) return;
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  if (alignment < 1) alignment = 1;
  // GL pads each row to the pack alignment, so the buffer must be sized the same way or
  // glReadPixels would write past it. A width of 1022 needs 3066 bytes, which alignment 4 rounds
  // up to 3068.
  const size_t row = (static_cast<size_t>(w) * 3 + alignment - 1) / alignment * alignment;
  uint8_t* pixels = static_cast<uint8_t*>(malloc(row * h));
  if (!pixels) return;
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);

  // On a little-endian machine these masks put red in the first byte, the order that GL_RGB
  // delivers and PNG expects.
  SDL_Surface* surface = SDL_CreateRGBSurface(0, w, h, 24, 0xFF, 0xFF00, 0xFF0000, 0);
  if (surface) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // GL rows run bottom-up, image rows top-down.
    for (int y = 0; y < h; ++y)
      memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
             pixels + static_cast<size_t>(h - 1 - y) * row, static_cast<size_t>(w) * 3);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (SDL_RWops* out = SDL_RWFromFile(path, "wb")) {
      if (write_png_rw(surface, out) != 0) LOG_ERROR("%s: %s", path, SDL_GetError());
      SDL_RWclose(out);
    }
    SDL_FreeSurface(surface);
  }
  free(pixels);
}

// Outside a selection pass the stored ray keeps its previous value.
void refresh_mouse_ray() {
  if (selection_pass_active) compute_mouse_ray(&mouse_ray);
}

// Turns the cursor position into a ray by unprojecting it at depth 0 and depth 1. It uses the GL
// matrices and viewport current at the call, so the scene's own must be set at that moment.
void compute_mouse_ray(mouse_ray_record* ray) {
  GLdouble model[16];
  GLdouble projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const double x = mouse_x;
  // The mouse counts rows from the top, GL from the bottom: in a window 600 high, mouse row 100
  // becomes 500.
  const double y = window_height - mouse_y;
  GLdouble near_point[3];
  GLdouble far_point[3];
  gluUnProject(x, y, 0.0, model, projection, viewport, &near_point[0], &near_point[1], &near_point[2]);
  gluUnProject(x, y, 1.0, model, projection, viewport, &far_point[0], &far_point[1], &far_point[2]);
  const double dx = far_point[0] - near_point[0];
  const double dy = far_point[1] - near_point[1];
  const double dz = far_point[2] - near_point[2];
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  for (int i = 0; i < 3; ++i) ray->origin[i] = static_cast<float>(near_point[i]);
  ray->length = static_cast<float>(length);
  // A ray of zero length has no direction; dividing would give NaN, so the old direction is left
  // as it was.
  if (length > 0) {
    ray->direction[0] = static_cast<float>(dx / length);
    ray->direction[1] = static_cast<float>(dy / length);
    ray->direction[2] = static_cast<float>(dz / length);
  }
}

// Looks for an axis on which ray and box are apart and returns 0 at the first one found; 1 means
// that none of the six tests ruled a hit out. The box's minimum must not exceed its maximum on any
// axis, as the extents in e are used as lengths.
int ray_hits_box(const mouse_ray_record& ray, box_bounds box) {
  const float a[6] = {box.min_x, box.min_y, box.min_z, box.max_x, box.max_y, box.max_z};
  const float* o = ray.origin;
  const float* d = ray.direction;
  const double L = ray.length;
  float e[3];
  float p[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = a[i + 3] - a[i];
    p[i] = a[i] - o[i];
  }
  // The box's own axes first. With origin 0, direction 1 and length 10 on x, a box from 15 to 17
  // gives 15 > 10 + 2, a miss.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(static_cast<double>(p[i])) > L * std::fabs(static_cast<double>(d[i])) + e[i]) return 0;
  // Separating axes along the cross products of the ray with the box's axes.
  auto bound = [](float ea, float db, float eb, float da) {
    return static_cast<float>(static_cast<double>(ea) * std::fabs(static_cast<double>(db)) +
                              static_cast<double>(eb) * std::fabs(static_cast<double>(da)));
  };
  if (std::fabs(p[1] * d[2] - p[2] * d[1]) > bound(e[1], d[2], e[2], d[1])) return 0;
  if (std::fabs(p[2] * d[0] - p[0] * d[2]) > bound(e[0], d[2], e[2], d[0])) return 0;
  if (std::fabs(p[0] * d[1] - p[1] * d[0]) > bound(e[0], d[1], e[1], d[0])) return 0;
  return 1;
}

int mouse_ray_hits_box(box_bounds box) { return ray_hits_box(mouse_ray, box); }

// left and top are the corner of the circle's bounding square, and angles are in degrees. The end
// angle is left out: start 0, end 90, step 30 emits 0, 30 and 60. A negative step runs downwards
// from start to end.
void for_each_arc_vertex(float left, float top, float radius, float step, float start, float end,
                         void (*emit)(float x, float y, void* context), void* context) {
  if (radius == 0) {
    emit(left, top, context);
    return;
  }
  // A zero step would never reach the end.
  if (step == 0) return;
  const float cx = left + radius;
  const float cy = top + radius;
  constexpr float degrees = 3.14159265358979f / 180.0f;
  for (float angle = start; step > 0 ? angle < end : angle > end; angle += step) {
    // A step too small to move a float angle would never reach the end either.
    if (angle + step == angle) return;
    // The negated angle makes 90 degrees land at cy - radius, the edge on the top side.
    emit(cx + radius * std::cos(-angle * degrees), cy + radius * std::sin(-angle * degrees), context);
  }
}

// Emits bare glVertex2f calls, so the caller must have opened a glBegin block.
void emit_arc_vertices(float left, float top, float radius, float step, float start, float end) {
  for_each_arc_vertex(left, top, radius, step, start, end, [](float x, float y, void*) { glVertex2f(x, y); },
                      nullptr);
}

int compare_nocase_at(const char* buffer, int buffer_length, int offset, const char* text, int text_length) {
  // A negative offset counts from the end: length 10 and offset -3 give position 7. The wider type
  // keeps this sum and the range check below from overflowing an int.
  const long long position = offset < 0 ? static_cast<long long>(buffer_length) + offset : offset;
  // Out of range gives -1, which strncasecmp may also return for a plain difference, so only zero
  // against non-zero is meaningful to callers.
  if (position < 0 || text_length < 0 || position + text_length > buffer_length) return -1;
  return strncasecmp(buffer + position, text, static_cast<size_t>(text_length));
}

void build_glow_table() {
  static const float colours[5][3] = {
      {0.0f, 0.0f, 0.0f}, {0.5f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.5f}, {0.5f, 0.1f, 0.5f}, {0.5f, 0.4f, 0.0f},
  };
  // The size comes from the local table, so both arrays must keep the same 5 by 3 shape.
  memcpy(glow_colour_table, colours, sizeof(colours));
}

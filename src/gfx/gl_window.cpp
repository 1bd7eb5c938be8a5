/*
 * Brings up SDL video, makes one window with a compatibility GL context, and keeps the drawable
 * size, pixel scale and scene projection that follow from it. open_game_window fixes the order:
 * buffer attributes before the window, the context after it, then size fitting, scale read-back
 * and GL defaults. Later mode and size changes pass through resize_game_window, while
 * refresh_window_pixel_scale turns the resulting window into the shared size and scale globals.
 * set_scene_projection builds its matrices from those globals, so it has to run after them.
 * gl_window_cleanup tears down the context, window and icon.
 */
#include "gfx/gl_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "render/camera.h"
#include "ui/windows.h"

SDL_Window* game_window = nullptr;
SDL_GLContext gl_context = nullptr;
int window_width = 640;
int window_height = 480;
float window_scale_x = 1.0f;
float window_scale_y = 1.0f;
int display_bpp = 0;
int have_stencil = 1;
int view_ready = 0;
// Stays 0.0.0 until open_game_window fills it, so the version checks below fail before then.
SDL_version sdl_linked_version = {0, 0, 0};
int gl_context_profile = 0;
int gl_context_major = 0;
int gl_context_minor = 0;

int full_screen = 0;
int video_mode = 4;
int video_width = 640;
int video_height = 480;
float gamma_var = 1.0f;
int disable_gamma_adjust = 0;
int enable_screensaver = 0;
int disable_focus_clickthrough = 0;

// The 16-bit and 32-bit rows of one size must stay adjacent, 16 bits first: video_mode_for_depth
// changes depth by stepping one mode up or down. A new size needs both rows, added at the end so
// that stored mode numbers keep their meaning.
video_mode_entry video_modes[VIDEO_MODE_COUNT] = {
    {640, 480, 16, nullptr},   {640, 480, 32, nullptr},   {800, 600, 16, nullptr},   {800, 600, 32, nullptr},
    {1024, 768, 16, nullptr},  {1024, 768, 32, nullptr},  {1152, 864, 16, nullptr},  {1152, 864, 32, nullptr},
    {1280, 1024, 16, nullptr}, {1280, 1024, 32, nullptr}, {1600, 1200, 16, nullptr}, {1600, 1200, 32, nullptr},
    {1280, 800, 16, nullptr},  {1280, 800, 32, nullptr},  {1440, 900, 16, nullptr},  {1440, 900, 32, nullptr},
    {1680, 1050, 16, nullptr}, {1680, 1050, 32, nullptr}, {1400, 1050, 16, nullptr}, {1400, 1050, 32, nullptr},
    {800, 480, 16, nullptr},   {800, 480, 32, nullptr},   {1920, 1200, 16, nullptr}, {1920, 1200, 32, nullptr},
    {1024, 600, 16, nullptr},  {1024, 600, 32, nullptr},  {1920, 1080, 16, nullptr}, {1920, 1080, 32, nullptr},
    {1366, 768, 16, nullptr},  {1366, 768, 32, nullptr},  {2560, 1440, 16, nullptr}, {2560, 1440, 32, nullptr},
    {3840, 2160, 16, nullptr}, {3840, 2160, 32, nullptr},
};

namespace {

constexpr int minimum_width = 640;
constexpr int minimum_height = 480;
constexpr int console_channel = 3;
constexpr uint32_t settle_time_ms = 100;

struct gl_context_attempt {
  int profile;
  int major;
  int minor;
};
// Newest first; every row asks for the compatibility profile, which the fixed-function
// drawing of the client needs.
const gl_context_attempt gl_context_attempts[] = {
    {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 3, 3}, {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 3, 2},
    {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 3, 1}, {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 3, 0},
    {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 2, 1}, {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 2, 0},
    {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 1, 5}, {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 1, 4},
    {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 1, 3}, {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 1, 2},
    {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 1, 1}, {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 1, 0},
};
constexpr int gl_context_attempt_count = sizeof(gl_context_attempts) / sizeof(gl_context_attempts[0]);

char gl_context_description[80];
// Set by resize_game_window and cleared by the next refresh_window_pixel_scale, so the console
// reports the size the window really got rather than the size asked for.
bool window_size_report_pending = false;
SDL_Surface* window_icon_surface = nullptr;

// Packs the version into one number: 2.0.5 gives 2005 and passes, 2.0.4 gives 2004 and does not.
// Guards the display-bounds, border-size and click-through features that SDL gained in 2.0.5.
bool sdl_at_least_2_0_5() {
  return sdl_linked_version.major * 1000 + sdl_linked_version.minor * 100 + sdl_linked_version.patch >= 2005;
}

// Logs first, because SDL_GetError has to be read before SDL_Quit shuts the library down.
[[noreturn]] void video_fatal(const char* what, const char* fatal_text) {
  LOG_ERROR("%s: %s\n", what, SDL_GetError());
  SDL_Quit();
  FATAL_ERROR_WINDOW("%s", fatal_text);
  exit(1);
}

void console_and_log(int colour, const char* text) {
  add_coloured_text_line(colour, console_channel, text, -1);
  LOG_ERROR("%s\n", text);
}

SDL_Window* create_window(int width, int height) {
  // ALLOW_HIGHDPI lets the drawable have more pixels than the window has points, which is why the
  // two sizes are read separately later on.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Desktop full screen takes the desktop's size, so the 0 x 0 that open_game_window passes in
  // that case does no harm.
  if (full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  return SDL_CreateWindow("Orvane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
}

// The first context of the list that gives an extension string; a core-like context gives
// none and is destroyed before the next row is tried. The last row's context is kept
// whatever it says.
SDL_GLContext create_gl_context() {
  for (int i = 0; i < gl_context_attempt_count; ++i) {
    const gl_context_attempt& attempt = gl_context_attempts[i];
    // SDL reads these attributes when the context is created, so they have to be set again for
    // each row.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
    SDL_GLContext context = SDL_GL_CreateContext(game_window);
    if (!context) continue;
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    // Asking a core context for GL_EXTENSIONS raises a GL error; draining it here keeps it from
    // being blamed on a later call.
    log_pending_gl_errors(__FILE__, __LINE__);
    if (extensions || i == gl_context_attempt_count - 1) return context;
    LOG_DEBUG("GL context %d.%d gives no extension string, trying an older one", attempt.major, attempt.minor);
    SDL_GL_DeleteContext(context);
  }
  return nullptr;
}

void describe_gl_context() {
  const char* kind = "Unknown";
  switch (gl_context_profile) {
    case SDL_GL_CONTEXT_PROFILE_CORE:
      kind = "OpenGL Core";
      break;
    case SDL_GL_CONTEXT_PROFILE_COMPATIBILITY:
      kind = "OpenGL Compatibility";
      break;
    case SDL_GL_CONTEXT_PROFILE_ES:
      kind = "OpenGL ES";
      break;
    default:
      break;
  }
  snprintf_capped(gl_context_description, sizeof(gl_context_description), "%s %d.%d", kind, gl_context_major,
                  gl_context_minor);
}

// Sets the state drawing starts from in a new context. view_ready goes to 1 here, before
// open_game_window reruns the GL option handlers, which leave the window alone while it is 0.
void set_gl_defaults() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glEnable(GL_NORMALIZE);
  glClearStencil(0);
  last_bound_texture = -1;
  view_ready = 1;
}

void load_window_icon() {
  char path[1024];
  snprintf_capped(path, sizeof(path), "%s%s", data_dir, "icon.bmp");
  // The final 1 makes SDL close the file stream itself, on failure as well, so nothing is left to
  // close here.
  SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
  if (!icon) {
    LOG_ERROR("Failed to load window icon: %s\n", path);
    return;
  }
  SDL_SetWindowIcon(game_window, icon);
  // The previous icon is released only after the new one has loaded and been set; a failed load
  // returns earlier and leaves the old one in place.
  if (window_icon_surface) SDL_FreeSurface(window_icon_surface);
  window_icon_surface = icon;
}

// The usable area of the window's display and the window's border sizes; false when SDL
// cannot tell (older than 2.0.5, no display, or no window manager reporting borders).
struct display_fit {
  SDL_Rect usable;
  int top, left, bottom, right;
};
// The fields of fit are all valid only when this returns true; a failure part way may leave some
// of them unset, so callers must not read them then.
bool read_display_fit(display_fit* fit) {
  if (!game_window || !sdl_at_least_2_0_5()) return false;
  int display = SDL_GetWindowDisplayIndex(game_window);
  if (display < 0) return false;
  if (SDL_GetDisplayUsableBounds(display, &fit->usable) != 0) return false;
  return SDL_GetWindowBordersSize(game_window, &fit->top, &fit->left, &fit->bottom, &fit->right) == 0;
}

}  // namespace

void video_mode_size(int mode, int* width, int* height) {
  if (mode == 0) {
    *width = video_width;
    *height = video_height;
    return;
  }
  if (mode < 1 || mode > VIDEO_MODE_COUNT) mode = 1;
  *width = video_modes[mode - 1].width;
  *height = video_modes[mode - 1].height;
}

// Steps to the neighbouring row of the same size: mode 4 (800x600x32) becomes 3 at 16 bits, and
// mode 3 becomes 4 at 32. A desktop of 8 bits is treated like 32. Mode 0 and modes out of range
// come back unchanged.
int video_mode_for_depth(int mode, int bpp) {
  if (mode < 1 || mode > VIDEO_MODE_COUNT) return mode;
  if (bpp == 16) return mode % 2 == 0 ? mode - 1 : mode;
  return mode % 2 == 1 ? mode + 1 : mode;
}

void open_game_window() {
  int requested_width = 0;
  int requested_height = 0;
  // In full screen both sizes stay 0, which also switches off the rescaling of window positions
  // further down.
  if (!full_screen) video_mode_size(video_mode, &requested_width, &requested_height);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    LOG_ERROR("%s: %s\n", nosdl_str, SDL_GetError());
    fprintf(stderr, "%s: %s\n", nosdl_str, SDL_GetError());
    SDL_Quit();
    FATAL_ERROR_WINDOW("Failed to initialise SDL, going to exit.");
    exit(1);
  }

  SDL_GetVersion(&sdl_linked_version);
  if (display_bpp == 0) {
    SDL_DisplayMode desktop;
    // Format bits are rounded up to a class: 15 becomes 16 and 24 becomes 32. When the desktop
    // mode cannot be read, 32 is assumed.
    int bits = SDL_GetCurrentDisplayMode(0, &desktop) == 0 ? SDL_BITSPERPIXEL(desktop.format) : 32;
    display_bpp = bits < 9 ? 8 : bits < 17 ? 16 : 32;
  }
  // The requested size was taken before this step but still holds, since only the depth half of
  // the pair changes.
  if (video_mode != 0) video_mode = video_mode_for_depth(video_mode, display_bpp);

  // SDL picks the window's pixel format from these, so they must be set before create_window.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  if (!game_window) {
    game_window = create_window(requested_width, requested_height);
    if (!game_window) {
      console_and_log(0, nohwstencil_str);
      if (display_bpp != 32) console_and_log(6, depth_str);
      // Second try with a 16-bit depth buffer and no stencil. If it works, have_stencil drops to
      // 0; if it fails too, the process ends.
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
      SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
      game_window = create_window(requested_width, requested_height);
      if (!game_window) video_fatal(glmode_str, "Failed to create game window, going to exit.");
      have_stencil = 0;
    }
  }

  gl_context = create_gl_context();
  if (!gl_context) video_fatal("SDL_GL_CreateContext() Failed", "Failed to create game GL context, going to exit.");

  if (!glGetString(GL_VENDOR)) {
    log_pending_gl_errors(__FILE__, __LINE__);
    video_fatal("glGetString(GL_VENDOR) failed, going to exit.", "glGetString(GL_VENDOR) failed, going to exit.");
  }

  // The driver may give another version than the one requested, so the real profile and version
  // are read back; the description and the GLSL lookup rely on them.
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &gl_context_profile);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &gl_context_major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &gl_context_minor);
  describe_gl_context();
  LOG_INFO("%s: vendor %s, renderer %s, version %s", gl_context_description,
           reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
           reinterpret_cast<const char*>(glGetString(GL_VERSION)));

  SDL_SetWindowMinimumSize(game_window, minimum_width, minimum_height);

  // Lets the window manager show and size the window before its size is read back.
  uint32_t settle_start = SDL_GetTicks();
  SDL_Event event;
  // Runs for about 100 ms and discards every event polled meanwhile, including any size change;
  // the explicit refresh below makes up for that. The unsigned subtraction stays right when the
  // tick counter wraps.
  while (SDL_GetTicks() - settle_start < settle_time_ms) {
    while (SDL_PollEvent(&event)) {
    }
    SDL_Delay(1);
  }

  // Fitting comes before the refresh so that window_width and window_height hold the final size.
  if (!full_screen) fit_window_to_display(2);
  refresh_window_pixel_scale();
  // Positions are scaled from requested to real pixels: 800 requested on a display with two pixels
  // per point gives 1600 / 800 = 2.0.
  if (!full_screen && requested_width > 0 && requested_height > 0)
    mwin_rescale_positions(static_cast<float>(window_width) / static_cast<float>(requested_width),
                           static_cast<float>(window_height) / static_cast<float>(requested_height));

  // An interval of -1 asks for adaptive sync, which swaps at once when a frame is late. Not every
  // driver has it, hence the fallback to 1; failure of both is only logged.
  if (SDL_GL_SetSwapInterval(-1) != 0) {
    LOG_DEBUG("Adaptive vertical sync refused (%s), asking for plain vertical sync", SDL_GetError());
    if (SDL_GL_SetSwapInterval(1) != 0) LOG_WARNING("No swap interval can be set: %s", SDL_GetError());
  }

  set_mouse_click_through_hint();
  if (enable_screensaver) SDL_EnableScreenSaver();
  if (!disable_gamma_adjust && SDL_SetWindowBrightness(game_window, gamma_var) != 0)
    LOG_WARNING("Gamma cannot be set on this display: %s", SDL_GetError());

  set_game_window_title(w_principal_str);
  set_gl_defaults();
  load_window_icon();
  rerun_gl_option_handlers();
  log_pending_gl_errors(__FILE__, __LINE__);
}

unsigned int log_pending_gl_errors(const char* file, int line) {
  GLenum last = GL_NO_ERROR;
  // GL can hold several error flags at once and glGetError clears one per call, so the loop runs
  // until none is left.
  for (GLenum error; (error = glGetError()) != GL_NO_ERROR;) {
    log_error(file, line, "OpenGL %s", reinterpret_cast<const char*>(gluErrorString(error)));
    last = error;
  }
  return last;
}

void fit_window_to_display(int mode) {
  if (mode != 1 && mode != 2) return;
  display_fit fit;
  if (!read_display_fit(&fit)) return;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(game_window, &width, &height);
  const SDL_Rect& usable = fit.usable;
  if (mode == 2) {
    bool changed = false;
    if (fit.left + width + fit.right > usable.w) {
      width = usable.w - fit.left - fit.right;
      changed = true;
    }
    if (fit.top + height + fit.bottom > usable.h) {
      height = usable.h - fit.top - fit.bottom;
      changed = true;
    }
    if (changed) {
      SDL_SetWindowSize(game_window, width, height);
      SDL_RestoreWindow(game_window);
    }
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(game_window, &x, &y);
  // The frame, not just the client area, has to lie inside the usable area; SDL's window position
  // excludes the borders.
  if (x - fit.left < usable.x || y - fit.top < usable.y || x + fit.left + width + fit.right > usable.x + usable.w ||
      y + fit.top + height + fit.bottom > usable.y + usable.h) {
    // Centres the whole frame: with a usable width of 1920 from 0, borders of 8 and a width of
    // 1280, x = 8 + (1920 - 8 - 1280 - 8) / 2 = 320.
    x = usable.x + fit.left + (usable.w - fit.left - width - fit.right) / 2;
    y = usable.y + fit.top + (usable.h - fit.top - height - fit.bottom) / 2;
    SDL_SetWindowPosition(game_window, x, y);
  }
}

void refresh_window_pixel_scale() {
  if (!game_window) return;
  int points_w = 0, points_h = 0;
  SDL_GetWindowSize(game_window, &points_w, &points_h);
  SDL_GL_GetDrawableSize(game_window, &window_width, &window_height);
  float old_x = window_scale_x;
  float old_y = window_scale_y;
  // 1600 drawable pixels over 800 points give 2.0. A window reporting no points falls back to 1.0,
  // avoiding a division by zero.
  window_scale_x = points_w > 0 ? static_cast<float>(window_width) / static_cast<float>(points_w) : 1.0f;
  window_scale_y = points_h > 0 ? static_cast<float>(window_height) / static_cast<float>(points_h) : 1.0f;
  // Runs only on a real change of scale, and after both globals are updated so that the options
  // see the new values.
  if (window_scale_x != old_x || window_scale_y != old_y) reapply_scale_options();
  if (window_size_report_pending) {
    char size[32];
    snprintf_capped(size, sizeof(size), "%dx%d", window_width, window_height);
    char message[128];
    const char* args[] = {size};
    format_localised(message, sizeof(message), size_str, args, 1);
    add_coloured_text_line(2, console_channel, message, -1);
    if (current_log_level() >= LOG_LEVEL_DEBUG) LOG_DEBUG("%s", message);
    window_size_report_pending = false;
  }
}

void set_scene_projection() {
  // Written back to the global, so other readers also see 1 rather than 0.
  if (window_height == 0) window_height = 1;
  // The HUD strips are left out of the aspect: 1280 x 720 with hud_x 80 and hud_y 120 gives 1200 /
  // 600 = 2.0.
  int view_height = window_height - hud_y;
  // A HUD as tall as the window would divide by zero; one pixel keeps the projection finite.
  double aspect = static_cast<double>(window_width - hud_x) / static_cast<double>(view_height > 0 ? view_height : 1);
  const double p = perspective;
  const double near_plane = 0.1;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // This first projection, with its far plane at 1000, is built only to be copied into
  // far_projection_matrix. The matrix must then be reset, because glFrustum and glOrtho multiply
  // onto the current one.
  glFrustum(-aspect * p * near_plane, aspect * p * near_plane, -p * near_plane, p * near_plane, near_plane, 1000.0);
  glGetDoublev(GL_PROJECTION_MATRIX, far_projection_matrix);
  glLoadIdentity();
  if (isometric) {
    const double z = camera_zoom_level;
    // The zoom is half the visible height: zoom 3 at aspect 2.0 shows -6 to 6 across and -3 to 3
    // up.
    glOrtho(-z * aspect, z * aspect, -z, z, -0.1 * z, 60.0);
  } else {
    glFrustum(-aspect * p * near_plane, aspect * p * near_plane, -p * near_plane, p * near_plane, near_plane,
              far_plane);
    if (!first_person_view) {
      glTranslatef(0.0f, 0.0f, camera_zoom_level * camera_distance);
      // Moving the scene back by zoom / p makes the half height at that depth equal the zoom,
      // matching the isometric scale: zoom 3 and p 0.5 give a depth of 6, and 6 * 0.5 = 3. The
      // translation before it shifts the scene towards the viewer by zoom * camera_distance.
      glTranslatef(0.0f, 0.0f, static_cast<float>(-camera_zoom_level / p));
    }
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  last_bound_texture = -1;
}

// The mode is stored as given, even without a window, so open_game_window can pick it up. full is
// applied but not written to full_screen; keeping that flag in step is up to the caller, as
// switch_fullscreen_mode does.
int apply_video_mode(int mode, int full) {
  video_mode = mode;
  if (!game_window) return 1;
  if (full) {
    SDL_SetWindowFullscreen(game_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    int width = 0, height = 0;
    video_mode_size(mode, &width, &height);
    resize_game_window(width, height);
  }
  return 1;
}

void resize_game_window(int width, int height) {
  if (!game_window) return;
  display_fit fit;
  if (read_display_fit(&fit)) {
    // Room is left for the borders: a usable width of 1920 with borders of 8 allows at most 1904.
    // Without display data the size is used as given.
    if (width > fit.usable.w - fit.left - fit.right) width = fit.usable.w - fit.left - fit.right;
    if (height > fit.usable.h - fit.top - fit.bottom) height = fit.usable.h - fit.top - fit.bottom;
  }
  window_size_report_pending = true;
  // The window is un-maximised and taken out of full screen before it gets its size, since in
  // those states a new size would not take effect as a normal window's size.
  SDL_RestoreWindow(game_window);
  SDL_SetWindowFullscreen(game_window, 0);
  SDL_SetWindowSize(game_window, width, height);
  fit_window_to_display(1);
}

void switch_fullscreen_mode() {
  full_screen = !full_screen;
  apply_video_mode(video_mode, full_screen);
}

float window_pixel_scale_max() { return window_scale_x > window_scale_y ? window_scale_x : window_scale_y; }

void scale_window_to_drawable(int* x, int* y) {
  *x = static_cast<int>(std::lround(*x * static_cast<double>(window_scale_x)));
  *y = static_cast<int>(std::lround(*y * static_cast<double>(window_scale_y)));
}

// The context goes before the window it was made for. Each handle is nulled, so a second call
// finds nothing to free, and functions that test game_window return early afterwards.
void gl_window_cleanup() {
  if (gl_context) SDL_GL_DeleteContext(gl_context);
  gl_context = nullptr;
  if (game_window) SDL_DestroyWindow(game_window);
  game_window = nullptr;
  if (window_icon_surface) SDL_FreeSurface(window_icon_surface);
  window_icon_surface = nullptr;
  view_ready = 0;
}

const char* get_gl_context_description() { return gl_context_description; }

// Minor counts in tens, so that GL 2.1 reads 210 and compares below 3.0 as 300.
int gl_context_version() { return gl_context_major * 100 + gl_context_minor * 10; }

// Desktop GLSL numbers differ from GL's until 3.3, where both read 330, hence the table. ES
// versions are offset by 10000 to keep them apart: ES 3.0 gives 10300, desktop 3.0 gives 130. GL
// 1.5 (150) gives 0, as GLSL entered core GL with 2.0.
int get_glsl_version() {
  int version = gl_context_version();
  if (gl_context_profile == SDL_GL_CONTEXT_PROFILE_CORE || gl_context_profile == SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) {
    switch (version) {
      case 200:
        return 110;
      case 210:
        return 120;
      case 300:
        return 130;
      case 310:
        return 140;
      case 320:
        return 150;
      case 330:
        return 330;
      default:
        return 0;
    }
  }
  if (gl_context_profile == SDL_GL_CONTEXT_PROFILE_ES) {
    switch (version) {
      case 200:
        return 10100;
      case 300:
        return 10300;
      case 310:
        return 10310;
      default:
        return 0;
    }
  }
  return 0;
}

void set_mouse_click_through_hint() {
  if (!sdl_at_least_2_0_5()) return;
  // With "1", the click that gives the window focus also reaches the client as a normal click;
  // with "0" it only focuses.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, disable_focus_clickthrough ? "0" : "1");
}

void free_video_mode_names() {
  for (auto& mode : video_modes) {
    free(mode.label);
    // Nulling the label keeps a repeated call from freeing it twice.
    mode.label = nullptr;
  }
}

// Per run: the title, also while no window exists.
static char window_title[256];

void set_game_window_title(const char* title) {
  // Stored before the window check, so game_window_title answers without a window too. A null
  // title becomes empty, and a long one is cut to the buffer.
  strcpy_capped(window_title, title ? title : "", sizeof(window_title));
  if (!game_window) return;
  // Client text is ISO-8859-1; SDL takes UTF-8, so an accented title is converted.
  char* utf8 = latin1_to_utf8_copy(window_title, static_cast<int>(strlen(window_title)));
  // A failed conversion shows the fixed name instead; the free below accepts null.
  SDL_SetWindowTitle(game_window, utf8 ? utf8 : "Orvane");
  free(utf8);
}

const char* game_window_title() { return window_title; }

#include "gfx/gl_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "engine/logging.h"

int window_width = 800;
int window_height = 600;
SDL_Window* game_window = nullptr;
SDL_GLContext gl_context = nullptr;
float window_scale_x = 1.0f;
float window_scale_y = 1.0f;

[[noreturn]] static void window_fatal(const char* text) {
  LOG_ERROR("%s: %s\n", text, SDL_GetError());
  SDL_Quit();
  FATAL_ERROR_WINDOW("%s", text);
  exit(1);
}

void open_game_window() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) window_fatal("Couldn't initialize SDL video");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (!game_window) {
    game_window = SDL_CreateWindow("Orvane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window_width,
                                   window_height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!game_window) window_fatal("Unable to create the game window");
  }
  gl_context = SDL_GL_CreateContext(game_window);
  if (!gl_context) window_fatal("Unable to create a GL context");
  if (!glGetString(GL_VENDOR)) {
    log_pending_gl_errors(__FILE__, __LINE__);
    window_fatal("glGetString(GL_VENDOR) failed, going to exit.");
  }
  LOG_INFO("GL vendor %s, renderer %s, version %s", reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
           reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  refresh_window_pixel_scale();
}

void gl_window_cleanup() {
  if (gl_context) SDL_GL_DeleteContext(gl_context);
  gl_context = nullptr;
  if (game_window) SDL_DestroyWindow(game_window);
  game_window = nullptr;
}

void refresh_window_pixel_scale() {
  if (!game_window) return;
  int points_w = 0, points_h = 0;
  SDL_GetWindowSize(game_window, &points_w, &points_h);
  SDL_GL_GetDrawableSize(game_window, &window_width, &window_height);
  window_scale_x = points_w > 0 ? static_cast<float>(window_width) / points_w : 1.0f;
  window_scale_y = points_h > 0 ? static_cast<float>(window_height) / points_h : 1.0f;
}

float window_pixel_scale_max() { return window_scale_x > window_scale_y ? window_scale_x : window_scale_y; }

void scale_window_to_drawable(int* x, int* y) {
  *x = static_cast<int>(std::lround(*x * static_cast<double>(window_scale_x)));
  *y = static_cast<int>(std::lround(*y * static_cast<double>(window_scale_y)));
}

unsigned int log_pending_gl_errors(const char* file, int line) {
  GLenum last = GL_NO_ERROR;
  for (GLenum error; (error = glGetError()) != GL_NO_ERROR;) {
    log_error(file, line, "OpenGL %s", reinterpret_cast<const char*>(gluErrorString(error)));
    last = error;
  }
  return last;
}

void free_video_mode_names() {}

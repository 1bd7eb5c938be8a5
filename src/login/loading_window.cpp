// The loading window. Its state lives from take_snapshot to close_loading_window; a map
// change reuses the window of start-up when it still exists.
#include "login/loading_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstring>

#include "engine/logging.h"
#include "config/string_utils.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "net/dispatcher.h"
#include "ui/basic_widgets.h"
#include "ui/windows.h"

// Presents a loading screen step by step while other work runs. take_snapshot prepares the
// background and creates the window, advance_loading_progress adds to the total and presents a
// frame, and close_loading_window resets the state for the next round. They share the window id,
// the running total and the snapshot texture, which display_loading_window reads at each draw.
// Without a window advance_loading_progress does nothing, so take_snapshot has to come first.
int loading_window_id = -1;

namespace {

constexpr uint32_t PROGRESS_BAR_ID = 1;
// A step text of this many characters or more is not shown (the last one stays).
constexpr size_t STEP_TEXT_LIMIT = 256;

// Per window: reset by close_loading_window.
float progress_total = 0;        // percent
bool background_is_snapshot = false;
GLuint snapshot_texture = 0;     // 0 none
float snapshot_u = 1, snapshot_v = 1;  // the part of the texture the screen covers
// Registered by a start without a snapshot and kept by close_loading_window; a valid snapshot is
// drawn in preference to it.
texture_handle login_background = TEXTURE_NONE;
char version_text[250];
unsigned char step_text[2 * STEP_TEXT_LIMIT + 3];  // wrapped, colour-coded
int bar_height = 0;

// Doubles at_least until it reaches value, stopping at 16384 even when value is larger. A width of
// 1920 gives 1024, then 2048; a width of 800 stays at 1024.
int next_power_of_two(int at_least, int value) {
  int size = at_least;
  while (size < value && size < (1 << 14)) size *= 2;
  return size;
}

// Copies the frame into a new texture; the read image holds its bottom row first.
void copy_frame_to_texture(int width, int height) {
  const int tex_w = next_power_of_two(1024, width), tex_h = next_power_of_two(512, height);
  glGenTextures(1, &snapshot_texture);
  if (!snapshot_texture) {
    LOG_ERROR("%s: %d texture problem.\n", "take_snapshot", __LINE__);
    return;
  }
  bind_gl_texture_cached(snapshot_texture);
  // No mipmaps are made, and GL's default minifying filter would need them: without GL_LINEAR the
  // texture would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Empties the queue of earlier GL errors, so that the test below sees only the result of
  // glReadBuffer. This needs a current context, which take_snapshot checks.
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadBuffer(GL_BACK);
  if (glGetError() != GL_NO_ERROR) {
    LOG_ERROR("%s: %d glReadBuffer(GL_BACK) problem.\n", "take_snapshot", __LINE__);
    glReadBuffer(GL_FRONT);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex_w, tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, tex_w, tex_h);
  // Only the part the screen covers is shown later: 1920 x 1080 in a 2048 x 2048 texture gives u =
  // 0.9375 and v of about 0.527.
  snapshot_u = static_cast<float>(width) / static_cast<float>(tex_w);
  snapshot_v = static_cast<float>(height) / static_cast<float>(tex_h);
  background_is_snapshot = true;
}

// The whole window, texture rows t1 at the top edge and t2 at the bottom edge.
void textured_window_quad(int width, int height, float s1, float t1, float s2, float t2) {
  glBegin(GL_QUADS);
  emit_textured_quad(0, 0, width, height, s1, t1, s2, t2);
  glEnd();
}

void draw_centred(int x, int y, const unsigned char* text, int category, float zoom) {
  render_text(x, y, text, strlen(reinterpret_cast<const char*>(text)), category, TEXT_OPTION_SCALE,
              static_cast<double>(zoom), TEXT_OPTION_HALIGN, 1, TEXT_OPTION_LINE_LIMIT, 1, TEXT_OPTION_LIST_END);
}

int display_loading_window(ui_window* win) {
  if (!SDL_GL_GetCurrentContext()) return 1;
  glColor3f(1.0f, 1.0f, 1.0f);
  if (background_is_snapshot && snapshot_texture) {
    // GL keeps the bottom row at v = 0, so the top edge of the window takes snapshot_v and the
    // bottom edge 0; the login picture below runs the other way.
    bind_gl_texture_cached(snapshot_texture);
    textured_window_quad(win->width, win->height, 0.0f, snapshot_v, snapshot_u, 0.0f);
  } else if (login_background != TEXTURE_NONE) {
    bind_texture_handle(login_background);
    textured_window_quad(win->width, win->height, 0.0f, 0.0f, snapshot_u, snapshot_v);
  }
  // The snapshot was bound behind the texture cache's back.
  last_bound_texture = -1;

  glColor3f(1.0f, 1.0f, 1.0f);
  // Must match the y that take_snapshot gives the bar, as both texts are placed around it: the
  // version one line above, the step text below by bar_height.
  const int bar_top = win->height * 2 / 3;
  if (version_text[0]) {
    const int lh = font_line_height(FONT_CATEGORY_NAME, win->scale);
    draw_centred(win->width / 2, bar_top - lh - 2, reinterpret_cast<const unsigned char*>(version_text),
                 FONT_CATEGORY_NAME, win->scale);
  }
  if (step_text[0])
    draw_centred(win->width / 2, bar_top + bar_height + 2, step_text, FONT_CATEGORY_NOTE, 0.785f * win->scale);
  glColor3f(1.0f, 1.0f, 1.0f);
  return 1;
}

}  // namespace

int take_snapshot(int width, int height, int use_snapshot) {
  version_text[0] = '\0';
  if (use_snapshot && SDL_GL_GetCurrentContext()) copy_frame_to_texture(width, height);
  if (win_get(loading_window_id)) return loading_window_id;

  loading_window_id = win_create("Loading window", -1, -1, 0, 0, width, height, WF_OPEN_AT_CREATE | WF_UI_SCALED);
  ui_window* win = win_get(loading_window_id);
  if (!win) return -1;
  win_set_handler(loading_window_id, WHK_DRAW, &display_loading_window);
  const float s = win->scale;
  const int bar_width = static_cast<int>(300 * s + 0.5f);
  bar_height = static_cast<int>(20 * s + 0.5f);
  wgt_add_progress_bar_full(loading_window_id, PROGRESS_BAR_ID, nullptr, (width - bar_width) / 2, height * 2 / 3,
                            bar_width, bar_height, 1.0f, 0.0f, 0, nullptr);
  wgt_set_colour(loading_window_id, PROGRESS_BAR_ID, 0.0f, 0.0f, 0.0f);
  if (!use_snapshot) {
    login_background = register_texture("./textures/login_back", 2);
    background_is_snapshot = false;
    // Back to 1 so that the login picture is drawn whole after an earlier snapshot narrowed them.
    snapshot_u = snapshot_v = 1.0f;
    format_client_version(version_text, sizeof(version_text));
  }
  return loading_window_id;
}

void advance_loading_progress(const char* text, float percent) {
  ui_window* win = win_get(loading_window_id);
  if (!win) return;
  progress_total += percent;
  if (current_log_level() >= LOG_LEVEL_DEBUG)
    LOG_DEBUG("%s (%.0f%%)", text ? text : "", static_cast<double>(progress_total));
  // The margin of 0.1 lets rounding in a sum of fractions pass. A total of 95 plus 10 is logged
  // and cut to 100 before the bar is set.
  if (progress_total > 100.1f) {
    LOG_ERROR("Loading window progress > 100%%! (%g)", static_cast<double>(progress_total));
    progress_total = 100.0f;
  }
  wgt_progress_bar_set(loading_window_id, PROGRESS_BAR_ID, progress_total);
  if (text) {
    const size_t length = strlen(text);
    if (length < STEP_TEXT_LIMIT)
      font_wrap_coloured_text(6, reinterpret_cast<const unsigned char*>(text), length, window_width, step_text,
                              sizeof(step_text), win->scale);
  }
  if (!game_window || !SDL_GL_GetCurrentContext()) return;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  push_2d_mode();
  win_draw(win);
  pop_2d_mode();
  SDL_GL_SwapWindow(game_window);
}

void close_loading_window() {
  if (snapshot_texture) {
    glDeleteTextures(1, &snapshot_texture);
    snapshot_texture = 0;
    // GL may hand the deleted name out again, and a remembered binding could then make the cache
    // skip a bind that is needed.
    last_bound_texture = -1;
  }
  if (win_get(loading_window_id)) win_destroy(loading_window_id);
  loading_window_id = -1;
  progress_total = 0;
  background_is_snapshot = false;
  step_text[0] = '\0';
}

float loading_progress_total() { return progress_total; }
const char* loading_step_text() { return reinterpret_cast<const char*>(step_text); }

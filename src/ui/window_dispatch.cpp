// Drawing the windows once per frame in z-order (title bars, frames, close boxes, widgets)
// and routing clicks, drags and keys from the event dispatcher to the topmost window under
// the pointer, its widgets and its handlers. Input follows the pointer: no window has focus.
// Handlers may create, hide or destroy windows while a pass runs, so every pass works on a
// snapshot of ids in z-order and checks each window again before it is used.
// Main thread only.
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "net/connection.h"
#include "ui/alpha_border.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widgets.h"
#include "ui/window_text.h"
#include "ui/windows.h"

// Windows fall into a bottom layer and an ordinary layer, and drawing walks them from the back
// while input walks them from the front. win_draw_all stores the draw level that also gates input,
// so ordinary windows receive no events until a frame with a positive level has been drawn. Within
// a window, coordinates become window-relative, the widgets are offered the event first and the
// window's handler afterwards; a positive result ends the pass. Hovering is worked out while
// drawing. A drag stays with the window and widget that took it, held in shared state, until
// win_end_drag_all clears it.
int pending_cursor = -1;
// The topmost ordinary window with WF_OPAQUE_TOGGLE drawn in the last frame, or -1. It is set
// whether or not that window is currently opaque.
int top_opaque_window = -1;

static uint32_t sdl_ticks() { return SDL_GetTicks(); }
// win_click reads time only through this pointer, so replacing it controls the spacing of activity
// reports.
uint32_t (*win_clock)() = sdl_ticks;

namespace {
// Reset with the table (win_reset_dispatch).
int draw_level = 0;             // 0 until the first frame: only the bottom layer lives
int drag_window = -1;           // window of the widget drag in progress
ui_widget* drag_widget = nullptr;  // only used after it is found in its window's list
// Keeps the first frame from counting as a change of the option, which would overwrite the
// windows' own opaque settings.
bool opaque_option_seen = false;
int last_opaque_option = 0;     // "opaque_window_backgrounds" at the previous frame
uint32_t last_activity_report = 0;  // win_clock ms

constexpr int WHEEL_FLAGS = CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN;
constexpr int CURSOR_DEFAULT = 7;
constexpr int ACTIVITY_REPORT_MS = 60000;

bool gl_current() { return SDL_GL_GetCurrentContext() != nullptr; }

// Ids of the shown windows of one layer, top window first or last.
struct window_list {
  // Each table record can enter the list at most once, so table capacity is always enough room.
  int ids[WINDOW_TABLE_CAPACITY];
  int count = 0;
};

// The sign of a window's order picks its layer, and an order of 0 belongs to neither. The list
// holds ids rather than pointers, so a caller can look each one up again after handlers have run.
window_list layer(bool ordinary, bool top_first, bool shown_only = true) {
  window_list list;
  for (int i = 0; i < ui_window_table.count; ++i) {
    const ui_window& win = ui_window_table.records[i];
    // A record whose id differs from its index is not in use.
    if (win.id != i || (shown_only && !win.shown)) continue;
    if (ordinary ? win.order > 0 : win.order < 0) list.ids[list.count++] = i;
  }
  // Ordinary windows: larger order on top. Bottom layer: more negative order on top.
  auto height = [ordinary](int id) {
    int order = ui_window_table.records[id].order;
    return ordinary ? order : -order;
  };
  // Bottom orders -1 and -3 become heights 1 and 3, so top first lists the -3 window before the
  // other. The stable sort keeps table order between equal heights, so ties do not flicker from
  // frame to frame.
  std::stable_sort(list.ids, list.ids + list.count,
                   [&](int a, int b) { return top_first ? height(a) > height(b) : height(a) < height(b); });
  return list;
}

bool still_shown(int id) {
  ui_window* win = win_get(id);
  return win && win->shown;
}

int scroll_of(const ui_window* win) { return (win->flags & WF_VSCROLL) ? win_get_scroll_pos(win->id) : 0; }

// Translates the GL matrix for a handler call; a no-op without a GL context.
struct gl_translation {
  bool active;
  // The pop sits in the destructor, so an early return from an event loop still leaves the matrix
  // stack balanced. Whether a push happened is remembered, which keeps the pair matched.
  gl_translation(int x, int y) : active(gl_current()) {
    if (!active) return;
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
  }
  ~gl_translation() {
    if (active) glPopMatrix();
  }
};

// Only addresses are compared and the widget itself is never read, so this may be asked about a
// pointer whose widget has already been freed.
bool widget_in_list(const ui_window* win, const ui_widget* widget) {
  for (const ui_widget* w = win->widgets; w; w = w->next)
    if (w == widget) return true;
  return false;
}

// The widget to visit after w once its handlers ran: they may have destroyed w, the widget
// after it or the whole window, so nothing freed is followed.
ui_widget* next_after_handlers(const ui_window* win, int window_id, ui_widget* w, ui_widget* next) {
  // This relies on the record of a destroyed window staying readable in the table with a changed
  // id.
  if (win->id != window_id) return nullptr;
  // When w survives, its current link is followed, which already skips a destroyed neighbour and
  // includes widgets added behind it. When w is gone, the walk resumes at the saved next widget if
  // that one is still listed, else it ends.
  if (widget_in_list(win, w)) return w->next;
  return next && widget_in_list(win, next) ? next : nullptr;
}

// Emits corners only, so the caller must be between glBegin(GL_QUADS) and glEnd.
void quad(float x0, float y0, float x1, float y1) {
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
}

// Passing a u0 larger than u1 mirrors the piece horizontally.
void textured_quad(float x0, float x1, float u0, float u1, float y0, float y1) {
  constexpr float v_top = 160.0f / 255.0f, v_bottom = 175.0f / 255.0f;
  glTexCoord2f(u0, v_top);
  glVertex2f(x0, y0);
  glTexCoord2f(u1, v_top);
  glVertex2f(x1, y0);
  glTexCoord2f(u1, v_bottom);
  glVertex2f(x1, y1);
  glTexCoord2f(u0, v_bottom);
  glVertex2f(x0, y1);
}
}  // namespace

// The title-bar picture, "textures/gamebuttons.dds", registered at start-up as the first HUD
// button picture. Before that, or when the picture cannot be loaded, the bar is drawn plain
// in the border colour.
bool win_bind_title_texture() {
  texture_handle picture = hud_button_textures[0];
  if (picture == TEXTURE_NONE || picture >= texture_count) return false;
  // GL never gives a loaded texture the name 0, so 0 means there is nothing to bind.
  uint32_t id = get_texture_id(picture);
  if (id == 0) return false;
  bind_gl_texture_cached(id);
  return true;
}

int win_draw_level() { return draw_level; }

// With the level back at 0, ordinary windows are neither drawn nor offered input until
// win_draw_all runs with a positive level.
void win_reset_dispatch() {
  draw_level = 0;
  drag_window = -1;
  drag_widget = nullptr;
  opaque_option_seen = false;
  last_opaque_option = 0;
  last_activity_report = 0;
  top_opaque_window = -1;
  pending_cursor = -1;
}

// --- Drawing ---

void win_draw_all(int level) {
  // Stored before any drawing, so handlers that ask win_draw_level get this frame's value, and
  // input keeps using it until the next frame.
  draw_level = level;
  if (gl_current()) glColor3f(1.0f, 1.0f, 1.0f);
  window_list bottom = layer(false, false);
  for (int i = 0; i < bottom.count; ++i)
    if (still_shown(bottom.ids[i])) win_draw(win_get(bottom.ids[i]));
  top_opaque_window = -1;
  if (level > 0) {
    // Windows take over the option only in the frame where it changes, so a window's own opaque
    // setting lasts until then.
    bool option_changed = opaque_option_seen && last_opaque_option != opaque_window_backgrounds;
    // Hidden windows are listed too, because they must also pick up a changed option before they
    // are next shown.
    window_list ordinary = layer(true, false, false);
    for (int i = 0; i < ordinary.count; ++i) {
      ui_window* win = win_get(ordinary.ids[i]);
      if (!win) continue;
      bool toggles = (win->flags & WF_OPAQUE_TOGGLE) != 0;
      if (toggles && option_changed) win->opaque = opaque_window_backgrounds;
      if (!win->shown) continue;
      win_draw(win);
      // The flag was read before drawing, since a draw handler may have destroyed the window by
      // now. Going from back to front, the last one stored is the topmost.
      if (toggles) top_opaque_window = ordinary.ids[i];
    }
  }
  opaque_option_seen = true;
  last_opaque_option = opaque_window_backgrounds;
}

int win_draw_if_shown(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return -1;
  return win->shown ? win_draw(win) : 0;
}

// Each test reads the position afresh because an earlier win_move may have changed it. With a
// screen 800 wide, a window at 790 is moved to 780; one 100 wide at -90 is moved to -80, leaving
// 20 pixels to grab. The top edge is tested last, so it wins when limits conflict.
static void keep_title_on_screen(ui_window* win) {
  if (!(win->flags & WF_TITLE)) return;
  int id = win->id;
  if (win->screen_x + 20 > window_width) win_move(id, win->parent, win->position_kind, window_width - 20, win->screen_y);
  if (win->screen_y + 10 > window_height)
    win_move(id, win->parent, win->position_kind, win->screen_x, window_height - 10);
  if (win->screen_x + win->width < 20) win_move(id, win->parent, win->position_kind, 20 - win->width, win->screen_y);
  if (win->screen_y < win->title_height) win_move(id, win->parent, win->position_kind, win->screen_x, win->title_height);
}

// Gives -1 for no valid window, 0 for a hidden one or one destroyed before its draw handler, else
// that handler's result. The order matters: hover, position correction, title and frame, pre-draw,
// clipped content with widgets, then post-draw.
int win_draw(ui_window* win) {
  if (!win || win->id < 0 || win->id >= ui_window_table.count) return -1;
  if (!win->shown) return 0;
  // Destruction changes the record's id, so this copy is what later checks compare against.
  int id = win->id;
  bool gl = gl_current();

  if (win_is_mouse_over(id, mouse_x, mouse_y) == 1) {
    int scroll = scroll_of(win);
    // Content coordinates include the scroll distance: a window at y 100, a mouse at 150 and a
    // scroll of 30 give 80.
    int x = mouse_x - win->screen_x, y = mouse_y - win->screen_y + scroll;
    gl_translation at(win->screen_x, win->screen_y - scroll);
    for (ui_widget *w = win->widgets, *next; w; w = next) {
      next = w->next;
      // Each visible widget under the pointer gets the hover, disabled ones included, and no
      // result stops the walk.
      if (!(w->flags & WIDGET_INVISIBLE) && wgt_contains(w, x, y)) {
        wgt_send_hover(w, x, y);
        next = next_after_handlers(win, id, w, next);
      }
    }
    if (win->id != id) return 0;
    auto hover = reinterpret_cast<win_hover_handler>(win_get_handler(win, WHK_HOVER));
    // A hover handler that returns nonzero keeps the cursor it chose. Windows are drawn back to
    // front, so a front window under the pointer can replace what one behind it set.
    if (!hover || hover(win, x, y) == 0) pending_cursor = CURSOR_DEFAULT;
  }
  if (win->id != id) return 0;
  // Must come before the translation below, or this frame would still be drawn at the old
  // position.
  keep_title_on_screen(win);

  if (gl) {
    glPushMatrix();
    glTranslatef(static_cast<float>(win->screen_x), static_cast<float>(win->screen_y), 0.0f);
    win_draw_title_bar(win);
    win_draw_frame(win);
    glColor3f(1.0f, 1.0f, 1.0f);
  }
  win_call_plain(win, WHK_PRE_DRAW, 0);
  if (win->id != id) {  // destroyed by its own handler: the record keeps stale handlers
    if (gl) glPopMatrix();
    return 0;
  }
  // Remembered in a local so that the scissor test is switched off exactly when it was switched
  // on, even if a handler changes the window's flags.
  bool scrolled = (win->flags & WF_VSCROLL) && win->scrollbar_id >= 0;
  if (scrolled) {
    int s = win_get_scroll_pos(id);
    auto bar_id = static_cast<uint32_t>(win->scrollbar_id);
    // The bar is shifted down by the scroll distance to cancel the matrix shift up. With
    // scroll_top 0, a scroll of 50 and a 20 pixel close box it sits at 70 and appears at 20.
    int bar_y = win->scroll_top + s + ((win->flags & WF_CLOSE_BUTTON) ? win->box_size : 0);
    wgt_move(id, bar_id, win->width - wgt_width(id, bar_id), bar_y);
    if (gl) {
      glEnable(GL_SCISSOR_TEST);
      // Scissor rectangles count from the bottom of the screen: height 600, window y 100 and
      // window height 200 give 300. The extra pixel keeps lines on the right and bottom edges
      // visible.
      glScissor(win->screen_x, window_height - (win->screen_y + win->height), win->width + 1, win->height + 1);
      glTranslatef(0.0f, static_cast<float>(-s), 0.0f);
    }
  }
  int result = win_call_plain(win, WHK_DRAW, 1);
  if (win->id == id) {
    for (ui_widget *w = win->widgets, *next; w; w = next) {
      next = w->next;
      if (w->flags & (WIDGET_INVISIBLE | WIDGET_DISABLED)) continue;
      wgt_send_draw(w);
      next = next_after_handlers(win, id, w, next);
    }
  }
  // Clipping ends before the post-draw handler, so that handler may paint outside the window; the
  // scroll translation still applies until the pop below.
  if (scrolled && gl) glDisable(GL_SCISSOR_TEST);
  if (win->id == id) win_call_plain(win, WHK_POST_DRAW, 0);
  if (gl) glPopMatrix();
  return result;
}

void win_draw_title_help(ui_window* win, int y, float zoom) {
  // The hint appears only for a window with a valid title menu, and not while some context menu is
  // open.
  if (!show_help_text || !ctxmenu_is_valid(win->title_menu) || ctxmenu_open_id() >= 0) return;
  // The title bar lies above the window's origin, so its rows run from screen_y - title_height up
  // to screen_y.
  bool inside = win->screen_x < mouse_x && mouse_x < win->screen_x + win->width &&
                win->screen_y - win->title_height < mouse_y && mouse_y < win->screen_y;
  if (!inside) return;
  static const float white[3] = {1.0f, 1.0f, 1.0f};
  win_font_draw(0, y, cm_title_help_str, static_cast<int>(strlen(cm_title_help_str)), 0, zoom, white,
                window_width - 80, 1);
}

void win_draw_title_bar(ui_window* win) {
  if (!(win->flags & WF_TITLE) || !gl_current()) return;
  win_draw_title_help(win, win->height + 10, win->scale * 0.785f);

  float w = static_cast<float>(win->width);
  float top = static_cast<float>(-win->title_height);
  // Adding 0.5 rounds to the nearest pixel: scale 1 gives 32 and scale 1.25 gives 40.
  int e = static_cast<int>(win->scale * 32 + 0.5f);
  float left_end, middle_end;
  // A bar 200 wide at scale 1 has ends at 0 to 32 and 168 to 200 with a stretched middle. One 50
  // wide cannot fit both ends, so they shrink to 25 and 24 pixels around a one pixel middle.
  if (2 * e < win->width) {
    left_end = static_cast<float>(e);
    middle_end = w - e;
  } else {
    left_end = static_cast<float>(win->width / 2);
    middle_end = static_cast<float>(win->width / 2 + 1);
  }
  if (win_bind_title_texture()) {
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
  } else {
    // The quads below still send texture coordinates, which have no effect while texturing is off.
    glDisable(GL_TEXTURE_2D);
    glColor3fv(win->border_colour);
  }
  glEnable(GL_ALPHA_TEST);
  // Nearly transparent texels are dropped without needing blending; the plain colour has full
  // alpha and passes.
  glAlphaFunc(GL_GREATER, 0.03f);
  glBegin(GL_QUADS);
  textured_quad(0.0f, left_end, 0.5f / 255.0f, 31.0f / 255.0f, top, 0.0f);
  textured_quad(left_end, middle_end, 63.0f / 255.0f, 32.0f / 255.0f, top, 0.0f);
  // The right end uses the left end's columns in reverse order, giving its mirror image.
  textured_quad(middle_end, w, 31.0f / 255.0f, 0.5f / 255.0f, top, 0.0f);
  glEnd();
  glDisable(GL_ALPHA_TEST);

  if (win->flags & WF_TITLE_TEXT) {
    int len = static_cast<int>(strlen(win->name));
    int tw = win_font_text_width(win->name, len, 0, win->small_zoom);
    int bx = (win->width - tw) / 2;
    float th = static_cast<float>(win->title_height);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    quad(static_cast<float>(bx), -th, static_cast<float>(bx + tw), 0.0f);
    glEnd();
    // Two triangles extend the black name plate by 10 pixels on each side to a point at half
    // height.
    glBegin(GL_TRIANGLES);
    glVertex2f(static_cast<float>(bx), -th);
    glVertex2f(static_cast<float>(bx - 10), -th / 2);
    glVertex2f(static_cast<float>(bx), 0.0f);
    glVertex2f(static_cast<float>(bx + tw), -th);
    glVertex2f(static_cast<float>(bx + tw), 0.0f);
    glVertex2f(static_cast<float>(bx + tw + 10), -th / 2);
    glEnd();
    // Centres the line within the bar, whose rows are negative: a bar of 16 and a line of 12 give
    // 2 - 16 + 1 = -13.
    int ty = (win->title_height - win->small_line_height) / 2 - win->title_height + 1;
    win_font_draw(bx, ty, win->name, len, 0, win->small_zoom, win->border_colour, 0, 0);
  }
  glEnable(GL_TEXTURE_2D);
}

// Draws two crossing diagonal bars, with t setting their thickness. For centre 10,10, r 6 and t 1
// the first runs from 4,5 and 5,4 to 16,15 and 15,16. GL_QUADS needs the corners in order around
// each bar.
void draw_x_mark(int cx, int cy, int r, int t) {
  glBegin(GL_QUADS);
  glVertex2i(cx - r, cy + t - r);
  glVertex2i(cx + t - r, cy - r);
  glVertex2i(cx + r, cy + r - t);
  glVertex2i(cx + r - t, cy + r);
  glVertex2i(cx + r, cy + t - r);
  glVertex2i(cx + r - t, cy - r);
  glVertex2i(cx - r, cy + r - t);
  glVertex2i(cx + t - r, cy + r);
  glEnd();
}

void win_draw_frame(ui_window* win) {
  if (!gl_current()) return;
  // The caller's texturing state is noted here and put back at the end, since lines and fills need
  // it off.
  GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_2D);
  float w = static_cast<float>(win->width), h = static_cast<float>(win->height);
  if (win->flags & WF_BACKGROUND) {
    bool blend = !((win->flags & WF_OPAQUE_TOGGLE) && win->opaque);
    if (blend) {
      glEnable(GL_BLEND);
      // The colour is added in full and alpha only dims what lies behind: 0.2 with alpha 0.5 over
      // white gives 0.2 + 0.5 = 0.7.
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4fv(win->background_colour);
    glBegin(GL_QUADS);
    quad(0.0f, 0.0f, w, h);
    glEnd();
    if (blend) glDisable(GL_BLEND);
  }
  if (win->flags & WF_BORDER) {
    if ((win->flags & WF_ALPHA_BORDER) && use_alpha_border) {
      win_draw_alpha_border(win);
    } else {
      glColor3fv(win->border_colour);
      glBegin(GL_LINE_LOOP);
      glVertex2f(0.0f, 0.0f);
      glVertex2f(w, 0.0f);
      glVertex2f(w, h);
      glVertex2f(0.0f, h);
      glEnd();
    }
  }
  int b = win->box_size;
  if (win->flags & WF_RESIZABLE) {
    glColor3fv(win->border_colour);
    glBegin(GL_LINES);
    // The grip lines cut the corner at quarters of the box: a 20 pixel box puts them 5, 10, 15 and
    // 20 pixels from it.
    for (int k = 1; k <= 4; ++k) {
      glVertex2i(win->width - b * k / 4, win->height);
      glVertex2i(win->width, win->height - b * k / 4);
    }
    glEnd();
  }
  if (win->flags & WF_CLOSE_BUTTON) {
    glColor3fv(win->border_colour);
    glBegin(GL_LINE_STRIP);
    glVertex2i(win->width, b);
    glVertex2i(win->width - b, b);
    glVertex2i(win->width - b, 0);
    glEnd();
    // A 20 pixel box puts the cross 10 pixels in from both edges with a reach of 10 - 3 = 7.
    draw_x_mark(win->width - b / 2, b / 2, b / 2 - b / 6, 1);
  }
  if (textured) glEnable(GL_TEXTURE_2D);
}

// --- Clicks ---

int win_click_all(int x, int y, int flags) {
  // Runs once before any window sees the click; its result decides whether windows may open their
  // context menus in this pass.
  int plain_right = ctxmenu_before_click(flags);
  int noted = -1;
  if (draw_level > 0) {
    window_list ordinary = layer(true, true);
    for (int i = 0; i < ordinary.count; ++i) {
      int id = ordinary.ids[i];
      if (!still_shown(id)) continue;
      // An opened menu ends the pass before the window's own click handling and without the
      // ctxmenu_after_click call.
      if (plain_right && ctxmenu_show_if_active(id)) return 0;
      if (win_click(id, x, y, flags) > 0) {
        // The click may have closed or destroyed the window, so it is raised only if still shown.
        if (still_shown(id)) win_raise(id, 1, 1);
        ctxmenu_after_click(0);
        return id;
      }
      // Remembers the topmost ordinary window under the pointer that declined the click, so that
      // it can still come to the front when no window takes it.
      if (noted < 0 && win_get(id) && win_is_mouse_over(id, x, y) == 1) noted = id;
    }
  }
  window_list bottom = layer(false, true);
  for (int i = 0; i < bottom.count; ++i) {
    int id = bottom.ids[i];
    if (!still_shown(id)) continue;
    if (plain_right && ctxmenu_show_if_active(id)) return 0;
    if (win_click(id, x, y, flags) > 0) {
      ctxmenu_after_click(0);
      return id;
    }
  }
  ctxmenu_after_click(0);
  if (noted >= 0 && win_get(noted)) {
    win_raise(noted, 1, 1);
    return noted;
  }
  return -1;
}

// Gives -1 for an unknown window, 0 to let the click pass to the windows behind, and 1 when it is
// taken. The close box and resize corner are tested first, so widgets beneath them get no clicks
// there.
int win_click(int window_id, int x, int y, int flags) {
  ui_window* win = win_get(window_id);
  if (!win) return -1;
  if (win_is_mouse_over(window_id, x, y) != 1) return 0;
  uint32_t now = win_clock();
  // Unsigned subtraction keeps the interval right when the millisecond counter wraps. Reports are
  // sent only on clicks that hit a window, more than 60 seconds apart.
  if (now - last_activity_report > ACTIVITY_REPORT_MS) {
    send_probe_echo();
    last_activity_report = now;
  }
  x -= win->screen_x;
  y -= win->screen_y;
  int b = win->box_size;
  // Matches the box drawn by win_draw_frame: width 200 and a 20 pixel box accept x 181 to 200 and
  // y 1 to 20.
  if ((win->flags & WF_CLOSE_BUTTON) && y > 0 && y <= b && x > win->width - b && x <= win->width) {
    // The storage window stays open while a trade goes on: items move between the two.
    bool keep_open = window_id == mwin_get_id(MW_STORAGE) && win_is_shown(mwin_get_id(MW_TRADE));
    if (!keep_open) win_hide(window_id);
    win_call_plain(win, WHK_CLOSE, 0);
    win_play_close_sound();
    return 1;
  }
  // The corner click is only claimed here; win_drag_frames starts the actual resizing.
  if ((win->flags & WF_RESIZABLE) && x > win->width - b && y > win->height - b) return 1;
  if ((flags & WHEEL_FLAGS) && (flags & KMOD_CTRL) && win_scaling_control(win, 0, 0, flags)) return 1;

  int scroll = scroll_of(win);
  int wy = y + scroll;
  {
    gl_translation at(win->screen_x, win->screen_y - scroll);
    for (ui_widget *w = win->widgets, *next; w; w = next) {
      next = w->next;
      if (w->flags & (WIDGET_INVISIBLE | WIDGET_DISABLED | WIDGET_CLICK_TRANSPARENT)) continue;
      if (!wgt_contains(w, x, wy)) continue;
      if (wgt_send_click(w, x - w->x, wy - w->y, flags)) return 1;
      // The window no longer exists, so the click counts as taken rather than falling through to a
      // window behind it.
      if (win->id != window_id) return 1;
      next = next_after_handlers(win, window_id, w, next);
    }
    auto click = reinterpret_cast<win_click_handler>(win_get_handler(win, WHK_CLICK));
    // This handler gets y without the scroll distance, unlike the hover, drag and key handlers.
    if (click && click(win, x, y, flags)) return 1;
  }
  if (win->id != window_id) return 1;
  // The wheel scrolls the window only after its widgets and click handler have declined the event.
  if ((flags & WHEEL_FLAGS) && (win->flags & WF_VSCROLL) && win->scrollbar_id >= 0) {
    auto bar = static_cast<uint32_t>(win->scrollbar_id);
    if (flags & CLICK_FLAG_WHEEL_UP)
      wgt_scrollbar_step_up(window_id, bar);
    else
      wgt_scrollbar_step_down(window_id, bar);
    return 1;
  }
  // In an unscrolled window the title bar has negative y, so clicks there are still taken while
  // those on the content pass through.
  if ((win->flags & WF_CLICK_THROUGH) && y + scroll >= 0) return 0;
  return 1;
}

// --- Drags ---

int win_drag_frames(int x, int y, int dx, int dy) {
  // A widget drag under way must not also move or resize a window.
  if (drag_window >= 0) return -1;
  int target = -1;
  int verdict = 0;  // 0 look further, 1 target found, -1 another window is in the way
  auto consider = [&](const window_list& list) {
    for (int i = 0; i < list.count; ++i) {
      ui_window* win = win_get(list.ids[i]);
      if (!win || !win->shown || !(win->flags & (WF_MOVABLE | WF_RESIZABLE))) continue;
      // A window already moving or resizing continues even when a fast pointer has left it.
      if (win->moving || win->resizing) {
        target = win->id;
      } else if (win_is_mouse_over(win->id, x, y) != 1) {
        // Windows the pointer misses are passed over; the first one it hits decides the outcome,
        // whether or not its title bar or corner was grabbed.
        continue;
      } else if ((win->flags & WF_MOVABLE) && y < win->screen_y) {
        win->moving = 1;
        target = win->id;
      } else if ((win->flags & WF_RESIZABLE) && x - win->screen_x > win->width - win->box_size &&
                 y - win->screen_y > win->height - win->box_size) {
        win->resizing = 1;
        target = win->id;
      }
      verdict = target >= 0 ? 1 : -1;
      return;
    }
  };
  if (draw_level > 0) consider(layer(true, true));
  if (verdict == 0) consider(layer(false, true));
  if (target < 0) return -1;
  win_raise(target, 1, 1);
  // Grabbing marks and raises the window at once, but its geometry stays put until left_count
  // reaches 2.
  if ((dx == 0 && dy == 0) || dispatch_state.left_count < 2) return target;
  ui_window* win = win_get(target);
  if (win->moving) {
    // The offset is added to the stored x and y, not the screen position, because the same parent
    // and position kind are passed back.
    win_move(target, win->parent, win->position_kind, win->x + dx, win->y + dy);
    int managed = mwin_find_by_window(target);
    if (managed < MANAGED_WINDOW_COUNT) mwin_set_default_pos(managed, 0);
  } else {
    win_resize(target, win->width + dx, win->height + dy);
  }
  return target;
}

int win_drag_all(int x, int y, int flags, int dx, int dy) {
  if (dx == 0 && dy == 0) return -1;
  // The window that took the drag gets first refusal even when the pointer is now over another
  // one. If it declines, the normal search starts again.
  if (drag_window >= 0) {
    int id = drag_window;
    if (win_drag(id, x, y, flags, dx, dy) > 0) {
      if (still_shown(id)) win_raise(id, 1, 1);
      return id;
    }
    drag_window = -1;
  }
  if (draw_level > 0) {
    window_list ordinary = layer(true, true);
    for (int i = 0; i < ordinary.count; ++i) {
      int id = ordinary.ids[i];
      if (!still_shown(id)) continue;
      if (win_drag(id, x, y, flags, dx, dy) > 0) {
        if (still_shown(id)) win_raise(id, 1, 1);
        // Besides routing later drag steps here, this makes win_drag_frames refuse until the drag
        // ends.
        drag_window = id;
        return id;
      }
      if (win_get(id) && win_is_mouse_over(id, x, y) == 1) return -1;
    }
  }
  window_list bottom = layer(false, true);
  for (int i = 0; i < bottom.count; ++i) {
    int id = bottom.ids[i];
    if (!still_shown(id)) continue;
    if (win_drag(id, x, y, flags, dx, dy) > 0) {
      drag_window = id;
      return id;
    }
    if (win_get(id) && win_is_mouse_over(id, x, y) == 1) return -1;
  }
  return -1;
}

int win_drag(int window_id, int x, int y, int flags, int dx, int dy) {
  ui_window* win = win_get(window_id);
  if (!win) return -1;
  int scroll = scroll_of(win);
  int wx = x - win->screen_x, wy = y - win->screen_y + scroll;
  gl_translation at(win->screen_x, win->screen_y - scroll);
  // The current widget keeps the drag outside its own rectangle, so the relative coordinates may
  // be negative or exceed its size. Its address is looked up in the list before it is read, as it
  // may have been freed since the last step.
  if (drag_widget) {
    ui_widget* w = drag_widget;
    if (widget_in_list(win, w) && !(w->flags & WIDGET_INVISIBLE) &&
        wgt_send_drag(w, wx - w->x, wy - w->y, flags, dx, dy))
      return 1;
    drag_widget = nullptr;
  }
  if (win_is_mouse_over(window_id, x, y) != 1) return 0;
  for (ui_widget *w = win->widgets, *next; w; w = next) {
    next = w->next;
    if ((w->flags & WIDGET_INVISIBLE) || !wgt_contains(w, wx, wy)) continue;
    if (wgt_send_drag(w, wx - w->x, wy - w->y, flags, dx, dy)) {
      // The handler may have destroyed its widget, so the pointer is kept only while it is still
      // listed.
      drag_widget = widget_in_list(win, w) ? w : nullptr;
      return 1;
    }
    if (win->id != window_id) return 1;
    next = next_after_handlers(win, window_id, w, next);
  }
  auto drag = reinterpret_cast<win_drag_handler>(win_get_handler(win, WHK_DRAG));
  // The handler's result is not used: a drag over the window counts as taken even without a
  // handler.
  if (drag) drag(win, wx, wy, flags, dx, dy);
  return 1;
}

// Must run when a drag ends, or the next one would continue with the old window or widget wherever
// the pointer is.
void win_end_drag_all() {
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window_table.records[i].moving = 0;
    ui_window_table.records[i].resizing = 0;
  }
  drag_window = -1;
  drag_widget = nullptr;
}

// --- Keys ---

int win_key_all(int x, int y, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (draw_level > 0) {
    window_list ordinary = layer(true, true);
    for (int i = 0; i < ordinary.count; ++i) {
      int id = ordinary.ids[i];
      if (!still_shown(id)) continue;
      if (win_key(id, x, y, key, character, modifiers) > 0) {
        if (still_shown(id)) win_raise(id, 1, 1);
        // Unlike a drag, a key that the window under the pointer does not take goes on to the
        // windows behind it.
        return id;
      }
    }
  }
  window_list bottom = layer(false, true);
  for (int i = 0; i < bottom.count; ++i) {
    int id = bottom.ids[i];
    if (still_shown(id) && win_key(id, x, y, key, character, modifiers) > 0) return id;
  }
  return -1;
}

int win_key(int window_id, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers) {
  ui_window* win = win_get(window_id);
  if (!win) return -1;
  if (win_is_mouse_over(window_id, x, y) != 1) return 0;
  // Scaling keys are tried before the widgets, so no widget can claim them; events with key 0 skip
  // this step.
  if (key != 0 && win_scaling_control(win, key, modifiers, 0)) return 1;
  int scroll = scroll_of(win);
  int wx = x - win->screen_x, wy = y - win->screen_y + scroll;
  {
    gl_translation at(win->screen_x, win->screen_y - scroll);
    for (ui_widget *w = win->widgets, *next; w; w = next) {
      next = w->next;
      // Disabled widgets still receive keys, though they are skipped for clicks and drawing.
      if ((w->flags & WIDGET_INVISIBLE) || !wgt_contains(w, wx, wy)) continue;
      if (wgt_send_key(w, wx - w->x, wy - w->y, key, character, modifiers)) return 1;
      if (win->id != window_id) return 1;
      next = next_after_handlers(win, window_id, w, next);
    }
  }
  auto handler = reinterpret_cast<win_key_handler>(win_get_handler(win, WHK_KEY));
  if (!handler) return 0;
  // The matrix here leaves out the scroll distance, while the wy passed to the handler includes
  // it.
  gl_translation at(win->screen_x, win->screen_y);
  return handler(win, wx, wy, key, character, modifiers);
}

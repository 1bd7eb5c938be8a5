// For the tests of the text widgets: the real game window (Xvfb and Mesa) so that widgets
// draw, a fresh window manager with one shown window "W" at (100, 100), 400 x 300, a clock
// the test moves, the built-in font metrics (every glyph 11 pixels wide, lines 19 high and
// 18 apart at zoom 1) and a text target that records which glyph went where. Keys travel as
// real SDL events through the event dispatcher, as a player's do.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/options.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace text_widget_test {

// One glyph as drawn: its byte (for the printable ASCII range) and place.
struct DrawnGlyph {
  char byte;
  int x0, y0;
  float rgb[3];
};

class GlyphRecorder : public TextDrawTarget {
 public:
  void current_colour(float out[3]) override {
    for (int i = 0; i < 3; ++i) out[i] = colour[i];
  }
  void set_colour(float r, float g, float b) override {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
  }
  void dark_box(int, int, int, int) override {}
  void begin_glyphs(FontFace& f) override { face = &f; }
  void glyph_quad(int x0, int y0, int, int, const FontGlyph& glyph) override {
    const long index = face ? &glyph - face->glyphs : -1;
    DrawnGlyph g{index >= 0 && index < 95 ? static_cast<char>(32 + index) : '?', x0, y0, {colour[0], colour[1], colour[2]}};
    glyphs.push_back(g);
  }
  void world_quad(float, float, float, float, float, const FontGlyph&) override {}
  void end_glyphs(FontFace&) override {}

  std::string text() const {
    std::string out;
    for (const DrawnGlyph& g : glyphs) out += g.byte;
    return out;
  }
  void clear() { glyphs.clear(); }

  FontFace* face = nullptr;
  float colour[3] = {1.0f, 1.0f, 1.0f};
  std::vector<DrawnGlyph> glyphs;
};

class TextWidgetTest : public orvane_test::GameWindowTest {
 protected:
  static inline uint32_t now = 100000;
  static uint32_t fake_clock() { return now; }

  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    ui_scale = 1.0f;
    effective_ui_scale = 1.0f;  // whatever an earlier test left
    disable_window_scaling_controls = 0;
    dispatch_state = event_dispatch_state{0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0};
    SDL_SetModState(KMOD_NONE);
    saved_clock = win_clock;
    win_clock = fake_clock;
    now = 100000;
    text_set_draw_target(&recorder);
    // No title text: what the recorder sees is the widgets' text only.
    win = win_create("W", -1, 0, 100, 100, 400, 300, WF_GAME_WINDOW & ~WF_TITLE_TEXT);
    win_draw_all(1);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      text_set_draw_target(nullptr);
      win_free_all();
      ctxmenu_free_all();
      win_clock = saved_clock;
    }
    GameWindowTest::TearDown();
  }

  // Puts the pointer over a point of the widget (widget-relative).
  void point_at(uint32_t id, int x, int y) {
    ui_widget* w = wgt_find(win, id);
    ASSERT_NE(w, nullptr);
    ui_window* window = win_get(win);
    mouse_x = window->screen_x + w->x + x;
    mouse_y = window->screen_y + w->y + y;
  }
  // A key as the player presses it: the key down, then the text it types (if any).
  void press(SDL_Keycode key, uint16_t modifiers = KMOD_NONE, const char* typed = nullptr) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.timestamp = (stamp += 100);
    down.key.keysym.sym = key;
    down.key.keysym.mod = modifiers;
    dispatch_sdl_event(&down);
    if (typed) type(typed);
  }
  void type(const std::string& text) {
    for (unsigned char c : text) {
      SDL_Event input{};
      input.type = SDL_TEXTINPUT;
      input.text.timestamp = (stamp += 100);
      if (c < 0x80) {
        input.text.text[0] = static_cast<char>(c);
      } else {  // UTF-8 of a Latin-1 letter
        input.text.text[0] = static_cast<char>(0xC0 | (c >> 6));
        input.text.text[1] = static_cast<char>(0x80 | (c & 0x3F));
      }
      dispatch_sdl_event(&input);
    }
  }
  // The program's own events (pastes) as the main loop runs them.
  static void run_user_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_USEREVENT) dispatch_sdl_event(&event);
  }
  void draw_frame() {
    recorder.clear();
    orvane_test::draw_windows_frame();
  }
  int click_at(uint32_t id, int x, int y, int flags = CLICK_FLAG_LEFT) {
    point_at(id, x, y);
    return win_click_all(mouse_x, mouse_y, flags);
  }
  int drag_to(uint32_t id, int x, int y) {
    point_at(id, x, y);
    return win_drag_all(mouse_x, mouse_y, CLICK_FLAG_LEFT, 1, 0);
  }

  GlyphRecorder recorder;
  int win = -1;
  uint32_t stamp = 1000;
  uint32_t (*saved_clock)() = nullptr;
};

}  // namespace text_widget_test

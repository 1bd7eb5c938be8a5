/*
 * Feeds hand-built SDL events to dispatch_sdl_event and checks its return value and the state it
 * leaves behind. Text folding is tested apart, by direct calls. The dispatcher's state, clock and
 * frame limit are globals that last from one test to the next, so tests set the values they depend
 * on first. Time stands still unless a test moves it.
 */
#include <gtest/gtest.h>

#include "core/events.h"
#include "core/main_loop.h"

TEST(EventDispatch, TextInputFoldsToOneLatin1Character) {
  struct Case {
    const char* text;
    int character;
  } cases[] = {
      {"a", 'a'},           {" ", ' '},           {"~", '~'},
      {"\x7f", -1},         {"\x1f", -1},         {"ab", -1},
      {"\xc2\xa0", 0xA0},   {"\xc2\xbf", 0xBF},   {"\xc2\x9f", -1},
      {"\xc3\xa9", 0xE9},   {"\xc3\x80", 0xC0},   {"\xc3\xbf", 0xFF},
      {"\xe2\x82\xac", -1}, {"\xc3", -1},         {"", -1},
  };
  // -1 means no usable character. Exactly one printable character passes: 0x20 to 0x7E or 0xA0 to
  // 0xFF, so the control range up to 0x9F is dropped.
  for (const auto& c : cases) EXPECT_EQ(fold_text_input(c.text), c.character) << c.text;
}

namespace {
uint32_t fake_now = 0;
uint32_t fake_clock() { return fake_now; }

SDL_Event key_down(SDL_Keycode code, uint32_t timestamp) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.timestamp = timestamp;
  e.key.keysym.sym = code;
  return e;
}

SDL_Event window_event(uint8_t what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}
}  // namespace

TEST(EventDispatch, TabRightAfterRegainingFocusIsDropped) {
  dispatch_clock = fake_clock;
  struct Case {
    uint32_t delay;
    bool delivered;
  } cases[] = {{0, false}, {49, false}, {50, true}, {400, true}};
  // 49 ms after the focus gain Tab is still swallowed, at 50 ms it passes. A swallowed Tab leaves
  // the focus time set; a delivered one clears it.
  for (const auto& c : cases) {
    fake_now = 10000;
    SDL_Event focus = window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    dispatch_sdl_event(&focus);
    ASSERT_EQ(dispatch_state.focus_gain_time, 10000u);
    fake_now += c.delay;
    // Cleared because a delivered Tab in an earlier row would have left 777 here.
    dispatch_state.last_key_down_time = 0;
    SDL_Event tab = key_down(SDLK_TAB, 777);
    EXPECT_EQ(dispatch_sdl_event(&tab), 0);
    EXPECT_EQ(dispatch_state.last_key_down_time == 777u, c.delivered) << c.delay;
    EXPECT_EQ(dispatch_state.focus_gain_time == 0, c.delivered) << c.delay;
  }
}

TEST(EventDispatch, OtherKeysAreDeliveredRightAfterFocus) {
  dispatch_clock = fake_clock;
  fake_now = 20000;
  SDL_Event focus = window_event(SDL_WINDOWEVENT_SHOWN);
  dispatch_sdl_event(&focus);
  SDL_Event key = key_down(SDLK_a, 888);
  dispatch_sdl_event(&key);
  EXPECT_EQ(dispatch_state.last_key_down_time, 888u);
  EXPECT_EQ(dispatch_state.focus_gain_time, 0u);
}

TEST(EventDispatch, QuitAndEmptyEvents) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // 1 tells the caller to quit; ordinary events return 0.
  EXPECT_EQ(dispatch_sdl_event(&quit), 1);
  SDL_Event none{};
  EXPECT_EQ(dispatch_sdl_event(&none), 0);
  SDL_Event user{};
  user.type = SDL_USEREVENT;
  user.user.code = 99;  // unknown codes do nothing
  EXPECT_EQ(dispatch_sdl_event(&user), 0);
}

TEST(EventDispatch, HidingTheWindowDropsTheFrameLimitTo3) {
  // Set to another value first, so the 3 must come from the event.
  current_frame_limit = 0;
  SDL_Event hide = window_event(SDL_WINDOWEVENT_MINIMIZED);
  dispatch_sdl_event(&hide);
  EXPECT_EQ(current_frame_limit, 3);
}

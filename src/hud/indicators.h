// The indicators window ("Indicators"): a strip of one-letter status lamps at the bottom of
// the screen beside the right HUD strip: special day, harvesting, poisoned, recent messages,
// ranging lock, glow perk and summoning attack mode. A letter is bright while its state is on,
// dim while off and darker still while the state is unknown; hovering names it, a left click
// runs its action, and a right click opens the options menu where each one can be hidden.
//
// The window sits at its default place (bottom right, left of the right strip) and follows
// the screen there until the player moves it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Indicators {

// One indicator. Its texts come from one definition "label||on||off||menu[||inactive]"; a
// definition of fewer than four parts keeps the defaults ("*" and "Unset").
class Basic_Indicator {
 public:
  using test_fn = int (*)();
  Basic_Indicator(const char* definition, test_fn state_test, test_fn inactive_test);
  virtual ~Basic_Indicator() = default;

  // Draws the label at (x, m) in the window's GL space, then forgets the mouse-over.
  virtual void draw_at(int x);
  // The left click's action; the base only sounds "alert1".
  virtual void on_click();
  virtual void tooltip_text(std::string& out) const;
  virtual const std::string& menu_label() const { return menu_text; }
  virtual int* shown_flag() { return &shown; }
  virtual void set_shown(int on) { shown = on; }
  virtual bool is_hidden() const { return shown == 0; }
  virtual void set_mouse_over() { mouse_over = true; }
  virtual int width() const { return label_width; }
  virtual int update_width();

  const std::string& get_label() const { return label; }
  bool is_mouse_over() const { return mouse_over; }
  // The colour draw_at would use now (white under the mouse, then inactive, on, off).
  void colour(float out[3]) const;

 protected:
  bool inactive() const { return inactive_test && inactive_test(); }
  bool state_on() const { return state_test && state_test(); }

  std::string label = "*";
  std::string on_text = "Unset", off_text = "Unset", inactive_text = "Unset";
  std::string menu_text;
  test_fn state_test;
  test_fn inactive_test;
  int shown = 1;
  bool mouse_over = false;
  int label_width = 0;
};

// An indicator whose click runs a command line as if typed.
class Parse_Action_Indicator : public Basic_Indicator {
 public:
  Parse_Action_Indicator(const char* definition, test_fn state_test, test_fn inactive_test, std::string command);
  void on_click() override;

 private:
  std::string action;
};

// An indicator that counts: its state test returns the count, shown in the tooltip.
class Value_Indicator : public Basic_Indicator {
 public:
  Value_Indicator(const char* definition, test_fn count_test, test_fn inactive_test, void (*action)());
  void on_click() override;
  void tooltip_text(std::string& out) const override;

 private:
  void (*action)();
};

}  // namespace Indicators

constexpr int INDICATOR_COUNT = 7;
// The indicators in their order (also their bits in the saved flags).
enum indicator_index {
  INDICATOR_DAY = 0,
  INDICATOR_HARVEST = 1,
  INDICATOR_POISON = 2,
  INDICATOR_MESSAGES = 3,
  INDICATOR_RANGING_LOCK = 4,
  INDICATOR_GLOW_PERK = 5,
  INDICATOR_SUMMON_ATTACK = 6,
};

// Builds the indicators and the window, or lays them out again, while `show_indicators` is on
// and the fonts are loaded (the HUD's in-game set-up).
void init_indicators();
// Shows (option on and window made) or hides the window with the other HUD windows.
void show_indicators_window();
void hide_indicators_window();
// Deletes the indicators, the window and its options menu (the HUD's clean-up).
void destroy_indicators();
// The window's width while the option is on, it is shown and it sits at its default place;
// else 0. The user menus keep clear of it.
int indicators_window_default_width();

// Writes and reads "pos_x", "pos_y", "disabled_flags", "relocated", "background_on" and
// "border_on" in the given client-state section; a missing key keeps the current value.
void save_indicators_options(const char* section);
void load_indicators_options(const char* section);
// The same state as the two words of the binary client state: flags bits 0-23 one disabled
// bit per indicator, bit 24 relocated, bit 25 background on, bit 26 border on; position y in
// bits 16-31 and x in bits 0-15. Get gives the live state once the window exists.
void get_indicators_packed_options(uint32_t* flags, uint32_t* position);
void set_indicators_packed_options(uint32_t flags, uint32_t position);

// What the window's handlers and tests reach.
int indicators_window_id();
int indicators_options_menu_id();
Indicators::Basic_Indicator* get_indicator(int index);
// One frame's layout without drawing: the window is fitted to the shown indicators (or the
// "No Indicators" text), with the no-space rule. The display handler draws, then does this.
void indicators_fit_window();
// The text the tooltip shows for indicator i.
std::string indicator_tooltip(int index);
// The options menu's activation, by line (tests choose lines with it).
int indicators_menu_choice(int line);
// 1 while the window takes its default place and follows the screen.
int indicators_at_default_place();
// 1 while the screen is too narrow to show the labels.
int indicators_no_space();

// Where the clicks' sounds and commands go, and how label widths are measured (window's UI
// font at the zoom); tests put their own here.
extern void (*indicators_sound)(const char* name);
extern void (*indicators_run_line)(char* text, int length);
extern int (*indicators_text_width)(const char* text, float zoom);
extern int (*indicators_line_height)(float zoom);
// Nothing is built before the fonts are loaded.
extern int (*indicators_fonts_loaded)();
// Back to the start of a run: no indicators, no window, no saved state (tests).
void reset_indicators_for_tests();

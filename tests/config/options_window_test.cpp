// The options window in the real game window (Xvfb and Mesa): its layout from the table, the
// tabs and their scrollbars, controls that hand their copies to the change handlers, the help
// text, type-to-search in long lists, the per-option menu and the rebuild after a scale change.
// Clicks, keys and the pointer travel as SDL events through the event dispatcher.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "config/ini_file.h"
#include "config/options.h"
#include "config/options_window.h"
#include "config/string_utils.h"
#include "core/events.h"
#include "gfx/extensions.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "items/manufacture.h"
#include "items/trade_log.h"
#include "net/dispatcher.h"
#include "login/login.h"
#include "render/reflection.h"
#include "support/test_support.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/managed_windows.h"
#include "ui/select_list.h"
#include "ui/spinner.h"
#include "ui/tab_set.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "world/map_marks.h"

namespace {

class OptionsWindowTest : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    static int run = 0;
    ASSERT_EQ(chdir(orvane_test::make_scratch_dir("options_window_" + std::to_string(++run)).c_str()), 0);
    open_with_mode(4);  // 800 x 600
    win_free_all();
    ctxmenu_free_all();
    mwin_reset_table();
    reset_options_window_for_tests();
    username[0] = '\0';
    strcpy_capped(npc_mark_template, "%s (npc)", sizeof(npc_mark_template));
    reset_options_for_tests();
    reset_ini_file_for_tests();
    register_all_options();
    use_alpha_border = 0;
    ui_scale = 1.0f;
    effective_ui_scale = 1.0f;
    options_win_scale = 1.0f;
    dispatch_state = event_dispatch_state{0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0};
    SDL_SetModState(KMOD_NONE);
    mouse_x = mouse_y = 0;
    mwin_set_pos(MW_OPTS, 20, 30);
    mwin_set_default_pos(MW_OPTS, 0);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      win_free_all();
      ctxmenu_free_all();
      reset_options_window_for_tests();
      reset_options_for_tests();
      reset_ini_file_for_tests();
      mwin_reset_table();
      gl_extensions_ready = 0;
    }
    GameWindowTest::TearDown();
  }

  static option_record* option(const char* name) {
    option_record* o = find_option(name, INI_FILE_VAR);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }
  static int tab_of(const char* name) { return options_tab_window(option(name)->tab); }
  static ui_widget* value_widget(const char* name) {
    return wgt_find(tab_of(name), static_cast<uint32_t>(option(name)->value_widget));
  }
  static ui_widget* label_widget(const char* name) {
    return wgt_find(tab_of(name), static_cast<uint32_t>(option(name)->label_widget));
  }
  static void select_tab(int tab) {
    ASSERT_EQ(wgt_tabset_select(options_window_id(), options_tabset_widget(), tab), tab);
    orvane_test::draw_windows_frame();
  }
  // The pointer over a point of a row widget (widget-relative), its tab shown and scrolled so
  // that the widget is in view.
  static void point_at(ui_widget* w, int x = 2, int y = 2) {
    ASSERT_NE(w, nullptr);
    ui_window* tab = win_get(w->window_id);
    select_tab(wgt_tabset_find_window(options_window_id(), options_tabset_widget(), w->window_id));
    win_set_scroll_pos(tab->id, w->y > 10 ? w->y - 10 : 0);
    const int scroll = win_get_scroll_pos(tab->id);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = tab->screen_x + w->x + x;
    motion.motion.y = tab->screen_y + w->y - scroll + y;
    dispatch_sdl_event(&motion);
    orvane_test::draw_windows_frame();
  }
  static void click_at(ui_widget* w, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    point_at(w, x, y);
    click_screen(mouse_x, mouse_y, button);
  }
  static void click_screen(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    dispatch_sdl_event(&motion);
    orvane_test::draw_windows_frame();  // a menu finds the line under the pointer as it draws
    SDL_Event e{};
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.type = SDL_MOUSEBUTTONDOWN;
    dispatch_sdl_event(&e);
    e.type = SDL_MOUSEBUTTONUP;
    dispatch_sdl_event(&e);
    orvane_test::draw_windows_frame();
  }
  void press(SDL_Keycode key, const char* typed = nullptr) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.timestamp = (stamp += 100);
    down.key.keysym.sym = key;
    dispatch_sdl_event(&down);
    if (!typed) return;
    SDL_Event input{};
    input.type = SDL_TEXTINPUT;
    input.text.timestamp = (stamp += 100);
    input.text.text[0] = typed[0];
    dispatch_sdl_event(&input);
  }
  void type(const std::string& text) {
    for (char c : text) press(c >= 'a' && c <= 'z' ? static_cast<SDL_Keycode>(c) : SDLK_UNKNOWN, std::string(1, c).c_str());
  }
  uint32_t stamp = 1000;
};

}  // namespace

TEST_F(OptionsWindowTest, EveryTabKeepsItsRowsInsideTheWindow) {
  ASSERT_GE(create_options_window(), 0);
  ui_window* win = win_get(options_window_id());
  ASSERT_NE(win, nullptr);
  // At scale 1: check boxes of 15 pixels, a 5-pixel margin, 440 pixels high.
  EXPECT_EQ(win->height, 440);
  EXPECT_EQ(value_widget("show_fps")->width, 15);
  EXPECT_EQ(label_widget("show_fps")->x, 5 + 15 + 5);
  EXPECT_EQ(wgt_tabset_count(win->id, options_tabset_widget()), OPTION_TAB_COUNT);
  // No row for the login name, the secret password or the hidden options.
  for (const char* name : {"username", "password", "use_json_user_files_v1", "def_ui_font"})
    EXPECT_EQ(option(name)->value_widget, 0) << name;

  int widest = 0;
  const std::string shots = orvane_test::make_scratch_dir("options_tabs");  // for a person to look at
  for (int tab = 0; tab < OPTION_TAB_COUNT; ++tab) {
    SCOPED_TRACE("tab " + std::to_string(tab));
    const int id = options_tab_window(tab);
    ui_window* tab_win = win_get(id);
    ASSERT_NE(tab_win, nullptr);
    int bottom = 0, rows = 0;
    for (ui_widget* w = tab_win->widgets; w; w = w->next) {
      if (static_cast<int>(w->id) == tab_win->scrollbar_id) continue;
      ++rows;
      EXPECT_LE(w->x + w->width, win_content_width(id)) << "widget " << w->id;
      if (w->y + w->height > bottom) bottom = w->y + w->height;
      if (w->x + w->width > widest) widest = w->x + w->width;
    }
    EXPECT_GT(rows, 0);
    // A tab longer than its window scrolls; one that fits shows no scrollbar.
    ui_widget* bar = wgt_find(id, static_cast<uint32_t>(tab_win->scrollbar_id));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ((bar->flags & WIDGET_INVISIBLE) == 0, bottom + 5 > tab_win->height) << bottom;

    // The frame: nothing is drawn outside the window and its title bar.
    select_tab(tab);
    SDL_Event away{};
    away.type = SDL_MOUSEMOTION;
    away.motion.x = 790;
    away.motion.y = 590;
    dispatch_sdl_event(&away);
    // Hover marks of one frame are drawn in the next: two frames after the pointer left.
    orvane_test::draw_windows_frame();
    orvane_test::draw_windows_frame();
    drawing_test::save_frame(shots + "/tab" + std::to_string(tab) + ".bmp");
    int outside = 0;
    for (int y = 0; y < window_height; y += 2)
      for (int x = 0; x < window_width; x += 2) {
        const bool inside = x >= win->screen_x - 1 && x <= win->screen_x + win->width + 1 &&
                            y >= win->screen_y - win->title_height - 1 && y <= win->screen_y + win->height + 1;
        if (!inside && !drawing_test::near(drawing_test::pixel(x, y), {0, 0, 0})) ++outside;
      }
    EXPECT_EQ(outside, 0);
  }
  EXPECT_LE(widest + 5 + 5, win->width);
}

TEST_F(OptionsWindowTest, ControlsHandTheirValueToTheHandlerAndShowWhatItKept) {
  ASSERT_GE(create_options_window(), 0);
  // A check box: the handler flips the flag.
  ui_widget* fps = value_widget("show_fps");
  EXPECT_EQ(wgt_checkbox_get(fps->window_id, fps->id), 1);
  click_at(fps, 5, 5);
  EXPECT_EQ(show_fps, 0);
  EXPECT_EQ(wgt_checkbox_get(fps->window_id, fps->id), 0);
  EXPECT_EQ(option("show_fps")->saved, 0);
  click_at(label_widget("show_fps"), 2, 2);  // the label flips it as well
  EXPECT_EQ(show_fps, 1);

  // A check box whose handler refuses: the driver has no frame buffers.
  gl_extensions_ready = 1;
  const uint64_t extensions = gl_extension_set;
  gl_extension_set = 0;
  use_frame_buffer = 0;
  ui_widget* fb = value_widget("use_frame_buffer");
  click_at(fb, 5, 5);
  EXPECT_EQ(use_frame_buffer, 0);
  EXPECT_EQ(wgt_checkbox_get(fb->window_id, fb->id), 0) << "the box shows a setting that was refused";
  gl_extension_set = extensions;
  gl_extensions_ready = 0;

  // A spin box at its top: 500 recipes fit the box but not the recipe table.
  set_int_option_by_name("wanted_num_recipe_entries", 499);
  ui_widget* recipes = value_widget("wanted_num_recipe_entries");
  click_at(recipes, recipes->width - 3, 2);  // the upper arrow
  EXPECT_EQ(wanted_num_recipe_entries, 499);
  EXPECT_STREQ(wgt_spinner_text(recipes->window_id, recipes->id), "499");
  // Typed digits reach the handler key by key.
  point_at(recipes);
  for (int i = 0; i < 3; ++i) press(SDLK_BACKSPACE);
  type("42");
  EXPECT_EQ(wanted_num_recipe_entries, 42);
  EXPECT_EQ(set_int_option_by_name("wanted_num_recipe_entries", 600), 1);  // refused; the box shows 42
  EXPECT_STREQ(wgt_spinner_text(recipes->window_id, recipes->id), "42");

  // The time warnings can be set back to "no warning".
  set_int_option_by_name("time_warning_hour", 0);
  ui_widget* hour = value_widget("time_warning_hour");
  click_at(hour, hour->width - 3, hour->height - 3);  // the lower arrow
  EXPECT_EQ(time_warning_hour, -1);

  // A list: the handler gets the choice clicked.
  ui_widget* trade_log = value_widget("trade_log_mode");
  const int item_step = static_cast<int>(23.55f + 0.5f) + 5;
  click_at(trade_log, 10, item_step + 5);
  EXPECT_EQ(trade_log_mode, 1);

  // A text field edits a copy; the data folder typed here waits for the next start.
  const std::string running = data_dir;
  ui_widget* folder = value_widget("data_dir");
  point_at(folder);
  type("x");
  EXPECT_EQ(std::string(data_dir_setting), "./x/");
  EXPECT_EQ(std::string(data_dir), running);
  EXPECT_EQ(option("data_dir")->saved, 0);
}

TEST_F(OptionsWindowTest, HoveringARowShowsItsDescriptionAndTheMenuHint) {
  ASSERT_GE(create_options_window(), 0);
  point_at(value_widget("show_fps"));
  EXPECT_STREQ(options_window_help_text(), option("show_fps")->strings.desc);
  // A description too long for three lines is wrapped at a smaller zoom until it fits.
  point_at(label_widget("enable_windows_autoscale"));
  const std::string help = options_window_help_text();
  EXPECT_NE(help.find('\r'), std::string::npos);
  std::string unwrapped;
  for (char c : help)
    if (c != '\r') unwrapped += c;
  EXPECT_EQ(unwrapped, option("enable_windows_autoscale")->strings.desc);
  // Over a label the hint below the window is drawn in white on a dark box.
  ui_window* win = win_get(options_window_id());
  orvane_test::draw_windows_frame();
  int white = 0;
  for (int y = win->screen_y + win->height + 10; y < win->screen_y + win->height + 30; ++y)
    for (int x = win->screen_x; x < win->screen_x + 150; ++x) white += drawing_test::near(drawing_test::pixel(x, y), {255, 255, 255});
  EXPECT_GT(white, 20);
}

TEST_F(OptionsWindowTest, TypingInALongListFindsAChoice) {
  clear_option_choices("ui_font");
  const char* fonts[] = {"Type 1 (fixed)",    "Type 2 - serif",      "DejaVu Sans Book", "DejaVu Sans Mono Book",
                         "DejaVu Serif Bold", "Ubuntu Regular",      "Ubuntu Mono Regular", "Zapf A",
                         "Zapf B",            "Zapf C"};
  for (const char* font : fonts) append_option_choice("ui_font", font, nullptr, 0);
  ASSERT_GE(create_options_window(), 0);
  ui_widget* list = value_widget("ui_font");
  ASSERT_NE(wgt_select_list_scrollbar(list->window_id, list->id), -1);
  point_at(list);
  type("mono");
  EXPECT_EQ(wgt_select_list_get_scroll(list->window_id, list->id), 3);
  press(SDLK_RETURN);  // the next match
  EXPECT_EQ(wgt_select_list_get_scroll(list->window_id, list->id), 6);
  press(SDLK_RETURN);  // wraps around
  EXPECT_EQ(wgt_select_list_get_scroll(list->window_id, list->id), 3);
  // Tab makes the search heed case: no label holds "mono" in small letters, and the prompt
  // below the window turns red.
  press(SDLK_TAB);
  EXPECT_EQ(wgt_select_list_get_scroll(list->window_id, list->id), 3);
  orvane_test::draw_windows_frame();
  ui_window* win = win_get(options_window_id());
  int red = 0;
  for (int y = win->screen_y + win->height + 5; y < win->screen_y + win->height + 60; ++y)
    for (int x = win->screen_x; x < win->screen_x + 200; ++x)
      red += drawing_test::near(drawing_test::pixel(x, y), {255, 0, 0});
  EXPECT_GT(red, 10);
  press(SDLK_ESCAPE);
  type("mono");
  EXPECT_EQ(wgt_select_list_get_scroll(list->window_id, list->id), 3) << "Escape did not clear the search";
  // Fonts found after the window was built join its list.
  append_option_choice("ui_font", "Noto Sans", nullptr, 1);
  select_option_choice("ui_font", 10, 1);
  EXPECT_EQ(wgt_select_list_get_selected(list->window_id, list->id), 10);
}

TEST_F(OptionsWindowTest, ARightClickOnALabelOffersDefaultAndInitialValues) {
  ASSERT_EQ(apply_option_line("max_food_level= 60", INI_FILE_VAR), 1);
  set_int_option_by_name("max_food_level", 70);
  ASSERT_GE(create_options_window(), 0);
  click_at(label_widget("max_food_level"), 2, 2, SDL_BUTTON_RIGHT);
  const int64_t menu = options_context_menu();
  ASSERT_GE(menu, 0);
  EXPECT_EQ(ctxmenu_open_id(), menu);
  ASSERT_EQ(ctxmenu_line_count(menu), 3);  // not logged in: no per-character line
  EXPECT_EQ(ctxmenu_line_greyed(menu, 0), 1);
  EXPECT_EQ(ctxmenu_get_data(menu), option("max_food_level"));
  // Line 2 applies the value read from the file, line 1 the default.
  ui_window* menu_win = win_get(ctxmenu_menu_window());
  ASSERT_NE(menu_win, nullptr);
  const int border = 5, line_height = (menu_win->height - 2 * border) / 3;
  click_screen(menu_win->screen_x + 10, menu_win->screen_y + border + 2 * line_height + line_height / 2);
  EXPECT_EQ(max_food_level, 60);
  ui_widget* spin = value_widget("max_food_level");
  EXPECT_STREQ(wgt_spinner_text(spin->window_id, spin->id), "60");

  // A text option's menu holds only its greyed name.
  click_at(label_widget("browser"), 2, 2, SDL_BUTTON_RIGHT);
  EXPECT_EQ(ctxmenu_line_count(menu), 1);
  EXPECT_EQ(ctxmenu_get_data(menu), nullptr);
}

TEST_F(OptionsWindowTest, AScaleChangeRebuildsTheWindowAtTheSamePlaceOnceHidden) {
  ASSERT_GE(create_options_window(), 0);
  const int id = options_window_id();
  ui_window* win = win_get(id);
  const int x = win->screen_x, y = win->screen_y, width = win->width;
  const int first_row_widget = option("sit_lock")->label_widget;
  set_float_option_by_name("options_win_scale", 1.5f);
  rebuild_options_window_if_pending();
  EXPECT_EQ(win_get(id)->height, 440) << "rebuilt while open";
  win_hide(id);
  rebuild_options_window_if_pending();
  EXPECT_EQ(options_window_id(), -1);
  ASSERT_GE(create_options_window(), 0);
  win = win_get(options_window_id());
  EXPECT_EQ(win->screen_x, x);
  EXPECT_EQ(win->screen_y, y);
  EXPECT_EQ(win->height, 660);
  EXPECT_GT(win->width, width);
  EXPECT_GT(option("sit_lock")->label_widget, first_row_widget) << "widget ids are never reused";
  EXPECT_EQ(value_widget("show_fps")->width, 23);  // 15 x 1.5, rounded
}

TEST_F(OptionsWindowTest, OpenedFromAScreenTheWindowHasNoParent) {
  game_root_window_id = win_create("Game", -1, 0, 0, 0, window_width, window_height, WF_ROOT_WINDOW);
  win_show(game_root_window_id);
  ASSERT_GE(create_options_window(), 0);
  EXPECT_EQ(win_get(options_window_id())->parent, game_root_window_id);
  win_hide(options_window_id());
  options_opened_from_screen = 1;
  mwin_toggle(MW_OPTS);
  options_opened_from_screen = 0;
  EXPECT_EQ(win_get(options_window_id())->parent, -1);
  EXPECT_EQ(win_is_shown(options_window_id()), 1);
  game_root_window_id = -1;
}

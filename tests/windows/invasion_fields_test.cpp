// The invasion window's input fields in a bare window: states and their colours as the
// player types, Enter moving the pointer along the command fields, the values menu of the map
// and name fields and the help line. Keys reach the text boxes as the window manager sends
// them; the pointer warp and the alert sound are recorded.
#include "windows/invasion_fields.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "gfx/font_fixture.h"
#include "gfx/gl_window.h"
#include "ui/context_menus.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "support/test_support.h"

namespace iw = invasion_window;

namespace {

std::vector<std::pair<int, int>> warps;
int alerts = 0;
void record_warp(int x, int y) { warps.emplace_back(x, y); }
void record_alert() { ++alerts; }

class InvasionFields : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    init_text_buffer();
    log_chat = 0;
    win_free_all();
    ctxmenu_free_all();
    window_width = 800;
    window_height = 600;
    iw::largest_map_number = iw::INITIAL_LARGEST_MAP;
    iw::longest_name_length = iw::INITIAL_LONGEST_NAME;
    warps.clear();
    alerts = 0;
    iw::warp_mouse = record_warp;
    iw::alert_sound = record_alert;
    folder_ = orvane_test::make_scratch_dir("invasion_fields");
  }
  void TearDown() override {
    fields_.reset();
    iw::warp_mouse = nullptr;
    iw::alert_sound = nullptr;
    ctxmenu_free_all();
    win_free_all();
    cleanup_text_buffers();
    iw::largest_map_number = iw::INITIAL_LARGEST_MAP;
    iw::longest_name_length = iw::INITIAL_LONGEST_NAME;
    FontFixture::TearDown();
  }

  // The fields in one window at x, y, one row each, after the value lists were read.
  void make_fields(int x = 100, int y = 100, int width = 300) {
    fields_ = std::make_unique<iw::Invasion_Fields>();
    fields_->reload_value_lists(folder_);
    window_ = win_create("Invasion", -1, 0, x, y, width, 400, 0);
    ASSERT_GE(window_, 0);
    ui_window* win = win_get(window_);
    uint32_t next_id = 1;
    const int gap = win->small_line_height / 8;
    int row = 5;
    for (iw::Input_Field* field : fields_->all) {
      field->create_field_widgets(window_, &next_id, gap);
      field->place_field(5, row);
      row += win->line_height * 2;
    }
  }

  // Types the characters and then the key (0 for none) into the field's box, as the window
  // manager hands keys to the widget under the pointer.
  void type(iw::Input_Field& field, const std::string& text, uint32_t key = 0) {
    ui_widget* box = wgt_find(window_, static_cast<uint32_t>(field.text_box_id()));
    ASSERT_NE(box, nullptr);
    for (char c : text) wgt_send_key(box, 1, 1, static_cast<unsigned char>(c), static_cast<unsigned char>(c), 0);
    if (key) wgt_send_key(box, 1, 1, key, key == SDLK_RETURN ? '\r' : 0, 0);
  }

  // Where a field's box asks the pointer to go.
  std::pair<int, int> warp_target(const iw::Input_Field& field) const {
    const ui_window* win = win_get(window_);
    const ui_widget* box = wgt_find(window_, static_cast<uint32_t>(field.text_box_id()));
    return {win->screen_x + box->x + box->width - win->char_width / 4 - 1,
            win->screen_y + box->y + box->height - win->line_height / 4 - 1};
  }

  std::vector<float> box_colour(const iw::Input_Field& field) const {
    const ui_widget* box = wgt_find(window_, static_cast<uint32_t>(field.text_box_id()));
    return {box->colour[0], box->colour[1], box->colour[2]};
  }

  void write_monsters(int count) {
    std::string text = "Grey wolf||wolf\nCave bear||bear\n";
    for (int i = 0; i < count - 2; ++i) text += "Goblin " + std::to_string(i) + "||goblin" + std::to_string(i) + "\n";
    orvane_test::write_file(folder_ + "monsters.list", text);
  }

  std::string folder_;
  std::unique_ptr<iw::Invasion_Fields> fields_;
  int window_ = -1;
};

const std::vector<float> TAN = {0.77f, 0.57f, 0.39f}, RED = {1, 0, 0}, YELLOW = {1, 1, 0};

TEST_F(InvasionFields, IntegerFieldsTakeOnlyExactDecimalsInRange) {
  make_fields();
  struct Case {
    iw::Input_Field* field;
    const char* text;
    bool valid;
  } cases[] = {
      {&fields_->x, "5", true},     {&fields_->x, "05", false},   {&fields_->x, "0", true},
      {&fields_->x, "767", true},   {&fields_->x, "768", false},  {&fields_->x, "", false},
      {&fields_->x, "+5", false},   {&fields_->x, " 5", false},   {&fields_->map, "165", true},
      {&fields_->map, "166", false}, {&fields_->map, "0", false}, {&fields_->count, "50", true},
      {&fields_->count, "51", false}, {&fields_->cap, "179", true}, {&fields_->cap, "180", false},
      {&fields_->name, "wolf", true}, {&fields_->name, "grey wolf", false}, {&fields_->name, "", false},
  };
  fields_->cap.set_enabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field->label() + " \"" + c.text + "\"");
    c.field->set_field_text(c.text);
    EXPECT_EQ(c.field->state(), c.valid ? iw::FIELD_VALID : iw::FIELD_INVALID);
    EXPECT_EQ(box_colour(*c.field), c.valid ? TAN : RED);
  }

  // Typed the same way: a leading zero is red, without it tan.
  fields_->x.set_field_text("");
  type(fields_->x, "05");
  EXPECT_EQ(fields_->x.state(), iw::FIELD_INVALID);
  EXPECT_EQ(fields_->x.field_help_text(), "Enter X coord: invalid value");
  fields_->x.set_field_text("");
  type(fields_->x, "5");
  EXPECT_EQ(fields_->x.state(), iw::FIELD_VALID);
  EXPECT_EQ(fields_->x.field_help_text(), "Enter X coord: 5");
  EXPECT_EQ(box_colour(fields_->x), TAN);
}

TEST_F(InvasionFields, DelayIsYellowUntilEnterAndMovesNothing) {
  make_fields();
  type(fields_->delay, "12");
  EXPECT_EQ(fields_->delay.state(), iw::FIELD_WAITING_FOR_ENTER);
  EXPECT_EQ(box_colour(fields_->delay), YELLOW);
  EXPECT_EQ(fields_->delay.field_help_text(), "Enter delay in seconds: press Enter/Return to validate");
  // Checking again keeps a field that waits for Enter waiting.
  fields_->delay.revalidate_field();
  EXPECT_EQ(fields_->delay.state(), iw::FIELD_WAITING_FOR_ENTER);

  type(fields_->delay, "", SDLK_RETURN);
  EXPECT_EQ(fields_->delay.state(), iw::FIELD_VALID);
  EXPECT_EQ(box_colour(fields_->delay), TAN);
  EXPECT_TRUE(warps.empty());
  EXPECT_EQ(alerts, 0);

  type(fields_->repeats, "0", SDLK_KP_ENTER);
  EXPECT_EQ(fields_->repeats.state(), iw::FIELD_INVALID);
  EXPECT_EQ(box_colour(fields_->repeats), RED);
  EXPECT_EQ(alerts, 1);
  EXPECT_TRUE(warps.empty());
}

TEST_F(InvasionFields, EnterFillsAUniqueNameAndMovesAlongTheCommandFields) {
  write_monsters(2);
  orvane_test::write_file(folder_ + "maps.list", "Demo square||1\nFar isle||170\n");
  make_fields();
  EXPECT_EQ(iw::largest_map_number, 170u);

  type(fields_->name, "WOL", SDLK_RETURN);
  EXPECT_EQ(fields_->name.text(), "wolf");
  EXPECT_EQ(fields_->name.state(), iw::FIELD_VALID);
  EXPECT_EQ(fields_->name.field_help_text(), "Enter monsters name: Grey wolf - wolf");
  ASSERT_EQ(warps.size(), 1u);
  EXPECT_EQ(warps.back(), warp_target(fields_->count));

  // With the cap unticked, Enter in count goes round to x; ticked, to cap.
  type(fields_->count, "10", SDLK_RETURN);
  EXPECT_EQ(warps.back(), warp_target(fields_->x));
  fields_->cap.set_enabled(true);
  type(fields_->count, "", SDLK_RETURN);
  EXPECT_EQ(warps.back(), warp_target(fields_->cap));
  // An unticked field is unchecked whatever it holds.
  fields_->cap.set_enabled(false);
  fields_->cap.set_field_text("999");
  EXPECT_EQ(fields_->cap.state(), iw::FIELD_UNCHECKED);

  // A map past the first 165 is fine once "maps.list" names it; the help line names the map.
  type(fields_->map, "170", SDLK_RETURN);
  EXPECT_EQ(fields_->map.state(), iw::FIELD_VALID);
  EXPECT_EQ(fields_->map.field_help_text(), "Enter map id: Far isle - 170");
  EXPECT_EQ(warps.back(), warp_target(fields_->name));

  // An invalid Enter sounds the alert and leaves the pointer where it was.
  const size_t warps_before = warps.size();
  type(fields_->y, "800", SDLK_RETURN);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(warps.size(), warps_before);
}

TEST_F(InvasionFields, TheValuesMenuShowsNineMatchesAGreyTenthAndSetsTheChosenValue) {
  write_monsters(12);
  make_fields();
  type(fields_->name, "o");  // "wolf" and the ten goblins
  const int64_t menu = fields_->name.values_menu_id();
  ASSERT_GE(menu, 0);
  EXPECT_EQ(ctxmenu_open_id(), menu);
  ASSERT_EQ(ctxmenu_line_count(menu), 10);
  EXPECT_TRUE(ctxmenu_line_greyed(menu, 9));
  EXPECT_FALSE(ctxmenu_line_greyed(menu, 8));

  // Beside the window, centred on the field's box.
  const ui_window* menu_window = win_get(ctxmenu_menu_window());
  const ui_window* win = win_get(window_);
  ASSERT_NE(menu_window, nullptr);
  EXPECT_EQ(menu_window->screen_x, win->screen_x + win->width + 5);

  // Typing on replaces the lines of the open menu.
  type(fields_->name, "b");  // "ob": the goblins only
  EXPECT_EQ(ctxmenu_open_id(), menu);
  EXPECT_EQ(ctxmenu_line_count(menu), 10);

  EXPECT_EQ(iw::values_menu_line_handler(win_get(window_), fields_->name.text_box_id(), 0, 0, 2), 1);
  EXPECT_EQ(fields_->name.text(), "goblin2");
  EXPECT_EQ(fields_->name.state(), iw::FIELD_VALID);
  iw::values_menu_line_handler(win_get(window_), fields_->name.text_box_id(), 0, 0, 40);
  EXPECT_EQ(fields_->name.text(), "");
  EXPECT_EQ(fields_->name.state(), iw::FIELD_INVALID);
}

TEST_F(InvasionFields, TheValuesMenuGoesBelowOrAboveWhenTheRightSideIsFull) {
  write_monsters(3);
  struct Case {
    int x, y;
    bool below;
  } cases[] = {{600, 50, true}, {600, 250, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below ? "below" : "above");
    fields_.reset();
    ctxmenu_free_all();
    win_free_all();
    make_fields(c.x, c.y, 190);
    type(fields_->name, "o");
    const ui_window* menu_window = win_get(ctxmenu_menu_window());
    const ui_window* win = win_get(window_);
    ASSERT_NE(menu_window, nullptr);
    EXPECT_EQ(menu_window->screen_x, win->screen_x + (win->width - menu_window->width) / 2);
    if (c.below)
      EXPECT_EQ(menu_window->screen_y, win->screen_y + win->height + 10);
    else
      EXPECT_EQ(menu_window->screen_y, win->screen_y - win->title_height - 5 - menu_window->height);
  }
}

TEST_F(InvasionFields, TheNameFieldGrowsWithTheLongestNameAndKeepsItsText) {
  make_fields();
  fields_->name.set_field_text("wolf");
  EXPECT_EQ(fields_->name.buffer_length(), 21);
  orvane_test::write_file(folder_ + "monsters.list", "Long||abcdefghijklmnopqrstuvwxyz0123\n");
  fields_->reload_value_lists(folder_);
  EXPECT_EQ(fields_->name.buffer_length(), 31);
  EXPECT_EQ(fields_->name.text(), "wolf");
  // The box made before writes into the new buffer (its cursor at the start after the text
  // was set).
  type(fields_->name, "ish");
  EXPECT_EQ(fields_->name.text(), "ishwolf");
}

}  // namespace

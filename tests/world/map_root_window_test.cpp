// The "Map" root window's keys and clicks: a mark placed by a right click and typed in, the
// mark filter typed and ended, the way back to the game window and on to the console; the
// view switch, another map of the continent opened with its marks, and a mark deleted by
// ctrl and a right click.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "../../tools/make_demo_data/ovm_writer.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "core/main_loop.h"
#include "gfx/textures.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/window_fixture.h"
#include "world/map.h"
#include "world/map_marks.h"
#include "world/map_root_window.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

namespace {

class MapRootWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    orvane_test::LogWatch logging_started;
    make_dir_chain(server_config_dir(), 0);
    data = orvane_test::make_scratch_dir("map_root") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    init_text_buffer();
    load_key_bindings();
    hud_strip_width = 64;
    hud_strip_height = 48;
    hud_x = hud_y = 0;
    effective_ui_scale = 1.0f;
    map_width = map_height = 64;
    strcpy_capped(current_map_file_name, "./maps/home.ovm", sizeof(current_map_file_name));
    remove((std::string(server_config_dir()) + "maps/home.ovm.txt").c_str());
    map_mark_count = 0;
    mark_colour = {0, 255, 0};
    mark_filter_active = 0;
    mark_filter_text[0] = 0;
    pending_mark_active = 0;
    other_map_picture = TEXTURE_NONE;
    map_failed = 0;
    game_root_window_id = win_create("Game", -1, -1, 0, 0, window_width, window_height, WF_BOTTOM_LAYER);
    console_id = win_create("Console", -1, -1, 0, 0, window_width, window_height, WF_BOTTOM_LAYER);
    mwin_set_id(MW_CONSOLE, console_id);
    map_id = setup_map_window(window_width, window_height);
    ASSERT_GE(map_id, 0);
    win_hide(game_root_window_id);
    win_hide(console_id);
    win_show(map_id);
    layout_map_view();
  }
  void TearDown() override {
    if (map_window_shows_continent()) click_at(inset_x(), inset_y());
    map_width = map_height = 0;
    current_map_file_name[0] = 0;
    current_map_index = -1;
    map_mark_count = other_map_mark_count = 0;
    pending_mark_active = mark_filter_active = 0;
    other_map_picture = TEXTURE_NONE;
    game_root_window_id = -1;
    cleanup_mapinfo();
    cleanup_text_buffers();
    free_texture_cache();
    cache_delete(cache_system);
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
    WindowTest::TearDown();
  }

  ui_window* map() { return win_get(map_id); }
  void key(uint32_t code, uint32_t character = 0, uint32_t modifiers = 0) {
    map_window_key(map(), 0, 0, code, character, modifiers);
  }
  void type(const std::string& text) {
    for (unsigned char c : text) key(c, c);
  }
  void press_binding(const key_binding& binding) { key(binding.key_code, 0, binding.modifiers); }
  void click_at(int x, int y, int flags = CLICK_FLAG_LEFT) {
    mouse_x = x;
    mouse_y = y;
    map_window_click(map(), x, y, flags);
  }
  // Where the view draws cell (x, y) of the 64 x 64 map.
  static int cell_x(int x) {
    const map_view_rects& v = map_view_layout;
    const int W = v.map_right - v.map_left;
    return x * W / 384 + v.map_left + W / 768;
  }
  static int cell_y(int y) {
    const map_view_rects& v = map_view_layout;
    const int H = v.map_bottom - v.map_top;
    return v.map_bottom - y * H / 384 - H / 768;
  }
  static int inset_x() { return (map_view_layout.inset_left + map_view_layout.inset_right) / 2; }
  static int inset_y() { return (map_view_layout.inset_top + map_view_layout.inset_bottom) / 2; }
  static std::string input() { return std::string(input_text_line.text, input_text_line.length); }

  std::string data;
  int console_id = -1;
  int map_id = -1;
};

TEST_F(MapRootWindow, KeysPlaceMarksEditTheFilterAndLeaveTheMap) {
  // A right click starts a mark at the cell; the typed text is the mark's, Enter makes it.
  int cx, cy;
  ASSERT_EQ(map_window_point_to_cell(cell_x(100), cell_y(200), &cx, &cy), 1);
  click_at(cell_x(100), cell_y(200), CLICK_FLAG_RIGHT);
  ASSERT_EQ(pending_mark_active, 1);
  EXPECT_EQ(pending_mark_x, cx);
  EXPECT_EQ(pending_mark_y, cy);
  key(SDLK_RETURN);
  EXPECT_EQ(map_mark_count, 0) << "no mark without a text";
  EXPECT_EQ(pending_mark_active, 1);
  // A pasted text may hold a line feed; the mark takes what comes before it.
  insert_into_input_line("Bank and more");
  ASSERT_GT(input_text_line.length, 4);
  input_text_line.text[4] = '\n';
  key(SDLK_KP_ENTER);
  ASSERT_EQ(map_mark_count, 1);
  EXPECT_STREQ(map_marks[0].text, "Bank") << "the text ends at its first line feed";
  EXPECT_EQ(map_marks[0].x, cx);
  EXPECT_EQ(pending_mark_active, 0);
  EXPECT_EQ(input(), "");
  // Escape drops a mark being placed.
  click_at(cell_x(10), cell_y(10), CLICK_FLAG_RIGHT);
  insert_into_input_line("Never");
  key(SDLK_ESCAPE);
  EXPECT_EQ(pending_mark_active, 0);
  EXPECT_EQ(map_mark_count, 1);
  EXPECT_EQ(input(), "");

  // The filter: its key starts an empty text, typed keys edit it up to 39 characters.
  press_binding(K_MARKFILTER);
  EXPECT_EQ(mark_filter_active, 1);
  type("ban");
  key(SDLK_BACKSPACE, 8);
  EXPECT_STREQ(mark_filter_text, "ba");
  press_binding(K_MARKFILTER);
  EXPECT_EQ(mark_filter_active, 1);
  EXPECT_STREQ(mark_filter_text, "") << "the key always starts a new text";
  type(std::string(45, 'z'));
  EXPECT_EQ(strlen(mark_filter_text), 39u);
  EXPECT_EQ(input(), "") << "the filter took the keys, not the input line";
  key(SDLK_ESCAPE);
  EXPECT_EQ(mark_filter_active, 0);
  EXPECT_STREQ(mark_filter_text, "");

  // The back-quote key goes to the console, the map key back to the game.
  key('`', '`');
  EXPECT_TRUE(win_is_shown(console_id));
  EXPECT_FALSE(win_is_shown(map_id));
  win_hide(console_id);
  win_show(map_id);
  press_binding(K_MAP);
  EXPECT_TRUE(win_is_shown(game_root_window_id));
  EXPECT_FALSE(win_is_shown(map_id));
}

TEST_F(MapRootWindow, ClicksSwitchViewsOpenAnotherMapAndDeleteMarks) {
  orvane_test::write_file(data + "continfo.lst", "Vallmere ./maps/vallmere\n");
  orvane_test::write_file(data + "mapinfo.lst",
                          "Vallmere 0 0 256 512 ./maps/home.ovm\nVallmere 256 0 512 512 ./maps/other.ovm\n");
  ASSERT_EQ(std::system(("mkdir -p '" + data + "maps'").c_str()), 0);
  orvane_test::write_file(data + "maps/other.bmp", "only looked for");
  const std::vector<uint8_t> other = demo::encode(demo::map_desc(8, 16));
  orvane_test::write_file(data + "maps/other.ovm", std::string(other.begin(), other.end()));
  ASSERT_EQ(make_dir_chain((std::string(server_config_dir()) + "maps/").c_str(), 0), 1);
  orvane_test::write_file(std::string(server_config_dir()) + "maps/other.ovm.txt", "7 9|1,2,3| Over there\n");
  load_continent_map_lists();
  current_map_index = 0;

  add_map_mark_at(100, 200, "Near");
  click_at(inset_x(), inset_y());
  ASSERT_EQ(map_window_shows_continent(), 1);
  // The right half of the continent picture is the other map.
  const map_view_rects& v = map_view_layout;
  click_at(v.map_left + (v.map_right - v.map_left) * 3 / 4, (v.map_top + v.map_bottom) / 2);
  EXPECT_EQ(map_window_shows_continent(), 0);
  ASSERT_NE(other_map_picture, TEXTURE_NONE);
  EXPECT_STREQ(texture_handles[other_map_picture].name, "./maps/other");
  EXPECT_EQ(other_map_width, 8);
  EXPECT_EQ(other_map_height, 16);
  ASSERT_EQ(other_map_mark_count, 1);
  EXPECT_STREQ(other_map_marks[0].text, "Over there");
  // On another map's view clicks place and delete nothing.
  click_at(cell_x(100), cell_y(200), CLICK_FLAG_RIGHT | KMOD_LCTRL);
  click_at(cell_x(100), cell_y(200), CLICK_FLAG_RIGHT);
  EXPECT_EQ(pending_mark_active, 0);
  EXPECT_EQ(map_marks[0].x, 100);

  // Back to the current map by the switch square (twice: continent, then map view).
  click_at(inset_x(), inset_y());
  EXPECT_EQ(other_map_picture, TEXTURE_NONE);
  click_at(inset_x(), inset_y());
  EXPECT_EQ(map_window_shows_continent(), 0);
  // The current map's own rectangle leaves the continent view without another map.
  click_at(inset_x(), inset_y());
  click_at(v.map_left + (v.map_right - v.map_left) / 4, (v.map_top + v.map_bottom) / 2);
  EXPECT_EQ(map_window_shows_continent(), 0);
  EXPECT_EQ(other_map_picture, TEXTURE_NONE);

  // Ctrl and a right click deletes the nearest mark; it is gone from the file too.
  click_at(cell_x(101), cell_y(201), CLICK_FLAG_RIGHT | KMOD_LCTRL);
  EXPECT_EQ(map_mark_count, 0);
  EXPECT_EQ(orvane_test::read_file(std::string(server_config_dir()) + "maps/home.ovm.txt"), "");
}

}  // namespace

// The map window's view: the continent and map lists with their line rules, the layout of
// the two squares, opening the view, mouse points to cells, marks added and deleted (with
// the filter and server marks), and under Xvfb the local and continent views drawn from the
// demo data, checked by pixels.
#include "ui/map_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "chat/text_buffer.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/extensions.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "world/map.h"
#include "world/map_marks.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

namespace {

// Where the view draws a cell of a 64 x 64 map (integer mapping of the square).
void point_of(int x, int y, int* sx, int* sy) {
  const map_view_rects& v = map_view_layout;
  // A map tile is six cells wide, so 64 tiles make 384 cells a side. With the 552 pixel square at
  // left 161 and bottom 552, cell (100, 200) lands on (304, 265): 100 * 552 / 384 = 143 and 200 *
  // 552 / 384 = 287, both rounded down. The half-cell terms are 552 / 768 = 0 at this size. Window
  // y grows downwards and map y upwards, hence the subtraction from the bottom.
  const int W = v.map_right - v.map_left, H = v.map_bottom - v.map_top;
  *sx = x * W / 384 + v.map_left + W / 768;
  *sy = v.map_bottom - y * H / 384 - H / 768;
}

// An index below zero means that no line has been written yet. That case and a line without text
// both give an empty string, so callers can search the result without a null check.
std::string newest_console_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return text_buffer[last_text_line].text;
}

// A data folder of the test's own with the two list files (either may be left out).
class MapLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initialiser runs once per process, so the strings are set up for the first test
    // that needs them and shared by the later ones.
    static bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    // The trailing slash matters because file names are appended directly to this path, both by
    // write() and through data_dir.
    data = orvane_test::make_scratch_dir("map_lists") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
  }
  // The lists and data_dir are globals, so they are put back here; otherwise the next test would
  // start with this test's lists and folder.
  void TearDown() override {
    cleanup_mapinfo();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  void write(const std::string& name, const std::string& text) { orvane_test::write_file(data + name, text); }
  std::string data;
};

// Continent numbers are positions among the accepted lines. Ostrakand has a third word and is
// dropped, so Vallmere is 0 and Isla is 1, and the map lines below must resolve to those numbers.
// The comment after Isla's two words is cut off before the words are counted.
TEST_F(MapLists, LinesAreTakenOrSkippedByTheirFields) {
  write("continfo.lst",
        "# continents\n"
        "Vallmere ./maps/vallmere\n"
        "Ostrakand ./maps/ostrakand extra\n"
        "Isla ./maps/isla   # a comment after the words\n"
        "\n"
        "Lonely\n");
  std::string maps =
      "Vallmere 10 20 30 40 ./maps/a.ovm snow\n"
      "isla 1 2 3 4 ./maps/b.ovm\n"
      "Atlantis 1 2 3 4 ./maps/c.ovm\n"
      "Vallmere 1 2 3 4\n"
      "Vallmere 5 6 7 8 ./maps/d.ovm fog\n"
      "# Vallmere 1 2 3 4 ./maps/e.ovm\n"
      "Vallmere 1 2 3 4 ./maps/f.ovm LAVA # hot\n";
  // These lines follow four accepted ones, so grown0 sits at index 4 and grownN at 4 + N. That is
  // where the later checks get 14 for grown10 and 48 for grown44.
  for (int i = 0; i < 45; ++i) maps += "Isla 0 0 512 512 ./maps/grown" + std::to_string(i) + ".ovm\n";
  write("mapinfo.lst", maps);
  orvane_test::LogWatch log;
  load_continent_map_lists();
  EXPECT_TRUE(log.has("Using file defined continent overview maps: count 2"));

  ASSERT_EQ(cont_overview_count, 2) << "a line of three words or one word is skipped";
  EXPECT_STREQ(cont_overview_maps[0].name, "Vallmere");
  EXPECT_STREQ(cont_overview_maps[0].file, "./maps/vallmere");
  EXPECT_STREQ(cont_overview_maps[1].name, "Isla");

  struct expected {
    const char* name;
    int continent, x1, y1, x2, y2, weather;
  };
  // The weather words match in any case: "snow" gives 2 and "LAVA" gives 6. The unknown "fog"
  // gives 0, the same as no word at all, and its line is still kept.
  const expected want[] = {
      {"./maps/a.ovm", 0, 10, 20, 30, 40, 2},
      {"./maps/b.ovm", 1, 1, 2, 3, 4, 0},  // six fields: no weather; the continent in any case
      {"./maps/d.ovm", 0, 5, 6, 7, 8, 0},  // a weather word outside the table
      {"./maps/f.ovm", 0, 1, 2, 3, 4, 6},
  };
  ASSERT_EQ(continent_map_count, 4 + 45) << "unknown continents and short lines are skipped";
  for (int i = 0; i < 4; ++i) {
    const continent_map_entry& m = continent_maps[i];
    EXPECT_STREQ(m.name, want[i].name);
    EXPECT_EQ(m.continent, want[i].continent) << m.name;
    EXPECT_EQ(m.x1, want[i].x1);
    EXPECT_EQ(m.y1, want[i].y1);
    EXPECT_EQ(m.x2, want[i].x2);
    EXPECT_EQ(m.y2, want[i].y2);
    EXPECT_EQ(m.weather_kind, want[i].weather) << m.name;
  }
  EXPECT_STREQ(continent_maps[48].name, "./maps/grown44.ovm");
  // The entry after the last map has to exist and have a null name, so a walk over the array can
  // stop on the name without knowing the count of 49.
  EXPECT_EQ(continent_maps[49].name, nullptr) << "the list ends with an entry without a name";

  EXPECT_EQ(find_map_index_by_file("./maps/b.ovm"), 1);
  EXPECT_EQ(find_map_index_by_file("./maps/grown10.ovm"), 14);
  EXPECT_EQ(find_map_index_by_file("maps/b.ovm"), -1) << "names match exactly";
  EXPECT_EQ(find_map_index_by_file("./maps/c.ovm"), -1);
  EXPECT_EQ(find_map_index_by_file(nullptr), -1);

  orvane_test::LogWatch cleanup;
  cleanup_mapinfo();
  EXPECT_TRUE(cleanup.has("cont_overview_maps[]"));
  EXPECT_TRUE(cleanup.has("continent_maps[]"));
  // After the cleanup the array pointer is null, and the lookup that follows must cope with that
  // by answering -1 instead of reading the list.
  EXPECT_EQ(continent_maps, nullptr);
  EXPECT_EQ(cont_overview_count, 0);
  EXPECT_EQ(find_map_index_by_file("./maps/a.ovm"), -1);
}

// Neither list file is written. The continents then come from a built-in pair, while the maps have
// no built-in substitute and the failure is logged.
TEST_F(MapLists, MissingFilesFallBack) {
  orvane_test::LogWatch log;
  load_continent_map_lists();
  EXPECT_TRUE(log.has("Using hardwired continent overview maps: 2"));
  EXPECT_TRUE(log.has("Error: Can't open file \"mapinfo.lst\": No such file or directory")) << log.text();
  ASSERT_EQ(cont_overview_count, 2);
  EXPECT_STREQ(cont_overview_maps[0].name, "Vallmere");
  EXPECT_STREQ(cont_overview_maps[1].file, "./maps/ostrakand");
  EXPECT_EQ(continent_map_count, 0);
  // Even with no maps loaded the array is allocated and holds its end entry, so code that walks it
  // by name stops at once. A null pointer is the state after cleanup_mapinfo(), not after a failed
  // load.
  ASSERT_NE(continent_maps, nullptr);
  EXPECT_EQ(continent_maps[0].name, nullptr);
}

// The view laid out for a window, with its own texture cache for the pictures.
class MapView : public MapLists {
 protected:
  void SetUp() override {
    // The base goes first because it points data_dir at the scratch folder, which the file lookups
    // below depend on. The cache is set up before the texture system, and TearDown releases the
    // two in the opposite order.
    MapLists::SetUp();
    init_zip_table();
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    init_text_buffer();
    window_width = 800;
    window_height = 600;
    hud_strip_width = 64;
    hud_strip_height = 48;
    effective_ui_scale = 1.0f;
    map_width = map_height = 64;
    map_mark_count = 0;
    mark_filter_active = 0;
    mark_filter_text[0] = 0;
    mark_colour = {0, 255, 0};
    pending_mark_active = 0;
    current_map_index = -1;
    map_picture = continent_picture = paper_texture = other_map_picture = TEXTURE_NONE;
    shown_continent = -1;
    layout_map_view();
  }
  // Texture handles refer to entries of the cache freed below, so the globals holding them are
  // cleared too. A handle left over would name an entry of a cache that is gone when the next test
  // starts.
  void TearDown() override {
    map_width = map_height = 0;
    effective_ui_scale = 1.0f;  // the window tests read it
    current_map_file_name[0] = 0;
    map_picture = continent_picture = paper_texture = other_map_picture = TEXTURE_NONE;
    shown_continent = -1;
    cleanup_text_buffers();
    free_texture_cache();
    cache_delete(cache_system);
    clear_zip_archives();
    MapLists::TearDown();
  }
};

TEST_F(MapView, LayoutBesideTheHudStrips) {
  struct layout_case {
    int width, height, strip_w, strip_h;
    map_view_rects want;
  };
  // The inset is a quarter of the square's side, so both together are 5/4 of it wide. The side is
  // the smaller of the free height and 4/5 of the free width. For 600 x 800 that is 536 * 4 / 5 =
  // 428, the inset takes 107, and the top is (752 - 428) / 2 = 162.
  const layout_case cases[] = {
      // aw 736, ah 552: size 552, left (736 - 690) / 2 = 23, top 0.
      {800, 600, 64, 48, {23, 161, 0, 138, 161, 713, 0, 552}},
      // A tall window: aw 536, ah 752: size 428 by the width, centred vertically.
      {600, 800, 64, 48, {0, 107, 162, 269, 107, 535, 162, 590}},
      // aw 1216, ah 975: size 972 by the width, left (1216 - 1215) / 2 = 0, top 1.
      {1280, 1024, 64, 49, {0, 243, 1, 244, 243, 1215, 1, 973}},
  };
  for (const layout_case& c : cases) {
    window_width = c.width;
    window_height = c.height;
    hud_strip_width = c.strip_w;
    hud_strip_height = c.strip_h;
    // The scale is varied to show that the layout copies it into map_view_scale while the
    // rectangles, given in window pixels, do not change with it.
    effective_ui_scale = 1.5f;
    layout_map_view();
    const map_view_rects& v = map_view_layout;
    const int got[] = {v.inset_left, v.inset_right, v.inset_top, v.inset_bottom,
                       v.map_left,  v.map_right,  v.map_top,  v.map_bottom};
    // Both sides are flattened in the same field order, so the field number in a failure message
    // is an index into these arrays: 0 to 3 for the inset, 4 to 7 for the square.
    const int want[] = {c.want.inset_left, c.want.inset_right, c.want.inset_top, c.want.inset_bottom,
                        c.want.map_left,   c.want.map_right,   c.want.map_top,   c.want.map_bottom};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << c.width << "x" << c.height << " field " << i;
    EXPECT_FLOAT_EQ(map_view_scale, 1.5f);
  }
}

// The picture's name is the map's file name without its extension, so away.ovm finds
// maps/away.bmp. The home map is listed but has no picture, which is the first refusal tested.
TEST_F(MapView, OpensOnlyForAListedPicture) {
  write("continfo.lst", "Vallmere ./maps/vallmere\nIsla ./maps/isla\n");
  write("mapinfo.lst", "Vallmere 0 0 512 512 ./maps/home.ovm\nIsla 0 0 512 512 ./maps/away.ovm\n");
  std::filesystem::create_directories(data + "maps");
  write("maps/away.bmp", "a picture is only looked for here, not read");
  load_continent_map_lists();

  strcpy_capped(current_map_file_name, "./maps/home.ovm", sizeof(current_map_file_name));
  current_map_index = 0;
  EXPECT_EQ(open_current_map_view(), 0);
  EXPECT_EQ(map_picture, TEXTURE_NONE);
  EXPECT_NE(newest_console_line().find("There is no map for this place."), std::string::npos);
  // A refused opening must leave the continent untouched, so -1 from SetUp is still there although
  // the home map belongs to continent 0.
  EXPECT_EQ(shown_continent, -1);

  strcpy_capped(current_map_file_name, "./maps/away.ovm", sizeof(current_map_file_name));
  current_map_index = 1;
  window_width = 1024;
  window_height = 768;
  EXPECT_EQ(open_current_map_view(), 1);
  ASSERT_NE(map_picture, TEXTURE_NONE);
  EXPECT_STREQ(texture_handles[map_picture].name, "./maps/away");
  ASSERT_NE(continent_picture, TEXTURE_NONE);
  EXPECT_STREQ(texture_handles[continent_picture].name, "./maps/isla");
  EXPECT_EQ(texture_handles[continent_picture].type, uint32_t(TEXTURE_PICTURE));
  EXPECT_EQ(shown_continent, 1);
  // The window was resized after SetUp had laid out the view. At 1024 x 768 the free area is 960 x
  // 720 and the height decides, so the square ends at 720; a stale layout would still say 552.
  EXPECT_EQ(map_view_layout.map_bottom, 768 - 48) << "laid out for the window of the moment";

  // A map that is not listed keeps the continent shown last.
  current_map_index = -1;
  // The current file name still points at the away map, so its picture is found even without an
  // index. Only the continent has nothing to be looked up from, and the earlier 1 stays.
  EXPECT_EQ(open_current_map_view(), 1);
  EXPECT_EQ(shown_continent, 1);

  // With no maps listed at all the view never opens.
  cleanup_mapinfo();
  write("mapinfo.lst", "# nothing\n");
  load_continent_map_lists();
  // The picture file and the current file name are unchanged from the successful opening, so this
  // refusal comes from the empty map list alone.
  EXPECT_EQ(open_current_map_view(), 0);
  EXPECT_NE(newest_console_line().find("There is no map for this place."), std::string::npos);
}

// Converting a pixel to a cell rounds down, so it does not exactly undo point_of(). Cell (100,
// 200) is drawn at (304, 265), and that pixel reads back as x = 143 * 384 / 552 = 99 and y = 384 -
// 384 * 265 / 552 - 1 = 199.
TEST_F(MapView, WindowPointsToCells) {
  struct point_case {
    int mx, my;
    int inside, cx, cy;
  };
  // The square spans x 161..712 and y 0..551 for 384 cells a side; its top is the far edge.
  const point_case cases[] = {
      {161, 0, 1, 0, 383},   {712, 551, 1, 383, 0}, {304, 265, 1, 99, 199},
      {713, 10, 0, 0, 0},    {300, 552, 0, 0, 0},   {160, 10, 0, 0, 0},
  };
  for (const point_case& c : cases) {
    // The value -7 can't result from a conversion, so finding it afterwards shows that a point
    // outside the square leaves the caller's variables alone.
    int cx = -7, cy = -7;
    EXPECT_EQ(map_window_point_to_cell(c.mx, c.my, &cx, &cy), c.inside) << c.mx << "," << c.my;
    if (c.inside) {
      EXPECT_EQ(cx, c.cx) << c.mx << "," << c.my;
      EXPECT_EQ(cy, c.cy) << c.mx << "," << c.my;
    } else {
      EXPECT_EQ(cx, -7);
    }
  }
  int cx, cy;
  // The last two arguments replace the loaded map's size in tiles. Here 32 x 16 tiles give 192 x
  // 96 cells, so x is 143 * 192 / 552 = 49 and y is 96 - 46 - 1 = 49.
  EXPECT_EQ(map_window_point_to_cell_sized(304, 265, &cx, &cy, 32, 16), 1);
  EXPECT_EQ(cx, 49);
  EXPECT_EQ(cy, 3 * 16 * 2 - 3 * 16 * 2 * 265 / 552 - 1);
  map_width = 0;
  EXPECT_EQ(map_window_point_to_cell(304, 265, &cx, &cy), 0) << "no map loaded";

  map_width = 64;
  // The same pixel as above must give the same cell, since the pending mark is placed through the
  // mouse position. For the second try x = 20 lies left of the square, which starts at 161.
  mouse_x = 304;
  mouse_y = 265;
  begin_map_mark_at_cursor();
  EXPECT_EQ(pending_mark_active, 1);
  EXPECT_EQ(pending_mark_x, 99);
  EXPECT_EQ(pending_mark_y, 199);
  pending_mark_active = 0;
  mouse_x = 20;
  begin_map_mark_at_cursor();
  EXPECT_EQ(pending_mark_active, 0) << "outside the square nothing is placed";
}

TEST_F(MapView, MarksAreAddedInsideTheMapUpToTheLimit) {
  struct add_case {
    int x, y, added;
  };
  // Valid cells run from 0 to 383 on both axes. Each bound is tested just outside and on the last
  // valid value, one axis at a time, so a missing check on either axis shows up.
  const add_case cases[] = {{-1, 5, 0}, {5, -1, 0}, {384, 5, 0}, {5, 384, 0}, {383, 383, 1}, {0, 0, 1}};
  mark_colour = {255, 10, 20};
  for (const add_case& c : cases) EXPECT_EQ(add_map_mark_at(c.x, c.y, "Bank   "), c.added) << c.x << "," << c.y;
  ASSERT_EQ(map_mark_count, 2);
  const map_mark& m = map_marks[0];
  EXPECT_EQ(m.x, 383);
  EXPECT_EQ(m.y, 383);
  EXPECT_STREQ(m.text, "Bank") << "trailing blanks are stripped";
  EXPECT_EQ(m.server_side, 0);
  EXPECT_EQ(m.server_id, -1);
  EXPECT_EQ(m.r, 255);
  EXPECT_EQ(m.g, 10);
  EXPECT_EQ(m.b, 20);
  // A null text is accepted and stored as an empty one, so a mark's text can be read as a string
  // afterwards.
  EXPECT_EQ(add_map_mark_at(7, 7, nullptr), 1);
  EXPECT_STREQ(map_marks[2].text, "");

  std::string long_text(600, 'x');
  EXPECT_EQ(add_map_mark_at(8, 8, long_text.c_str()), 1);
  // The text is cut to the buffer's size less one, which leaves room for the terminating zero. An
  // overlong text shortens the mark; it does not make the call fail.
  EXPECT_EQ(strlen(map_marks[3].text), size_t(MAP_MARK_TEXT_SIZE - 1));

  while (map_mark_count < MAX_USER_MAP_MARKS) ASSERT_EQ(add_map_mark_at(1, 1, "filler"), 1);
  // At the limit the call refuses, tells the player on the console and leaves the count as it was,
  // so nothing is written past the last user mark.
  EXPECT_EQ(add_map_mark_at(2, 2, "one too many"), 0);
  EXPECT_EQ(map_mark_count, MAX_USER_MAP_MARKS);
  EXPECT_NE(newest_console_line().find("Maximum number of mapmarks reached."), std::string::npos);
  EXPECT_EQ(add_map_mark_here("no actor"), 0) << "without your actor there is no position";
}

TEST_F(MapView, AMarkHereGoesOnYourActorsCell) {
  your_actor_id = 7;
  // The position arguments 6.0 and 17.0 differ from the tile fields set below, 12 and 34. The mark
  // must take the tile fields, so mixing up the two would show in the result.
  actor_record* you = create_actor_record(7, 0, 6.0, 17.0, 0.0, 0.0f, 1.0f);
  you->tile_x = 12;
  you->tile_y = 34;
  add_actor_to_registry(you, nullptr);
  refresh_your_actor();
  EXPECT_EQ(add_map_mark_here("Home"), 1);
  // The actor is removed before the ASSERT, which returns from the test when it fails; a later
  // clean-up would then be skipped and leave the actor to the following tests.
  destroy_all_actors();
  your_actor_id = -1;
  ASSERT_EQ(map_mark_count, 1);
  EXPECT_EQ(map_marks[0].x, 12);
  EXPECT_EQ(map_marks[0].y, 34);
  EXPECT_STREQ(map_marks[0].text, "Home");
  // One mark is stored, far from the limit, so the refusal can only come from the missing actor.
  EXPECT_EQ(add_map_mark_here("gone"), 0) << "without your actor there is no position";
}

TEST_F(MapView, TheNearestMarkUnderTheMouseIsDeleted) {
  // Every deletion saves the marks and reads them back, so they are found by their text.
  strcpy_capped(current_map_file_name, "./maps/view.ovm", sizeof(current_map_file_name));
  make_dir_chain(server_config_dir(), 0);
  // A mark file left by an earlier run would be mixed into what is read back after a deletion, so
  // it is removed first. The folder is made beforehand because the marks are saved below it.
  remove((std::string(server_config_dir()) + "maps/view.ovm.txt").c_str());
  // A deleted mark is flagged by a negative x and may still sit in the array with its text, so
  // comparing the text alone would report it as present.
  auto present = [](const char* text) {
    for (int i = 0; i < map_mark_count; ++i)
      if (map_marks[i].x >= 0 && strcmp(map_marks[i].text, text) == 0) return true;
    return false;
  };
  auto mouse_on = [](int x, int y) { point_of(x, y, &mouse_x, &mouse_y); };

  // The reach is a tenth of the square, about 55 pixels. From the mouse on Bank, Forge is 30 cells
  // or 43 pixels away and can be deleted next; Gate is 288 pixels away in x alone and must survive
  // the third call.
  add_map_mark_at(100, 200, "Bank");
  add_map_mark_at(130, 200, "Forge");
  add_map_mark_at(300, 10, "Gate");
  mouse_on(100, 200);
  delete_nearest_map_mark();
  EXPECT_FALSE(present("Bank"));
  EXPECT_TRUE(present("Forge")) << "farther than the nearest";
  // Deleted marks are not candidates; the next nearest within reach goes.
  delete_nearest_map_mark();
  EXPECT_FALSE(present("Forge"));
  delete_nearest_map_mark();
  EXPECT_TRUE(present("Gate")) << "beyond a tenth of the square";

  // Of two marks equally near, the later one.
  add_map_mark_at(50, 50, "one");
  add_map_mark_at(50, 50, "two");
  mouse_on(50, 50);
  delete_nearest_map_mark();
  EXPECT_TRUE(present("one"));
  EXPECT_FALSE(present("two"));

  // The filter: an empty filter text passes every mark with a text, none without, so the
  // mark without a text under the mouse is passed over for the one beside it.
  add_map_mark_at(60, 60, "");
  // Four cells are about 6 pixels, well within reach. "one" at (50, 50) also passes the empty
  // filter but lies farther off, so Well is the expected choice.
  add_map_mark_at(64, 60, "Well");
  mouse_on(60, 60);
  mark_filter_active = 1;
  delete_nearest_map_mark();
  EXPECT_FALSE(present("Well"));
  strcpy_capped(mark_filter_text, "ON", sizeof(mark_filter_text));
  mouse_on(50, 50);
  delete_nearest_map_mark();
  EXPECT_FALSE(present("one")) << "'one' holds 'ON' in another case";
  mark_filter_active = 0;

  // Outside the square nothing happens; its edges are inside.
  add_map_mark_at(0, 383, "Corner");
  mouse_x = map_view_layout.map_left - 1;
  mouse_y = map_view_layout.map_top;
  delete_nearest_map_mark();
  EXPECT_TRUE(present("Corner"));
  mouse_x = map_view_layout.map_left;
  delete_nearest_map_mark();
  EXPECT_FALSE(present("Corner"));

  // A server mark also leaves the server marks.
  reset_server_marks();
  server_mark tower{};
  tower.id = 7;
  tower.x = 200;
  tower.y = 100;
  // The server mark carries the name of the current map, which ties it to the map being shown; the
  // ASSERT below confirms that it has joined the visible marks before its deletion is tested.
  strcpy_capped(tower.map_name, current_map_file_name, sizeof(tower.map_name));
  strcpy_capped(tower.text, "Tower", sizeof(tower.text));
  add_server_mark(tower);
  ASSERT_TRUE(present("Tower"));
  mouse_on(200, 100);
  delete_nearest_map_mark();
  EXPECT_FALSE(present("Tower"));
  EXPECT_EQ(hash_table_find(server_marks, 7), nullptr);
  // The pointer is cleared after the table is destroyed so that later code sees no table instead
  // of freed memory.
  destroy_hash_table(server_marks);
  server_marks = nullptr;
}

// ---- drawn under Xvfb from the demo data ----

struct rgb {
  int r, g, b;
};

rgb pixel(int x, int y) {
  unsigned char p[3] = {0, 0, 0};
  glReadBuffer(GL_BACK);
  // OpenGL counts rows from the bottom and the tests count from the top, so y = 0 reads row 599 of
  // a 600 pixel window. The back buffer is read because frame() draws without swapping.
  glReadPixels(x, window_height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

bool near(rgb got, rgb want, int tolerance = 6) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

// Thin lines land on either side of a pixel boundary: look at the 3 x 3 block.
bool near_somewhere_around(int x, int y, rgb want, int tolerance = 6) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (near(pixel(x + dx, y + dy), want, tolerance)) return true;
  return false;
}

std::string describe(rgb p) { return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b); }

class MapViewDrawing : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be checked here
    // before any GL call is made without a window. TearDown makes the same check before undoing
    // this work.
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600
    read_gl_extensions();
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    loop_time_ms = 0;
    cache_setup_top(16);
    init_texture_system();
    legend_texture = register_texture("maps/legend.dds", TEXTURE_UI);
    load_continent_map_lists();
    strcpy_capped(current_map_file_name, "./maps/demo.ovm", sizeof(current_map_file_name));
    current_map_index = find_map_index_by_file("./maps/demo.ovm");
    map_width = map_height = 64;
    hud_x = hud_strip_width = 64;
    hud_y = hud_strip_height = 48;
    effective_ui_scale = 1.0f;
    map_mark_count = 0;
    // The mouse starts outside the window, so no map is highlighted until a test moves it.
    mouse_x = mouse_y = -100;
    map_picture = continent_picture = paper_texture = other_map_picture = TEXTURE_NONE;
    shown_continent = -1;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      path_destination = walk_destination{0, 0, 0};
      map_width = map_height = 0;
      current_map_index = -1;
      current_map_file_name[0] = 0;
      legend_texture = map_picture = continent_picture = paper_texture = other_map_picture = TEXTURE_NONE;
      shown_continent = -1;
      cleanup_mapinfo();
      free_texture_cache();
      cache_delete(cache_system);
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
    }
    GameWindowTest::TearDown();
  }
  static void frame(int local_view, int hovered) {
    // Magenta marks what the view did not paint: a pixel that is still (255, 0, 255) after the
    // draw was left alone, while black is a colour the view itself uses.
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_map_view(local_view, hovered);
    glFinish();
  }
  static void save(const char* name) {
    // The buffer assumes rows without padding. At 800 pixels a row is 2400 bytes, a multiple of 8,
    // so no pack alignment adds any. Rows arrive bottom first and are copied in reverse, using the
    // surface's own pitch for the target.
    std::vector<unsigned char> rows(static_cast<size_t>(window_width) * window_height * 3);
    glReadPixels(0, 0, window_width, window_height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, window_width, window_height, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < window_height; ++y)
      memcpy(static_cast<unsigned char*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
             rows.data() + static_cast<size_t>(window_height - 1 - y) * window_width * 3,
             static_cast<size_t>(window_width) * 3);
    SDL_SaveBMP(s, (orvane_test::test_home() + "/" + name).c_str());
    SDL_FreeSurface(s);
  }
};

TEST_F(MapViewDrawing, LocalViewShowsTheMapMarksAndTheWalkTarget) {
  ASSERT_EQ(current_map_index, 0);
  ASSERT_EQ(open_current_map_view(), 1);
  const map_view_rects& v = map_view_layout;
  ASSERT_EQ(v.map_left, 161);
  ASSERT_EQ(v.map_right, 713);

  mark_colour = {0, 255, 0};
  add_map_mark_at(192, 192, "");
  // The server mark is appended by hand, since drawing needs just the entry in map_marks. It is
  // reset first because the slot may hold data from an earlier mark.
  map_mark& server = map_marks[map_mark_count++];
  server = map_mark{};
  server.x = 60;
  server.y = 330;
  server.server_side = 1;
  server.server_id = 3;
  path_destination = walk_destination{100, 100, 1};
  frame(1, 0);
  save("map_local.bmp");

  // The square ends at 713 and the HUD strip starts at 800 - 64 = 736, so x = 725 falls in the gap
  // between them and x = 780 inside the strip.
  EXPECT_TRUE(near(pixel(725, 300), {0, 0, 0})) << "the 3D area beside the square is black: " << describe(pixel(725, 300));
  EXPECT_TRUE(near(pixel(780, 300), {255, 0, 255})) << "the HUD strip is left alone";
  // The demo map's picture: meadow green in the square's bottom-left corner (the map's
  // south-west), stones at the top left.
  const rgb corner = pixel(v.map_left + 20, v.map_bottom - 20);
  EXPECT_GT(corner.g, corner.r) << describe(corner);
  EXPECT_GT(corner.g, corner.b) << describe(corner);
  // The inset shows the continent's parchment at 0.7.
  const rgb inset = pixel(v.inset_left + 6, v.inset_top + 6);
  // The full parchment colour is about (222, 204, 160); times 0.7 it gives (155, 143, 112).
  EXPECT_TRUE(near(inset, {155, 143, 112}, 10)) << describe(inset);
  // The legend below the inset, twice its height.
  const rgb legend = pixel(v.inset_right - 6, v.inset_bottom + 2 * (v.inset_bottom - v.inset_top) - 4);
  EXPECT_GT(legend.r, 150) << describe(legend);

  // Crosses: the own mark green, the server's light blue, the walk target red; checked on
  // their upper-left arms, away from their texts.
  int x, y;
  // The lambda moves the shared x and y, which the next check then reads, so each call must come
  // right before its check. For cell (192, 192) the centre is (437, 276) and the sampled point
  // (433, 272).
  auto arm = [&](int cx, int cy) { point_of(cx, cy, &x, &y), x -= 4, y -= 4; };
  arm(192, 192);
  EXPECT_TRUE(near_somewhere_around(x, y, {0, 255, 0}, 30)) << describe(pixel(x, y));
  arm(60, 330);
  EXPECT_TRUE(near_somewhere_around(x, y, {84, 153, 255}, 30)) << describe(pixel(x, y));
  arm(100, 100);
  EXPECT_TRUE(near_somewhere_around(x, y, {255, 0, 0}, 30)) << describe(pixel(x, y));

  // Deleted and filtered marks are not drawn.
  map_marks[0].x = -1;
  frame(1, 0);
  arm(192, 192);
  EXPECT_FALSE(near_somewhere_around(x, y, {0, 255, 0}, 30));
}

TEST_F(MapViewDrawing, ContinentViewOutlinesTheMapsAndHighlightsTheOneUnderTheMouse) {
  ASSERT_EQ(open_current_map_view(), 1);
  const map_view_rects& v = map_view_layout;
  // The demo map lies at 128..384 of 512 on the continent picture.
  const int left = 128 * 552 / 512 + v.map_left;
  const int middle_y = v.map_bottom - 256 * 552 / 512;
  frame(0, 0);
  save("map_continent.bmp");
  EXPECT_TRUE(near_somewhere_around(left, middle_y, {68, 68, 68}, 8)) << describe(pixel(left, middle_y));
  // The inset is 138 pixels wide, so 69 is its centre. In this view the two pictures swap places
  // and the map's green is expected here, not the parchment.
  const rgb inset = pixel(v.inset_left + 69, v.inset_top + 69);
  EXPECT_GT(inset.g, inset.b) << "the inset shows the map picture: " << describe(inset);

  mouse_x = left + 40;
  mouse_y = middle_y;
  frame(0, 0);
  EXPECT_TRUE(near_somewhere_around(left, middle_y, {229, 229, 229}, 8)) << describe(pixel(left, middle_y));
  frame(0, 1);
  EXPECT_TRUE(near_somewhere_around(left, middle_y, {68, 68, 68}, 8)) << "no highlight while the inset is hovered";

  // The mouse is still over the map, so a highlight would be drawn if the switch were ignored. The
  // switch is a global and is set back at the end for the other tests.
  continent_map_boundaries = 0;
  frame(0, 0);
  EXPECT_FALSE(near_somewhere_around(left, middle_y, {229, 229, 229}, 8));
  continent_map_boundaries = 1;
}

TEST_F(MapViewDrawing, WithoutAContinentPictureTheParchmentStandsIn) {
  // SetUp left shown_continent at -1, so with no index there is no earlier continent to fall back
  // on. The view still opens, because the demo map's picture is found by its file name.
  current_map_index = -1;
  ASSERT_EQ(open_current_map_view(), 1);
  EXPECT_EQ(continent_picture, TEXTURE_NONE);
  frame(0, 0);
  EXPECT_NE(paper_texture, TEXTURE_NONE);
  const map_view_rects& v = map_view_layout;
  const rgb paper = pixel(v.map_left + 100, v.map_top + 100);
  EXPECT_TRUE(near(paper, {222, 204, 160}, 14)) << describe(paper);
}

}  // namespace

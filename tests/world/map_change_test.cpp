// The map change in the real game window: CHANGE_MAP from the test server loads the named map
// under the loading window with its marks; a missing map, or a name that would lead out of
// the maps folder, is told in the console and the "nomap" map stands in; without that map an
// empty map of water stands in, the console takes the screen and the connection is closed;
// the map window gives way to the game window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../tools/make_demo_data/ovm_writer.h"
#include "../render/sky_test_support.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "gfx/textures.h"
#include "hud/game_window.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "login/loading_window.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "render/bbox_tree.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "ui/managed_windows.h"
#include "ui/text_widget_fixture.h"
#include "world/map.h"
#include "world/map_marks.h"
#include "world/objects.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

namespace {

using bytes = std::vector<uint8_t>;

std::vector<std::string> console_lines_since(int mark) {
  std::vector<std::string> lines;
  for (int i = mark + 1; i <= last_text_line; ++i)
    if (text_buffer[i].text && text_buffer[i].length > 1)
      lines.emplace_back(text_buffer[i].text + 1, text_buffer[i].length - 1);
  return lines;
}

class MapChange : public text_widget_test::TextWidgetTest {
 protected:
  void SetUp() override {
    TextWidgetTest::SetUp();
    if (IsSkipped()) return;
    win_destroy(win);
    orvane_test::LogWatch logging_started;
    make_dir_chain(server_config_dir(), 0);
    data = orvane_test::make_scratch_dir("map_change") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    main_bbox_tree = alloc_empty_bbox_tree();
    init_o3d_cache();
    init_text_buffer();
    quit_requested = 0;
    set_login_name("Mapper");
    reset_server_marks();
    map_failed = 0;
    game_root_window_id = win_create("Game", -1, -1, 0, 0, window_width, window_height, WF_BOTTOM_LAYER);
    console_id = win_create("Console", -1, -1, 0, 0, window_width, window_height, WF_BOTTOM_LAYER);
    mwin_set_id(MW_CONSOLE, console_id);
    map_id = win_create("Map", -1, -1, 0, 0, window_width, window_height, WF_BOTTOM_LAYER);
    mwin_set_id(MW_MAP, map_id);
    put_map("good.ovm", demo::map_desc(4, 4));
    put_map("nomap.ovm", demo::map_desc(2, 2));
  }
  void TearDown() override {
    if (!IsSkipped()) {
      cleanup_tcp();
      close_loading_window();
      destroy_map();
      destroy_hash_table(server_marks);
      server_marks = nullptr;
      map_mark_count = 0;
      current_map_file_name[0] = 0;
      game_root_window_id = -1;
      delete_o3d_cache();
      free_bbox_tree(main_bbox_tree);
      main_bbox_tree = nullptr;
      cleanup_text_buffers();
      free_texture_cache();
      cache_delete(cache_system);
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
      change_log_level(LOG_LEVEL_INFO);
      quit_requested = 0;
    }
    TextWidgetTest::TearDown();
  }

  void put_map(const std::string& name, const demo::map_desc& map) {
    ASSERT_EQ(std::system(("mkdir -p '" + data + "maps'").c_str()), 0);
    const bytes content = demo::encode(map);
    orvane_test::write_file(data + "maps/" + name, std::string(content.begin(), content.end()));
  }

  // CHANGE_MAP as the server sends it, dispatched as the main loop does.
  void change_map(const std::string& name) {
    const bytes frame = [&] {
      bytes f = {CHANGE_MAP, static_cast<uint8_t>(name.size() + 1), static_cast<uint8_t>((name.size() + 1) >> 8)};
      f.insert(f.end(), name.begin(), name.end());
      return f;
    }();
    sync_queue* queue = nullptr;
    ASSERT_TRUE(queue_setup(&queue));
    auto* message = static_cast<queued_message*>(malloc(sizeof(queued_message)));
    message->length = static_cast<uint32_t>(frame.size());
    message->frame = static_cast<uint8_t*>(malloc(frame.size()));
    memcpy(message->frame, frame.data(), frame.size());
    queue_push(queue, message);
    dispatch_queued_messages(queue);
    queue_destroy(queue);
  }

  // The client's connection to a test server of the test's own.
  bool connect() { return server.start() && orvane_test::attach_connection_to(server); }
  static test_server::Server::Options quiet() {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }

  test_server::Server server{quiet()};
  std::string data;
  int console_id = -1;
  int map_id = -1;
};

TEST_F(MapChange, ChangeMapFromTheServerLoadsTheMapUnderTheLoadingWindowWithItsMarks) {
  ASSERT_TRUE(connect());
  // Marks saved in an earlier session, and a server mark of this map and one of another.
  ASSERT_EQ(make_dir_chain((std::string(server_config_dir()) + "maps/").c_str(), 0), 1);
  orvane_test::write_file(std::string(server_config_dir()) + "maps/good.ovm.txt", "3 4|255,0,0| Well\n");
  orvane_test::write_file(std::string(server_config_dir()) + "servermarks_mapper.dat",
                          "5 10 11 ./maps/good.ovm Tower\n6 1 1 ./maps/other.ovm Elsewhere\n");
  load_server_marks();
  win_show(map_id);

  // Verbose: the loader's debug mark would otherwise drop the lines of a load without faults.
  change_log_level(LOG_LEVEL_DEBUG_VERBOSE);
  orvane_test::LogWatch log;
  recorder.clear();
  // The server names the map without "./"; the client puts it in front.
  ASSERT_TRUE(server.send(CHANGE_MAP, bytes{'m', 'a', 'p', 's', '/', 'g', 'o', 'o', 'd', '.', 'o', 'v', 'm'}));
  sync_queue* queue = nullptr;
  ASSERT_TRUE(queue_setup(&queue));
  for (int tries = 0; tries < 50 && queue_isempty(queue); ++tries) get_connection().receive_step(queue, 100);
  dispatch_queued_messages(queue);
  queue_destroy(queue);

  EXPECT_STREQ(current_map_file_name, "./maps/good.ovm");
  EXPECT_EQ(map_loaded, 1);
  EXPECT_EQ(map_failed, 0);
  EXPECT_EQ(map_width, 4);
  EXPECT_EQ(pf_node_count, size_t(24 * 24)) << "a path-finder node for every cell";
  // The loading window drew each step at once, ending full, and is gone afterwards.
  EXPECT_NE(recorder.text().find("Loading map"), std::string::npos) << recorder.text();
  EXPECT_NE(recorder.text().find("Done"), std::string::npos);
  EXPECT_TRUE(log.has("Loading map (0%)")) << log.text();
  EXPECT_TRUE(log.has("Done (100%)"));
  EXPECT_EQ(loading_window_id, -1);
  EXPECT_EQ(quit_requested, 0);
  EXPECT_TRUE(server.connected());

  ASSERT_EQ(map_mark_count, 2) << "the own mark, then the server mark of this map";
  EXPECT_EQ(map_marks[0].x, 3);
  EXPECT_EQ(map_marks[0].r, 255);
  EXPECT_STREQ(map_marks[0].text, "Well");
  EXPECT_EQ(map_marks[1].server_side, 1);
  EXPECT_EQ(map_marks[1].server_id, 5);
  EXPECT_STREQ(map_marks[1].text, "Tower");
  // The map window gives way to the game window.
  EXPECT_FALSE(win_is_shown(map_id));
  EXPECT_TRUE(win_is_shown(game_root_window_id));
}

TEST_F(MapChange, MissingMapsAndNamesOutsideTheMapsFolderFallBackToNomap) {
  // Names as the server sends them; the client puts "./" in front unless they start so.
  struct name_case {
    std::string name;
    bool refused;  // by its name, before any file is looked for
  } cases[] = {
      {"maps/missing.ovm", false},
      {"maps/../maps/good.ovm", true},
      {"./maps/../good.ovm", true},
      {"maps/..", true},
      {"../maps/good.ovm", true},
      {"elsewhere/good.ovm", true},
      {"maps/good.txt", true},
      {"maps/sub\\..\\good.ovm", true},
      {"maps/good\n.ovm", true},
      {"maps/" + std::string(300, 'x') + ".ovm", true},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    change_map("maps/good.ovm");
    ASSERT_STREQ(current_map_file_name, "./maps/good.ovm");
    orvane_test::LogWatch log;
    const int mark = last_text_line;
    change_map(c.name);
    EXPECT_STREQ(current_map_file_name, "./maps/nomap.ovm");
    EXPECT_EQ(map_width, 2);
    EXPECT_EQ(map_failed, 0);
    EXPECT_EQ(map_loaded, 1);
    EXPECT_EQ(quit_requested, 0) << "a bad name never ends the client";
    EXPECT_EQ(log.has("Refused map name"), c.refused) << log.text();
    const std::vector<std::string> lines = console_lines_since(mark);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Unable to switch to map ./", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "the name is shown on one line";
    EXPECT_EQ(lines[1], "Using an empty map instead.");
  }
}

TEST_F(MapChange, TheMapsNameAndHeaderChooseItsSky) {
  sky_test::saved_sky_state sky;
  sky.save();
  setup_sky_resources();
  struct sky_case {
    const char* name;
    uint8_t dungeon;
    int mode;
    float fog_red;  // 0-255
  } cases[] = {
      {"fields.ovm", 0, SKY_OUTDOOR, -1},
      {"cave.ovm", 1, SKY_NONE, 0},
      {"underworld_cave.ovm", 1, SKY_UNDERWORLD, 33},
      {"underworld.ovm", 0, SKY_UNDERWORLD, 33},
  };
  for (const sky_case& c : cases) {
    SCOPED_TRACE(c.name);
    demo::map_desc map(4, 4);
    map.dungeon = c.dungeon;
    put_map(c.name, map);
    sky_fog_colour[0] = -1.0f;
    change_map(std::string("maps/") + c.name);
    ASSERT_EQ(std::string(current_map_file_name), std::string("./maps/") + c.name);
    EXPECT_EQ(sky_mode, c.mode);
    if (c.fog_red >= 0) EXPECT_FLOAT_EQ(sky_fog_colour[0], c.fog_red / 255.0f) << "refreshed for the new map";
    if (c.mode == SKY_UNDERWORLD) {
      EXPECT_FLOAT_EQ(sky_colour_dome.colours[0], 230.0f / 255) << "the red horizon";
      EXPECT_FLOAT_EQ(sky_colour_dome.colours[2 * 24 * 4 + 3], 0.8f) << "ring 2";
      EXPECT_FLOAT_EQ(sky_colour_dome.colours[312 * 4 + 3], 0.0f) << "the top";
    }
  }
  free_skybox();
  sky.restore();
}

TEST_F(MapChange, WithoutTheNomapMapAnEmptyMapStandsInAndTheConsoleTakesTheScreen) {
  ASSERT_TRUE(connect());
  ASSERT_EQ(remove((data + "maps/nomap.ovm").c_str()), 0);
  win_show(game_root_window_id);

  orvane_test::LogWatch log;
  change_map("maps/missing.ovm");
  EXPECT_EQ(map_failed, 1);
  EXPECT_EQ(map_loaded, 1);
  EXPECT_STREQ(current_map_file_name, "./maps/nomap.ovm");
  ASSERT_EQ(map_width, 256);
  ASSERT_EQ(map_height, 256);
  EXPECT_EQ(map_is_dungeon, 0);
  for (int cell : {0, 700, 1535}) {
    EXPECT_EQ(cell_is_walkable(cell, cell), 0);
    EXPECT_EQ(tile_at_cell(cell, cell), 0) << "water";
  }
  EXPECT_EQ(pf_node_count, size_t(1536 * 1536));
  EXPECT_TRUE(log.has("Unable to switch to map ./maps/nomap.ovm!")) << log.text();
  EXPECT_EQ(loading_window_id, -1) << "no loading window is left over the console";
  EXPECT_TRUE(win_is_shown(console_id));
  EXPECT_FALSE(win_is_shown(game_root_window_id));
  EXPECT_TRUE(server.wait_for_disconnect(5000)) << "the connection was closed";
  EXPECT_EQ(quit_requested, 0);

  // A later map change that works leaves the failed state.
  change_map("maps/good.ovm");
  EXPECT_EQ(map_failed, 0);
  EXPECT_EQ(map_width, 4);
}

}  // namespace

// The weather's server messages through the test server and the client's connection:
// START_RAIN with one, two and three bytes (seconds, intensity, kind), STOP_RAIN with and
// without its kind and whatever `show_weather` says, and THUNDER with draws from the
// weather's seeded source; then the demo world's weather: the shower a minute after log-in
// and the "#demo" weather words.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/main_loop.h"
#include "core/queue.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "render/camera.h"
#include "render/sky_definitions.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "ui/map_window.h"
#include "world/map.h"
#include "world/tile_map.h"
#include "world/weather.h"

namespace {

using bytes = std::vector<uint8_t>;

// The weather, map and camera values are globals shared with other tests, so the fixture saves
// them before changing them and restores them afterwards. Each test gets its own server,
// connection and queue.
class WeatherMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_width = map_width;
    saved_height = map_height;
    saved_show = show_weather;
    saved_map = current_map_index;
    saved_delay = skybox_update_delay;
    saved_camera[0] = camera_x;
    saved_camera[1] = camera_y;
    map_width = map_height = 64;  // centre (96, 96)
    current_map_index = -1;       // not listed: its weather is rain
    skybox_update_delay = 0;
    // The camera globals hold the negated position: the thunder test expects strikes around (90,
    // 100).
    camera_x = -90.0f;
    camera_y = -100.0f;
    clear_weather();
    lightning_definition_count = 1;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
  }
  void TearDown() override {
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    clear_weather();
    lightning_definition_count = 0;
    map_width = saved_width;
    map_height = saved_height;
    show_weather = saved_show;
    current_map_index = saved_map;
    skybox_update_delay = saved_delay;
    camera_x = saved_camera[0];
    camera_y = saved_camera[1];
  }
  // The server sends the frame; the client reads and dispatches it as the main loop does.
  void arrive(uint8_t type, const bytes& payload) {
    server.send(type, payload);
    ASSERT_EQ(orvane_test::receive_frames(queue, 1), 1u);
    dispatch_queued_messages(queue);
  }
  // Static because it is called in the initialiser of the server member, before SetUp has run.
  static test_server::Server::Options quiet() {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }

  test_server::Server server{quiet()};
  sync_queue* queue = nullptr;
  int saved_width = 0, saved_height = 0, saved_show = 1, saved_map = -1, saved_delay = 0;
  float saved_camera[2] = {};
};

TEST_F(WeatherMessages, StartRainTakesItsSecondsIntensityAndKind) {
  struct rain_case {
    const char* name;
    bytes payload;
    int show;
    int kind;  // 0: the area stays free
    // The rate is the target intensity divided by the duration in milliseconds. The duration is
    // seconds * 1000 + 1, so 10 seconds give 10001 and 0 seconds still give 1, which keeps the
    // division valid.
    float rate;  // intensity a ms
    int remaining;
  };
  const rain_case cases[] = {
      {"seconds only: full rain of the map's kind", {10}, 1, 1, 1.0f / 10001, 10001},
      {"intensity byte 0 gives 0.1", {0, 0}, 1, 1, 0.1f, 1},
      {"intensity byte 255 gives 1.0", {0, 255}, 1, 1, 1.0f, 1},
      {"a kind byte", {2, 255, 2}, 1, 2, 1.0f / 2001, 2001},
      {"a kind byte above 9 falls back to the map's", {0, 255, 10}, 1, 1, 1.0f, 1},
      {"without show_weather nothing starts", {5}, 0, 0, 0.0f, 0},
  };
  for (const rain_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frees the area left by the previous case; otherwise the last case, which expects a free
    // area, would find the old rain.
    clear_weather();
    show_weather = c.show;
    arrive(15, c.payload);
    const weather_area& area = weather_areas[WEATHER_SERVER_AREA];
    EXPECT_EQ(area.kind, c.kind);
    if (!c.kind) continue;
    EXPECT_FLOAT_EQ(area.x, 96.0f);
    EXPECT_FLOAT_EQ(area.y, 96.0f);
    EXPECT_FLOAT_EQ(area.radius, 100000.0f);
    // The tolerance is wider than the gap between 1/10001 and 1/10000, so it is the check of the
    // remaining time that pins the extra millisecond.
    EXPECT_NEAR(area.rate, c.rate, 1e-7f);
    EXPECT_EQ(area.remaining, c.remaining);
  }
}

TEST_F(WeatherMessages, StopRainFadesTheAreaOutEvenWithoutShowWeather) {
  struct stop_case {
    const char* name;
    bytes payload;
    int kind;
  };
  const stop_case cases[] = {
      {"seconds only keep the map's kind", {0}, 1},
      {"a kind byte", {0, 2}, 2},
      {"a kind byte above 9", {0, 200}, 1},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    show_weather = 1;
    clear_weather();
    // Both clocks are set to the same moment, so the update at 1010 sees exactly 10 ms pass. The
    // rain has 1 ms to go at rate 1.0, and its intensity must end at 1.0, not at 10.
    loop_time_ms = 1000;
    last_weather_update = 1000;
    arrive(15, {0, 255});
    loop_time_ms = 1010;
    update_weather();
    ASSERT_FLOAT_EQ(weather_areas[0].intensity, 1.0f);
    // Switched off only after the rain has started, since a start message is ignored without it.
    // The stop must still work, or rain already falling would never end.
    show_weather = 0;
    arrive(16, c.payload);
    EXPECT_EQ(weather_areas[0].kind, c.kind);
    // Zero seconds again mean 1 ms, so full intensity falls by 1.0 a millisecond, and the update
    // at 1011 brings it to 0 and frees the area.
    EXPECT_FLOAT_EQ(weather_areas[0].rate, -1.0f);
    loop_time_ms = 1011;
    update_weather();
    EXPECT_EQ(weather_areas[0].kind, 0) << "free after one frame";
    EXPECT_FLOAT_EQ(precipitation_strength(), 0.0f);
  }
}

TEST_F(WeatherMessages, ThunderStrikesNearTheCameraWithSeededDraws) {
  show_weather = 1;
  loop_time_ms = 5000;
  seed_weather_random(11);
  // The elements of a braced list are evaluated from left to right, so r holds the draws in order.
  // Seeding again with 11 makes the message handler draw the same five numbers.
  const int r[5] = {weather_rand(), weather_rand(), weather_rand(), weather_rand(), weather_rand()};
  seed_weather_random(11);
  arrive(17, {0});
  ASSERT_EQ(pending_thunder_count, 1);
  const pending_thunder& t = pending_thunders[0];
  EXPECT_EQ(t.sound, r[0] % 5);
  // The draws are used in a fixed order: sound, x distance, x sign, y distance, y sign. A distance
  // is 50 plus 0 to 100, and an odd sign draw adds it while an even one subtracts it. Reordering
  // the draws in the handler breaks these checks.
  EXPECT_FLOAT_EQ(t.x, 90.0f + (r[1] % 101 + 50) * ((r[2] & 1) ? 1.0f : -1.0f));
  EXPECT_FLOAT_EQ(t.y, 100.0f + (r[3] % 101 + 50) * ((r[4] & 1) ? 1.0f : -1.0f));
  EXPECT_TRUE(lightning_active());
  const float dx = std::fabs(t.x - 90.0f), dy = std::fabs(t.y - 100.0f);
  EXPECT_GE(dx, 50.0f);
  EXPECT_LE(dx, 150.0f);
  EXPECT_GE(dy, 50.0f);
  EXPECT_LE(dy, 150.0f);

  show_weather = 0;
  arrive(17, {0});
  // The one thunder is still pending from the first message, so an unchanged count means that
  // nothing was added.
  EXPECT_EQ(pending_thunder_count, 1) << "no thunder without show_weather";
}

TEST_F(WeatherMessages, NoFlashOnASnowMap) {
  static char name[] = "./maps/snowy.ovm";
  // The last field, 2, is the map's weather kind, which the rain message below falls back on. The
  // second entry is blank and lies beyond the count of 1.
  continent_map_entry maps[2] = {{0, 0, 0, 10, 10, name, 2}, {}};
  continent_map_entry* saved_maps = continent_maps;
  const int saved_count = continent_map_count;
  continent_maps = maps;
  continent_map_count = 1;
  // Selects the listed snow map in place of the fixture's -1, which stands for an unlisted map
  // with rain.
  current_map_index = 0;
  show_weather = 1;
  arrive(17, {0});
  EXPECT_FALSE(lightning_active());
  EXPECT_EQ(pending_thunder_count, 0) << "and no thunder sound to come";
  arrive(15, {0});
  EXPECT_EQ(weather_areas[0].kind, 2) << "rain without a kind byte is the map's snow";
  // The table is a local array, so the global pointer must be put back before the test returns;
  // TearDown restores only the map index.
  continent_maps = saved_maps;
  continent_map_count = saved_count;
}

}  // namespace

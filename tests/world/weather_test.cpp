// The weather without GL: "./weather.xml" read from a scratch data folder (every field, every
// error text, the 20-bolt limit, includes only through the confined loader); the areas'
// fades, the weights at the camera, the haze; lightning's conditions, glow and the thunder's
// delay by distance; the gain under rain; the drops' counts, wind and box.
#include "world/weather.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "engine/logging.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "render/camera.h"
#include "render/sky_definitions.h"
#include "sound/sound.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "support/test_support.h"
#include "ui/map_window.h"
#include "world/map.h"
#include "world/particles.h"
#include "world/precipitation.h"

namespace {

using orvane_test::LogWatch;

// A scratch data folder with the texture table; the camera at a point the test chooses, a
// clock the test moves, and the weather cleared before and after.
class WeatherTest : public ::testing::Test {
 protected:
  // The globals are saved before they are changed, because they outlive the test. The data folder
  // is set before the cache, the textures and the first read of the definitions, so that this read
  // looks in the scratch folder and not in whatever folder was current.
  void SetUp() override {
    orvane_test::init_data_reading();
    // The slash matters: file names are joined to this string by plain concatenation.
    data = orvane_test::make_scratch_dir("weather") + "/";
    use_data_dir(data);
    cache_setup_top(16);
    init_texture_system();
    saved_camera[0] = camera_x;
    saved_camera[1] = camera_y;
    saved_loop_time = loop_time_ms;
    saved_sound = enable_sound;
    saved_delay = skybox_update_delay;
    saved_percentage = particles_percentage;
    saved_map_index = current_map_index;
    saved_maps = continent_maps;
    saved_map_count = continent_map_count;
    // Sound is off by default; the one test that looks at sound objects turns it on itself.
    enable_sound = 0;
    skybox_update_delay = 0;
    particles_percentage = 100;
    current_map_index = -1;
    // A fixed seed makes the random choices repeat from run to run.
    seed_weather_random(7);
    // No file: every definition zero.
    setup_weather_system();
    wind = {};
    at_ground(0.0f, 0.0f);
    set_time(10000);
    // Both timers start level with the clock, so a first frame_at(10100) is a step of exactly 100
    // ms.
    last_weather_update = last_weather_sound_check = loop_time_ms;
  }
  // The weather is cleared while the scratch folder, the texture table and the cache are still
  // there. The continent_maps pointer must go back as well: on_map_of_kind aims it at a member of
  // this fixture, which is destroyed after the test.
  void TearDown() override {
    clear_weather();
    setup_weather_system();
    camera_x = saved_camera[0];
    camera_y = saved_camera[1];
    loop_time_ms = saved_loop_time;
    enable_sound = saved_sound;
    skybox_update_delay = saved_delay;
    particles_percentage = saved_percentage;
    current_map_index = saved_map_index;
    continent_maps = saved_maps;
    continent_map_count = saved_map_count;
    free_texture_cache();
    cache_delete(cache_system);
    // cache_delete leaves the global pointing at the deleted cache, so it is set to null by hand.
    cache_system = nullptr;
    clear_zip_archives();
    use_data_dir("./");
  }
  static void use_data_dir(const std::string& dir) { strcpy_capped(data_dir, dir.c_str(), sizeof(data_dir)); }
  void put(const std::string& name, const std::string& content) {
    orvane_test::write_file(data + name, content);
  }
  // Wraps the elements in a correct header and root. Tests that need another root, a broken file
  // or a DOCTYPE write the whole file with put instead.
  void put_weather(const std::string& elements) {
    put("weather.xml", "<?xml version=\"1.0\"?>\n<weather>\n" + elements + "\n</weather>\n");
  }
  // Reads the definitions; the log lines it wrote.
  std::string load(int* result = nullptr) {
    // The watch is made before the read and lives only in this call, so the text returned belongs
    // to this read alone.
    LogWatch log;
    const int ok = setup_weather_system();
    if (result) *result = ok;
    return log.text();
  }
  // The camera centred on a ground point (the camera's own values are its negation).
  static void at_ground(float x, float y) {
    camera_x = -x;
    camera_y = -y;
  }
  static void set_time(uint32_t ms) { loop_time_ms = ms; }
  // One frame at that time.
  static void frame_at(uint32_t ms) {
    // The clock moves first, because update_weather works from loop_time_ms; the step is the time
    // since the last update.
    set_time(ms);
    update_weather();
  }
  // The map list of one map with that weather kind, and that map current.
  void on_map_of_kind(int kind) {
    // The name is a static array because the entry keeps a pointer to it after this function
    // returns. The list itself is the fixture's maps member, so a second call simply replaces the
    // first map's kind.
    static char name[] = "./maps/test.ovm";
    maps[0] = {0, 0, 0, 10, 10, name, kind};
    maps[1] = {};
    continent_maps = maps;
    continent_map_count = 1;
    current_map_index = 0;
  }

  std::string data;
  continent_map_entry maps[2] = {};
  float saved_camera[2] = {};
  uint32_t saved_loop_time = 0;
  int saved_sound = 0, saved_delay = 0, saved_percentage = 0, saved_map_index = -1;
  continent_map_entry* saved_maps = nullptr;
  int saved_map_count = 0;
};

// ---- the definitions file ----

TEST_F(WeatherTest, DefinitionsSetEveryFieldOfTheirKind) {
  // The second effect mixes upper and lower case in its element, attribute and value, leaves
  // density empty and gives one colour channel of four. The last lightning has no attributes at
  // all. None of this may count as a fault.
  put_weather(
      "<effect id=\"1\"><sprites>no</sprites><density>0.5</density><color r=\"51\" g=\"102\" b=\"153\" "
      "a=\"255\"/><size>2</size><speed>12.5</speed><wind_effect>0.25</wind_effect></effect>"
      "<EFFECT ID=\"2\"><Sprites>TRUE</Sprites><density></density><texture>textures/flake.dds</texture>"
      "<color R=\"255\"/></EFFECT>"
      "<lightning texture=\"textures/bolt.dds\" x1=\"0.5\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
      "<lightning/>");
  int ok = 0;
  const std::string logged = load(&ok);
  EXPECT_EQ(ok, 1) << logged;
  const weather_definition& rain = weather_definitions[1];
  EXPECT_EQ(rain.sprites, 0);
  EXPECT_FLOAT_EQ(rain.density, 0.5f);
  // Channels are written as 0 to 255 and kept as 0 to 1: 51 / 255 = 0.2, 102 / 255 = 0.4, 153 /
  // 255 = 0.6.
  EXPECT_FLOAT_EQ(rain.colour[0], 0.2f);
  EXPECT_FLOAT_EQ(rain.colour[1], 0.4f);
  EXPECT_FLOAT_EQ(rain.colour[2], 0.6f);
  EXPECT_FLOAT_EQ(rain.colour[3], 1.0f);
  EXPECT_FLOAT_EQ(rain.size, 2.0f);
  EXPECT_FLOAT_EQ(rain.speed, 12.5f);
  EXPECT_FLOAT_EQ(rain.wind_effect, 0.25f);
  EXPECT_EQ(rain.texture, TEXTURE_NONE);
  const weather_definition& snow = weather_definitions[2];
  EXPECT_EQ(snow.sprites, 1) << "names and yes-words in any case";
  EXPECT_FLOAT_EQ(snow.density, 0.0f) << "an empty number is 0";
  EXPECT_FLOAT_EQ(snow.colour[0], 1.0f);
  EXPECT_FLOAT_EQ(snow.colour[3], 0.0f) << "an unset channel is 0";
  // The test writes no such image, so a handle shows that the name was accepted, not that a
  // picture was loaded.
  EXPECT_NE(snow.texture, TEXTURE_NONE);
  EXPECT_EQ(weather_definitions[0].density, 0.0f) << "clear weather stays zero";
  EXPECT_EQ(weather_definitions[3].texture, TEXTURE_NONE);
  // The bare lightning element still takes a slot, with zero corners and no texture.
  ASSERT_EQ(lightning_definition_count, 2);
  EXPECT_NE(lightning_definitions[0].texture, TEXTURE_NONE);
  EXPECT_FLOAT_EQ(lightning_definitions[0].x1, 0.5f);
  EXPECT_FLOAT_EQ(lightning_definitions[0].y2, 1.0f);
  EXPECT_EQ(lightning_definitions[1].texture, TEXTURE_NONE);
  EXPECT_FLOAT_EQ(lightning_definitions[1].x2, 0.0f);
}

TEST_F(WeatherTest, EveryFaultIsLoggedAndFailsTheReadWhileTheRestIsRead) {
  // Each case is a whole file with one fault and a piece of the log line it must cause. Where
  // rain_read is set, a good rain effect of density 1 stands after the fault or beside it in the
  // same element, to show that reading did not stop there.
  struct fault_case {
    const char* name;
    std::string content;  // the whole file; empty for none
    const char* line;
    bool rain_read;  // a good rain effect after the fault is read
  };
  const std::string head = "<?xml version=\"1.0\"?>\n";
  const fault_case cases[] = {
      {"no file", "", "Unable to read weather definition file ./weather.xml", false},
      {"not XML", "<weather><effect", "Unable to read weather definition file ./weather.xml", false},
      {"another root", head + "<skybox/>", "Unknown key \"skybox\" (\"weather\" expected).", false},
      {"unknown element", head + "<weather><fog/><effect id=\"1\"><density>1</density></effect></weather>",
       "unknown element for weather: fog", true},
      {"unknown effect attribute", head + "<weather><effect id=\"1\" kind=\"x\"><density>1</density></effect></weather>",
       "unknown attribute for effect: kind", true},
      {"id 0", head + "<weather><effect id=\"0\"><density>1</density></effect></weather>",
       "wrong or missing id for weather effect", false},
      {"id 10", head + "<weather><effect id=\"10\"/><effect id=\"1\"><density>1</density></effect></weather>",
       "wrong or missing id for weather effect", true},
      {"no id", head + "<weather><effect/><effect id=\"1\"><density>1</density></effect></weather>",
       "wrong or missing id for weather effect", true},
      {"unknown node", head + "<weather><effect id=\"1\"><height>1</height><density>1</density></effect></weather>",
       "unknown node for weather effect: height", true},
      {"unknown colour attribute",
       head + "<weather><effect id=\"1\"><color r=\"1\" h=\"2\"/><density>1</density></effect></weather>",
       "unknown attribute for weather effect color: h", true},
      {"unknown lightning attribute",
       head + "<weather><lightning glow=\"1\"/><effect id=\"1\"><density>1</density></effect></weather>", "glow",
       true},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line of its own between cases, so that a repeated line is written again rather than
    // folded into a repeat count.
    LOG_WARNING("---- %s", c.name);
    // The file of the case before is removed, or the "no file" case and the read after it could
    // find an old one.
    std::remove((data + "weather.xml").c_str());
    if (!c.content.empty()) put("weather.xml", c.content);
    // Starts at 1, so the 0 expected below can only come from the read itself.
    int ok = 1;
    const std::string logged = load(&ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(logged.find(c.line), std::string::npos) << logged;
    // Without rain_read nothing is checked here: those files hold no effect that could be applied.
    if (c.rain_read)
      EXPECT_FLOAT_EQ(weather_definitions[1].density, 1.0f) << "reading goes on after a fault";
  }
  // A refused id applies nothing of its element.
  put_weather("<effect id=\"12\"><density>3</density></effect>");
  load();
  // The last case above left rain at density 1, so zeros everywhere also show that a new read
  // starts from cleared definitions.
  for (const weather_definition& d : weather_definitions) EXPECT_EQ(d.density, 0.0f);
}

TEST_F(WeatherTest, ATwentyFirstBoltIsIgnoredAndTexturesStayInTheDataFolder) {
  // Bolt 0 names a texture by an absolute path. The loop adds bolts 1 to 21, which makes 22
  // elements, two over the limit, each with its own index as x1 so that the kept ones can be told
  // apart.
  std::string bolts = "<lightning texture=\"/etc/bolt\" x1=\"0\"/>";
  for (int i = 1; i < 22; ++i) bolts += "<lightning x1=\"" + std::to_string(i) + "\"/>";
  put_weather(bolts + "<effect id=\"2\"><texture>../../etc/flake</texture></effect>");
  int ok = 0;
  const std::string logged = load(&ok);
  // Neither the surplus bolts nor the refused textures make the read fail.
  EXPECT_EQ(ok, 1) << logged;
  EXPECT_EQ(lightning_definition_count, MAX_LIGHTNING_DEFINITIONS);
  // Slot 19 holds the bolt numbered 19, so the first twenty are kept and later ones do not
  // overwrite them.
  EXPECT_FLOAT_EQ(lightning_definitions[19].x1, 19.0f);
  // A path that climbs out with ".." is refused just like the absolute one on bolt 0.
  EXPECT_EQ(weather_definitions[2].texture, TEXTURE_NONE) << logged;
  EXPECT_EQ(lightning_definitions[0].texture, TEXTURE_NONE) << logged;
}

TEST_F(WeatherTest, IncludesComeOnlyFromTheDataFolder) {
  // A fragment without a root: it is put in place of &rain; inside the weather element, so it must
  // hold only what may stand there.
  put("rain.xml", "<effect id=\"1\"><density>0.75</density></effect>");
  // Three external entities, one beside the file, one by absolute path and one a folder up. Only
  // the first may be read; the other two must leave a refusal in the log that names the path.
  put("weather.xml",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE weather [<!ENTITY rain SYSTEM \"rain.xml\">"
      "<!ENTITY secret SYSTEM \"/etc/passwd\"><!ENTITY far SYSTEM \"../outside.xml\">]>\n"
      "<weather>&rain;&secret;&far;</weather>\n");
  const std::string logged = load();
  EXPECT_FLOAT_EQ(weather_definitions[1].density, 0.75f) << logged;
  EXPECT_NE(logged.find("weather: Refused include '/etc/passwd'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("weather: Refused include '../outside.xml'"), std::string::npos) << logged;
}

TEST(WeatherWords, KindsByMapWordInAnyCase) {
  // "rainy" gives 0, so the whole word is compared and not its beginning. Null and the empty
  // string give 0 as well, the same as a word that is not known.
  const struct {
    const char* word;
    int kind;
  } cases[] = {{"rain", 1}, {"SNOW", 2}, {"Hail", 3}, {"sand", 4}, {"dust", 5}, {"lava", 6},
               {"fog", 0},  {"", 0},     {nullptr, 0}, {"rainy", 0}};
  for (const auto& c : cases) EXPECT_EQ(weather_type_from_name(c.word), c.kind) << (c.word ? c.word : "null");
}

// ---- areas and weights ----

TEST_F(WeatherTest, AreasFadeToTheirTargetsAndWeighByDistance) {
  // A case may first bring the area to full intensity, then sets the target under test and runs
  // one frame of the given length. Kind and clear weight are then read at the camera.
  struct fade_case {
    const char* name;
    int seconds;
    float start;   // intensity reached first (over 0 s), -1 for a free area
    float target;
    uint32_t after;  // ms
    float ground_x;  // the camera's distance from the centre along x
    float kind_weight, clear_weight;
    bool free_after;
  };
  // The numbers follow from a fade of seconds * 1000 + 1 ms. Half-way, 5000 / 10001 = 0.49995; the
  // stop after 1 s leaves 1 - 1000 / 2001 = 0.50025. The extra millisecond also lets a fade over 0
  // s finish in a frame of 1 ms. Distance weighs as 1 - (d / r)^2: 1000 units in a radius of
  // 100000 give 1 - 0.0001 = 0.9999.
  const fade_case cases[] = {
      {"10 s rain at 1000 units", 10, -1.0f, 1.0f, 10001, 1000.0f, 0.9999f, 0.0001f, false},
      {"half-way", 10, -1.0f, 1.0f, 5000, 0.0f, 0.49995f, 0.50005f, false},
      {"overshoot capped", 0, -1.0f, 1.0f, 500, 0.0f, 1.0f, 0.0f, false},
      {"a stop over 0 s frees the area in one frame", 0, 1.0f, 0.0f, 1, 0.0f, 0.0f, 1.0f, true},
      {"a stop over 2 s is half-way after 1 s", 2, 1.0f, 0.0f, 1000, 0.0f, 0.50025f, 0.49975f, false},
      {"outside the radius", 0, -1.0f, 1.0f, 10, 100001.0f, 0.0f, 1.0f, false},
  };
  for (const fade_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_weather();
    at_ground(c.ground_x, 0.0f);
    // The case before may have left the clock later than this. With no area set, the frame fades
    // nothing and only brings the update's timer to 20000, so the next step has a known length.
    frame_at(20000);
    if (c.start >= 0.0f) {
      set_weather_area_target(0, 1, 0, 0.0f, 0.0f, 100000.0f, c.start);
      frame_at(20100);
    }
    set_weather_area_target(0, 1, c.seconds, 0.0f, 0.0f, 100000.0f, c.target);
    // The argument is worked out before frame_at changes the clock, so the step is exactly
    // c.after.
    frame_at(loop_time_ms + c.after);
    // The tolerance has to stay below 5e-5, or 0.49995 could no longer be told from a plain half.
    EXPECT_NEAR(weather_weights[1], c.kind_weight, 2e-5f);
    EXPECT_NEAR(weather_weights[0], c.clear_weight, 2e-5f);
    // Kind 0 marks a free area. A faded-out area must give its slot back, while one still fading
    // must keep it.
    EXPECT_EQ(weather_areas[0].kind == 0, c.free_after);
    EXPECT_NEAR(precipitation_strength(), 1.0f - c.clear_weight, 2e-5f);
  }
}

TEST_F(WeatherTest, FullRainAndSnowOverTheCameraShareTheWeightAndMixTheHaze) {
  // Density and colour are set straight in the table, with no file. Rain is pure red and snow pure
  // blue, so each channel of the mix shows the share of one kind.
  weather_definitions[1].density = 0.8f;
  weather_definitions[1].colour[0] = 1.0f;
  weather_definitions[2].density = 0.4f;
  weather_definitions[2].colour[2] = 1.0f;
  set_weather_area_target(0, 1, 0, 0.0f, 0.0f, 100.0f, 1.0f);
  set_weather_area_target(1, 2, 0, 0.0f, 0.0f, 100.0f, 1.0f);
  frame_at(10100);
  EXPECT_FLOAT_EQ(weather_weights[0], 0.0f);
  // Two areas at full intensity add up to 2, so they are scaled to a half each and nothing is left
  // for clear weather.
  EXPECT_FLOAT_EQ(weather_weights[1], 0.5f);
  EXPECT_FLOAT_EQ(weather_weights[2], 0.5f);
  // The densities mixed by weight: 0.5 * 0.8 + 0.5 * 0.4 = 0.6.
  EXPECT_FLOAT_EQ(current_weather_fog_density(), 0.6f);
  EXPECT_FLOAT_EQ(weather_colour[0], 0.5f);
  EXPECT_FLOAT_EQ(weather_colour[2], 0.5f);
  // Half-way to the edge of a radius of 100, the weight is 1 - 0.25.
  float weights[WEATHER_KINDS];
  clear_weather();
  set_weather_area_target(3, 2, 0, 0.0f, 0.0f, 100.0f, 1.0f);
  frame_at(10200);
  // Asks about a point other than the camera's, which is still at 0, 0; the result goes to the
  // local array.
  weather_weights_at(weights, 50.0f, 0.0f);
  EXPECT_FLOAT_EQ(weights[2], 0.75f);
  EXPECT_FLOAT_EQ(weights[0], 0.25f);
}

TEST_F(WeatherTest, AreaIndicesAndKindsOutsideTheTableAreRefused) {
  // Areas and kinds both run from 0 to 9, so the cases stand one step outside at either end, plus
  // one pair far outside.
  const struct {
    int area, kind;
  } cases[] = {{-1, 1}, {10, 1}, {0, -1}, {0, 10}, {99, 255}};
  for (const auto& c : cases) {
    // A new watch for each case, so that an earlier refusal cannot pass for this one.
    LogWatch log;
    set_weather_area_target(c.area, c.kind, 0, 0.0f, 0.0f, 100.0f, 1.0f);
    EXPECT_TRUE(log.has("refused")) << c.area << " " << c.kind;
  }
  // A refused call must not have changed some other area either.
  for (const weather_area& area : weather_areas) EXPECT_EQ(area.kind, 0);
}

TEST_F(WeatherTest, TheTestKeyLetsSnowFallAroundTheCameraAndStopsIt) {
  at_ground(300.0f, 200.0f);
  // The same call starts and stops the snow. Both fades are done within the 10 ms frames that
  // follow, and the area's centre is the ground point under the camera at the moment of the call.
  toggle_test_snow();
  frame_at(10010);
  EXPECT_EQ(weather_areas[WEATHER_TEST_AREA].kind, WEATHER_KIND_SNOW);
  EXPECT_FLOAT_EQ(weather_areas[WEATHER_TEST_AREA].x, 300.0f);
  EXPECT_FLOAT_EQ(weather_areas[WEATHER_TEST_AREA].y, 200.0f);
  EXPECT_FLOAT_EQ(weather_weights[WEATHER_KIND_SNOW], 1.0f);
  toggle_test_snow();
  frame_at(10020);
  EXPECT_EQ(weather_areas[WEATHER_TEST_AREA].kind, 0);
  EXPECT_FLOAT_EQ(precipitation_strength(), 0.0f);
}

TEST_F(WeatherTest, TheMapChangeClearsAllButTheDefinitions) {
  // Rain needs a density above 0 to have drops, and start_lightning needs at least one bolt
  // definition. Both are set by hand so that there is something to clear.
  weather_definitions[1].density = 0.5f;
  weather_definitions[1].speed = 10.0f;
  lightning_definition_count = 1;
  set_weather_area_target(0, 1, 0, 0.0f, 0.0f, 100.0f, 1.0f);
  frame_at(10100);
  // Nothing calls update_weather_sounds afterwards, so the thunder stays pending until
  // clear_weather.
  start_lightning(0, 10.0f, 0.0f);
  ASSERT_GT(precipitation_drop_count[1], 0);
  ASSERT_EQ(pending_thunder_count, 1);
  clear_weather();
  EXPECT_EQ(pending_thunder_count, 0);
  EXPECT_EQ(lightning_active(), 0);
  EXPECT_EQ(lightning_flash.end_time, 0u);
  EXPECT_EQ(weather_weights[0], 1.0f);
  EXPECT_EQ(precipitation_drop_count[1], 0);
  EXPECT_EQ(weather_areas[0].kind, 0);
  // The definitions come from the data folder and not from the map, so they must survive a map
  // change.
  EXPECT_FLOAT_EQ(weather_definitions[1].density, 0.5f);
}

// ---- lightning and thunder ----

TEST_F(WeatherTest, LightningStrikesOnlyOnRainAndHailMapsWithBoltsAndRoom) {
  // Kinds 0, 1 and 3 and a map outside the list take lightning. The last two cases sit on a rain
  // map, so only the missing bolt or the full list can be what stops them.
  const struct {
    const char* name;
    int map_kind;  // -1: the map is not listed
    int bolts;
    int pending_before;
    bool flash;
  } cases[] = {
      {"unlisted map", -1, 1, 0, true},   {"rain map", 1, 2, 0, true},
      {"no word reads as rain", 0, 1, 0, true}, {"hail map", 3, 1, 0, true},
      {"snow map", 2, 1, 0, false},       {"sand map", 4, 1, 0, false},
      {"no bolts", 1, 0, 0, false},       {"20 pending", 1, 1, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the pending list, so that the counts below start from this case's own thunders.
    clear_weather();
    if (c.map_kind >= 0)
      on_map_of_kind(c.map_kind);
    else
      current_map_index = -1;
    lightning_definition_count = c.bolts;
    // Fills the list by hand through its counter; 20 entries leave no room for another, and then
    // there is no flash either.
    for (int i = 0; i < c.pending_before; ++i) pending_thunders[pending_thunder_count++] = {0, 0.0f, 0.0f, 1};
    set_time(50000);
    start_lightning(2, 30.0f, 40.0f);
    EXPECT_EQ(lightning_active(), c.flash ? 1 : 0);
    EXPECT_EQ(pending_thunder_count, c.pending_before + (c.flash ? 1 : 0));
    if (!c.flash) continue;
    // A flash lasts 200 to 399 ms, and the strike is at 50000.
    EXPECT_GE(lightning_flash.end_time, 50200u);
    EXPECT_LE(lightning_flash.end_time, 50399u);
    // The bolt is drawn at random among those defined, so with two of them either is right; an
    // index past the count would read an unset one.
    EXPECT_LT(lightning_flash.definition, c.bolts);
    EXPECT_FLOAT_EQ(lightning_flash.position[2], 100.0f);
    const pending_thunder& t = pending_thunders[pending_thunder_count - 1];
    // The thunder keeps its sound index and the time of the strike, from which its delay is
    // counted later.
    EXPECT_EQ(t.sound, 2);
    EXPECT_EQ(t.time, 50000u);
  }
  lightning_definition_count = 0;
}

TEST_F(WeatherTest, TheFlashGlowsOverItsStrikeAndEndsAfterItsTime) {
  lightning_definition_count = 1;
  set_time(1000);
  start_lightning(0, 10.0f, 20.0f);
  ASSERT_TRUE(lightning_active());
  // The glow is 1 - (d / 20)^2: 1 at the strike, 1 - 0.25 = 0.75 at 10 units and 0 at 20. At 25
  // units the formula would give -0.5625, so it has to be held at 0.
  EXPECT_FLOAT_EQ(lightning_glow_at(10.0f, 20.0f), 1.0f);
  EXPECT_FLOAT_EQ(lightning_glow_at(20.0f, 20.0f), 0.75f);
  EXPECT_FLOAT_EQ(lightning_glow_at(30.0f, 20.0f), 0.0f);
  EXPECT_FLOAT_EQ(lightning_glow_at(10.0f, 45.0f), 0.0f);
  const uint32_t end = lightning_flash.end_time;
  // The end time still belongs to the flash; it goes out only when the clock is past it.
  frame_at(end);
  EXPECT_TRUE(lightning_active()) << "not yet past its end";
  frame_at(end + 1);
  EXPECT_FALSE(lightning_active());
  EXPECT_FLOAT_EQ(lightning_glow_at(10.0f, 20.0f), 0.0f);
  // The same seed gives the same bolt and the same length.
  seed_weather_random(99);
  start_lightning(0, 0.0f, 0.0f);
  // Lengths are compared relative to the clock, because end_time is an absolute time.
  const uint32_t first = lightning_flash.end_time - loop_time_ms;
  seed_weather_random(99);
  start_lightning(0, 0.0f, 0.0f);
  EXPECT_EQ(lightning_flash.end_time - loop_time_ms, first);
}

TEST_F(WeatherTest, ThunderSoundsWhenItHasTravelledToTheCamera) {
  // Thunder travels 100 units a second, so a unit costs 10 ms. 150 * sqrt 2 is about 212.13 units
  // or 2121.3 ms, and 2122 is the first whole millisecond after that.
  const struct {
    const char* name;
    float x, y;
    uint32_t heard_after;  // ms after the strike
  } cases[] = {
      {"100 units away", 100.0f, 0.0f, 1000},
      {"150 x sqrt 2 units away", 150.0f, -150.0f, 2122},
      {"over the camera", 0.0f, 0.0f, 0},
  };
  lightning_definition_count = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_weather();
    set_time(100000);
    // Puts the last check far in the past, so that the 200 ms between checks cannot hide the exact
    // moment tested here. It is done again before the other checks for the same reason.
    last_weather_sound_check = 0;
    start_lightning(1, c.x, c.y);
    ASSERT_EQ(pending_thunder_count, 1);
    // A thunder over the camera is due at once, so it has no millisecond before.
    if (c.heard_after > 0) {
      set_time(100000 + c.heard_after - 1);
      last_weather_sound_check = 0;
      update_weather_sounds();
      EXPECT_EQ(pending_thunder_count, 1) << "a millisecond early";
    }
    set_time(100000 + c.heard_after);
    last_weather_sound_check = 0;
    update_weather_sounds();
    // Sound is off in this test, yet the thunder leaves the list when due, so its timing can be
    // tested without a sound device.
    EXPECT_EQ(pending_thunder_count, 0);
  }
}

TEST_F(WeatherTest, SoundsAreCheckedEvery200Ms) {
  lightning_definition_count = 1;
  set_time(1000);
  last_weather_sound_check = 1000;
  // The strike is right over the camera and already due, so only the interval between checks can
  // hold it back: 199 ms is too soon, 200 ms is enough.
  start_lightning(0, 0.0f, 0.0f);
  set_time(1199);
  update_weather_sounds();
  EXPECT_EQ(pending_thunder_count, 1);
  set_time(1200);
  update_weather_sounds();
  EXPECT_EQ(pending_thunder_count, 0);
}

// The rain loop (server sound 0) starts with the rain's weight, follows it and stops with it;
// a thunder plays server sound 4 + its index once it has travelled. The sound objects wait
// for their samples, so their slots show what was started.
TEST_F(WeatherTest, TheRainSoundFollowsTheRainAndThundersPlayTheirServerSounds) {
  // Type 0 stands for the rain loop and type k + 1 for thunder k, so a sound object's type tells
  // which sound was asked for. The tables changed here are copied first and put back at the end.
  constexpr int TYPES = 6;
  sound_type saved_types[TYPES];
  std::memcpy(saved_types, sound_types, sizeof(saved_types));
  int saved_server[MAX_SERVER_SOUNDS];
  std::memcpy(saved_server, server_sounds, sizeof(saved_server));
  const int saved_type_count = sound_type_count;
  sound_type_count = TYPES;
  // With all flags set, no hour of the day keeps a sound from starting.
  for (int t = 0; t < TYPES; ++t) sound_types[t].time_of_day_flags = 0xffff;
  // -1 leaves a server sound without a type; the rain and the thunders are then mapped one by one.
  for (int& s : server_sounds) s = -1;
  server_sounds[RAIN_SERVER_SOUND] = 0;
  for (int k = 0; k < THUNDER_SOUNDS; ++k) server_sounds[FIRST_THUNDER_SERVER_SOUND + k] = k + 1;
  // Leftover objects would be counted among the thunders below.
  for (int i = 0; i < MAX_SOUND_OBJECTS; ++i) empty_sound_object(i);
  // Stopping a sound takes the list's lock, which the sound system's start-up makes.
  SDL_mutex* saved_mutex = sound_list_mutex;
  if (!sound_list_mutex) sound_list_mutex = SDL_CreateMutex();
  enable_sound = 1;
  // Cookie 0 means no sound. Without the test on it, asking for 0 could match an unused slot.
  auto object_of = [](sound_cookie cookie) -> const sound_object* {
    for (const sound_object& o : sound_objects)
      if (cookie && o.cookie == cookie) return &o;
    return nullptr;
  };
  auto check_at = [](uint32_t ms) {
    set_time(ms);
    update_weather_sounds();
  };

  // The weights are written directly and stay as set, because update_weather, which works them out
  // from the areas, does not run in this test.
  weather_weights[1] = 0.4f;
  weather_weights[0] = 0.6f;
  // The checks from here on are at least 200 ms apart, or update_weather_sounds would skip them.
  check_at(20000);
  ASSERT_NE(rain_sound, 0u);
  const sound_cookie rain = rain_sound;
  ASSERT_NE(object_of(rain), nullptr);
  EXPECT_EQ(object_of(rain)->type, 0);
  EXPECT_FLOAT_EQ(object_of(rain)->gain, 0.4f) << "the weight's gain at once, not the whole-number one";
  weather_weights[1] = 0.8f;
  check_at(20200);
  // The same cookie shows that the gain was changed on the running loop and no second one was
  // started.
  EXPECT_EQ(rain_sound, rain) << "one loop all along";
  EXPECT_FLOAT_EQ(object_of(rain)->gain, 0.8f);
  weather_weights[1] = 0.0f;
  check_at(20400);
  EXPECT_EQ(rain_sound, 0u);
  EXPECT_EQ(object_of(rain), nullptr) << "stopped";

  lightning_definition_count = 1;
  // The clock stands at 20400, so this thunder is due at 20900: the check at 20600 must stay
  // silent and the one at 20900 must play it.
  start_lightning(3, 30.0f, 40.0f);  // 50 units: heard 500 ms later
  check_at(20600);
  int thunders = 0;
  for (const sound_object& o : sound_objects) thunders += o.cookie && o.type == 4;
  EXPECT_EQ(thunders, 0);
  check_at(20900);
  // The count goes on from the 0 asserted above, so 1 means one thunder object.
  for (const sound_object& o : sound_objects) thunders += o.cookie && o.type == 4;
  EXPECT_EQ(thunders, 1) << "server sound 7 for thunder 3";

  // The objects go first, while the types they refer to are still this test's own.
  for (int i = 0; i < MAX_SOUND_OBJECTS; ++i) empty_sound_object(i);
  std::memcpy(sound_types, saved_types, sizeof(saved_types));
  std::memcpy(server_sounds, saved_server, sizeof(saved_server));
  sound_type_count = saved_type_count;
  // The lock is destroyed only if this test made it; one that was there before belongs to the
  // sound system.
  if (sound_list_mutex != saved_mutex) SDL_DestroyMutex(sound_list_mutex);
  sound_list_mutex = saved_mutex;
}

TEST_F(WeatherTest, RainMufflesEveryOtherSoundDownToHalf) {
  // The gain is multiplied by 1 - rain / 2, so half rain leaves 0.75. Streams are muffled like
  // other sounds, but handle 42, which is made the rain's own below, keeps its full gain.
  const struct {
    float rain;
    sound_cookie handle;
    float gain;
  } cases[] = {
      {1.0f, 7, 0.5f}, {0.5f, 7, 0.75f}, {0.0f, 7, 1.0f}, {1.0f, STREAM_GAIN_HANDLE, 0.5f}, {1.0f, 42, 1.0f},
  };
  rain_sound = 42;
  for (const auto& c : cases) {
    weather_weights[1] = c.rain;
    weather_weights[0] = 1.0f - c.rain;
    EXPECT_FLOAT_EQ(gain_during_precipitation(c.handle, 1.0f), c.gain) << c.rain << " " << c.handle;
  }
  // 42 is no real sound, so it is taken back before TearDown clears the weather.
  rain_sound = 0;
}

// ---- drops ----

TEST_F(WeatherTest, DropCountsFollowWeightAndDensity) {
  weather_definitions[1].density = 1.0f;
  weather_definitions[1].speed = 10.0f;
  // The count is 10000 * weight * density * percentage / 100, held between 0 and 10000: a weight
  // of 0.25 gives 2500, a density of 3 stops at 10000 and one of -1 gives 0. The steps share one
  // set of drops, so the count must both grow and shrink.
  const struct {
    int percentage;
    float weight;
    float density;
    int count;
  } steps[] = {
      {100, 0.5f, 1.0f, 5000}, {100, 0.25f, 1.0f, 2500}, {100, 1.0f, 1.0f, 10000}, {50, 1.0f, 1.0f, 5000},
      {100, 1.0f, 3.0f, 10000}, {100, 0.0f, 1.0f, 0},     {100, 1.0f, -1.0f, 0},   {100, 1.0f, 1.0f, 10000},
  };
  for (const auto& s : steps) {
    particles_percentage = s.percentage;
    weather_definitions[1].density = s.density;
    weather_weights[1] = s.weight;
    update_precipitation_drops(1, 20, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(precipitation_drop_count[1], s.count) << s.percentage << " " << s.weight << " " << s.density;
  }
}

TEST_F(WeatherTest, DropsFallInTheirBoxAndComeBackWithinTwoFramesAfterTheCameraMoves) {
  weather_definitions[1].density = 1.0f;
  weather_definitions[1].speed = 10.0f;
  weather_weights[1] = 0.5f;
  // A step of 0 ms makes the drops without letting them fall, so their starting places can be
  // checked.
  update_precipitation_drops(1, 0, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(precipitation_drop_count[1], 5000);
  // The box is 8 units to each side of the camera. A drop is sent up only in the step after it
  // passes -1, and a 20 ms step falls at most 0.22 units, so -1.5 leaves room for that.
  auto all_in_box = [](float x, float y) {
    for (int i = 0; i < precipitation_drop_count[1]; ++i) {
      const precipitation_drop& d = precipitation_drops[1][i];
      if (d.p0[0] < x - 8 || d.p0[0] > x + 8 || d.p0[1] < y - 8 || d.p0[1] > y + 8 || d.p0[2] < -1.5f ||
          d.p0[2] > 12.0f)
        return false;
    }
    return true;
  };
  EXPECT_TRUE(all_in_box(0.0f, 0.0f));
  // Fresh drops start 2-12 units up with their tails above them.
  const precipitation_drop& first = precipitation_drops[1][0];
  EXPECT_GE(first.p0[2], 2.0f);
  // The tail is 0.02 s of travel long: 0.02 * 10 = 0.2. Fresh drops have the plain speed, without
  // the random spread that a step adds.
  EXPECT_NEAR(first.p1[2] - first.p0[2], 0.2f, 1e-5f);
  // A second falls 9 to 11 units.
  const float before = first.p0[2];
  // first is a reference into the drop table, so it shows the new height after the update. In 0.1
  // s at 10 units a second, spread by 0.9 to 1.1, a drop falls 0.9 to 1.1 units.
  if (before > 1.0f) {
    update_precipitation_drops(1, 100, 0.0f, 0.0f, 0.0f);
    EXPECT_GE(before - first.p0[2], 0.9f - 1e-4f);
    EXPECT_LE(before - first.p0[2], 1.1f + 1e-4f);
  }
  // Falling on, every drop comes back to the top rather than below the ground.
  for (int f = 0; f < 200; ++f) update_precipitation_drops(1, 20, 0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(all_in_box(0.0f, 0.0f));
  // No time passes, so only the wrap of 16 units moves the drops. The box now spans 12 to 28 in x:
  // a drop at 0 lands inside at 16, but one at -8 only reaches 8 and needs the second update to
  // get to 24.
  update_precipitation_drops(1, 0, 20.0f, -20.0f, 0.0f);
  EXPECT_FALSE(all_in_box(20.0f, -20.0f)) << "one wrap is not enough for 20 units";
  update_precipitation_drops(1, 0, 20.0f, -20.0f, 0.0f);
  EXPECT_TRUE(all_in_box(20.0f, -20.0f));
}

// Every drop as the rules put it, one at a time: three velocity numbers, three more for a
// drop below the floor, in drop order; the wraps one box width.
void step_drops_one_by_one(precipitation_drop* drops, int count, int& index, float dx, float dy, float speed,
                           float seconds, float x, float y, float z) {
  // The index moves before the read, so it names the last number taken, and at the table's end it
  // goes back to 0.
  auto next = [&index] {
    index = (index + 1) % WEATHER_RANDOM_TABLE_SIZE;
    return weather_random_table[index];
  };
  // At most one box width per step, with no loop, so a far jump of the camera takes several steps
  // to catch up.
  auto wrap = [](float value, float centre) {
    if (value < centre - 8.0f) return value + 16.0f;
    if (value > centre + 8.0f) return value - 16.0f;
    return value;
  };
  for (int i = 0; i < count; ++i) {
    precipitation_drop& d = drops[i];
    // Declarators in one declaration are evaluated from left to right, which fixes the order of
    // the draws; as arguments of one call their order would be open.
    const float r1 = next(), r2 = next(), r3 = next();
    // With numbers from 0 up to but not including 1, the factor lies between 0.9 and 1.1.
    const float v[3] = {dx * (1.1f - 0.2f * r1), dy * (1.1f - 0.2f * r2), -speed * (1.1f - 0.2f * r3)};
    // The height before the move decides. Three more numbers are taken only here, so one wrong
    // decision shifts the numbers of the drops that follow.
    if (d.p0[2] < z - 1.0f) {
      const float r4 = next(), r5 = next(), r6 = next();
      d.p0[0] = x - 8.0f + 16.0f * r4;
      d.p0[1] = y - 8.0f + 16.0f * r5;
      d.p0[2] = z + 2.0f + 10.0f * r6;
    } else {
      d.p0[0] = wrap(d.p0[0] + v[0] * seconds, x);
      d.p0[1] = wrap(d.p0[1] + v[1] * seconds, y);
      d.p0[2] += v[2] * seconds;
    }
    // The tail lies 0.02 s back along this step's velocity, also for a drop just sent to the top,
    // which was placed and not moved.
    for (int k = 0; k < 3; ++k) d.p1[k] = d.p0[k] - 0.02f * v[k];
  }
}

// The same bits, not merely close values: a step that reorders its arithmetic shows here.
bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Over frames with wind, a moving camera, the table's end and drops wrapping and going back
// to the top, the step moves every drop and takes every number as the one-by-one rules do,
// bit for bit: with the box full, and with a count that leaves drops after the last four.
TEST_F(WeatherTest, EveryDropMovesAndTakesItsNumbersByTheRules) {
  // 10000 * 0.12345 = 1234.5 is cut to 1234, and 1234 = 4 * 308 + 2 leaves two drops over after
  // the last group of four.
  const struct {
    float density;
    int count;
  } boxes[] = {{1.0f, MAX_DROPS_PER_KIND}, {0.12345f, 1234}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.count);
    weather_definitions[2].density = box.density;
    weather_definitions[2].speed = 10.0f;
    weather_definitions[2].wind_effect = 0.01f;
    weather_weights[2] = 1.0f;
    wind.direction = 35;
    wind.speed = 300;
    // Starting from none, the second box gets fresh drops instead of keeping part of the first
    // one's.
    precipitation_drop_count[2] = 0;
    update_precipitation_drops(2, 0, 0.0f, 0.0f, 0.0f);
    const int count = precipitation_drop_count[2];
    ASSERT_EQ(count, box.count);
    // The table's end comes within the first frame: the index wraps there.
    weather_random_index = WEATHER_RANDOM_TABLE_SIZE - 100;
    // The expected drops start as a copy of the real ones and are then stepped on their own, so a
    // difference can only come from the steps.
    std::vector<precipitation_drop> expected(precipitation_drops[2], precipitation_drops[2] + count);
    int index = weather_random_index;
    const double theta = wind.direction * M_PI / 180.0;
    // The direction is in degrees, with sine for x and cosine for y. The wind is 300 * 0.01 = 3
    // units a second, about 1.72 in x and 2.46 in y. The product is worked out in double and
    // narrowed once, because another order of rounding could change the last bits.
    const float dx = static_cast<float>(wind.speed * 0.01f * std::sin(theta));
    const float dy = static_cast<float>(wind.speed * 0.01f * std::cos(theta));
    int went_to_top = 0;
    for (int frame = 0; frame < 120; ++frame) {
      // Still for 60 frames, then 0.3 units a frame up to 17.7, so that drops also wrap because of
      // the camera and not just the wind.
      const float x = frame < 60 ? 0.0f : 0.3f * static_cast<float>(frame - 60);  // the camera walks
      // Counted before the step, by the same test the step uses, with the ground at 0.
      for (int i = 0; i < count; ++i) went_to_top += expected[static_cast<size_t>(i)].p0[2] < -1.0f;
      step_drops_one_by_one(expected.data(), count, index, dx, dy, 10.0f, 0.02f, x, 2.0f, 0.0f);
      update_precipitation_drops(2, 20, x, 2.0f, 0.0f);
      // Checked before the positions: if a different amount of numbers was taken, the drops would
      // differ as a result, and this names the cause.
      ASSERT_EQ(weather_random_index, index) << "frame " << frame;
      for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
          const precipitation_drop& want = expected[static_cast<size_t>(i)];
          // An assertion that stops at the first difference, since later frames build on these
          // values and would only repeat it.
          ASSERT_TRUE(same_bits(precipitation_drops[2][i].p0[k], want.p0[k]))
              << frame << " " << i << " " << precipitation_drops[2][i].p0[k] << " " << want.p0[k];
          ASSERT_TRUE(same_bits(precipitation_drops[2][i].p1[k], want.p1[k]))
              << frame << " " << i << " " << precipitation_drops[2][i].p1[k] << " " << want.p1[k];
        }
    }
    // 120 frames of 20 ms make 2.4 s, a fall of about 24 units for drops that start at most 12 up.
    // The check makes sure that the way back to the top was really tested.
    EXPECT_GT(went_to_top, count / 10) << "the frames should send many drops back to the top";
  }
}

TEST_F(WeatherTest, TheWindWandersAStepAFrameAndStaysStillWithoutBaseSpeed) {
  for (int f = 0; f < 1000; ++f) {
    const wind_state before = wind;
    update_wind();
    // The direction changes by at most one degree a frame and stays within 31 to either side.
    EXPECT_LE(std::abs(wind.direction - before.direction), 1);
    EXPECT_GE(wind.direction, -31);
    EXPECT_LE(wind.direction, 31);
    EXPECT_EQ(wind.speed, 0);
  }
  wind.base_speed = 200;
  for (int f = 0; f < 400; ++f) update_wind();
  // With a base speed the wind needs some frames to build up, so it is looked at only after 400,
  // against a range and not one value, because it goes on wandering.
  EXPECT_GT(wind.speed, 150);
  EXPECT_LE(wind.speed, MAX_WIND_SPEED);
  // Drops drift with it by their kind's wind effect.
  weather_definitions[4].density = 1.0f;
  weather_definitions[4].wind_effect = 0.01f;
  weather_weights[4] = 0.1f;
  // At 90 degrees the sine is 1, so the drift lies wholly along x. The step of 0 ms leaves the
  // drops fresh, so the tail shows the plain wind speed without spread.
  wind.direction = 90;
  update_precipitation_drops(4, 0, 0.0f, 0.0f, 0.0f);
  const precipitation_drop& d = precipitation_drops[4][0];
  EXPECT_NEAR(d.p0[0] - d.p1[0], 0.02f * wind.speed * 0.01f, 1e-4f) << "the tail lies up-wind";
}

TEST_F(WeatherTest, TheNumberTableRunsInOrderAndRepeatsWithTheSeed) {
  seed_weather_random(3);
  // Seeding comes first, because this call fills the table from the seeded source. It also sets
  // the index so that the first number taken is entry 0.
  setup_precipitation();
  const float first = next_weather_random();
  EXPECT_EQ(weather_random_index, 0);
  EXPECT_FLOAT_EQ(first, weather_random_table[0]);
  for (float v : weather_random_table) {
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
  // From two before the end, the first call takes the last entry and the second must come round to
  // entry 0.
  weather_random_index = WEATHER_RANDOM_TABLE_SIZE - 2;
  next_weather_random();
  EXPECT_FLOAT_EQ(next_weather_random(), first) << "the index wraps";
  seed_weather_random(3);
  setup_precipitation();
  EXPECT_FLOAT_EQ(next_weather_random(), first);
}

}  // namespace

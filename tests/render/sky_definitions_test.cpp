// The sky definitions without GL: the expansion of colour keys over the day with the wrap past
// midnight, and "skybox/skybox_defs.xml" read from a scratch data folder: component scaling,
// reset and overwrite, refused empty elements, "map" elements matched without regard to case
// (and nested ones against an empty name), the properties with the frozen time, every error
// text, and includes only through the confined loader.
#include "render/sky_definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/textures.h"
#include "sky_test_support.h"

namespace {

using orvane_test::LogWatch;
using sky_test::expect_colour;

struct colour_key {
  int minute;
  float r, g, b, a;
};
struct expected_entry {
  int minute;
  float r, g, b, a;
};
// The keys are written into the table at their minutes, so their order in the list has no effect.
// The expected entries are samples, among them minutes on the far side of midnight.
struct expansion_case {
  const char* name;
  std::vector<colour_key> keys;
  std::vector<expected_entry> expected;
};

// A span that crosses midnight is measured round the 360-minute day. From 300 to 60 is 120
// minutes, so minute 330 is a quarter of the way; from 200 to 10 is 170, so minute 5 keeps 5 / 170
// = 1 / 34 of the green. Alpha blends like the colours.
const expansion_case EXPANSIONS[] = {
    {"a single key fills the day",
     {{100, 0.2f, 0.4f, 0.6f, 0.8f}},
     {{0, 0.2f, 0.4f, 0.6f, 0.8f},
      {99, 0.2f, 0.4f, 0.6f, 0.8f},
      {100, 0.2f, 0.4f, 0.6f, 0.8f},
      {359, 0.2f, 0.4f, 0.6f, 0.8f}}},
    {"keys at 0 and 180 blend both ways round",
     {{0, 0, 0, 0, 1}, {180, 1, 1, 1, 1}},
     {{0, 0, 0, 0, 1},
      {45, 0.25f, 0.25f, 0.25f, 1},
      {90, 0.5f, 0.5f, 0.5f, 1},
      {180, 1, 1, 1, 1},
      {270, 0.5f, 0.5f, 0.5f, 1},
      {315, 0.25f, 0.25f, 0.25f, 1},
      {359, 1.0f / 180, 1.0f / 180, 1.0f / 180, 1}}},
    {"keys at 300 and 60 wrap through midnight",
     {{300, 1, 0, 0, 1}, {60, 0, 0, 1, 0}},
     {{330, 0.75f, 0, 0.25f, 0.75f},
      {0, 0.5f, 0, 0.5f, 0.5f},
      {30, 0.25f, 0, 0.75f, 0.25f},
      {180, 0.5f, 0, 0.5f, 0.5f}}},
    {"three keys, each span on its own",
     {{10, 0, 0, 0, 1}, {20, 1, 0, 0, 1}, {200, 0, 1, 0, 1}},
     {{15, 0.5f, 0, 0, 1}, {110, 0.5f, 0.5f, 0, 1}, {200, 0, 1, 0, 1}, {5, 0, 1.0f / 34, 0, 1}}},
};

TEST(SkyColourKeys, ExpandOverTheWholeDay) {
  static float table[SKY_DAY_MINUTES][4];
  for (const expansion_case& c : EXPANSIONS) {
    SCOPED_TRACE(c.name);
    // A negative alpha marks a minute without a key. The table is static and is filled in place,
    // so it must be emptied before each case, or the last case's entries would count as keys.
    for (auto& e : table) e[0] = e[1] = e[2] = 0, e[3] = -1;
    for (const colour_key& k : c.keys) {
      table[k.minute][0] = k.r;
      table[k.minute][1] = k.g;
      table[k.minute][2] = k.b;
      table[k.minute][3] = k.a;
    }
    ASSERT_TRUE(interpolate_colour_keys(table));
    // Looks at the whole day, as the samples below could miss a gap between them.
    for (int m = 0; m < SKY_DAY_MINUTES; ++m) ASSERT_GE(table[m][3], 0.0f) << "minute " << m << " left empty";
    for (const expected_entry& e : c.expected)
      expect_colour(table[e.minute], e.r, e.g, e.b, e.a, "minute " + std::to_string(e.minute));
  }
}

TEST(SkyColourKeys, ATableWithoutKeysIsLeftAlone) {
  static float table[SKY_DAY_MINUTES][4];
  // The red of 0.5 is there to be noticed: a table without keys must return false and keep both
  // this value and its empty mark.
  for (auto& e : table) e[0] = 0.5f, e[1] = e[2] = 0, e[3] = -1;
  EXPECT_FALSE(interpolate_colour_keys(table));
  expect_colour(table[123], 0.5f, 0, 0, -1, "untouched");
}

class SkyDefinitions : public sky_test::SkyFixture {
 protected:
  // The clock values are what the light's time must show when it is not frozen, so the freeze
  // tests rely on 77:13. The frozen flag is cleared because it is a global that outlives a load.
  void SetUp() override {
    SkyFixture::SetUp();
    set_sky_mode(SKY_OUTDOOR);
    game_minute = 77;
    game_second = 13;
    light_time_frozen = 0;
  }
  // Loads for the fall-back map and returns what the load logged.
  std::string load(const char* path = "./maps/nomap.ovm") {
    LogWatch log;
    load_skybox_definitions(path);
    return log.text();
  }
};

// One key for every other table, so that a file's own keys show and no other table reports.
std::string other_tables_keyed(const std::string& except) {
  // One key fills a whole day, so a single black key at minute 0 is enough to keep a table from
  // being reported as empty. Callers pass an empty name to key all the tables.
  std::string xml;
  for (int t = 0; t < SKY_TABLE_COUNT; ++t) {
    const std::string name = sky_table_element_name(t);
    if (name != except) xml += "<" + name + "><color t=\"0\"/></" + name + ">\n";
  }
  return xml;
}

struct reader_case {
  const char* name;
  std::string elements;  // inside the root, after a key for every table but sky1
  expected_entry sky1;   // an entry of sky1 after the load
  const char* logged;    // a line the load must log ("" for none)
  bool failed;           // "Error while loading the skybox definitions." logged
};

// The sampled minute is chosen to tell the outcomes apart. With red 0.2 at 0 and 0.6 at 180,
// minute 90 reads 0.4 if both keys live; after a reset the 0.6 key alone fills the day, so minute
// 0 reads 0.6 instead of 0.2. Some cases log a complaint and still keep the good keys, so the
// failure flag does not mean that nothing was read.
const reader_case READER_CASES[] = {
    {"components above 1 are on the 0-255 scale, each on its own",
     "<sky1><color t=\"5\" r=\"255\" g=\"0.5\" b=\"128\"/></sky1>",
     {200, 1, 0.5f, 128.0f / 255, 1},
     "",
     false},
    {"unset components: black, opaque", "<sky1><color t=\"5\" a=\"0.25\"/></sky1>", {5, 0, 0, 0, 0.25f}, "", false},
    {"a later element adds keys",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><sky1><color t=\"180\" r=\"0.6\"/></sky1>",
     {90, 0.4f, 0, 0, 1},
     "",
     false},
    {"reset empties the earlier keys",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><sky1 reset=\"yes\"><color t=\"180\" r=\"0.6\"/></sky1>",
     {0, 0.6f, 0, 0, 1},
     "",
     false},
    {"overwrite in capitals does the same",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><SKY1 OVERWRITE=\"TRUE\"><color t=\"180\" r=\"0.6\"/></SKY1>",
     {0, 0.6f, 0, 0, 1},
     "",
     false},
    {"the last of several reset attributes decides",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><sky1 reset=\"1\" overwrite=\"no\"><color t=\"180\" r=\"0.6\"/></sky1>",
     {90, 0.4f, 0, 0, 1},
     "",
     false},
    {"an empty element is refused whole: no reset",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><sky1 reset=\"yes\"/>",
     {100, 0.2f, 0, 0, 1},
     "",
     true},
    {"a key outside the day is dropped",
     "<sky1><color t=\"0\" r=\"0.2\"/><color t=\"360\" r=\"0.9\"/><color t=\"-1\" r=\"0.9\"/></sky1>",
     {359, 0.2f, 0, 0, 1},
     "the time attribute of the color doesn't exist or is wrong!",
     true},
    {"a key without a time is dropped",
     "<sky1><color t=\"0\" r=\"0.2\"/><color r=\"0.9\"/></sky1>",
     {0, 0.2f, 0, 0, 1},
     "the time attribute of the color doesn't exist or is wrong!",
     true},
    {"an unknown attribute of a key keeps the key",
     "<sky1><color t=\"0\" r=\"0.2\" shade=\"x\"/></sky1>",
     {0, 0.2f, 0, 0, 1},
     "unknown attribute for color: shade",
     true},
    {"an unknown attribute of an element keeps its keys",
     "<sky1 glow=\"1\"><color t=\"0\" r=\"0.2\"/></sky1>",
     {0, 0.2f, 0, 0, 1},
     "unknown attribute for element: glow",
     true},
    {"an unknown node of an element",
     "<sky1><colour t=\"0\"/><color t=\"0\" r=\"0.2\"/></sky1>",
     {0, 0.2f, 0, 0, 1},
     "unknown node for element: colour",
     true},
    {"an unknown element of the root",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><rainbow/>",
     {0, 0.2f, 0, 0, 1},
     "unknown element for skybox: rainbow",
     true},
    {"a map element for this map, in other letters, applies",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><map name=\"NoMap.OVM\"><sky1 reset=\"yes\"><color t=\"0\" "
     "r=\"0.7\"/></sky1></map>",
     {0, 0.7f, 0, 0, 1},
     "",
     false},
    {"a map element for another map is skipped whole",
     "<sky1><color t=\"0\" r=\"0.2\"/></sky1><map name=\"demo.ovm\"><sky1 reset=\"yes\"><color t=\"0\" "
     "r=\"0.7\"/></sky1><rainbow/></map>",
     {0, 0.2f, 0, 0, 1},
     "",
     false},
    {"inside a matching map a map element matches only an empty name",
     "<map name=\"nomap.ovm\"><map name=\"nomap.ovm\"><sky1><color t=\"0\" r=\"0.9\"/></sky1></map>"
     "<map name=\"\"><sky1><color t=\"0\" r=\"0.3\"/></sky1></map></map>",
     {0, 0.3f, 0, 0, 1},
     "",
     false},
};

TEST_F(SkyDefinitions, ReadEveryFormOfKeyAndElement) {
  for (const reader_case& c : READER_CASES) {
    SCOPED_TRACE(c.name);
    put_definitions(other_tables_keyed("sky1") + c.elements);
    const std::string logged = load();
    // An empty text asks for no particular line; the failure line is still checked below.
    if (*c.logged) EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    // Compares presence with the flag, so a case fails both when an expected error is not reported
    // and when a good file reports one.
    EXPECT_EQ(logged.find("Error while loading the skybox definitions.") != std::string::npos, c.failed) << logged;
    // The other tables are keyed and each case leaves sky1 at least one key, so this line would
    // mean that keys were lost.
    EXPECT_EQ(logged.find("no color key defined"), std::string::npos) << logged;
    expect_colour(entry(SKY_TABLE_SKY1, c.sky1.minute), c.sky1.r, c.sky1.g, c.sky1.b, c.sky1.a,
                  "sky1 at " + std::to_string(c.sky1.minute));
  }
}

TEST_F(SkyDefinitions, AMissingFileLeavesEveryTableEmptyAndSaysWhichOnes) {
  // No definitions are written before this load. The tables must end up empty, with a negative
  // alpha, rather than filled with some default colour.
  const std::string logged = load();
  EXPECT_NE(logged.find("Unable to read skybox definition file skybox/skybox_defs.xml"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Error while loading the skybox definitions."), std::string::npos);
  for (int t = 0; t < SKY_TABLE_COUNT; ++t) {
    const std::string line = std::string("no color key defined for '") + sky_table_element_name(t) + "' element!";
    EXPECT_NE(logged.find(line), std::string::npos) << line;
    EXPECT_LT(entry(t, 200)[3], 0.0f) << sky_table_element_name(t);
  }
}

TEST_F(SkyDefinitions, AnotherRootOrNoneIsRefused) {
  // The sky1 inside is well formed, so its staying empty shows that nothing below a wrong root is
  // read.
  put(SKYBOX_DEFS_FILE, "<sky><sky1><color t=\"0\"/></sky1></sky>");
  std::string logged = load();
  EXPECT_NE(logged.find("Unknown key \"sky\" (\"skybox\" expected)."), std::string::npos) << logged;
  EXPECT_NE(logged.find("Error while loading the skybox definitions."), std::string::npos);
  EXPECT_LT(entry(SKY_TABLE_SKY1, 0)[3], 0.0f);
  // A file with a declaration and a comment but no root element. The check asks for the file's
  // name in the log and leaves the rest of the wording open.
  put(SKYBOX_DEFS_FILE, "<?xml version=\"1.0\"?><!-- nothing -->");
  logged = load();
  EXPECT_NE(logged.find("skybox definition file skybox/skybox_defs.xml"), std::string::npos) << logged;
}

TEST_F(SkyDefinitions, EveryLoadStartsFromEmptyTablesAndHiddenParts) {
  // The four parts use four spellings of yes, in different letter cases and as 1, and all must
  // switch their part on.
  put_definitions(other_tables_keyed("") +
                  "<properties><clouds show=\"yes\" texture=\"textures/c1\" texture_detail=\"textures/c2\"/>"
                  "<sun show=\"TRUE\"/><moons show=\"1\"/><stars show=\"Yes\"/></properties>");
  EXPECT_EQ(load().find("Error while loading"), std::string::npos);
  EXPECT_EQ(sky_properties.clouds_shown, 1);
  EXPECT_EQ(sky_properties.sun_shown, 1);
  EXPECT_EQ(sky_properties.moons_shown, 1);
  EXPECT_EQ(sky_properties.stars_shown, 1);
  // These stop the test on failure, since the handles are used as indices into texture_handles
  // just below.
  ASSERT_NE(sky_properties.clouds_texture, TEXTURE_NONE);
  ASSERT_NE(sky_properties.clouds_detail_texture, TEXTURE_NONE);
  EXPECT_STREQ(texture_handles[sky_properties.clouds_texture].name, "textures/c1");
  EXPECT_STREQ(texture_handles[sky_properties.clouds_detail_texture].name, "textures/c2");
  EXPECT_EQ(texture_handles[sky_properties.clouds_texture].type, static_cast<uint32_t>(TEXTURE_WORLD));

  // The second file leaves out the clouds and the moons, so they can be hidden only by the load's
  // own reset. "maybe" is not a yes and leaves the stars hidden. The sky2 key at minute 3 fills
  // minute 0 too.
  put_definitions("<sky2><color t=\"3\"/></sky2><properties><sun show=\"no\"/><stars show=\"maybe\"/></properties>");
  load();
  EXPECT_EQ(sky_properties.clouds_shown, 0);
  EXPECT_EQ(sky_properties.sun_shown, 0);
  EXPECT_EQ(sky_properties.moons_shown, 0);
  EXPECT_EQ(sky_properties.stars_shown, 0);
  EXPECT_EQ(sky_properties.clouds_texture, TEXTURE_NONE);
  EXPECT_LT(entry(SKY_TABLE_SKY1, 0)[3], 0.0f) << "the last load's keys are gone";
  EXPECT_GE(entry(SKY_TABLE_SKY2, 0)[3], 0.0f);
}

struct property_error_case {
  const char* properties;
  const char* logged;
};
const property_error_case PROPERTY_ERRORS[] = {
    {"<clouds show=\"yes\" speed=\"2\"/>", "unknown attribute for clouds: speed"},
    {"<sun size=\"2\"/>", "unknown attribute for sun: size"},
    {"<moons texture=\"m\"/>", "unknown attribute for moons: texture"},
    {"<stars count=\"9\"/>", "unknown attribute for stars: count"},
    {"<rain/>", "unknown node for properties: rain"},
};

TEST_F(SkyDefinitions, UnknownPropertiesAreToldAndTheRestIsRead) {
  for (const property_error_case& c : PROPERTY_ERRORS) {
    SCOPED_TRACE(c.properties);
    // The good sun element comes after the faulty one, so sun_shown is set only if reading went on
    // past the error.
    put_definitions(other_tables_keyed("") + "<properties>" + c.properties + "<sun show=\"yes\"/></properties>");
    const std::string logged = load();
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_NE(logged.find("Error while loading the skybox definitions."), std::string::npos);
    EXPECT_EQ(sky_properties.sun_shown, 1);
  }
}

struct freeze_case {
  const char* text;
  int frozen;
  int minute, second;
};
// The game clock stands at 77:13 in these tests.
const freeze_case FREEZES[] = {
    {"120", 1, 120, 0}, {"0", 1, 0, 0}, {"", 1, 0, 0}, {"359", 1, 359, 0}, {"400", 0, 77, 13}, {"-1", 0, 77, 13},
};

TEST_F(SkyDefinitions, FreezeTimeHoldsTheLightsMinuteOrGivesItBackToTheClock) {
  for (const freeze_case& c : FREEZES) {
    SCOPED_TRACE(c.text);
    // Starts from the opposite of the expected flag, and from a time of 5:05 that no case expects,
    // so a load that changed nothing would fail. Minutes 0 to 359 freeze the light with its
    // seconds at 0, and an empty text counts as 0; 400 and -1 lie outside the day and hand the
    // light back to the clock.
    light_time_frozen = 1 - c.frozen;
    light_minute = light_second = 5;
    put_definitions(other_tables_keyed("") + "<properties><freeze_time>" + c.text + "</freeze_time></properties>");
    load();
    EXPECT_EQ(light_time_frozen, c.frozen);
    EXPECT_EQ(light_minute, c.minute);
    EXPECT_EQ(light_second, c.second);
  }
  // A later freeze_time of 400 undoes an earlier one.
  put_definitions(
      "<properties><freeze_time>100</freeze_time></properties><map name=\"nomap.ovm\"><properties>"
      "<freeze_time>400</freeze_time></properties></map>");
  // The elements apply in file order: the root's 100 freezes the light first, then the matching
  // map's 400 releases it.
  load();
  EXPECT_EQ(light_time_frozen, 0);
  EXPECT_EQ(light_minute, 77);
}

TEST_F(SkyDefinitions, TheFrozenTimeStaysUntilTheNextOutdoorLoad) {
  put_definitions("<properties><freeze_time>30</freeze_time></properties>");
  load();
  ASSERT_EQ(light_time_frozen, 1);
  // Passing through the other two modes with a refresh must not touch the frozen time. The outdoor
  // load further down has no freeze_time, and that is what returns the light to the clock's 77.
  set_sky_mode(SKY_UNDERWORLD);
  refresh_sky_colours();
  set_sky_mode(SKY_NONE);
  refresh_sky_colours();
  EXPECT_EQ(light_time_frozen, 1);
  EXPECT_EQ(light_minute, 30);
  put_definitions("<sky1><color t=\"0\"/></sky1>");
  set_sky_mode(SKY_OUTDOOR);
  load();
  EXPECT_EQ(light_time_frozen, 0);
  EXPECT_EQ(light_minute, 77);
}

TEST_F(SkyDefinitions, TheMapNameIsTheFileNameAfterItsLastSlash) {
  // The file stays the same for all the loads below, so sky1 is filled or empty purely by whether
  // the current map's name matches.
  put_definitions("<map name=\"deep.ovm\"><sky1><color t=\"0\" r=\"0.5\"/></sky1></map>");
  load("./maps/sub/deep.ovm");
  EXPECT_STREQ(sky_map_name, "deep.ovm");
  EXPECT_FLOAT_EQ(entry(SKY_TABLE_SKY1, 10)[0], 0.5f);
  // Without a path the definitions are still read again, and the map element still matches through
  // the kept name.
  load(nullptr);
  EXPECT_STREQ(sky_map_name, "deep.ovm") << "no path keeps the name";
  EXPECT_FLOAT_EQ(entry(SKY_TABLE_SKY1, 10)[0], 0.5f);
  // A path without a slash is taken whole. The name no longer matches the map element, and with no
  // other key for sky1 the table ends up empty.
  load("plain.ovm");
  EXPECT_STREQ(sky_map_name, "plain.ovm");
  EXPECT_LT(entry(SKY_TABLE_SKY1, 10)[3], 0.0f);
  // A name longer than the buffer is cut to SKY_MAP_NAME_SIZE - 1 characters, which leaves room
  // for the closing zero.
  const std::string long_name = "./maps/" + std::string(400, 'x');
  load(long_name.c_str());
  EXPECT_EQ(std::string(sky_map_name), std::string(SKY_MAP_NAME_SIZE - 1, 'x'));
}

TEST_F(SkyDefinitions, IncludesComeOnlyFromTheDataFolder) {
  // Names are taken relative to the definitions' own folder.
  put("skybox/more_keys.xml", "<sky3><color t=\"0\" r=\"0.75\"/></sky3>");
  // One entity names a file beside the definitions, one an absolute path, and one climbs two
  // folders, which from skybox/ ends one level above the data folder. That is why the log below
  // shows '../outside.xml' and not the name as written.
  put(SKYBOX_DEFS_FILE,
      "<?xml version=\"1.0\"?>\n<!DOCTYPE skybox [<!ENTITY more SYSTEM \"more_keys.xml\">"
      "<!ENTITY secret SYSTEM \"/etc/passwd\"><!ENTITY far SYSTEM \"../../outside.xml\">]>\n"
      "<skybox>&more;<sky4><color t=\"0\" r=\"0.5\"/>&secret;&far;</sky4></skybox>\n");
  const std::string logged = load();
  EXPECT_FLOAT_EQ(entry(SKY_TABLE_SKY3, 100)[0], 0.75f) << logged;
  EXPECT_NE(logged.find("skybox: Refused include '/etc/passwd'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("skybox: Refused include '../outside.xml'"), std::string::npos) << logged;
  // The refused entities stand inside sky4 after its key, and the key survives: a refused include
  // costs its own content, not the element around it.
  EXPECT_FLOAT_EQ(entry(SKY_TABLE_SKY4, 100)[0], 0.5f);
}

TEST_F(SkyDefinitions, CloudTexturesOutsideTheDataFolderAreRefusedAndTheGapIsToldOnce) {
  put_definitions(other_tables_keyed("") +
                  "<properties><clouds show=\"yes\" texture=\"../../etc/clouds\" "
                  "texture_detail=\"textures/fine\"/></properties>");
  std::string logged = load();
  // The two names are judged separately: the refused one leaves no texture, while the detail
  // texture beside it is still taken.
  EXPECT_EQ(sky_properties.clouds_texture, TEXTURE_NONE);
  EXPECT_NE(sky_properties.clouds_detail_texture, TEXTURE_NONE);
  EXPECT_NE(logged.find("Refused file name '../../etc/clouds'"), std::string::npos) << logged;
  const std::string gap = "show clouds without a clouds texture";
  EXPECT_NE(logged.find(gap), std::string::npos) << logged;
  // The first and the last place found are the same, so the line stands in the log exactly once.
  EXPECT_EQ(logged.find(gap), logged.rfind(gap)) << "told once";
  // Hidden clouds need no texture.
  put_definitions(other_tables_keyed("") + "<properties><clouds show=\"no\"/></properties>");
  logged = load();
  EXPECT_EQ(logged.find("without a clouds"), std::string::npos) << logged;
}

TEST_F(SkyDefinitions, ARefreshBeforeTheSkysResourcesDoesNothing) {
  ASSERT_FALSE(sky_resources_ready());
  put_definitions(other_tables_keyed("") + "<fog reset=\"1\"><color t=\"0\" r=\"0.5\" a=\"0.2\"/></fog>");
  // Marker values that differ from the fog key's 0.5 red and 0.2 alpha, the alpha being the
  // density. Neither the load nor the underworld refresh may replace them while the resources are
  // not ready.
  sky_fog_colour[0] = 0.125f;
  sky_fog_density = 0.0625f;
  load();
  set_sky_mode(SKY_UNDERWORLD);
  refresh_sky_colours();
  EXPECT_FLOAT_EQ(sky_fog_colour[0], 0.125f);
  EXPECT_FLOAT_EQ(sky_fog_density, 0.0625f);
}

}  // namespace

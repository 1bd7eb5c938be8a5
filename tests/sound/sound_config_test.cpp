// The sound configuration file and the warnings file: what is read, what is refused with
// which message, and the lookups over the tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/ovpathwrapper.h"
#include "sound_test_support.h"

using namespace sound_test;

namespace {

// The tests write small XML configurations into a scratch data folder, have read_sound_config_file
// parse them, and then check two results: the global tables (sound types, maps, effects, items,
// tiles and so on) and the messages logged on the way. A refused entry costs only itself, so a
// load that logs many messages still returns 1. A LogWatch has to exist before the load whose
// messages it checks. Each load replaces the tables, so indices and references taken from them do
// not carry over to the next load. The path is relative and depends on the fixture having made the
// scratch folder current.
constexpr const char* CONFIG = "sound/sound_config.xml";

// A sound type with one variant on an existing sample.
std::string sound(const std::string& name, const std::string& extra = "", const std::string& file = "sound/a.ogg") {
  // The variant comes first and is complete, so the type survives whatever extra adds after it; a
  // type without a usable main sample would be dropped. The arguments are pasted in unescaped, so
  // extra can hold whole elements: sound("S", "<stereo>2</stereo>") adds a stereo child to S.
  return "<sound name=\"" + name + "\"><variant><main_sound>" + file + "</main_sound></variant>" + extra + "</sound>";
}

// A scratch data folder as the current folder, with a few (empty) sample files.
class SoundConfig : public SoundFixture {
 protected:
  // The samples have to exist before a load, because the reader refuses a main stage file that is
  // not there. Empty ones are enough: the configuration records their names and decodes nothing.
  // The folder becomes current last, once its content is complete.
  void SetUp() override {
    SoundFixture::SetUp();
    data_ = orvane_test::make_scratch_dir("config");
    ASSERT_EQ(mkdir((data_ + "/sound").c_str(), 0755), 0);
    for (const char* f : {"a.ogg", "b.ogg", "c.ogg"}) orvane_test::write_file(data_ + "/sound/" + f, "");
    folder_ = std::make_unique<InFolder>(data_);
  }
  // Undoes SetUp in reverse order. GoogleTest calls this even when SetUp stopped at its ASSERT_EQ;
  // folder_ is then still null, and reset() on a null pointer does nothing.
  void TearDown() override {
    folder_.reset();
    SoundFixture::TearDown();
  }
  // Writes the configuration with the given root content and reads it.
  int load(const std::string& content, const std::string& head = "") {
    // head goes between the XML declaration and the root element, the one place where a DOCTYPE
    // with entities may stand. The content is not escaped, so it must be well-formed XML by
    // itself.
    orvane_test::write_file(data_ + "/" + CONFIG,
                            "<?xml version=\"1.0\"?>\n" + head + "<sound_config>" + content + "</sound_config>");
    // The result is 1 when the file as a whole was read, even if single entries in it were
    // refused. The callers assert on it because the table checks after it would otherwise look at
    // leftovers.
    return read_sound_config_file(CONFIG);
  }
  // Files are written through this path, while the reader gets names relative to the current
  // folder; both lead to the same place as long as folder_ is held.
  std::string data_;

 private:
  // A pointer, so that the folder can be entered late in SetUp, after data_ is known, and left
  // early in TearDown before the base class cleans up.
  std::unique_ptr<InFolder> folder_;
};

// A std::string and not a char pointer, so that SNDCONFIG + "text" joins the two; adding two plain
// literals would not compile. Messages checked without this prefix are logged without it being
// asserted.
const std::string SNDCONFIG = "Error loading sound configuration: ";

}  // namespace

// Plain gives only its variant and so shows the default of each field, while Full sets the fields
// to values that differ from those defaults. The upper-case SOUND element shows that top-level
// element names are matched without regard to case.
TEST_F(SoundConfig, SoundTypesKeepTheirValuesAndDefaults) {
  ASSERT_EQ(load(sound("Plain") +
                 "<SOUND name=\"Full\"><variant><intro_sound>sound/b.ogg</intro_sound><main_sound>sound/a.ogg"
                 "</main_sound><outro_sound>sound/c.ogg</outro_sound><gain>0.5</gain></variant>"
                 "<stereo>1</stereo><distance>12.5</distance><positional>0</positional><loops>0</loops>"
                 "<fadeout_time>3</fadeout_time><echo_delay>4</echo_delay><echo_volume>7</echo_volume>"
                 "<time_of_day_flags>00f0</time_of_day_flags><priority>2</priority><type>Actor</type>"
                 "<!-- a note --></SOUND>"),
            1);
  EXPECT_TRUE(sound_config_loaded());
  ASSERT_EQ(sound_type_count, 2);
  // Lookups by name ignore case as well: PLAIN finds Plain, and full finds Full below.
  const sound_type& plain = sound_types[find_sound_type_by_name("PLAIN")];
  EXPECT_EQ(plain.variant_count, 1);
  EXPECT_EQ(plain.stereo, 0);
  EXPECT_FLOAT_EQ(plain.distance, 100.0f);
  EXPECT_EQ(plain.positional, 1);
  EXPECT_EQ(plain.loops, 1);
  EXPECT_EQ(plain.echo_volume, 50);
  // All sixteen bits are set by default, so a type without flags fits every time of day.
  EXPECT_EQ(plain.time_of_day_flags, 0xffff);
  EXPECT_EQ(plain.priority, 5);
  EXPECT_EQ(plain.category, SOUND_CATEGORY_ENVIRONMENTAL);
  EXPECT_FLOAT_EQ(plain.variants[0].gain, 1.0f);

  const sound_type& full = sound_types[find_sound_type_by_name("full")];
  EXPECT_EQ(full.stereo, 1);
  EXPECT_FLOAT_EQ(full.distance, 12.5f);
  EXPECT_EQ(full.positional, 0);
  EXPECT_EQ(full.loops, 0);
  EXPECT_EQ(full.fadeout_time, 3);
  EXPECT_EQ(full.echo_delay, 4);
  EXPECT_EQ(full.echo_volume, 7);
  // The flags are read as hexadecimal: the text 00f0 gives 0xf0, which is 240.
  EXPECT_EQ(full.time_of_day_flags, 0xf0);
  EXPECT_EQ(full.priority, 2);
  EXPECT_EQ(full.category, SOUND_CATEGORY_ACTOR);
  // A variant holds indices into sound_samples instead of file names, so each stage is checked by
  // going through that table.
  const sound_variant& v = full.variants[0];
  EXPECT_FLOAT_EQ(v.gain, 0.5f);
  EXPECT_STREQ(sound_samples[v.intro].file_name, "sound/b.ogg");
  EXPECT_STREQ(sound_samples[v.main].file_name, "sound/a.ogg");
  EXPECT_STREQ(sound_samples[v.outro].file_name, "sound/c.ogg");
  EXPECT_EQ(v.main, plain.variants[0].main) << "a file is entered once";
  // Reading the configuration attaches no buffer to a sample; -1 marks one that has none yet.
  EXPECT_EQ(sound_samples[v.main].buffer, -1);
  EXPECT_EQ(find_sound_type_by_name("Nothing"), -1);

  // Reading again replaces everything.
  ASSERT_EQ(load(sound("Other")), 1);
  // One type, not three: the second load starts from empty tables instead of adding to the two
  // types of the first.
  EXPECT_EQ(sound_type_count, 1);
  EXPECT_EQ(find_sound_type_by_name("Plain"), -1);
}

// Each row puts one bad child into an otherwise valid type. The type must stay, the message must
// name the parsed value, and the field must keep its default. The flags row goes one past the top
// of the range: 10000 is hexadecimal for 65536, while 0xffff is the highest value taken. The last
// row shows that child names, unlike top-level ones, are case-sensitive: Stereo is unknown.
TEST_F(SoundConfig, InvalidSoundValuesAreReportedAndTheDefaultStays) {
  struct row {
    const char* child;
    const char* value;
    const char* message;
  } rows[] = {
      {"stereo", "2", "stereo = 2 in 'S'"},
      {"distance", "0", "distance = 0.000000 in 'S'"},
      {"positional", "-1", "positional = -1 in 'S'"},
      {"loops", "-3", "loops = -3 in 'S'"},
      {"fadeout_time", "-1", "fadeout_time = -1 in 'S'"},
      {"echo_delay", "-1", "echo_delay = -1 in 'S'"},
      {"echo_volume", "-2", "echo_volume = -2 in 'S'"},
      {"time_of_day_flags", "10000", "time_of_the_day_flags = 0x10000 in 'S'"},
      {"priority", "-1", "priority = -1 in 'S'"},
      {"type", "loud", "Unknown type 'loud' for sound 'S'"},
      {"Stereo", "1", "Unknown attribute 'Stereo' for sound 'S'"},
  };
  for (const row& r : rows) {
    // A new watch for each row, so that a message logged for an earlier row cannot satisfy this
    // one.
    LogWatch watch;
    std::string element = std::string("<") + r.child + ">" + r.value + "</" + r.child + ">";
    // A bad value is no reason to refuse the file, so the load still gives 1.
    ASSERT_EQ(load(sound("S", element)), 1);
    EXPECT_TRUE(watch.has(SNDCONFIG + r.message)) << r.child << "\n" << watch.text();
    // The row's type is the only one in the file, so it has index 0.
    const sound_type& s = sound_types[0];
    EXPECT_EQ(s.stereo, 0);
    EXPECT_FLOAT_EQ(s.distance, 100.0f);
    EXPECT_EQ(s.positional, 1);
    EXPECT_EQ(s.loops, 1);
    EXPECT_EQ(s.time_of_day_flags, 0xffff);
    EXPECT_EQ(s.priority, 5);
    EXPECT_EQ(s.category, 1);
  }
  // Integers read as the C library reads them: "abc" is 0, which is valid here.
  ASSERT_EQ(load(sound("S", "<stereo>abc</stereo><time_of_day_flags>ffff</time_of_day_flags>")), 1);
  // ffff is the largest value accepted, just below the refused 10000 of the last table.
  EXPECT_EQ(sound_types[0].time_of_day_flags, 0xffff);
}

// Each lettered type is broken in its own way, except B, which is valid. E and F lose only their
// surplus parts and stay; A, C and G end up without a usable variant and are dropped.
TEST_F(SoundConfig, BrokenVariantsAndSoundsAreDroppedWithTheirMessages) {
  LogWatch watch;
  std::string eleven_variants;
  // One more than the ten variants a type can hold.
  for (int i = 0; i < 11; ++i) eleven_variants += "<variant><main_sound>sound/a.ogg</main_sound></variant>";
  ASSERT_EQ(load("<sound name=\"A\"><priority>1</priority></sound>" + sound("B") +
                 "<sound name=\"C\"><variant><main_sound>sound/missing.ogg</main_sound></variant></sound>"
                 "<sound name=\"D\"><variant><intro_sound>sound/a.ogg</intro_sound><gain>0</gain></variant></sound>"
                 "<sound name=\"E\"><variant><intro_sound>sound/a.ogg</intro_sound><intro_sound>sound/b.ogg"
                 "</intro_sound><main_sound>sound/a.ogg</main_sound><main_sound>sound/b.ogg</main_sound>"
                 "</variant></sound>"
                 "<sound name=\"F\">" + eleven_variants + "</sound>" +
                 "<sound><variant><main_sound>sound/a.ogg</main_sound></variant></sound>"
                 "<sound name=\"G\"><variant><main_sound>/etc/passwd</main_sound></variant>"
                 "<variant><main_sound>sound/../sound/a.ogg</main_sound></variant></sound>"),
            1);
  EXPECT_TRUE(watch.has(SNDCONFIG + "No sound variants defined! This sound type is disabled: A"));
  EXPECT_EQ(find_sound_type_by_name("A"), -1);
  // A dropped type does not advance the count, so the next one is written over it. Indices
  // therefore stay without gaps, and B, second in the file, gets 0.
  EXPECT_EQ(find_sound_type_by_name("B"), 0) << "B takes the slot A gave back";
  // C names a main file that does not exist and D names none at all. Both lose their variant, but
  // with different messages, so the log tells a wrong path from a forgotten element.
  EXPECT_TRUE(watch.has(SNDCONFIG + "Main stage file does not exist! sound/missing.ogg"));
  EXPECT_TRUE(watch.has(SNDCONFIG +
                        "We do not have a main stage file so this variant for sound type 'C' is disabled"));
  EXPECT_EQ(find_sound_type_by_name("C"), -1);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Invalid gain = 0 in 'D'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Main stage not defined! A sound variant for this type is disabled: D"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Intro stage file already set!"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Main stage file already set!"));
  int e = find_sound_type_by_name("E");
  ASSERT_GE(e, 0);
  // For a repeated stage the first file wins: a.ogg stays as the main sound and b.ogg is only
  // reported.
  EXPECT_STREQ(sound_samples[sound_types[e].variants[0].main].file_name, "sound/a.ogg") << "the first one stays";
  EXPECT_TRUE(watch.has(SNDCONFIG + "Too many sound variants defined for this sound type: F"));
  // The eleventh variant is refused, but the type keeps the ten before it.
  EXPECT_EQ(sound_types[find_sound_type_by_name("F")].variant_count, 10);
  EXPECT_TRUE(watch.has(SNDCONFIG + "sound has no name"));
  // Names that would leave the data folder never reach the disk.
  EXPECT_TRUE(watch.has("Refused file name '/etc/passwd': absolute name"));
  // This path would lead back to a sample that does exist, so the refusal must come from the
  // parent folder step in the name and not from a missing file.
  EXPECT_TRUE(watch.has("Refused file name 'sound/../sound/a.ogg': parent folder"));
  // With both of its variants refused, G has nothing left to play and goes the way of A.
  EXPECT_EQ(find_sound_type_by_name("G"), -1);
}

// Each table gets exactly one entry more than it can hold, for example 201 sounds for 200 places.
// The surplus entry must be reported without being stored, and the load must still succeed. When a
// limit changes, its loop bound, count and message here change together.
TEST_F(SoundConfig, TablesFullAreReported) {
  std::string many;
  // S0 is among the 200 types that fit, so the effects, particles and items below can name it
  // without adding messages about unknown sounds.
  for (int i = 0; i < 201; ++i) many += sound("S" + std::to_string(i));
  for (int i = 0; i < 61; ++i) many += "<effect><id>" + std::to_string(i) + "</id><sound>S0</sound></effect>";
  for (int i = 0; i < 21; ++i) many += "<particle><file>p" + std::to_string(i) + "</file><sound>S0</sound></particle>";
  for (int i = 0; i < 6; ++i) many += "<item><image_ids>" + std::to_string(i) + "</image_ids><sound>S0</sound></item>";
  for (int i = 0; i < 21; ++i) many += "<tile_type><tiles>" + std::to_string(i) + "</tiles></tile_type>";
  for (int i = 0; i < 151; ++i) many += "<map id=\"" + std::to_string(i) + "\"/>";
  // One watch serves all six tables, since each table has a message of its own.
  LogWatch watch;
  ASSERT_EQ(load(many), 1);
  EXPECT_EQ(sound_type_count, 200);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Maximum number of sounds (200) reached!"));
  EXPECT_EQ(effect_sound_count, 60);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Maximum number of effects reached!"));
  EXPECT_EQ(particle_sound_count, 20);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Maximum number of particles reached!"));
  EXPECT_EQ(item_sound_count, 5);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Too many item sounds defined."));
  EXPECT_EQ(tile_type_sound_count, 20);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Too many tile type sounds defined."));
  EXPECT_EQ(map_sound_def_count, 150);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Maximum number of maps reached!"));
}

// Two defaults conflict when they have the same map type and share a flag bit, because both would
// then apply at the same time. 0x30 and 0xf0 share 0x30, so the second is dropped; 0xf00 shares
// nothing with 0x30 and stays, and so does 0xf0 for map type 1.
TEST_F(SoundConfig, BackgroundDefaultsMustNotOverlapForOneMapType) {
  // flags is hexadecimal text and is passed as text, so that a test can also give values the
  // reader refuses.
  auto background = [](const char* flags, const char* map_type, const char* name) {
    return std::string("<background><time_of_day_flags>") + flags + "</time_of_day_flags><map_type>" + map_type +
           "</map_type><sound>" + name + "</sound></background>";
  };
  LogWatch watch;
  ASSERT_EQ(load(sound("Wind") + sound("Cave") +
                 "<defaults><crowd>Cave</crowd><walking>wind</walking>" + background("0030", "0", "Wind") +
                 background("00f0", "0", "Wind") +  // shares bits with the first: dropped
                 background("0f00", "0", "Cave") + background("00f0", "1", "Cave") +
                 background("0001", "0", "Nothing") + background("10000", "2", "Wind") +
                 background("0002", "-1", "Wind") + "<crowd>Nobody</crowd></defaults>"),
            1);
  // Seven were given. The second is dropped for its overlap and the fifth because its sound is
  // unknown; the others move up, so the entry for map type 1 has index 2.
  ASSERT_EQ(background_default_count, 5);
  EXPECT_EQ(background_defaults[0].time_of_day_flags, 0x30);
  EXPECT_EQ(background_defaults[1].time_of_day_flags, 0xf00);
  EXPECT_EQ(background_defaults[2].map_type, 1);
  EXPECT_EQ(background_defaults[3].map_type, 2);
  // The refused 0x10000 leaves the flags at their default of all bits. That clashes with nothing,
  // as no other entry has map type 2.
  EXPECT_EQ(background_defaults[3].time_of_day_flags, 0xffff);
  // The refused -1 leaves map type 0, so this entry is compared with the first two: 0x2 shares no
  // bit with 0x30 or 0xf00, and it is kept.
  EXPECT_EQ(background_defaults[4].map_type, 0) << "an invalid map type leaves the default";
  EXPECT_EQ(walking_default_sound, find_sound_type_by_name("Wind"));
  // For the crowd default the last element wins, even when it names no known sound. This is the
  // opposite of a repeated stage file in a variant, where the first one stays.
  EXPECT_EQ(crowd_default_sound, -1) << "the later unknown crowd default replaced the first";
  EXPECT_TRUE(watch.has(SNDCONFIG + "invalid/conflicting background defaults found!"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown sound Nothing in background default"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "time_of_the_day_flags = 0x10000 in background default"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown map_type -1 in background default"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown sound Nobody for crowd default"));

  std::string nine;
  // The flags are the same nine times, but each entry has its own map type from 0 to 8. None
  // overlap, so only the limit of eight can stop the last one.
  for (int i = 0; i < 9; ++i) nine += background("0001", std::to_string(i).c_str(), "Wind");
  LogWatch full;
  ASSERT_EQ(load(sound("Wind") + "<defaults>" + nine + "</defaults>"), 1);
  EXPECT_EQ(background_default_count, 8);
  EXPECT_TRUE(full.has(SNDCONFIG + "Maximum number of background defaults reached!"));
}

// Each number is cut after five characters. In "123456,7" x becomes 12345 and y comes out as 0,
// not 7, because the cut comes before the comma. A third number is ignored, and text without a
// number changes nothing.
TEST_F(SoundConfig, PointTextsAreReadAsTwoNumbersOfAtMostFiveCharacters) {
  struct row {
    const char* text;
    int x, y;  // (1, 1): left as it was
  } rows[] = {
      {"10,20", 10, 20},     {" 5, 6", 5, 6},         {"1,2,3", 1, 2}, {"123456,7", 12345, 0},
      {"7,123456", 7, 12345}, {"123456", 12345, 0}, {"abc", 1, 1},   {"", 1, 1},
  };
  LogWatch watch;
  // Giving point1 twice makes the later text overwrite the earlier one. The start at (1, 1) lets a
  // point that was left alone be told from one set to 0.
  for (const row& r : rows) {
    // Point 1 starts at (1, 1); a rectangle needs points 1 and 2.
    ASSERT_EQ(load(sound("W") + "<map file_name=\"m\"><walk_boundary_def><sound>W</sound><point1>1,1</point1>"
                                "<point1>" + r.text + "</point1><point2>30,30</point2></walk_boundary_def></map>"),
              1);
    // point1 is stored in points[0], since the tags count from 1. It is kept as written even when
    // it lies beyond point2, as with 12345 against 30.
    const sound_boundary& b = map_sound_defs[0].walk_boundaries[0];
    EXPECT_EQ(b.points[0].x, r.x) << r.text;
    EXPECT_EQ(b.points[0].y, r.y) << r.text;
  }
  EXPECT_TRUE(watch.has(SNDCONFIG + "Error parsing coordinates"));
}

// Two points give the opposite corners of a rectangle; four give a quadrilateral, or a rectangle
// when their sides follow the axes. The walking sound lookup then uses these shapes to find the
// sound for a cell.
TEST_F(SoundConfig, BoundariesAreRectanglesOrQuadrilateralsAroundTheirPoints) {
  auto walk = [](const char* sound_name, std::vector<const char*> points) {
    std::string out = std::string("<walk_boundary_def><sound>") + sound_name + "</sound>";
    // The tags count from 1, so the point at index 0 becomes point1.
    for (size_t i = 0; i < points.size(); ++i)
      out += "<point" + std::to_string(i + 1) + ">" + points[i] + "</point" + std::to_string(i + 1) + ">";
    return out + "</walk_boundary_def>";
  };
  ASSERT_EQ(load(sound("Rect") + sound("Square") + sound("Diamond") + "<map file_name=\"maps/a.ovm\" name=\"A\">" +
                 walk("Rect", {"10,10", "20,30"}) + walk("Square", {"40,10", "40,30", "50,30", "50,10"}) +
                 walk("Diamond", {"70,0", "60,10", "70,20", "80,10"}) + "</map>"),
            1);
  const map_sound_def& m = map_sound_defs[0];
  ASSERT_EQ(m.walk_boundary_count, 3);
  const sound_boundary& rect = m.walk_boundaries[0];
  // Edges and corners belong to the area: both given corners are inside. The first element spells
  // out std::pair so that the type of the list can be deduced.
  for (auto [x, y] : {std::pair{10, 10}, {20, 30}, {15, 20}}) EXPECT_TRUE(point_in_boundary(x, y, &rect)) << x << "," << y;
  // One cell past the right edge at 20, and in the next check one cell before the edge at 10.
  EXPECT_FALSE(point_in_boundary(21, 20, &rect));
  EXPECT_FALSE(point_in_boundary(15, 9, &rect));

  // Four points that only make a rectangle become one.
  const sound_boundary& square = m.walk_boundaries[1];
  // The four corners are reduced to two opposite ones, with (50,30) in points[1]. The two places
  // left over hold -1, the mark for a point that is not used.
  EXPECT_EQ(square.points[1].x, 50);
  EXPECT_EQ(square.points[1].y, 30);
  EXPECT_EQ(square.points[2].x, -1);
  EXPECT_EQ(square.points[3].y, -1);
  EXPECT_EQ(square.min_x, 40);
  EXPECT_EQ(square.max_y, 30);
  EXPECT_TRUE(point_in_boundary(40, 10, &square));
  EXPECT_TRUE(point_in_boundary(50, 30, &square));

  const sound_boundary& diamond = m.walk_boundaries[2];
  // The diamond holds the cells where |x - 70| + |y - 10| is at most 10. Its four corners give
  // exactly 10 and are inside; (65,10) gives 5.
  for (auto [x, y] : {std::pair{70, 10}, {70, 0}, {60, 10}, {80, 10}, {70, 20}, {65, 10}})
    EXPECT_TRUE(point_in_boundary(x, y, &diamond)) << x << "," << y;
  // These cells lie within the box from (60,0) to (80,20) but outside the slanted sides: (62,2)
  // gives 8 + 8 = 16. A test against min and max alone would accept them.
  for (auto [x, y] : {std::pair{62, 2}, {78, 17}, {61, 18}})
    EXPECT_FALSE(point_in_boundary(x, y, &diamond)) << x << "," << y;

  // The walking sound of the current map: the first boundary that holds the cell.
  EXPECT_EQ(find_map_walking_sound(15, 20), -1) << "no map chosen yet";
  // Chooses the map by its file name; find_map_walking_sound searches the boundaries of the chosen
  // map only.
  select_map_sound_def("maps/a.ovm");
  EXPECT_EQ(current_map_sound_def, 0);
  EXPECT_EQ(find_map_walking_sound(15, 20), find_sound_type_by_name("Rect"));
  EXPECT_EQ(find_map_walking_sound(70, 12), find_sound_type_by_name("Diamond"));
  // This cell lies between the shapes: Rect ends at x 20 and Square starts at x 40.
  EXPECT_EQ(find_map_walking_sound(30, 30), -1);
}

// Map One mixes boundaries that are dropped with ones that are repaired to defaults, map Two
// overruns both limits, and the third map cannot be identified. Non-default boundaries need two or
// four points; default ones need none.
TEST_F(SoundConfig, BoundaryDefinitionsAreCheckedAndCounted) {
  std::string twenty_one;
  // Enough to pass two limits at once: 20 boundaries for a map and 4 defaults among them.
  for (int i = 0; i < 21; ++i) twenty_one += "<boundary_def><background>B</background><is_default>1</is_default></boundary_def>";
  LogWatch watch;
  ASSERT_EQ(load(sound("B") + "<map file_name=\"m1\" name=\"One\">"
                 "<boundary_def><background>B</background><crowd>B</crowd><point1>1,1</point1></boundary_def>"
                 "<boundary_def><background>B</background><point1>1,1</point1><point2>5,5</point2>"
                 "<point3>6,6</point3></boundary_def>"
                 "<boundary_def><background>Nope</background><crowd>None</crowd><is_default>1</is_default>"
                 "<point1>3,3</point1><time_of_day_flags>fffff</time_of_day_flags></boundary_def>"
                 "<boundary_def><is_default>2</is_default><point1>1,1</point1><point2>2,2</point2></boundary_def>"
                 "<walk_boundary_def><sound>Nope</sound><time_of_day_flags>12345</time_of_day_flags>"
                 "<point1>1,1</point1><point2>2,2</point2></walk_boundary_def>"
                 "<fence/></map>"
                 "<map file_name=\"m2\" name=\"Two\">" + twenty_one + "</map><map name=\"Nowhere\"><fence/></map>"),
            1);
  const map_sound_def& one = map_sound_defs[0];
  EXPECT_TRUE(watch.has(SNDCONFIG +
                        "Point missing for boundary in map 'One'. Non-default boundaries must contain 2 or 4 points."));
  EXPECT_EQ(one.boundary_count, 2) << "the two boundaries with missing points are not counted";
  // The third definition in the file, at index 0 because the two before it were dropped. Its
  // unknown background gives sound -1, and its point is ignored, so min_x stays -1.
  const sound_boundary& def = one.boundaries[0];
  EXPECT_EQ(def.is_default, 1);
  EXPECT_EQ(def.sound, -1);
  EXPECT_EQ(def.min_x, -1);
  EXPECT_FALSE(point_in_boundary(3, 3, &def)) << "a default boundary holds no cell";
  // The boundary with is_default 2 is not taken as a default. It has two points and therefore
  // counts as an ordinary boundary. The defaults list holds indices into boundaries.
  EXPECT_EQ(one.default_count, 1);
  EXPECT_EQ(one.defaults[0], 0);
  EXPECT_TRUE(watch.has("Warning: Points defined for default boundary. Points will be ignored."));
  EXPECT_TRUE(watch.has(SNDCONFIG + "background sound not found for map boundary type 'Nope' in map 'One'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "crowd sound not found for map boundary type 'None' in map 'One'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "time_of_day flags (fffff) invalid for map boundary in map 'One'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "is_default setting (2) invalid for map boundary in map 'One'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "sound not found for walk boundary type 'Nope' in map 'One'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "time_of_day flags (12345) invalid for walk boundary in map 'One'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Boundary definition expected. Found: fence"));
  const map_sound_def& two = map_sound_defs[1];
  EXPECT_EQ(two.boundary_count, 20);
  // The defaults list is full after four, but the boundaries after that still count, up to 20.
  EXPECT_EQ(two.default_count, 4);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Maximum defaults reached for map 'Two'"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "reached max boundaries for map 'Two'"));
  // A map without file name or id keeps its slot and reads nothing.
  EXPECT_TRUE(watch.has(SNDCONFIG + "map has no file_name or id"));
  EXPECT_EQ(map_sound_def_count, 3);
  // The fence in map One is reported before the map without a name, so the search starts at that
  // later message. A hit from there on would mean that the children of the unidentified map were
  // read after all.
  EXPECT_EQ(watch.text().find("Found: fence", watch.text().find("map has no file_name")), std::string::npos);
}

// The only definition has a file name but no id. The missing id must not act as a match for a map
// that is not listed.
TEST_F(SoundConfig, AMapDefinitionWithoutIdNeverMatchesAnUnlistedMap) {
  ASSERT_EQ(load(sound("W") + "<map name=\"Named\" file_name=\"maps/named.ovm\"/>"), 1);
  select_map_sound_def("maps/named.ovm");
  EXPECT_EQ(current_map_sound_def, 0);
  select_map_sound_def("maps/not_in_the_list.ovm");
  // Choosing an unlisted map clears the choice instead of keeping index 0 from the map before, so
  // the old map's sounds do not play on.
  EXPECT_EQ(current_map_sound_def, -1);
  select_map_sound_def("maps/NAMED.ovm");
  EXPECT_EQ(current_map_sound_def, -1) << "file names compare exactly";
}

// One configuration covers the smaller tables. In each, an entry that names an unknown sound is
// reported, and its lookup then gives -1, the same as for something not listed.
TEST_F(SoundConfig, EffectParticleItemTileAndSpellSounds) {
  std::string thirty_one;
  // The text is "0,1,...,30," with 31 numbers, one more than an item or a tile type can hold. The
  // messages below repeat it whole, with the last comma.
  for (int i = 0; i < 31; ++i) thirty_one += std::to_string(i) + ",";
  LogWatch watch;
  ASSERT_EQ(
      load(sound("Fire") + sound("Step") + sound("Horse") + sound("Click") + sound("12 on 34") + sound("Rain") +
           "<effect><id>7.9</id><sound>Fire</sound></effect><effect><id>3</id><sound>Nope</sound></effect>"
           "<particle><file>fire_big</file><sound>Fire</sound></particle>"
           "<particle><file>smoke</file><sound>Nope</sound></particle>"
           "<item><image_ids>12,3</image_ids><sound>Click</sound></item>"
           "<item><image_ids>12345,6</image_ids><sound>Nope</sound></item>"
           "<item><image_ids>" + thirty_one + "</image_ids><sound>Click</sound></item>"
           "<tile_type><tiles>1,2</tiles><actor_types sound=\"Horse\">horse, pony</actor_types>"
           "<actor_types sound=\"Nope\">ghost</actor_types><default>Step</default></tile_type>"
           "<tile_type><tiles>" + thirty_one + "</tiles><default>Nope</default></tile_type>"
           "<spell_effect id=\"2\">Fire</spell_effect><spell_effect id=\"10\">Fire</spell_effect>"
           "<spell_effect id=\"3\">Nope</spell_effect><unexpected/>"),
      1);
  int fire = find_sound_type_by_name("Fire");
  EXPECT_EQ(find_effect_sound(7), fire) << "the id is truncated";
  // Effect 3 is listed with an unknown sound and effect 5 is not listed at all; a caller sees no
  // difference.
  EXPECT_EQ(find_effect_sound(3), -1);
  EXPECT_EQ(find_effect_sound(5), -1);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown sound Nope for effect 3"));

  // The configuration gives the bare name, while the lookup takes the full path and leaves out the
  // folder and the extension. Case does not matter, but the whole name must match: fire does not
  // find fire_big.
  EXPECT_EQ(find_particle_sound("./particles/fire_big.part"), fire);
  EXPECT_EQ(find_particle_sound("./particles/FIRE_BIG.part"), fire);
  EXPECT_EQ(find_particle_sound("./particles/fire.part"), -1);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown sound Nope for particle smoke"));
  // "./particles/" and ".part" take 17 characters together. The last name here has 16, so there is
  // nothing to cut a particle name from.
  for (const char* too_short : {"", "fire.part", "./particles/.par"}) {
    LogWatch refused;
    EXPECT_EQ(find_particle_sound(too_short), -1) << too_short;
    EXPECT_TRUE(refused.has("Particle file name too short for a sound")) << too_short;
  }

  EXPECT_EQ(item_sounds[0].image_id_count, 2);
  EXPECT_EQ(find_item_sound(12), find_sound_type_by_name("Click"));
  EXPECT_EQ(find_item_sound(3), find_sound_type_by_name("Click"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Invalid image id defined for item sound: 1234..."));
  ASSERT_EQ(item_sounds[1].image_id_count, 1);
  // The id 12345 is refused, and the message shows its first four characters. Reading goes on
  // after the comma, so 6 becomes the only id.
  EXPECT_EQ(item_sounds[1].image_ids[0], 6);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown sound Nope for item sound"));
  EXPECT_EQ(item_sounds[2].image_id_count, 30);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Too many image ids defined for item sound: " + thirty_one));
  // Using one item on another has no table: the lookup builds the name "12 on 34" and searches the
  // sound types. The order matters, so the reverse pair finds nothing.
  EXPECT_EQ(find_item_on_item_sound(12, 34), find_sound_type_by_name("12 on 34"));
  EXPECT_EQ(find_item_on_item_sound(34, 12), -1);

  int step = find_sound_type_by_name("Step");
  // The names in the list are matched without regard to case, and the space after the comma does
  // no harm.
  EXPECT_EQ(find_tile_walking_sound(2, "Pony"), find_sound_type_by_name("Horse"));
  // Ghost is listed, so its missing sound is final and the tile's default Step is not used. Human
  // is not listed and gets Step.
  EXPECT_EQ(find_tile_walking_sound(1, "Ghost"), -1) << "an unknown sound is kept as none";
  EXPECT_EQ(find_tile_walking_sound(1, "Human"), step);
  // Tile 9 appears only in the second tile type, whose default names an unknown sound.
  EXPECT_EQ(find_tile_walking_sound(9, "Human"), -1);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown sound Nope for tile type sound"));
  EXPECT_EQ(tile_type_sounds[1].tile_type_count, 30);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Too many tile types defined for tile type sound: " + thirty_one + ", max: 30"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown default sound Nope for tile type sound"));

  // The table is indexed by the spell effect id itself, which is why an id of 10 has to be refused
  // and not stored.
  EXPECT_EQ(spell_sounds[2], fire);
  EXPECT_EQ(spell_sounds[3], -1);
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown spell effect ID 10 for spell effect sound"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown sound Nope for spell effect sound"));
  EXPECT_TRUE(watch.has(SNDCONFIG + "Unknown element found: unexpected"));

  // Server sounds are found by fixed type names. Only Rain is defined here, so the places after
  // the first stay at -1.
  EXPECT_EQ(server_sounds[0], find_sound_type_by_name("Rain"));
  for (int i = 1; i < MAX_SERVER_SOUNDS; ++i) EXPECT_EQ(server_sounds[i], -1) << i;
}

// A missing file and disabled sound are ordinary states and log no error; broken XML and a wrong
// root do. The disabled row has a good file, so only the switch can be what refuses it.
TEST_F(SoundConfig, FilesThatCannotServeAreRefused) {
  struct row {
    const char* what;
    const char* content;  // null: no file
    int disable;
    int result;
    const char* message;
  } rows[] = {
      {"missing", nullptr, 0, 0, nullptr},
      {"disabled", "<sound_config/>", 1, 0, nullptr},
      {"broken", "<sound_config><sound>", 0, 0, "Error opening sound configuration file: sound/sound_config.xml"},
      {"wrong root", "<sounds/>", 0, 0, "Invalid root element 'sounds' in 'sound/sound_config.xml'"},
      {"good", "<sound_config/>", 0, 1, nullptr},
  };
  for (const row& r : rows) {
    LogWatch watch;
    // Removes the file of the row before, so that the row without content really finds none. In
    // the first round there is nothing to remove, and the result does not matter.
    unlink(CONFIG);
    if (r.content) orvane_test::write_file(data_ + "/" + CONFIG, r.content);
    disable_sound = r.disable;
    // Clears the flag first, so that the check below shows what this read did and not an earlier
    // one.
    mark_sound_config_unloaded();
    EXPECT_EQ(read_sound_config_file(CONFIG), r.result) << r.what;
    EXPECT_EQ(sound_config_loaded(), r.result) << r.what;
    if (r.message) {
      EXPECT_TRUE(watch.has(r.message)) << r.what << "\n" << watch.text();
    } else {
      EXPECT_FALSE(watch.has("Error")) << r.what << "\n" << watch.text();
    }
  }
}

TEST_F(SoundConfig, IncludesAtTheTopLevelReadDataFilesOnly) {
  // An included file is a fragment and has no root element. It lies beside the configuration, and
  // its name in the entity is relative to that folder.
  orvane_test::write_file(data_ + "/sound/more.xml", sound("Included"));
  LogWatch watch;
  ASSERT_EQ(load(sound("Own") + "&more;&outside;&inline;",
                 "<!DOCTYPE sound_config [<!ENTITY more SYSTEM \"more.xml\">"
                 "<!ENTITY outside SYSTEM \"/etc/hostname\">"
                 "<!ENTITY inline \"<sound name='Inline'><variant><main_sound>sound/b.ogg</main_sound></variant>"
                 "</sound>\">]>\n"),
            1);
  // One sound from each origin: the file itself, an included data file, and an entity whose text
  // is in the DOCTYPE. The refused include leaves the others in place.
  EXPECT_GE(find_sound_type_by_name("Own"), 0);
  EXPECT_GE(find_sound_type_by_name("Included"), 0);
  EXPECT_GE(find_sound_type_by_name("Inline"), 0);
  EXPECT_TRUE(watch.has("Refused include '/etc/hostname'"));
}

// The demo data's configuration reads whole: every sound it names, its defaults' too, is defined.
TEST_F(SoundConfig, TheDemoConfigurationNamesOnlyItsOwnSounds) {
  // Replaces the scratch folder as the current one until the test ends, so CONFIG now means the
  // demo data's own file.
  InFolder bundle(orvane_test::bundle_data_dir());
  ASSERT_EQ(read_sound_config_file(CONFIG), 1);
  EXPECT_FALSE(log().has("Unknown sound")) << log().text();
  EXPECT_EQ(crowd_default_sound, find_sound_type_by_name("Murmur"));
  // If Murmur were missing, both sides of the comparison above would be -1 and agree, so the index
  // is checked as well.
  EXPECT_GE(crowd_default_sound, 0);
}

// The lines cover a comment, a Windows line end, an empty line, a missing equals sign, an unknown
// sound, a repeat in other case, loose spacing and empty texts. Only "Hello There" and "trade" are
// kept before the numbered words.
TEST_F(SoundConfig, WarningLinesPlayTheirSoundForMatchingChatLines) {
  std::string lines =
      "# my warnings\n"
      "alert1 = Hello There\r\n"
      "\n"
      "no equals sign\n"
      "Nothing = at all\n"
      "alert1   =   HELLO THERE\n"
      "ALERT1= trade\n"
      "alert1 =\n"
      "alert1 =   \t\n";
  // More words than there is room for: two texts are already kept, so word0 to word47 fill the
  // list to 50, and word47 ends up at index 49.
  for (int i = 0; i < 60; ++i) lines += "alert1 = word" + std::to_string(i) + "\n";
  // The warnings file belongs to the configuration folder, not the data folder. It has to be
  // closed before the load, which reads it along with the sound configuration.
  FILE* f = fopen_config_dir_only("sound_warnings.txt", "wb");
  ASSERT_NE(f, nullptr);
  fputs(lines.c_str(), f);
  fclose(f);
  LogWatch watch;
  // alert1 must be defined in the same load, as a warning whose sound is unknown is skipped.
  ASSERT_EQ(load(sound("alert1")), 1);
  remove_in_config_dir("sound_warnings.txt");
  EXPECT_EQ(sound_warning_count, 50);
  EXPECT_STREQ(sound_warnings[0].text, "Hello There");
  EXPECT_STREQ(sound_warnings[1].text, "trade") << "the repeated text is skipped";
  EXPECT_TRUE(watch.has("Invalid sound warning declared: no equals sign. Expected format 'sound = string'."));
  EXPECT_TRUE(watch.has("Sound not found for sound warning: Nothing = at all"));
  EXPECT_TRUE(watch.has("Sound warning without a text skipped: alert1 ="));
  EXPECT_TRUE(watch.has("Sound warning list is full. 50 warnings loaded."));
  EXPECT_STREQ(sound_warnings[49].text, "word47");

  int alert = find_sound_type_by_name("alert1");
  // A warning matches anywhere in the line and in any case. A length of -1 searches the whole
  // text.
  EXPECT_EQ(check_sound_warnings("Someone says: hello there!", -1), alert);
  EXPECT_EQ(check_sound_warnings("wants to TRADE with you", -1), alert);
  EXPECT_EQ(check_sound_warnings("hello the", -1), -1);
  // Only "tra" is searched, which does not hold "trade".
  EXPECT_EQ(check_sound_warnings("trade", 3), -1) << "only the given length is searched";
  EXPECT_EQ(check_sound_warnings("a line naming no warning", -1), -1) << "no empty text matches every line";
}

// Each value is longer than its field. The length found is one less than the field's size, which
// leaves room for the closing zero: 39 characters of the name in 40.
TEST_F(SoundConfig, OverlongValuesAreCutToTheirFields) {
  FILE* f = fopen_config_dir_only("sound_warnings.txt", "wb");
  ASSERT_NE(f, nullptr);
  fputs(("alert1 = " + std::string(300, 'w') + "\n").c_str(), f);
  fclose(f);
  ASSERT_EQ(load("<sound name=\"" + std::string(300, 'N') + "\"><variant><main_sound>sound/a.ogg</main_sound>" +
                 "</variant></sound>" + sound("alert1") + "<particle><file>" + std::string(100, 'p') +
                 "</file></particle><map file_name=\"" + std::string(400, 'm') + "\" name=\"" +
                 std::string(100, 'n') + "\"><boundary_def><is_default>1</is_default></boundary_def></map>" +
                 "<item><image_ids>" + std::string(500, '1') + "</image_ids></item>" +
                 "<tile_type><actor_types sound=\"alert1\">" + std::string(3000, 'a') + "</actor_types></tile_type>"),
            1);
  remove_in_config_dir("sound_warnings.txt");
  EXPECT_EQ(strlen(sound_types[0].name), 39u);
  EXPECT_EQ(strlen(particle_sounds[0].file), 29u);
  EXPECT_EQ(strlen(map_sound_defs[0].file_name), 255u);
  EXPECT_EQ(strlen(map_sound_defs[0].name), 59u);
  EXPECT_EQ(strlen(tile_type_sounds[0].actor_types[0].actor_types), 1023u);
  // A run of 500 digits must not write past the id array, however the reader divides it.
  EXPECT_LE(item_sounds[0].image_id_count, MAX_ITEM_SOUND_IMAGE_IDS);
  ASSERT_EQ(sound_warning_count, 1);
  // The cut applies to the whole line, not to the text alone: 127 characters less the 9 of "alert1
  // = " leave 118. The count of 1 above shows that the rest of the line is not taken as another
  // warning.
  EXPECT_EQ(strlen(sound_warnings[0].text), 127u - strlen("alert1 = "));
}

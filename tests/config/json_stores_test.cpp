// The recipes, quick-spells, counters and channel-colour stores: each file written and read
// back whole (accented names included), the shapes of file each read copies from or skips,
// and the failures every store shares: empty files, files that do not parse (never
// overwritten afterwards), folders that cannot take the file and a disk that fills up.
#include "config/json_stores.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "support/test_support.h"

using orvane_test::LogWatch;
using orvane_test::read_file;
using orvane_test::write_file;

namespace {

// Order matters: the tests address categories by index, so 0 is Kills, 3 is Alchemy and 7 is
// Spells. Inserting a name shifts those indices, and the expected count of 15 and the expected
// JSON text change with it.
const char* const counter_categories[] = {"Kills",   "Deaths",      "Harvests",  "Alchemy",    "Crafting",
                                          "Manufacturing", "Potions", "Spells",   "Summons",    "Engineering",
                                          "Breakages", "Events",    "Tailoring", "Crit Fails", "Used Items"};
constexpr size_t CATEGORY_COUNT = sizeof(counter_categories) / sizeof(counter_categories[0]);

// Gives the last line shown to the player, or an empty string when the buffer holds none. The line
// must have at least its leading colour byte, because the copied size is length - 1.
std::string newest_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  // Without the colour byte.
  return std::string(text_buffer[last_text_line].text + 1, text_buffer[last_text_line].length - 1);
}

// Each test starts with an empty text buffer, a scratch folder and reset stores. The resets are
// essential: a store that met a parse error refuses every later save, and that state would
// otherwise carry over into the next test in the same process.
class JsonStoresTest : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    // The static initialiser runs once per process, so logging starts with the first test and
    // later SetUp calls skip it. The comma expression only supplies a value to initialise with.
    static bool logging = (start_logging("log"), true);
    (void)logging;
    cleanup_text_buffers();  // lines other tests left
    init_text_buffer();
    // The trailing slash lets path() append a bare file name.
    folder = orvane_test::make_scratch_dir("json_stores") + "/";
    recipes_store.reset();
    quickspells_store.reset();
    counters_store.reset();
    channel_colours_store.reset();
  }
  void TearDown() override { cleanup_text_buffers(); }
  std::string path(const char* name) const { return folder + name; }
};

// Owns the slot names and releases them with free(), so a name put here must come from malloc or
// strdup, or be null. A name borrowed from a std::string needs a plain recipe_entry instead.
struct recipe_slots {
  recipe_entry slots[4] = {};
  recipe_item current[RECIPE_ITEM_COUNT] = {};
  ~recipe_slots() {
    for (recipe_entry& slot : slots) free(slot.name);
  }
};

// Owns one growable array per category plus the name of every entry. The destructor frees the
// names before the array that holds them, and relies on counts[i] matching what entries[i] really
// contains, also after a read has filled both.
struct counter_table {
  int counts[CATEGORY_COUNT] = {};
  Counter* entries[CATEGORY_COUNT] = {};
  ~counter_table() {
    for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
      for (int j = 0; j < counts[i]; ++j) free(entries[i][j].name);
      free(entries[i]);
    }
  }
  // The first add to a category passes a null pointer to realloc, which then acts as malloc. The
  // name is duplicated because the destructor frees it. The fixed 3 is a session count,
  // deliberately not 0, so that the round trip can show it is not carried through the file.
  void add(size_t category, const char* name, uint32_t total, int32_t extra) {
    entries[category] = static_cast<Counter*>(realloc(entries[category], (counts[category] + 1) * sizeof(Counter)));
    entries[category][counts[category]++] = {strdup(name), 3, total, extra};
  }
  // The cast drops the const of the array's own pointers to fit the parameter type; the category
  // names stay const.
  int read(const std::string& file) {
    return json_counters_read(file.c_str(), const_cast<const char**>(counter_categories), counts, CATEGORY_COUNT,
                              entries);
  }
  int write(const std::string& file) {
    return json_counters_write(file.c_str(), const_cast<const char**>(counter_categories), counts, CATEGORY_COUNT,
                               const_cast<const Counter**>(entries));
  }
};

// Saves three slots with slot 2 as the current one, compares the exact bytes of the file, then
// loads it in two steps: open returns the number of recipes (3) and read returns the index of the
// current one (2).
TEST_F(JsonStoresTest, RecipesAreWrittenInTheirFormAndReadBackWhole) {
  recipe_slots saved;
  saved.slots[0].items[0] = {5, 12, 3};
  // An id of -1 stands for no unique id: the key is left out of the file, and its absence reads
  // back as -1.
  saved.slots[0].items[1] = {-1, 7, 1};
  saved.slots[0].items[2] = {9, 8, 0};  // empty: not written
  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and the letter e is one.
  saved.slots[0].name = strdup("\xC9p\xE9" "e \x85");  // "Épée" and a colour byte, in ISO-8859-1
  // 40000 - 65536 = -25536, so the file shows 40000 and the read turns it back into -25536. The
  // item sits in position 3 here but loads into position 0, since empty positions are not stored.
  saved.slots[2].items[3] = {-25536, 40, 2};  // a unique id above 32767, held as its 16-bit pattern
  saved.slots[2].name = strdup("Iron bar");
  saved.current[1] = {11, 1, 4};
  const std::string file = path("recipes_hero.json");
  ASSERT_EQ(json_recipes_write(file.c_str(), saved.slots, 3, 2, saved.current), 0);
  // The slot without items or name is still written, which keeps Iron bar at index 2. Text is
  // converted to UTF-8, so byte E9 becomes C3 A9 and 85 becomes C2 85.
  EXPECT_EQ(read_file(file),
            "{\"current_items\":[{\"id\":11,\"image_id\":1,\"quantity\":4}],\"recipes\":["
            "{\"items\":[{\"id\":5,\"image_id\":12,\"quantity\":3},{\"image_id\":7,\"quantity\":1}],"
            "\"name\":\"\xC3\x89p\xC3\xA9" "e \xC2\x85\"},"
            "{\"items\":[],\"name\":\"\"},"
            "{\"current\":true,\"items\":[{\"id\":40000,\"image_id\":40,\"quantity\":2}],\"name\":\"Iron bar\"}]}\n");

  recipe_slots loaded;
  loaded.slots[1].name = strdup("kept");  // an empty stored name leaves the slot's name
  ASSERT_EQ(json_recipes_open(file.c_str()), 3);
  ASSERT_EQ(json_recipes_read(loaded.slots, 4, loaded.current), 2);
  EXPECT_STREQ(loaded.slots[0].name, saved.slots[0].name);
  EXPECT_STREQ(loaded.slots[1].name, "kept");
  EXPECT_STREQ(loaded.slots[2].name, "Iron bar");
  EXPECT_EQ(loaded.slots[0].items[0].id, 5);
  EXPECT_EQ(loaded.slots[0].items[1].id, -1);
  EXPECT_EQ(loaded.slots[0].items[1].image_id, 7);
  EXPECT_EQ(loaded.slots[0].items[2].quantity, 0);
  EXPECT_EQ(loaded.slots[2].items[0].id, -25536);
  EXPECT_EQ(loaded.slots[2].items[0].quantity, 2);
  EXPECT_EQ(loaded.current[0].id, 11);
  EXPECT_EQ(loaded.current[0].quantity, 4);
  EXPECT_EQ(loaded.current[1].quantity, 0);
  // The read used up the opened file.
  LogWatch log;
  // A successful read needs its own open before it; a second read without one returns -1 and logs
  // the reason.
  EXPECT_EQ(json_recipes_read(loaded.slots, 4, loaded.current), -1);
  EXPECT_TRUE(log.has("JSON_IO_Recipes::Recipes::load(recipe_entry *, size_t, recipe_item *):"));
  EXPECT_TRUE(log.has("JSON object not open()ed"));
}

// Feeds the reader values of the wrong type or size. Slots are matched by position, so the null
// and the number at the front still use up slots 0 and 1, and the odd items land in slot 2.
TEST_F(JsonStoresTest, RecipeReadsTakeOnlyWhatHasTheRightKindAndRange) {
  const std::string file = path("recipes_odd.json");
  write_file(file, R"({"recipes": [null, 5,
      {"items": [{"id": -3, "image_id": "x", "quantity": 99999999999}, null, {"id": 70000, "quantity": 2}, 4],
       "name": 7, "current": true},
      {"items": {"id": 1}, "name": "", "current": true},
      {"name": "late"}],
    "current_items": [{"quantity": 4, "image_id": 2}, null]})");
  recipe_slots slots;
  // The fill values 77 and 33 appear nowhere in the file, so finding one afterwards proves that
  // the read did not touch that field.
  for (recipe_entry& slot : slots.slots)
    for (recipe_item& item : slot.items) item = {77, 77, 77};
  for (recipe_item& item : slots.current) item = {33, 33, 33};
  // Open counts all five array elements, whatever their kind. The read is given four slots, so the
  // fifth recipe, "late", has no place.
  ASSERT_EQ(json_recipes_open(file.c_str()), 5);
  // Slots 2 and 3 both claim to be current. Slot 2 has the number 7 for a name, so its claim is
  // ignored and 3 is returned.
  EXPECT_EQ(json_recipes_read(slots.slots, 4, slots.current), 3) << "a text name, even empty, lets current count";
  EXPECT_EQ(slots.slots[0].items[0].id, 77) << "null recipe untouched";
  EXPECT_EQ(slots.slots[1].items[0].id, 77) << "a number is no recipe";
  const recipe_item* odd = slots.slots[2].items;
  // The stored id is -3; a negative id is read as no id, not as a bit pattern.
  EXPECT_EQ(odd[0].id, -1);
  EXPECT_EQ(odd[0].image_id, 0);
  EXPECT_EQ(odd[0].quantity, 0) << "beyond 32 bits is no quantity";
  EXPECT_EQ(odd[1].id, 77) << "a null item is left";
  EXPECT_EQ(odd[2].id, -1) << "beyond 16 bits is no unique id";
  EXPECT_EQ(odd[2].quantity, 2);
  EXPECT_EQ(odd[3].quantity, 0) << "a number is an item with nothing";
  EXPECT_EQ(odd[4].id, 77) << "past the stored items";
  EXPECT_EQ(slots.slots[2].name, nullptr);
  EXPECT_EQ(slots.slots[3].items[0].id, 77) << "items that are no array";
  EXPECT_EQ(slots.current[0].image_id, 2);
  EXPECT_EQ(slots.current[0].quantity, 4);
  EXPECT_EQ(slots.current[0].id, -1);
  EXPECT_EQ(slots.current[1].quantity, 0) << "every current quantity is cleared first";
  EXPECT_EQ(slots.current[1].id, 33);

  LogWatch log;
  EXPECT_EQ(json_recipes_read(nullptr, 4, slots.current), -1);
  EXPECT_TRUE(log.has("Recipe store is NULL"));
  // The key is "recipe" instead of "recipes", so the file parses but open finds no list and fails.
  write_file(file, R"({"recipe": []})");
  EXPECT_EQ(json_recipes_open(file.c_str()), -1);
  EXPECT_TRUE(log.has("JSON_IO_Recipes::Recipes::open(const char *):"));
  EXPECT_TRUE(log.has("Missing recipes[]"));
}

TEST_F(JsonStoresTest, QuickspellsKeepTheirOrderAndOddElementsReadAsNone) {
  const std::string file = path("spells_hero.json");
  const uint16_t ids[] = {1, 40000, 65535, 0};
  // Zero is stored like any other id, so all four elements come back and positions are preserved.
  ASSERT_EQ(json_quickspells_write(file.c_str(), ids, 4), 0);
  EXPECT_EQ(read_file(file), "{\"quickspells\":[1,40000,65535,0]}\n");
  int out[12];
  ASSERT_EQ(json_quickspells_read(file.c_str(), out, 12), 4);
  EXPECT_EQ(out[1], 40000);
  EXPECT_EQ(out[2], 65535);

  write_file(file, R"({"quickspells": ["x", 7, 1.5, 99999999999, -4, {"id": 2}]})");
  // Prefilling with 5 shows that the seventh element, past the six in the file, is left alone.
  std::fill(std::begin(out), std::end(out), 5);
  ASSERT_EQ(json_quickspells_read(file.c_str(), out, 12), 6);
  // Only whole numbers that fit 32 bits are taken: the text, 1.5, 99999999999 and the object
  // become -1 in place, while -4 passes unchanged. Keeping a place for each bad element stops
  // later spells from moving forward.
  const int expected[] = {-1, 7, -1, -1, -4, -1, 5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  EXPECT_EQ(json_quickspells_read(file.c_str(), out, 2), 2) << "the capacity bounds the result";

  LogWatch log;
  write_file(file, R"({"quickspells": 3})");
  EXPECT_EQ(json_quickspells_read(file.c_str(), out, 12), -1);
  EXPECT_TRUE(log.has("Missing quickspells[]"));
}

// The first half checks a full round trip, the second a hand-written file whose categories and
// entries are partly unusable.
TEST_F(JsonStoresTest, CountersRoundTripAndReadOnlyCategoriesUnderTheirOwnName) {
  const std::string file = path("counters_hero.json");
  {
    counter_table saved;
    saved.add(0, "Rat", 5, 0);
    saved.add(0, "Troll \xC4", 4294967295u, 1);
    // As an unsigned 32-bit number -7 is 4294967289, which reads back as -7. A literal negative in
    // the file is handled differently, as the "big" entry below shows with its -2.
    saved.add(7, "Heal", 12, -7);  // a negative key keeps its 32-bit pattern
    ASSERT_EQ(saved.write(file), 0);
    std::string text = read_file(file);
    // Only the start of the file is compared, hence the expected position 0. The Rat entry shows
    // that an extra of 0 is not written.
    EXPECT_EQ(text.find("{\"categories\":[{\"entries\":[{\"n_total\":5,\"name\":\"Rat\"},"
                        "{\"extra\":1,\"n_total\":4294967295,\"name\":\"Troll \xC3\x84\"}],\"name\":\"Kills\"},"
                        "{\"entries\":[],\"name\":\"Deaths\"}"),
              0u)
        << text;
    counter_table loaded;
    ASSERT_EQ(loaded.read(file), 15);
    ASSERT_EQ(loaded.counts[0], 2);
    EXPECT_STREQ(loaded.entries[0][1].name, "Troll \xC4");
    EXPECT_EQ(loaded.entries[0][1].n_total, 4294967295u);
    EXPECT_EQ(loaded.entries[0][1].extra, 1);
    EXPECT_EQ(loaded.entries[0][1].n_session, 0u) << "session counts start at 0";
    ASSERT_EQ(loaded.counts[7], 1);
    EXPECT_EQ(loaded.entries[7][0].extra, -7);
  }
  write_file(file, R"({"categories": [
      {"name": "Kills", "entries": [{"name": ""}, {"name": "rat", "n_total": 5}, {"n_total": 3}, {"name": "\u0000x"},
                                    {"name": "big", "n_total": 4294967296, "extra": -2}]},
      {"name": "Deaths", "entries": {"name": "x"}},
      {"name": "Harvest", "entries": [{"name": "Iron ore", "n_total": 9}]},
      {"name": "Alchemy", "entries": [{"name": ")" + std::string(150, 'a') + R"(", "n_total": 1}]}]})");
  counter_table loaded;
  // The result counts the categories in the file, including the unmatched "Harvest" and "Deaths"
  // with its entries of the wrong kind.
  ASSERT_EQ(loaded.read(file), 4);
  ASSERT_EQ(loaded.counts[0], 2) << "entries without a name leave no gap";
  EXPECT_STREQ(loaded.entries[0][0].name, "rat");
  EXPECT_EQ(loaded.entries[0][0].n_total, 5u);
  EXPECT_EQ(loaded.entries[0][1].n_total, 0u) << "beyond 32 bits is no total";
  EXPECT_EQ(loaded.entries[0][1].extra, 0);
  EXPECT_EQ(loaded.counts[1], 0);
  EXPECT_EQ(loaded.counts[2], 0) << "\"Harvest\" is not \"Harvests\"";
  ASSERT_EQ(loaded.counts[3], 1);
  // The 150-character name is shortened to the limit rather than dropping the entry.
  EXPECT_EQ(strlen(loaded.entries[3][0].name), COUNTER_NAME_MAX);
}

TEST_F(JsonStoresTest, ChannelColoursKeepOnlyEntriesWithAColour) {
  const std::string file = path("channel_colors_hero.json");
  channel_colour table[4];
  // A colour of -1 marks an unused entry. Colour 0 is a real colour, so table[2] must be saved.
  for (channel_colour& c : table) c = {0, -1};
  table[0] = {7, 3};
  table[2] = {4000000000u, 0};
  ASSERT_EQ(json_channel_colours_write(file.c_str(), table, 4), 0);
  EXPECT_EQ(read_file(file), "{\"channel_colours\":[{\"channel\":7,\"colour\":3},{\"channel\":4000000000,\"colour\":0}]}\n");
  channel_colour loaded[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  // The unused table[1] was not written, so the channel from table[2] arrives at index 1.
  ASSERT_EQ(json_channel_colours_read(file.c_str(), loaded, 4), 2);
  EXPECT_EQ(loaded[1].channel_number, 4000000000u) << "positions in the file need not match the table";

  write_file(file, R"({"channel_colours": [{"channel": 5, "colour": -3}, {"channel": 6, "colour": 2},
      {"channel": -1, "colour": 3}, {"channel": 99999999999, "colour": 1}, {"channel": 8, "colour": 1}]})");
  // The preset {1, 1} reveals skipped entries. A skipped entry still takes its index: channel 6 is
  // second in the file and lands in odd[1]. The result is 4, the capacity, although the file lists
  // five.
  channel_colour odd[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  ASSERT_EQ(json_channel_colours_read(file.c_str(), odd, 4), 4);
  EXPECT_EQ(odd[0].colour, 1) << "a colour below 0 leaves the entry";
  EXPECT_EQ(odd[1].channel_number, 6u);
  EXPECT_EQ(odd[1].colour, 2);
  EXPECT_EQ(odd[2].channel_number, 1u);
  EXPECT_EQ(odd[3].channel_number, 1u) << "a channel beyond 32 bits leaves the entry";
}

// The same failures for every store: one row per store, a good save and a read of its file.
struct store_case {
  // The name must match the store's own wording exactly, because the expected player messages are
  // built from it.
  const char* display_name;
  const char* file;
  // Returns 0 on success and -1 on failure.
  int (*save)(const char* path);
  // Returns -1 on failure and 0 for an empty file.
  int (*read)(const char* path);
};

// One zeroed slot is enough for a valid file, and null is passed for the current items.
int save_recipes(const char* p) {
  recipe_entry slot = {};
  return json_recipes_write(p, &slot, 1, 0, nullptr);
}
// Opening is enough here, since the file is loaded and parsed at that point and the shared
// failures show up there.
int read_recipes(const char* p) { return json_recipes_open(p); }
int save_spells(const char* p) {
  const uint16_t id = 3;
  return json_quickspells_write(p, &id, 1);
}
int read_spells(const char* p) {
  int ids[12];
  return json_quickspells_read(p, ids, 12);
}
// An empty table is a valid save: every category is written with an empty list.
int save_counters(const char* p) {
  counter_table table;
  return table.write(p);
}
int read_counters(const char* p) {
  counter_table table;
  return table.read(p);
}
int save_colours(const char* p) {
  const channel_colour c = {1, 2};
  return json_channel_colours_write(p, &c, 1);
}
int read_colours(const char* p) {
  channel_colour c[64];
  return json_channel_colours_read(p, c, 64);
}

const store_case store_cases[] = {
    {"Recipes", "recipes_hero.json", save_recipes, read_recipes},
    {"Quickspells", "spells_hero.json", save_spells, read_spells},
    {"Counters", "counters_hero.json", save_counters, read_counters},
    {"Channel Colours", "channel_colors_hero.json", save_colours, read_colours},
};

// Runs each store through an empty, a missing and an unparsable file in that order. The broken
// file comes last because it blocks the store's saves until the next reset.
TEST_F(JsonStoresTest, EveryStoreIgnoresEmptyFilesAndNeverOverwritesOneThatDidNotParse) {
  for (const store_case& c : store_cases) {
    SCOPED_TRACE(c.display_name);
    const std::string file = path(c.file);
    write_file(file, "");
    EXPECT_EQ(c.read(file.c_str()), 0);
    EXPECT_EQ(newest_line(), std::string("Problem with ") + c.display_name +
                                 ": zero length file ignored, please report if this error persists.");

    LogWatch log;
    EXPECT_EQ(c.read(path("missing.json").c_str()), -1);
    EXPECT_TRUE(log.has("Failed to open [" + path("missing.json") + "]"));

    const std::string broken = "{\"x\": [1, 2";
    write_file(file, broken);
    EXPECT_EQ(c.read(file.c_str()), -1);
    const std::string format_error = std::string("Problem with ") + c.display_name + ": File format error. " +
                                     c.display_name + " will not be saved until this is corrected.";
    EXPECT_EQ(newest_line(), format_error);
    EXPECT_TRUE(log.has("parse error"));
    EXPECT_EQ(c.save(file.c_str()), -1);
    // The block belongs to the store and not to the path, so even a file that never failed to load
    // cannot be written.
    EXPECT_EQ(c.save(path("elsewhere.json").c_str()), -1) << "no save of this store in the run";
    EXPECT_EQ(read_file(file), broken);
    EXPECT_EQ(newest_line(), format_error);
    // Two refused saves above, one log line for each.
    EXPECT_EQ(log.count("Not saving, because we had a load error.  Fix the problem first."), 2u);
  }
}

// Parent folders are not created by a save. Unlike a parse error, a failed write leaves the store
// able to save, which the second save confirms.
TEST_F(JsonStoresTest, AFolderThatCannotTakeTheFileFailsTheSave) {
  for (const store_case& c : store_cases) {
    SCOPED_TRACE(c.display_name);
    LogWatch log;
    const std::string file = path("no/such/folder/") + c.file;
    EXPECT_EQ(c.save(file.c_str()), -1);
    EXPECT_TRUE(log.has("Failed to write json [" + file + "]"));
    EXPECT_EQ(c.save(path(c.file).c_str()), 0) << "other saves go on";
  }
}

// Saves a recipe far larger than a file may grow (the disk "fills up" at 4 MiB); 0 when the
// save failed and told the player.
int save_onto_a_full_disk(const std::string& file) {
  // By default SIGXFSZ ends the process when a file passes its size limit. Ignored, the write
  // fails with "File too large" instead, which the store can report.
  signal(SIGXFSZ, SIG_IGN);
  // Both the soft and the hard limit drop to 4194304 bytes, and an unprivileged process cannot
  // raise a hard limit again. This function therefore has to run in a child process.
  const rlimit limit = {4u << 20, 4u << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  // The name alone is 8388608 bytes, twice the limit, so the save cannot complete.
  std::string long_name(8u << 20, 'x');
  recipe_entry slot = {};
  // Borrowed from long_name, which must outlive the save and must not be freed through the slot.
  slot.name = long_name.data();
  LogWatch log;
  int result = json_recipes_write(file.c_str(), &slot, 1, 0, nullptr);
  bool said = newest_line() == "Problem with Recipes: closing file failed, use #save to retry if possible." &&
              log.has("Error closing file - File too large");
  return result == -1 && said ? 0 : 1;
}

// A disk that fills up while the file is written leaves the old file whole and says so.
TEST_F(JsonStoresTest, AFullDiskLeavesTheOldFileWholeAndSaysSo) {
  // A forked child shares this test's folder, so the parent sees what the failed save left.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string file = path("recipes_full.json");
  // Written in the parent before the limit exists, so there is an old file to lose.
  ASSERT_EQ(save_recipes(file.c_str()), 0);
  const std::string old = read_file(file);
  // The "fast" style forks and runs the statement directly, so the child sees the same path. _exit
  // ends it without running exit handlers or static destructors copied from the parent; exit code
  // 0 means the save failed and was reported.
  EXPECT_EXIT(_exit(save_onto_a_full_disk(file)), testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(file), old);
  EXPECT_EQ(orvane_test::list_dir(folder), std::vector<std::string>{"recipes_full.json"})
      << "no temporary file is left behind";
}

}  // namespace

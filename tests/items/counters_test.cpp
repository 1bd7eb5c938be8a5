// The event counters: the server's kill, death, event and summon texts; kills and deaths told
// by the actors around (headings, facing, the harvesting rule); made things, spells and
// harvests; sorting; the files (binary byte for byte, JSON) and a log-in under another name;
// the console listing; the Counters tab's rows, colours, layout and menu.
#include "items/counters.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/server_text.h"
#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "io/ovpathwrapper.h"
#include "items/counters_tab.h"
#include "login/login.h"
#include "support/test_support.h"
#include "windows/floating_texts.h"
#include "windows/spells.h"

namespace {

using bytes = std::vector<uint8_t>;

// Time in milliseconds as the counters see it, since SetUp hands them test_clock. It stands still
// until a test adds to it, so a limit such as 1000 against 1001 ms can be checked exactly.
uint32_t now = 0;
uint32_t test_clock() { return now; }

constexpr int YOU = 1, WOLF = 3;
// Your cell. It lies far enough from 0 that the steps of up to three cells in the tables below
// keep the coordinates positive.
constexpr int X = 50, Y = 60;

// The count of an entry, -1 when there is none.
long long total_of(int category, const char* name, int extra = 0) {
  const int i = find_counter(category, name, extra);
  // -1 keeps "no such entry" apart from an entry whose count is 0, which a harvest that was taken
  // back leaves behind.
  return i < 0 ? -1LL : static_cast<long long>(counter_entries(category)[i].n_total);
}

// Every console line since the buffer was cleared, oldest first, without its colour byte.
std::vector<std::string> console_lines() {
  std::vector<std::string> out;
  // last_text_line is itself a valid index, hence <=. The length check comes before the colour
  // byte is cut off, so length - 1 cannot fall below 0.
  for (int i = 0; i <= last_text_line; ++i)
    if (text_buffer[i].text && text_buffer[i].length > 0) out.emplace_back(text_buffer[i].text + 1, text_buffer[i].length - 1);
  return out;
}

void put_u32(bytes& out, uint32_t v) {
  // Low byte first: 300 gives 44, 1, 0, 0. The order is spelled out here, so the expected bytes do
  // not depend on the machine's own byte order.
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// One record of the binary file.
bytes record(int category, const std::string& name, int32_t extra, uint32_t total) {
  // The length takes one byte, so a name passed here must stay under 256 characters. "Wolf" makes
  // a record of 14 bytes: category, length 4, four letters, then four bytes each for extra and
  // total.
  bytes r = {static_cast<uint8_t>(category), static_cast<uint8_t>(name.size())};
  r.insert(r.end(), name.begin(), name.end());
  // A negative extra is written as two's complement: -2 becomes FE FF FF FF.
  put_u32(r, static_cast<uint32_t>(extra));
  put_u32(r, total);
  return r;
}

// The fixture gives each test empty counters for "Ann", a clock moved by hand and no counter files
// left from before. The counters, options, actors and console are global state, so SetUp and
// TearDown both put them back; a test that changes another global has to restore it itself.
class Counters : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    init_text_buffer();
    log_chat = 0;
    reset_options_for_tests();
    register_all_options();
    reset_ini_file_for_tests();
    if (option_record* json = find_option("use_json_user_files_v1", INI_FILE_VAR)) json->set_from_text = 1;
    // Tests start with the binary file. JsonFilesWhenInUse switches this to 1 and loads again,
    // because the form has to be chosen before load_counters.
    use_json_user_files_v1 = 0;
    counters_clock = test_clock;
    now = 100000;
    // The old counters are dropped first: load_counters under a new name saves what is held for
    // the old one. The name is then set and the files removed before the load, so it finds nothing
    // to read.
    cleanup_counters();
    forget_spell_names();
    remember_created_product("", 0);
    set_login_name("Ann");
    remove_files();
    load_counters();
  }
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
    cleanup_counters();
    remove_files();
    set_login_name("");
    reset_ini_file_for_tests();
    reset_options_for_tests();
    reset_server_text_state();
    cleanup_text_buffers();
  }

  static std::string path(const char* user, const char* suffix) {
    // The user part is in lower case although the log-in name is "Ann": the counters write to
    // counters_ann.dat.
    return std::string(server_config_dir()) + "counters_" + user + suffix;
  }
  static void remove_files() {
    // Both users and both forms are removed whatever the test wrote. A file that does not exist
    // makes std::remove fail, and that result is ignored on purpose.
    for (const char* user : {"ann", "bob"})
      for (const char* suffix : {".dat", ".json"}) std::remove(path(user, suffix).c_str());
  }
  static void write(const std::string& file, const bytes& content) {
    // Built from the iterators and not from a C string, because the records are full of zero bytes
    // that would end the text early.
    orvane_test::write_file(file, std::string(content.begin(), content.end()));
  }
  static bytes read(const std::string& file) {
    const std::string s = orvane_test::read_file(file);
    return bytes(s.begin(), s.end());
  }

  // An actor in the registry at a cell with a heading, in a fight or not.
  static actor_record* add_actor(int id, const char* name, int x, int y, int heading, bool fighting) {
    // A cell is half a unit wide in world coordinates, so cell 50 lies at 25.0. The server_ fields
    // set below carry the cell, heading and fight state separately from this position.
    actor_record* a = create_actor_record(id, 0, x * 0.5, y * 0.5, 0.0, static_cast<float>(heading), 1.0f);
    snprintf(a->name, sizeof(a->name), "%s", name);
    a->server_tile_x = x;
    a->server_tile_y = y;
    a->server_heading = heading;
    a->server_fighting = fighting;
    // -1 stands for no ranged attacker. A test that wants an arrow in play sets the id on the
    // returned record.
    a->last_range_attacker_id = -1;
    add_actor_to_registry(a, nullptr);
    return a;
  }
  static void add_you(int heading, bool fighting) {
    your_actor_id = YOU;
    add_actor(YOU, "Ann", X, Y, heading, fighting);
    refresh_your_actor();
  }
  // New counters and no actors, for the next case of a table.
  static void start_afresh() {
    // Only counters and actors are renewed. The clock, the log-in name and the files stay as they
    // are, so a case must not rely on the time starting at 100000 again.
    cleanup_counters();
    load_counters();
    destroy_all_actors();
  }
  static void dies(int id) {
    actor_record* actor = nullptr;
    // The registry is held from the look-up until the tally is done, and the token must be
    // released afterwards. The actor stays registered, so the same one can die twice in a test. A
    // failed ASSERT leaves only this helper, not the test that called it.
    actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
    ASSERT_NE(token, nullptr);
    tally_actor_death(actor, token);
    release_actor_registry(token);
  }
};

TEST_F(Counters, KillAndDeathTexts) {
  struct text_case {
    const char* text;
    int consumed;
    int category;
    const char* name;
  };
  // The opening words must match exactly, case included, and "are" does not do for "were". The two
  // lines treat blanks differently: a kill with a name of two words is left alone and returns 0,
  // while the same name in a death line is counted.
  const text_case cases[] = {
      {"You killed Wolf", 1, KILLS_COUNTER, "Wolf"},
      {"You killed Giant Rat", 0, KILLS_COUNTER, "Giant Rat"},
      {"you killed Wolf", 0, KILLS_COUNTER, "Wolf"},
      {"You were killed by Giant Rat", 1, DEATHS_COUNTER, "Giant Rat"},
      {"You are killed by Wolf", 0, DEATHS_COUNTER, "Wolf"},
  };
  for (const text_case& c : cases) {
    cleanup_counters();
    load_counters();
    SCOPED_TRACE(c.text);
    EXPECT_EQ(count_kill_or_death_text(c.text), c.consumed);
    EXPECT_EQ(total_of(c.category, c.name, 1), c.consumed ? 1 : -1);
    EXPECT_EQ(total_of(c.category, c.name, 0), -1) << "text counts use extra 1";
  }
}

TEST_F(Counters, OneNameWithBothKeysIsTwoEntriesTheTextOneRed) {
  // Extra 0 is the key of a kill the client saw, and the server's text uses 1. The first entry
  // therefore gets 1 + 2 = 3 from "Wolf" and "WOLF", while the text's "wolf" goes to the second
  // entry alone.
  increment_counter(KILLS_COUNTER, "Wolf", 1, 0);
  EXPECT_EQ(count_kill_or_death_text("You killed wolf"), 1);
  increment_counter(KILLS_COUNTER, "WOLF", 2, 0);
  ASSERT_EQ(counter_entry_count(KILLS_COUNTER), 2);
  EXPECT_EQ(total_of(KILLS_COUNTER, "wolf", 0), 3) << "names are one without regard to case";
  EXPECT_EQ(total_of(KILLS_COUNTER, "Wolf", 1), 1);
  const std::vector<counter_row> rows = counters_tab_rows(KILLS_COUNTER, 0, 10);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].colour, COUNTER_ROW_PLAIN);
  EXPECT_EQ(rows[1].colour, COUNTER_ROW_EXTRA);
  // Another category with a key (a spell id) stays white.
  increment_counter(SPELLS_COUNTER, "Heal", 1, 5);
  EXPECT_EQ(counters_tab_rows(SPELLS_COUNTER, 0, 10)[0].colour, COUNTER_ROW_PLAIN);
}

TEST_F(Counters, NamesOutsideOneToHundredAndUnknownCategoriesCountNothing) {
  // Names of 1 to 100 characters are taken, so 101 and 100 test both sides of the limit.
  // Categories 16 and 0 lie just outside the range, and a call with them has to return without
  // touching a list.
  increment_counter(KILLS_COUNTER, "", 1, 0);
  increment_counter(KILLS_COUNTER, nullptr, 1, 0);
  increment_counter(KILLS_COUNTER, std::string(101, 'a').c_str(), 1, 0);
  increment_counter(16, "Wolf", 1, 0);
  increment_counter(0, "Wolf", 1, 0);
  EXPECT_EQ(counter_entry_count(KILLS_COUNTER), 0);
  increment_counter(KILLS_COUNTER, std::string(100, 'a').c_str(), 1, 0);
  EXPECT_EQ(counter_entry_count(KILLS_COUNTER), 1);
}

TEST_F(Counters, EventTexts) {
  struct event_case {
    const char* text;
    int category;
    std::vector<std::pair<const char*, uint32_t>> counted;
  };
  // A line with an amount often gives two entries, a sum and a number of times: the bag with 25
  // coins adds 25 to one and 1 to the other. Your name is matched here without regard to case, and
  // a line about Bob counts nothing. The doubled blank in "Your  has been destroyed" leaves an
  // empty name, which is dropped.
  const event_case cases[] = {
      {"Ann found a bag of gold, getting 25 coins.", EVENTS_COUNTER,
       {{"Total gold coin from bags", 25}, {"Bag of gold", 1}}},
      {"Ann found a Blue Star Flower.", EVENTS_COUNTER, {{"Blue Star Flower", 1}}},
      {"ann found an Iron Ore. What a pity you could not carry it.", EVENTS_COUNTER, {{"Iron Ore (lost)", 1}}},
      {"Ann found a rock, a stone.", EVENTS_COUNTER, {}},
      {"You found 12 coins.", EVENTS_COUNTER, {{"Total loose gold coin", 12}, {"Loose gold coin", 1}}},
      {"You gained 7 extra harvesting exp.", EVENTS_COUNTER,
       {{"Total extra harvesting exp", 7}, {"Extra harvesting exp", 1}}},
      {"You hurt yourself, and lost 4 HPs.", EVENTS_COUNTER, {{"You hurt yourself", 1}}},
      {"Ann was blessed by the Queen of Nature with 300 exp!", EVENTS_COUNTER,
       {{"Blessed by the Queen of Nature", 1}, {"Exp from Queen of Nature blessing", 300}}},
      {"ANN WAS STUNG BY A BEE, LOSING 5 health", EVENTS_COUNTER, {{"Stung by a bee", 1}}},
      {"Ann found 1 Pear.", EVENTS_COUNTER, {{"Found a Pear", 1}}},
      {"You just got food poisoned!", EVENTS_COUNTER, {{"Food poisoned", 1}}},
      {"Bob was stung by a bee, losing 5 health", EVENTS_COUNTER, {}},
      {"Your Iron Sword has been destroyed", BREAKAGES_COUNTER, {{"Iron Sword", 1}}},
      {"your Pick Axe broke, sorry!", BREAKAGES_COUNTER, {{"Pick Axe", 1}}},
      {"Your  has been destroyed", BREAKAGES_COUNTER, {}},
      {"Your found 1 Pear.", EVENTS_COUNTER, {}},
  };
  for (const event_case& c : cases) {
    cleanup_counters();
    load_counters();
    SCOPED_TRACE(c.text);
    count_event_text(c.text);
    // The number of entries is compared as well as the named totals, so an extra entry in the
    // category fails the case. Other categories are not looked at.
    EXPECT_EQ(counter_entry_count(c.category), static_cast<int>(c.counted.size()));
    for (const auto& [name, amount] : c.counted) EXPECT_EQ(total_of(c.category, name), amount) << name;
  }
}

TEST_F(Counters, EventTextsWaitForTheCountersToBeLoaded) {
  // After cleanup_counters there is no load_counters, and that is the whole point. The same text
  // counts one Iron Sword in the table of EventTexts, where the counters are loaded.
  cleanup_counters();
  count_event_text("Your Iron Sword has been destroyed");
  EXPECT_EQ(counter_entry_count(BREAKAGES_COUNTER), 0);
}

TEST_F(Counters, ADeathUpToASecondAfterAHarvestingEventIsTheEvents) {
  struct timing_case {
    uint32_t after_ms;
    const char* cause;
  };
  // The limit is inclusive: 1000 ms after the event the death still belongs to it, and one
  // millisecond later it does not. The clock runs on between the cases, but each sends its own
  // event text first, so only the difference matters.
  for (const timing_case& c : {timing_case{1000, "Harvesting event"}, timing_case{1001, "Unknown cause"}}) {
    SCOPED_TRACE(c.after_ms);
    start_afresh();
    add_you(0, false);
    set_harvesting_flag();
    count_event_text("A cavern wall collapsed on Ann");
    now += c.after_ms;
    dies(YOU);
    EXPECT_EQ(total_of(DEATHS_COUNTER, c.cause), 1);
    // One entry in all shows that the death was not also put under a second cause.
    EXPECT_EQ(counter_entry_count(DEATHS_COUNTER), 1);
    EXPECT_EQ(harvesting_in_progress(), 0) << "a death ends the harvest";
  }
}

TEST_F(Counters, KillsByTheHeadingYouFace) {
  struct heading_case {
    int heading;
    int wolf_dx, wolf_dy;
    bool counted;
  };
  // Heading 0 looks towards +y, 90 towards +x, and the reach is two cells. On a diagonal the
  // offsets 1,1 to 2,2 all count. Headings are brought into one turn and then cut down to a step
  // of 45: -90 acts as 270, and 719 becomes 359, which falls to 315 and so meets the wolf at
  // -1,+1.
  const heading_case cases[] = {
      {0, 0, 1, true},     {0, 0, 2, true},    {0, 1, 1, false},  {45, 1, 1, true},    {45, 2, 1, true},
      {45, 1, 2, true},    {45, 2, 2, true},   {90, 1, 0, true},  {90, 2, 0, true},    {135, 1, -1, true},
      {180, 0, -1, true},  {180, 0, 1, false}, {225, -1, -1, true}, {270, -1, 0, true}, {315, -1, 1, true},
      {-90, -1, 0, true},  {-90, 1, 0, false}, {405, 1, 1, true},  {405, 0, 1, false},  {719, -1, 1, true},
      {0, 0, 3, false},
  };
  for (const heading_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << " wolf at +" << c.wolf_dx << ",+" << c.wolf_dy);
    start_afresh();
    add_you(c.heading, true);
    // The wolf keeps heading 180 in all cases, also when it stands beside or behind you: for a
    // kill only your own heading matters, not whether the victim faces you.
    add_actor(WOLF, "Wolf", X + c.wolf_dx, Y + c.wolf_dy, 180, true);
    dies(WOLF);
    EXPECT_EQ(total_of(KILLS_COUNTER, "Wolf"), c.counted ? 1 : -1);
  }
}

TEST_F(Counters, KillsNeedAFightARangedShotOfYoursAndNoPlayer) {
  struct kill_case {
    const char* what;
    bool you_fight, it_fights;
    int range_attacker;
    bool player;
    bool counted;
  };
  // A ranged attacker on the record decides before the fight does. Your arrow counts although
  // neither side is fighting, and another's arrow takes the kill from you although both are.
  const kill_case cases[] = {
      {"both fighting", true, true, -1, false, true},
      {"you not fighting", false, true, -1, false, false},
      {"it not fighting", true, false, -1, false, false},
      {"your arrow", false, false, YOU, false, true},
      {"another's arrow", true, true, 9, false, false},
      {"a player", true, true, -1, true, false},
  };
  for (const kill_case& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    add_you(0, c.you_fight);
    // Colour code, guild tag after it and blanks: the name is what comes before.
    actor_record* wolf = add_actor(WOLF, "\x8fWolf  \x90ORV", X, Y + 1, 180, c.it_fights);
    wolf->last_range_attacker_id = c.range_attacker;
    // These two fields together make the actor a player. The case differs from "both fighting" in
    // nothing else, so the missing count comes from them.
    if (c.player) wolf->is_enhanced = 1, wolf->kind = 1;
    dies(WOLF);
    EXPECT_EQ(total_of(KILLS_COUNTER, "Wolf"), c.counted ? 1 : -1);
  }
}

TEST_F(Counters, DeathsByWhoFacesYou) {
  struct death_case {
    const char* what;
    bool you_fight;
    int wolf_dy, wolf_heading;
    bool wolf_fights;
    const char* cause;
  };
  // You stand north of the wolf, so its heading 0 looks at you, and 360 is the same direction. An
  // opponent has to be fighting, within two cells and facing you. If none fits, your own fight
  // state picks the cause: "While fighting unknown opponent" when you fight, "Unknown cause" when
  // you do not, even with the wolf at your side.
  const death_case cases[] = {
      {"one step, facing you", true, -1, 0, true, "Wolf"},
      {"two steps, facing you", true, -2, 0, true, "Wolf"},
      {"three steps", true, -3, 0, true, "While fighting unknown opponent"},
      {"facing away", true, -1, 180, true, "While fighting unknown opponent"},
      {"not in a fight", true, -1, 0, false, "While fighting unknown opponent"},
      {"heading 360 faces north", true, -1, 360, true, "Wolf"},
      {"you not fighting", false, -1, 0, true, "Unknown cause"},
  };
  for (const death_case& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    add_you(180, c.you_fight);
    add_actor(WOLF, "Wolf", X, Y + c.wolf_dy, c.wolf_heading, c.wolf_fights);
    dies(YOU);
    EXPECT_EQ(total_of(DEATHS_COUNTER, c.cause), 1);
    EXPECT_EQ(counter_entry_count(DEATHS_COUNTER), 1);
  }
}

TEST_F(Counters, TheServersDeathLineCountsTheNextDeathOnce) {
  // You are not fighting and no other actor is near, so a death that is counted from the actors
  // can only become "Unknown cause". That tells the second death apart from the one the server's
  // line had already counted.
  add_you(0, false);
  EXPECT_EQ(count_kill_or_death_text("You were killed by Wolf"), 1);
  dies(YOU);
  EXPECT_EQ(counter_entry_count(DEATHS_COUNTER), 1) << "the line counted this death";
  dies(YOU);
  EXPECT_EQ(total_of(DEATHS_COUNTER, "Unknown cause"), 1) << "the mark is gone after one death";
}

TEST_F(Counters, MadeThingsSummonsSpellsHarvestsAndUsedItems) {
  // The product and its quantity wait until one of the two calls below claims them. Potions takes
  // all 3 and clears the wait, so the alchemy call finds nothing.
  remember_created_product("Healing Potion", 3);
  count_pending_product_as_potions();
  count_pending_product_as_alchemy();
  EXPECT_EQ(total_of(POTIONS_COUNTER, "Healing Potion"), 3);
  EXPECT_EQ(counter_entry_count(ALCHEMY_COUNTER), 0) << "the product is counted once";

  count_failed_creation("Fire Essence");
  EXPECT_EQ(total_of(CRIT_FAILS_COUNTER, "Fire Essence"), 1);
  count_used_item("Bread", 2);
  EXPECT_EQ(total_of(USED_ITEMS_COUNTER, "Bread"), 2);

  count_summon_text("Ann summoned a Rabbit");
  count_summon_text("ann summoned a Beaver");
  EXPECT_EQ(total_of(SUMMONS_COUNTER, "Rabbit"), 1);
  EXPECT_EQ(counter_entry_count(SUMMONS_COUNTER), 1) << "your name is compared with case";

  // The last argument is the length of the name, 4 for "Heal" and 16 for "Magic Protection". It
  // has to be changed together with the text.
  learn_spell_name(5, "Heal", 4);
  count_spell_cast(5);
  EXPECT_EQ(total_of(SPELLS_COUNTER, "Heal", 5), 1);
  // Spell 7 has no name yet, so the cast is remembered and is counted once learn_spell_name brings
  // the name. The spell id becomes the entry's extra.
  count_spell_cast(7);
  EXPECT_EQ(counter_entry_count(SPELLS_COUNTER), 1) << "the cast waits for its name";
  learn_spell_name(7, "Magic Protection", 16);
  EXPECT_EQ(total_of(SPELLS_COUNTER, "Magic Protection", 7), 1);
  EXPECT_STREQ(last_spell_name, "Magic Protection");
  learn_spell_name(7, "Other", 5);
  EXPECT_EQ(counter_entry_count(SPELLS_COUNTER), 2) << "a name is learnt once, and no cast waits";

  // The buffer is a writable array, passed with both its text length and its full size. A hex
  // escape takes in every hex digit that follows, so it ends here only because Y is not one; a
  // text starting with A to F would need the literal split.
  char start[] = "\x83You started to harvest Flowers.";
  process_server_text(start, static_cast<int>(strlen(start)), sizeof(start), 3);
  ASSERT_EQ(harvesting_in_progress(), 1);
  // The harvest goes under the name from the server's line, without its full stop: 4 - 1 = 3.
  // Taking 10 more leaves 0, and the entry itself stays, as total_of would otherwise give -1.
  count_harvested(4);
  decrement_harvest_counter(1);
  EXPECT_EQ(total_of(HARVESTS_COUNTER, "Flowers"), 3);
  decrement_harvest_counter(10);
  EXPECT_EQ(total_of(HARVESTS_COUNTER, "Flowers"), 0) << "never below 0";
}

TEST_F(Counters, FloatingAnnouncementsByCategoryBit) {
  your_actor_id = YOU;
  struct floating_case {
    int option;
    unsigned bits;
    bool shown;
  };
  // The bit of a category is its number less one: Harvests is 3, so its bit is 1 << 2 = 4. An
  // announcement needs both the option and the bit of the counted category, and each of the last
  // two cases leaves one of them out.
  for (const floating_case& c : {floating_case{1, 1u << (HARVESTS_COUNTER - 1), true},
                                 floating_case{0, 1u << (HARVESTS_COUNTER - 1), false},
                                 floating_case{1, 1u << (KILLS_COUNTER - 1), false}}) {
    SCOPED_TRACE(testing::Message() << c.option << " " << c.bits);
    reset_floating_texts();
    floating_session_counters = c.option;
    counters_floating_flags = c.bits;
    increment_counter(HARVESTS_COUNTER, "Flowers", 2, 0);
    bool found = false;
    for (int i = 0; i < FLOATING_TEXT_SLOTS; ++i) {
      const floating_text& t = floating_text_slots()[i];
      if (!t.active) continue;
      found = true;
      EXPECT_EQ(t.actor_id, YOU);
      // Only the first nine characters are compared, the name with its colon and blank. The number
      // after them is left open.
      EXPECT_EQ(t.text.substr(0, 9), "Flowers: ");
      EXPECT_EQ(t.lifetime, 1500u);
      EXPECT_EQ(t.direction, FLOATING_UP);
      EXPECT_FLOAT_EQ(t.b, 1.0f);
    }
    EXPECT_EQ(found, c.shown);
  }
  // These globals keep the values of the last case, so they are cleared by hand; otherwise later
  // counts could raise floating texts in other tests.
  floating_session_counters = 0;
  counters_floating_flags = 0;
  reset_floating_texts();
}

TEST_F(Counters, SortKeys) {
  increment_counter(EVENTS_COUNTER, "b", 5, 0);
  increment_counter(EVENTS_COUNTER, "C", 1, 0);
  increment_counter(EVENTS_COUNTER, "a", 3, 0);
  // Only the session counts go to 0, the totals stay. This gives entries whose order by session
  // differs from their order by total.
  reset_session_counters();
  increment_counter(EVENTS_COUNTER, "C", 5, 0);  // session: b 0, C 5, a 0; totals b 5, C 6, a 3
  increment_counter(EVENTS_COUNTER, "d", 5, 0);  // d: session 5, total 5
  struct sort_case {
    int key;
    const char* order;
  };
  // Key 1 is the name without regard to case, 2 the session count, 3 the total; a minus sign
  // reverses the order. Ties go by name and are reversed too: under 3 the totals are a 3, b 5, d
  // 5, C 6, giving "abdC", and -3 gives "Cdba".
  const sort_case cases[] = {{1, "abCd"}, {-1, "dCba"}, {2, "abCd"}, {-2, "dCba"}, {3, "abdC"}, {-3, "Cdba"}};
  for (const sort_case& c : cases) {
    sort_counter_category(EVENTS_COUNTER, c.key);
    std::string order;
    for (int i = 0; i < counter_entry_count(EVENTS_COUNTER); ++i) order += counter_entries(EVENTS_COUNTER)[i].name;
    EXPECT_EQ(order, c.order) << "key " << c.key;
  }
  // A new entry finds its place under the key.
  increment_counter(EVENTS_COUNTER, "B2", 100, 0);
  // The last key of the table, -3, is still in force, so the new total of 100 belongs at the top.
  EXPECT_STREQ(counter_entries(EVENTS_COUNTER)[0].name, "B2");
  // The headers: a first click sorts ascending, the next reverses.
  EXPECT_EQ(counters_next_sort_key(0, 2), 2);
  // A second click on the same header flips the sign. Another header starts ascending even when
  // the old key was descending, as -2 followed by 3 shows.
  EXPECT_EQ(counters_next_sort_key(2, 2), -2);
  EXPECT_EQ(counters_next_sort_key(-2, 2), 2);
  EXPECT_EQ(counters_next_sort_key(-2, 3), 3);
}

TEST_F(Counters, CountsUnderASortKeyLandOnTheirOwnEntries) {
  // Session counts descending: every count moves its entry, and the order is read between.
  sort_counter_category(KILLS_COUNTER, -2);
  const char* kills[] = {"Rat", "Wolf", "rat", "Bear", "WOLF", "wolf", "Bear", "Rat", "Bear", "Bear", "Ant"};
  // The expected totals are kept apart from the counters, under lower-case names. All of them are
  // compared after each count, because an entry that moves also shifts others, and a look-up that
  // kept old positions would then return a neighbour's total.
  std::map<std::string, long long> model;
  for (const char* name : kills) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(tolower(c));
    ++model[lower];
    increment_counter(KILLS_COUNTER, name, 1, 0);
    for (const auto& [kept, total] : model) EXPECT_EQ(total_of(KILLS_COUNTER, kept.c_str()), total) << kept;
  }
  std::string order;
  for (int i = 0; i < counter_entry_count(KILLS_COUNTER); ++i) order += std::string(counter_entries(KILLS_COUNTER)[i].name) + " ";
  // Bear has 4, Wolf and Rat 3 each, Ant 1. An entry keeps the spelling it was first counted
  // under, so "WOLF" and "rat" do not show.
  EXPECT_EQ(order, "Bear Wolf Rat Ant ") << "ties in reverse name order";
  // A deleted entry is gone from the look-ups; the entries after it are found at their new places.
  delete_counter(KILLS_COUNTER, find_counter(KILLS_COUNTER, "rat", 0));
  EXPECT_EQ(total_of(KILLS_COUNTER, "Rat"), -1);
  EXPECT_EQ(total_of(KILLS_COUNTER, "Wolf"), 3);
  EXPECT_EQ(total_of(KILLS_COUNTER, "Ant"), 1);
}

TEST_F(Counters, ACategoryTakesTenThousandNamesAndThenNoNewOne) {
  orvane_test::LogWatch log;
  for (int i = 0; i < 10000; ++i) increment_counter(KILLS_COUNTER, ("Creature" + std::to_string(i)).c_str(), 1, 0);
  increment_counter(KILLS_COUNTER, "Latecomer", 1, 0);
  increment_counter(KILLS_COUNTER, "Another latecomer", 1, 0);
  EXPECT_EQ(counter_entry_count(KILLS_COUNTER), 10000);
  EXPECT_EQ(total_of(KILLS_COUNTER, "Latecomer"), -1);
  // Two names were turned away but the log has one line: the warning comes once, not for each
  // name.
  EXPECT_EQ(log.count("further new names are not counted"), 1u) << log.text();
  // The names it holds still count, and other categories take new names.
  increment_counter(KILLS_COUNTER, "creature9999", 2, 0);
  EXPECT_EQ(total_of(KILLS_COUNTER, "Creature9999"), 3);
  increment_counter(DEATHS_COUNTER, "Latecomer", 1, 0);
  EXPECT_EQ(total_of(DEATHS_COUNTER, "Latecomer"), 1);
}

TEST_F(Counters, TheBinaryFileByteForByte) {
  increment_counter(KILLS_COUNTER, "Wolf", 2, 0);
  increment_counter(KILLS_COUNTER, "Wolf", 1, 1);
  increment_counter(SPELLS_COUNTER, "Heal", 4, -2);
  increment_counter(HARVESTS_COUNTER, "Flowers", 300, 0);
  flush_counters();
  // The file goes by category number, not by the order of counting: Harvests (3) stands before
  // Spells (8) although it was counted last. Within Kills the entry with extra 0 comes before the
  // one with extra 1.
  bytes expected = record(1, "Wolf", 0, 2);
  for (const bytes& r : {record(1, "Wolf", 1, 1), record(3, "Flowers", 0, 300), record(8, "Heal", -2, 4)})
    expected.insert(expected.end(), r.begin(), r.end());
  EXPECT_EQ(read(path("ann", ".dat")), expected);
  // Read back: the totals, no session counts.
  cleanup_counters();
  load_counters();
  EXPECT_EQ(total_of(HARVESTS_COUNTER, "Flowers"), 300);
  EXPECT_EQ(counter_entries(HARVESTS_COUNTER)[0].n_session, 0u);
  EXPECT_EQ(total_of(SPELLS_COUNTER, "Heal", -2), 4);
}

TEST_F(Counters, BadRecordsStopReadingAndKeepWhatCameBefore) {
  struct file_case {
    const char* what;
    bytes tail;
    int kept;
  };
  const bytes good = record(1, "Wolf", 0, 2);
  bytes short_record = record(2, "Rat", 0, 1);
  // The record of 13 bytes is cut to 11, so the total has only two of its four bytes and the
  // record cannot be used.
  short_record.resize(short_record.size() - 2);
  bytes empty_name = record(2, "", 0, 1);
  const bytes after = record(3, "Flowers", 0, 9);
  empty_name.insert(empty_name.end(), after.begin(), after.end());
  bytes category_16 = record(16, "Rat", 0, 1);
  category_16.insert(category_16.end(), after.begin(), after.end());
  // The same good Flowers record follows the empty name and the category 16. It is kept after the
  // first (2 entries) and lost after the second (1 entry), which is how skipping a record is told
  // apart from stopping the reading.
  const file_case cases[] = {
      {"category 16", category_16, 1},
      {"category 0", record(0, "Rat", 0, 1), 1},
      {"a short record", short_record, 1},
      {"an empty name is skipped", empty_name, 2},
      {"a name of 101 characters is skipped", record(2, std::string(101, 'r'), 0, 1), 1},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    bytes file = good;
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    // The counters are dropped before the file is replaced, so that load_counters really reads it;
    // a load under the same name with counters still held would write them out instead.
    cleanup_counters();
    write(path("ann", ".dat"), file);
    load_counters();
    int entries = 0;
    for (int category = 1; category <= NUM_COUNTERS; ++category) entries += counter_entry_count(category);
    EXPECT_EQ(entries, c.kept);
    EXPECT_EQ(total_of(KILLS_COUNTER, "Wolf"), 2);
  }
}

TEST_F(Counters, JsonFilesWhenInUse) {
  cleanup_counters();
  use_json_user_files_v1 = 1;
  load_counters();
  increment_counter(DEATHS_COUNTER, "Wolf", 2, 1);
  increment_counter(ALCHEMY_COUNTER, "Fire Essence", 7, 0);
  flush_counters();
  // With JSON in use no binary file is written beside it, so the totals read back below can only
  // come from the JSON file.
  EXPECT_EQ(orvane_test::read_file(path("ann", ".dat")), "");
  cleanup_counters();
  load_counters();
  EXPECT_EQ(total_of(DEATHS_COUNTER, "Wolf", 1), 2);
  EXPECT_EQ(total_of(ALCHEMY_COUNTER, "Fire Essence"), 7);
}

TEST_F(Counters, ALogInUnderAnotherNameSavesTheOldCountersUnderTheOldName) {
  increment_counter(KILLS_COUNTER, "Wolf", 2, 0);
  set_login_name("Bob");
  // The name alone changes nothing in the counters; this call saves the old ones under the name
  // they were loaded for and then starts Bob's.
  load_counters();
  EXPECT_EQ(counter_entry_count(KILLS_COUNTER), 0) << "Bob starts with his own counters";
  increment_counter(KILLS_COUNTER, "Rat", 1, 0);
  EXPECT_EQ(read(path("ann", ".dat")), record(1, "Wolf", 0, 2));
  // The same name again: a flush, the session goes on.
  load_counters();
  EXPECT_EQ(read(path("bob", ".dat")), record(1, "Rat", 0, 1));
  // Counters read from a file start with a session count of 0, so the 1 shows that the second load
  // did not read the file again.
  EXPECT_EQ(counter_entries(KILLS_COUNTER)[0].n_session, 1u);
}

TEST_F(Counters, SessionCountersListing) {
  increment_counter(HARVESTS_COUNTER, "Flowers", 3, 0);
  increment_counter(KILLS_COUNTER, "Wolf", 1, 0);
  increment_counter(DEATHS_COUNTER, "Rat", 1, 0);
  // Rat keeps its total of 1 but has no session count. The listings therefore leave Deaths out,
  // both when it is asked for and when everything is listed, while print_counter_category below
  // still prints it.
  reset_counter_session(DEATHS_COUNTER, 0);
  struct listing_case {
    const char* argument;
    std::vector<std::string> lines;
  };
  // The argument may be the start of a category name in either case, and an empty one lists the
  // categories that have a session count. The two numbers are each 11 characters wide with a blank
  // between them, and two blanks stand before the name.
  const listing_case cases[] = {
      {"harv", {"Harvests:", "          3           3  Flowers"}},
      {"HARVESTS", {"Harvests:", "          3           3  Flowers"}},
      {"zzz", {}},
      {"deaths", {}},
      {"", {"Kills:", "          1           1  Wolf", "Harvests:", "          3           3  Flowers"}},
  };
  for (const listing_case& c : cases) {
    SCOPED_TRACE(c.argument);
    // The console is emptied for each case, because console_lines returns all it holds and would
    // include the listing before.
    cleanup_text_buffers();
    init_text_buffer();
    list_session_counters(c.argument);
    EXPECT_EQ(console_lines(), c.lines);
  }
  cleanup_text_buffers();
  init_text_buffer();
  print_counter_category(DEATHS_COUNTER, 0);
  EXPECT_EQ(console_lines(), (std::vector<std::string>{"Deaths:", "          1  Rat"}));
}

TEST_F(Counters, TabLayoutRowsTotalsAndMenu) {
  const counters_tab_layout l = make_counters_tab_layout(500, 300, 19, 120, 20, 60);
  EXPECT_EQ(l.header, 28);
  EXPECT_EQ(l.margin, 9);
  EXPECT_EQ(l.rows_top, 37);
  // The height loses two margins of 9 and two header heights of 28: 300 - 18 - 56 = 226, and at 19
  // a row 11 whole rows fit.
  EXPECT_EQ(l.visible_rows, (300 - 18 - 56) / 19);
  EXPECT_EQ(l.scrollbar_x, 480);
  EXPECT_EQ(counters_header_at(l, l.name_x, l.margin + 1), 1);
  EXPECT_EQ(counters_header_at(l, l.column_left[0] + 1, l.margin + 1), 2);
  EXPECT_EQ(counters_header_at(l, l.column_left[1] + 1, l.margin + 1), 3);
  EXPECT_EQ(counters_header_at(l, 10, l.margin + 1), 0) << "the category list is no header";
  // The last two arguments are the first row in view and the number of entries. With row 4 at the
  // top, a point two rows down (38 pixels) is row 6, which exists among 10 entries but not among
  // 6.
  EXPECT_EQ(counters_row_at(l, 200, l.rows_top, 4, 10), 4);
  EXPECT_EQ(counters_row_at(l, 200, l.rows_top + 2 * 19, 4, 10), 6);
  EXPECT_EQ(counters_row_at(l, 200, l.rows_top + 2 * 19, 4, 6), -1) << "past the last entry";
  EXPECT_EQ(counters_row_at(l, 490, l.rows_top, 0, 10), -1) << "the scrollbar";

  EXPECT_EQ(counters_display_order[2], BREAKAGES_COUNTER);
  EXPECT_EQ(counters_display_order[6], HARVESTS_COUNTER);

  counters_selected_category = EVENTS_COUNTER;
  increment_counter(EVENTS_COUNTER, "a", 2, 0);
  increment_counter(EVENTS_COUNTER, "b", 5, 0);
  uint64_t session = 0, total = 0;
  counters_tab_totals(EVENTS_COUNTER, &session, &total);
  EXPECT_EQ(session, 7u);
  EXPECT_EQ(total, 7u);
  counters_selected_row = 1;
  EXPECT_EQ(counters_tab_rows(EVENTS_COUNTER, 0, 10)[1].colour, COUNTER_ROW_SELECTED);
  increment_counter(EVENTS_COUNTER, "c", 1, 0);
  // The selection is a position, and a new entry can push the others along, so keeping it could
  // mark a different entry.
  EXPECT_EQ(counters_selected_row, -1) << "a new entry drops the selection";

  // The arguments are the menu line and the row it was opened on. Row 1 is "b", and only its
  // session count is cleared. Deleting row 0 then removes "a" and leaves "b" and "c", the two that
  // remain after the call without a row.
  counters_menu_action(1, 1);  // Reset Session Total
  EXPECT_EQ(counter_entries(EVENTS_COUNTER)[1].n_session, 0u);
  counters_menu_action(0, 0);  // Delete Entry
  EXPECT_EQ(find_counter(EVENTS_COUNTER, "a", 0), -1);
  counters_menu_action(0, -1);  // greyed: no row
  EXPECT_EQ(counter_entry_count(EVENTS_COUNTER), 2);
  floating_session_counters = 0;
  counters_floating_flags = 0;
  // This menu line switches the announcement bit of the selected category, not of an entry, so it
  // works without a row. Both globals are set to 0 first so that the exact values can be compared.
  counters_menu_action(3, -1);
  EXPECT_EQ(counters_floating_flags, 1u << (EVENTS_COUNTER - 1));
  EXPECT_EQ(floating_session_counters, 1) << "a bit set turns the announcements on";
  counters_menu_action(3, -1);
  EXPECT_EQ(counters_floating_flags, 0u);
  // The selection and the option are globals of the tab and outlive the test, so they are put back
  // by hand.
  counters_selected_category = KILLS_COUNTER;
  counters_selected_row = -1;
  floating_session_counters = 0;
}

}  // namespace

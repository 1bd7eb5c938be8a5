// The player's statistics: full blocks as the test server sends them, byte for byte at every
// offset of the layout; the single stats id by id; the cross attributes; and what the single
// stats announce over your actor (floating texts, level-up glows, the session's gains).
#include "windows/stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "hud/stats_bar.h"
#include "io/ovfilewrapper.h"
#include "net/connection.h"
#include "render/camera.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "windows/floating_texts.h"
#include "windows/session.h"

namespace {

// The id that SetUp stores in your_actor_id and gives to the registered actor; the level test
// expects the texts and glows to carry it.
constexpr int YOU = 7;

// Little-endian fields of a payload, read by the test on its own.
int16_t i16_at(const std::vector<uint8_t>& p, size_t at) { return static_cast<int16_t>(p[at] | p[at + 1] << 8); }
// No bounds check here or in the other two readers: the caller must keep the whole field inside
// the block. The highest field read from the smallest block is the next-level experience at 222 to
// 225, just inside 226 bytes.
uint16_t u16_at(const std::vector<uint8_t>& p, size_t at) { return static_cast<uint16_t>(p[at] | p[at + 1] << 8); }
uint32_t u32_at(const std::vector<uint8_t>& p, size_t at) {
  // Each byte is widened to uint32_t before its shift; as a plain int, a byte of 0x80 or more
  // shifted by 24 would run into the sign bit.
  return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
         static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
}

// A block whose every byte differs from every other (byte i holds i + 1), so that a field
// read from the wrong offset shows.
std::vector<uint8_t> distinct_block(size_t size) {
  std::vector<uint8_t> block(size);
  // The values stay distinct up to 256 bytes, after which they repeat. From offset 127 on, the
  // bytes have their high bit set, so later fields also show whether they are read as signed: the
  // bytes 165 and 166 at offset 164 give -22875 as int16_t, not 42661.
  for (size_t i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(i + 1);
  return block;
}

// Records are copied and compared byte for byte, padding included: the parsers write fields
// only, so a copy taken with memcpy matches exactly while nothing changed.
player_stats_record copy_of_record() {
  player_stats_record copy;
  memcpy(&copy, &player_stats, sizeof(copy));
  return copy;
}
void restore_record(const player_stats_record& copy) { memcpy(&player_stats, &copy, sizeof(copy)); }
// The bytes compared include the cur and base functions of the cross attributes, so replacing a
// formula would count as a change too.
bool same_record(const player_stats_record& a, const player_stats_record& b) {
  return memcmp(&a, &b, sizeof(a)) == 0;
}

// Only the active texts, in slot order.
std::vector<floating_text> active_texts() {
  // The list is a snapshot: after another stat is set or the slots are reset, it must be fetched
  // again to show the new state.
  std::vector<floating_text> texts;
  for (int i = 0; i < FLOATING_TEXT_SLOTS; ++i)
    if (floating_text_slots()[i].active) texts.push_back(floating_text_slots()[i]);
  return texts;
}

std::vector<int> glow_kinds() {
  // The kinds keep the order of the glow list, so a comparison with an expected vector checks the
  // order as well as the set.
  std::vector<int> kinds;
  for (int i = 0; i < ec_glow_count(); ++i) kinds.push_back(ec_glow_at(i).kind);
  return kinds;
}

// Gives each test an empty record with its formulas installed, no texts or glows, zeroed gains and
// one registered actor that is yours. The record, the texts and the glows are globals, so whatever
// a test leaves there must be cleared here or in TearDown.
class StatsTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once per suite, so once for StatsTest and once more for FullBlocks, which
  // inherits it.
  static void SetUpTestSuite() { orvane_test::init_data_reading(); }

  void SetUp() override {
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    // Must follow the assignment above: the cross attributes' functions are members of the record,
    // and replacing the record wipes them.
    install_derived_attribute_formulas();
    stats_received = 0;
    reset_floating_texts();
    ec_recall_all_effects();
    for (int& gain : last_exp_gain) gain = 0;
    loop_time_ms = 500000;
    // These two options give glows at detail 10, which the level test expects. The test of the
    // effect options changes both, and this is where they are put back for the next test.
    use_eye_candy = 1;
    poor_man = 0;
    your_actor_id = YOU;
    // The actor stands at 10, 10 while the camera is set to -10, -10: the camera coordinates are
    // the negated position it looks at.
    add_actor_to_registry(create_actor_record(YOU, 0, 10.0, 10.0, 0.0, 0.0f, 1.0f), nullptr);
    // The camera looks at you: glows are made only near it.
    camera_x = camera_y = -10.0f;
    // Comes after both the id and the actor are in place; TearDown calls it again once both are
    // gone.
    refresh_your_actor();
  }
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
    refresh_your_actor();
    reset_floating_texts();
    ec_destroy_all_effects();
    camera_x = camera_y = 0.0f;
    clear_zip_archives();
  }
};

// ---- full blocks ----

class FullBlocks : public StatsTest {
 protected:
  // The order matters: the connection can only be attached to a server that has started. A failed
  // ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    StatsTest::SetUp();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
  }
  // The connection goes first, then the queue that took its messages, and the base fixture's
  // actors and effects last.
  void TearDown() override {
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    StatsTest::TearDown();
  }
  // The block goes out from the test server and through the client's connection and
  // dispatcher, as in a game.
  void receive(const std::vector<uint8_t>& block) {
    // Message 18 carries the full block of statistics.
    server.send(18, block);
    // A failed ASSERT leaves only this helper, not the test that called it; the caller's own
    // checks then run against a record that was not updated.
    ASSERT_EQ(orvane_test::receive_frames(queue, 1), 1u);
    dispatch_queued_messages(queue);
  }

  test_server::Server server{test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr}};
  // Starts as null so that TearDown has a defined value to pass on even when SetUp stopped before
  // queue_setup.
  sync_queue* queue = nullptr;
};

// Four sizes around the point where action points begin: 226 is the smallest full block, 229 holds
// only three of their four bytes, 230 is the first to hold both halves, and the extra ten bytes of
// 240 must not matter.
TEST_F(FullBlocks, EveryFieldComesFromItsOffsetAndActionPointsOnlyFrom230Bytes) {
  struct Case {
    size_t size;
    bool action_points;
  } cases[] = {{226, false}, {229, false}, {230, true}, {240, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // What an earlier block left must go: the whole record is replaced.
    player_stats.action_points = {99, 99};
    // The block holds 163 and 164 at offset 162, so this 3 must become 42147. The 99s above must
    // give way to the block's values, or to 0 when the block is too short for action points.
    player_stats.researching = 3;
    // The case before left this at 1, so without the reset the check below would pass even if the
    // block were ignored.
    stats_received = 0;
    const std::vector<uint8_t> p = distinct_block(c.size);
    receive(p);
    const player_stats_record& s = player_stats;
    EXPECT_EQ(stats_received, 1);
    // The pairs, each cur then base.
    struct PairAt {
      const stat_pair* pair;
      size_t at;
    } pairs[] = {
        {&s.phy, 0},           {&s.coo, 4},          {&s.rea, 8},          {&s.wil, 12},
        {&s.ins, 16},          {&s.vit, 20},         {&s.human, 24},       {&s.animal, 28},
        {&s.vegetal, 32},      {&s.inorganic, 36},   {&s.artificial, 40},  {&s.magic_nexus, 44},
        {&s.manufacturing, 48}, {&s.harvesting, 52}, {&s.alchemy, 56},     {&s.overall, 60},
        {&s.attack, 64},       {&s.defense, 68},     {&s.magic, 72},       {&s.potion, 76},
        {&s.carry_capacity, 80}, {&s.material_points, 84}, {&s.ethereal_points, 88},
        {&s.summoning, 166},   {&s.crafting, 178},   {&s.engineering, 190}, {&s.tailoring, 202},
        {&s.ranging, 214},
    };
    // For coo at offset 4 the bytes are 5, 6, 7, 8, so cur must be 0x0605 = 1541 and base 0x0807 =
    // 2055; swapped halves or a shifted offset give other numbers.
    for (const PairAt& pa : pairs) {
      EXPECT_EQ(pa.pair->cur, i16_at(p, pa.at)) << "pair at " << pa.at;
      EXPECT_EQ(pa.pair->base, i16_at(p, pa.at + 2)) << "pair at " << pa.at;
    }
    // An experience and its next-level value lie four bytes apart. The first eight skills have
    // these in one run from 98 to 161, away from their pairs; from summoning on, each skill takes
    // 12 bytes, its pair and then its experience, so ranging at 214 ends exactly at 226.
    struct ExpAt {
      const uint32_t* exp;
      const uint32_t* next;
      size_t at;
    } exps[] = {
        {&s.manufacturing_exp, &s.manufacturing_exp_next, 98}, {&s.harvesting_exp, &s.harvesting_exp_next, 106},
        {&s.alchemy_exp, &s.alchemy_exp_next, 114},            {&s.overall_exp, &s.overall_exp_next, 122},
        {&s.attack_exp, &s.attack_exp_next, 130},              {&s.defense_exp, &s.defense_exp_next, 138},
        {&s.magic_exp, &s.magic_exp_next, 146},                {&s.potion_exp, &s.potion_exp_next, 154},
        {&s.summoning_exp, &s.summoning_exp_next, 170},        {&s.crafting_exp, &s.crafting_exp_next, 182},
        {&s.engineering_exp, &s.engineering_exp_next, 194},    {&s.tailoring_exp, &s.tailoring_exp_next, 206},
        {&s.ranging_exp, &s.ranging_exp_next, 218},
    };
    for (const ExpAt& e : exps) {
      EXPECT_EQ(*e.exp, u32_at(p, e.at)) << "experience at " << e.at;
      EXPECT_EQ(*e.next, u32_at(p, e.at + 4)) << "next level at " << e.at + 4;
    }
    EXPECT_EQ(s.food_level, static_cast<int8_t>(p[92]));
    // The two research counts are sent as signed 16-bit values, though the record keeps them in
    // four bytes: research_total must come out as -22875, with its sign extended. The researching
    // field between them is unsigned.
    EXPECT_EQ(s.research_completed, i16_at(p, 94));
    EXPECT_EQ(s.researching, u16_at(p, 162));
    EXPECT_EQ(s.research_total, i16_at(p, 164));
    if (c.action_points) {
      EXPECT_EQ(s.action_points.cur, i16_at(p, 226));
      EXPECT_EQ(s.action_points.base, i16_at(p, 228));
    } else {
      // With 229 bytes the current value would be complete and only the base cut off, yet both
      // must be 0: the pair is taken whole or not at all.
      EXPECT_EQ(s.action_points.cur, 0);
      EXPECT_EQ(s.action_points.base, 0);
    }
    // The cross attributes are in place again after the record was zeroed.
    ASSERT_NE(s.might.cur, nullptr);
    // With this block phy.cur is 513 and coo.cur 1541, so might must give 1027. The formula reads
    // the record when called, so it follows the new values.
    EXPECT_EQ(s.might.cur(), (s.phy.cur + s.coo.cur) / 2);
  }
}

TEST_F(FullBlocks, AShortBlockIsLoggedAndChangesNothing) {
  // A good block first, so that the record holds values that a partial write or a zeroing would
  // visibly disturb.
  receive(distinct_block(230));
  const player_stats_record before = copy_of_record();
  stats_received = 0;
  orvane_test::LogWatch log;
  // 225 bytes is one less than the smallest accepted block. The filler 0xEE would show in any
  // field written from it.
  receive(std::vector<uint8_t>(225, 0xEE));
  EXPECT_TRUE(log.has("Got incomplete stats data from the server"));
  EXPECT_TRUE(same_record(player_stats, before)) << "the record stays as it was";
  EXPECT_EQ(stats_received, 0) << "and is not taken as received";
}

// ---- cross attributes ----

TEST_F(StatsTest, CrossAttributesAreHalfSumsTruncatedTowardsZero) {
  // The braces take base first and then cur, the reverse of the order in the server's block. Here
  // 7 + 8 = 15 halves to 7, the fraction dropped.
  player_stats.phy = {7, 7};
  player_stats.coo = {8, 8};
  EXPECT_EQ(player_stats.might.base(), 7);
  EXPECT_EQ(player_stats.might.cur(), 7);

  // Each from its own pair of attributes, base and cur apart; an odd negative sum rounds
  // towards zero.
  player_stats.phy = {10, 1};
  // The current values of the first five attributes are powers of two, so any two of them have a
  // sum no other two share. Toughness, reaction and rationality all have base 35, but their
  // current values -17, 9 and 6 tell them apart.
  player_stats.coo = {20, 2};
  player_stats.rea = {30, 4};
  player_stats.wil = {40, 8};
  player_stats.ins = {50, 16};
  player_stats.vit = {60, -35};
  struct Case {
    const char* name;
    const cross_attribute& cross;
    int base, cur;
  } cases[] = {
      {"might", player_stats.might, 15, 1},        {"matter", player_stats.matter, 25, 4},
      {"toughness", player_stats.tough, 35, -17},  {"charm", player_stats.charm, 55, -9},
      {"reaction", player_stats.react, 35, 9},     {"perception", player_stats.perc, 40, 10},
      {"rationality", player_stats.rat, 35, 6},    {"dexterity", player_stats.dext, 25, 3},
      {"ethereality", player_stats.eth, 50, -13},
  };
  // Charm shows the rounding: 16 - 35 = -19, half of which is -9 when truncated, while rounding
  // down would give -10.
  for (const Case& c : cases) {
    EXPECT_EQ(c.cross.base(), c.base) << c.name;
    EXPECT_EQ(c.cross.cur(), c.cur) << c.name;
  }
}

// ---- single stats ----

// Where each stat id goes: a 16-bit half of a pair, an experience, the food level, the
// research fields.
struct StatRow {
  int id;
  // Points into the global player_stats itself, so the test can work out the field's offset from
  // it; width says how many low bytes of the sent value the field keeps.
  void* field;
  int width;  // bytes
};

std::vector<StatRow> stat_rows() {
  player_stats_record& s = player_stats;
  std::vector<StatRow> rows;
  // A pair takes two ids in a row, the current value first and the base after it.
  auto pair = [&](int id, stat_pair& p) {
    rows.push_back({id, &p.cur, 2});
    rows.push_back({id + 1, &p.base, 2});
  };
  auto exp = [&](int id, uint32_t& e, uint32_t& n) {
    rows.push_back({id, &e, 4});
    rows.push_back({id + 1, &n, 4});
  };
  stat_pair* basic[] = {&s.phy, &s.coo, &s.rea, &s.wil, &s.ins, &s.vit,
                        &s.human, &s.animal, &s.vegetal, &s.inorganic, &s.artificial, &s.magic_nexus,
                        &s.manufacturing, &s.harvesting, &s.alchemy, &s.overall, &s.defense, &s.attack,
                        &s.magic, &s.potion, &s.carry_capacity, &s.material_points, &s.ethereal_points};
  // Covers ids 0 to 45. The order is not the block's: defense comes before attack here, so attack,
  // at index 17, has ids 34 and 35.
  for (int i = 0; i < 23; ++i) pair(2 * i, *basic[i]);
  rows.push_back({46, &s.food_level, 1});
  rows.push_back({47, &s.researching, 2});
  // Id 48 has no field and so no row; the experiences go on from 49, again with defense before
  // attack.
  exp(49, s.manufacturing_exp, s.manufacturing_exp_next);
  exp(51, s.harvesting_exp, s.harvesting_exp_next);
  exp(53, s.alchemy_exp, s.alchemy_exp_next);
  exp(55, s.overall_exp, s.overall_exp_next);
  exp(57, s.defense_exp, s.defense_exp_next);
  exp(59, s.attack_exp, s.attack_exp_next);
  exp(61, s.magic_exp, s.magic_exp_next);
  exp(63, s.potion_exp, s.potion_exp_next);
  // Set singly, the two research counts take all 32 bits, unlike the 16 bits they have in the full
  // block.
  rows.push_back({65, &s.research_completed, 4});
  rows.push_back({66, &s.research_total, 4});
  // From here each skill has its experience ids before its level ids, and ranging comes before
  // tailoring, while the block puts tailoring first.
  exp(67, s.summoning_exp, s.summoning_exp_next);
  pair(69, s.summoning);
  exp(71, s.crafting_exp, s.crafting_exp_next);
  pair(73, s.crafting);
  exp(75, s.engineering_exp, s.engineering_exp_next);
  pair(77, s.engineering);
  exp(79, s.ranging_exp, s.ranging_exp_next);
  pair(81, s.ranging);
  exp(83, s.tailoring_exp, s.tailoring_exp_next);
  pair(85, s.tailoring);
  pair(87, s.action_points);
  return rows;
}

TEST_F(StatsTest, EachStatIdSetsItsFieldAndNothingElse) {
  const std::vector<StatRow> rows = stat_rows();
  ASSERT_EQ(rows.size(), 88u) << "ids 0 to 88 but 48";
  // High bits set: a 16-bit field keeps the low 16, the food level the low 8.
  const int value = 0x7ABC8123;
  // Each stat is checked against a copy of the record in which only its own bytes were replaced,
  // so a write to a neighbouring field or past the field's width shows as a difference.
  for (const StatRow& row : rows) {
    SCOPED_TRACE(row.id);
    const player_stats_record before = copy_of_record();
    set_single_stat(row.id, value);
    player_stats_record expected;
    memcpy(&expected, &before, sizeof(expected));
    const size_t offset = static_cast<uint8_t*>(row.field) - reinterpret_cast<uint8_t*>(&player_stats);
    // Copying the first width bytes of the int takes its low bytes, which holds on a little-endian
    // machine: a two-byte field gets 0x8123, the food level 0x23.
    memcpy(reinterpret_cast<uint8_t*>(&expected) + offset, &value, static_cast<size_t>(row.width));
    EXPECT_TRUE(same_record(player_stats, expected));
    // Puts the stat back, so that the rows do not build on each other and each starts from the
    // same record.
    restore_record(before);
  }
  // The low byte of 0x1FF is 0xFF, which the signed food level holds as -1; the experience below
  // is unsigned, so there -1 becomes the largest 32-bit value.
  set_single_stat(46, 0x1FF);
  EXPECT_EQ(player_stats.food_level, -1);
  set_single_stat(0, -2);
  EXPECT_EQ(player_stats.phy.cur, -2);
  set_single_stat(59, -1);
  EXPECT_EQ(player_stats.attack_exp, 0xFFFFFFFFu);
}

TEST_F(StatsTest, InvalidIdsAreLoggedAndChangeNothing) {
  set_single_stat(0, 5);
  const player_stats_record before = copy_of_record();
  // 48 is the gap inside the range and 89 the first id past its end; -1 checks that a negative id
  // is turned away too.
  for (int id : {48, 89, 100, 255, -1}) {
    SCOPED_TRACE(id);
    // A line between the cases, so that the same error is written again, not counted.
    LOG_WARNING("---- stat id %d", id);
    // Created after the separating line and anew for each id, so that the error must be logged for
    // this very id.
    orvane_test::LogWatch log;
    set_single_stat(id, 12345);
    EXPECT_TRUE(log.has("Server sent invalid stat number"));
    EXPECT_TRUE(same_record(player_stats, before));
    EXPECT_TRUE(active_texts().empty());
  }
}

TEST_F(StatsTest, LevelsAreAnnouncedOverYouWithTheirGlows) {
  struct Case {
    int id;
    const char* text;  // null: no text
    // The kinds expected in order: 3 comes first for every skill, followed by one or two of the
    // skill's own.
    std::vector<int> glows;
  } cases[] = {
      {25, "4 Manufacturing", {3, 14, 15}}, {27, "4 Harvest", {3, 7}},        {29, "4 Alchemy", {3, 8, 9}},
      {31, "4 Overall", {3, 4}},            {33, "4 Defense", {3, 6}},        {35, "4 Attack", {3, 5}},
      {37, "4 Magic", {3, 10}},             {39, "4 Potion", {3, 11, 12}},    {70, "4 Summoning", {3, 13}},
      {74, nullptr, {3, 16, 17}},              {78, "4 Engineering", {3, 18, 19}}, {82, "4 Ranging", {3, 22}},
      {86, "4 Tailoring", {3, 20, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Texts and glows stay from one case to the next unless both are cleared, and the counts below
    // would then include the earlier skills.
    reset_floating_texts();
    ec_recall_all_effects();
    // The ids in the table are those of the base levels, such as 35 for attack, whose current
    // value is id 34.
    set_single_stat(c.id, 4);
    const std::vector<floating_text> texts = active_texts();
    if (c.text) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].text, c.text);
      EXPECT_EQ(texts[0].actor_id, YOU);
      EXPECT_EQ(texts[0].direction, FLOATING_UP);
      EXPECT_EQ(texts[0].lifetime, 2000u);
      EXPECT_FLOAT_EQ(texts[0].r, 0.3f);
      EXPECT_FLOAT_EQ(texts[0].g, 0.3f);
      EXPECT_FLOAT_EQ(texts[0].b, 1.0f);
    } else {
      EXPECT_TRUE(texts.empty()) << "crafting shows no level text";
    }
    EXPECT_EQ(glow_kinds(), c.glows);
    for (int i = 0; i < ec_glow_count(); ++i) {
      EXPECT_EQ(ec_glow_at(i).actor_id, YOU);
      EXPECT_EQ(ec_glow_at(i).level_of_detail, 10);
    }
  }
  // The level is announced whether it changed or not; the current value only stores.
  reset_floating_texts();
  // Attack's base is already 4 from its case above, so this sets the same level again and still
  // expects a text.
  set_single_stat(35, 4);
  EXPECT_EQ(active_texts().size(), 1u);
  // The text from the line before is still active, so a count of 1 means that the current value
  // added none.
  set_single_stat(34, 9);
  EXPECT_EQ(active_texts().size(), 1u);
}

TEST_F(StatsTest, GlowsFollowTheEffectOptionsAndNeedYourActor) {
  poor_man = 1;
  set_single_stat(35, 8);
  // An ASSERT, as the next line reads glow 0 and must not run on an empty list. Two glows are what
  // id 35 gives with full detail as well, so poor_man changes the detail and not the number.
  ASSERT_EQ(ec_glow_count(), 2);
  EXPECT_EQ(ec_glow_at(0).level_of_detail, 6) << "poor_man lowers the detail";

  // Recalls the two glows made above, so that the 0 below can only mean that none were made with
  // the effects off.
  ec_recall_all_effects();
  use_eye_candy = 0;
  set_single_stat(35, 9);
  EXPECT_EQ(ec_glow_count(), 0);

  use_eye_candy = 1;
  destroy_all_actors();
  reset_floating_texts();
  set_single_stat(35, 10);
  EXPECT_EQ(ec_glow_count(), 0) << "no actor of yours";
  ASSERT_EQ(active_texts().size(), 1u) << "the text waits for your actor";
  // The level is stored even without an actor to show it on.
  EXPECT_EQ(player_stats.attack.base, 10);
}

TEST_F(StatsTest, ExperienceChangesFloatOverYouAndReachTheSession) {
  // Sets the starting value. Coming from 0, this change floats a text of its own, which the reset
  // below removes before the change under test.
  set_single_stat(59, 100);
  reset_floating_texts();
  set_single_stat(59, 125);
  std::vector<floating_text> texts = active_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "att: +25");
  EXPECT_EQ(texts[0].direction, FLOATING_UP);
  EXPECT_EQ(texts[0].lifetime, 1500u);
  EXPECT_FLOAT_EQ(texts[0].g, 1.0f);
  EXPECT_FLOAT_EQ(texts[0].r, 0.3f);
  // The gain is the latest change and not a running sum: after +25 and then -5 it must be -5, not
  // 20.
  EXPECT_EQ(last_exp_gain[SKILL_ATTACK], 25);

  // A loss: the short name, a colon, two blanks and the negative number, falling, in red.
  reset_floating_texts();
  set_single_stat(59, 120);
  texts = active_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "att:  -5");
  EXPECT_EQ(texts[0].direction, FLOATING_DOWN);
  EXPECT_FLOAT_EQ(texts[0].r, 1.0f);
  EXPECT_FLOAT_EQ(texts[0].g, 0.3f);
  EXPECT_EQ(last_exp_gain[SKILL_ATTACK], -5);

  // No change still says "+0"; the next-level experience only stores.
  reset_floating_texts();
  set_single_stat(59, 120);
  ASSERT_EQ(active_texts().size(), 1u);
  EXPECT_EQ(active_texts()[0].text, "att: +0");
  // The count stays at 1 because the "+0" text is still active; a text for the next-level value
  // would make it 2.
  set_single_stat(60, 5000);
  EXPECT_EQ(active_texts().size(), 1u);

  // Overall goes to the session without a word; every other skill floats by its short name.
  reset_floating_texts();
  // Overall starts at 0 from SetUp, so the whole 40 counts as the gain.
  set_single_stat(55, 40);
  EXPECT_TRUE(active_texts().empty());
  EXPECT_EQ(last_exp_gain[SKILL_OVERALL], 40);
  struct Case {
    int id;
    int row;
    const char* text;
  } skills[] = {{49, SKILL_MANUFACTURING, "man: +3"}, {51, SKILL_HARVESTING, "har: +3"},
                {53, SKILL_ALCHEMY, "alc: +3"},       {57, SKILL_DEFENSE, "def: +3"},
                {61, SKILL_MAGIC, "mag: +3"},         {63, SKILL_POTION, "pot: +3"},
                {67, SKILL_SUMMONING, "sum: +3"},     {71, SKILL_CRAFTING, "cra: +3"},
                {75, SKILL_ENGINEERING, "eng: +3"},   {79, SKILL_RANGING, "ran: +3"},
                {83, SKILL_TAILORING, "tai: +3"}};
  // Each of these skills still has experience 0, so setting it to 3 is a gain of exactly 3; row is
  // the skill's index in last_exp_gain.
  for (const Case& c : skills) {
    SCOPED_TRACE(c.id);
    reset_floating_texts();
    set_single_stat(c.id, 3);
    ASSERT_EQ(active_texts().size(), 1u);
    EXPECT_EQ(active_texts()[0].text, c.text);
    EXPECT_EQ(last_exp_gain[c.row], 3);
  }
}

TEST_F(StatsTest, ManaAndActionPointChangesSinkWithTheirWholeDifference) {
  struct Case {
    int id;
    int from, to;
    const char* text;
    uint32_t lifetime;
    float rgb[3];
  } cases[] = {
      {44, 40, 35, "-5", 1500, {0.3f, 0.3f, 1.0f}},
      {44, 35, 35, "0", 1500, {0.3f, 0.3f, 1.0f}},
      {44, 10, 12345, "12335", 1500, {0.3f, 0.3f, 1.0f}},  // five digits, kept whole
      {87, 10, 8, "-2", 2500, {1.0f, 0.0f, 1.0f}},
      {87, 20000, -12000, "-32000", 2500, {1.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Sets the starting value, whose own text the reset then drops, so that just the step from one
    // value to the other is seen.
    set_single_stat(c.id, c.from);
    reset_floating_texts();
    set_single_stat(c.id, c.to);
    const std::vector<floating_text> texts = active_texts();
    ASSERT_EQ(texts.size(), 1u);
    // Unlike experience, a rise has no plus sign: 10 to 12345 shows "12335". The largest fall,
    // 20000 to -12000, must appear in full as "-32000".
    EXPECT_EQ(texts[0].text, c.text);
    EXPECT_EQ(texts[0].direction, FLOATING_DOWN_SLOWLY);
    EXPECT_EQ(texts[0].lifetime, c.lifetime);
    EXPECT_FLOAT_EQ(texts[0].r, c.rgb[0]);
    EXPECT_FLOAT_EQ(texts[0].g, c.rgb[1]);
    EXPECT_FLOAT_EQ(texts[0].b, c.rgb[2]);
  }
  // The base values float nothing.
  reset_floating_texts();
  // The bases of the two pairs whose current values, 44 and 87, float a text.
  set_single_stat(45, 50);
  set_single_stat(88, 12);
  EXPECT_TRUE(active_texts().empty());
}

TEST_F(StatsTest, TheSkillTablePointsIntoTheRecord) {
  // The watched flags follow the stats bar's list as the client state left it.
  int watched_before[WATCHED_STAT_COUNT];
  // Kept for the end of the test: the list is global state that the fixture does not reset.
  get_watched_stats(watched_before);
  // An entry is the skill's row plus one, and 0 marks an empty place: 13 stands for row 12,
  // overall, and 2 for row 1, defense.
  const int watched[WATCHED_STAT_COUNT] = {13, 2, 0, 0, 0};
  set_watched_stats(watched);
  // Clears all flags first, so that the ones checked below can only have been set by
  // init_skill_display_table, which has to run after the list is in place.
  for (skill_display_row& r : skill_display_table) r.watched = 0;
  init_skill_display_table();
  struct Case {
    int row;
    const stat_pair* level;
    const uint32_t* exp;
    const char* name;
  } rows[] = {
      {0, &player_stats.attack, &player_stats.attack_exp, "Attack"},
      {1, &player_stats.defense, &player_stats.defense_exp, "Defense"},
      {2, &player_stats.harvesting, &player_stats.harvesting_exp, "Harvest"},
      {3, &player_stats.alchemy, &player_stats.alchemy_exp, "Alchemy"},
      {4, &player_stats.magic, &player_stats.magic_exp, "Magic"},
      {5, &player_stats.potion, &player_stats.potion_exp, "Potion"},
      {6, &player_stats.summoning, &player_stats.summoning_exp, "Summoning"},
      {7, &player_stats.manufacturing, &player_stats.manufacturing_exp, "Manufacturing"},
      {8, &player_stats.crafting, &player_stats.crafting_exp, "Crafting"},
      {9, &player_stats.engineering, &player_stats.engineering_exp, "Engineering"},
      {10, &player_stats.tailoring, &player_stats.tailoring_exp, "Tailoring"},
      {11, &player_stats.ranging, &player_stats.ranging_exp, "Ranging"},
      {12, &player_stats.overall, &player_stats.overall_exp, "Overall"},
  };
  for (const Case& c : rows) {
    const skill_display_row& r = skill_display_table[c.row];
    EXPECT_EQ(r.level, c.level) << c.name;
    EXPECT_EQ(r.exp, c.exp) << c.name;
    // The next-level value must be the field right after the experience in the record, so its
    // address is one uint32_t further on.
    EXPECT_EQ(r.next_exp, c.exp + 1) << c.name;
    EXPECT_STREQ(r.name->name, c.name);
    EXPECT_EQ(r.watched, c.row == SKILL_OVERALL || c.row == SKILL_DEFENSE ? 1 : 0) << c.name;
  }
  // The checks above are EXPECTs, which do not leave the test when they fail, so the old list is
  // put back even then.
  set_watched_stats(watched_before);
}

}  // namespace

// The drawn special effects' slots as SEND_SPECIAL_EFFECT fills them: which codes take slots
// with the effect engine on and off, their lifetimes, the cell that fixed effects keep, the
// full table's console line, the count-down, actors that go, and the summons at a cell.
#include <gtest/gtest.h>

#include <string>

#include "actors/actor_test_support.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "eye_candy/eye_candy_interface.h"
#include "gfx/video_options.h"
#include "net/message_types.h"
#include "render/camera.h"
#include "world/special_effects.h"
#include "world/tile_map.h"

namespace {

// Ids that tests also offset to get an actor nobody registered: TARGET_ID + 5 is 37 and CASTER_ID
// + 10 is 41, so keep both clear of 31 and 32.
constexpr int CASTER_ID = 31;
constexpr int TARGET_ID = 32;

// Time stands still unless a test adds to this, which makes the remaining lifetimes exact numbers.
uint32_t test_now = 5000;
uint32_t test_clock() { return test_now; }

// Slots, clock, options, camera and actor registry are globals shared between tests, so the
// fixture resets them before each test and clears them again afterwards. Messages go in through
// the client's own dispatch, and results are read straight from the slot table.
class SpecialEffectSlots : public testing::Test {
 protected:
  void SetUp() override {
    init_text_buffer();
    destroy_all_actors();
    for (special_effect& s : special_effect_slots) s = special_effect{};
    special_effects_clock = test_clock;
    test_now = 5000;
    // The effect engine starts switched on; tests that need a slot for codes such as 4 turn it off
    // first.
    use_eye_candy = 1;
    poor_man = 0;
    caster = create_actor_record(CASTER_ID, 0, 10.0, 20.0, 0.0, 0.0f, 1.0f);
    target = create_actor_record(TARGET_ID, 0, 12.0, 21.0, 0.0, 0.0f, 1.0f);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(target, nullptr);
    add_actor_to_registry(caster, nullptr);
    add_actor_to_registry(target, nullptr);
    // The camera holds the negated position of the caster, who stands at (10, 20).
    camera_x = -10.0f;
    camera_y = -20.0f;
    camera_z = 0.0f;
    ec_destroy_all_effects();
  }
  void TearDown() override {
    destroy_all_actors();
    ec_destroy_all_effects();
    for (special_effect& s : special_effect_slots) s = special_effect{};
    // Puts the SDL clock back, so that later tests in the same program don't run on the frozen
    // one.
    special_effects_clock = [] { return static_cast<uint32_t>(SDL_GetTicks()); };
    use_eye_candy = 1;
    camera_x = camera_y = camera_z = 0.0f;
    cleanup_text_buffers();
  }
  // Builds the payload as one code byte followed by 16-bit values. A negative `second` or `third`
  // is left out, which shortens the message. `second` carries the target's id for spells, or the
  // cell's x for summons, with the y in `third`.
  static void send(int code, int caster_id, int second = -1, int third = -1) {
    actor_test::bytes payload{static_cast<uint8_t>(code)};
    actor_test::put16(payload, caster_id);
    if (second >= 0) actor_test::put16(payload, second);
    if (third >= 0) actor_test::put16(payload, third);
    actor_test::dispatch(SEND_SPECIAL_EFFECT, payload);
  }
  // Returns the active slots in table order. The pointers lead into the table itself, so call it
  // again after anything that may free or refill a slot.
  static std::vector<const special_effect*> live() {
    std::vector<const special_effect*> out;
    for (const special_effect& s : special_effect_slots)
      if (s.active) out.push_back(&s);
    return out;
  }
  actor_record* caster = nullptr;
  actor_record* target = nullptr;
};

struct SlotCase {
  const char* name;
  int code;
  bool eye_candy;
  int slots;     // taken
  int lifetime;  // ms of each
  // Counted as growth of `references`, separately from slots: code 10 takes two slots but starts
  // one effect.
  int effects;   // effect handles started
};

class CodeSlots : public SpecialEffectSlots, public testing::WithParamInterface<SlotCase> {};

TEST_P(CodeSlots, TakeTheirSlotsAndEffects) {
  const SlotCase& c = GetParam();
  use_eye_candy = c.eye_candy;
  const size_t handles = references.size();
  send(c.code, CASTER_ID, TARGET_ID);
  const auto slots = live();
  ASSERT_EQ(static_cast<int>(slots.size()), c.slots);
  // Rows expecting no slots never enter this loop, so their lifetime of 0 is not compared.
  for (const special_effect* s : slots) {
    EXPECT_EQ(s->kind, c.code);
    EXPECT_EQ(s->lifetime, c.lifetime);
    EXPECT_EQ(s->time_left, c.lifetime);
  }
  EXPECT_EQ(references.size(), handles + static_cast<size_t>(c.effects));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CodeSlots,
    testing::Values(SlotCase{"RingWithEyeCandy", 4, true, 0, 0, 1}, SlotCase{"RingWithout", 4, false, 1, 1500, 0},
                    SlotCase{"SpiralWithout", 12, false, 1, 1500, 0}, SlotCase{"SpellWithEyeCandy", 0, true, 2, 500, 2},
                    SlotCase{"SpellWithout", 0, false, 0, 0, 0}, SlotCase{"DrainWithEyeCandy", 10, true, 2, 500, 1},
                    SlotCase{"FixedWithout", 9, false, 1, 500, 0}, SlotCase{"ShellWithout", 74, false, 1, 1500, 0},
                    SlotCase{"ColumnsWithEyeCandy", 8, true, 0, 0, 1}, SlotCase{"UnknownCode", 90, true, 0, 0, 0}),
    [](const testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

TEST_F(SpecialEffectSlots, SpellsGlowOnTheCasterWithTheirGlowType) {
  struct {
    int code, glow;
  } const cases[] = {{0, 2}, {1, 0}, {2, 1}};
  for (const auto& c : cases) {
    // Clears the glow of the previous round, so the count of 1 belongs to this message alone.
    ec_recall_all_effects();
    send(c.code, CASTER_ID, TARGET_ID);
    ASSERT_EQ(ec_glow_count(), 1) << c.code;
    EXPECT_EQ(ec_glow_at(0).kind, c.glow);
    EXPECT_EQ(ec_glow_at(0).actor_id, CASTER_ID);
  }
  // A target not in view: no glow either, the slots were taken before.
  ec_recall_all_effects();
  send(0, CASTER_ID, TARGET_ID + 5);
  EXPECT_EQ(ec_glow_count(), 0);
}

TEST_F(SpecialEffectSlots, AFixedEffectStaysAtItsCellAndOthersFollowTheirActor) {
  use_eye_candy = 0;
  send(9, CASTER_ID);
  send(4, CASTER_ID);
  const auto slots = live();
  ASSERT_EQ(slots.size(), 2u);
  // An actor id of -1 detaches the slot from its actor, which is why removing the caster below
  // leaves it alone.
  EXPECT_EQ(slots[0]->actor_id, -1);
  EXPECT_EQ(slots[0]->x, caster->tile_x);
  EXPECT_EQ(slots[0]->y, caster->tile_y);
  EXPECT_EQ(slots[1]->actor_id, CASTER_ID);
  // The caster goes: its ring goes with it, the fixed effect stays.
  remove_actor_special_effects(CASTER_ID);
  ASSERT_EQ(live().size(), 1u);
  EXPECT_EQ(live()[0]->kind, 9);
}

TEST_F(SpecialEffectSlots, SlotsCountDownAndFree) {
  use_eye_candy = 0;
  send(9, CASTER_ID);  // 500 ms
  send(4, CASTER_ID);  // 1500 ms
  // After 400 ms the slots have 100 and 1100 left. Another 100 ms brings the first to exactly 0,
  // which frees it, and the second to 1000.
  test_now += 400;
  update_and_draw_special_effects(0);
  ASSERT_EQ(live().size(), 2u);
  EXPECT_EQ(live()[0]->time_left, 100);
  test_now += 100;
  update_and_draw_special_effects(0);
  ASSERT_EQ(live().size(), 1u);
  EXPECT_EQ(live()[0]->time_left, 1000);
}

TEST_F(SpecialEffectSlots, TheHundredAndFirstSlotWaitsForAFreeOne) {
  use_eye_candy = 0;
  send(9, CASTER_ID);
  // Slot 0 is made 100 ms older than the rest, and its 500 ms lifetime is shorter than their 1500,
  // so it alone can expire later on.
  test_now += 100;
  for (int i = 1; i < NUMBER_OF_SPECIAL_EFFECTS; ++i) send(4, CASTER_ID);
  ASSERT_EQ(live().size(), static_cast<size_t>(NUMBER_OF_SPECIAL_EFFECTS));
  const int lines = last_text_line;
  send(12, CASTER_ID);
  ASSERT_EQ(last_text_line, lines + 1);
  const text_line& line = text_buffer[last_text_line];
  // The first byte of the line is its colour code, so the text starts one further on.
  EXPECT_EQ(std::string(line.text + 1, line.length - 1),
            "Could not add special effect.  Increase NUMBER_OF_SPECIAL_EFFECTS.");
  // The cast matters where char is signed: 139 would read back as a negative number.
  EXPECT_EQ(static_cast<uint8_t>(line.text[0]), 127 + 12);
  // The first one expires; its slot takes the next.
  test_now += 450;
  // By now slot 0 has aged 550 ms of its 500 and is freed, while the others have used 450 of 1500
  // and keep the table otherwise full.
  update_and_draw_special_effects(0);
  send(12, CASTER_ID);
  EXPECT_EQ(special_effect_slots[0].kind, 12);
  EXPECT_EQ(special_effect_slots[0].active, 1);
}

TEST_F(SpecialEffectSlots, AnUnknownActorTakesNoSlot) {
  use_eye_candy = 0;
  send(4, CASTER_ID + 10);
  EXPECT_TRUE(live().empty());
}

struct SummonCase {
  int code;
  int type;
};

class SummonCodes : public SpecialEffectSlots, public testing::WithParamInterface<SummonCase> {};

TEST_P(SummonCodes, AppearAtTheCellWithTheirType) {
  // A map of 16 tiles a side puts cell (7, 9) inside its bounds. The size goes back to 0 before
  // the first ASSERT, since a failing ASSERT returns at once and would skip the reset.
  map_width = map_height = 16;
  send(GetParam().code, CASTER_ID, 7, 9);
  map_width = map_height = 0;
  ASSERT_EQ(ec_point_effect_count(), 1);
  const ec_point_effect_request r = ec_point_effect_at(0);
  EXPECT_EQ(r.kind, ec::EC_SUMMON);
  EXPECT_EQ(r.summon_type, GetParam().type);
  // The effect sits at the middle of the half-unit cell: 7 * 0.5 + 0.25 = 3.75, and 9 * 0.5 + 0.25
  // = 4.75.
  EXPECT_FLOAT_EQ(r.x, 3.75f);
  EXPECT_FLOAT_EQ(r.y, 4.75f);
  EXPECT_EQ(r.level_of_detail, 10);
}

// The types keep no fixed offset from the codes (36 gives 11, 37 gives 13, 57 gives 35, 58 gives
// 30), so each pair is spelled out.
INSTANTIATE_TEST_SUITE_P(Codes, SummonCodes,
                         testing::Values(SummonCase{25, 0}, SummonCase{36, 11}, SummonCase{37, 13}, SummonCase{50, 26},
                                         SummonCase{51, 28}, SummonCase{53, 31}, SummonCase{57, 35},
                                         SummonCase{58, 30}, SummonCase{59, 12}, SummonCase{60, 27}));

}  // namespace

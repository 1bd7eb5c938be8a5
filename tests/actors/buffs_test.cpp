// Buffs as the server sends them: the effects of bits 2 and 6 come and go with their bits,
// the speed bit halves the step time of an actor and its mount, and the icon row above the
// banner.
#include "actors/buffs.h"

#include <gtest/gtest.h>


#include "actor_test_support.h"
#include "actors/actors.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "net/dispatcher.h"
#include "net/message_types.h"

namespace {


constexpr int RIDER_TYPE = 3;
constexpr int MOUNT_TYPE = 4;

void send_buffs(int id, uint32_t buffs) {
  actor_test::bytes payload;
  actor_test::put16(payload, id);
  actor_test::put16(payload, static_cast<int>(buffs & 0xFFFF));
  actor_test::put16(payload, static_cast<int>(buffs >> 16));
  actor_test::dispatch(SEND_BUFFS, payload);
}

class Buffs : public ::testing::Test {
 protected:
  void SetUp() override {
    destroy_all_actors();
    for (int type : {RIDER_TYPE, MOUNT_TYPE}) {
      actors_defs[type] = actor_definition{};
      actors_defs[type].actor_type = type;
    }
    actors_defs[RIDER_TYPE].step_duration = 300;
    actors_defs[MOUNT_TYPE].step_duration = 200;
    loop_time_ms = 1000;
  }
  void TearDown() override {
    destroy_all_actors();
    for (int type : {RIDER_TYPE, MOUNT_TYPE}) actors_defs[type] = actor_definition{};
  }
  static actor_record* add(int id, int type, actor_record* mount = nullptr) {
    actor_record* a = create_actor_record(id, type, 5.0, 5.0, 0.0, 0.0f, 1.0f);
    add_actor_to_registry(a, mount);
    return a;
  }
};

TEST_F(Buffs, EffectsComeAndGoWithTheirBits) {
  actor_record* a = add(5, RIDER_TYPE);
  const int before = ec_actor_effect_count();

  send_buffs(5, 64);
  ASSERT_NE(a->buff_effects[6].handle, nullptr);
  EXPECT_EQ(ec_actor_effect_count() - before, 1);
  send_buffs(5, 64);
  EXPECT_EQ(ec_actor_effect_count() - before, 1) << "one effect for the bit, however often it comes";
  send_buffs(5, 0);
  EXPECT_EQ(a->buff_effects[6].handle, nullptr);
  EXPECT_EQ(ec_actor_effect_count(), before) << "recalled";

  // Bits 2 and 6 together, and icon-only bits, which start no effect.
  send_buffs(5, 4 + 64 + 2 + 8 + 1);
  EXPECT_NE(a->buff_effects[2].handle, nullptr);
  EXPECT_NE(a->buff_effects[6].handle, nullptr);
  for (int bit : {0, 1, 3, 4, 5, 7, 8, 9, 10}) EXPECT_EQ(a->buff_effects[bit].handle, nullptr) << bit;
  EXPECT_EQ(ec_actor_effect_count() - before, 2);
  EXPECT_EQ(a->buffs, 79u);
  send_buffs(5, 4);
  EXPECT_NE(a->buff_effects[2].handle, nullptr);
  EXPECT_EQ(a->buff_effects[6].handle, nullptr);
  EXPECT_EQ(ec_actor_effect_count() - before, 1);

  // An id nobody has changes nothing; an actor that goes takes its effects along.
  send_buffs(77, 64);
  EXPECT_EQ(ec_actor_effect_count() - before, 1);
  remove_actor_by_id(5);
  EXPECT_EQ(ec_actor_effect_count(), before);
}

TEST_F(Buffs, EffectsComeBackAfterAMapChange) {
  actor_record* a = add(8, RIDER_TYPE);
  send_buffs(8, 4);
  const ec_handle_ref first = a->buff_effects[2];
  ASSERT_NE(first.handle, nullptr);
  // The map change recalls every effect; the ticks after it let it die and free its handle.
  ec_recall_all_effects();
  for (int i = 0; i < 4; ++i) {
    ec_last_tick = 0;  // each tick begins a new second and steps the engine
    ec_update_effects();
  }
  EXPECT_EQ(ec_handle_running(first), 0);
  // The same buffs on the new map: the slot lets the freed handle go and gets a new effect,
  // and the end of the buff recalls that one, never the freed one.
  const int before = ec_actor_effect_count();
  send_buffs(8, 4);
  ASSERT_NE(a->buff_effects[2].handle, nullptr);
  EXPECT_EQ(ec_handle_running(a->buff_effects[2]), 1);
  EXPECT_EQ(ec_actor_effect_count() - before, 1);
  send_buffs(8, 0);
  EXPECT_EQ(a->buff_effects[2].handle, nullptr);
  EXPECT_EQ(ec_actor_effect_count(), before);
}

TEST_F(Buffs, SpeedHalvesTheStepOfRiderAndMount) {
  actor_record* mount = create_actor_record(6 + MOUNT_ID_OFFSET, MOUNT_TYPE, 5.0, 5.0, 0.0, 0.0f, 1.0f);
  actor_record* rider = add(6, RIDER_TYPE, mount);
  struct speed_case {
    uint32_t buffs;
    int step_ms;
    uint32_t mount_buffs;
  } cases[] = {{1024, 150, 1024}, {0, 300, 0}, {1024 + 64 + 2, 150, 1024}, {1u << 18, 300, 0}};
  for (const auto& c : cases) {
    send_buffs(6, c.buffs);
    EXPECT_EQ(rider->buffs, c.buffs);
    EXPECT_EQ(rider->step_ms, c.step_ms) << c.buffs;
    EXPECT_EQ(mount->step_ms, c.step_ms) << "the mount keeps the rider's pace";
    EXPECT_EQ(mount->buffs, c.mount_buffs);
    EXPECT_EQ(mount->buff_effects[6].handle, nullptr) << "effects stay on the rider";
  }

  // A type without definition walks at the default pace, halved by the speed bit.
  actor_record* stranger = add(8, 200);
  send_buffs(8, 0);
  EXPECT_EQ(stranger->step_ms, 250);
  send_buffs(8, 1024);
  EXPECT_EQ(stranger->step_ms, 125);
}

TEST_F(Buffs, IconsStandInARowAboveTheBanner) {
  buff_icon_place row[MAX_BUFF_ICONS];
  ASSERT_EQ(buff_icon_row(4 + 64 + 2, 100.0f, 200.0f, 32.0f, 1.0f, 1, row), 3);
  const int icons[] = {32, 33, 35};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(row[i].icon, icons[i]);
    EXPECT_FLOAT_EQ(row[i].left, 52.0f + 32.0f * static_cast<float>(i)) << "centred on x";
    EXPECT_FLOAT_EQ(row[i].right, row[i].left + 32.0f);
    EXPECT_FLOAT_EQ(row[i].bottom, 200.0f + 18.0f + 20.4f) << "over the name";
    EXPECT_FLOAT_EQ(row[i].top, row[i].bottom + 32.0f);
  }

  // Without names the row sits lower; the zoom scales the offsets.
  ASSERT_EQ(buff_icon_row(8, 0.0f, 0.0f, 20.0f, 2.0f, 0, row), 1);
  EXPECT_EQ(row[0].icon, 55);
  EXPECT_FLOAT_EQ(row[0].left, -10.0f);
  EXPECT_FLOAT_EQ(row[0].bottom, 36.0f);

  // Every icon bit, in the row's order; invisibility, speed and unknown bits have none.
  ASSERT_EQ(buff_icon_row(0x7FFFF, 0.0f, 0.0f, 10.0f, 1.0f, 1, row), 6);
  const int all[] = {32, 33, 55, 56, 57, 35};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row[i].icon, all[i]);
  EXPECT_EQ(buff_icon_row(1 + 1024 + (1u << 12), 0.0f, 0.0f, 10.0f, 1.0f, 1, row), 0);
}

}  // namespace

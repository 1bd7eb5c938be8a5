// The damage, healing and health messages as the dispatcher hands them over: health points
// with their floors and ceilings, the death that plays once, the damage numbers, your own
// health changes, and blood with its strength.
#include "actors/actor_health.h"

#include <gtest/gtest.h>


#include "actor_test_support.h"
#include "actors/actors.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "hud/game_window.h"
#include "hud/stats_bar.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "sound/sound.h"
#include "sound/sound_objects.h"

namespace {

using actor_test::bytes;
using actor_test::dispatch;
using actor_test::put16;

constexpr int TYPE = 7;


// Entries of {actor id, amount} in one message.
void send_pairs(uint8_t type, std::initializer_list<std::pair<int, int>> entries) {
  bytes payload;
  for (const auto& [id, amount] : entries) {
    put16(payload, id);
    put16(payload, amount);
  }
  dispatch(type, payload);
}
void damage(int id, int amount) { send_pairs(GET_ACTOR_DAMAGE, {{id, amount}}); }
void heal(int id, int amount) { send_pairs(GET_ACTOR_HEAL, {{id, amount}}); }

// A sound configuration with a death sound for the test type; deaths are counted by the
// sound objects of that sound.
class ActorHealth : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_sound_data();
    ASSERT_NO_FATAL_FAILURE(actor_test::read_sound_config_in(
        orvane_test::make_scratch_dir("health_sounds"),
        "<sound name=\"Die\"><variant><main_sound>sound/a.ogg</main_sound></variant><loops>1</loops>"
        "<type>actor</type></sound>"));
    die_sound = find_sound_type_by_name("Die");
    ASSERT_GE(die_sound, 0);
    actors_defs[TYPE] = actor_definition{};
    actors_defs[TYPE].actor_type = TYPE;
    actors_defs[TYPE].frames[FRAME_DIE1].sound = die_sound;
    destroy_all_actors();
    loop_time_ms = 50000;
    use_floating_messages = 1;
    use_eye_candy = 1;
    enable_blood = 0;
    poor_man = 0;
    // You, so that damage is taken at all, and another actor.
    your_actor_id = 1;
    add(1, "You", 100, 100);
    refresh_your_actor();
  }
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
    enable_blood = 0;
    actors_defs[TYPE] = actor_definition{};
    clear_sound_data();
    mark_sound_config_unloaded();
    final_sound_exit();
  }

  static actor_record* add(int id, const char* name, int max_health, int cur_health) {
    actor_record* a = create_actor_record(id, TYPE, 5.0, 6.0, 0.0, 0.0f, 1.0f);
    a->tile_x = 10;
    a->tile_y = 12;
    strcpy_capped(a->name, name, sizeof(a->name));
    a->max_health = static_cast<uint16_t>(max_health);
    a->cur_health = static_cast<uint16_t>(cur_health);
    a->last_range_attacker_id = 4;
    add_actor_to_registry(a, nullptr);
    return a;
  }
  int death_sounds() const {
    int n = 0;
    for (const sound_object& o : sound_objects) n += o.type == die_sound;
    return n;
  }
  static actor_record copy_of(int id) {
    actor_record copy{};
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
    if (token) copy = *actor;
    release_actor_registry(token);
    return copy;
  }

  int die_sound = -1;
};

TEST_F(ActorHealth, DamageTakesHealthDownToZeroAndKillsOnce) {
  struct damage_case {
    int health;
    int damage;
    int left;
    int deaths;
  } cases[] = {
      {30, 50, 0, 1},   // more than is left
      {30, 30, 0, 1},   // exactly what is left
      {30, 29, 1, 0},
      {0, 10, 0, 0},    // already down: no second death
      {65535, 1, 65534, 0},
      {5, 0, 5, 0},
  };
  int id = 100;
  for (const auto& c : cases) {
    add(++id, "Rat", 100, c.health);
    const int before = death_sounds();
    damage(id, c.damage);
    const actor_record r = copy_of(id);
    EXPECT_EQ(r.cur_health, c.left) << c.health << " - " << c.damage;
    EXPECT_EQ(death_sounds() - before, c.deaths) << c.health << " - " << c.damage;
    EXPECT_EQ(r.damage, c.damage);
    EXPECT_EQ(r.damage_ms, DAMAGE_SHOW_MS);
    EXPECT_EQ(r.damage_time, 50000u);
    EXPECT_EQ(r.last_range_attacker_id, -1);
  }

  // Hits on the fallen show their number and play nothing.
  add(200, "Wolf", 100, 30);
  const int before = death_sounds();
  send_pairs(GET_ACTOR_DAMAGE, {{200, 50}, {200, 10}, {200, 5}});
  EXPECT_EQ(death_sounds() - before, 1);
  EXPECT_EQ(copy_of(200).damage, 5);
}

TEST_F(ActorHealth, HealingAddsPastTheMaximumButStopsAtTheTop) {
  struct heal_case {
    int health;
    int amount;
    int result;
  } cases[] = {{40, 25, 65}, {100, 50, 150}, {65500, 100, 65535}, {65535, 65535, 65535}, {0, 0, 0}};
  int id = 100;
  for (const auto& c : cases) {
    add(++id, "Rat", 100, c.health);
    heal(id, c.amount);
    const actor_record r = copy_of(id);
    EXPECT_EQ(r.cur_health, c.result) << c.health << " + " << c.amount;
    EXPECT_EQ(r.damage, -c.amount);
    EXPECT_EQ(r.damage_ms, DAMAGE_SHOW_MS);
  }

  // Without floating messages the last number stays as it was.
  use_floating_messages = 0;
  add(300, "Rat", 100, 10);
  heal(300, 5);
  EXPECT_EQ(copy_of(300).cur_health, 15);
  EXPECT_EQ(copy_of(300).damage, 0);
  EXPECT_EQ(copy_of(300).damage_ms, 0);
}

TEST_F(ActorHealth, YourOwnChangesReachTheStatsBarAndUnknownIdsChangeNothing) {
  loop_time_ms = 60000;
  damage(1, 12);
  EXPECT_EQ(last_health_loss().amount, 12);
  EXPECT_EQ(last_health_loss().time, 60000u);
  EXPECT_EQ(copy_of(1).cur_health, 88);
  loop_time_ms = 61000;
  heal(1, 7);
  EXPECT_EQ(last_health_gain().amount, 7);
  EXPECT_EQ(last_health_gain().time, 61000u);
  EXPECT_EQ(last_health_loss().amount, 12) << "a gain leaves the loss shown";
  EXPECT_EQ(copy_of(1).cur_health, 95);

  // Another actor's change is not yours; ids nobody has are ignored.
  add(2, "Rat", 50, 50);
  damage(2, 3);
  heal(2, 1);
  EXPECT_EQ(last_health_gain().amount, 7);
  EXPECT_EQ(last_health_loss().amount, 12);
  damage(999, 5);
  heal(999, 5);
  send_pairs(GET_ACTOR_HEALTH, {{999, 80}});

  // The health message sets the maximum only.
  bytes payload;
  put16(payload, 2);
  put16(payload, 120);
  dispatch(GET_ACTOR_HEALTH, payload);
  EXPECT_EQ(copy_of(2).max_health, 120);
  EXPECT_EQ(copy_of(2).cur_health, 48);

  // Without an actor of your own, damage to others is not applied.
  remove_actor_by_id(1);
  refresh_your_actor();
  damage(2, 10);
  EXPECT_EQ(copy_of(2).cur_health, 48);
}

TEST_F(ActorHealth, BloodNeedsItsOptionsAKnownMaximumAndAFleshyActor) {
  EXPECT_FLOAT_EQ(blood_strength(100, 100), 5.5f);  // truncate(10^0.75) + 0.5
  EXPECT_FLOAT_EQ(blood_strength(1, 100), 0.5f);
  EXPECT_FLOAT_EQ(blood_strength(400, 1), 89.5f);
  EXPECT_FLOAT_EQ(blood_strength(50, 0), 0.0f);

  struct blood_case {
    const char* name;
    int max_health;
    int enable;
    int eye_candy;
    bool bleeds;
  } cases[] = {
      {"Rat", 100, 1, 1, true},
      {"Rat", 0, 1, 1, false},  // no maximum health known yet
      {"Rat", 100, 0, 1, false},
      {"Rat", 100, 1, 0, false},
      {"Skeleton", 100, 1, 1, false},
      {"Gargoyle", 100, 1, 1, false},
      {"Phantom Warrior", 100, 1, 1, false},
      {"Skeletons", 100, 1, 1, true},  // only the exact names
  };
  int id = 100;
  for (const auto& c : cases) {
    add(++id, c.name, c.max_health, 200);
    enable_blood = c.enable;
    use_eye_candy = c.eye_candy;
    const int before = ec_damage_impact_count();
    damage(id, 100);
    EXPECT_EQ(ec_damage_impact_count() - before, c.bleeds ? 1 : 0) << c.name << " " << c.max_health;
  }

  // Without a model the blood starts at the actor's place on the ground, thrown along a
  // random direction below strength / 13 in each axis; poor man's effects are coarser.
  enable_blood = use_eye_candy = 1;
  poor_man = 1;
  for (int i = 0; i < 20; ++i) {
    add(++id, "Rat", 100, 200);
    damage(id, 100);
    const ec_impact_request& blood = ec_last_damage_impact();
    EXPECT_EQ(blood.level_of_detail, 6);
    EXPECT_FLOAT_EQ(blood.strength, 5.5f);
    EXPECT_FLOAT_EQ(blood.point[0], 5.25f);
    EXPECT_FLOAT_EQ(blood.point[1], 6.25f);
    EXPECT_FLOAT_EQ(blood.point[2], 0.0f);
    for (float d : blood.direction) {
      EXPECT_GE(d, 0.0f);
      EXPECT_LT(d, 5.5f / 13);
    }
  }
}

}  // namespace

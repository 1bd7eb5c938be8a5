#include "actors/actor_health.h"

#include <cal3d/cal3d.h>

#include <cmath>
#include <cstring>
#include <random>

#include "actors/actors.h"
#include "actors/cal.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "hud/game_window.h"
#include "hud/stats_bar.h"
#include "items/counters.h"
#include "sound/sound_objects.h"

namespace {

constexpr int MAX_HEALTH_POINTS = 65535;
// Direction components of blood are drawn below strength / this.
constexpr float BLOOD_SPREAD_DIVISOR = 13.0f;
// Actors of stone and bone do not bleed.
constexpr const char* bloodless_names[] = {"Gargoyle", "Skeleton", "Phantom Warrior"};

// Main thread: where the blood comes from and where it flies.
std::minstd_rand blood_random(5);

float random_below(float limit) {
  return std::uniform_real_distribution<float>(0.0f, limit)(blood_random);
}

bool bleeds(const actor_record* actor) {
  for (const char* name : bloodless_names)
    if (strcmp(actor->name, name) == 0) return false;
  return true;
}

// A point of the actor's skeleton picked at random (model space), or its feet without a
// model.
void random_bone_point(const actor_record* actor, float point[3]) {
  point[0] = point[1] = point[2] = 0.0f;
  if (!actor->cal_model) return;
  const int bones = skeleton_bone_count(actor->cal_model->getSkeleton());
  if (bones <= 0) return;
  actor_bone_model_point(actor, static_cast<int>(blood_random() % static_cast<unsigned>(bones)), nullptr, point);
}

void spill_blood(const actor_record* actor, int damage) {
  if (!use_eye_candy || !enable_blood || !bleeds(actor)) return;
  const float strength = blood_strength(damage, actor->max_health);
  // Without a maximum health the size of the wound is unknown: no blood rather than a guess.
  if (strength <= 0.0f) return;
  float point[3];
  random_bone_point(actor, point);
  const float ground = ec_actor_ground_height(actor);
  const float spread = strength / BLOOD_SPREAD_DIVISOR;
  const float dx = random_below(spread), dy = random_below(spread), dz = random_below(spread);
  ec_add_damage_impact_effect(poor_man ? 6 : 10, point[0] + static_cast<float>(actor->x) + 0.25f,
                              point[1] + static_cast<float>(actor->y) + 0.25f, point[2] + ground, dx, dy, dz,
                              strength);
}

}  // namespace

float blood_strength(int damage, int max_health) {
  if (max_health <= 0) return 0.0f;
  const double ratio = static_cast<double>(damage) / std::sqrt(static_cast<double>(max_health));
  return static_cast<float>(std::trunc(std::pow(ratio, 0.75)) + 0.5);
}

void actor_damaged(int actor_id, int damage) {
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return;
  actor_record* actor = registry_actor_by_id(token, actor_id);
  if (!actor) {
    release_actor_registry(token);
    return;
  }
  if (use_floating_messages) actor->damage_time = loop_time_ms;
  if (actor == you) note_health_loss(damage);
  actor->damage = damage;
  actor->damage_ms = DAMAGE_SHOW_MS;
  const int before = actor->cur_health;
  actor->cur_health = static_cast<uint16_t>(damage < before ? before - damage : 0);
  // Only the hit that takes the last point kills; hits on the fallen play and count nothing.
  if (before > 0 && actor->cur_health == 0) {
    start_actor_type_sound(actor);
    tally_actor_death(actor, token);
  }
  actor->last_range_attacker_id = -1;
  spill_blood(actor, damage);
  release_actor_registry(token);
}

void actor_healed(int actor_id, int amount) {
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(actor_id, &actor);
  if (!token) return;
  if (actor_id == your_actor_id) note_health_gain(amount);
  if (use_floating_messages) {
    actor->damage = -amount;
    actor->damage_ms = DAMAGE_SHOW_MS;
    actor->damage_time = loop_time_ms;
  }
  // A heal past the top stays at the top instead of wrapping round to almost nothing.
  const int healed = actor->cur_health + amount;
  actor->cur_health = static_cast<uint16_t>(healed < MAX_HEALTH_POINTS ? healed : MAX_HEALTH_POINTS);
  release_actor_registry(token);
}

void set_actor_health_value(int actor_id, int value) {
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(actor_id, &actor);
  if (!token) return;
  actor->max_health = static_cast<uint16_t>(value);
  release_actor_registry(token);
}

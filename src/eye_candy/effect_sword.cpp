// The sword effect: its kinds' table, the speed-driven shedding along the blade and its
// sparks.
#include "eye_candy/effect_sword.h"

#include <algorithm>
#include <cmath>

#include "actors/actors.h"

namespace ec {

namespace {

struct SwordKind {
  float color[3];
  TextureKind texture;
  float size_factor;
};

constexpr SwordKind SWORD_KIND_TABLE[SWORD_KINDS] = {
    {{0.6f, 0.8f, 0.3f}, 6, 1.1f},   // yellow-green, made by no call
    {{1.0f, 1.0f, 1.0f}, 2, 2.0f},   // white
    {{0.3f, 1.0f, 0.3f}, 0, 0.75f},  // green
    {{1.0f, 0.8f, 0.3f}, 6, 1.1f},   // gold
    {{1.0f, 0.1f, 0.1f}, 7, 1.3f},   // red
    {{0.7f, 1.0f, 1.0f}, 2, 2.25f},  // pale cyan
    {{1.0f, 0.3f, 1.0f}, 5, 2.25f},  // magenta
    {{1.0f, 0.6f, 0.3f}, 1, 1.2f},   // orange
    {{0.4f, 0.5f, 1.0f}, 0, 1.25f},  // blue
    {{0.7f, 0.6f, 0.4f}, 3, 1.4f},   // tan
};

// Kinds 0 to 6 shed by a random threshold below 0.33 and a narrow speed range; 7 to 9 keep a
// steady glow even when still.
constexpr int FIRST_STEADY_KIND = 7;
constexpr float RANDOM_THRESHOLD = 0.33f;
constexpr float STEADY_THRESHOLD = 0.5f;
constexpr float LOW_STRENGTH = 0.05f, HIGH_STRENGTH = 2.0f;
constexpr float STEADY_LOW_STRENGTH = 0.25f, STEADY_HIGH_STRENGTH = 3.0f;
constexpr float STEP_WEIGHT = 0.000083f;
constexpr float LEAST_POWER = 0.0001f;
constexpr float SCATTER = 0.0025f;     // around the point on the blade
constexpr float JITTER = 0.005f;       // of the velocity
constexpr double TIP_DRIFT = 0.05;     // along the blade, plus up to a sixteenth more
constexpr double SIZE_SPREAD = 0.25;
constexpr float ALPHA_FLOOR = 0.25f;
constexpr float SPARK_CHANCE_DOUBLED = 0.1f;  // 2U below it: one pass in twenty
constexpr TextureKind SPARK_TEXTURE = 5;
constexpr float SPARK_SIZE = 1.5f;
constexpr float SPARK_COLOUR[3] = {2.0f, 2.0f, 2.0f};  // clamped to white
constexpr uint16_t UNSET_LEVEL = 100;   // far from any level: the first one always applies
constexpr double SIZE_NUMERATOR = 40.0, SIZE_LEVEL_OFFSET = 17.0;

}  // namespace

SwordEffect::SwordEffect(EffectManager* manager, bool* dead_flag, Vec3* start_, Vec3* end_, int sword_kind_,
                         uint16_t level_of_detail)
    : start(start_), end(end_), sword_kind(sword_kind_) {
  base = manager;
  dead = dead_flag;
  pos = start;
  mover = std::make_unique<ParticleMover>(this);
  if (sword_kind >= 0 && sword_kind < SWORD_KINDS) {
    const SwordKind& k = SWORD_KIND_TABLE[sword_kind];
    std::copy(std::begin(k.color), std::end(k.color), color);
    texture = k.texture;
  }
  old_end = *end;
  LOD = UNSET_LEVEL;
  desired_LOD = level_of_detail;
  set_detail_level(static_cast<float>(manager->last_forced_LOD));
}

void SwordEffect::set_detail_level(float level) {
  const uint16_t before = LOD;
  Effect::set_detail_level(level);
  if (LOD == before) return;
  const double factor = sword_kind >= 0 && sword_kind < SWORD_KINDS ? SWORD_KIND_TABLE[sword_kind].size_factor : 0.0;
  size_base = static_cast<float>(SIZE_NUMERATOR / (LOD + SIZE_LEVEL_OFFSET) * factor);
}

bool SwordEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  const float moved = (old_end - *end).magnitude();
  const bool steady = sword_kind >= FIRST_STEADY_KIND;
  const float threshold = steady ? STEADY_THRESHOLD : RANDOM_THRESHOLD * random_unit();
  const float h = steady ? shedding_strength(moved, usec, STEADY_LOW_STRENGTH, STEADY_HIGH_STRENGTH)
                         : shedding_strength(moved, usec, LOW_STRENGTH, HIGH_STRENGTH);
  const float p = static_cast<float>(usec) * STEP_WEIGHT * h;
  const Vec3 blade = *end - *start;
  const double blade_length = std::sqrt(std::max(0.0001, static_cast<double>(blade.magnitude_squared())));
  while (threshold > std::max(LEAST_POWER, std::pow(random_unit(), p))) {
    const float u = random_unit();
    const float t = u * u;  // small values are likely: most sparks start near the tip
    Vec3 at = *end * (1.0f - t);
    at += *start * t;
    at += random_direction(SCATTER);
    Vec3 velocity = random_direction(JITTER);
    const double u1 = random_unit(), u2 = random_unit();
    velocity += blade * static_cast<float>((TIP_DRIFT + (0.25 * u1) * (0.25 * u2)) / blade_length);
    const float size_factor = static_cast<float>(SIZE_SPREAD * random_unit() + size_base - SIZE_SPREAD);
    const float alpha = t * random_unit() + ALPHA_FLOOR;
    if (!base->push_back_particle(
            new SwordParticle(this, mover.get(), at, velocity, texture, size_factor, alpha, color, LOD)))
      break;
    if (2.0f * random_unit() < SPARK_CHANCE_DOUBLED)
      base->push_back_particle(
          new SwordParticle(this, mover.get(), at, velocity, SPARK_TEXTURE, SPARK_SIZE, 1.0f, SPARK_COLOUR, LOD));
  }
  old_end = *end;
  return true;
}

}  // namespace ec

// ---- the creation calls: anchored to the actor's blade, whatever "use_eye_candy" is ----

namespace {
ec_effect_handle* add_sword_effect(actor_record* actor, int sword_kind, int level_of_detail) {
  if (!actor) return nullptr;
  ec_effect_handle* h = ec_new_effect_handle();
  h->anchor_actor = actor->actor_id;
  ec_sword_points(actor, h->position, h->second_position);
  return ec_finish_effect(h, [&](ec_effect_handle& handle) {
    return new ec::SwordEffect(&ec_manager, &handle.dead, &handle.position, &handle.second_position, sword_kind,
                               static_cast<uint16_t>(std::clamp(level_of_detail, 0, 65535)));
  });
}
}  // namespace

#define EC_DEFINE_SWORD_CALL(n)                                                   \
  ec_effect_handle* ec_add_sword_effect_kind##n(actor_record* actor, int level_of_detail) { \
    return add_sword_effect(actor, n, level_of_detail);                           \
  }
EC_DEFINE_SWORD_CALL(1)
EC_DEFINE_SWORD_CALL(2)
EC_DEFINE_SWORD_CALL(3)
EC_DEFINE_SWORD_CALL(4)
EC_DEFINE_SWORD_CALL(5)
EC_DEFINE_SWORD_CALL(6)
EC_DEFINE_SWORD_CALL(7)
EC_DEFINE_SWORD_CALL(8)
EC_DEFINE_SWORD_CALL(9)
#undef EC_DEFINE_SWORD_CALL

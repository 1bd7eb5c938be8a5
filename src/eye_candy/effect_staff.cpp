// The staff effect: its two kinds, the speed-driven shedding at the tip and its motes.
#include "eye_candy/effect_staff.h"

#include <algorithm>
#include <cmath>

#include "actors/actors.h"

namespace ec {

namespace {

// What one staff kind adds to the shared shedding rules. size_factor scales the mote size that
// set_detail_level works out, so it takes effect each time the level changes.
struct StaffKind {
  float color[3];
  TextureKind texture;
  float size_factor;
};

constexpr StaffKind STAFF_KIND_TABLE[STAFF_KINDS] = {
    {{1.0f, 0.0f, 0.6f}, 1, 1.2f},   // pink
    {{0.0f, 0.0f, 1.0f}, 5, 1.25f},  // blue
};

constexpr float LOW_STRENGTH = 0.25f, HIGH_STRENGTH = 3.0f;
constexpr double STEP_WEIGHT = 0.000015;
constexpr float LEAST_POWER = 0.0001f;
constexpr float SHED_BELOW = 0.5f;
constexpr float SINK_SPEED = 0.25f;
constexpr double SIZE_SPREAD = 0.25, SIZE_OFFSET = 0.125;
constexpr float SPARK_CHANCE_DOUBLED = 0.1f;  // 2U below it: one mote in twenty
constexpr TextureKind SPARK_TEXTURE = 0;
constexpr float SPARK_SIZE = 1.5f;
constexpr float SPARK_COLOUR[3] = {2.0f, 2.0f, 2.0f};  // clamped to white
constexpr uint16_t UNSET_LEVEL = 100;   // far from any level: the first one always applies
constexpr double SIZE_NUMERATOR = 40.0, SIZE_LEVEL_OFFSET = 17.0;

}  // namespace

StaffEffect::StaffEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int type_, uint16_t level_of_detail)
    : type(type_) {
  // The manager is set before the mover is made, because a mover takes its manager from the effect
  // as it is built.
  base = manager;
  dead = dead_flag;
  pos = position;
  desired_LOD = level_of_detail;
  mover = std::make_unique<ParticleMover>(this);
  if (type >= 0 && type < STAFF_KINDS) {
    const StaffKind& k = STAFF_KIND_TABLE[type];
    std::copy(std::begin(k.color), std::end(k.color), color);
    texture = k.texture;
  }
  // Starting from the current tip makes the first step measure only real movement, not a jump from
  // the origin.
  old_pos = *pos;
  LOD = UNSET_LEVEL;
  set_detail_level(static_cast<float>(manager->last_forced_LOD));
}

void StaffEffect::set_detail_level(float level) {
  const uint16_t before = LOD;
  Effect::set_detail_level(level);
  if (LOD == before) return;
  const double factor = type >= 0 && type < STAFF_KINDS ? STAFF_KIND_TABLE[type].size_factor : 0.0;
  // Size falls as the level rises: kind 0 at level 10 gets 40 / 27 * 1.2, about 1.78. Motes
  // already shed keep the size they were made with.
  particle_size = static_cast<float>(SIZE_NUMERATOR / (LOD + SIZE_LEVEL_OFFSET) * factor);
}

bool StaffEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  const float k = shedding_strength((old_pos - *pos).magnitude(), usec, LOW_STRENGTH, HIGH_STRENGTH);
  const float x = static_cast<float>(static_cast<double>(usec) * STEP_WEIGHT * k);
  // Each pass sheds one mote with probability 2^(-1/x). At strength 1, a 20 ms step gives x = 0.3
  // and a chance near 0.1; at strength 3, x = 0.9 and the chance is about 0.46. A step of zero
  // time gives a power of 1 and sheds nothing.
  while (std::max(LEAST_POWER, std::pow(random_unit(), x)) < SHED_BELOW) {
    const Vec3 velocity(0.0f, -SINK_SPEED * random_unit(), 0.0f);
    // Spreads the size evenly within 0.125 either side of particle_size.
    const float size = static_cast<float>(random_unit() * SIZE_SPREAD + (particle_size - SIZE_OFFSET));
    const float alpha = 0.5f + 0.5f * random_unit();
    if (!base->push_back_particle(new StaffParticle(this, mover.get(), *pos, velocity, texture, size, alpha, color)))
      break;
    // The spark shares its mote's start and velocity. Its own refusal is ignored; the next mote's
    // refusal ends the loop.
    if (2.0f * random_unit() < SPARK_CHANCE_DOUBLED)
      base->push_back_particle(
          new StaffParticle(this, mover.get(), *pos, velocity, SPARK_TEXTURE, SPARK_SIZE, 1.0f, SPARK_COLOUR));
  }
  old_pos = *pos;
  return true;
}

}  // namespace ec

// ---- the creation calls: anchored to the actor's staff tip, whatever "use_eye_candy" is ----

namespace {
ec_effect_handle* add_staff_effect(actor_record* actor, int type, int level_of_detail) {
  if (!actor) return nullptr;
  ec_effect_handle* h = ec_new_effect_handle();
  h->anchor_actor = actor->actor_id;
  h->position = ec_staff_tip(actor);
  // The tip position is stored first because the effect's constructor reads it through the handle.
  // Clamping keeps a large level from wrapping in 16 bits: 70000 becomes 65535, not 4464.
  return ec_finish_effect(h, [&](ec_effect_handle& handle) {
    return new ec::StaffEffect(&ec_manager, &handle.dead, &handle.position, type,
                               static_cast<uint16_t>(std::clamp(level_of_detail, 0, 65535)));
  });
}
}  // namespace

ec_effect_handle* ec_add_staff_effect_kind0(actor_record* actor, int level_of_detail) {
  return add_staff_effect(actor, 0, level_of_detail);
}
ec_effect_handle* ec_add_staff_effect_kind1(actor_record* actor, int level_of_detail) {
  return add_staff_effect(actor, 1, level_of_detail);
}

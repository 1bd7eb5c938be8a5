// The missile effect: its trail types, the filling of the stretch flown and the trail's
// particles.
#include "eye_candy/effect_missile.h"

#include <algorithm>
#include <cmath>

#include "engine/logging.h"
#include "world/missiles.h"

namespace ec {

namespace {

struct TrailType {
  float color[3];
  TextureKind texture;
};

constexpr TrailType TRAIL_TYPES[MISSILE_TRAIL_TYPES] = {
    {{1.0f, 1.0f, 0.125f}, 3},    // yellow, with sparks
    {{1.0f, 0.125f, 0.125f}, 1},  // red
    {{0.125f, 0.125f, 1.0f}, 0},  // blue
    {{0.75f, 0.75f, 0.75f}, 2},   // grey, fainter
};

constexpr int SPARKING_TYPE = 0;
constexpr int FAINT_TYPE = 3;
constexpr float SPARK_CHANCE = 0.25f;
constexpr float FIRST_SPEED = 0.25f;
constexpr float LEAST_MOVE = 0.0001f;  // shorter moves add up until one is longer
constexpr double BACK_SPEED = 0.75;
constexpr double SPACING = 0.1;        // divided by (shot kind + 1) / 1.5
constexpr float SCATTER = 0.025f;      // times (shot kind / 2 + 1)
constexpr float JITTER = 0.0625f;      // times (shot kind / 2 + 1)
constexpr double SIZE_SPREAD = 1.25;
constexpr double SIZE_FLOOR = 0.25;
constexpr double MIN_SIZE = 1.0;
constexpr float MIN_ALPHA = 0.25f;
constexpr float LAST_ALPHA = 0.03f;
constexpr double FADE_USEC = 2000000.0;
constexpr double SLOW_USEC = 500000.0;
constexpr double SINK_USEC = 250000.0;
constexpr uint16_t UNSET_LEVEL = 100;  // far from any level: the first one always applies
constexpr double SIZE_NUMERATOR = 40.0, SIZE_LEVEL_OFFSET = 17.0, SIZE_BOOST = 1.25;
constexpr double ALPHA_NUMERATOR = 13.0, ALPHA_LEVEL_OFFSET = 3.0;

// A particle size from the effect's base: half of it plus up to half again.
float spread_size(float base_size) { return random_unit() * base_size / 2 + base_size / 2; }

}  // namespace

MissileEffect::MissileEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int type_,
                             uint16_t level_of_detail, int shot_kind_)
    : type(type_), shot_kind(shot_kind_) {
  base = manager;
  dead = dead_flag;
  pos = position;
  desired_LOD = level_of_detail;
  mover = std::make_unique<ParticleMover>(this);
  if (type >= 0 && type < MISSILE_TRAIL_TYPES) {
    std::copy(std::begin(TRAIL_TYPES[type].color), std::end(TRAIL_TYPES[type].color), color);
    texture = TRAIL_TYPES[type].texture;
  }
  old_pos = *pos;
  LOD = UNSET_LEVEL;
  set_detail_level(static_cast<float>(manager->last_forced_LOD));
  base->push_back_particle(new MissileParticle(this, mover.get(), old_pos, random_direction(FIRST_SPEED), texture,
                                               particle_size, particle_alpha, color[0], color[1], color[2]));
}

void MissileEffect::set_detail_level(float level) {
  const uint16_t before = LOD;
  Effect::set_detail_level(level);
  if (LOD == before) return;
  double a = particle_alpha, b = particle_size;
  if (type >= 0 && type < FAINT_TYPE) {
    a = (shot_kind - 2) * 0.25 + 1;  // 0.5 miss, 0.75 hit, 1.0 critical
    b = SIZE_BOOST;
  } else if (type == FAINT_TYPE) {
    a = (shot_kind - 2) / 6.0 + 0.75;
    b = SIZE_BOOST;
  }
  particle_size = static_cast<float>(SIZE_NUMERATOR / (LOD + SIZE_LEVEL_OFFSET) * b);
  particle_alpha = static_cast<float>(a / (ALPHA_NUMERATOR / (LOD + ALPHA_LEVEL_OFFSET)));
}

bool MissileEffect::step(Usec) {
  if (particles.empty()) return false;
  const Vec3 s = old_pos - *pos;
  const float d = s.magnitude();
  if (d < LEAST_MOVE) return true;
  const Vec3 back = s * static_cast<float>(BACK_SPEED / std::sqrt(std::max(0.0001, double{s.magnitude_squared()})));
  const double spacing = SPACING / ((shot_kind + 1) / 1.5);
  const float reach = static_cast<float>(shot_kind * 0.5 + 1);
  // Guarded as well as refused by the creation call: a shot kind of -1 would space by no
  // number and one below would walk backwards for ever.
  const bool spaced = spacing > 0.0 && std::isfinite(spacing);
  for (float u = 0.0f; u < d; u = spaced ? static_cast<float>(u + spacing) : d) {
    const float f = u / d;
    Vec3 at = *pos * (1.0f - f);
    at += old_pos * f;
    at += random_direction(reach * SCATTER);
    const Vec3 velocity = random_direction(reach * JITTER) - back;
    if (type == SPARKING_TYPE && random_unit() < SPARK_CHANCE) {
      const float size = spread_size(particle_size);
      const float r = random_unit(), g = random_unit(), b = random_unit();
      base->push_back_particle(new MissileParticle(this, mover.get(), at, velocity, texture, size, 1.0f, r, g, b));
    }
    const float size = spread_size(particle_size);
    const float alpha = random_unit() * particle_alpha / 2 + particle_alpha / 2;
    // A refusal (the manager full) leaves a gap and the trail goes on.
    base->push_back_particle(
        new MissileParticle(this, mover.get(), at, velocity, texture, size, alpha, color[0], color[1], color[2]));
  }
  old_pos = *pos;
  return true;
}

MissileParticle::MissileParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                                 TextureKind texture_, float size_, float alpha_, float red, float green, float blue)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>(std::max(MIN_SIZE, (random_unit() * SIZE_SPREAD + SIZE_FLOOR) * size_))),
      texture(texture_) {
  set_tinted_colour(*this, red, green, blue);
  alpha = std::max(alpha_, MIN_ALPHA);
  velocity = velocity / size;  // bigger particles drift slower
  set_flare(*this, 1.6f, 0.2f, 2.0f);
}

bool MissileParticle::step(Usec usec) {
  if (effect->recall) return false;
  if (alpha < LAST_ALPHA) return false;
  const float exponent = static_cast<float>(static_cast<double>(usec) / FADE_USEC);
  alpha *= std::max(0.0001f, std::pow(random_unit(), exponent));
  const double slow = 1.0 / (static_cast<double>(usec) / SLOW_USEC + 1.0);
  const double sink = static_cast<double>(usec) / SINK_USEC;
  velocity.x = static_cast<float>(velocity.x * slow);
  velocity.z = static_cast<float>(velocity.z * slow);
  velocity.y = static_cast<float>(velocity.y * slow - sink * sink);
  return true;
}

int MissileParticle::pick_texture() { return base->get_texture(texture); }

}  // namespace ec

// ---- the creation call: no range test, the trail must follow wherever the missile flies ----

namespace {
// The trail type of a missile's effect word: magic 0, fire 1, ice 2, explosive 3; -1 for
// none (or any other).
int trail_type_of(int32_t effect_word) {
  switch (effect_word) {
    case MISSILE_EFFECT_MAGIC: return 0;
    case MISSILE_EFFECT_FIRE: return 1;
    case MISSILE_EFFECT_ICE: return 2;
    case MISSILE_EFFECT_EXPLOSIVE: return 3;
    default: return -1;
  }
}
constexpr int LAST_SHOT_KIND = 2;
}  // namespace

ec_effect_handle* ec_add_missile_effect(int missile_index, int level_of_detail, int shot_kind) {
  const missile_record* m = missile_at(missile_index);
  if (!m || m->type < 0 || m->type >= MAX_MISSILE_TYPES) return nullptr;
  const int type = trail_type_of(missile_types[m->type].effect);
  if (type < 0) return nullptr;
  if (shot_kind < 0 || shot_kind > LAST_SHOT_KIND) {
    LOG_ERROR("ec_add_missile_effect: shot kind %d of missile %d is no miss, hit or critical hit; no trail",
              shot_kind, missile_index);
    return nullptr;
  }
  ec_effect_handle* h = ec_new_effect_handle();
  h->missile = missile_index;
  h->position = ec_point_e(m->position[0], m->position[1], m->position[2]);
  return ec_finish_effect(h, [&](ec_effect_handle& handle) {
    return new ec::MissileEffect(&ec_manager, &handle.dead, &handle.position, type,
                                 static_cast<uint16_t>(std::clamp(level_of_detail, 0, 65535)), shot_kind);
  });
}

int ec_missile_effect_shot_kind(int missile_index) {
  for (const auto& h : references) {
    if (h->dead || !h->effect || h->missile != missile_index) continue;
    if (const auto* trail = dynamic_cast<const ec::MissileEffect*>(h->effect)) return trail->shot_kind;
  }
  return -1;
}

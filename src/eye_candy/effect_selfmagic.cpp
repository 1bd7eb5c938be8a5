// The self-magic effect and its creation calls. Every kind makes its particles at once in one
// or two groups (a first look, then a ring), each filling the effect up to its own total; the
// manager's first refusal ends a group, and a ring group still starts after a refused first
// group. Kind 7 alone keeps feeding a stream for its first three quarters of a second.
// Main thread only; actor records are read under the caller's registry lock.
#include "eye_candy/effect_selfmagic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/actors.h"
#include "actors/skeletons.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {

// Particles per level of detail that a group fills the effect up to.
constexpr size_t FULL_GROUP_PER_LEVEL = 96;
// Kind 7 streams this long after its birth, at 100,000 / desired level microseconds apart.
constexpr Usec STREAM_LAST_AGE_USEC = 749999;
constexpr uint64_t STREAM_INTERVAL_BASE_USEC = 100000;
constexpr int BURST_SPARKS = 5;
// Kind 8's light column: nested cylinders per level, how long it stays whole, its half life,
// and the alpha below which it no longer keeps the effect alive.
constexpr Usec COLUMN_WHOLE_USEC = 500001;
constexpr double COLUMN_HALF_LIFE_USEC = 200000.0;
constexpr float COLUMN_VISIBLE_ALPHA = 0.01f;
constexpr float COLUMN_HEIGHT = 10.0f;
constexpr float COLUMN_RADIUS = 0.377628f;
// The gathering point rises one unit in this many microseconds.
constexpr double RISE_USEC_PER_UNIT = 1500000.0;
// The floor of a fade draw, so that a zero draw never divides a size by zero.
constexpr float FADE_FLOOR = 0.0001f;

struct Colour {
  float r, g, b;
};

// v with its y replaced by y * factor + add.
Vec3 with_y(Vec3 v, float factor, float add) {
  v.y = v.y * factor + add;
  return Vec3::guarded(v.x, v.y, v.z);
}

Vec3 sum(const Vec3& a, const Vec3& b) { return Vec3::guarded(a.x + b.x, a.y + b.y, a.z + b.z); }

float fade_draw(float k, float seconds) { return std::max(std::pow(random_unit(), k * seconds), FADE_FLOOR); }

// The particles' fade over a step, the same for all of a step's particles.
HalvingFactor particle_fade;

}  // namespace

SelfMagicEffect::SelfMagicEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int kind,
                                 uint16_t level_of_detail)
    : type(kind) {
  base = manager;
  dead = dead_flag;
  pos = position;
  desired_LOD = level_of_detail;
  LOD = manager->last_forced_LOD;
  center = *position;
  make_particles();
  // Built where the flash began, also when the manager refused some of its particles.
  if (type == 8 && LOD >= 1) light_column = std::make_unique<CylinderMesh>(base, selfmagic_light_column(center, LOD));
}

void SelfMagicEffect::make_particles() {
  const uint16_t level = LOD;
  const size_t full = FULL_GROUP_PER_LEVEL * level;
  // One group: particles while the effect holds fewer than `limit`, each from make(offset);
  // the first refusal ends the group.
  auto fill = [this](ParticleSpawner* from, size_t limit, auto make) {
    while (particles.size() < limit) {
      if (!base->push_back_particle(make(from->next_position()))) return;
    }
  };
  auto particle = [this, level](ParticleMover* by, const Vec3& at, const Vec3& velocity, int texture, float s,
                                float alpha, Colour c) {
    return new SelfMagicParticle(this, by, at, velocity, texture, s, alpha, c.r, c.g, c.b, level, type);
  };
  // The rings that kinds 3 to 5 add after their first look: one pale disc, swirling in.
  auto ring = [&](Vec3 (*velocity)(), Colour c) {
    spawner2 = std::make_unique<HollowDiscSpawner>(0.65f);
    mover2 = std::make_unique<SpiralMover>(this, &center, 15.0f, 14.0f);
    fill(spawner2.get(), full, [&](const Vec3& o) { return particle(mover2.get(), sum(center, o), velocity(), 3, 2.0f, 1.0f, c); });
  };

  switch (type) {
    case 0: {
      spawner = std::make_unique<SierpinskiIFSParticleSpawner>(1.5f);
      mover = std::make_unique<GravityMover>(this, &center, 1e10f);
      // A half-size fractal whose particles fly inward at three times their offset.
      fill(spawner.get(), full, [&](const Vec3& o) {
        const Vec3 half = o * 0.5f;
        return particle(mover.get(), sum(center, half), half * -3.0f, 1, 0.7f, 0.5f, {0.4f, 0.7f, 0.2f});
      });
      break;
    }
    case 1:
      spawner = std::make_unique<HollowSphereSpawner>(0.9f);
      mover = std::make_unique<GravityMover>(this, &center, 3e10f);
      fill(spawner.get(), full, [&](const Vec3& o) {
        return particle(mover.get(), sum(center, o), random_direction(0.4f), 6, 1.1f, 1.0f, {0.7f, 0.2f, 0.4f});
      });
      break;
    case 2:
      spawner = std::make_unique<HollowDiscSpawner>(0.65f);
      mover = std::make_unique<SpiralMover>(this, &center, 15.0f, 14.0f);
      fill(spawner.get(), full, [&](const Vec3& o) {
        return particle(mover.get(), sum(center, o), with_y(random_direction(0.3f), 5.0f, 0.7f), 3, 2.0f, 1.0f,
                        {0.5f, 0.5f, 0.6f});
      });
      break;
    case 3: {
      auto velocity = [] { return with_y(random_direction(0.39f), 1.5f, 0.7f); };
      const Colour orange{1.0f, 0.55f, 0.05f};
      spawner = std::make_unique<SierpinskiIFSParticleSpawner>();
      mover = std::make_unique<SpiralMover>(this, &center, 10.0f, 120.0f);
      fill(spawner.get(), 48 * static_cast<size_t>(level),
           [&](const Vec3& o) { return particle(mover.get(), sum(center, o), velocity(), 3, 5.0f, 0.9f, orange); });
      ring(velocity, orange);
      break;
    }
    case 4: {
      auto velocity = [] { return with_y(random_direction(0.36f), 2.5f, -0.7f); };
      const Colour blue{0.05f, 0.5f, 0.95f};
      spawner = std::make_unique<FilledEllipsoidSpawner>(Vec3(2.0f, 1.0f, 0.1f));
      mover = std::make_unique<SpiralMover>(this, &center, 5.0f, 50.0f);
      fill(spawner.get(), 36 * static_cast<size_t>(level),
           [&](const Vec3& o) { return particle(mover.get(), sum(center, o), velocity(), 3, 8.0f, 0.5f, blue); });
      ring(velocity, blue);
      break;
    }
    case 5: {
      auto velocity = [] { return with_y(random_direction(0.33f), 4.25f, 0.3f); };
      spawner = std::make_unique<HollowEllipsoidSpawner>(Vec3(0.5f, 0.9f, 0.5f));
      mover = std::make_unique<SpiralMover>(this, &center, 12.0f, 36.0f);
      fill(spawner.get(), 32 * static_cast<size_t>(level), [&](const Vec3& o) {
        return particle(mover.get(), sum(center, o), velocity(), 3, 4.0f, 0.9f, {0.05f, 1.0f, 0.25f});
      });
      ring(velocity, {0.05f, 0.8f, 0.25f});
      break;
    }
    case 6: {
      spawner = std::make_unique<FilledSphereSpawner>(0.8f);
      mover = std::make_unique<GravityMover>(this, &center, 3e7f);
      fill(spawner.get(), 48 * static_cast<size_t>(level), [&](const Vec3& o) {
        const Vec3 at = sum(center, o * 3.5f);
        const Vec3 velocity = o * -10.5f;
        const float s = 1.9f + 1.5f * random_unit();
        const float alpha = 0.85f + 0.15f * random_unit();
        const float r = 0.25f + 0.3f * random_unit();
        const float g = 0.7f + 0.2f * random_unit();
        return particle(mover.get(), at, velocity, 1, s, alpha, {r, g, 0.3f});
      });
      // The yellow orb's ring is its own: narrower, sinking, of mixed warm colours.
      spawner2 = std::make_unique<HollowDiscSpawner>(0.45f);
      mover2 = std::make_unique<SpiralMover>(this, &center, 10.0f, 11.0f);
      fill(spawner2.get(), full, [&](const Vec3& o) {
        const Vec3 velocity = with_y(random_direction(0.3f), 5.0f, -0.7f);
        const float s = 1.0f + 1.5f * random_unit();
        const float alpha = 0.75f + 0.25f * random_unit();
        const float r = 0.6f + 0.3f * random_unit();
        const float g = 0.35f + 0.45f * random_unit();
        return particle(mover2.get(), sum(center, o), velocity, 3, s, alpha, {r, g, 0.3f});
      });
      break;
    }
    case 7:
      spawner = std::make_unique<FilledDiscSpawner>(0.45f);
      mover = std::make_unique<SpiralMover>(this, &center, 13.0f, 12.0f);
      // A zero desired level would leave no interval between stream particles.
      spawn_interval = STREAM_INTERVAL_BASE_USEC / std::max<uint16_t>(desired_LOD, 1);
      spawn_debt = 0;
      add_stream_particle();
      break;
    case 8: {
      spawner = std::make_unique<FilledDiscSpawner>(0.2f);
      mover = std::make_unique<ParticleMover>(this);
      // Counted by the particles the manager took, not by what the effect holds.
      const double rise = 8.0 * std::sqrt(static_cast<double>(level));
      for (size_t made = 0; made < full; ++made) {
        const Vec3 o = spawner->next_position();
        const float u1 = random_unit();
        const float u2 = random_unit();
        const Vec3 at = sum(sum(center, o), Vec3(0.0f, static_cast<float>(u1 * u2 * rise), 0.0f));
        const float s = 0.5f + 1.5f * random_unit();
        const Vec3 velocity = random_direction(0.25f) / s;
        const float r = random_unit();
        const float g = random_unit();
        const float b = random_unit();
        if (!base->push_back_particle(particle(mover.get(), at, velocity, 3, s, 1.0f, {r, g, b}))) break;
      }
      break;
    }
    case 9:
      spawner = std::make_unique<FilledSphereSpawner>(1.0f);
      mover = std::make_unique<GravityMover>(this, &center, 4e10f);
      fill(spawner.get(), 32 * static_cast<size_t>(level), [&](const Vec3& o) {
        const Vec3 velocity = random_direction(2.0f);
        const float s = 0.3f + 7.0f * random_unit();
        const float r = random_unit();
        const float g = random_unit();
        const float b = random_unit();
        return particle(mover.get(), sum(center, o), velocity, 6, s, 1.0f, {r, g, b});
      });
      break;
    case 10:
      spawner = std::make_unique<HollowEllipsoidSpawner>(Vec3(0.2f, 0.5f, 0.2f));
      mover = std::make_unique<ParticleMover>(this);
      center.y += 0.5f;
      fill(spawner.get(), 32 * static_cast<size_t>(level), [&](const Vec3& o) {
        return particle(mover.get(), sum(center, o), o * 16.0f, 6, 7.0f, 0.12f, {1.0f, 1.0f, 1.0f});
      });
      break;
    default:
      break;  // no look: the effect ends at its first step
  }
}

bool SelfMagicEffect::add_stream_particle() {
  const Vec3 o = spawner->next_position();
  Vec3 velocity = random_direction(0.4f);
  velocity.y += 2.8f;
  return base->push_back_particle(
      new SelfMagicParticle(this, mover.get(), sum(center, o), velocity, 2, 2.0f, 1.0f, 0.6f, 0.5f, 0.5f, LOD, type));
}

std::vector<CylinderMesh::Item> selfmagic_light_column(const Vec3& center, uint16_t level) {
  const float white[3] = {1.0f, 1.0f, 1.0f};
  return light_column_items(center, level, COLUMN_HEIGHT, COLUMN_RADIUS, white);
}

bool SelfMagicEffect::step(Usec usec) {
  if (!particles.empty()) {
    if (recall) return true;
  } else if (!light_column || light_column_alpha < COLUMN_VISIBLE_ALPHA) {
    return false;
  }
  // Only the sideways move is followed; a followed point that is no number moves nothing.
  shift = Vec3::guarded(pos->x - center.x, 0.0f, pos->z - center.z);
  if (shift.x != 0.0f || shift.z != 0.0f) {
    center.x = pos->x;
    center.z = pos->z;
  }
  center.y = static_cast<float>(center.y + static_cast<double>(usec) / RISE_USEC_PER_UNIT);
  const Usec age = get_time() - born;
  if (type == 8 && age >= COLUMN_WHOLE_USEC)
    light_column_alpha =
        static_cast<float>(light_column_alpha * std::exp2(-static_cast<double>(usec) / COLUMN_HALF_LIFE_USEC));
  if (type == 7 && age <= STREAM_LAST_AGE_USEC) {
    spawn_debt += static_cast<int64_t>(usec);
    while (spawn_debt > 0) {
      if (!add_stream_particle()) {
        spawn_debt = 0;
        break;
      }
      spawn_debt -= static_cast<int64_t>(spawn_interval);
    }
  }
  return true;
}

void SelfMagicEffect::pre_draw(Usec usec) {
  Effect::pre_draw(usec);
  if (light_column) light_column->draw(light_column_alpha);
}

SelfMagicParticle::SelfMagicParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                     const Vec3& velocity_, int texture_kind_, float size_factor, float alpha_,
                                     float red, float green, float blue, uint16_t level, int kind)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>((0.5 + random_unit()) * size_factor * 13.0 / (level + 3))),
      texture_kind(texture_kind_),
      LOD(level),
      type(kind) {
  color[0] = red;
  color[1] = green;
  color[2] = blue;
  alpha = alpha_;
  state = 0;
  velocity = velocity / size;
  set_flare(*this, 5.0f, 0.1f, 3.0f);
}

bool SelfMagicParticle::step(Usec usec) {
  if (effect->recall) return false;
  const float t = static_cast<float>(usec) / 1000000.0f;
  const int k = type;
  if (k == 8) {
    if (alpha < 0.005f) return false;
    alpha = static_cast<float>(alpha * particle_fade(usec, 500000.0));
  } else if (k == 10) {
    alpha = static_cast<float>(alpha - static_cast<double>(usec) / 5000000.0);
    if (alpha < 0.01f) return false;
  } else if (k >= 0 && k <= 9) {
    if (state == 0) {
      const Usec age = get_time() - born;
      const float f = fade_draw(k == 0 ? 5.0f : k == 7 ? 6.0f : 3.0f, t);
      const Usec limit = (k == 0 || k == 7) ? 500000 : 700000;
      if (age > limit || f < 0.5f) {
        if (k == 7) return burst();
        state = 1;
      }
    }
    if (state == 1) {
      if (alpha < (k == 0 ? 0.04f : 0.02f)) return false;
      const float rate = k == 0 ? 15.0f : (k == 1 || k == 9) ? 7.0f : k == 7 ? 10.0f : 4.5f;
      const float f = fade_draw(rate, t);
      if (k == 0 || k == 1 || k == 7) energy *= f;
      if (k != 1 && k != 9 && size < 10.0f) size /= f;
      alpha *= f * f;
    }
  }
  pos += static_cast<SelfMagicEffect*>(effect)->shift;
  return true;
}

bool SelfMagicParticle::burst() {
  for (int i = 0; i < BURST_SPARKS; ++i) {
    const Vec3 v = sum(random_direction(1.5f), velocity);
    auto* spark = new SelfMagicParticle(effect, mover, pos, v, 3, 2.0f, 1.0f, 1.0f, 1.0f, 0.5f, LOD, type);
    spark->state = 1;
    if (!base->push_back_particle(spark)) return false;
  }
  return false;
}

int SelfMagicParticle::pick_texture() { return base->get_texture(texture_kind); }

}  // namespace ec

// ---- creation calls ----

namespace {

constexpr int NO_ANCHOR = -1;
// Anchoring without a bone: the tick follows the effect kind's default bone.
constexpr int ANCHOR_DEFAULT_BONE = -2;

ec_effect_handle* start_selfmagic(const ec::Vec3& at, int kind, int level_of_detail) {
  return ec_start_effect(at, [&](ec_effect_handle& h) {
    return new ec::SelfMagicEffect(&ec_manager, &h.dead, &h.position, kind, static_cast<uint16_t>(level_of_detail));
  });
}

ec_effect_handle* point_selfmagic(int kind, int level_of_detail, float x, float y, float z, bool shifted) {
  if (!ec_in_camera_range(EC_SPAN_SELFMAGIC, x, y, z)) return nullptr;
  return start_selfmagic(shifted ? ec_point_e_plus(x, y, z) : ec_point_e(x, y, z), kind, level_of_detail);
}

// An actor call: anchored to the bone of `role` (the effect starts there), or on the ground
// under the actor, anchored to the kind's default bone or not at all.
ec_effect_handle* actor_selfmagic(actor_record* actor, int kind, int level_of_detail, int role) {
  if (!actor) return nullptr;
  float x, y, z;
  ec_actor_test_point(actor, x, y, z);
  if (!ec_in_camera_range(EC_SPAN_SELFMAGIC, x, y, z)) return nullptr;
  ec::Vec3 at = ec_point_ground(actor);
  int bone = -1;
  if (role >= 0) {
    bone = bone_id_for_actor_role(actor, role);
    ec_bone_position(at, actor, bone, ec::Vec3());
  }
  ec_effect_handle* h = ec_new_effect_handle();
  h->position = at;
  if (role != NO_ANCHOR) {
    h->anchor_actor = actor->actor_id;
    h->anchor_bone = bone;
  }
  h->effect = new ec::SelfMagicEffect(&ec_manager, &h->dead, &h->position, kind, static_cast<uint16_t>(level_of_detail));
  ec_manager.push_back_effect(h->effect);
  return h;
}

}  // namespace

ec_effect_handle* ec_add_selfmagic_effect_kind1(int lod, float x, float y, float z) {
  return point_selfmagic(1, lod, x, y, z, true);
}
ec_effect_handle* ec_add_selfmagic_effect_kind2(int lod, float x, float y, float z) {
  return point_selfmagic(2, lod, x, y, z, true);
}
ec_effect_handle* ec_add_selfmagic_effect_kind7(int lod, float x, float y, float z) {
  return point_selfmagic(7, lod, x, y, z, true);
}
ec_effect_handle* ec_add_selfmagic_effect_kind8(int lod, float x, float y, float z) {
  return point_selfmagic(8, lod, x, y, z, false);
}
ec_effect_handle* ec_add_selfmagic_effect_kind9(int lod, float x, float y, float z) {
  return point_selfmagic(9, lod, x, y, z, true);
}

ec_effect_handle* ec_add_actor_selfmagic_effect_kind0(actor_record* a, int lod) {
  return actor_selfmagic(a, 0, lod, BONE_ROLE_UPPER_BODY);
}
ec_effect_handle* ec_add_actor_selfmagic_effect_kind1(actor_record* a, int lod) {
  return actor_selfmagic(a, 1, lod, BONE_ROLE_UPPER_BODY);
}
ec_effect_handle* ec_add_actor_selfmagic_effect_kind6(actor_record* a, int lod) {
  return actor_selfmagic(a, 6, lod, BONE_ROLE_LOWER_BODY);
}
ec_effect_handle* ec_add_actor_selfmagic_effect_kind7(actor_record* a, int lod) {
  return actor_selfmagic(a, 7, lod, BONE_ROLE_LOWER_BODY);
}
ec_effect_handle* ec_add_actor_selfmagic_effect_kind8(actor_record* a, int lod) {
  return actor_selfmagic(a, 8, lod, NO_ANCHOR);
}
ec_effect_handle* ec_add_actor_selfmagic_effect_kind9(actor_record* a, int lod) {
  return actor_selfmagic(a, 9, lod, BONE_ROLE_UPPER_BODY);
}
ec_effect_handle* ec_add_actor_selfmagic_effect_kind10(actor_record* a, int lod) {
  return actor_selfmagic(a, 10, lod, ANCHOR_DEFAULT_BONE);
}

ec_effect_handle* ec_add_actor_selfmagic_effect_by_code(actor_record* a, int lod, int code) {
  struct by_code {
    int code;
    int kind;
  };
  static constexpr by_code CODES[] = {{3, 2}, {72, 3}, {73, 4}, {74, 5}};
  for (const by_code& c : CODES)
    if (c.code == code) return actor_selfmagic(a, c.kind, lod, BONE_ROLE_LOWER_BODY);
  return nullptr;
}

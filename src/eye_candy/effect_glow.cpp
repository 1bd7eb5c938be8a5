// The glow effect and its creation calls. A burst of N asks the manager for up to N particles
// and stops at the first refusal; the next burst of the same look still runs. The red figure
// (look 22) asks for every one of its points whatever the manager answers.
// Main thread only; actor records are read under the caller's registry lock.
#include "eye_candy/effect_glow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/actors.h"
#include "actors/skeletons.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {

constexpr double USEC_PER_SECOND = 1000000.0;
constexpr double PI = 3.14159265358979323846;
// The sparkle pairs' base colours, by pair: looks (8, 9), (11, 12), (14, 15), (16, 17),
// (18, 19), (20, 21).
constexpr float SPARKLE_COLOURS[6][3] = {{0.1f, 0.1f, 1.0f},   {1.0f, 0.1f, 0.1f},  {0.1f, 1.0f, 0.1f},
                                         {1.0f, 1.0f, 0.1f},   {0.75f, 0.75f, 1.0f}, {0.75f, 0.5f, 0.5f}};
// The ring spiral puts out a group of four every this many seconds of its age.
constexpr double RING_GROUP_SECONDS = 0.0125;
// Look 4's particles are pulled back within this horizontal distance of the anchor, by this
// much at most this many times a step.
constexpr float PULL_RADIUS = 1.25f;
constexpr float PULL_STEP = 0.025f;
constexpr int PULL_TIMES = 32;
// The hold looks (3 to 6) keep their alpha this long before they fade.
constexpr Usec HOLD_USEC = 950000;
constexpr float DEATH_ALPHA = 0.01f;
constexpr float FADE_FLOOR = 0.0001f;

Vec3 sum(const Vec3& a, const Vec3& b) { return Vec3::guarded(a.x + b.x, a.y + b.y, a.z + b.z); }

// alpha x max(0.0001, U^x): the glow's fade by x.
void fade(Particle& p, double x) {
  p.alpha *= std::max(FADE_FLOOR, static_cast<float>(std::pow(static_cast<double>(random_unit()), x)));
}

// The row of the sparkle colour table for a sparkle look.
int sparkle_pair(int type) {
  switch (type) {
    case 8: case 9: return 0;
    case 11: case 12: return 1;
    case 14: case 15: return 2;
    case 16: case 17: return 3;
    case 18: case 19: return 4;
    default: return 5;  // 20, 21
  }
}

// A point of the red figure, relative to the centre.
struct FigurePoint {
  float x, z;
};

// The 92 points of look 22: two strokes, two short ticks and an arc.
std::vector<FigurePoint> red_figure() {
  std::vector<FigurePoint> points;
  for (int i = 0; i < 26; ++i) points.push_back({1.25f - 1.25f * i / 26.0f - 0.7f, 0.05f + 0.6f * i / 26.0f - 0.5f});
  for (int i = 0; i < 22; ++i) points.push_back({0.45f + 0.5f * i / 22.0f - 0.7f, 1.05f * i / 22.0f - 0.5f});
  for (int i = 0; i < 5; ++i) points.push_back({1.05f - 0.02f * i - 0.7f, 0.85f + 0.05f * i - 0.5f});
  for (int i = 0; i < 5; ++i) points.push_back({0.75f + 0.05f * i - 0.7f, 0.95f + 0.02f * i - 0.5f});
  for (int i = 0; i < 34; ++i) {
    const float theta = (3.28125f * i + 10.0f) / 360.0f * 2.0f * 3.14f;
    points.push_back({std::cos(theta) - 0.35f, std::sin(theta) - 0.75f});
  }
  return points;
}

}  // namespace

bool glow_type_sparkles(int type) { return type == 8 || type == 9 || type == 11 || type == 12 || (type >= 14 && type <= 21); }

GlowEffect::GlowEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int look, uint16_t level_of_detail)
    : type(look), color{0.0f, 0.0f, 0.0f} {
  base = manager;
  dead = dead_flag;
  pos = position;
  desired_LOD = level_of_detail;
  LOD = manager->last_forced_LOD;
  center = *position;
  make_particles();
}

void GlowEffect::make_particles() {
  const uint16_t level = LOD;
  auto particle = [this, level](ParticleMover* by, const Vec3& at, const Vec3& velocity, int texture, float size,
                                float alpha, float r, float g, float b) {
    return new GlowParticle(this, by, at, velocity, texture, size, alpha, r, g, b, level, type);
  };
  auto push = [this](GlowParticle* p) { return base->push_back_particle(p); };
  // count particles from make(); the first refusal ends the burst.
  auto burst = [&](int count, auto make) {
    for (int i = 0; i < count; ++i)
      if (!push(make())) return;
  };
  const int l = level;

  switch (type) {
    case 0:
    case 1:
    case 2: {
      spawner = std::make_unique<FilledEllipsoidSpawner>(Vec3(2.0f, 1.0f, 0.1f));
      mover = std::make_unique<ParticleMover>(this);
      burst(64 * l, [&] {
        const Vec3 o = spawner->next_position();
        const Vec3 p = sum(center, o);
        float r, g, b;
        if (type == 0) {
          r = 0.4f + 0.3f * random_unit();
          g = 0.7f;
          b = 0.2f;
        } else if (type == 1) {
          r = 1.0f;
          g = 0.4f + 0.3f * random_unit();
          b = 0.2f;
        } else {
          r = 0.3f * random_unit();
          g = 0.5f + 0.3f * random_unit();
          b = 0.5f * random_unit();
        }
        static constexpr int TEXTURES[3] = {3, 1, 2};
        static constexpr float SIZES[3] = {0.65f, 0.95f, 1.95f};
        return particle(mover.get(), p, o / 12.0f, TEXTURES[type], SIZES[type], 0.05f, r, g, b);
      });
      // Two white flashes; the second only when the first was taken.
      if (push(particle(mover.get(), center, Vec3(), 0, 7.5f, 1.0f, 1.0f, 1.0f, 1.0f)))
        push(particle(mover.get(), center, Vec3(0.0f, 0.01f, 0.0f), 0, 7.5f, 1.0f, 1.0f, 1.0f, 1.0f));
      break;
    }
    case 3:
      spawner = std::make_unique<FilledSphereSpawner>(0.9f);
      mover = std::make_unique<GravityMover>(this, &center, 9000.0f);
      burst(64 * l, [&] {
        const Vec3 p = sum(center, spawner->next_position());
        const Vec3 v = with_length(random_direction(1.0f), 0.9);
        const float alpha = 0.5f + 0.5f * random_unit();
        const float r = random_unit(), g = random_unit(), b = random_unit();
        return particle(mover.get(), p, v, 0, 1.25f, alpha, r, g, b);
      });
      break;
    case 4:
      spawner = std::make_unique<FilledSphereSpawner>(0.75f);
      mover = std::make_unique<GravityMover>(this, &center, 4e9f);
      mover2 = std::make_unique<GravityMover>(this, &center, 4e9f);
      burst(32 * l, [&] {
        const Vec3 p = sum(center, spawner->next_position());
        const Vec3 v = with_length(random_direction(1.0f), 0.75);
        const float size = 3.0f + 0.75f * random_unit();
        const float alpha = 0.7f + 0.3f * random_unit();
        const float g = 0.8960784f + 0.1f * random_unit();
        return particle(mover.get(), p, v, 2, size, alpha, 0.9960784f, g, 0.0f);
      });
      burst(32 * l, [&] {
        const Vec3 p = sum(center, spawner->next_position());
        const Vec3 v = with_length(random_direction(1.0f), 0.9);
        const float alpha = 0.7f + 0.3f * random_unit();
        const float r = 0.7960784f + 0.2f * random_unit();
        const float g = random_unit();
        const float b = 0.33f * random_unit();
        return particle(mover2.get(), p, v, 5, 2.75f, alpha, r, g, b);
      });
      break;
    case 5: {
      spawner = std::make_unique<FilledEllipsoidSpawner>(Vec3(2.0f, 1.0f, 0.1f));
      spawner2 = std::make_unique<HollowDiscSpawner>(0.65f);
      mover = std::make_unique<SpiralMover>(this, &center, 5.0f, 80.0f);
      mover2 = std::make_unique<SpiralMover>(this, &center, 15.0f, 14.0f);
      auto velocity = [] {
        Vec3 v = random_direction(0.36f);
        v.y = v.y * 2.5f - 0.7f;
        return v;
      };
      burst(32 * l, [&] {
        const Vec3 p = sum(center, spawner->next_position());
        return particle(mover.get(), p, velocity(), 3, 8.0f, 0.5f, 1.0f, 0.0f, 0.0f);
      });
      burst(32 * l, [&] {
        const Vec3 p = sum(center, spawner2->next_position());
        return particle(mover2.get(), p, velocity(), 3, 2.0f, 1.0f, 1.0f, 0.2f, 0.2f);
      });
      break;
    }
    case 6:
      spawner = std::make_unique<HollowSphereSpawner>(1.25f);
      mover = std::make_unique<GravityMover>(this, &center, 3e10f);
      burst(192 * l, [&] {
        const Vec3 p = sum(center, spawner->next_position());
        return particle(mover.get(), p, with_length(random_direction(0.1f), 0.1), 3, 2.0f, 0.5f, 0.0f, 0.0f, 1.0f);
      });
      break;
    case 7: {
      spawner = std::make_unique<HollowDiscSpawner>(0.5f);
      spawner2 = std::make_unique<HollowDiscSpawner>(0.3f);
      spawner3 = std::make_unique<HollowDiscSpawner>(0.1f);
      mover = std::make_unique<ParticleMover>(this);
      mover2 = std::make_unique<ParticleMover>(this);
      mover3 = std::make_unique<ParticleMover>(this);
      struct Disc {
        ParticleSpawner* from;
        ParticleMover* by;
        float fall, size, alpha;
        int texture;
      };
      const Disc discs[3] = {{spawner.get(), mover.get(), 0.25f, 1.0f, 0.8f, 3},
                             {spawner2.get(), mover2.get(), 0.125f, 2.0f, 0.9f, 1},
                             {spawner3.get(), mover3.get(), 0.0625f, 3.0f, 1.0f, 5}};
      for (const Disc& d : discs) {
        burst(64 * l, [&] {
          Vec3 p = sum(center, d.from->next_position());
          const float a = 2.0f * random_unit();
          const float b = 2.0f * random_unit();
          const float c = 2.0f * random_unit();
          p.y += a * b * c;
          const Vec3 v(0.0f, -d.fall * random_unit(), 0.0f);
          const float r = random_unit(), g = random_unit(), bl = random_unit();
          const float size = d.size + random_unit();
          return particle(d.by, p, v, d.texture, size, d.alpha, r, g, bl);
        });
      }
      break;
    }
    case 10: {
      spawner = std::make_unique<HollowSphereSpawner>(0.05f);
      mover = std::make_unique<ParticleMover>(this);
      struct Round {
        int count;  // per level
        float spread;
        int texture;
      };
      static constexpr Round ROUNDS[4] = {{32, 0.125f, 6}, {24, 0.25f, 2}, {16, 0.5f, 5}, {8, 1.0f, 1}};
      for (const Round& round : ROUNDS) {
        burst(round.count * l, [&] {
          const Vec3 p = sum(center, spawner->next_position());
          Vec3 v = random_direction(5.0f);
          v += with_length(center - p, 5.0);
          v.y = std::fabs(v.y);
          if (v.magnitude_squared() > 7.5f * 7.5f) v = with_length(v, 7.5);
          const float r = random_unit(), g = random_unit(), b = random_unit();
          const float size = 1.0f + round.spread * random_unit();
          return particle(mover.get(), p, v, round.texture, size, 1.0f, r, g, b);
        });
      }
      break;
    }
    case 13:
      mover = std::make_unique<ParticleMover>(this);
      push(particle(mover.get(), center, Vec3(), 0, 1.0f, 1.0f, 0.7f, 0.3f, 0.7f));
      break;
    case 22:
      mover = std::make_unique<SpiralMover>(this, &center, 1.0f, 1.0f);
      for (const FigurePoint& f : red_figure())
        push(particle(mover.get(), sum(center, Vec3(f.x, 0.0f, f.z)), Vec3(), 6, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f));
      break;
    default:
      if (!glow_type_sparkles(type)) break;
      spawner = std::make_unique<FilledSphereSpawner>(0.1f);
      mover = std::make_unique<ParticleMover>(this);
      for (int i = 0; i < 3; ++i) color[i] = SPARKLE_COLOURS[sparkle_pair(type)][i];
      sparkle_burst();
      break;
  }
}

void GlowEffect::sparkle_burst() {
  for (int i = 0; i < 4 * LOD; ++i) {
    const Vec3 p = sum(center, spawner->next_position());
    Vec3 v = random_direction(2.0f);
    v.y = 0.5f * random_unit();
    const float size = 0.1f + 0.5f * random_unit();
    const float r = color[0] * (0.75f + 0.25f * random_unit());
    const float g = color[1] * (0.75f + 0.25f * random_unit());
    const float b = color[2] * (0.75f + 0.25f * random_unit());
    if (!base->push_back_particle(new GlowParticle(this, mover.get(), p, v, 3, size, 0.8f, r, g, b, LOD, type)))
      return;
  }
}

void GlowEffect::feed_ring(Usec usec) {
  const Usec age = get_time() - born;
  const float e = static_cast<float>(static_cast<double>(age) / USEC_PER_SECOND);
  if (!(e < 4.0f)) return;
  const float f0 = static_cast<float>(e - static_cast<double>(usec) / USEC_PER_SECOND);
  const float radius = (1.0f + e) * 0.25f;
  for (double f = f0; f < e; f += RING_GROUP_SECONDS) {
    for (int g = 0; g < 4; ++g) {
      const float angle = static_cast<float>(e * PI + g * 0.5 * PI);
      const Vec3 at(center.x + std::cos(angle) * radius, center.y, center.z + std::sin(angle) * radius);
      const Vec3 v(0.0f, -0.75f * random_unit(), 0.0f);
      const float size = 0.1f + 0.5f * random_unit();
      if (!base->push_back_particle(
              new GlowParticle(this, mover.get(), at, v, 0, size, 1.0f, 0.7f, 0.3f, 0.7f, LOD, type)))
        break;
    }
  }
}

bool GlowEffect::step(Usec usec) {
  if (particles.empty()) return false;
  if (recall) return true;
  const Vec3 old_center = center;
  center.x = pos->x;
  center.z = pos->z;
  switch (type) {
    case 4:
      center.y = static_cast<float>(center.y + static_cast<double>(usec) / 2500000.0);
      break;
    case 7:
      break;
    default:
      if (!glow_type_sparkles(type)) center.y = pos->y;
      break;
  }
  if (glow_type_sparkles(type) && get_time() - born <= GLOW_FEED_LAST_AGE_USEC) sparkle_burst();
  if (type == 13) feed_ring(usec);
  shift = center - old_center;
  return true;
}

GlowParticle::GlowParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                           int texture_kind, float size_, float alpha_, float red, float green, float blue,
                           uint16_t level, int look)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>((random_unit() + 0.5) * size_ * 15.0 / (level + 5))),
      texture(texture_kind),
      type(look) {
  color[0] = red;
  color[1] = green;
  color[2] = blue;
  alpha = alpha_;
  set_flare(*this, 5.0f, 0.1f, 3.0f);
}

void GlowParticle::turn_about_anchor(float t) {
  const Vec3& anchor = *effect->pos;
  const float dx = pos.x - anchor.x;
  const float dz = pos.z - anchor.z;
  const double angle = static_cast<double>(t) * PI;
  const float s = static_cast<float>(std::sin(angle));
  const float c = static_cast<float>(std::cos(angle));
  pos += Vec3(dx - (dx * c + dz * s), 0.0f, dz - (dz * c - dx * s));
  if (!(std::sqrt(dx * dx + dz * dz) > PULL_RADIUS)) return;
  for (int i = 0; i < PULL_TIMES; ++i) {
    const float ox = pos.x - anchor.x;
    const float oz = pos.z - anchor.z;
    const float distance = std::sqrt(ox * ox + oz * oz);
    if (distance < PULL_RADIUS) break;
    pos -= Vec3(ox / distance * PULL_STEP, 0.0f, oz / distance * PULL_STEP);
  }
}

bool GlowParticle::step(Usec usec) {
  if (effect->recall) return false;
  const float t = static_cast<float>(usec) / 1000000.0f;
  const Usec age = get_time() - born;
  const double age_seconds = static_cast<double>(age) / USEC_PER_SECOND;
  switch (type) {
    case 0:
    case 1:
    case 2: {
      if (type == 0) {
        color[0] = static_cast<float>(0.4 + random_unit() * 0.15 * std::sin(static_cast<double>(age) / 530000.0));
        color[1] = 0.7f;
        color[2] = static_cast<float>(0.2 + 0.15 * std::sin(static_cast<double>(age) / 780000.0 + 1.9));
      } else if (type == 1) {
        color[0] = 1.0f;
        color[1] = static_cast<float>(0.4 + random_unit() * 0.15 * std::sin(static_cast<double>(age) / 530000.0));
        color[2] = static_cast<float>(0.2 + 0.15 * std::sin(static_cast<double>(age) / 780000.0 + 1.9));
      } else {
        color[0] = 0.3f * random_unit();
        color[1] = 0.5f + 0.3f * random_unit();
        color[2] = 0.5f * random_unit();
      }
      size = static_cast<float>(32.0 * age_seconds / std::exp(1.5 * age_seconds));
      alpha = static_cast<float>(alpha * std::exp2(-0.5 * t));
      if (alpha < DEATH_ALPHA) return false;
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
      if (type == 3) pos.y = static_cast<float>(pos.y + t * (1.0 - age_seconds * age_seconds));
      if (age >= HOLD_USEC) {
        if (alpha < DEATH_ALPHA) return false;
        fade(*this, t);
      }
      break;
    case 7: {
      if (alpha < DEATH_ALPHA) return false;
      fade(*this, t);
      const double fall = static_cast<double>(usec) / 250000.0;
      velocity.y = static_cast<float>(velocity.y - (fall * fall + 0.125 * random_unit()));
      break;
    }
    case 10: {
      fade(*this, static_cast<double>(usec) / 1500000.0);
      if (alpha < DEATH_ALPHA) return false;
      const Vec3 d = *effect->pos - pos;
      const float pull = static_cast<float>(20.0 / std::sqrt(std::max(0.0001, static_cast<double>(d.magnitude_squared()))));
      velocity += d * pull * t;
      if (velocity.magnitude_squared() > 7.5f * 7.5f) velocity = with_length(velocity, 7.5);
      break;
    }
    default:
      if (glow_type_sparkles(type)) {
        velocity.x = static_cast<float>(velocity.x * (0.025 * t));
        velocity.z = static_cast<float>(velocity.z * (0.025 * t));
        velocity.y += t;
        const float q = std::pow(random_unit(), 0.75f * t);
        alpha -= q > FADE_FLOOR ? 1.0f - q : 0.9999f;
        if (alpha < DEATH_ALPHA) return false;
      } else {
        fade(*this, t);
        if (alpha < DEATH_ALPHA) return false;
      }
      break;
  }
  pos += static_cast<GlowEffect*>(effect)->shift;
  if (type == 4) turn_about_anchor(t);
  return true;
}

}  // namespace ec

// ---- creation calls ----

namespace {

// The bone role each look follows; look 7 stands on the ground and follows the lower body.
constexpr int GLOW_ROLES[ec::GLOW_LAST_TYPE + 1] = {
    BONE_ROLE_HAND_RIGHT, BONE_ROLE_HAND_RIGHT, BONE_ROLE_HAND_RIGHT, BONE_ROLE_LOWER_BODY,  // 0-3
    BONE_ROLE_LOWER_BODY, BONE_ROLE_LOWER_BODY, BONE_ROLE_LOWER_BODY, BONE_ROLE_LOWER_BODY,  // 4-7
    BONE_ROLE_HAND_LEFT,  BONE_ROLE_HAND_RIGHT, BONE_ROLE_LOWER_BODY, BONE_ROLE_HAND_LEFT,   // 8-11
    BONE_ROLE_HAND_RIGHT, BONE_ROLE_HEAD,       BONE_ROLE_HAND_LEFT,  BONE_ROLE_HAND_RIGHT,  // 12-15
    BONE_ROLE_HAND_LEFT,  BONE_ROLE_HAND_RIGHT, BONE_ROLE_HAND_LEFT,  BONE_ROLE_HAND_RIGHT,  // 16-19
    BONE_ROLE_HAND_LEFT,  BONE_ROLE_HAND_RIGHT, BONE_ROLE_HEAD,                              // 20-22
};
constexpr int GROUND_LOOK = 7;

ec_effect_handle* actor_glow(actor_record* actor, int look, int level_of_detail) {
  if (look < 0 || look > ec::GLOW_LAST_TYPE) {
    LOG_ERROR("ec_add_glow_effect: there is no glow %d; no effect is made", look);
    return nullptr;
  }
  if (!ec_actor_in_camera_range(actor, EC_SPAN_GLOW)) return nullptr;
  ec_effect_handle* h = ec_new_bone_anchored_handle(actor, GLOW_ROLES[look]);
  if (look == GROUND_LOOK) h->position = ec_point_ground(actor);
  return ec_finish_effect(h, [&](ec_effect_handle& handle) {
    return new ec::GlowEffect(&ec_manager, &handle.dead, &handle.position, look,
                              static_cast<uint16_t>(level_of_detail));
  });
}

}  // namespace

ec_effect_handle* ec_add_glow_effect_kind0(actor_record* a, int lod) { return actor_glow(a, 0, lod); }
ec_effect_handle* ec_add_glow_effect_kind1(actor_record* a, int lod) { return actor_glow(a, 1, lod); }
ec_effect_handle* ec_add_glow_effect_kind2(actor_record* a, int lod) { return actor_glow(a, 2, lod); }
ec_effect_handle* ec_add_glow_effect_kind3(actor_record* a, int lod) { return actor_glow(a, 3, lod); }
ec_effect_handle* ec_add_glow_effect_kind4(actor_record* a, int lod) { return actor_glow(a, 4, lod); }
ec_effect_handle* ec_add_glow_effect_kind5(actor_record* a, int lod) { return actor_glow(a, 5, lod); }
ec_effect_handle* ec_add_glow_effect_kind6(actor_record* a, int lod) { return actor_glow(a, 6, lod); }
ec_effect_handle* ec_add_glow_effect_kind7(actor_record* a, int lod) { return actor_glow(a, 7, lod); }
ec_effect_handle* ec_add_glow_effect_kind8(actor_record* a, int lod) { return actor_glow(a, 8, lod); }
ec_effect_handle* ec_add_glow_effect_kind9(actor_record* a, int lod) { return actor_glow(a, 9, lod); }
ec_effect_handle* ec_add_glow_effect_kind10(actor_record* a, int lod) { return actor_glow(a, 10, lod); }
ec_effect_handle* ec_add_glow_effect_kind11(actor_record* a, int lod) { return actor_glow(a, 11, lod); }
ec_effect_handle* ec_add_glow_effect_kind12(actor_record* a, int lod) { return actor_glow(a, 12, lod); }
ec_effect_handle* ec_add_glow_effect_kind13(actor_record* a, int lod) { return actor_glow(a, 13, lod); }
ec_effect_handle* ec_add_glow_effect_kind14(actor_record* a, int lod) { return actor_glow(a, 14, lod); }
ec_effect_handle* ec_add_glow_effect_kind15(actor_record* a, int lod) { return actor_glow(a, 15, lod); }
ec_effect_handle* ec_add_glow_effect_kind16(actor_record* a, int lod) { return actor_glow(a, 16, lod); }
ec_effect_handle* ec_add_glow_effect_kind17(actor_record* a, int lod) { return actor_glow(a, 17, lod); }
ec_effect_handle* ec_add_glow_effect_kind18(actor_record* a, int lod) { return actor_glow(a, 18, lod); }
ec_effect_handle* ec_add_glow_effect_kind19(actor_record* a, int lod) { return actor_glow(a, 19, lod); }
ec_effect_handle* ec_add_glow_effect_kind20(actor_record* a, int lod) { return actor_glow(a, 20, lod); }
ec_effect_handle* ec_add_glow_effect_kind21(actor_record* a, int lod) { return actor_glow(a, 21, lod); }
ec_effect_handle* ec_add_glow_effect_kind22(actor_record* a, int lod) { return actor_glow(a, 22, lod); }

ec_effect_handle* ec_add_glow_effect(actor_record* a, int glow_type, int lod) { return actor_glow(a, glow_type, lod); }

// The level-up glows by their skills' names.
ec_effect_handle* ec_add_level_up_glow(actor_record* a, int lod) { return actor_glow(a, 3, lod); }
ec_effect_handle* ec_add_overall_level_glow(actor_record* a, int lod) { return actor_glow(a, 4, lod); }
ec_effect_handle* ec_add_attack_level_glow(actor_record* a, int lod) { return actor_glow(a, 5, lod); }
ec_effect_handle* ec_add_defense_level_glow(actor_record* a, int lod) { return actor_glow(a, 6, lod); }
ec_effect_handle* ec_add_harvesting_level_glow(actor_record* a, int lod) { return actor_glow(a, 7, lod); }
ec_effect_handle* ec_add_alchemy_level_glow_left(actor_record* a, int lod) { return actor_glow(a, 8, lod); }
ec_effect_handle* ec_add_alchemy_level_glow_right(actor_record* a, int lod) { return actor_glow(a, 9, lod); }
ec_effect_handle* ec_add_magic_level_glow(actor_record* a, int lod) { return actor_glow(a, 10, lod); }
ec_effect_handle* ec_add_potion_level_glow_left(actor_record* a, int lod) { return actor_glow(a, 11, lod); }
ec_effect_handle* ec_add_potion_level_glow_right(actor_record* a, int lod) { return actor_glow(a, 12, lod); }
ec_effect_handle* ec_add_summoning_level_glow(actor_record* a, int lod) { return actor_glow(a, 13, lod); }
ec_effect_handle* ec_add_manufacturing_level_glow_left(actor_record* a, int lod) { return actor_glow(a, 14, lod); }
ec_effect_handle* ec_add_manufacturing_level_glow_right(actor_record* a, int lod) { return actor_glow(a, 15, lod); }
ec_effect_handle* ec_add_crafting_level_glow_left(actor_record* a, int lod) { return actor_glow(a, 16, lod); }
ec_effect_handle* ec_add_crafting_level_glow_right(actor_record* a, int lod) { return actor_glow(a, 17, lod); }
ec_effect_handle* ec_add_engineering_level_glow_left(actor_record* a, int lod) { return actor_glow(a, 18, lod); }
ec_effect_handle* ec_add_engineering_level_glow_right(actor_record* a, int lod) { return actor_glow(a, 19, lod); }
ec_effect_handle* ec_add_tailoring_level_glow_left(actor_record* a, int lod) { return actor_glow(a, 20, lod); }
ec_effect_handle* ec_add_tailoring_level_glow_right(actor_record* a, int lod) { return actor_glow(a, 21, lod); }
ec_effect_handle* ec_add_ranging_level_glow(actor_record* a, int lod) { return actor_glow(a, 22, lod); }

int ec_glow_count() {
  int count = 0;
  for (const auto& h : references)
    if (!h->dead && h->effect && !h->effect->recall && h->effect->kind() == ec::EC_GLOW) ++count;
  return count;
}

ec_glow_record ec_glow_at(int i) {
  for (const auto& h : references) {
    if (h->dead || !h->effect || h->effect->recall || h->effect->kind() != ec::EC_GLOW) continue;
    if (i-- > 0) continue;
    const auto* glow = static_cast<const ec::GlowEffect*>(h->effect);
    return ec_glow_record{glow->type, h->anchor_actor, glow->desired_LOD};
  }
  LOG_ERROR("ec_glow_at: there is no such glow");
  return ec_glow_record{-1, -1, 0};
}

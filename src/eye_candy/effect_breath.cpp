// The breath effect and its creation calls. The constructor blows the first
// puff; the step adds the stream for 1.1 s, one particle per (14 - level) x
// (3000 / level) microseconds; each particle burns briefly, fades, and in some
// kinds leaves smoke or a streak of sparks.
#include "eye_candy/effect_breath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/actors.h"
#include "actors/skeletons.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {

// The stream stops at 1.1 s, so the last particles get up to 3.9 s to fade before the effect
// expires.
constexpr Usec LIFETIME = 5000000;
constexpr Usec STREAM_TIME = 1100000;
constexpr int PUFF_PER_LEVEL = 64;
// At level 10 the interval is 300 and the spacing 4 x 300 = 1200 microseconds; at level 5 it is 9
// x 600 = 5400. The spacing is positive for levels below 14, and the loop in step needs that to
// run down spawn_time.
constexpr int STREAM_STEPS = 14;     // the stream's spacing is (14 - level) intervals
constexpr int INTERVAL_BASE = 3000;  // microseconds per level
// Dividing by this makes particle_size equal to scale at level 10; at level 5 it is about 0.71 x
// scale.
constexpr double ROOT_TEN = 3.16227766016838;
constexpr float DEAD_ALPHA = 0.02f;
// Keeps a random power from reaching zero, and also keeps the spark direction's length from being
// a zero divisor.
constexpr double RANDOM_FLOOR = 1e-4;
// One spark is made per entry, all in the same direction, so the differing speeds pull them apart
// into a streak.
constexpr float SPARK_SPEEDS[] = {3.6f, 3.4f, 3.2f, 3.0f, 2.8f, 2.6f, 2.4f, 2.2f, 2.0f, 1.8f, 1.6f, 1.4f};
constexpr TextureKind SPARK_TEXTURE = 3;
constexpr TextureKind GREY_SMOKE_TEXTURE = 4;

// A particle row of a breath kind: texture, size multiplier, alpha factor, and
// each colour channel as base + span x r.
struct Row {
  TextureKind texture;
  float size_multiplier;
  // The particle's constructor divides this by the size, so of two particles in one row the larger
  // starts fainter.
  float alpha_factor;
  float base[3];
  float span[3];
};
constexpr Row FLAME = {1, 0.5f, 0.6f, {0.8f, 0.4f, 0.0f}, {0.2f, 0.4f, 0.4f}};
constexpr Row BLUE = {0, 0.5f, 0.6f, {0.0f, 0.4f, 0.8f}, {0.4f, 0.4f, 0.2f}};
constexpr Row GREEN_PUFF = {7, 0.5f, 0.1f, {0.0f, 0.8f, 0.0f}, {0.3f, 0.2f, 0.3f}};
constexpr Row YELLOW_STREAM = {1, 0.5f, 0.1f, {0.9f, 0.8f, 0.6f}, {0.1f, 0.2f, 0.2f}};
constexpr Row MANY_COLOURED = {5, 0.5f, 0.6f, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
constexpr Row SPARKLING = {1, 0.25f, 0.6f, {0.9f, 0.85f, 0.8f}, {0.1f, 0.15f, 0.2f}};
constexpr Row WHITE_PUFF = {1, 0.5f, 0.6f, {0.8f, 0.8f, 0.8f}, {0.2f, 0.2f, 0.2f}};
constexpr Row WHITE_GUST = {1, 0.5f, 0.1f, {0.8f, 0.8f, 0.8f}, {0.2f, 0.2f, 0.2f}};

// Kinds 2 and 5 change rows between puff and stream; the others look the same throughout. The
// default takes kind 5 and any unlisted number. The rows have static lifetime, so the returned
// reference stays valid.
const Row &row_of(int breath_kind, bool first_puff) {
  switch (breath_kind) {
    case 0:
      return FLAME;
    case 1:
      return BLUE;
    case 2:
      return first_puff ? GREEN_PUFF : YELLOW_STREAM;
    case 3:
      return MANY_COLOURED;
    case 4:
      return SPARKLING;
    default:
      return first_puff ? WHITE_PUFF : WHITE_GUST;
  }
}

// max(1e-4, r^(exponent x dt)): the random share a particle keeps, or under 0.5
// its chance to stop burning.
float kept_share(double exponent, float dt) {
  // With r = 0.5, an exponent of 5 and a step of 0.02 s this is 0.5^0.1, about 0.93; with an
  // exponent of 70 it is 0.5^1.4, about 0.38. Longer steps and larger exponents therefore lower
  // the share. A step of zero length gives 1, so nothing is lost.
  return static_cast<float>(std::max(RANDOM_FLOOR, std::pow(static_cast<double>(random_unit()), exponent * dt)));
}

// The growth's factor over a step, the same for all of a step's particles.
HalvingFactor growth_fade;

// The size rule: the particle shrinks toward half its size, never above the
// cap.
void apply_size_rule(Particle &p, Usec usec, float cap) {
  // On a step short against 1.5 s the divisor is close to 1, so a size of 1 becomes about 0.5 +
  // 0.125 = 0.625. A longer step has a smaller divisor and shrinks the particle less.
  const double grown = 0.5 * p.size + 0.125 * p.size / growth_fade(usec, 1500000.0);
  p.size = std::min(cap, static_cast<float>(grown));
}

Usec age_of(const Particle &p) { return get_time() - p.born; }

// Levels divide: a level below 1 counts as 1.
uint16_t divisor_level(uint16_t level) { return std::max<uint16_t>(1, level); }

}  // namespace

// The effect keeps the position and target pointers and reads them again for every particle, so
// both must outlive it, and moving them bends the rest of the stream. The first puff is made in
// here, so both must already hold their values.
BreathEffect::BreathEffect(EffectManager *manager, bool *dead_flag, Vec3 *position, Vec3 *target_,
                           ObstructionList *obstruction_list, float scale_, int breath_kind_, uint16_t level_of_detail)
    : target(target_), breath_kind(breath_kind_), scale(scale_), spawner(scale_ / 3.0f), mover(this, 10.0f) {
  base = manager;
  dead = dead_flag;
  pos = position;
  obstructions = obstruction_list;
  // The mover was built in the initialiser list, before base was set, so it gets the manager here,
  // ahead of the first particle.
  mover.base = manager;
  // The effect starts at the manager's forced level; desired_LOD is the ceiling that later changes
  // are held to.
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  spawn_interval = static_cast<float>(INTERVAL_BASE / divisor_level(LOD));
  particle_size = static_cast<float>(std::sqrt(static_cast<double>(LOD)) * scale / ROOT_TEN);

  // Level 10 asks for 640 particles. A refusal must end the loop, because the count would then
  // stop rising. Level 0 makes none, and the first step then finds the effect empty and ends it.
  while (particles.size() < static_cast<size_t>(PUFF_PER_LEVEL * LOD))
    if (!make_particle(true)) break;
}

// The vector to the target is not normalised, so a farther target gets a faster breath: at a
// distance of 3 the aimed part of the speed is 6, or 30 for the stream of kind 5. The random part
// added to it opens the cone.
bool BreathEffect::make_particle(bool first_puff) {
  const Vec3 toward = *target - *pos;
  Vec3 at = *pos;
  Vec3 velocity;
  // Gusts start in a sphere twice as wide and fly five times as fast; the first puff of kind 5
  // takes the ordinary branch.
  if (!first_puff && breath_kind == 5) {
    at += spawner.next_position() * 2.0f;
    velocity = random_direction(scale) + toward * 10.0f;
  } else {
    at += spawner.next_position();
    velocity = random_direction(first_puff ? 0.5f : scale / 2.0f) + toward * 2.0f;
  }
  const Row &row = row_of(breath_kind, first_puff);
  float rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = row.base[i] + row.span[i] * random_unit();
  return base->push_back_particle(new BreathParticle(this, &mover, at, velocity, row.texture,
                                                     particle_size * row.size_multiplier, row.alpha_factor, rgb[0],
                                                     rgb[1], rgb[2], LOD, breath_kind));
}

// An empty effect reports false and ends. After a recall or the end of the stream it makes nothing
// more but stays alive until its particles are gone.
bool BreathEffect::step(Usec usec) {
  if (particles.empty()) return false;
  if (recall || get_time() - born > STREAM_TIME) return true;
  spawn_time += static_cast<float>(usec);
  while (spawn_time > 0.0f) {
    // The time may go below zero, and that debt is carried to the next step, which keeps the
    // average rate independent of step length. At level 10 a step of 16000 microseconds makes 14
    // particles and leaves -800.
    spawn_time -= static_cast<float>(STREAM_STEPS - LOD) * spawn_interval;
    // After a refusal the unspent time stays in spawn_time, so the next step tries to catch up.
    if (!make_particle(false)) break;
  }
  return true;
}

// Changes of less than one level are ignored, which stops small wavering from altering the stream:
// from level 5, 5.9 does nothing and 6.0 gives 6. The non-finite test comes first because lround
// has no usable result for such values.
void BreathEffect::set_detail_level(float level) {
  if (!std::isfinite(level) || std::fabs(level - static_cast<float>(LOD)) < 1.0f) return;
  LOD = std::min(static_cast<uint16_t>(std::max(0L, std::lround(level))), desired_LOD);
  // Interval and size both derive from LOD and must be worked out again whenever it changes.
  // Particles already made keep the level they were given.
  spawn_interval = static_cast<float>(INTERVAL_BASE / divisor_level(LOD));
  particle_size = static_cast<float>(std::sqrt(static_cast<double>(LOD)) * scale / ROOT_TEN);
}

Usec BreathEffect::expiry_time() { return born + LIFETIME; }

// The effect's size grows with the root of the level and is divided here by the level, so a
// particle's size falls as 1 / sqrt(level) while the puff's count rises with the level. At level
// 10 and scale 1, a flame with r = 0.3 gets 0.5 x 0.5 x 1.5 = 0.375.
BreathParticle::BreathParticle(Effect *effect_, ParticleMover *mover_, const Vec3 &position, const Vec3 &velocity_,
                               TextureKind texture_kind_, float size_factor, float alpha_factor, float red, float green,
                               float blue, uint16_t level_, int breath_kind_)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>((0.2 + random_unit()) * size_factor * 15.0 / divisor_level(level_))),
      texture_kind(texture_kind_),
      level(level_),
      breath_kind(breath_kind_) {
  color[0] = red;
  color[1] = green;
  color[2] = blue;
  // Uses the size already set by the base constructor. For a flame of size 0.375 this gives 2 x
  // 0.6 / 0.375 = 3.2, so alpha can start well above 1.
  alpha = 2.0f * alpha_factor / size;
  set_flare(*this, 8.0f, 0.5f, 3.0f);
  state = BURNING;
}

bool BreathParticle::step(Usec usec) {
  if (effect->recall) return false;
  const float dt = usec_to_seconds(usec);
  const double speed = static_cast<double>(velocity.magnitude());
  // The drag grows with speed: at speed 8 a step of 0.02 s multiplies the velocity by 2^-0.02,
  // about 0.986, while a slow particle hardly changes. The factor is positive, so the direction is
  // kept.
  velocity = velocity * static_cast<float>(std::exp2(-0.125 * speed * dt));
  if (breath_kind >= 0 && breath_kind <= 3) return step_flame(usec, dt);
  if (breath_kind == 4) return step_sparkling(usec, dt);
  if (breath_kind == 5) return step_gust(usec, dt);
  // A kind outside 0 to 5 is slowed but does not fade or end itself here.
  return true;
}

// While burning, alpha and size stand still. Burning ends at the age limit or earlier by chance,
// so particles born together do not all begin to fade at once; the fade itself starts on the
// following step.
bool BreathParticle::step_flame(Usec usec, float dt) {
  if (state == BURNING) {
    const Usec burn_limit = breath_kind == 2 ? 100000 : 400000;
    if (age_of(*this) > burn_limit || kept_share(5.0, dt) < 0.5f) state = FADING;
    return true;
  }
  if (alpha < DEAD_ALPHA) return false;
  // Moving to FADED makes this happen once per particle. The removal test above comes first, so a
  // particle that drops from above 0.05 to below 0.02 in one step leaves no smoke.
  if (state == FADING && alpha < 0.05f) {
    state = FADED;
    if (breath_kind == 0)
      base->push_back_particle(new BreathSmokeParticle(effect, mover, pos, velocity + random_direction(0.2f),
                                                       texture_kind, size * 1.25f, 0.06f, level, breath_kind));
  }
  alpha *= kept_share(5.0, dt);
  apply_size_rule(*this, usec, 3.0f);
  return true;
}

bool BreathParticle::step_sparkling(Usec usec, float dt) {
  if (state == BURNING) {
    if (age_of(*this) > 400000 || kept_share(10.0, dt) < 0.5f) state = FADING;
    return true;
  }
  if (alpha < DEAD_ALPHA) return false;
  if (state == FADING && alpha < 0.04f) {
    state = FADED;
    // One chance in 64, taken once, as the particle passes into FADED.
    if ((rand() & 63) == 63) {
      Vec3 u = random_direction(1.0f);
      // Scales u to length 1, so that the table alone sets the speeds. The floor makes the divisor
      // at least 0.01, and a zero vector simply stays zero.
      u = u / static_cast<float>(std::sqrt(std::max(RANDOM_FLOOR, static_cast<double>(u.magnitude_squared()))));
      for (float speed : SPARK_SPEEDS) {
        auto *spark = new BreathParticle(effect, mover, pos, u * speed, SPARK_TEXTURE, size * 0.5f, 1.0f, color[0],
                                         color[1], color[2], level, breath_kind);
        // Starting as FADED skips the burning and the branch that makes streaks, so a spark cannot
        // give rise to more sparks.
        spark->state = FADED;
        base->push_back_particle(spark);
      }
    }
  }
  const float y = kept_share(5.0, dt);
  alpha *= y;
  // A faded particle loses y cubed in all: with y = 0.93 it keeps about 0.80 of its alpha in the
  // step.
  if (state == FADED) alpha *= y * y;
  apply_size_rule(*this, usec, 2.0f);
  return true;
}

bool BreathParticle::step_gust(Usec usec, float dt) {
  if (state == BURNING) {
    // With this large exponent, r = 0.5 already ends the burning in a step of 0.02 s, so the age
    // limit seldom decides.
    if (age_of(*this) > 400000 || kept_share(70.0, dt) < 0.5f) state = FADING;
    return true;
  }
  if (alpha < DEAD_ALPHA) return false;
  if (state == FADING && alpha < 0.04f) {
    state = FADED;
    // One gust particle in eight leaves smoke, five times its size factor and starting at full
    // alpha.
    if ((rand() & 7) == 7)
      base->push_back_particle(new BreathSmokeParticle(effect, mover, pos, velocity + random_direction(1.0f),
                                                       texture_kind, size * 5.0f, 1.0f, level, breath_kind));
  }
  alpha *= kept_share(20.0, dt);
  apply_size_rule(*this, usec, 3.0f);
  return true;
}

// The size of 1 passed to the base is a placeholder, replaced below once the colour is chosen.
BreathSmokeParticle::BreathSmokeParticle(Effect *effect_, ParticleMover *mover_, const Vec3 &position,
                                         const Vec3 &velocity_, TextureKind texture_kind_, float size_factor,
                                         float alpha_, uint16_t level, int breath_kind_)
    : ParticleKind(effect_, mover_, position, velocity_, 1.0f), texture_kind(texture_kind_), breath_kind(breath_kind_) {
  switch (breath_kind) {
    case 0: {
      // The shared part shifts all three channels together and the small part per channel tints
      // them, which keeps the smoke near grey.
      const float a = 0.1f * random_unit();
      for (float &c : color) c = a + 0.1f * random_unit();
      break;
    }
    case 1: {
      const float d = 0.2f * random_unit();
      color[0] = 0.3f + 0.1f * random_unit() + d;
      color[1] = 0.3f + 0.1f * random_unit() + d;
      color[2] = 1.0f;
      break;
    }
    case 2:
      color[0] = color[1] = color[2] = 0.1f * random_unit();
      texture_kind = GREY_SMOKE_TEXTURE;
      break;
    case 3:
      for (float &c : color) c = 0.35f * random_unit();
      break;
    default: {
      const float a = 0.4f * random_unit();
      for (float &c : color) c = a + 0.1f * random_unit();
      break;
    }
  }
  // At level 10 a size_factor of 0.5 with r = 0.5 gives 1.0 x 0.5 x 10 / 10 = 0.5.
  size = static_cast<float>((0.5 + random_unit()) * size_factor * 10.0 / divisor_level(level));
  alpha = alpha_;
  set_flare(*this, 1.0f, 1.0f, 1.0f);
  state = 0;
}

bool BreathSmokeParticle::step(Usec usec) {
  if (effect->recall) return false;
  const float dt = usec_to_seconds(usec);
  const double speed = static_cast<double>(velocity.magnitude());
  velocity = velocity * static_cast<float>(std::exp2(-0.5 * speed * dt));
  if (state == 0) {
    // Smoke of kind 0 starts at 0.06 and needs about 0.17 s to reach 0.4. Smoke of kind 5 starts
    // at 1 and is cut to 0.4 on its first step.
    alpha += 2.0f * dt;
    if (alpha >= 0.4f) {
      alpha = 0.4f;
      state = 1;
    }
    return true;
  }
  // This takes away an amount rather than a share: about 0.0034 in a step of 0.02 s, so going from
  // 0.4 to the 0.005 limit takes around 2.3 s.
  alpha -= static_cast<float>(0.25 * (1.0 - std::exp2(-static_cast<double>(dt))));
  if (alpha < 0.005f) return false;
  apply_size_rule(*this, usec, 3.0f);
  return true;
}

}  // namespace ec

// ---- creation calls ----

namespace {

// Indexed by kind, so the order must follow the kind numbers. The actor calls pass these same
// names to the scale check.
constexpr const char *CALL_NAMES[] = {"ec_add_breath_effect_kind0", "ec_add_breath_effect_kind1",
                                      "ec_add_breath_effect_kind2", "ec_add_breath_effect_kind3",
                                      "ec_add_breath_effect_kind4", "ec_add_breath_effect_kind5"};
// The breath leaves the mouth a quarter unit in front of the point given.
constexpr float MOUTH_OFFSET = 0.25f;

// The effect holds pointers to the handle's dead flag and both positions, so the handle must
// outlive it. The positions are filled in before the constructor runs because the first puff reads
// them.
ec_effect_handle *breath_between(int kind, int level_of_detail, const ec::Vec3 &from, const ec::Vec3 &to, float scale) {
  ec_effect_handle *h = ec_new_effect_handle();
  h->position = from;
  h->second_position = to;
  h->effect = new ec::BreathEffect(&ec_manager, &h->dead, &h->position, &h->second_position, &ec_active_obstructions,
                                   scale, kind, static_cast<uint16_t>(level_of_detail));
  ec_manager.push_back_effect(h->effect);
  return h;
}

ec_effect_handle *point_breath(int kind, int level_of_detail, float x, float y, float z, float tx, float ty, float tz,
                               float scale) {
  if (!ec_size_argument_ok(CALL_NAMES[kind], "scale", scale)) return nullptr;
  if (!ec_in_camera_range(EC_SPAN_SHORT_BURST, x, y, z)) return nullptr;
  // The caller's z becomes the height and its y the negated depth: (10, 20, 1) turns into (10, 1,
  // -20.25). Both ends get the same offset, so the aim is unchanged.
  return breath_between(kind, level_of_detail, ec::Vec3(x, z, -(y + MOUTH_OFFSET)),
                        ec::Vec3(tx, tz, -(ty + MOUTH_OFFSET)), scale);
}

// Between two actors' bones: the caster's head (kind 4: right hand) and the
// target's lower body (kind 4: head); both ends follow their bones.
ec_effect_handle *actor_breath(int kind, actor_record *caster, actor_record *target, int level_of_detail, float scale) {
  // Every refusal comes before a handle is made, so a null return leaves nothing to release.
  if (!caster || !target || !ec_size_argument_ok(CALL_NAMES[kind], "scale", scale)) return nullptr;
  float x, y, z;
  ec_actor_test_point(caster, x, y, z);
  if (!ec_in_camera_range(EC_SPAN_SHORT_BURST, x, y, z)) return nullptr;
  const bool sparkling = kind == 4;
  const int caster_bone = bone_id_for_actor_role(caster, sparkling ? BONE_ROLE_HAND_RIGHT : BONE_ROLE_HEAD);
  const int target_bone = bone_id_for_actor_role(target, sparkling ? BONE_ROLE_HEAD : BONE_ROLE_LOWER_BODY);
  ec::Vec3 from, to;
  ec_bone_position(from, caster, caster_bone, ec::Vec3());
  ec_bone_position(to, target, target_bone, ec::Vec3());
  ec_effect_handle *h = breath_between(kind, level_of_detail, from, to, scale);
  // Actors are remembered by id, not by pointer. The first puff has already been blown from the
  // bone positions worked out above.
  h->anchor_actor = caster->actor_id;
  h->anchor_bone = caster_bone;
  h->target_actor = target->actor_id;
  h->target_bone = target_bone;
  return h;
}

}  // namespace

// The six point calls differ in the kind they pass; a refused scale or an out-of-range source
// comes back as null.
ec_effect_handle *ec_add_breath_effect_kind0(int lod, float x, float y, float z, float tx, float ty, float tz,
                                             float scale) {
  return point_breath(0, lod, x, y, z, tx, ty, tz, scale);
}
ec_effect_handle *ec_add_breath_effect_kind1(int lod, float x, float y, float z, float tx, float ty, float tz,
                                             float scale) {
  return point_breath(1, lod, x, y, z, tx, ty, tz, scale);
}
ec_effect_handle *ec_add_breath_effect_kind2(int lod, float x, float y, float z, float tx, float ty, float tz,
                                             float scale) {
  return point_breath(2, lod, x, y, z, tx, ty, tz, scale);
}
ec_effect_handle *ec_add_breath_effect_kind3(int lod, float x, float y, float z, float tx, float ty, float tz,
                                             float scale) {
  return point_breath(3, lod, x, y, z, tx, ty, tz, scale);
}
ec_effect_handle *ec_add_breath_effect_kind4(int lod, float x, float y, float z, float tx, float ty, float tz,
                                             float scale) {
  return point_breath(4, lod, x, y, z, tx, ty, tz, scale);
}
ec_effect_handle *ec_add_breath_effect_kind5(int lod, float x, float y, float z, float tx, float ty, float tz,
                                             float scale) {
  return point_breath(5, lod, x, y, z, tx, ty, tz, scale);
}
// The actor calls take the caster first and the target second, and a null for either gives null
// back.
ec_effect_handle *ec_add_actor_breath_effect_kind0(actor_record *caster, actor_record *target, int lod, float scale) {
  return actor_breath(0, caster, target, lod, scale);
}
ec_effect_handle *ec_add_actor_breath_effect_kind1(actor_record *caster, actor_record *target, int lod, float scale) {
  return actor_breath(1, caster, target, lod, scale);
}
ec_effect_handle *ec_add_actor_breath_effect_kind2(actor_record *caster, actor_record *target, int lod, float scale) {
  return actor_breath(2, caster, target, lod, scale);
}
ec_effect_handle *ec_add_actor_breath_effect_kind3(actor_record *caster, actor_record *target, int lod, float scale) {
  return actor_breath(3, caster, target, lod, scale);
}
ec_effect_handle *ec_add_actor_breath_effect_kind4(actor_record *caster, actor_record *target, int lod, float scale) {
  return actor_breath(4, caster, target, lod, scale);
}
ec_effect_handle *ec_add_actor_breath_effect_kind5(actor_record *caster, actor_record *target, int lod, float scale) {
  return actor_breath(5, caster, target, lod, scale);
}

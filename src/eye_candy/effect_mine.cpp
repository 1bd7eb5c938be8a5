// The mine effect and its creation calls. The constructor makes the whole burst; kinds 6 to 9
// fill the effect up to their count, the others count what they make, and the manager's first
// refusal ends a batch. The explosions share one sideways push among their smoke, and swap
// their small spawner for a wider one between the fire and the smoke. Main thread only; actor
// records are read under the caller's registry lock.
#include "eye_candy/effect_mine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "actors/actors.h"
#include "actors/skeletons.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {

constexpr double USEC_PER_SECOND = 1000000.0;
// The centre climbs a third of a unit a second.
constexpr double CLIMB_USEC_PER_UNIT = 3000000.0;
constexpr float EXPLOSION_SCALE[MINE_LAST_EXPLOSION + 1] = {0.75f, 1.25f, 2.0f};
// How far above the mine each kind's centre starts.
constexpr float LIFT[MINE_LAST_KIND + 1] = {0.0f, 0.0f, 0.0f, 1.25f, 0.05f, 0.05f, 1.6f, 1.0f, 1.8f, 0.0f};
// Kind 3's sparkles start this low below the mine, each the next this much higher, and settle
// this high above it.
constexpr float SPARKLE_START = -0.3f;
constexpr float SPARKLE_STEP = 0.05f;
constexpr float SPARKLE_REST = 0.4f;
// The fade begins 0.3 s before MINE_LIFETIME_USEC recalls the effect. Alpha then halves at each
// step, so a sparkle at 1.0 is dropped at the seventh, with 0.0078.
constexpr Usec SPARKLE_FADE_USEC = 4700000;
constexpr float FADED = 0.01f;
// Keeps a random draw of zero from multiplying alpha or velocity by exactly zero.
constexpr float SMALLEST_SHARE = 0.0001f;
// Kind 6's ring falls below this height before it goes, kind 9's column rises above this one.
constexpr float RING_FLOOR = -2.0f;
constexpr float COLUMN_TOP = 20.0f;
// The explosion's fire burns this long and is gone a second later; its smoke fades in this long.
constexpr float FIRE_BURNS = 1.5f;
// The fire's alpha is this minus its age: 1.0 at 1.5 s, which joins the starting alpha without a
// jump, and below FADED just after 2.49 s.
constexpr float FIRE_GONE = 2.5f;
constexpr float SMOKE_FADES_IN = 0.25f;

// max(floor, U^exponent).
float kept_share(float exponent) { return std::max(SMALLEST_SHARE, std::pow(random_unit(), exponent)); }

// The subtraction is done in Usec before narrowing to float, so a large clock value costs the age
// no precision.
float age_seconds(const Particle& p) {
  return static_cast<float>(static_cast<double>(get_time() - p.born) / USEC_PER_SECOND);
}

}  // namespace

// Looks the kind up in a table: type 7 gives 6 and type 10 gives 9. Callers must test for a
// negative result before they cast the kind to unsigned.
int mine_kind_of_type(int mine_type) {
  // Types 0 to 5 show kinds 0 to 5; type 6 is not used; 7 to 10 show kinds 6 to 9.
  static constexpr int KIND_OF_TYPE[] = {0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9};
  if (mine_type < 0 || mine_type >= static_cast<int>(std::size(KIND_OF_TYPE))) return -1;
  return KIND_OF_TYPE[mine_type];
}

// Order matters here: base, LOD and the lifted centre must be set before the first particle is
// made, and each case sets mover and spawner before it uses them. The particles hold the mover as
// a raw pointer, so it has to stay in place while they live. The ground height is taken before the
// lift.
MineEffect::MineEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint32_t kind,
                       uint16_t level_of_detail)
    : center(*position), mine_kind(kind), ground(position->y) {
  base = manager;
  dead = dead_flag;
  pos = position;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  // Must come before LIFT is read, which has entries for kinds 0 to 9 only; a larger kind would
  // also land in the default case below.
  if (mine_kind > MINE_LAST_KIND) return;
  center.y += LIFT[mine_kind];
  // All counts below are multiples of the level. At level 0 they are zero, so no particle is built
  // and the division by the level in MineParticle is never reached.
  const size_t L = LOD;
  // Makes one particle of kinds 3 to 9; false when refused.
  auto add = [&](const Vec3& at, const Vec3& velocity, int texture, float size, float alpha, float r, float g,
                 float b) -> MineParticle* {
    auto* p = new MineParticle(this, mover.get(), at, velocity, texture, size, alpha, r, g, b, LOD,
                               static_cast<int>(mine_kind));
    // A refused particle is deleted at once, so nullptr is returned in its place and p must not be
    // touched after a refusal.
    return base->push_back_particle(p) ? p : nullptr;
  };
  auto at = [this] { return center + spawner->next_position(); };
  // Kinds 6 to 9 fill the effect up to the count.
  auto fill = [this](size_t count, auto make_one) {
    // This ends because each particle the manager takes joins the effect's list; a refusal ends it
    // early.
    while (particles.size() < count)
      if (!make_one()) return;
  };

  switch (mine_kind) {
    case 0:
    case 1:
    case 2:
      mover = std::make_unique<ParticleMover>(this);
      spawner = std::make_unique<FilledSphereSpawner>(0.1f);
      explode(EXPLOSION_SCALE[mine_kind]);
      break;
    case 3: {
      // The plain pointer is kept for the set_orbit calls below; mover owns the object.
      auto* orbital = new OrbitalMover(this, center);
      mover.reset(orbital);
      // Never asked for a position: the sparkles stand in a column and the orbits place them.
      spawner = std::make_unique<HollowSphereSpawner>(1.25f);
      // Heights are counted from the ground, not from the lifted centre. At level 1 the hundred
      // sparkles stand from 0.3 below the ground to 4.65 above it (99 * 0.05 - 0.3), and step()
      // then gathers them.
      for (size_t j = 0; j < 100 * L; ++j) {
        const Vec3 start(center.x, ground + SPARKLE_STEP * static_cast<float>(j) + SPARKLE_START, center.z);
        const Vec3 v = with_length(random_direction(1.0f), 8.0f * random_unit());
        MineParticle* p = add(start, v, 6, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f);
        // Only a particle the manager took may be given an orbit.
        if (!p) break;
        orbital->set_orbit(p, OrbitalMover::Orbit{static_cast<float>(j), 10.0f, 0.45f, 10.0f});
      }
      break;
    }
    case 4:
    case 5: {
      mover = std::make_unique<SimpleGravityMover>(this);
      spawner = std::make_unique<HollowSphereSpawner>(0.1f);
      // The green share is all that sets kinds 4 and 5 apart.
      const float green = mine_kind == 4 ? 0.3f : 0.5f;
      for (size_t i = 0; i < 10 * L; ++i)
        if (!add(at(), Vec3(0.0f, 5.0f, 0.0f), 5, 0.75f, 0.6f, 0.4f, green, 0.3f)) break;
      break;
    }
    case 6:
      mover = std::make_unique<SimpleGravityMover>(this);
      spawner = std::make_unique<HollowDiscSpawner>(0.3f);
      fill(50 * L, [&] {
        // The position is taken in its own statement because C++ leaves the order of evaluating
        // arguments open, and with it the order of the random draws.
        const Vec3 p = at();
        return add(p, with_length(random_direction(1.0f), 0.2), 4, 0.3f, 1.0f, 0.8f, 0.35f, 0.7f) != nullptr;
      });
      break;
    case 7:
      // Takes the address of center, not a copy, so the pull follows the centre as step() moves
      // it.
      mover = std::make_unique<GravityMover>(this, &center, 8e9f);
      spawner = std::make_unique<FilledSphereSpawner>(0.5f);
      fill(100 * L, [&] {
        const Vec3 p = at();
        return add(p, with_length(random_direction(1.0f), 0.9), 5, 0.5f, 0.5f, 0.8f, 0.35f, 0.7f) != nullptr;
      });
      break;
    case 8:
      mover = std::make_unique<ParticleMover>(this);
      spawner = std::make_unique<HollowDiscSpawner>(0.3f);
      fill(200 * L, [&] {
        const Vec3 p = at();
        Vec3 v = with_length(random_direction(1.0f), 0.2);
        // Replaces the random vertical part, so no spark starts downwards: sideways speed is at
        // most 0.2, upward speed up to 1.8.
        v.y = 1.8f * random_unit();
        return add(p, v, 4, 1.2f, 1.0f, 3.0f, 3.0f, 3.0f) != nullptr;
      });
      break;
    // Only kind 9 gets here, as larger kinds have already returned.
    default:
      mover = std::make_unique<ParticleMover>(this);
      spawner = std::make_unique<FilledSphereSpawner>(0.1f);
      fill(150 * L, [&] {
        const Vec3 p = at();
        Vec3 v = random_direction(0.5f);
        v.y = 0.2f;
        return add(p, v, 4, 0.2f, 1.0f, 3.0f, 3.0f, 3.0f) != nullptr;
      });
      break;
  }
}

// Needs mover and the small spawner in place. The scale multiplies the particle counts directly,
// but the fire's speed and the smoke's starting radius only by its square root, so a bigger blast
// grows denser faster than it grows wide.
void MineEffect::explode(float scale) {
  const float r = std::sqrt(scale);
  const Vec3 w = random_direction(1.0f);
  // One horizontal drift for all the smoke.
  const Vec3 push = with_length(w, 0.25);
  const Vec3 sideways(push.x, 0.0f, push.z);

  // At level 1 the three scales give 75, 125 and 200 fire particles, and below 24, 40 and 64 of
  // smoke. A fractional count is rounded up by the loop.
  const double fire_count = 100.0 * LOD * scale;
  for (int i = 1; fire_count > i - 1; ++i) {
    const Vec3 o = spawner->next_position();
    Vec3 at = center + o;
    at.y -= 0.1f;
    // The speed grows with the distance from the centre, so the ball swells outwards. The absolute
    // value turns the lower half upwards too: at scale 2 an offset of (0.05, -0.04, 0) gives about
    // (0.71, 1.70, 0).
    const Vec3 v(10.0f * o.x * r, 3.0f * std::fabs(10.0f * o.y * r), 10.0f * o.z * r);
    const float green = 0.75f * random_unit();
    if (!base->push_back_particle(
            new MineParticleFire(this, mover.get(), at, v, 1, 0.5f, 1.0f, 1.0f, green, 0.0f, LOD)))
      break;
  }

  spawner = std::make_unique<FilledSphereSpawner>(0.5f * r);
  const double smoke_count = 32.0 * LOD * scale;
  for (int i = 1; smoke_count > i - 1; ++i) {
    const Vec3 at = center + spawner->next_position();
    const float g = 0.5f * random_unit();
    const Vec3 v = random_direction(1.0f);
    const Vec3 k = with_length(v, scale * 0.25);
    // Smoke rises as well, whatever the sign drawn, at six times the vertical part; the shared
    // drift is added after that and has no height.
    Vec3 velocity(k.x, 6.0f * std::fabs(k.y), k.z);
    velocity += sideways;
    const float size = 3.0f + 3.0f * scale * random_unit();
    if (!base->push_back_particle(
            new MineParticleSmoke(this, mover.get(), at, velocity, 4, size, 0.0f, g, g, g, LOD)))
      break;
  }
}

// Sideways the centre is read afresh from the position, but its height is only added to, which
// keeps the kind's lift. Over the five seconds of the effect it climbs about 1.67.
bool MineEffect::step(Usec usec) {
  if (particles.empty()) return false;
  center.x = pos->x;
  center.z = pos->z;
  center.y = static_cast<float>(center.y + static_cast<double>(usec) / CLIMB_USEC_PER_UNIT);
  return true;
}

// The size falls as the level rises, to make up for fewer particles: with a factor of 0.3 it is
// 0.15 to 0.45 at level 10 and 0.3 to 0.9 at level 5. The level must not be zero.
MineParticle::MineParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                           TextureKind texture_kind_, float size_factor, float alpha_, float red, float green,
                           float blue, uint16_t level_, int mine_kind_)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>((random_unit() + 0.5) * size_factor * 10.0 / level_)),
      texture_kind(texture_kind_),
      level(level_),
      mine_kind(mine_kind_) {
  set_colour(*this, red, green, blue, alpha_);
  set_flare(*this, 5.0f, 0.1f, 3.0f);
  state = 0;
}

// Returning false ends the particle. Fixed factors such as 0.85 act once per call, while those
// built from t follow the length of the step.
bool MineParticle::step(Usec usec) {
  if (effect->recall) return false;
  const Usec a = get_time() - born;
  const float t = usec_to_seconds(usec);
  switch (mine_kind) {
    case 0:
    case 1:
    case 2:
      if (alpha < FADED) return false;
      velocity = velocity * 0.5f;
      if (a > 500000) alpha *= 0.8f;
      return true;
    case 3: {
      const double age = static_cast<double>(a);
      // Each channel swings between 0.4 and 1.0 at its own pace, in about 3.3, 6.1 and 4.9
      // seconds. The colour depends on age alone, so sparkles born together change together.
      color[0] = static_cast<float>(0.7 + 0.3 * std::sin(age / 530000.0));
      color[1] = static_cast<float>(0.7 + 0.3 * std::sin(age / 970000.0 + 1.3));
      color[2] = static_cast<float>(0.7 + 0.3 * std::sin(age / 780000.0 + 1.9));
      // Drawn to rest above the mine's own height, so that on a hill they stay above ground.
      const float rest = static_cast<const MineEffect*>(effect)->ground + SPARKLE_REST;
      // Covers a fifth of the remaining height each step: from 4.65 above the ground to 3.8, then
      // 3.12.
      pos.y += (rest - pos.y) * 0.2f;
      if (a > SPARKLE_FADE_USEC) alpha *= 0.5f;
      return alpha >= FADED;
    }
    case 4:
    case 5:
      if (a >= 700000) {
        // Halves alpha each second. From 0.6 it is still about 0.03 at five seconds, so the recall
        // ends these puffs before the fade does.
        alpha *= std::exp2(-t);
        return alpha >= FADED;
      }
      velocity = velocity * 0.85f;
      return true;
    case 6: return pos.y >= RING_FLOOR;
    case 7:
      if (a < 650000) return true;
      if (alpha < 0.03f) return false;
      // U^(6t) shrinks alpha by a random share whose logarithm averages -6 per second, whatever
      // the step length. From 0.5 down to 0.03 takes about half a second, and the particles go out
      // at different moments.
      alpha *= kept_share(6.0f * t);
      return true;
    case 8:
      if (alpha < FADED) return false;
      alpha *= kept_share(t);
      size *= 0.95f;
      return true;
    case 9:
      // Height or the recall ends this kind; the fade below only dims it. The rise gains 15% a
      // step, so 0.2 becomes about 0.81 after ten steps, while the sideways drift dies away.
      if (pos.y > COLUMN_TOP) return false;
      velocity.x = static_cast<float>(velocity.x * 0.82);
      velocity.y = static_cast<float>(velocity.y * 1.15);
      velocity.z = static_cast<float>(velocity.z * 0.82);
      alpha *= kept_share(t);
      return true;
    default: return true;
  }
}

// The light follows alpha and size, so it fades with the particle; kinds 6, 7 and 9 shed none.
float MineParticle::light_strength() {
  if (mine_kind >= 3 && mine_kind <= 5) return alpha * size / 1500.0f;
  if (mine_kind == 8) return alpha * size / 1000.0f;
  return 0.0f;
}

float MineParticle::burn_amount() {
  if (mine_kind >= 3 && mine_kind <= 5) return 1.0f;
  if (mine_kind >= 0 && mine_kind <= static_cast<int>(MINE_LAST_EXPLOSION)) return state == 0 ? 1.0f : 0.0f;
  return 0.0f;
}

MineParticleFire::MineParticleFire(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                   const Vec3& velocity_, TextureKind texture_kind_, float size_, float alpha_,
                                   float red, float green, float blue, uint16_t level_)
    : ParticleKind(effect_, mover_, position, velocity_, size_), texture_kind(texture_kind_), level(level_) {
  set_colour(*this, red, green, blue, alpha_);
  set_flare(*this, 5.0f, 0.5f, 0.01f);
  state = 0;
}

bool MineParticleFire::step(Usec usec) {
  const float c = std::pow(random_unit(), 2.0f * usec_to_seconds(usec));
  const float s = age_seconds(*this);
  // Alpha is set from the age, not multiplied, so the fade is the same at any step rate: 0.5 at
  // two seconds.
  if (s > FIRE_BURNS) alpha = FIRE_GONE - s;
  if (alpha < FADED) return false;
  velocity = velocity * std::max(SMALLEST_SHARE, c);
  return true;
}

MineParticleSmoke::MineParticleSmoke(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                     const Vec3& velocity_, TextureKind texture_kind_, float size_, float alpha_,
                                     float red, float green, float blue, uint16_t level_)
    : ParticleKind(effect_, mover_, position, velocity_, size_), texture_kind(texture_kind_), level(level_) {
  set_colour(*this, red, green, blue, alpha_);
  set_flare(*this, 1.0f, 1.0f, 100.0f);
  state = 0;
}

bool MineParticleSmoke::step(Usec usec) {
  if (state == 1) {
    // The square root halves the exponent, so smoke fades half as fast as a plain kept_share of
    // the same step would make it.
    alpha *= std::sqrt(kept_share(usec_to_seconds(usec)));
    return alpha >= FADED;
  }
  const float s = age_seconds(*this);
  // Reaches only about 0.03 before the jump. Alpha starts at zero, so this state must not test
  // against FADED, or the smoke would vanish at its first step.
  alpha = 0.125f * s;
  if (s > SMOKE_FADES_IN) {
    state = 1;
    alpha = 0.375f * random_unit();
  }
  return true;
}

}  // namespace ec

// ---- creation calls ----

namespace {

// The effect keeps the addresses of the handle's own flag and position, so it is built from the
// handle passed in. The kind must already be checked as not negative.
ec_effect_handle* start_mine(const ec::Vec3& at, int kind, int level_of_detail) {
  return ec_start_effect(at, [&](ec_effect_handle& h) {
    return new ec::MineEffect(&ec_manager, &h.dead, &h.position, static_cast<uint32_t>(kind),
                              static_cast<uint16_t>(level_of_detail));
  });
}

int kind_for_call(const char* call, int mine_type) {
  const int kind = ec::mine_kind_of_type(mine_type);
  if (kind < 0) LOG_ERROR("%s: mine type %d shows no effect", call, mine_type);
  return kind;
}

}  // namespace

// The type is checked before the range, so a wrong type is logged even for a mine out of view.
// Both refusals return nullptr.
ec_effect_handle* ec_add_mine_effect(int mine_type, int lod, float x, float y, float z) {
  const int kind = kind_for_call("ec_add_mine_effect", mine_type);
  if (kind < 0 || !ec_in_camera_range(EC_SPAN_SHORT_BURST, x, y, z)) return nullptr;
  return start_mine(ec_point_e(x, y, z), kind, lod);
}

ec_effect_handle* ec_add_actor_mine_effect(actor_record* actor, int mine_type, int lod) {
  if (!actor) return nullptr;
  const int kind = kind_for_call("ec_add_actor_mine_effect", mine_type);
  if (kind < 0 || !ec_actor_in_camera_range(actor, EC_SPAN_SHORT_BURST)) return nullptr;
  // Made only after every check has passed, so no refusal leaves a handle behind.
  ec_effect_handle* h = ec_new_bone_anchored_handle(actor, BONE_ROLE_HEAD);
  // Under the head, on the ground of the actor's cell.
  h->position.y = ec_point_ground(actor).y;
  // Must follow the change of height: the constructor copies its centre and ground from the
  // position.
  return ec_finish_effect(h, [&](ec_effect_handle& handle) {
    return new ec::MineEffect(&ec_manager, &handle.dead, &handle.position, static_cast<uint32_t>(kind),
                              static_cast<uint16_t>(lod));
  });
}

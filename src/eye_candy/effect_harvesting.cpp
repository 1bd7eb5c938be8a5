// The harvesting effect and its creation calls. The constructor makes every particle in
// batches: a "held" batch fills the effect up to a total (so a second held batch adds only
// what the first left), a "made" batch counts its own particles; a refusal by the manager ends
// a batch but the next one still starts, so kind 5's core and kind 6's glows are offered
// whatever happened to their sparks. Afterwards the centre follows the effect sideways and
// climbs slowly (kind 4: wanders with its drift), and each particle fades by its kind's rule.
// Main thread only; actor records are read under the caller's registry lock.
#include "eye_candy/effect_harvesting.h"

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
// How far above the given point each kind's centre starts: kind 1's chunks fall from high up.
constexpr float CENTRE_LIFT[HARVESTING_RING_KIND + 1] = {0.5f, 15.0f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f};
// Compared with alpha itself in the fades of kinds 0, 2, 3, 6 and 7. Kind 5 has its own limit,
// SPARK_FADED.
constexpr float FADED = 0.01f;
// Floor of kept_share. It keeps the share above zero even when the random number is 0, which
// matters because kind 2 divides its size by that share.
constexpr float SMALLEST_SHARE = 0.0001f;
// Kind 1's chunks are gone once they have fallen this far.
constexpr float CHUNK_FLOOR = -2.0f;
// Kind 4's motes live at least this long, and at most this much longer.
constexpr float MOTE_LIFE = 2.5f;
// Multiplied by a fresh random number in each step, so a mote's real end usually comes well before
// the sum of the two constants, 6.25 s.
constexpr float MOTE_EXTRA_LIFE = 3.75f;
// Kind 5's sparks hold still this long before they fade.
constexpr Usec SPARK_HOLD_USEC = 220000;
// Reached by halving six times a second: a spark starting at alpha 0.75 needs about 0.87 s after
// its hold, the core starting at 1 about 0.94 s.
constexpr float SPARK_FADED = 0.02f;
// Kind 6's glows grow this long, one unit every GLOW_USEC_PER_UNIT.
constexpr Usec GLOW_GROWTH_USEC = 699999;
// At the end of the growth a glow is 699999 / 45000, about 15.6 units large.
constexpr double GLOW_USEC_PER_UNIT = 45000.0;

// unit(d): a random direction of length d.
Vec3 unit(double length) { return with_length(random_direction(1.0f), length); }

// max(floor, U^exponent): the share of alpha a fading particle keeps this step.
float kept_share(float exponent) { return std::max(SMALLEST_SHARE, std::pow(random_unit(), exponent)); }

}  // namespace

// One-point constructor. A kind outside 0 to 6 leaves before make_particles, so spawner and mover
// stay null and the first step finds no particles and ends the effect.
HarvestingEffect::HarvestingEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int kind,
                                   uint16_t level_of_detail)
    : harvesting_kind(kind) {
  // base has to be set before start, which reads the current level of detail through it, and
  // center before start adds the lift.
  base = manager;
  dead = dead_flag;
  center = *position;
  start(position, kind, level_of_detail);
  if (kind < 0 || kind > HARVESTING_LAST_POINT_KIND) return;
  make_particles();
}

HarvestingEffect::HarvestingEffect(EffectManager* manager, bool* dead_flag, Vec3* position,
                                   const Vec3* second_position, int kind, uint16_t level_of_detail)
    : harvesting_kind(kind) {
  base = manager;
  dead = dead_flag;
  // The midpoint decides where the ring's particles appear: hands at x 2 and x 4 give a ring
  // around x 3. The second point is not kept.
  center = Vec3((position->x + second_position->x) / 2.0f, (position->y + second_position->y) / 2.0f,
                (position->z + second_position->z) / 2.0f);
  start(position, kind, level_of_detail);
  if (kind != HARVESTING_RING_KIND) return;
  make_particles();
}

// Shared by both constructors and called before either checks the kind, so the index into
// CENTRE_LIFT is guarded here. The lift goes into center alone; the caller's point stays as it is.
void HarvestingEffect::start(Vec3* position, int kind, uint16_t level_of_detail) {
  pos = position;
  if (kind >= 0 && kind <= HARVESTING_RING_KIND) center.y += CENTRE_LIFT[kind];
  // Particle counts and sizes follow the level the manager has in force now, not the one the
  // caller wished for, which is merely noted in desired_LOD.
  LOD = base->last_forced_LOD;
  desired_LOD = level_of_detail;
}

bool HarvestingEffect::add(const Vec3& position, const Vec3& velocity, int texture_kind, float size_factor,
                           float alpha, float red, float green, float blue, uint16_t state) {
  // The particle gets a bare pointer to the mover, which the effect owns, so the mover must stay
  // in place as long as particles use it.
  auto* p = new HarvestingParticle(this, mover.get(), position, velocity, texture_kind, size_factor, alpha, red, green,
                                   blue, LOD, harvesting_kind);
  // Has to stand between the two calls: the particle's constructor sets state to 0, and after a
  // refusal by push_back_particle the particle may no longer be touched.
  p->state = state;
  return base->push_back_particle(p);
}

// Each kind sets up its spawner and mover before its first batch, since add and the position
// helper use them. At level 0 the batches are empty, but kinds 5 and 6 still offer their core or
// glows.
void HarvestingEffect::make_particles() {
  const size_t L = LOD;
  // A made batch: `count` particles or until refused.
  auto made = [](size_t count, auto make_one) {
    for (size_t i = 0; i < count; ++i)
      if (!make_one()) return;
  };
  // A held batch: until the effect holds `total` or a particle is refused.
  auto held = [this](size_t total, auto make_one) {
    // The loop counts what the effect holds, so it relies on an accepted particle joining
    // particles. For kind 0 at level 10 the first batch stops at 500 and the second adds 500 more
    // to reach 1000; had the first stopped at 300, the second would try for 700.
    while (particles.size() < total)
      if (!make_one()) return;
  };
  auto at = [this] { return center + spawner->next_position(); };

  switch (harvesting_kind) {
    case 0: {
      spawner = std::make_unique<FilledSphereSpawner>(0.9f);
      mover = std::make_unique<GravityMover>(this, &center, 8e9f);
      held(50 * L, [&] {
        // The position is drawn into a local first because C++ leaves the order in which arguments
        // are evaluated open. Named locals fix the order of the random draws here and in the other
        // batches.
        const Vec3 p = at();
        return add(p, unit(0.8), 1, 5.25f, 0.5f, 0.6f, 0.7f, 0.2f);
      });
      // The dust carries state 1, which burns() reads: the yellow-green batch burns and gives
      // light, the dust does not. Both fade by the same rule.
      held(100 * L, [&] {
        const Vec3 p = at();
        const Vec3 v = unit(1.5);
        const float alpha = 0.5f + 0.4f * random_unit();
        return add(p, v, 7, 4.5f, alpha, 0.7f, 0.6f, 0.5f, 1);
      });
      break;
    }
    case 1: {
      spawner = std::make_unique<FilledSphereSpawner>(1.0f);
      mover = std::make_unique<ParticleMover>(this);
      // Stretches the sphere eight times in height, giving a tall column. With the centre 15 above
      // the given point, chunks start roughly 7 to 23 above it and so come down one after another
      // instead of together.
      auto chunk_at = [&] {
        Vec3 o = spawner->next_position();
        o.y *= 8.0f;
        return center + o;
      };
      // The random part has length 0.2, so its height lies within 0.2 either way. Tripled and
      // lowered by 9, the vertical speed is between -9.6 and -8.4, while the sideways drift stays
      // small.
      auto falling = [] {
        Vec3 v = unit(0.2);
        v.y = 3.0f * v.y - 9.0f;
        return v;
      };
      held(50 * L, [&] {
        const Vec3 p = chunk_at();
        const Vec3 v = falling();
        const float size = 8.0f + 12.0f * random_unit();
        // Each channel adds at most 0.1 of its own to this shared value, so the tint stays slight:
        // with a at 0.3 the channels lie between 0.3 and 0.4.
        const float a = 0.4f * random_unit();  // one grey for the three channels
        const float r = a + 0.1f * random_unit();
        const float g = a + 0.1f * random_unit();
        const float b = a + 0.1f * random_unit();
        return add(p, v, 4, size, 1.0f, r, g, b);
      });
      // Smaller, partly transparent pieces in the same column. They keep state 0 like the large
      // ones, as kind 1 ends its particles by height alone.
      held(100 * L, [&] {
        const Vec3 p = chunk_at();
        const Vec3 v = falling();
        const float size = 3.0f + 6.0f * random_unit();
        const float alpha = 0.4f + 0.4f * random_unit();
        const float r = 0.2f + 0.2f * random_unit();
        const float g = 0.2f + 0.2f * random_unit();
        const float b = 0.2f + 0.2f * random_unit();
        return add(p, v, 7, size, alpha, r, g, b);
      });
      break;
    }
    case 2: {
      spawner = std::make_unique<HollowDiscSpawner>(0.1f);
      mover = std::make_unique<SpiralMover>(this, &center, 18.0f, 11.0f);
      held(100 * L, [&] {
        const Vec3 p = at();
        Vec3 v = random_direction(0.3f);
        // Tripling stretches the vertical spread and the 1.4 shifts it upward, so the sparks rise
        // while the mover turns them about the centre.
        v.y = 3.0f * v.y + 1.4f;
        const float g = 0.5f + 0.5f * random_unit();
        return add(p, v, 5, 3.0f, 0.2f, 1.0f, g, 0.5f);
      });
      break;
    }
    case 3: {
      spawner = std::make_unique<FilledDiscSpawner>(0.5f);
      mover = std::make_unique<ParticleMover>(this);
      held(100 * L, [&] {
        Vec3 p = at();
        const float a = 2.0f * random_unit();
        const float b = 2.0f * random_unit();
        const float c = 2.0f * random_unit();
        // A product of three numbers between 0 and 2 averages 1 but can come near 8, so about two
        // thirds of the sparkles stay within one unit of the disc and a few sit far above it.
        p.y += a * b * c;
        const float size = 2.0f + random_unit();
        const float r = random_unit();
        const float g = random_unit();
        const float bl = random_unit();
        return add(p, Vec3(), 3, size, 1.0f, r, g, bl);
      });
      break;
    }
    case 4: {
      spawner = std::make_unique<FilledSphereSpawner>(0.75f);
      mover = std::make_unique<GravityMover>(this, &center, 8e9f);
      drift = random_direction(1.0f);
      // Flattened so that the motes set out sideways; step gives the drift a height once the
      // effect is older than a second.
      drift.y = 0.0f;
      held(4 * L, [&] {
        // Starting one drift behind the centre matches step, which puts the centre at the anchor
        // plus drift times (age - 1 s), that is, minus one drift at age 0.
        const Vec3 p = at() - drift;
        Vec3 v = unit(0.75);
        const float dx = drift.x * random_unit();
        const float dz = drift.z * random_unit();
        // A random part of the drift, drawn separately for x and z, makes the motes lean the way
        // the centre will travel without moving in step with each other.
        v += Vec3(dx, 0.0f, dz);
        const float size = 0.5f + 0.25f * random_unit();
        return add(p, v, 5, size, 1.0f, 0.9f, 0.7f, 0.3f);
      });
      break;
    }
    case 5:
    case 6: {
      // The two kinds share the spawner and the spark batch; this flag picks the mover, the
      // sparks' size and alpha, and what stands in the middle.
      const bool core = harvesting_kind == 5;
      spawner = std::make_unique<HollowSphereSpawner>(0.3f);
      if (core)
        mover = std::make_unique<GravityMover>(this, &center, 2e10f);
      else
        mover = std::make_unique<ParticleMover>(this);
      made(60 * L, [&] {
        const Vec3 o = spawner->next_position();
        const float r = 0.7f + 0.3f * random_unit();
        const float g = 0.5f + 0.3f * random_unit();
        const float b = 0.3f + 0.3f * random_unit();
        // The offset serves twice: it places the spark and, divided by ten, sends it slowly
        // outward along the same line. An offset of 0.3 gives a speed of 0.03, which kind 5's
        // mover then works against.
        return add(center + o, o / 10.0f, 1, core ? 1.05f : 0.75f, core ? 0.75f : 0.05f, r, g, b, 1);
      });
      // The middle particles keep state 0 and the sparks have 1. For kind 5 that makes the core
      // alone burn; for kind 6 it lets step grow the glows and leave the sparks' size alone.
      if (core) {
        add(center, Vec3(), 3, 8.0f, 1.0f, 0.8f, 0.7f, 0.3f);
      } else if (add(center, Vec3(0.0f, 0.01f, 0.0f), 6, 7.5f, 1.0f, 1.0f, 1.0f, 1.0f)) {
        add(center, Vec3(0.0f, 0.01f, 0.0f), 6, 7.5f, 1.0f, 1.0f, 1.0f, 1.0f);
      }
      break;
    }
    case HARVESTING_RING_KIND: {
      spawner = std::make_unique<FilledSphereSpawner>(0.05f);
      mover = std::make_unique<ParticleMover>(this);
      held(32 * L, [&] {
        const Vec3 p = at();
        Vec3 v = unit(1.0);
        // Flattening after the length is set leaves uneven speeds: a direction of (0.6, 0.8, 0)
        // keeps 0.6, so puffs sent steeply up or down spread more slowly than level ones.
        v.y = 0.0f;
        return add(p, v, 1, 1.25f, 1.0f, 0.5f, 0.5f, 0.5f);
      });
      break;
    }
    default: break;
  }
}

// Ends the effect once its last particle is gone, and at once for an effect that never had any.
// Otherwise it moves only the centre; particles change in their own step.
bool HarvestingEffect::step(Usec usec) {
  if (particles.empty()) return false;
  center.x = pos->x;
  center.z = pos->z;
  if (harvesting_kind != 4) {
    // The height is carried on from the last step and not reread from the anchor, so vertical
    // movement of the anchor has no effect here. A step of 30000 microseconds adds 0.01.
    center.y = static_cast<float>(center.y + static_cast<double>(usec) / CLIMB_USEC_PER_UNIT);
    return true;
  }
  const float s = static_cast<float>(static_cast<double>(get_time() - born) / USEC_PER_SECOND);
  // Redrawn in each step after the first second, so the centre's height jumps about. The offset
  // grows with age: at 3 s it lies between 0 and 2.5 above the anchor.
  if (s > 1.0f) drift.y = 1.25f * random_unit();
  // Starts afresh from the anchor each time, so the drift gives an offset for the present age and
  // does not add up from step to step.
  center = *pos;
  center += drift * (s - 1.0f);
  return true;
}

// The size shrinks as the level, and with it the number of particles, rises: the factor 15 /
// (level + 5) is 1.5 at level 5 and 1 at level 10. At level 10 a size factor of 4 gives sizes from
// 2 to 6.
HarvestingParticle::HarvestingParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                       const Vec3& velocity_, TextureKind texture_kind_, float size_factor,
                                       float alpha_, float red, float green, float blue, uint16_t level_,
                                       int harvesting_kind_)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>((0.5 + random_unit()) * size_factor * 15.0 / (level_ + 5))),
      texture_kind(texture_kind_),
      level(level_),
      harvesting_kind(harvesting_kind_) {
  set_colour(*this, red, green, blue, alpha_);
  set_flare(*this, 5.0f, 0.1f, 3.0f);
  state = 0;
}

bool HarvestingParticle::step(Usec usec) {
  // Tested before the kinds' own rules, so a recall ends particles that would otherwise go on,
  // such as the glows of kind 6.
  if (effect->recall) return false;
  const float dt = usec_to_seconds(usec);
  const Usec age = get_time() - born;
  switch (harvesting_kind) {
    case 0:
    case 7:
      if (alpha < FADED) return false;
      // The random exponent rule makes alpha fall by a factor of about e squared a second on
      // average, however the time is cut into steps. From 0.5 down to 0.01 takes about two
      // seconds.
      alpha *= kept_share(2.0f * dt);
      if (harvesting_kind == 7) {
        // The ring slows as it spreads and sinks ever faster.
        const float s = static_cast<float>(static_cast<double>(age) / USEC_PER_SECOND);
        // The factor is applied to the velocity already slowed by earlier steps. At an age of one
        // second it is 0.5, so that step halves what is left.
        const float f = 1.0f / (s + 1.0f);
        velocity.x *= f;
        velocity.z *= f;
        // Set from the age and not added up, so the sinking speed is 0.25 after one second and 0.5
        // after two.
        velocity.y = -0.25f * s;
      }
      return true;
    // Compares the particle's own height, not its distance from the centre, so chunks of an effect
    // placed higher live longer. Alpha plays no part.
    case 1: return pos.y >= CHUNK_FLOOR;
    case 2: {
      if (alpha < FADED) return false;
      // One draw serves both changes, so a spark grows as it pales: a share of 0.8 takes size 4 to
      // 5 and alpha 0.2 to 0.16. Growth stops once the size has reached 10.
      const float y = kept_share(3.0f * dt);
      if (size < 10.0f) size /= y;
      alpha *= y;
      return true;
    }
    case 3:
      if (alpha < FADED) return false;
      // Half the fading rate of kind 0: from alpha 1 a sparkle needs about 4.6 s on average to
      // drop below 0.01, close to the effect's recall at 5 s.
      alpha *= kept_share(dt);
      return true;
    case 4: {
      size = 0.5f + 0.5f * random_unit();  // a flicker
      const float s = static_cast<float>(static_cast<double>(age) / USEC_PER_SECOND);
      if (s <= MOTE_LIFE) return true;
      // The limit is drawn anew in each step, so the chance of ending rises with age: at 3 s it is
      // 0.5 / 3.75, about 13 percent for each step.
      return s <= MOTE_LIFE + MOTE_EXTRA_LIFE * random_unit();
    }
    case 5:
      if (age <= SPARK_HOLD_USEC) return true;
      // No random part here, so the sparks of one burst fade together.
      alpha *= std::exp2(-6.0f * dt);
      return alpha >= SPARK_FADED;
    case 6: {
      const double t = static_cast<double>(age);
      // The three channels swing between 0.4 and 1 at different speeds, so the mixture keeps
      // changing. This replaces the colours given at creation, for the sparks as well as the
      // glows.
      color[0] = static_cast<float>(0.7 + 0.3 * std::sin(t / 530000.0));
      color[1] = static_cast<float>(0.7 + 0.3 * std::sin(t / 970000.0 + 1.3));
      color[2] = static_cast<float>(0.7 + 0.3 * std::sin(t / 780000.0 + 1.9));
      if (age <= GLOW_GROWTH_USEC) {
        // Grows from nothing by age, replacing the random size from the constructor: 10 units at
        // 450000 microseconds.
        if (state == 0) size = static_cast<float>(t / GLOW_USEC_PER_UNIT);
        return true;
      }
      // Halves alpha and size every two seconds. From alpha 1 it would take over 13 s to reach the
      // limit, so the recall after five seconds is what ends the glows.
      const float f = std::exp2(-0.5f * dt);
      alpha *= f;
      size *= f;
      return alpha >= FADED;
    }
    default: return true;
  }
}

}  // namespace ec

// ---- creation calls ----

namespace {

// The effect keeps pointers to the handle's dead flag and position, so the handle has to outlive
// it. Nothing ties this handle to an actor.
ec_effect_handle* start_harvesting(const ec::Vec3& at, int kind, int level_of_detail) {
  return ec_start_effect(at, [&](ec_effect_handle& h) {
    return new ec::HarvestingEffect(&ec_manager, &h.dead, &h.position, kind, static_cast<uint16_t>(level_of_detail));
  });
}

// Returns null when the point is out of camera range, tested before anything is made.
ec_effect_handle* point_harvesting(int kind, int level_of_detail, float x, float y, float z) {
  if (!ec_in_camera_range(EC_SPAN_SHORT_BURST, x, y, z)) return nullptr;
  return start_harvesting(ec_point_e(x, y, z), kind, level_of_detail);
}

bool actor_in_range(const actor_record* actor) { return ec_actor_in_camera_range(actor, EC_SPAN_SHORT_BURST); }

// Kinds 0 to 3 on the ground under the actor, where they stay.
ec_effect_handle* ground_harvesting(actor_record* actor, int kind, int level_of_detail) {
  if (!actor_in_range(actor)) return nullptr;
  return start_harvesting(ec_point_ground(actor), kind, level_of_detail);
}

// Kinds 4 to 6 at a bone of the actor, which they follow.
ec_effect_handle* bone_harvesting(actor_record* actor, int kind, int level_of_detail, int role) {
  if (!actor_in_range(actor)) return nullptr;
  return ec_finish_effect(ec_new_bone_anchored_handle(actor, role), [&](ec_effect_handle& h) {
    return new ec::HarvestingEffect(&ec_manager, &h.dead, &h.position, kind, static_cast<uint16_t>(level_of_detail));
  });
}

}  // namespace

// The point calls cover kinds 0 to 6. Kind 7 has none, as it needs two points.
ec_effect_handle* ec_add_harvesting_effect_kind0(int lod, float x, float y, float z) {
  return point_harvesting(0, lod, x, y, z);
}
ec_effect_handle* ec_add_harvesting_effect_kind1(int lod, float x, float y, float z) {
  return point_harvesting(1, lod, x, y, z);
}
ec_effect_handle* ec_add_harvesting_effect_kind2(int lod, float x, float y, float z) {
  return point_harvesting(2, lod, x, y, z);
}
ec_effect_handle* ec_add_harvesting_effect_kind3(int lod, float x, float y, float z) {
  return point_harvesting(3, lod, x, y, z);
}
ec_effect_handle* ec_add_harvesting_effect_kind4(int lod, float x, float y, float z) {
  return point_harvesting(4, lod, x, y, z);
}
ec_effect_handle* ec_add_harvesting_effect_kind5(int lod, float x, float y, float z) {
  return point_harvesting(5, lod, x, y, z);
}
ec_effect_handle* ec_add_harvesting_effect_kind6(int lod, float x, float y, float z) {
  return point_harvesting(6, lod, x, y, z);
}

ec_effect_handle* ec_add_actor_harvesting_effect_kind0(actor_record* a, int lod) { return ground_harvesting(a, 0, lod); }
ec_effect_handle* ec_add_actor_harvesting_effect_kind1(actor_record* a, int lod) { return ground_harvesting(a, 1, lod); }
ec_effect_handle* ec_add_actor_harvesting_effect_kind2(actor_record* a, int lod) { return ground_harvesting(a, 2, lod); }
ec_effect_handle* ec_add_actor_harvesting_effect_kind3(actor_record* a, int lod) { return ground_harvesting(a, 3, lod); }
ec_effect_handle* ec_add_actor_harvesting_effect_kind4(actor_record* a, int lod) {
  return bone_harvesting(a, 4, lod, BONE_ROLE_HEAD);
}
ec_effect_handle* ec_add_actor_harvesting_effect_kind5(actor_record* a, int lod) {
  return bone_harvesting(a, 5, lod, BONE_ROLE_HAND_RIGHT);
}
ec_effect_handle* ec_add_actor_harvesting_effect_kind6(actor_record* a, int lod) {
  return bone_harvesting(a, 6, lod, BONE_ROLE_HAND_RIGHT);
}

// Builds its handle by hand because the ring needs both hands' positions. The range test comes
// first, so an early return leaves no handle behind.
ec_effect_handle* ec_add_actor_harvesting_effect_kind7(actor_record* actor, int lod) {
  if (!actor_in_range(actor)) return nullptr;
  ec_effect_handle* h = ec_new_effect_handle();
  // Anchored without a bone: the tick moves the point with the actor's default bone.
  h->anchor_actor = actor->actor_id;
  // Both points must be filled before the effect is made, since its constructor reads them. The
  // right hand goes into position, which the effect goes on following; the left is used for the
  // midpoint alone.
  ec_bone_position(h->position, actor, bone_id_for_actor_role(actor, BONE_ROLE_HAND_RIGHT), ec::Vec3());
  ec_bone_position(h->second_position, actor, bone_id_for_actor_role(actor, BONE_ROLE_HAND_LEFT), ec::Vec3());
  return ec_finish_effect(h, [&](ec_effect_handle& handle) {
    return new ec::HarvestingEffect(&ec_manager, &handle.dead, &handle.position, &handle.second_position,
                                    ec::HARVESTING_RING_KIND, static_cast<uint16_t>(lod));
  });
}

// Chooses the call by number for callers that have the kind as a value. Null means an unknown
// type, which is logged, or an actor out of range, which is not.
ec_effect_handle* ec_add_harvesting_effect(actor_record* actor, int type, int lod) {
  using Call = ec_effect_handle* (*)(actor_record*, int);
  // The place in the table is the harvesting type, so the order must match the kind numbers.
  static constexpr Call BY_TYPE[] = {ec_add_actor_harvesting_effect_kind0, ec_add_actor_harvesting_effect_kind1,
                                     ec_add_actor_harvesting_effect_kind2, ec_add_actor_harvesting_effect_kind3,
                                     ec_add_actor_harvesting_effect_kind4, ec_add_actor_harvesting_effect_kind5,
                                     ec_add_actor_harvesting_effect_kind6, ec_add_actor_harvesting_effect_kind7};
  if (type < 0 || type >= static_cast<int>(std::size(BY_TYPE))) {
    LOG_ERROR("ec_add_harvesting_effect: no harvesting type %d; no effect is made", type);
    return nullptr;
  }
  return BY_TYPE[type](actor, lod);
}

// The target-magic effect, its bursts and its creation calls. A travelling effect makes its
// particles at once in one or two groups (kind 0 adds three more shots as it ages); each
// group ends at the manager's first refusal, and a later group still starts. The points the
// particles gather around (`centers`) are sized once, since the gravity movers and the
// bursts' particles hold pointers into them.
// Main thread only; actor records are read under the caller's registry lock.
#include "eye_candy/effect_targetmagic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "actors/actors.h"
#include "actors/cal.h"
#include "actors/skeletons.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {

// The gathering point rises one unit in this many microseconds, and so does a burst's centre.
constexpr double RISE_USEC_PER_UNIT = 1500000.0;
// After the gathering the centres slide from the followed point to the targets between these
// ages, and on beyond them.
constexpr double SLIDE_START_USEC = 300000.0;
constexpr double SLIDE_SPAN_USEC = 700000.0;
// Added to the target's height both for the sliding centres and for a flyer's aim point. In `fade`
// the same amount is taken off instead: there it is how far a falling spark of kinds 3 and 6 may
// drop below the burst's centre before it dies.
constexpr float AIM_HEIGHT = 0.5f;
// Flyers hurry: their speed is the distance left over the time left to this age (seconds).
constexpr double HURRY_FACTOR = 1.85;
// Counted from SLIDE_START_USEC, so the moment falls at an age of 1.0 s. Later the time left is
// negative, and `fly` takes the absolute value to keep the speed positive.
constexpr double HURRY_AGE = 0.7;
// A flyer has passed its aim point when the aim lies within this angle of the way back.
constexpr float PASSED_ANGLE = 0.785398f;
// Kind 0's shots after the first: at these ages, in order.
constexpr Usec SHOT_AGES_USEC[] = {200001, 400001, 600001};
// One more than the entries of SHOT_AGES_USEC, since the first shot is fired at creation. The
// step's loop runs to LAST_SHOT - 1, so a change to one needs a change to the other.
constexpr int LAST_SHOT = 4;
// Kind 2's columns: the caster's fade from this age, the target's from the next.
constexpr Usec CASTER_COLUMN_FADE_USEC = 1200001;
constexpr Usec TARGET_COLUMN_FADE_USEC = 2200000;
// A step of 40,000 microseconds multiplies a column's alpha by 2^(-0.1), about 0.93.
constexpr double COLUMN_HALF_LIFE_USEC = 400000.0;
constexpr float COLUMN_HEIGHT = 10.0f;
constexpr float COLUMN_RADIUS = 0.377628f;
constexpr float COLUMN_SINK = 0.7f;  // the caster's column starts this far below the point
// Kinds 3 and 6 hurl their centres up: (age / this)^2 + 0.5 units.
constexpr double HURL_USEC = 100000.0;
// Group sizes.
constexpr size_t DROPS = 16;     // kinds 1 and 3
constexpr size_t FLYERS_2 = 12;  // kind 2
// Times the level of detail: level 5 asks for 500 glitter particles, level 0 for none.
constexpr size_t GLITTER_PER_LEVEL = 100;
constexpr int DRAIN_PARTICLES = 8;  // kinds 4 and 7, each group
constexpr size_t PER_TARGET = 4;    // kinds 5 and 6
// Also times the level: a burst at level 10 has up to 30 particles. At level 0 it has none and
// ends at its first step.
constexpr int BURST_PER_LEVEL = 3;
// The floor of a fade draw, so that a zero draw never divides a size by zero.
constexpr float FADE_FLOOR = 0.0001f;
// Keeps the division of a new particle's velocity by its size finite.
constexpr float SIZE_FACTOR_FLOOR = 0.0001f;
// Kinds 3 and 6 divide their velocity by this instead of by the size.
constexpr float HEAVY_VELOCITY_DIVISOR = 6.0f;

float r() { return random_unit(); }

// The guarded sum.
Vec3 sum(const Vec3& a, const Vec3& b) { return Vec3::guarded(a.x + b.x, a.y + b.y, a.z + b.z); }

Vec3 up(float y) { return Vec3(0.0f, y, 0.0f); }

// (0.5 + 1.5 r) x (15 div (L + 5)), the division on whole numbers.
float glitter_size(uint16_t level) { return (0.5f + 1.5f * r()) * static_cast<float>(15 / (level + 5)); }

// r^(k t), never below the floor.
float fade_draw(float k, float seconds) { return std::max(std::pow(r(), k * seconds), FADE_FLOOR); }

// 2L nested columns standing on `bottom`, the outermost COLUMN_HEIGHT tall, each inner one
// taller and thinner.
void append_columns(std::vector<std::unique_ptr<CaplessCylinder>>& columns, EffectManager* manager,
                    const Vec3& bottom, uint16_t level) {
  // Twice the level, a number that `step` and the burst rely on to tell the caster's columns from
  // the target's. At level 0 nothing is appended.
  const int count = 2 * level;
  // More columns lie over each other at a higher level, so each is fainter: the divisor is 2.5 at
  // level 1 and 7 at level 10.
  const float alpha_scale = 0.5f * static_cast<float>(level) + 2.0f;
  for (int j = 0; j < count; ++j) {
    // Runs from 1 / count up to 1. Level 1 gives 0.5 and 1: a column 20 units tall with half of
    // COLUMN_RADIUS, then one 10 tall with the whole radius. Since f is never 0, the height
    // COLUMN_HEIGHT / f stays finite.
    const float f = static_cast<float>(j + 1) / static_cast<float>(count);
    const float alpha = ((1.0f - f) * 0.05f + 0.1f) / alpha_scale;
    columns.push_back(std::make_unique<CaplessCylinder>(manager, bottom, sum(bottom, up(COLUMN_HEIGHT / f)),
                                                        Vec3(1.0f, 1.0f, 1.0f),
                                                        static_cast<int>((f + 0.2f) * 25.0f), alpha, COLUMN_RADIUS * f));
  }
}

// Multiplies the alpha of columns first .. end - 1 by g. The end is cut to the list's size, so a
// range reaching past the columns that were made touches only those that exist.
void fade_columns(std::vector<std::unique_ptr<CaplessCylinder>>& columns, size_t first, size_t end, float g) {
  for (size_t i = first; i < std::min(end, columns.size()); ++i) columns[i]->alpha *= g;
}

// The particles' fade over a step, the same for all of a step's particles.
HalvingFactor particle_fade;

}  // namespace

// ---- the travelling effect ----

TargetMagicEffect::TargetMagicEffect(EffectManager* manager, bool* dead_flag, Vec3* position, Vec3* target, int kind,
                                     ObstructionList* obstruction_list, uint16_t level_of_detail)
    : TargetMagicEffect(manager, dead_flag, position, std::vector<Vec3*>{target}, kind, obstruction_list,
                        level_of_detail) {}

// Keeps its own copy of the pointer list but not of the points: `position`, `dead_flag` and each
// target must outlive the effect, which reads them again at every step. The order below matters:
// the manager and level are set first, then the ends are swapped for the drains, then `centers`
// gets its size, and only then are movers and particles made that point into it.
TargetMagicEffect::TargetMagicEffect(EffectManager* manager, bool* dead_flag, Vec3* position,
                                     const std::vector<Vec3*>& target_list, int kind,
                                     ObstructionList* obstruction_list, uint16_t level_of_detail)
    : targets(target_list), type(kind) {
  base = manager;
  dead = dead_flag;
  pos = position;
  obstructions = obstruction_list;
  LOD = desired_LOD = level_of_detail;
  // Without a target there is nowhere to fly: no look, and the first step ends the effect.
  if (targets.empty() || std::find(targets.begin(), targets.end(), nullptr) != targets.end()) {
    logger << "A target-magic effect of kind " << type << " has no target; it shows nothing\n";
    // Emptying the list covers the case of one null among several targets too. `centers` and the
    // particles stay empty, so nothing later reads a target.
    targets.clear();
    return;
  }
  // The drains run backwards: the two ends change places, so that `pos` is the victim's point and
  // targets[0] the caster's. The flying code then needs no case of its own to bring the particles
  // home. `first_target` is a copy of the caster's point, held in the effect because the second
  // mover pulls toward its address.
  if (type == 4 || type == 7) {
    Vec3* caster = pos;
    pos = targets[0];
    targets[0] = caster;
    first_target = *caster;
  }
  // Kinds 5 and 6 get one centre per target, the others a single one. All start at `pos`, which
  // for the drains is already the victim's point.
  centers.assign(type == 5 || type == 6 ? targets.size() : 1, *pos);
  make_particles();
  // The caster's columns come first in the list; the first burst appends the target's behind them,
  // and `step` fades the two halves by index.
  if (type == 2 && LOD >= 1) append_columns(columns, base, sum(centers[0], up(-COLUMN_SINK)), LOD);
}

TargetMagicEffect::~TargetMagicEffect() = default;

// The direction from `pos` to the first target, of length 1 when they are at least 0.01 apart. The
// floor under the squared length gives a zero vector, not a division by zero, when the two points
// coincide. For the drains it points from the victim to the caster. Needs a target in the list.
Vec3 TargetMagicEffect::heading() const {
  const Vec3 d = *targets[0] - *pos;
  return d / std::sqrt(std::max(d.magnitude_squared(), 0.0001f));
}

// Shot k leaves with a random part of strength k, k units back from the target and 10k units up:
// shot 3 goes 3 back and 30 up. The particle's constructor then divides that by the particle's
// size, between 3.75 and 11.25 here. The particle carries `spawner2` and `mover` along for the
// burst it starts on arrival.
bool TargetMagicEffect::fire_shot(int k, const Vec3& from) {
  const Vec3 at = sum(from, spawner->next_position());
  const auto strength = static_cast<float>(k);
  const Vec3 velocity = sum(random_direction(strength) - heading() * strength, up(10.0f * strength));
  const float red = 0.3f + 0.3f * r();
  return base->push_back_particle(new TargetMagicParticle(this, mover.get(), at, velocity, 1, 7.5f, 1.0f, red, 0.7f,
                                                          0.2f, LOD, type, spawner2.get(), mover.get(), targets[0], 0,
                                                          0));
}

// Works in two passes over the kind. The first makes the spawners and movers, the second the
// particles, which keep plain pointers to them. The effect owns both, so it has to outlive its
// particles and the bursts that borrow them.
void TargetMagicEffect::make_particles() {
  const uint16_t level = LOD;
  // Stays valid for the effect's life because `centers` is not resized after the constructor set
  // it.
  Vec3* const center0 = &centers[0];
  switch (type) {
    case 0:
      spawner = std::make_unique<FilledDiscSpawner>(0.05f);
      spawner2 = std::make_unique<SierpinskiIFSParticleSpawner>(1.25f);
      mover = std::make_unique<GravityMover>(this, center0, 1e6f);
      break;
    case 1:
      spawner = std::make_unique<HollowSphereSpawner>(0.15f);
      // `mover` draws the gathering drops to the centre; `mover2` is only passed on to the burst.
      // Kind 1 has no burst spawner, as its burst starts from a single point.
      mover = std::make_unique<GravityMover>(this, center0, 1e6f);
      mover2 = std::make_unique<SimpleGravityMover>(this);
      break;
    case 2:
    case 6:
      spawner = std::make_unique<FilledDiscSpawner>(0.2f);
      // Here the roles are the other way round: `mover2` gathers the flyers, while the plain
      // `mover` serves the burst and, for kind 2, the glitter.
      mover = std::make_unique<ParticleMover>(this);
      mover2 = std::make_unique<GravityMover>(this, center0, 6e10f);
      break;
    case 3:
      spawner = std::make_unique<FilledDiscSpawner>(0.2f);
      mover = std::make_unique<ParticleMover>(this);
      mover2 = std::make_unique<GravityMover>(this, center0, 1e6f);
      break;
    case 4:
      spawner = std::make_unique<FilledDiscSpawner>(0.75f);
      // For the drains `mover` pulls to the centre at the victim and `mover2` to the caster's
      // point, so each of the two groups is held at its own end.
      mover = std::make_unique<GravityMover>(this, center0, 1e11f);
      mover2 = std::make_unique<GravityMover>(this, &first_target, 5e10f);
      break;
    case 5:
      spawner = std::make_unique<FilledDiscSpawner>(0.75f);
      spawner2 = std::make_unique<SierpinskiIFSParticleSpawner>();
      mover = std::make_unique<GravityMover>(this, center0, 1e11f);
      break;
    case 7:
      spawner = std::make_unique<FilledDiscSpawner>(0.25f);
      spawner2 = std::make_unique<HollowSphereSpawner>(0.25f);
      mover = std::make_unique<GravityMover>(this, center0, 8e9f);
      mover2 = std::make_unique<GravityMover>(this, &first_target, 4e10f);
      break;
    default:
      return;  // no look: the effect ends at its first step
  }

  struct Colour {
    float r, g, b;
  };
  // One particle at the given place; false when the manager refused it.
  auto add = [&](ParticleMover* by, const Vec3& at, const Vec3& velocity, int texture, float s, float alpha, Colour c,
                 ParticleSpawner* burst_spawner, ParticleMover* burst_mover, size_t k, uint16_t state) {
    // targets[k] is where the particle flies to, and k is kept as well so that it can find its own
    // centre and hand the index to its burst. State 0 gathers and then flies; any other state
    // fades from the start.
    return base->push_back_particle(new TargetMagicParticle(this, by, at, velocity, texture, s, alpha, c.r, c.g, c.b,
                                                            level, type, burst_spawner, burst_mover, targets[k],
                                                            static_cast<uint16_t>(k), state));
  };
  // Near the centre: 0.75 of a spawner offset from it.
  auto near = [&](const Vec3& centre) { return sum(centre, spawner->next_position() * 0.75f); };
  // The drains' rows: particle i starts i units higher and 2i units back along the way.
  const Vec3 m = heading() * 2.0f;
  // The result is used as the velocity, not the place: particle 3 gets 3 units upward and 6 units
  // away from its goal, plus the random spread. The group is thus drawn out into a row as it
  // moves, with particle 0 having the random part alone.
  auto row = [&](float spread, int i) {
    return sum(random_direction(spread) - m * static_cast<float>(i), up(static_cast<float>(i)));
  };

  switch (type) {
    case 0:
      fire_shot(1, *center0);
      stage = 1;  // also when refused
      break;
    case 1:
      // The effect's own list is the counter here, which works only because this group is the
      // first one made.
      while (particles.size() < DROPS) {
        const Vec3 at = near(*center0);
        const Vec3 velocity = random_direction(0.5f);
        // A braced list is evaluated from left to right, so the random draws for red, green and
        // blue are taken in that order. Place and velocity are drawn in statements of their own,
        // since the order of a call's arguments is not fixed.
        const Colour c{0.3f * r(), 0.5f + 0.3f * r(), 0.5f * r()};
        if (!add(mover.get(), at, velocity, 2, 8.0f, 1.0f, c, nullptr, mover2.get(), 0, 0)) break;
      }
      break;
    case 2: {
      while (particles.size() < FLYERS_2) {
        const Vec3 at = near(*center0);
        const Vec3 velocity = random_direction(0.5f);
        const float alpha = 0.8f + 0.2f * r();
        if (!add(mover2.get(), at, velocity, 6, 3.75f, alpha, {1.0f, 1.0f, 1.0f}, spawner.get(), mover.get(), 0, 0))
          break;
      }
      // The height of the glitter grows with the square root of the level: 8 units at level 1, 16
      // at level 4.
      const double rise = 8.0 * std::sqrt(static_cast<double>(level));
      // Counts for itself, since `particles` already holds the flyers at this point.
      for (size_t accepted = 0; accepted < GLITTER_PER_LEVEL * level; ++accepted) {
        const Vec3 o = spawner->next_position();
        const float u1 = r();
        const float u2 = r();
        // The product of two draws is small more often than not, so the glitter is dense at the
        // foot and thin at the top. It starts COLUMN_SINK below the centre, level with the
        // columns' bottom.
        const Vec3 at = sum(sum(*center0, o), up(static_cast<float>(u1 * u2 * rise - COLUMN_SINK)));
        const float s = glitter_size(level);
        const Vec3 velocity = random_direction(0.2f) / s;
        const Colour c{0.8f + 0.2f * r(), 0.8f + 0.2f * r(), 0.8f + 0.2f * r()};
        auto* p = new TargetMagicParticle(this, mover.get(), at, velocity, 3, s, 1.0f, c.r, c.g, c.b, level, type,
                                          spawner.get(), mover.get(), targets[0], 0, 0);
        // The constructor scales the size of any particle whose state is not 0 by the level, and
        // `glitter_size` has done so already. Setting the state afterwards avoids doing it twice,
        // and still sends the particle through `fade` from its first step.
        p->state = 1;  // made as a flyer, so without a fader's shrink
        if (!base->push_back_particle(p)) break;
      }
      break;
    }
    case 3:
      while (particles.size() < DROPS) {
        const Vec3 at = near(*center0);
        const Vec3 velocity = random_direction(0.5f);
        const Colour c{0.7f + 0.3f * r(), 0.2f + 0.3f * r(), 0.2f};
        if (!add(mover2.get(), at, velocity, 1, 12.0f, 1.0f, c, spawner.get(), mover.get(), 0, 0)) break;
      }
      break;
    case 4:
      // The first group stays with the caster: it starts around `first_target`, is pulled there
      // and, being in state 2, fades without flying.
      for (int i = 0; i < DRAIN_PARTICLES; ++i) {
        const Vec3 at = near(first_target);
        const Vec3 velocity = row(0.5f, i);
        const Colour c{0.7f + 0.3f * r(), 0.25f + 0.25f * r(), 0.15f + 0.15f * r()};
        if (!add(mover2.get(), at, velocity, 6, 7.5f, 1.0f, c, spawner.get(), mover2.get(), 0, 2)) break;
      }
      // The second group gathers at the victim and then flies to targets[0], the caster after the
      // swap. It is tried even when the first group was cut short by a refusal.
      for (int i = 0; i < DRAIN_PARTICLES; ++i) {
        const Vec3 at = near(*center0);
        const Vec3 velocity = row(0.3f, i);
        const Colour c{0.7f + 0.3f * r(), 0.15f + 0.15f * r(), 0.25f + 0.25f * r()};
        if (!add(mover.get(), at, velocity, 5, 15.0f, 1.0f, c, spawner.get(), mover.get(), 0, 0)) break;
      }
      break;
    case 5:
    case 6:
      for (size_t i = 0; i < PER_TARGET * targets.size(); ++i) {
        // Particles 0 to 3 belong to target 0, 4 to 7 to target 1 and so on. A refusal ends the
        // whole loop, so the targets at the end of the list are the ones that go short.
        const size_t k = i / PER_TARGET;
        const Vec3 at = near(centers[k]);
        const Vec3 velocity = random_direction(0.5f);
        bool taken;
        if (type == 5) {
          const Colour c{0.25f + 0.4f * r(), 0.6f + 0.3f * r(), 0.15f + 0.1f * r()};
          // One mover on centers[0] serves the particles of all targets: while they gather, the
          // centres share the same x, z and rise, and so coincide.
          taken = add(mover.get(), at, velocity, 5, 8.25f, 1.0f, c, spawner2.get(), mover.get(), k, 0);
        } else {
          const Colour c{0.7f + 0.3f * r(), 0.2f + 0.3f * r(), 0.2f};
          taken = add(mover2.get(), at, velocity, 5, 14.25f, 1.0f, c, spawner.get(), mover.get(), k, 0);
        }
        if (!taken) break;
      }
      break;
    case 7: {
      auto violet = [] { return Colour{0.7f + 0.3f * r(), 0.15f + 0.15f * r(), 0.6f + 0.35f * r()}; };
      for (int i = 0; i < DRAIN_PARTICLES; ++i) {
        const Vec3 at = near(first_target);
        const Vec3 velocity = row(0.45f, i);
        if (!add(mover2.get(), at, velocity, 6, 7.5f, 1.0f, violet(), spawner2.get(), mover2.get(), 0, 2)) break;
      }
      for (int i = 0; i < DRAIN_PARTICLES; ++i) {
        // This group uses the spawner's whole offset, where the other groups take 0.75 of it.
        const Vec3 at = sum(*center0, spawner->next_position());
        const Vec3 velocity = row(0.85f, i);
        if (!add(mover.get(), at, velocity, 0, 7.0f, 1.0f, violet(), spawner2.get(), mover.get(), 0, 0)) break;
      }
      break;
    }
    default:
      break;
  }
}

bool TargetMagicEffect::step(Usec usec) {
  // Bursts keep plain pointers to this effect and to its spawners and movers. It therefore stays
  // alive, even with no particle of its own, until `live_bursts` is back at 0.
  if (particles.empty() && live_bursts == 0) return false;
  // Nothing is moved any more, but the effect must not end yet: its particles see the recall in
  // their own step and die there, and the test above ends the effect once they are gone.
  if (recall) return true;
  const Usec age = get_time() - born;
  for (size_t i = 0; i < centers.size(); ++i) {
    Vec3& c = centers[i];
    if (age < TARGETMAGIC_GATHER_USEC) {
      // x and z follow the moving point, while y is built up from step to step: a step of 30,000
      // microseconds raises it by 0.02. The height of `pos` is not read again during the
      // gathering.
      c = Vec3::guarded(pos->x, static_cast<float>(c.y + static_cast<double>(usec) / RISE_USEC_PER_UNIT), pos->z);
    } else {
      // Goes on past 1 after a second of age: the point then moves on beyond the target.
      const double d = (static_cast<double>(age) - SLIDE_START_USEC) / SLIDE_SPAN_USEC;
      // At an age of 0.65 s, d is 0.5 and the centre lies halfway; at 1.0 s it is at the target.
      // Both ends are read anew, so the path bends with them when they move. The index is held
      // within the list for the kinds with one centre.
      const Vec3& t = *targets[std::min(i, targets.size() - 1)];
      c = Vec3::guarded(static_cast<float>(pos->x * (1.0 - d) + t.x * d),
                        static_cast<float>(pos->y * (1.0 - d) + t.y * d + AIM_HEIGHT),
                        static_cast<float>(pos->z * (1.0 - d) + t.z * d));
    }
  }
  switch (type) {
    case 0:
      // A long step may fire several shots at once.
      for (int k = 0; k < LAST_SHOT - 1; ++k) {
        // `stage` is the number of the last shot fired, so each shot waits for the one before it.
        // A step that jumps from 0.1 s to 0.45 s of age fires shots 2 and 3 together; shot 4 still
        // waits.
        if (stage == k + 1 && age >= SHOT_AGES_USEC[k]) {
          ++stage;
          fire_shot(stage, *pos);
        }
      }
      break;
    case 2: {
      // At level 5 the caster's columns are 0 to 9 and the target's 10 to 19. The second fade
      // needs the full 20, so it does nothing before a burst has added its half.
      const size_t half = 2 * static_cast<size_t>(LOD);
      const auto g = static_cast<float>(std::exp2(-static_cast<double>(usec) / COLUMN_HALF_LIFE_USEC));
      if (age >= CASTER_COLUMN_FADE_USEC) fade_columns(columns, 0, half, g);
      // The second half is the column the first burst added at the target.
      if (age > TARGET_COLUMN_FADE_USEC && columns.size() == 2 * half) fade_columns(columns, half, 2 * half, g);
      break;
    }
    case 3:
    case 6: {
      // Replaces the height worked out above by one that depends on the age alone: 9.5 units at
      // 0.3 s, 100.5 at 1 s. It must come after the centres' loop, which would overwrite it. The
      // particles copy this height while they gather.
      const double h = static_cast<double>(age) / HURL_USEC;
      const auto y = static_cast<float>(h * h + 0.5);
      if (type == 3)
        centers[0].y = y;
      else
        for (Vec3& c : centers) c.y = y;
      break;
    }
    case 4:
    case 7:
      // After the swap targets[0] is the caster's point. Copying it each step lets the second
      // mover, which holds the address of `first_target`, follow a walking caster.
      first_target = *targets[0];
      break;
    default:
      break;
  }
  return true;
}

void TargetMagicEffect::pre_draw(Usec) {
  // Draws the target's columns too: they belong to this effect, not to the burst that added them,
  // so they can outlast it.
  for (const auto& column : columns) column->draw();
}

// ---- the burst ----

TargetMagicEffect2::TargetMagicEffect2(EffectManager* manager, TargetMagicEffect* parent_, Vec3* target, int kind,
                                       ParticleSpawner* spawner_, ParticleMover* mover_, uint16_t target_index_)
    : parent(parent_),
      spawner(spawner_),
      mover(mover_),
      center(*target),
      burst_LOD(manager->last_forced_LOD),
      type(kind),
      target_index(target_index_) {
  // `pos` stays tied to the target's moving point, while `center` is a copy that rises by itself.
  // No handle belongs to a burst, so it points `dead` at a flag of its own.
  base = manager;
  pos = target;
  dead = &dead_flag;
  const uint16_t level = burst_LOD;
  if (type == 3 || type == 6) {
    // Their particles streak as they fall.
    motion_blur_points = 3;
    motion_blur_fade_rate = 0.0001f;
  }
  const auto l = static_cast<float>(level);
  // A kind outside the range makes no particle, and the burst ends at its first step.
  const bool known = type >= 0 && type <= TARGETMAGIC_LAST_KIND;
  for (int i = 0; known && i < BURST_PER_LEVEL * level; ++i) {
    // The offset comes from the travelling effect's spawner; without one, and for kind 1, it is
    // zero.
    const Vec3 c = spawner && type != 1 ? spawner->next_position() : Vec3();
    Vec3 at = center;
    Vec3 velocity;
    int texture = 1;
    float s = 1.0f;
    float alpha = 1.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    // Not 0, so a burst's particle fades and cannot fly off to start another burst.
    uint16_t state = 1;
    switch (type) {
      case 0:
      case 4:
        at = sum(center, c * 0.05f);
        // Kind 0 moves against its offset, through the centre and out on the other side; kind 4
        // moves straight outward. Both drift upward a little.
        velocity = sum(c * (type == 0 ? -1.5f : 1.5f), up(0.5f));
        s = type == 0 ? 0.7f : 0.6f;
        red = 0.4f + 0.3f * r();
        green = 0.7f;
        blue = 0.2f;
        break;
      case 1: {
        velocity = sum(random_direction(0.2f), up(1.0f));
        s = 0.75f;
        // About two in five are bright green; the rest are dark with another texture. State 2
        // fades like state 1 here, but `burn_amount` returns 0 for it.
        if (r() < 0.4f) {
          red = 0.2f + 0.2f * r();
          green = 0.5f + 0.3f * r();
          blue = 0.2f;
        } else {
          texture = 7;
          red = 0.1f * r();
          green = 0.2f + 0.1f * r();
          blue = 0.2f;
          state = 2;
        }
        break;
      }
      case 2: {
        const float u1 = r();
        const float u2 = r();
        at = sum(sum(center, c), up(static_cast<float>(u1 * u2 * 8.0 * std::sqrt(static_cast<double>(level)))));
        s = glitter_size(level);
        velocity = random_direction(0.2f) / s;
        texture = 3;
        red = 0.8f + 0.2f * r();
        green = 0.8f + 0.2f * r();
        blue = 0.8f + 0.2f * r();
        break;
      }
      case 3:
      case 6: {
        // Kind 3 alternates strictly by index, while kind 6 tosses a coin for each particle. The
        // ones that are not bright stay white and get a lower alpha instead.
        const bool bright = type == 3 ? i % 2 == 0 : rand() % 2 == 0;
        // Kind 3 starts up to 8 units above or below the centre, kind 6 between 8 and 18 above it,
        // each on top of the offset's own height.
        at = sum(sum(center, c * 1.2f), up(type == 3 ? 16.0f * r() - 8.0f : 8.0f + 10.0f * r()));
        const float vx = r();
        // Dividing by the level cannot meet a zero, as the loop does not run at level 0. For kind
        // 3 at level 10 the result is -70 to -60, which the particle's constructor divides by 6: a
        // fall of roughly 10 to 12 units a second.
        const float vy = type == 3 ? (100.0f * r() - 700.0f) / l : (150.0f * r() - 1000.0f) / l;
        velocity = Vec3(vx, vy, r());
        texture = 3;
        s = type == 3 ? 2.0f + 6.0f * r() : 3.5f + 7.0f * r();
        if (bright) {
          if (type == 3) {
            red = 0.6f + 0.4f * r();
            green = 0.5f * r();
            blue = 0.5f * r();
          } else {
            red = 0.3f + 0.4f * r();
            green = 0.3f + 0.5f * r();
            blue = 0.5f * r();
          }
        } else {
          alpha = type == 3 ? 0.7f + 0.3f * r() : 0.5f + 0.3f * r();
        }
        break;
      }
      case 5:
        at = sum(center, c * 0.05f);
        velocity = sum(c * 1.5f, up(0.25f));
        texture = 0;
        red = 0.4f + 0.3f * r();
        green = 0.7f;
        blue = 0.2f;
        break;
      case 7:
        at = sum(center, c * 0.05f);
        velocity = c;
        texture = 0;
        s = 1.6f;
        red = 0.4f + 0.3f * r();
        green = 0.2f;
        blue = 0.7f;
        break;
      default:
        break;
    }
    // The target given is the burst's own `center`, so the particles go by the rising copy and
    // must not outlive the burst. They get no burst spawner or mover, having no burst to start.
    if (!base->push_back_particle(new TargetMagicParticle(this, mover, at, velocity, texture, s, alpha, red, green, blue,
                                                          level, type, nullptr, nullptr, &center, target_index, state)))
      break;
  }
  // Each of kind 2's flyers starts a burst, but one set of columns is enough. At level 5 the first
  // burst finds 10 columns and adds 10; later ones find 20 and add none.
  if (type == 2 && level >= 1 && parent->columns.size() < 4 * static_cast<size_t>(level))
    append_columns(parent->columns, base, center, level);
}

bool TargetMagicEffect2::step(Usec usec) {
  if (particles.empty()) {
    // Gives back the count that the flyer took in `fly`. It happens once, because returning false
    // ends the burst, and from then on the parent may end as well.
    if (parent->live_bursts > 0) --parent->live_bursts;
    return false;
  }
  // How far the target moved sideways since the last step. The particles add it to their own place
  // in `fade`, which carries the burst along with a walking target. It has to be taken before the
  // centre is moved; the height is left out because the centre rises on its own.
  shift = Vec3::guarded(pos->x - center.x, 0.0f, pos->z - center.z);
  // With an unusable target point the centre keeps its last x and z.
  if (pos->is_valid()) {
    center.x = pos->x;
    center.z = pos->z;
  }
  center.y = static_cast<float>(center.y + static_cast<double>(usec) / RISE_USEC_PER_UNIT);
  return true;
}

// ---- the particle ----

TargetMagicParticle::TargetMagicParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                         const Vec3& velocity_, int texture_kind_, float size_factor, float alpha_,
                                         float red, float green, float blue, uint16_t level, int kind,
                                         ParticleSpawner* burst_spawner_, ParticleMover* burst_mover_, Vec3* target_,
                                         uint16_t target_index_, uint16_t state_)
    : ParticleKind(effect_, mover_, position, velocity_, static_cast<float>((0.5 + random_unit()) * size_factor)),
      texture_kind(texture_kind_),
      LOD(level),
      type(kind),
      burst_spawner(burst_spawner_),
      burst_mover(burst_mover_),
      target(target_),
      target_index(target_index_),
      burst_(dynamic_cast<TargetMagicEffect2*>(effect_)) {
  color[0] = red;
  color[1] = green;
  color[2] = blue;
  alpha = alpha_;
  state = state_;
  // Makes up for the smaller number of particles at a low level: the factor is 3 at level 0, 1.5
  // at level 5 and 1 at level 10. It must stand before the velocity is divided by the size.
  if (state != 0) size = static_cast<float>(size * 15.0 / (level + 5));
  // A size of 0 would leave no finite velocity.
  velocity = velocity / (type == 3 || type == 6 ? HEAVY_VELOCITY_DIVISOR : std::max(size, SIZE_FACTOR_FLOOR));
  set_flare(*this, 15.0f, 0.4f, 30.0f);
}

// State 0 gathers up to TARGETMAGIC_GATHER_USEC and flies from then on; other states fade.
// Returning false ends the particle.
bool TargetMagicParticle::step(Usec usec) {
  if (effect->recall) return false;
  const Usec age = get_time() - born;
  const float t = static_cast<float>(usec) / 1000000.0f;
  if (state == 0) {
    if (age < TARGETMAGIC_GATHER_USEC) {
      // State 0 occurs only in particles of the travelling effect, since a burst makes its own
      // with state 1 or 2. That is what permits the cast here and in `fly`.
      const auto* travelling = static_cast<const TargetMagicEffect*>(effect);
      switch (type) {
        case 1:
          alpha *= fade_draw(2.0f, t);
          break;
        case 3:
        case 6: {
          // Kind 3 has a single centre; for kind 6 the index picks the target's own one and is
          // held within the list.
          const size_t k = type == 3 ? 0 : std::min<size_t>(target_index, travelling->centers.size() - 1);
          pos.y = travelling->centers[k].y;
          // The height was just set by hand, so the energy is worked out again for the new place.
          if (mover) energy = mover->initial_energy(this);
          break;
        }
        case 4:
          // Grows by a factor of 2^0.8 a second, doubling in 1.25 s, until the size reaches 4.
          if (size < 4.0f) size = static_cast<float>(size * std::exp2(0.8 * t));
          break;
        default:
          break;
      }
    } else if (!fly(age, t)) {
      // The flyer has arrived and its burst has been started.
      return false;
    }
  } else if (!fade(usec, t)) {
    return false;
  }
  // Keeps the particle from sinking below its effect's point: the target's for a burst, the
  // victim's for a travelling drain, the caster's for the other travelling kinds. It comes last,
  // after the fall test in `fade` has seen the lower place.
  if (effect->pos->y > pos.y) pos.y = effect->pos->y;
  return true;
}

// Steers toward a point AIM_HEIGHT above the target, which may itself be moving, and turns the
// particle into a burst when it gets there. Returns false in the step of arrival. Distances are
// measured from where the particle will be after this step, so a fast one is caught before it
// overshoots by a whole step.
bool TargetMagicParticle::fly(Usec age, float t) {
  const Vec3 aim = sum(*target, up(AIM_HEIGHT));
  const Vec3 next = sum(pos, velocity * t);
  const Vec3 to_aim = aim - next;
  const Vec3 to_origin = *effect->pos - next;
  const float d = to_aim.magnitude();
  const float e = to_origin.magnitude();
  const double left = HURRY_AGE - (static_cast<double>(age) - SLIDE_START_USEC) / 1000000.0;
  // At an age of 0.5 s, 0.5 s are left, so a flyer 10 units away is asked for 37 units a second.
  const auto speed = static_cast<float>(std::fabs(d * HURRY_FACTOR / left));
  const Vec3 desired = to_aim * (speed / d);
  // The velocity turns gradually: a step of 0.04 s takes it about 8 percent of the way to the
  // desired one. Using a power of the step's length makes the turn much the same at any frame
  // rate.
  velocity = vec_interpolate(velocity, desired, 1.0f - std::exp2(-3.0f * t));
  if (mover) energy = mover->initial_energy(this);

  // No angle between vectors of no length: acos of no number compares false.
  const float angle = std::acos(std::clamp((to_origin.x * to_aim.x + to_origin.y * to_aim.y + to_origin.z * to_aim.z) /
                                               (d * e), -1.0f, 1.0f));
  // On the way the target lies ahead and the origin behind, so the angle is near 180 degrees;
  // beyond the target both lie behind and it drops toward 0. Being nearer to the aim than to the
  // origin is required too, so a particle thrown backwards at the start does not count as arrived.
  const bool passed = e > d && angle < PASSED_ANGLE;
  if (passed || age > TARGETMAGIC_ARRIVAL_USEC) {
    auto* parent = static_cast<TargetMagicEffect*>(effect);
    // Counted before the burst is handed over: this may be the effect's last particle, and without
    // the count the effect could end while the burst still uses its spawner and mover.
    ++parent->live_bursts;
    base->push_back_effect(
        new TargetMagicEffect2(base, parent, target, type, burst_spawner, burst_mover, target_index));
    return false;
  }
  if (type == 4) {
    // A drain changes colour on its way: in a quarter of a second red halves, down to about 0.2,
    // and green doubles, up to about 1.
    const auto g = std::exp2(-4.0f * t);
    if (color[0] > 0.2f) color[0] *= g;
    if (color[1] < 1.0f) color[1] /= g;
  }
  return true;
}

// Ages a particle in state 1 or 2 by its kind's rule and returns false at its end. The factors
// from `fade_draw` are random for each particle and step, so sparks made together go out at
// different times.
bool TargetMagicParticle::fade(Usec usec, float t) {
  const Vec3 aim = *target;
  switch (type) {
    case 0:
    case 1:
    case 5: {
      if (alpha < 0.01f) return false;
      const float f = fade_draw(5.0f, t);
      const float largest = type == 0 ? 10.0f : type == 1 ? 6.0f : 5.0f;
      energy *= f;
      // Grows by the factor the alpha loses: with f at 0.9 a size of 2 becomes 2.22 while alpha 1
      // becomes 0.9. Past the limit only the fading goes on. The floor in `fade_draw` keeps this
      // from dividing by zero.
      if (size < largest) size /= f;
      alpha *= f;
      break;
    }
    case 2:
      if (alpha < 0.03f) return false;
      // Halves every 0.5 s, so glitter that starts at alpha 1 falls under 0.03 after about 2.5 s.
      // The factor is the same for all particles of a step, hence the shared helper.
      alpha = static_cast<float>(alpha * particle_fade(usec, 500000.0));
      break;
    case 3:
    case 6:
      // These fall instead of fading: they die when they are more than AIM_HEIGHT below the
      // burst's centre, whatever their alpha.
      if (aim.y - AIM_HEIGHT > pos.y) return false;
      break;
    case 4: {
      if (alpha < 0.01f) return false;
      const float f = fade_draw(5.0f, t);
      if (color[0] > 0.2f) color[0] *= f;
      if (color[1] < 1.0f) color[1] /= f;
      energy *= f;
      if (size < 5.0f) size /= f;
      alpha *= f;
      break;
    }
    case 7: {
      if (alpha < 0.01f) return false;
      // Half the exponent of the other kinds, so these last about twice as long.
      const float f = fade_draw(2.5f, t);
      energy *= f;
      alpha *= f;
      break;
    }
    default:
      return false;
  }
  // Null for faders of the travelling effect itself, which therefore do not follow the target.
  if (burst_) pos += burst_->shift;
  return true;
}

int TargetMagicParticle::pick_texture() { return base->get_texture(texture_kind); }

float TargetMagicParticle::burn_amount() {
  if (type == 1 && state == 2) return 0.0f;
  // Tossed again on every call, so a falling spark flickers between the two values.
  if ((type == 3 || type == 6) && state != 0) return rand() % 2 == 0 ? 1.0f : 0.0f;
  return 1.0f;
}

}  // namespace ec

// ---- the skeleton's points ----

namespace {
// cal3d's bone points are read into a table of this many.
constexpr int MAX_BONE_POINTS = 1024;
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr double HALF_TILE = 0.25;
}  // namespace

// Puts one skeleton point, moved by `offset`, into the effects' coordinates. With no actor or an
// index outside the skeleton `out` keeps its old value, so the caller should have set it before.
void ec_skeleton_point_position(ec::Vec3& out, const actor_record* actor, int index, const ec::Vec3& offset) {
  if (!actor) return;
  float points[3 * MAX_BONE_POINTS];
  const int count = actor_skeleton_bone_points(actor, points, MAX_BONE_POINTS);
  if (index < 0 || index >= count) return;
  const float* p = points + 3 * index;
  // The offset is given in the effects' axes, where y is up. The skeleton has z up, so the
  // offset's z is added to the point's y and its y is taken from the point's z.
  const float x = p[0] + offset.x;
  const float y = p[1] + offset.z;
  const float z = p[2] - offset.y;
  const float ax = actor->rot_x * DEG_TO_RAD;
  const float ay = actor->rot_y * DEG_TO_RAD;
  const float az = (180.0f - actor->rot_z) * DEG_TO_RAD;
  // Three turns in a fixed order: by rot_z, then rot_x, then rot_y. With rot_z at 180 and the
  // others at 0 all sines vanish and the point passes through unturned: d = x, e = y and f = z.
  // The result then is x beside the actor, z above the ground, and y negated, as the effects' z
  // axis runs against the map's y.
  const float a = x * std::sin(az) + y * std::cos(az);
  const float q = x * std::cos(az) - y * std::sin(az);
  const float c = a * std::sin(ax) + z * std::cos(ax);
  const float e = a * std::cos(ax) - z * std::sin(ax);
  const float d = c * std::sin(ay) + q * std::cos(ay);
  const float f = c * std::cos(ay) - q * std::sin(ay);
  out = ec::Vec3(static_cast<float>(d + actor->x + HALF_TILE), ec_ground_height_at_cell(actor->tile_x, actor->tile_y) + f,
                 static_cast<float>(-(e + actor->y + HALF_TILE)));
}

// ---- creation calls ----

namespace {

// The kinds' handles from the caster's and the target's points; the effect is made at once.
ec_effect_handle* start_targetmagic(ec_effect_handle* h, int kind, int level_of_detail) {
  // Both points must be set before this call, because the constructor places its particles at
  // once. The effect keeps the addresses of the handle's flag and points, so the handle has to
  // stay until the effect is gone.
  h->effect = new ec::TargetMagicEffect(&ec_manager, &h->dead, &h->position, &h->second_position, kind,
                                        &ec_active_obstructions, static_cast<uint16_t>(level_of_detail));
  ec_manager.push_back_effect(h->effect);
  return h;
}

ec_effect_handle* point_targetmagic(int kind, int level_of_detail, float x, float y, float z, float tx, float ty,
                                    float tz) {
  // Tested before a handle exists, so a refusal leaves nothing to clean up.
  if (!ec_in_camera_range(EC_SPAN_TARGETMAGIC, x, y, z)) return nullptr;
  ec_effect_handle* h = ec_new_effect_handle();
  h->position = ec_point_e(x, y, z);
  h->second_position = ec_point_e(tx, ty, tz);
  return start_targetmagic(h, kind, level_of_detail);
}

// How an actor call places its two ends.
enum class Ends {
  bones,        // the caster's bone of one role, the target's of another
  hand_ground,  // the caster's right hand by its skeleton's points; the ground at the target
  grounds,      // the ground under both, following both without bones
};

ec_effect_handle* actor_targetmagic(actor_record* caster, actor_record* target, int kind, int level_of_detail,
                                    Ends ends, int caster_role = BONE_ROLE_HEAD, int target_role = BONE_ROLE_HEAD) {
  if (!caster || !target) return nullptr;
  float x, y, z;
  ec_actor_test_point(caster, x, y, z);
  // Only the caster is tested: a target far away does not stop the spell.
  if (!ec_in_camera_range(EC_SPAN_TARGETMAGIC, x, y, z)) return nullptr;
  ec_effect_handle* h = ec_new_effect_handle();
  // The actors are remembered by id rather than by pointer.
  h->anchor_actor = caster->actor_id;
  h->target_actor = target->actor_id;
  switch (ends) {
    case Ends::bones:
      h->anchor_bone = bone_id_for_actor_role(caster, caster_role);
      h->target_bone = bone_id_for_actor_role(target, target_role);
      ec_bone_position(h->position, caster, h->anchor_bone, ec::Vec3());
      ec_bone_position(h->second_position, target, h->target_bone, ec::Vec3());
      break;
    case Ends::hand_ground:
      h->anchor_bone = bone_id_for_actor_role(caster, BONE_ROLE_HAND_RIGHT);
      ec_skeleton_point_position(h->position, caster, h->anchor_bone, ec::Vec3());
      // The map's y runs against the effects' z axis, hence the minus sign.
      h->second_position = ec::Vec3(static_cast<float>(target->x), ec_ground_height_at_cell(target->tile_x, target->tile_y),
                                    static_cast<float>(-target->y));
      break;
    case Ends::grounds:
      h->position = ec_point_ground(caster);
      h->second_position = ec_point_ground(target);
      break;
  }
  return start_targetmagic(h, kind, level_of_detail);
}

// Starts a multi-target kind on a handle the caller has made and filled with targets. A handle
// that is not a fresh listed one is left alone; one without targets, or out of the camera's range,
// is discarded here, and the caller must not use it again.
void multi_targetmagic(const char* call, ec_effect_handle* prepared, int kind, int level_of_detail, float x, float y,
                       float z) {
  if (!prepared) {
    LOG_ERROR("%s: no prepared handle; no effect is made", call);
    return;
  }
  // The list is searched first, so `effect` is read only from a handle known to exist.
  if (!ec_handle_listed(prepared) || prepared->effect) {
    LOG_ERROR("%s: the handle is not a fresh one of ec_new_effect_handle; no effect is made", call);
    return;
  }
  if (prepared->target_positions.empty()) {
    LOG_ERROR("%s: the handle names no target; no effect is made", call);
    ec_discard_effect_handle(prepared);
    return;
  }
  // Taken out of `references` before it is freed: nothing may list a freed handle.
  if (!ec_in_camera_range(EC_SPAN_TARGETMAGIC, x, y, z)) {
    ec_discard_effect_handle(prepared);
    return;
  }
  prepared->position = ec_point_e(x, y, z);
  // The effect keeps pointers into the handle's list, which the tick only writes into.
  std::vector<ec::Vec3*> targets;
  targets.reserve(prepared->target_positions.size());
  // Taken by reference, so the addresses are those of the handle's own elements. Adding to or
  // shrinking that list later could leave the effect with dangling pointers.
  for (ec::Vec3& t : prepared->target_positions) targets.push_back(&t);
  prepared->effect = new ec::TargetMagicEffect(&ec_manager, &prepared->dead, &prepared->position, targets, kind,
                                               &ec_active_obstructions, static_cast<uint16_t>(level_of_detail));
  ec_manager.push_back_effect(prepared->effect);
}

}  // namespace

ec_effect_handle* ec_add_targetmagic_effect_kind2(int lod, float x, float y, float z, float tx, float ty, float tz) {
  return point_targetmagic(2, lod, x, y, z, tx, ty, tz);
}
ec_effect_handle* ec_add_targetmagic_effect_kind4(int lod, float x, float y, float z, float tx, float ty, float tz) {
  return point_targetmagic(4, lod, x, y, z, tx, ty, tz);
}

void ec_add_targetmagic_multi_effect_kind5(ec_effect_handle* prepared, int lod, float x, float y, float z) {
  multi_targetmagic("ec_add_targetmagic_multi_effect_kind5", prepared, 5, lod, x, y, z);
}
void ec_add_targetmagic_multi_effect_kind6(ec_effect_handle* prepared, int lod, float x, float y, float z) {
  multi_targetmagic("ec_add_targetmagic_multi_effect_kind6", prepared, 6, lod, x, y, z);
}

ec_effect_handle* ec_add_actor_targetmagic_effect_kind0(actor_record* caster, actor_record* target, int lod) {
  return actor_targetmagic(caster, target, 0, lod, Ends::bones, BONE_ROLE_HAND_RIGHT, BONE_ROLE_LOWER_BODY);
}
ec_effect_handle* ec_add_actor_targetmagic_effect_kind1(actor_record* caster, actor_record* target, int lod) {
  return actor_targetmagic(caster, target, 1, lod, Ends::hand_ground);
}
ec_effect_handle* ec_add_actor_targetmagic_effect_kind2(actor_record* caster, actor_record* target, int lod) {
  return actor_targetmagic(caster, target, 2, lod, Ends::grounds);
}
ec_effect_handle* ec_add_actor_targetmagic_effect_kind3(actor_record* caster, actor_record* target, int lod) {
  return actor_targetmagic(caster, target, 3, lod, Ends::hand_ground);
}
ec_effect_handle* ec_add_actor_targetmagic_effect_kind4(actor_record* caster, actor_record* target, int lod) {
  return actor_targetmagic(caster, target, 4, lod, Ends::bones);
}
ec_effect_handle* ec_add_actor_targetmagic_effect_kind7(actor_record* caster, actor_record* target, int lod) {
  return actor_targetmagic(caster, target, 7, lod, Ends::bones);
}

// Kinds 5 and 6 are not offered here: they need a prepared handle with a list of targets. They and
// unknown types log an error and return null. Null also comes back, without a message, when an
// actor is missing or the caster is out of the camera's range.
ec_effect_handle* ec_add_target_magic_effect(actor_record* caster, actor_record* target, int type, int lod) {
  switch (type) {
    case 0: return ec_add_actor_targetmagic_effect_kind0(caster, target, lod);
    case 1: return ec_add_actor_targetmagic_effect_kind1(caster, target, lod);
    case 2: return ec_add_actor_targetmagic_effect_kind2(caster, target, lod);
    case 3: return ec_add_actor_targetmagic_effect_kind3(caster, target, lod);
    case 4: return ec_add_actor_targetmagic_effect_kind4(caster, target, lod);
    case 7: return ec_add_actor_targetmagic_effect_kind7(caster, target, lod);
    default:
      LOG_ERROR("ec_add_target_magic_effect: there is no target magic of type %d between two actors", type);
      return nullptr;
  }
}

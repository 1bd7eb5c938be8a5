// Movers, spawners, bounding ranges and obstructions from arbitrary floats (NaN, infinities,
// 1e38 and the like): the input lays out one effect's obstructions (one of each kind), its
// movers with their fields and ranges, particles with their movers and orbits, the steps
// (time step, clock, the gravity centre's moves), the spawners and the shaping helpers'
// vectors, as little-endian floats and bytes in that order; what is missing reads as zero.
// Every step moves the particles in runs and one by one, then asks every obstruction about
// each particle as the draw does. Any position or velocity, spawned offset or shaped vector
// that leaves the finite floats stops the run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/byte_reader.h"
#include "eye_candy/bounding_ranges.h"
#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/obstructions.h"
#include "eye_candy/spawners.h"

namespace {

constexpr int MAX_PARTICLES = 64;
constexpr int MAX_STEPS = 8;
constexpr int MAX_VERTICES = 19;
constexpr int MAX_POLAR_TERMS = 4;
constexpr int MAX_IFS_ELEMENTS = 6;
constexpr int SPAWNS = 16;

ec::Usec fuzz_now = 1000000000;
ec::Usec fuzz_clock() { return fuzz_now; }

class FuzzEffect : public ec::Effect {
 public:
  FuzzEffect(ec::EffectManager* manager, ec::Vec3* position, bool* dead_flag) {
    base = manager;
    pos = position;
    dead = dead_flag;
  }
  int kind() const override { return ec::EC_LAMP; }
  bool step(ec::Usec) override { return true; }
};

class FuzzParticle final : public ec::ParticleKind<FuzzParticle> {
 public:
  using ec::ParticleKind<FuzzParticle>::ParticleKind;
  bool step(ec::Usec) override { return true; }
  int pick_texture() override { return 0; }
  float base_light() override { return 0.0f; }
};

float f32(byte_reader& r) { return reader_f32_le(r); }
ec::Vec3 vec(byte_reader& r) {
  const float x = f32(r), y = f32(r);
  return ec::Vec3(x, y, f32(r));
}
// Particles start valid, as every effect makes them; their movers and obstructions need not.
ec::Vec3 finite_vec(byte_reader& r) {
  const ec::Vec3 v = vec(r);
  return v.is_valid() ? v : ec::Vec3();
}

void require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "non-finite %s\n", what);
  abort();
}

void check_particles(const std::vector<ec::Particle*>& particles) {
  for (const ec::Particle* p : particles) {
    require(p->pos.is_valid(), "particle position");
    require(p->velocity.is_valid(), "particle velocity");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ec::EffectManager manager;
  static const bool ready = [] {
    ec::set_time_source(fuzz_clock);
    return true;
  }();
  (void)ready;
  byte_reader r = make_byte_reader(data, size);
  srand(reader_u32_le(r));
  const int particle_count = reader_u8(r) % MAX_PARTICLES + 1;
  const int steps = reader_u8(r) % MAX_STEPS + 1;

  // The obstructions, in the order of their constructors' arguments.
  ec::Vec3 camera = vec(r);
  const float camera_reach = f32(r), camera_force = f32(r), bottom = f32(r), top = f32(r);
  ec::Vec3 pole = vec(r);
  const float pole_reach = f32(r), pole_force = f32(r);
  ec::Vec3 segment_start = vec(r), segment_end = vec(r);
  const float segment_reach = f32(r), segment_force = f32(r);
  ec::Vec3 ball = vec(r);
  const float ball_reach = f32(r), ball_force = f32(r);
  const ec::Vec3 box_start = vec(r), box_end = vec(r);
  ec::Vec3 box_at = vec(r);
  const float box_force = f32(r);
  float turn[12];
  for (float& t : turn) t = f32(r);
  std::vector<std::unique_ptr<ec::Obstruction>> owned;
  owned.push_back(std::make_unique<ec::CappedSimpleCylinderObstruction>(&camera, camera_reach, camera_force, bottom, top));
  owned.push_back(std::make_unique<ec::SimpleCylinderObstruction>(&pole, pole_reach, pole_force));
  owned.push_back(std::make_unique<ec::CylinderObstruction>(&segment_start, &segment_end, segment_reach, segment_force));
  owned.push_back(std::make_unique<ec::SphereObstruction>(&ball, ball_reach, ball_force));
  owned.push_back(std::make_unique<ec::BoxObstruction>(box_start, box_end, &box_at, box_force, &turn[0], &turn[1],
                                                       &turn[2], &turn[3], &turn[4], &turn[5], &turn[6], &turn[7],
                                                       &turn[8], &turn[9], &turn[10], &turn[11]));
  ec::ObstructionList obstructions;
  for (const auto& o : owned) obstructions.push_back(o.get());

  // The ranges: a polygon and a polar range.
  ec::SmoothPolygonBoundingRange polygon;
  const int vertices = reader_u8(r) % (MAX_VERTICES + 1);
  for (int i = 0; i < vertices; ++i) {
    const float angle = f32(r);
    polygon.elements.push_back({angle, f32(r)});
  }
  ec::PolarCoordsBoundingRange polar;
  const int terms = reader_u8(r) % (MAX_POLAR_TERMS + 1);
  for (int i = 0; i < terms; ++i) {
    const float frequency = f32(r), offset = f32(r), scalar = f32(r);
    polar.elements.emplace_back(frequency, offset, scalar, f32(r));
  }
  ec::BoundingRange* const ranges[2] = {&polygon, &polar};
  ec::BoundingRange* range = reader_u8(r) % 2 ? static_cast<ec::BoundingRange*>(&polar) : &polygon;

  // The effect and its movers.
  ec::Vec3 where = vec(r);
  bool dead = false;
  FuzzEffect effect(&manager, &where, &dead);
  effect.obstructions = &obstructions;
  effect.bounds = range;
  manager.time_diff = reader_u32_le(r);
  ec::Vec3 spiral_center = vec(r);
  ec::Vec3 gravity_center = vec(r);
  const float smoke = f32(r);
  const float spiral_speed = f32(r), pinch = f32(r);
  const ec::Vec3 bounding_center = vec(r);
  const float mass = f32(r);
  const ec::Vec3 orbit_center = vec(r);
  std::vector<std::unique_ptr<ec::ParticleMover>> movers;
  movers.push_back(std::make_unique<ec::ParticleMover>(&effect));
  movers.push_back(std::make_unique<ec::GradientMover>(&effect));
  movers.push_back(std::make_unique<ec::SmokeMover>(&effect, smoke));
  movers.push_back(std::make_unique<ec::SpiralMover>(&effect, &spiral_center, spiral_speed, pinch));
  movers.push_back(std::make_unique<ec::BoundingMover>(&effect, bounding_center, range, 1.0f));
  movers.push_back(std::make_unique<ec::SimpleGravityMover>(&effect));
  movers.push_back(std::make_unique<ec::GravityMover>(&effect, &gravity_center));
  movers.push_back(std::make_unique<ec::GravityMover>(&effect, &gravity_center, mass));
  auto orbital = std::make_unique<ec::OrbitalMover>(&effect, orbit_center);

  // The particles, each with its mover (the orbital one with its orbit), grouped by mover as
  // the step hands them over.
  std::vector<std::unique_ptr<FuzzParticle>> owned_particles;
  std::vector<std::vector<ec::Particle*>> runs(movers.size() + 1);
  std::vector<ec::Particle*> all;
  for (int i = 0; i < particle_count; ++i) {
    const size_t pick = reader_u8(r) % runs.size();
    ec::ParticleMover* m = pick < movers.size() ? movers[pick].get() : orbital.get();
    const ec::Vec3 at = finite_vec(r);
    const ec::Vec3 velocity = finite_vec(r);
    owned_particles.push_back(std::make_unique<FuzzParticle>(&effect, m, at, velocity, 1.0f));
    ec::Particle* p = owned_particles.back().get();
    const float phase = f32(r), period = f32(r), eccentricity = f32(r), semimajor_axis = f32(r);
    if (m == orbital.get()) orbital->set_orbit(p, {phase, period, eccentricity, semimajor_axis});
    runs[pick].push_back(p);
    all.push_back(p);
  }

  // The steps: the centre of gravity moves, the clock goes on, each run is moved once in one
  // call and once particle by particle, and the draw's corrections follow.
  for (int s = 0; s < steps; ++s) {
    ++manager.step_count;
    fuzz_now += reader_u32_le(r);
    // Unguarded: a followed point may itself leave the finite floats.
    const ec::Vec3 moved = vec(r);
    gravity_center = ec::Vec3(gravity_center.x + moved.x, gravity_center.y + moved.y, gravity_center.z + moved.z);
    const ec::Usec usec = reader_u32_le(r);
    for (size_t m = 0; m < runs.size(); ++m) {
      ec::ParticleMover* mover = m < movers.size() ? movers[m].get() : orbital.get();
      if (runs[m].empty()) continue;
      mover->advance_run(runs[m].data(), runs[m].size(), usec);
      check_particles(runs[m]);
      for (ec::Particle* p : runs[m]) mover->advance_particle(p, usec);
      check_particles(runs[m]);
    }
    for (ec::Particle* p : all)
      for (ec::Obstruction* o : obstructions) require(o->force_on(p).is_valid(), "push");
    check_particles(all);
  }

  // The spawners.
  const float radius = f32(r);
  const ec::Vec3 axes = vec(r);
  const float scalar = f32(r);
  ec::Vec3 base_center = vec(r);
  std::vector<std::unique_ptr<ec::ParticleSpawner>> spawners;
  spawners.push_back(std::make_unique<ec::FilledSphereSpawner>(radius));
  spawners.push_back(std::make_unique<ec::FilledEllipsoidSpawner>(axes));
  spawners.push_back(std::make_unique<ec::HollowSphereSpawner>(radius));
  spawners.push_back(std::make_unique<ec::HollowEllipsoidSpawner>(axes));
  spawners.push_back(std::make_unique<ec::FilledDiscSpawner>(radius));
  spawners.push_back(std::make_unique<ec::HollowDiscSpawner>(radius));
  for (ec::BoundingRange* each : ranges) {
    spawners.push_back(std::make_unique<ec::FilledBoundingSpawner>(each, &where, &base_center, scalar));
    spawners.push_back(std::make_unique<ec::NoncheckingFilledBoundingSpawner>(each));
    spawners.push_back(std::make_unique<ec::HollowBoundingSpawner>(each));
    (void)ec::bounding_range_area(each);
  }
  spawners.push_back(std::make_unique<ec::SierpinskiIFSParticleSpawner>(f32(r)));
  const int random_elements = reader_u8(r) % 3;
  const ec::Vec3 random_scale = vec(r);
  auto ifs = std::make_unique<ec::IFSParticleSpawner>(random_elements, random_scale);
  const int elements = reader_u8(r) % (MAX_IFS_ELEMENTS + 1);
  for (int i = 0; i < elements; ++i) {
    const int kind = reader_u8(r) % 8;
    const float scale = f32(r);
    const ec::Vec3 a = vec(r), b = vec(r), c = vec(r);
    std::unique_ptr<ec::IFSParticleElement> e;
    switch (kind) {
      case 0: e = std::make_unique<ec::IFSLinearElement>(scale, a); break;
      case 1: e = std::make_unique<ec::IFSSinusoidalElement>(scale, a, b, c); break;
      case 2: e = std::make_unique<ec::IFSSphericalElement>(scale, a, b); break;
      case 3: e = std::make_unique<ec::IFSRingElement>(scale, a, b); break;
      case 4: e = std::make_unique<ec::IFSSwirlElement>(scale); break;
      case 5: e = std::make_unique<ec::IFS2DSwirlElement>(scale); break;
      case 6: e = std::make_unique<ec::IFSHorseshoeElement>(scale); break;
      default: e = std::make_unique<ec::IFS2DHorseshoeElement>(scale); break;
    }
    ifs->ifs_elements.push_back(std::move(e));
  }
  spawners.push_back(std::move(ifs));
  for (const auto& spawner : spawners)
    for (int i = 0; i < SPAWNS; ++i) require(spawner->next_position().is_valid(), "spawned offset");

  // The shaping helpers on finite vectors.
  const ec::Vec3 a = finite_vec(r), b = finite_vec(r);
  const float share = f32(r), reach = f32(r);
  if (std::isfinite(share) && std::isfinite(reach)) {
    require(ec::vec_interpolate(a, b, share).is_valid(), "interpolation");
    require(ec::vec_interpolate_keep_length(a, b, share).is_valid(), "interpolation keeping the length");
    require(ec::vec_bend_toward(a, b, reach).is_valid(), "bend");
    require(ec::vec_bend_toward_keep_length(a, b, reach).is_valid(), "bend keeping the length");
  }
  owned_particles.clear();
  return 0;
}

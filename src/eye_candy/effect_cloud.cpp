// The cloud effect and its creation call. The bank is made whole at construction and linked in
// a ring; it is refilled to one more than its count after losses, the new particles linked to
// the last one. The neighbour search samples: a particle with fewer than 20 neighbours fills up
// from up to 40 random picks, one with 20 tries one pick a step against its farthest. Main
// thread only.
#include "eye_candy/effect_cloud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
constexpr float ALPHA_SCALE = 0.1725f;
constexpr float ALPHA_OFFSET = 0.15f;
constexpr float SIZE_SCALE = 110.0f;
constexpr double PARTICLES_PER_LEVEL = 54.28672119140625;
constexpr float BAND_HEIGHT = 20.0f;
constexpr float START_RISE = 5.0f;  // new particles start this far above the floor at most
constexpr float START_SPEED = 0.15f;
constexpr float CLIMB_DIVISOR = 3.0f;  // a cloud drifts flatter than it wanders sideways
constexpr float HUE_SHIFT = 0.67f;
constexpr float SATURATION_FACTOR = 0.05f;
// A particle farther than 24 units from the camera centre goes: 24 squared.
constexpr float STRAY_DISTANCE_SQUARED = 576.0f;
constexpr float WANDER_PER_ROOT_USEC = 2e-5f;
constexpr float LEAST_SQUARED_LENGTH = 1e-4f;
constexpr float TOP_SPEED = 0.15f;
constexpr float CLIMB_LIMIT = 0.1f;
constexpr double CLIMB_HALF_LIFE_USEC = 300000.0;
constexpr float SIZE_TO_HALF_HEIGHT = 1.0f / 40.0f;
constexpr float FLOOR_LIFT_USEC = 500000.0f;
constexpr float CEILING_PUSH_USEC = 2500000.0f;
constexpr TextureKind CLOUD_TEXTURE = 4;

float distance_squared(const Vec3& a, const Vec3& b) { return (a - b).magnitude_squared(); }

// A neighbour candidate of one resampling: its squared distance, and whether it came from a
// pick (its reverse entry is still to be made).
struct candidate {
  float d2;
  CloudParticle* particle;
  bool picked;
};

// The candidates of one resampling, nearest first, at most CLOUD_NEIGHBOURS: a fixed array,
// since the set is rebuilt for every particle at every step.
struct candidate_set {
  candidate entries[CLOUD_NEIGHBOURS];
  size_t count = 0;
  bool full() const { return count == CLOUD_NEIGHBOURS; }
  const candidate& farthest() const { return entries[count - 1]; }
  // After the last entry whose distance is not above c's: equal distances keep their order.
  // The set must not be full.
  void insert(const candidate& c) {
    size_t at = count++;
    for (; at > 0 && entries[at - 1].d2 > c.d2; --at) entries[at] = entries[at - 1];
    entries[at] = c;
  }
  bool holds_distance(float d2) const {
    for (size_t i = 0; i < count; ++i)
      if (entries[i].d2 == d2) return true;
    return false;
  }
};

// Removes one entry p of the list (the reverse entry of one link).
void erase_one(std::vector<CloudParticle*>& list, const CloudParticle* p) {
  const auto found = std::find(list.begin(), list.end(), p);
  if (found != list.end()) list.erase(found);
}

void erase_all(std::vector<CloudParticle*>& list, const CloudParticle* p) {
  list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

// The climb's slowing over a step, the same for all of a step's particles.
HalvingFactor climb_fade;

}  // namespace

CloudEffect::CloudEffect(EffectManager* manager, bool* dead_flag, Vec3* position, BoundingRange* bounding_range,
                         uint16_t level_of_detail, float hue_, float saturation_, float density)
    : center(*position),
      hue(hue_),
      saturation(saturation_),
      particle_alpha(ALPHA_SCALE / (1.0f / density + ALPHA_OFFSET)),
      particle_size_base(0.0f),
      particle_count(0),
      mover(this, *position, bounding_range, 1.0f),
      spawner(bounding_range) {
  base = manager;
  dead = dead_flag;
  pos = position;
  bounds = bounding_range;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  mover.base = manager;  // the mover was made before base was set
  particle_size_base = SIZE_SCALE / std::sqrt(static_cast<float>(LOD + 1));
  particle_count = static_cast<int>((LOD + 1) * PARTICLES_PER_LEVEL);
  for (int i = 0; i < particle_count; ++i)
    if (!make_particle()) break;
  link_ring();
}

CloudParticle* CloudEffect::make_particle() {
  if (!base->has_room()) return nullptr;
  Vec3 at = spawner.next_position();
  at += center;
  at.y += START_RISE * random_unit();
  Vec3 velocity = random_direction(START_SPEED);
  velocity.y /= CLIMB_DIVISOR;
  const float size = (1.0f + random_unit()) * particle_size_base;
  auto* p = new CloudParticle(this, &mover, at, velocity, hue, saturation, center.y, center.y + BAND_HEIGHT, size,
                              particle_alpha);
  if (!base->push_back_particle(p)) return nullptr;
  members.insert(std::upper_bound(members.begin(), members.end(), p, std::less<Particle*>()), p);
  return p;
}

void CloudEffect::link_ring() {
  // A single particle has no other to link to.
  const size_t n = members.size();
  if (n < 2) return;
  for (size_t i = 0; i < n; ++i) members[i]->link_to(members[(i + 1) % n]);
}

bool CloudEffect::step(Usec) {
  if (recall) return !particles.empty();
  const int64_t shortfall = static_cast<int64_t>(particle_count) - static_cast<int64_t>(particles.size());
  if (shortfall <= 0) return true;
  if (particles.empty()) {
    for (int64_t i = 0; i <= shortfall; ++i)
      if (!make_particle()) break;
    link_ring();
    return true;
  }
  CloudParticle* last = members.empty() ? nullptr : members.back();
  for (int64_t i = 0; i <= shortfall; ++i) {
    CloudParticle* p = make_particle();
    if (!p) break;
    if (last) p->link_to(last);
  }
  return true;
}

CloudParticle* CloudEffect::random_other(const CloudParticle* not_this) const {
  const size_t n = members.size();
  if (n == 0) return nullptr;
  size_t i = static_cast<size_t>(rand()) % n;
  if (members[i] == not_this) {
    if (n == 1) return nullptr;
    // One draw, never a loop of redraws: the next member in order stands in.
    i = (i + 1) % n;
  }
  return members[i];
}

void CloudEffect::forget(const CloudParticle* p) {
  const auto at = std::lower_bound(members.begin(), members.end(), p, std::less<const Particle*>());
  if (at != members.end() && *at == p) members.erase(at);
}

void CloudEffect::unlink(CloudParticle* p) {
  forget(p);
  // The watchers' lists change below, never p's own: the walks end.
  for (CloudParticle* w : p->watchers) {
    erase_all(w->neighbours, p);
    // Three particles with p: another than w and p to link to.
    if (w->neighbours.empty() && members.size() >= 2)
      if (CloudParticle* r = random_other(w)) w->link_to(r);
  }
  for (CloudParticle* n : p->neighbours) erase_all(n->watchers, p);
  p->watchers.clear();
  p->neighbours.clear();
}

CloudParticle::CloudParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                             float hue, float saturation, float min_height_, float max_height_, float size_,
                             float alpha_)
    : ParticleKind(effect_, mover_, position, velocity_, size_), min_height(min_height_), max_height(max_height_) {
  hsv_to_rgb(wrapped_hue(hue + HUE_SHIFT), std::min(1.0f, saturation * SATURATION_FACTOR), 1.0f, color[0], color[1],
             color[2]);
  alpha = alpha_;
  set_flare(*this, 2.0f, 0.7f, 30.0f);
}

CloudParticle::~CloudParticle() { static_cast<CloudEffect*>(effect)->forget(this); }

void CloudParticle::link_to(CloudParticle* n) {
  neighbours.push_back(n);
  n->watchers.push_back(this);
}

bool CloudParticle::step(Usec usec) {
  if (effect->recall) return false;
  auto* cloud = static_cast<CloudEffect*>(effect);
  if (base->particle_count() >= 2 && distance_squared(pos, base->center) > STRAY_DISTANCE_SQUARED) {
    cloud->unlink(this);
    return false;
  }

  Vec3 wander = random_direction(1.0f);
  wander.y /= CLIMB_DIVISOR;
  const float kick = std::sqrt(static_cast<float>(usec)) * WANDER_PER_ROOT_USEC;
  velocity += wander * (kick / std::sqrt(std::max(LEAST_SQUARED_LENGTH, wander.magnitude_squared())));
  const float speed = velocity.magnitude();
  if (speed > TOP_SPEED) velocity = velocity * (TOP_SPEED / speed);
  if (std::fabs(velocity.y) > CLIMB_LIMIT)
    velocity.y *= static_cast<float>(climb_fade(usec, CLIMB_HALF_LIFE_USEC));
  const float half_height = size * SIZE_TO_HALF_HEIGHT;
  if (min_height > pos.y - half_height) velocity.y += static_cast<float>(usec) / FLOOR_LIFT_USEC;
  if (pos.y + half_height > max_height) velocity.y -= static_cast<float>(usec) / CEILING_PUSH_USEC;

  if (cloud->members.size() < 2) return true;
  if (neighbours.empty())
    if (CloudParticle* n = cloud->random_other(this)) link_to(n);
  resample();
  return true;
}

void CloudParticle::resample() {
  auto* cloud = static_cast<CloudEffect*>(effect);
  candidate_set set;
  for (CloudParticle* n : neighbours) {
    if (set.full()) {
      // Never more than CLOUD_NEIGHBOURS after a step: a link beyond them goes whole.
      erase_one(n->watchers, this);
      continue;
    }
    set.insert(candidate{distance_squared(pos, n->pos), n, false});
  }
  // A link that goes loses its reverse entry; at most one goes for each pick.
  CloudParticle* dropped[CLOUD_PICKS];
  size_t dropped_count = 0;
  for (int pick = 0; pick < CLOUD_PICKS; ++pick) {
    if (pick > 0 && set.full()) break;
    CloudParticle* c = cloud->random_other(this);
    if (!c) break;
    const float d2 = distance_squared(pos, c->pos);
    if (!set.full()) {
      set.insert(candidate{d2, c, true});
    } else if (!(d2 > set.farthest().d2) && !set.holds_distance(d2)) {
      // The farthest goes; a link made by this step's own pick never had its reverse entry.
      if (!set.farthest().picked) dropped[dropped_count++] = set.farthest().particle;
      --set.count;
      set.insert(candidate{d2, c, true});
    }
  }
  // Only the links that changed touch the other particles: most steps keep every neighbour.
  for (size_t i = 0; i < dropped_count; ++i) erase_one(dropped[i]->watchers, this);
  neighbours.resize(set.count);
  for (size_t i = 0; i < set.count; ++i) {
    const candidate& c = set.entries[i];
    neighbours[i] = c.particle;
    if (c.picked) c.particle->watchers.push_back(this);
  }
}

int CloudParticle::pick_texture() { return base->get_texture(CLOUD_TEXTURE); }

}  // namespace ec

ec_effect_handle* ec_add_cloud_effect(ec_polygon_bounds bounds, int level_of_detail, float x, float y, float z,
                                      float hue, float saturation, float density) {
  if (!ec_size_argument_ok("ec_add_cloud_effect", "density", density)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    // The effect keeps the handle's copy: the caller frees its own bounds at once.
    if (bounds) h.bounds = *bounds;
    return new ec::CloudEffect(&ec_manager, &h.dead, &h.position, &h.bounds, static_cast<uint16_t>(level_of_detail),
                               hue, saturation, density);
  });
}

// The bag effect and its two creation calls.
#include "eye_candy/effect_bag.h"

#include <cmath>

namespace ec {

namespace {
constexpr float APPEAR_RADIUS = 0.14f;
constexpr float VANISH_RADIUS = 0.16f;
constexpr float APPEAR_LIFT = 0.2f;        // a landing bag's centre starts this far up
constexpr float MASS = 4e9f;
constexpr int SPARKLES_PER_LEVEL = 30;     // twice that for a leaving bag
constexpr float BURST_SPEED = 1.3f;        // times the start offset
constexpr double DRIFT_USEC = 2000000.0;   // the centre drifts half a unit a second
constexpr Usec HOLD_USEC = 220000;
constexpr double FADE_USEC = 1000000.0 / 3.0;  // 2^(-3 usec / 1e6)
constexpr float START_ALPHA = 0.75f;
constexpr float LAST_ALPHA = 0.01f;
constexpr TextureKind SPARKLE_TEXTURE = 1;
}  // namespace

BagEffect::BagEffect(EffectManager* manager, bool* dead_flag, Vec3* position, bool vanish_, uint16_t level_of_detail)
    : spawner(vanish_ ? VANISH_RADIUS : APPEAR_RADIUS), vanish(vanish_) {
  base = manager;
  dead = dead_flag;
  pos = position;
  center = *pos;
  if (!vanish) center.y += APPEAR_LIFT;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  mover = std::make_unique<GravityMover>(this, &center, MASS);
  if (LOD == 0) return;
  // 3 at levels 1 to 3, 2 from 4 on.
  const float size = static_cast<float>(40 / (LOD + 10));
  const int count = (SPARKLES_PER_LEVEL + SPARKLES_PER_LEVEL * (vanish ? 1 : 0)) * LOD;
  for (int i = 0; i < count; ++i) {
    const Vec3 offset = spawner.next_position();
    const Vec3 velocity = offset * BURST_SPEED;
    Vec3 at = center;
    at += offset;  // guarded: no number becomes the origin
    if (!base->push_back_particle(new BagParticle(this, mover.get(), at, velocity, size))) break;
  }
}

bool BagEffect::step(Usec usec) {
  if (particles.empty()) return false;
  center.x = pos->x;
  center.z = pos->z;
  const float drift = static_cast<float>(static_cast<double>(usec) / DRIFT_USEC);
  center.y += vanish ? drift : -drift;
  return true;
}

BagParticle::BagParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                         float size_)
    : ParticleKind(effect_, mover_, position, velocity_, size_) {
  color[0] = 0.7f + 0.3f * random_unit();
  color[1] = 0.5f + 0.3f * random_unit();
  color[2] = 0.3f + 0.3f * random_unit();
  alpha = START_ALPHA;
  set_flare(*this, 1.0f, 1.0f, 1.0f);
}

bool BagParticle::step(Usec usec) {
  if (effect->recall) return false;
  if (get_time() - born <= HOLD_USEC) return true;
  alpha *= static_cast<float>(static_cast<BagEffect*>(effect)->fade(usec, FADE_USEC));
  return alpha >= LAST_ALPHA;
}

int BagParticle::pick_texture() { return base->get_texture(SPARKLE_TEXTURE); }

}  // namespace ec

// The teleporter effect and its creation call. The column holds 4 cylinders per level of
// detail; the sparkles are topped up towards 50 per level, each trial of a step adding one
// with a chance that grows with the step's length and the level. Main thread only.
#include "eye_candy/effect_teleporter.h"

#include <algorithm>
#include <cmath>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
constexpr float COLUMN_HEIGHT = 10.0f;
constexpr double COLUMN_RADIUS_PER_SCALE = 0.377628;
constexpr float COLUMN_HUE_SHIFT = 0.67f;
constexpr float COLUMN_SATURATION_FACTOR = 0.05f;
constexpr float DISC_RADIUS = 0.2f;
constexpr size_t SPARKLES_PER_LEVEL = 50;
// A trial's chance is set against steps of this length; the trials end at the first miss.
constexpr float TRIAL_USEC = 100000.0f;
constexpr double TRIAL_STOP = 0.5;
constexpr double TRIAL_FLOOR = 0.0001;
constexpr float SPARKLE_RISE = 8.0f;  // highest start, per square root of the level
constexpr float SPARKLE_SPEED = 0.2f;
constexpr double SPARKLE_HALF_LIFE_USEC = 800000.0;
constexpr float SPARKLE_LAST_ALPHA = 0.03f;
// Levels closer than this to the current one keep the column: rebuilding it is costly.
constexpr float LEVEL_BAND = 1.5f;
constexpr TextureKind SPARKLE_TEXTURE = 3;

// The sparkles' fade over a step, the same for all of a step's particles.
HalvingFactor sparkle_fade;

}  // namespace

TeleporterEffect::TeleporterEffect(EffectManager* manager, bool* dead_flag, Vec3* position,
                                   uint16_t level_of_detail, float hue_, float saturation_, float scale_)
    : mover(this),
      spawner(DISC_RADIUS),
      hue(hue_),
      saturation(saturation_),
      column_radius(static_cast<float>(scale_ * COLUMN_RADIUS_PER_SCALE)),
      scale(scale_) {
  base = manager;
  dead = dead_flag;
  pos = position;
  desired_LOD = level_of_detail;
  LOD = manager->last_forced_LOD;
  mover.base = manager;  // the mover was made before base was set
  set_level_values();
  hsv_to_rgb(wrapped_hue(hue + COLUMN_HUE_SHIFT), std::min(saturation * COLUMN_SATURATION_FACTOR, 1.0f), 1.0f,
             color[0], color[1], color[2]);
  build_light_column();
}

void TeleporterEffect::set_level_values() {
  sqrt_LOD = std::sqrt(static_cast<float>(LOD));
  size_scalar = static_cast<float>(15 / (LOD + 5));
}

void TeleporterEffect::build_light_column() {
  light_column.reset();
  if (LOD < 1) return;
  light_column = std::make_unique<CylinderMesh>(base, light_column_items(*pos, LOD, COLUMN_HEIGHT, column_radius, color));
}

bool TeleporterEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  const float s = static_cast<float>(usec) / TRIAL_USEC;
  const double exponent = static_cast<double>(LOD) * s;
  while (particles.size() < SPARKLES_PER_LEVEL * LOD) {
    const double f = std::max(std::pow(static_cast<double>(random_unit()), exponent), TRIAL_FLOOR);
    if (f >= TRIAL_STOP || !base->has_room()) break;
    Vec3 at = *pos;
    at += spawner.next_position();
    const float r1 = random_unit();
    const float r2 = random_unit();
    at.y += r1 * r2 * SPARKLE_RISE * sqrt_LOD;
    const Vec3 velocity = random_direction(SPARKLE_SPEED);
    if (!base->push_back_particle(
            new TeleporterParticle(this, &mover, at, velocity, hue, saturation, size_scalar)))
      break;
  }
  return true;
}

void TeleporterEffect::pre_draw(Usec usec) {
  Effect::pre_draw(usec);
  if (light_column) light_column->draw(1.0f);
}

void TeleporterEffect::set_detail_level(float level) {
  if (!std::isfinite(level) || std::fabs(level - static_cast<float>(LOD)) < LEVEL_BAND) return;
  // The manager's levels are 1 to 10: the column always stands.
  const long rounded = std::lround(std::clamp(level, 1.0f, 65535.0f));
  LOD = std::min(static_cast<uint16_t>(rounded), desired_LOD);
  set_level_values();
  build_light_column();
}

TeleporterParticle::TeleporterParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                       const Vec3& velocity_, float hue, float saturation, float size_factor)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>((0.5 + 1.5 * random_unit()) * size_factor)) {
  const float hue_r = random_unit();
  const float saturation_r = random_unit();
  hsv_to_rgb(wrapped_hue(hue + hue_r), std::min(0.2f * saturation_r * saturation, 1.0f), 0.9f, color[0], color[1],
             color[2]);
  alpha = std::min(5.0f / size, 1.0f);
  velocity = velocity / size;
  set_flare(*this, 1.6f, 0.2f, 2.0f);
}

bool TeleporterParticle::step(Usec usec) {
  if (effect->recall || alpha < SPARKLE_LAST_ALPHA) return false;
  alpha *= static_cast<float>(sparkle_fade(usec, SPARKLE_HALF_LIFE_USEC));
  return true;
}

int TeleporterParticle::pick_texture() { return base->get_texture(SPARKLE_TEXTURE); }

}  // namespace ec

ec_effect_handle* ec_add_teleporter_effect(int level_of_detail, float x, float y, float z, float hue,
                                           float saturation, float scale) {
  if (!ec_size_argument_ok("ec_add_teleporter_effect", "scale", scale)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new ec::TeleporterEffect(&ec_manager, &h.dead, &h.position, static_cast<uint16_t>(level_of_detail), hue,
                                    saturation, scale);
  });
}

// The ongoing effect and its creation calls. A step keeps making particles while a draw
// U^(L x rate x scale) stays below the kind's threshold, so the expected number per step grows
// with the step's length; the manager's first refusal ends the step. Main thread only; actor
// records are read under the caller's registry lock.
#include "eye_candy/effect_ongoing.h"

#include <algorithm>
#include <cmath>

#include "actors/actors.h"
#include "actors/skeletons.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {

// What a kind's particles look like and how fast they come: rate per second and the
// threshold of the step's draw; then the columns of its particle (kinds 0 to 2; kinds 3 and 4
// draw theirs).
struct OngoingLook {
  // Multiplied by the level of detail, the step's seconds and the effect's scale, it gives the
  // exponent of the draw in step().
  float rate;
  float threshold;
  int texture_kind;
  float size;
  float alpha;
  // Added to the effect's own hue and passed through wrapped_hue, while saturation_factor
  // multiplies the effect's saturation and value is used as it stands.
  float hue_shift;
  float saturation_factor;
  float value;
};
// Indexed by kind, so the row order must match the cases in add_particles. The zero columns of
// kinds 3 and 4 are not read, because those cases return before the shared push at the end.
constexpr OngoingLook LOOKS[ONGOING_LAST_KIND + 1] = {
    {6.0f, 0.5f, 3, 0.75f, 1.0f, 0.93f, 0.72f, 0.7f},  // breathing ring
    {12.0f, 0.75f, 3, 0.5f, 1.0f, 0.55f, 0.05f, 0.9f},  // bobbing ring
    {6.0f, 0.5f, 3, 1.5f, 1.0f, 0.93f, 0.72f, 0.7f},   // glowing cloud
    {4.0f, 0.5f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // spiral: see add_particles
    {2.0f, 0.6f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // harvesting sparks: see add_particles
};
// A draw is never taken below this, so a zero U does not count as a pass forever.
constexpr float DRAW_FLOOR = 0.0001f;
// Kind 3 places its particles this high above the effect, and this much higher at most.
constexpr float SPIRAL_LOW = 0.3f;
constexpr float SPIRAL_SPAN = 0.8f;
constexpr float SPIRAL_LARGE_CHANCE = 0.4f;
constexpr float TWO_PI = 6.2831855f;

Vec3 sum(const Vec3& a, const Vec3& b) { return Vec3::guarded(a.x + b.x, a.y + b.y, a.z + b.z); }

}  // namespace

// Picks a spawner and a mover by kind. The effect keeps the position pointer and reads it again at
// later steps, so the pointed-to vector must outlive the effect.
OngoingEffect::OngoingEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint32_t ongoing_kind,
                             uint16_t level_of_detail, float hue_, float saturation_, float scale_, int32_t buff_bit_)
    : hue(hue_), saturation(saturation_), type(ongoing_kind), scale(scale_), buff_bit(buff_bit_) {
  base = manager;
  dead = dead_flag;
  pos = position;
  center = *position;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  switch (type) {
    case 0: spawner = std::make_unique<HollowDiscSpawner>(0.25f); break;
    case 1: spawner = std::make_unique<HollowDiscSpawner>(0.5f); break;
    case 2: spawner = std::make_unique<FilledSphereSpawner>(0.25f); break;
    case 3: spawner = std::make_unique<HollowDiscSpawner>(0.25f); break;
    case 4: spawner = std::make_unique<FilledSphereSpawner>(0.05f); break;
    // A higher kind leaves spawner and mover empty; step() must therefore turn it away before
    // add_particles uses the spawner.
    default: return;
  }
  // The spiral mover is given the address of the member center, not a copy, so it sees each update
  // made by step() and the effect must stay at its address.
  if (type == 3)
    mover = std::make_unique<SpiralMover>(this, &center, -0.9f, 0.8f);
  else
    mover = std::make_unique<ParticleMover>(this);
}

bool OngoingEffect::step(Usec usec) {
  // Comes before center is refreshed, so a recalled effect no longer takes up new positions while
  // its last particles fade.
  if (recall) return !particles.empty();
  center = *pos;
  // Seconds since birth, the phase of the ring motions in add_particles; the division is done in
  // double before narrowing.
  const float age = static_cast<float>(static_cast<double>(get_time() - born) / 1000000.0);
  const float t = static_cast<float>(usec) / 1000000.0f;
  // Must stay ahead of the LOOKS lookup. A kind without a look remains alive, making nothing,
  // until it is recalled.
  if (type > ONGOING_LAST_KIND) return true;
  const OngoingLook& look = LOOKS[type];
  const float exponent = static_cast<float>(LOD) * look.rate * t * scale;
  // A pass has the chance threshold^(1/exponent). For kind 0 at level 10, scale 1 and a step of
  // 0.02 s the exponent is 10 x 6 x 0.02 = 1.2, the chance 0.5^(1/1.2) = 0.56, and so about 1.3
  // passes are expected. A zero exponent makes the draw 1 and no particle.
  while (std::max(DRAW_FLOOR, std::pow(random_unit(), exponent)) < look.threshold) {
    // A refusal ends only this step; returning true keeps the effect alive to try again at the
    // next one.
    if (!add_particles(age)) return true;
  }
  return true;
}

// Takes a fresh offset around center, bends it by kind and pushes the result. Kinds 3 and 4 return
// from their own case, kinds 0 and 1 only shift the point, and kind 2 uses it unchanged; these
// three share the push at the end.
bool OngoingEffect::add_particles(float a) {
  const Vec3 offset = spawner->next_position();
  Vec3 at = sum(center, offset);
  auto push = [this](OngoingParticle* p) { return base->push_back_particle(p); };
  switch (type) {
    case 0: {
      const Vec3 d = at - center;
      // Unit vector outwards from the center. The floor on the squared length keeps an offset
      // shorter than 0.01 from dividing by zero.
      const Vec3 u = d / std::sqrt(std::max(DRAW_FLOOR, d.magnitude_squared()));
      // The ring widens and narrows by up to 0.125 about every 2.5 s, and the next line lifts and
      // lowers it about every 4.2 s. Only the birth point follows the age, so the breathing shows
      // in successive particles.
      at = sum(at, u * (0.125f * std::sin(2.5f * a)));
      at.y += 0.125f * std::sin(1.5f * a);
      break;
    }
    case 1:
      // New particles start between 0.455 below and 0.205 above the spawned height.
      at.y += 0.33f * std::sin(2.5f * a) - 0.125f;
      break;
    case 3: {
      // Above the effect: at absolute heights the spiral sank under the ground on hills.
      at.y = center.y + SPIRAL_LOW + SPIRAL_SPAN * random_unit();
      // The constructor divides this velocity by the size, so the added lift of 0.08 becomes about
      // 0.055 for the large look (1.45) and 0.094 for the small one (0.85).
      Vec3 velocity = random_direction(0.13f);
      velocity.y += 0.08f;
      if (random_unit() < SPIRAL_LARGE_CHANCE) {
        const float hue_shift = 0.27f + 0.06f * random_unit();
        const float saturation_factor = 0.6f + 0.15f * random_unit();
        const float value = 0.5f + 0.3f * random_unit();
        auto* p = new OngoingParticle(this, mover.get(), at, velocity, 6, hue, saturation, 1.45f, 0.5f, hue_shift,
                                      saturation_factor, value, LOD, 3);
        // Set after construction, because the constructor resets state to 0, and before the push;
        // burn_amount() then returns 0 for this particle.
        p->state = 1;
        return push(p);
      }
      const float hue_shift = 0.5f * random_unit();
      const float saturation_factor = 0.33f + 0.67f * random_unit();
      const float value = 0.2f + 0.1f * random_unit();
      return push(new OngoingParticle(this, mover.get(), at, velocity, 7, hue, saturation, 0.85f, 1.0f, hue_shift,
                                      saturation_factor, value, LOD, 3));
    }
    case 4: {
      // A pair at one point: a spark and a glint; no glint without its spark.
      for (int member = 0; member < 2; ++member) {
        // Drawn anew for each member, so the looks of spark and glint are independent of each
        // other.
        const bool first_look = random_unit() < 0.5f;
        int texture;
        float size;
        if (member == 0) {
          texture = first_look ? 1 : 3;
          size = first_look ? 0.5f + 0.75f * random_unit() : 0.75f + 0.5f * random_unit();
        } else {
          texture = first_look ? 6 : 5;
          size = first_look ? 0.25f + random_unit() : 0.5f + 0.5f * random_unit();
        }
        const float hue_shift = 0.75f + 0.25f * random_unit();
        const float saturation_factor = 0.5f + 0.1f * random_unit();
        const float value = 0.1f * random_unit();
        // Each member gets its own starting angle, so the two part as they circle, although both
        // begin at the same point.
        const float angle = TWO_PI * random_unit();
        if (!push(new OngoingParticle(this, mover.get(), at, Vec3(), texture, hue, saturation, size, 1.0f, hue_shift,
                                      saturation_factor, value, LOD, 4, angle)))
          return false;
      }
      return true;
    }
    default:
      break;
  }
  const OngoingLook& look = LOOKS[type];
  return push(new OngoingParticle(this, mover.get(), at, Vec3(), look.texture_kind, hue, saturation, look.size,
                                  look.alpha, look.hue_shift, look.saturation_factor, look.value, LOD,
                                  static_cast<int>(type)));
}

// Shifts the effect's hue and saturation into the particle's own colour. The size divides the
// velocity and so must not be zero; the smallest that add_particles passes is 0.25.
OngoingParticle::OngoingParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                                 int texture_kind_, float hue, float saturation, float size_, float alpha_,
                                 float hue_shift, float saturation_factor, float value, uint16_t level_,
                                 int ongoing_kind, float angle_)
    : ParticleKind(effect_, mover_, position, velocity_, size_),
      texture_kind(texture_kind_),
      level(level_),
      type(ongoing_kind),
      angle(angle_),
      start(position) {
  alpha = alpha_;
  state = 0;
  const float shifted_hue = wrapped_hue(hue + hue_shift);
  // Capped because a saturation factor or the caller's saturation may push the product above 1.
  const float shifted_saturation = std::min(1.0f, saturation * saturation_factor);
  if (type == 4) {
    // The harvesting sparks take the shifted numbers as their colour itself: a golden orange.
    color[0] = shifted_hue;
    color[1] = shifted_saturation;
    color[2] = value;
  } else {
    hsv_to_rgb(shifted_hue, shifted_saturation, value, color[0], color[1], color[2]);
  }
  velocity = velocity / size;
  set_flare(*this, 1.0f, 0.1f, 50.0f);
}

// Fades the particle by a random draw whose mean grows with the step's length, and returns false
// once alpha falls below the kind's limit. Kind 4 also computes its position here.
bool OngoingParticle::step(Usec usec) {
  const float t = static_cast<float>(usec) / 1000000.0f;
  switch (type) {
    case 0:
    case 1: {
      // The mean of 1 - U^t is t / (1 + t), so a step of 0.02 s costs kind 0 about 0.0196 x 0.25 =
      // 0.005 of alpha. From 1.0 that lasts roughly four seconds, and half as long for kind 1.
      const float d = (1.0f - std::max(0.0001f, std::pow(random_unit(), t))) * (type == 0 ? 0.25f : 0.5f);
      alpha -= d;
      // The same loss is taken from the vertical velocity, so a particle sinks faster the more it
      // has faded.
      velocity.y -= d;
      return alpha >= 0.01f;
    }
    case 2: {
      // Three quarters of the exponent used for kind 0 makes the cloud last longer, roughly five
      // and a half seconds at short steps.
      const float d = (1.0f - std::max(0.0001f, std::pow(random_unit(), 0.75f * t))) * 0.25f;
      alpha -= d;
      velocity.y -= d / 4.0f;
      return alpha >= 0.01f;
    }
    case 3: {
      const float c = std::pow(random_unit(), 0.5f * t);
      // The full loss is taken here, without the quarter of kinds 0 and 2. A draw at or below
      // 0.0001 costs 0.9999, which caps the loss of one step.
      alpha -= c > 0.0001f ? 1.0f - c : 0.9999f;
      return alpha >= 0.02f;
    }
    case 4: {
      const double s = static_cast<double>(get_time() - born) / 1000000.0;
      // The radius grows from 0 to about 0.23 at 0.25 s and then shrinks. At 0.75 s the curve
      // still gives about 0.093, so the floor of 0.0625 comes in without a jump and takes over
      // near 0.9 s.
      const double r = std::max(2.5 * s / std::exp(4.0 * s), s < 0.75 ? 0.0 : 0.0625);
      // Half a turn per second, counted from the particle's own starting angle.
      const double phi = M_PI * s + angle;
      // Computed from start and age alone, so it replaces any earlier position and does not follow
      // the effect when that moves. The height begins 0.0625 below start, is level with it at 0.5
      // s and is 0.1875 above it at 1 s.
      pos = Vec3::guarded(static_cast<float>(start.x + std::cos(phi) * r),
                          static_cast<float>(start.y - 0.0625 + 0.25 * s * s),
                          static_cast<float>(start.z + std::sin(phi) * r));
      const float c = std::pow(random_unit(), 0.5f * t);
      const float d = c > 0.0001f ? 1.0f - c : 0.9999f;
      alpha -= 0.5f * d;
      if (alpha < 0.01f) return false;
      // Size loses an eighth of what alpha loses. A living particle has lost at most 0.99 of
      // alpha, hence under 0.125 of size, so even the smallest, made at 0.25, stays above zero.
      size -= d / 16.0f;
      return true;
    }
    default:
      return true;
  }
}

int OngoingParticle::pick_texture() { return base->get_texture(texture_kind); }

}  // namespace ec

// ---- creation calls ----

namespace {

// The buff bit each ongoing kind stands for.
constexpr int32_t BUFF_BITS[ec::ONGOING_LAST_KIND + 1] = {4, 64, 2, 0, 0};
// The bone role each kind follows on an actor: the head, the lower body, the right hand.
constexpr int ACTOR_ROLES[ec::ONGOING_LAST_KIND + 1] = {BONE_ROLE_HEAD, BONE_ROLE_HEAD, BONE_ROLE_HEAD,
                                                        BONE_ROLE_LOWER_BODY, BONE_ROLE_HAND_RIGHT};

// The kind indexes BUFF_BITS unchecked, so callers must pass 0 to 4. The effect keeps pointers to
// the handle's dead flag and position, so the handle must stay in place while the effect lives.
ec::OngoingEffect* new_ongoing(ec_effect_handle& h, uint32_t kind, int level_of_detail, float hue, float saturation,
                               float scale) {
  return new ec::OngoingEffect(&ec_manager, &h.dead, &h.position, kind, static_cast<uint16_t>(level_of_detail), hue,
                               saturation, scale, BUFF_BITS[kind]);
}

ec_effect_handle* point_ongoing(uint32_t kind, int level_of_detail, float x, float y, float z, float hue,
                                float saturation, float scale) {
  // Tested before any handle is made, so a refused scale leaves nothing to undo.
  if (!ec_size_argument_ok("ec_add_ongoing_effect", "scale", scale)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new_ongoing(h, kind, level_of_detail, hue, saturation, scale);
  });
}

}  // namespace

// Anchors the handle to the bone for the kind's role, keeping the actor's id and not its pointer.
// The kind is checked first because it indexes both ACTOR_ROLES and BUFF_BITS.
static ec_effect_handle* ec_add_actor_ongoing(actor_record* actor, uint32_t kind, int level_of_detail, float hue,
                                       float saturation, float scale) {
  if (!actor || kind > ec::ONGOING_LAST_KIND) return nullptr;
  if (!ec_size_argument_ok("ec_add_actor_ongoing_effect", "scale", scale)) return nullptr;
  ec_effect_handle* h = ec_new_effect_handle();
  h->anchor_actor = actor->actor_id;
  h->anchor_bone = bone_id_for_actor_role(actor, ACTOR_ROLES[kind]);
  // Must precede new_ongoing, whose constructor copies the handle's position into center.
  ec_bone_position(h->position, actor, h->anchor_bone, ec::Vec3());
  h->effect = new_ongoing(*h, kind, level_of_detail, hue, saturation, scale);
  ec_manager.push_back_effect(h->effect);
  return h;
}

// The point calls fix the kind and cover 0 to 3; kind 4 can be started only on an actor.
ec_effect_handle* ec_add_ongoing_effect_kind0(int lod, float x, float y, float z, float hue, float sat, float scale) {
  return point_ongoing(0, lod, x, y, z, hue, sat, scale);
}
ec_effect_handle* ec_add_ongoing_effect_kind1(int lod, float x, float y, float z, float hue, float sat, float scale) {
  return point_ongoing(1, lod, x, y, z, hue, sat, scale);
}
ec_effect_handle* ec_add_ongoing_effect_kind2(int lod, float x, float y, float z, float hue, float sat, float scale) {
  return point_ongoing(2, lod, x, y, z, hue, sat, scale);
}
ec_effect_handle* ec_add_ongoing_effect_kind3(int lod, float x, float y, float z, float hue, float sat, float scale) {
  return point_ongoing(3, lod, x, y, z, hue, sat, scale);
}
ec_effect_handle* ec_add_actor_ongoing_effect_kind0(actor_record* a, int lod, float hue, float sat, float scale) {
  return ec_add_actor_ongoing(a, 0, lod, hue, sat, scale);
}
ec_effect_handle* ec_add_actor_ongoing_effect_kind1(actor_record* a, int lod, float hue, float sat, float scale) {
  return ec_add_actor_ongoing(a, 1, lod, hue, sat, scale);
}
ec_effect_handle* ec_add_actor_ongoing_effect_kind2(actor_record* a, int lod, float hue, float sat, float scale) {
  return ec_add_actor_ongoing(a, 2, lod, hue, sat, scale);
}
ec_effect_handle* ec_add_actor_ongoing_effect_kind3(actor_record* a, int lod, float hue, float sat, float scale) {
  return ec_add_actor_ongoing(a, 3, lod, hue, sat, scale);
}
// Kind 4 follows the right hand, by its entry in ACTOR_ROLES.
ec_effect_handle* ec_add_actor_ongoing_effect_kind4(actor_record* a, int lod, float hue, float sat, float scale) {
  return ec_add_actor_ongoing(a, 4, lod, hue, sat, scale);
}

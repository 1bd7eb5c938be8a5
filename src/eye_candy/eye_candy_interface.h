// What the effect interface (eye_candy_wrapper.cpp) shares with the creation calls and the
// effect kinds inside the effect subsystem: the handle record every creation call fills, the
// handle list, the obstruction lists handed to effects, and the point of an actor's bone in
// engine space. The rest of the client includes eye_candy_wrapper.h only and sees handles as
// opaque pointers. Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "eye_candy/bounding_ranges.h"
#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "eye_candy/obstructions.h"

struct actor_record;

// One created effect. The effect's pos points at `position` (and the kinds that take them at
// `second_position` and `bounds`), its dead flag at `dead`; the tick moves the positions of
// anchored effects before the engine steps. A handle lives from ec_new_effect_handle until
// the first walk of `references` after its effect has died, which frees it.
struct ec_effect_handle {
  ec::Effect* effect = nullptr;  // null until the creation call stores it; dangling once dead
  ec::Vec3 position;             // engine space
  ec::Vec3 second_position;      // the target point, or a sword's blade end
  int32_t anchor_actor = -1;     // actor id that position follows, -1 none
  int32_t target_actor = -1;     // actor id that second_position follows, -1 none
  std::vector<int32_t> target_actors;    // multi-target effects
  std::vector<ec::Vec3> target_positions;  // one per entry of target_actors
  ec::SmoothPolygonBoundingRange bounds;   // a copy of the caller's polygon bounds, or empty
  bool dead = false;                       // set by the effect's destructor
  int32_t anchor_bone = -1;  // cal3d bone id for position, -1: the kind's default bone role
  int32_t target_bone = -1;  // cal3d bone id for second_position, -1: bone role 3
  int32_t missile = 0;       // index into the missile table, for missile effects
  // Unique over the run: an ec_handle_ref whose generation differs names a handle that is
  // gone, even when a new handle took its memory.
  uint32_t generation = 0;
};

// The handle list, oldest first; the interface owns the handles.
extern std::vector<std::unique_ptr<ec_effect_handle>> references;

// A fresh handle, appended to `references`: no effect, positions at the origin, no anchors,
// bones -1, missile 0. Every creation call starts with it.
ec_effect_handle* ec_new_effect_handle();

// Whether the handle is in `references` now (a freed one never is; it is not read).
bool ec_handle_listed(const ec_effect_handle* handle);
// Takes a handle that has no effect yet out of `references` and frees it: a creation call
// that was handed a prepared handle and makes nothing. A handle not listed is a logged no-op.
void ec_discard_effect_handle(ec_effect_handle* handle);

// Walks `references` from the front, freeing every handle whose effect has died, and hands
// each other handle to visit in order.
void ec_walk_handles(const std::function<void(ec_effect_handle&)>& visit);
// Takes the first obstruction record of the actor id out of the lists and destroys it; none
// is a no-op.
void ec_drop_actor_obstruction(int32_t actor_id);

// Set by every function that recalls or releases effects: the next tick then runs even while
// "use_eye_candy" is off, so that the recalled effects die and their handles go.
extern bool ec_cleanup_pending;

// The tick's state, kept between frames: the clock of the last tick (microseconds, 0 before
// the first, which steps by a tenth of a second), the guard against re-entry, the engine
// steps since the clock's second began, and the frame rate the previous tick saw (the light
// columns' switch reads it). ec_setup_engine clears ec_last_tick.
extern ec::Usec ec_last_tick;
extern bool ec_in_tick;
extern int ec_idles_this_second;
extern float ec_last_framerate;

// Obstructions near the camera, rebuilt once a second by the tick: of objects and simple
// actors within 16 units, and the camera's own. Fireflies, wind, breath and target magic get
// the first; campfires the second, which holds only the objects that stand over a fire.
// Effects keep pointers to the lists, never to obstructions, so a rebuild or a drop reaches
// them at once.
extern ec::ObstructionList ec_active_obstructions;
extern ec::ObstructionList ec_fire_obstructions;

// The engine-space point of the actor's cal3d bone plus offset (engine space). A bone of -1
// or past the skeleton's last (a role the skeleton lacks) gives the model's origin, placed,
// turned and scaled as the actor is. The caller holds the actor registry lock.
void ec_bone_position(ec::Vec3& out, const actor_record* actor, int bone, const ec::Vec3& offset);

// The blade of a sword in the right weapon bone (bone-local 0.1 and 0.6 along y: its base
// and its tip), and the tip of a staff in the right staff bone (0.45 along y), in engine
// space. The caller holds the actor registry lock.
void ec_sword_points(const actor_record* actor, ec::Vec3& base, ec::Vec3& end);
ec::Vec3 ec_staff_tip(const actor_record* actor);

// The second way of placing a point on a skeleton: cal3d's bone point `index` of the actor's
// skeleton (at most 1024 are read) plus offset, turned by the actor's rotations and placed at
// its world position (without its scale), standing on the ground height of its cell. An
// index outside the points leaves out as it was.
void ec_skeleton_point_position(ec::Vec3& out, const actor_record* actor, int index, const ec::Vec3& offset);

// Whether a firefly swarm in the player's cluster shows: only at night, outside dungeons and
// while the weather's fog density is at most 0.01.
bool ec_fireflies_shown(bool day, bool dungeon, float weather_fog_density);

// The camera's obstruction, a capped cylinder round ec_camera_point (the centre the camera
// looks at, engine space, moved by each rebuild): made by ec_setup_engine, deleted by
// ec_destroy_all_effects, null outside that span.
extern ec::Vec3 ec_camera_point;
extern ec::CappedSimpleCylinderObstruction* ec_camera_obstruction;

// ---- the creation calls' shared pattern (creation_calls.cpp) ----

// The longest an effect of a range-tested call lasts, microseconds; the span also sets how far
// from the camera centre the call still makes it (ec_in_camera_range).
constexpr uint64_t EC_SPAN_BAG = 2000000;            // 18 units
constexpr uint64_t EC_SPAN_SELFMAGIC = 4000000;      // 20 units: self magic, summons on actors
constexpr uint64_t EC_SPAN_SHORT_BURST = 5000000;    // 21 units: breath, harvesting, impact, mine
constexpr uint64_t EC_SPAN_TARGETMAGIC = 6000000;    // 22 units
constexpr uint64_t EC_SPAN_GLOW = 7500000;           // 23.5 units
constexpr uint64_t EC_SPAN_FOREVER = uint64_t{1} << 63;  // the engine's never-expiring value

// Engine-space points from world coordinates: E(x, y, z) = (x, z, -y); E+ is the centre of the
// tile whose corner is (x, y).
ec::Vec3 ec_point_e(float x, float y, float z);
ec::Vec3 ec_point_e_plus(float x, float y, float z);
// G: the ground under the actor, at the centre of its tile (the sums in double precision).
ec::Vec3 ec_point_ground(const actor_record* actor);
// The range test point of an actor call: its world x, y and the ground height of its cell.
void ec_actor_test_point(const actor_record* actor, float& x, float& y, float& z);

// False, with a logged error naming the call and the argument, when a size-like argument
// (scale, strength, density) is negative or no finite number: such a call makes nothing.
bool ec_size_argument_ok(const char* call, const char* name, float value);
// The same for a size the kind divides by: false, logged, unless the value is above 0 and
// finite (a zero scale would make drops and puffs of no number).
bool ec_divisor_argument_ok(const char* call, const char* name, float value);
// False, with a logged error naming the call, when a desired level of detail is below 1 or
// beyond an unsigned 16-bit number: the kinds whose spawn interval divides by it would divide
// by zero.
bool ec_level_argument_ok(const char* call, int level_of_detail);

// Steps 2, 4 and 5 of every creation call: a fresh handle at the engine-space position, the
// effect that make(handle) constructs with pointers into it, stored and handed to the manager.
template <typename Make>
ec_effect_handle* ec_finish_effect(ec_effect_handle* h, Make make) {
  ec::Effect* effect = make(*h);
  h->effect = effect;
  ec_manager.push_back_effect(effect);
  return h;
}
template <typename Make>
ec_effect_handle* ec_start_effect(const ec::Vec3& position, Make make) {
  ec_effect_handle* h = ec_new_effect_handle();
  h->position = position;
  return ec_finish_effect(h, make);
}
// Step 1 of an actor call: the range test at the actor's test point; a null actor is out.
bool ec_actor_in_camera_range(const actor_record* actor, uint64_t span);
// Steps 2 and 3 of a call anchored to a bone: a fresh handle that follows the bone of `role`
// of the actor, its position at that bone.
ec_effect_handle* ec_new_bone_anchored_handle(const actor_record* actor, int role);

// ---- small helpers of the effect kinds ----
namespace ec {
// A hue pushed past 1 by a kind's shift comes round once.
inline float wrapped_hue(float hue) { return hue > 1.0f ? hue - 1.0f : hue; }
// v scaled to the given length, its squared length taken as at least 1e-4 (so a zero vector
// stays zero), as the burst kinds shape their random directions.
inline Vec3 with_length(const Vec3& v, double length) {
  const double squared = static_cast<double>(v.magnitude_squared());
  return v * static_cast<float>(length / std::sqrt(std::max(0.0001, squared)));
}
// 2^(-usec / span), remembered for the last pair asked: the particles of an effect ask the same
// one within a step, and the power is the dearest part of their step. Main thread only.
class HalvingFactor {
 public:
  double operator()(Usec usec, double span) {
    if (usec != usec_ || span != span_) {
      usec_ = usec;
      span_ = span;
      value_ = std::exp2(-static_cast<double>(usec) / span);
    }
    return value_;
  }

 private:
  Usec usec_ = 0;
  double span_ = 0.0;  // 0 matches no span asked, so the first call computes
  double value_ = 1.0;
};
// A particle's flare: its strongest glint, the glint's sharpness and how often it comes.
inline void set_flare(Particle& p, float max, float exponent, float frequency) {
  p.flare_max = max;
  p.flare_exp = exponent;
  p.flare_frequency = frequency;
}
// The weapon and missile kinds' tint: each channel moved by a fresh U x 0.25 - 0.125 (red
// first) and kept within 0 .. 1, so a colour of 2 comes out pure white.
inline void set_tinted_colour(Particle& p, float red, float green, float blue) {
  const float given[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) p.color[i] = std::min(1.0f, std::max(0.0f, given[i] + random_unit() * 0.25f - 0.125f));
}
// How hard a moving point sheds particles: two thirds of its squared speed (units a second)
// over a step of usec that moved it by distance, kept within low .. high. A zero step (no
// speed to speak of) gives low.
inline float shedding_strength(float distance, Usec usec, float low, float high) {
  const double speed = static_cast<double>(distance) * 1000000.0 / static_cast<double>(usec);
  const float h = static_cast<float>(speed * speed * 0.666667);
  // Written so that no number (0 / 0) falls to low.
  return h > high ? high : (h >= low ? h : low);
}
// A new particle's colour and alpha, as its constructor takes them.
inline void set_colour(Particle& p, float red, float green, float blue, float alpha) {
  p.color[0] = red;
  p.color[1] = green;
  p.color[2] = blue;
  p.alpha = alpha;
}
}  // namespace ec

// Missiles: owns the missile types, the packed table of flying missiles (whose index is also
// the key of each missile's eye-candy effect, re-keyed whenever a missile moves in the table),
// the ring of stuck arrows and the server's aim and fire operations. Main thread only.
#include "world/missiles.h"

#include <GL/gl.h>
#include <SDL.h>
#include <cal3d/cal3d.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cmath>
#include <cstring>

#include "actors/actor_commands.h"
#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "actors/cal.h"
#include "actors/skeletons.h"
#include "config/string_utils.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "windows/floating_texts.h"
#include "windows/range_stats.h"
#include "world/objects.h"
#include "world/tile_map.h"
#include "xml/xmlhelper.h"

namespace {

constexpr const char* MISSILE_DEFS_FILE = "actor_defs/missile_defs.xml";
// Shots shorter than this are refused in add_missile, which divides by the length to get the
// direction.
constexpr float NULL_SHOT_LENGTH = 0.0001f;
constexpr int EFFECT_DETAIL = 10;
constexpr int POOR_EFFECT_DETAIL = 6;
// Map sizes count tiles and points are in world units, so a map 64 tiles wide reaches from 0 to
// 192.
constexpr float TILE_WORLD_SIZE = 3.0f;
// Actor positions name the corner of their cell; the actor stands at its centre.
constexpr double CELL_CENTRE = 0.25;
// Height above the ground for an actor of scale 1; aim_angles_towards_point multiplies it by the
// actor's full scale.
constexpr float SHOULDER_HEIGHT = 1.4f;
// The body turns in whole steps of this size; what is left, at most about half a step to either
// side, is done by the aim bones.
constexpr float TURN_STEP_DEGREES = 45.0f;
constexpr float HALF_TURN_STEP_DEGREES = 22.5f;
// In radians. When both target angles are below this, the aim has returned to rest and the bones
// are left alone again.
constexpr float AIM_AT_REST = 0.0001f;
constexpr double PI = 3.14159265358979323846;
constexpr double DEG_PER_RAD = 180.0 / PI;

// Actor commands the aim and fire messages queue.
constexpr int CMD_ENTER_AIM = 52;
constexpr int CMD_FIRE = 55;
constexpr int CMD_PAIN_OF_TARGET = 5;
// A target of this actor type answers every shot with command 5.
constexpr int ACTOR_TYPE_SHOT_ANSWERING = 97;

// States 0 and 2 mark an action whose command is still waiting; drop_done_range_actions discards 1
// and 3 from the front of the queue.
constexpr int STATE_AIM_QUEUED = 0;
constexpr int STATE_FIRE_QUEUED = 2;
constexpr uint8_t SHOT_NORMAL = 1;  // a hit: between the missed (0) and the critical (2) shot

// "miss" floats over your actor.
constexpr int MISS_TEXT_DIRECTION = 1;
constexpr uint32_t MISS_TEXT_MS = 1250;

struct named_effect {
  const char* name;
  missile_effect effect;
};
constexpr named_effect EFFECT_NAMES[] = {{"none", MISSILE_EFFECT_NONE},
                                         {"magic", MISSILE_EFFECT_MAGIC},
                                         {"fire", MISSILE_EFFECT_FIRE},
                                         {"ice", MISSILE_EFFECT_ICE},
                                         {"explosive", MISSILE_EFFECT_EXPLOSIVE}};

struct stuck_missile {
  int object_id;
  uint32_t removal_ms;  // missiles_clock
};

// Gives SDL's tick counter the plain function type that missiles_clock points to.
uint32_t sdl_ticks() { return SDL_GetTicks(); }

// Per map (reset_missiles): the flying missiles and the stuck arrows.
missile_record flying_missiles[MAX_MISSILES];
// The live missiles fill indices 0 to flying_count - 1 without gaps; remove_missile keeps it so by
// moving the last one into the hole.
int flying_count = 0;
// A ring: the entries run from stuck_oldest to stuck_newest inclusive, wrapping at the end of the
// array. Equal indices mean one entry, which is why empty needs its own value of -1.
stuck_missile stuck_missile_objects[MAX_STUCK_MISSILES];
int stuck_oldest = -1;  // both -1 while the ring is empty
int stuck_newest = -1;

// Per run: the clock of the last advance, 0 before the first (which moves nothing).
uint32_t last_advance_ms = 0;
// Needed beside the time stamp because 0 is also a valid clock reading.
bool advanced_once = false;

bool finite3(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Whether a is before b on the wrapping ms clock.
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// ---- the definition file ----

void read_missile_effect(missile_type& type, const xmlNode* node) {
  const std::string text = xml_element_text(node);
  // An unknown name leaves the type without an effect and is only logged; it does not make the
  // load fail.
  type.effect = MISSILE_EFFECT_NONE;
  for (const named_effect& e : EFFECT_NAMES) {
    if (strcasecmp(text.c_str(), e.name) == 0) {
      type.effect = e.effect;
      return;
    }
  }
  LOG_ERROR("missiles_parse_node: \"%s\" is an unknown effect", text.c_str());
}

// One "missile" element; false when it held an unknown child.
bool read_missile_node(const xmlNode* node) {
  const int id = xml_attr_int(node, "id");
  if (id < 0 || id >= MAX_MISSILE_TYPES) {
    LOG_ERROR("missiles_parse_node: no ID found for node %s or ID out of range: id=%d\n", xml_attr_string(node, "type"),
              id);
    // An entry with a bad id is skipped but does not count as a failure, unlike an unknown child
    // or an unusable speed.
    return true;
  }
  // Read into a zeroed local first, so a refused entry leaves the table's slot as it was. A
  // missing speed stays 0 and is refused below, while a missing trace_length of 0 is accepted.
  missile_type type{};
  bool ok = true;
  xml_for_each_element(node, [&](const xmlNode* child) {
    if (xml_element_named(child, "mesh")) {
      xml_copy_node_text(type.mesh, sizeof(type.mesh), child);
    } else if (xml_element_named(child, "mesh_length")) {
      type.mesh_length = static_cast<float>(xml_node_float(child));
    } else if (xml_element_named(child, "trace_length")) {
      type.trace_length = static_cast<float>(xml_node_float(child));
    } else if (xml_element_named(child, "speed")) {
      type.speed = static_cast<float>(xml_node_float(child));
    } else if (xml_element_named(child, "effect")) {
      read_missile_effect(type, child);
    } else {
      LOG_ERROR("missiles_parse_node: unknown attribute \"%s\"", xml_element_name(child));
      // Reading goes on after an unknown child: the type is still stored if its numbers are
      // usable, and only the result reports the problem.
      ok = false;
    }
  });
  // A missile that never moves, or whose trace never ends, would stay in the table for good.
  if (!(type.speed > 0.0f) || !std::isfinite(type.speed) || !std::isfinite(type.trace_length) ||
      !std::isfinite(type.mesh_length)) {
    LOG_ERROR("missiles_parse_node: missile %d has no usable speed (%f) or lengths, refused", id,
              static_cast<double>(type.speed));
    return false;
  }
  // With the same id given twice, the later element replaces the earlier one whole.
  missile_types[id] = type;
  return ok;
}

bool read_missiles_root(const xmlNode* root) {
  bool ok = true;
  xml_for_each_element(root, [&](const xmlNode* node) {
    if (xml_element_named(node, "missile")) {
      // A bad element does not stop the others from being read; the failure is only remembered for
      // the result.
      if (!read_missile_node(node)) ok = false;
    } else {
      LOG_ERROR("parse error: missile or include expected");
      ok = false;
    }
  });
  return ok;
}

// ---- flight ----

int effect_detail() { return poor_man ? POOR_EFFECT_DETAIL : EFFECT_DETAIL; }

// The arrow of a short miss stays where it landed; a full ring lets the oldest go.
void stick_missile(const missile_record& m) {
  if (m.type < 0 || m.type >= MAX_MISSILE_TYPES || !missile_types[m.type].mesh[0]) return;
  // Normally called after the missile has flown past its target, so remaining is negative and this
  // steps back to the target point. At x = 12 with direction (1,0,0) and remaining -2, the arrow
  // sticks at x = 10.
  const float position[3] = {m.position[0] + m.direction[0] * m.remaining, m.position[1] + m.direction[1] * m.remaining,
                             m.position[2] + m.direction[2] * m.remaining};
  // Pitch and heading in degrees from the unit direction: (0,1,0) gives pitch 0 and heading 90,
  // while straight down, (0,0,-1), gives pitch 90.
  const float rotation[3] = {0.0f, static_cast<float>(-std::asin(m.direction[2]) * DEG_PER_RAD),
                             static_cast<float>(std::atan2(m.direction[1], m.direction[0]) * DEG_PER_RAD)};
  const float colour[3] = {1.0f, 1.0f, 1.0f};
  const int object_id = add_3d_object(missile_types[m.type].mesh, 0, 0, 1, position, rotation, colour);
  // The ring changes only after the object exists, so a failed add takes no slot and pushes no
  // older arrow out.
  if (object_id < 0) return;
  if (stuck_newest < 0) {
    stuck_oldest = stuck_newest = 0;
  } else {
    stuck_newest = (stuck_newest + 1) % MAX_STUCK_MISSILES;
    // After the step, newest meets oldest only when the ring was full. The old object must be
    // removed before its slot is overwritten below, or its id would be lost.
    if (stuck_newest == stuck_oldest) {
      remove_3d_object(stuck_missile_objects[stuck_oldest].object_id);
      stuck_oldest = (stuck_oldest + 1) % MAX_STUCK_MISSILES;
    }
  }
  // Every arrow gets the same lifetime on top of the current clock, so the ring is also in order
  // of removal time; remove_expired_stuck_missiles relies on this.
  stuck_missile_objects[stuck_newest] = stuck_missile{object_id, missiles_clock() + STUCK_MISSILE_LIFETIME_MS};
}

void remove_expired_stuck_missiles(uint32_t now) {
  // Starts at the oldest and stops at the first arrow not yet due, since those behind it are due
  // no sooner. An arrow whose time equals now stays until a later call.
  while (stuck_oldest >= 0 && before(stuck_missile_objects[stuck_oldest].removal_ms, now)) {
    remove_3d_object(stuck_missile_objects[stuck_oldest].object_id);
    // That was the last entry, so both indices go back to the empty mark; stepping oldest on would
    // make the ring look full.
    if (stuck_oldest == stuck_newest) {
      stuck_oldest = stuck_newest = -1;
    } else {
      stuck_oldest = (stuck_oldest + 1) % MAX_STUCK_MISSILES;
    }
  }
}

// ---- traces ----

struct trace_colour {
  float r, g, b, strength;
};

// Emits one line as two vertices, tail then head, so it must run between glBegin(GL_LINES) and
// glEnd. The alpha fades along the line from head to tail.
void draw_missile_trace(const missile_record& m, const trace_colour& c) {
  // Keeps the divisions below from dividing by zero for types without a trace.
  const float length = m.trace_length > 0.0f ? m.trace_length : 1.0f;
  float tail_distance, tail_alpha;
  // Just after launch the tail stays at the starting point and fades as the missile leaves it.
  // With trace length 4, 1 covered and strength 0.5, the tail's alpha is 0.5 * 3 / 4 = 0.375.
  if (m.covered < m.trace_length) {
    tail_distance = m.covered;
    tail_alpha = c.strength * (m.trace_length - m.covered) / length;
  } else {
    tail_distance = m.trace_length;
    tail_alpha = 0.0f;
  }
  float head[3] = {m.position[0], m.position[1], m.position[2]};
  float head_alpha = c.strength;
  // Once past the target, the head is held at the target point and fades while the tail catches
  // up. With trace length 4 and remaining -1 it has 3/4 of its strength, and it reaches 0 at -4,
  // beyond which advance_missiles removes the missile.
  if (m.remaining < 0.0f) {
    for (int i = 0; i < 3; ++i) head[i] = m.position[i] + m.direction[i] * m.remaining;
    head_alpha = c.strength * (m.remaining + m.trace_length) / length;
  }
  glColor4f(c.r, c.g, c.b, tail_alpha);
  glVertex3f(m.position[0] - m.direction[0] * tail_distance, m.position[1] - m.direction[1] * tail_distance,
             m.position[2] - m.direction[2] * tail_distance);
  glColor4f(c.r, c.g, c.b, head_alpha);
  glVertex3fv(head);
}

// One pass: the missiles of each kind that has a colour in it, last missile first.
struct trace_pass {
  float width;
  bool stippled;
  bool has[3];  // by shot kind: miss, hit, critical
  trace_colour colour[3];
};
// The order matters because of blending: wide faint lines come first and thinner, stronger ones go
// over them, giving a glow. A critical shot is drawn in three passes, a hit in two and a miss only
// in the stippled one.
constexpr trace_pass TRACE_PASSES[] = {
    {7.0f, false, {false, false, true}, {{}, {}, {0.0f, 0.5f, 1.0f, 0.4f}}},
    {3.0f, false, {false, true, true}, {{}, {0.8f, 0.8f, 0.8f, 0.5f}, {0.3f, 0.7f, 1.0f, 0.6f}}},
    {1.0f, false, {false, true, true}, {{}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.6f, 0.9f, 1.0f, 1.0f}}},
    {2.0f, true, {true, false, false}, {{0.9f, 0.6f, 0.6f, 1.0f}, {}, {}}},
};
// OpenGL reads the pattern from the lowest bit, so with a factor of 1 it draws 6 pixels and skips
// 10.
constexpr GLushort MISS_STIPPLE = 0x003F;

// ---- aiming ----

// The actor's heading (degrees) with what remains of a turn under way.
float facing_degrees(const actor_record* actor) {
  // Adding rate times time left gives the heading at which the turn will end, so an aim taken
  // during a turn fits the final pose. At 90 degrees with 0.1 per time unit and 200 units left,
  // the result is 110.
  const float running = actor->rotating ? actor->rotate_speed[2] * static_cast<float>(actor->rotate_time_left) : 0.0f;
  return actor->rot_z + running;
}

float actor_full_scale(const actor_record* actor) {
  // The actor's own scale times its type's; a type without a definition counts as 1.
  const actor_definition* definition = actor_def_for_type(actor->actor_type);
  return actor->scale * (definition ? definition->actor_scale : 1.0f);
}

// A rotation of angle a about the unit axis k.
CalQuaternion axis_rotation(const CalVector& k, float a) {
  const float s = std::sin(a / 2.0f);
  return CalQuaternion(k.x * s, k.y * s, k.z * s, std::cos(a / 2.0f));
}

// The axis turned into the space of the bone (the inverse of its absolute rotation).
CalVector in_bone_space(CalVector axis, CalBone* bone) {
  // A bone's own rotation is relative to its parent, so an axis given in model space has to be
  // converted before it can be used there. Both the axis and the quaternion are copies; the bone
  // is not changed.
  CalQuaternion inverse = bone->getRotationAbsolute();
  inverse.invert();
  axis *= inverse;
  return axis;
}

// Multiplies onto the rotation the bone has now, so calling it twice on one pose turns twice.
// calculateState then renews the absolute rotations of the bone and its children, which later
// in_bone_space calls read.
void turn_bone(CalBone* bone, const CalQuaternion& rotation) {
  CalQuaternion r = bone->getRotation();
  r *= rotation;
  bone->setRotation(r);
  bone->calculateState();
}

// The four aim bones: the root, then the lower body, upper body and head of the skeleton's
// roles; false when the skeleton lacks one.
bool aim_bones(actor_record* actor, CalBone* bones[4]) {
  if (!actor->cal_model || !actor->cal_model->getSkeleton()) return false;
  CalSkeleton* skeleton = actor->cal_model->getSkeleton();
  const int ids[4] = {0, bone_id_for_actor_role(actor, BONE_ROLE_LOWER_BODY),
                      bone_id_for_actor_role(actor, BONE_ROLE_UPPER_BODY), bone_id_for_actor_role(actor, BONE_ROLE_HEAD)};
  const int count = static_cast<int>(skeleton->getVectorBone().size());
  for (int i = 0; i < 4; ++i) {
    // One missing role fails the whole set. The array may be partly filled by then, so use it only
    // after a true result.
    if (ids[i] < 0 || ids[i] >= count) return false;
    bones[i] = skeleton->getBone(ids[i]);
    if (!bones[i]) return false;
  }
  return true;
}

// ---- server operations ----

// The map holds the point (x, y); a point outside is logged and used all the same.
void check_point_in_map(const char* operation, const float p[3]) {
  if (p[0] < 0.0f || p[0] > map_width * TILE_WORLD_SIZE || p[1] < 0.0f || p[1] > map_height * TILE_WORLD_SIZE)
    LOG_ERROR("%s: target (%f,%f,%f) is out of the map!", operation, static_cast<double>(p[0]),
              static_cast<double>(p[1]), static_cast<double>(p[2]));
}

// A point from the server that is no number would poison every angle and distance after it.
bool point_is_usable(const char* operation, const float p[3]) {
  if (finite3(p)) return true;
  LOG_ERROR("%s: the point (%f,%f,%f) is not a number, ignored", operation, static_cast<double>(p[0]),
            static_cast<double>(p[1]), static_cast<double>(p[2]));
  return false;
}

// The point a shot at the actor aims at; its place when the skeleton has no such bone.
void target_point_of(const actor_record* target, float out[3]) {
  out[0] = static_cast<float>(target->x);
  out[1] = static_cast<float>(target->y);
  out[2] = static_cast<float>(target->z);
  actor_bone_world_point(target, bone_id_for_actor_role(target, BONE_ROLE_UPPER_BODY), nullptr, out);
}

// Appends an aim action at the point (the target actor's id or -1) and starts the aim.
void queue_aim(const char* operation, actor_record* actor, actor_record* attached, const float point[3],
               int target_id) {
  // Done before the full test, so finished actions at the front do not block a new one.
  drop_done_range_actions(actor);
  if (actor->range_action_count >= MAX_RANGE_ACTIONS) {
    LOG_ERROR("%s (%d): unable to add a new aim action, the queue is full!", actor->name, actor->actor_id);
    return;
  }
  check_point_in_map(operation, point);
  range_action& action = actor->range_actions[actor->range_action_count++];
  // Clears what an earlier action left in this slot, since removing actions only shifts entries
  // and lowers the count.
  action = range_action{};
  for (int i = 0; i < 3; ++i) action.aim_point[i] = point[i];
  action.aim_actor_id = target_id;
  action.fire_actor_id = -1;
  // A shot hits unless the server marks it missed or critical before it flies.
  action.shot_type = SHOT_NORMAL;
  action.state = STATE_AIM_QUEUED;
  // Comes last, so the action is complete before the command that refers to it is queued.
  queue_actor_command(actor, attached, CMD_ENTER_AIM);
}

// Gives the newest range action its fire point; false (logged) with an empty queue.
bool queue_fire(const char* operation, actor_record* actor, actor_record* attached, const float point[3],
                int target_id) {
  if (actor->range_action_count <= 0 || actor->range_action_count > MAX_RANGE_ACTIONS) {
    LOG_ERROR("%s (%d): unable to add a fire action, the queue is empty!", actor->name, actor->actor_id);
    return false;
  }
  check_point_in_map(operation, point);
  // The fire belongs to the latest aim: with two actions queued it goes into index 1, and the
  // first stays as it is.
  range_action& action = actor->range_actions[actor->range_action_count - 1];
  for (int i = 0; i < 3; ++i) action.fire_point[i] = point[i];
  action.fire_actor_id = target_id;
  action.state = STATE_FIRE_QUEUED;
  queue_actor_command(actor, attached, CMD_FIRE);
  // missiles_fire_a_to_b touches the target only after this result, so a fire without an aim
  // leaves no trace on it.
  return true;
}

}  // namespace

missile_type missile_types[MAX_MISSILE_TYPES] = {};
// The millisecond clock for flight, stuck arrows and aim blending. It may wrap, so compare its
// values with before() and not with a plain less-than.
uint32_t (*missiles_clock)() = sdl_ticks;

int load_missile_definitions() {
  // Cleared first, so types missing from a reloaded file do not survive. A cleared type has speed
  // 0, which add_missile refuses.
  for (missile_type& type : missile_types) type = missile_type{};
  return xml_read_definition_file(MISSILE_DEFS_FILE, "missiles", "missiles", "missiles", read_missiles_root);
}

int missile_count() { return flying_count; }

// Null for an index out of range. The pointer names a slot, not a missile: after a removal the
// same slot may hold another one.
const missile_record* missile_at(int index) {
  return index >= 0 && index < flying_count ? &flying_missiles[index] : nullptr;
}

// Returns the new index, or MAX_MISSILES, which is no valid index, when the shot is refused. The
// index holds only until a removal moves the missile.
int add_missile(int type, const float start[3], const float target[3], int shot_kind) {
  if (flying_count >= MAX_MISSILES) {
    LOG_ERROR("too many missiles, can't add the last one!");
    return MAX_MISSILES;
  }
  const float d[3] = {target[0] - start[0], target[1] - start[1], target[2] - start[2]};
  const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Not-a-number fails the test too: such a shot could never arrive.
  if (!(distance >= NULL_SHOT_LENGTH) || !std::isfinite(distance)) {
    LOG_ERROR("null length shot detected between (%f,%f,%f) and (%f,%f,%f), not adding the missile!",
              static_cast<double>(start[0]), static_cast<double>(start[1]), static_cast<double>(start[2]),
              static_cast<double>(target[0]), static_cast<double>(target[1]), static_cast<double>(target[2]));
    return MAX_MISSILES;
  }
  // Written as a negated comparison so that a speed that is not a number is refused as well.
  if (type < 0 || type >= MAX_MISSILE_TYPES || !(missile_types[type].speed > 0.0f)) {
    LOG_ERROR("missile type %d has no speed, not adding the missile!", type);
    return MAX_MISSILES;
  }
  const int index = flying_count++;
  missile_record& m = flying_missiles[index];
  m.type = type;
  m.shot_kind = shot_kind;
  for (int i = 0; i < 3; ++i) {
    m.position[i] = start[i];
    // Unit length makes speed times time a distance. From (0,0,0) to (3,4,0) the distance is 5 and
    // the direction (0.6,0.8,0).
    m.direction[i] = d[i] / distance;
  }
  // Speed and trace length are copied, so reloading the types does not change missiles already in
  // flight.
  m.speed = missile_types[type].speed;
  m.trace_length = missile_types[type].trace_length;
  m.covered = 0.0f;
  // Counts down through zero at the target and on to minus the trace length.
  m.remaining = distance;
  if (use_eye_candy == 1) ec_add_missile_effect(index, effect_detail(), shot_kind);
  return index;
}

void remove_missile(int index) {
  if (index < 0 || index >= flying_count) {
    LOG_ERROR("missile id %i is out of range!", index);
    return;
  }
  const missile_record& m = flying_missiles[index];
  // Must come before the slot is overwritten below, as m refers to it. Only missed shots with a
  // short flight stick.
  if (m.shot_kind == 0 && m.covered < STUCK_MISSILE_MAX_FLIGHT) stick_missile(m);
  // The removed missile's effect has to give up this key before the last missile's effect is
  // renumbered to it.
  ec_release_missile(index);
  const int last = --flying_count;
  // Fills the hole with the last missile: removing 2 of 5 moves missile 4 to slot 2 and its effect
  // from key 4 to key 2. If the last one itself is removed, nothing moves.
  if (index != last) {
    flying_missiles[index] = flying_missiles[last];
    ec_renumber_missile(last, index);
  }
}

void advance_missiles() {
  const uint32_t now = missiles_clock();
  // A clock that went back counts as no time passed. The unsigned difference stays right over a
  // wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const float dt = advanced_once && !before(now, last_advance_ms) ? static_cast<float>(now - last_advance_ms) / 1000.0f
                                                                   : 0.0f;
  for (int i = 0; i < flying_count;) {
    missile_record& m = flying_missiles[i];
    const float step = m.speed * dt;
    for (int k = 0; k < 3; ++k) m.position[k] += m.direction[k] * step;
    m.covered += step;
    m.remaining -= step;
    // The missile outlives its arrival until its trace has run into the target. A shot over 10
    // units with a trace of 2 goes once it has covered more than 12.
    if (m.remaining < -m.trace_length) {
      remove_missile(i);  // the last missile moved here: look at this index again
    } else {
      ++i;
    }
  }
  remove_expired_stuck_missiles(now);
  // Stamped even with no missile in flight; otherwise the first shot after a quiet spell would
  // jump ahead by the whole pause.
  last_advance_ms = now;
  advanced_once = true;
}

void render_missile_traces() {
  if (flying_count == 0) return;
  // Everything changed below is put back by glPopAttrib, so the caller's drawing state survives.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  for (const trace_pass& pass : TRACE_PASSES) {
    // Line width and stipple cannot be changed between glBegin and glEnd, so each pass is a batch
    // of its own.
    glLineWidth(pass.width);
    if (pass.stippled) {
      glEnable(GL_LINE_STIPPLE);
      glLineStipple(1, MISS_STIPPLE);
    }
    glBegin(GL_LINES);
    for (int i = flying_count - 1; i >= 0; --i) {
      const missile_record& m = flying_missiles[i];
      // add_missile stores the shot kind unchecked, so the range test keeps it from indexing
      // outside the three-entry arrays; other kinds get no trace.
      if (m.shot_kind >= 0 && m.shot_kind <= 2 && pass.has[m.shot_kind]) draw_missile_trace(m, pass.colour[m.shot_kind]);
    }
    glEnd();
    if (pass.stippled) glDisable(GL_LINE_STIPPLE);
  }
  glPopAttrib();
}

// Releases the effects while their keys still match the table, then empties it. The stuck ring is
// only forgotten: its 3D objects are not removed here. The clock of the last advance is kept.
void reset_missiles() {
  for (int i = flying_count - 1; i >= 0; --i) ec_release_missile(i);
  flying_count = 0;
  stuck_oldest = stuck_newest = -1;
}

int stuck_missile_count() {
  if (stuck_oldest < 0) return 0;
  // Adding the size keeps the difference positive after a wrap: oldest 3 and newest 1 in a ring of
  // 10 give (1 - 3 + 10) % 10 + 1 = 9.
  return (stuck_newest - stuck_oldest + MAX_STUCK_MISSILES) % MAX_STUCK_MISSILES + 1;
}

// Counts from the oldest arrow, 0 being the next to expire; -1 when there is no such entry.
int stuck_missile_object(int i) {
  if (i < 0 || i >= stuck_missile_count()) return -1;
  return stuck_missile_objects[(stuck_oldest + i) % MAX_STUCK_MISSILES].object_id;
}

// Drops only the finished actions at the front. One behind a waiting action stays, so the order
// holds: states 1, 3, 0, 1 become 0, 1.
void drop_done_range_actions(actor_record* actor) {
  if (!actor) return;
  int count = actor->range_action_count < MAX_RANGE_ACTIONS ? actor->range_action_count : MAX_RANGE_ACTIONS;
  int done = 0;
  while (done < count && (actor->range_actions[done].state == 1 || actor->range_actions[done].state == 3)) ++done;
  if (done == 0) return;
  // The ranges can overlap, so this needs memmove. The count was limited to the array's size
  // above, which keeps the move inside it.
  memmove(actor->range_actions, actor->range_actions + done, sizeof(range_action) * static_cast<size_t>(count - done));
  actor->range_action_count = count - done;
}

// Splits the direction to the point into a body turn, returned in degrees as a multiple of 45, and
// the remaining horizontal and vertical angles in radians for the bones. Either output may be
// null. All three are 0 for a null actor or a point that is not finite.
float aim_angles_towards_point(float* horizontal, float* vertical, actor_record* actor, const float point[3]) {
  float h = 0.0f, v = 0.0f, turn = 0.0f;
  if (actor && finite3(point)) {
    const double dx = point[0] - (actor->x + CELL_CENTRE);
    const double dy = point[1] - (actor->y + CELL_CENTRE);
    const double length = std::sqrt(dx * dx + dy * dy);
    // A target straight over the actor's own place has no direction to turn or aim to.
    if (length > 0.0) {
      const double r = facing_degrees(actor) / DEG_PER_RAD;
      const double ux = dx / length, uy = dy / length;
      // The angle from the actor's heading to the target; heading 0 looks along +y and positive
      // angles go towards +x. The limits keep rounding from taking asin out of its range.
      double a = std::asin(std::fmax(-1.0, std::fmin(1.0, ux * std::cos(r) - uy * std::sin(r)))) * DEG_PER_RAD;
      // asin covers only the front half, so a target behind is mirrored over: 30 becomes 150 and
      // -30 becomes -150.
      if (ux * std::sin(r) + uy * std::cos(r) < 0.0) a = a >= 0.0 ? 180.0 - a : -180.0 - a;
      // Rounds to the nearest step, away from zero on both sides: 60 gives 82 / 45 = 1 step and
      // -60 gives -1, while 20 gives 42 / 45 = 0.
      const int steps = a >= 0.0 ? static_cast<int>(a + HALF_TURN_STEP_DEGREES) / static_cast<int>(TURN_STEP_DEGREES)
                                 : static_cast<int>(a - HALF_TURN_STEP_DEGREES) / static_cast<int>(TURN_STEP_DEGREES);
      turn = static_cast<float>(steps) * TURN_STEP_DEGREES;
      const double r2 = r + turn / DEG_PER_RAD;
      // The target seen from the turned body: -p is the sideways part and q the part ahead. For a
      // target at 60 degrees after a turn of 45, h comes out as 15 degrees, in radians.
      const double p = dy * std::sin(r2) - dx * std::cos(r2);
      const double q = dy * std::cos(r2) + dx * std::sin(r2);
      const double l = std::sqrt(p * p + q * q);
      h = static_cast<float>(std::asin(std::fmax(-1.0, std::fmin(1.0, -p / l))));
      const float shoulder = actor_full_scale(actor) * SHOULDER_HEIGHT +
                             terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
      // Positive when the point lies above the shoulder: one unit higher at a horizontal distance
      // of one unit is 45 degrees.
      v = static_cast<float>(std::atan2(point[2] - shoulder, l));
    }
  }
  if (horizontal) *horizontal = h;
  if (vertical) *vertical = v;
  return turn;
}

void launch_actor_missile(actor_record* actor, const float point[3], int shot_kind) {
  if (!actor) return;
  const actor_definition* definition = actor_def_for_type(actor->actor_type);
  const shield_part_entry* shield = actor_def_shield(definition, actor->cur_shield);
  // A shield entry that names no missile (-1) shoots the first type.
  int type = shield && shield->missile_type >= 0 ? shield->missile_type : 0;
  // A type beyond the table would be read out of bounds below, so it is logged and the first type
  // is used instead.
  if (type >= MAX_MISSILE_TYPES) {
    LOG_ERROR("%d is not a valid missile type for shield %d of actor type %d\n", type, actor->cur_shield,
              actor->actor_type);
    type = 0;
  }
  const float offset[3] = {0.0f, actor_full_scale(actor) * missile_types[type].mesh_length, 0.0f};
  // Starts as the actor's own place, so there is a usable starting point if the arrow bone gives
  // none.
  float start[3] = {static_cast<float>(actor->x), static_cast<float>(actor->y), static_cast<float>(actor->z)};
  actor_bone_world_point(actor, bone_id_for_actor_role(actor, BONE_ROLE_ARROW), offset, start);
  add_missile(type, start, point, shot_kind);
  // The range statistics and the floating text are for your own shots only.
  if (actor->actor_id != your_actor_id) return;
  count_ranging_shot(shot_kind);
  if (shot_kind == 0) push_floating_text(actor->actor_id, "miss", MISS_TEXT_DIRECTION, MISS_TEXT_MS, 1.0f, 0.55f, 0.0f);
}

// Blends the aim and bends the bones. A negative aim_progress means no aim, 0 to 1 a blend under
// way, and 1 an aim held at its target angles. The turns are multiplied onto the current pose, so
// each call needs a freshly computed one.
void turn_actor_aim_bones(actor_record* actor) {
  if (!actor || actor->aim_progress < 0.0f) return;
  const uint32_t now = missiles_clock();
  float h, v;
  if (actor->aim_progress < 1.0f) {
    const float elapsed = before(now, actor->aim_last_update_ms) ? 0.0f : static_cast<float>(now - actor->aim_last_update_ms);
    // aim_rate is progress per millisecond: at 0.002, 100 ms add 0.2, and an angle going from 0 to
    // 0.5 then stands at 0.1.
    actor->aim_progress += elapsed * actor->aim_rate;
    const float t = actor->aim_progress;
    h = actor->aim_horizontal_from * (1.0f - t) + actor->aim_horizontal_to * t;
    v = actor->aim_vertical_from * (1.0f - t) + actor->aim_vertical_to * t;
  } else {
    h = actor->aim_horizontal_to;
    v = actor->aim_vertical_to;
    // The blend has ended at straight ahead, so the aim is switched off, and the next one starts
    // from zero angles.
    if (std::fabs(h) < AIM_AT_REST && std::fabs(v) < AIM_AT_REST) {
      actor->aim_progress = -1.0f;
      actor->aim_horizontal_from = actor->aim_vertical_from = 0.0f;
    } else {
      actor->aim_progress = 1.0f;
    }
    if (actor->aim_release) {
      actor->aim_release = 0;
      // The release is used up in either case, but the actor becomes free here only if its
      // animation has also run out.
      if (actor->anim_time >= actor->cur_anim.duration) actor->busy = 0;
    }
  }
  CalBone* bones[4];
  if (aim_bones(actor, bones)) {
    const CalVector up = in_bone_space(CalVector(0.0f, 0.0f, 1.0f), bones[0]);
    // The horizontal axis at right angles to the aim direction (sin h, cos h), about which the
    // body tilts by v.
    const CalVector side = in_bone_space(CalVector(std::cos(h), -std::sin(h), 0.0f), bones[0]);
    CalQuaternion body = axis_rotation(up, h);
    body *= axis_rotation(side, v);
    turn_bone(bones[1], body);
    // Must come before the step below, which for v <= 0 reads the absolute rotation of this same
    // bone.
    if (h < 0.0f) turn_bone(bones[2], axis_rotation(CalVector(0.0f, 1.0f, 0.0f), -h));
    // The lower body's tilt is inherited by the bones above it, and this turns one of them back by
    // v: the head when aiming level or down, the upper body when aiming up.
    CalBone* reference = v <= 0.0f ? bones[2] : bones[0];
    CalBone* turned = v <= 0.0f ? bones[3] : bones[2];
    const CalVector bent_side = in_bone_space(CalVector(std::cos(h), -std::sin(h), 0.0f), reference);
    turn_bone(turned, axis_rotation(bent_side, -v));
  }
  // Stamped even when the skeleton lacks an aim bone, so the blend keeps its pace.
  actor->aim_last_update_ms = now;
}

void missiles_aim_at_b(int actor_id, int target_id) {
  actor_record* actor = nullptr;
  actor_record* attached = nullptr;
  actor_registry_token token = acquire_registry_actor_and_attachment(actor_id, &actor, &attached);
  if (!token) {
    LOG_ERROR("the actor %d does not exists!", actor_id);
    return;
  }
  // Looked up under the token already held, so both actors stay valid together until the release
  // below.
  const actor_record* target = registry_actor_by_id(token, target_id);
  if (!target) {
    LOG_ERROR("the actor %d does not exists!", target_id);
  } else {
    float point[3];
    target_point_of(target, point);
    queue_aim("missiles_aim_at_b", actor, attached, point, target_id);
  }
  // Reached with or without a target; each path that got a token has to give it back.
  release_actor_registry(token);
}

void missiles_aim_at_xyz(int actor_id, const float point[3]) {
  // Checked before the registry is taken, so this early return has nothing to release.
  if (!point_is_usable("missiles_aim_at_xyz", point)) return;
  actor_record* actor = nullptr;
  actor_record* attached = nullptr;
  actor_registry_token token = acquire_registry_actor_and_attachment(actor_id, &actor, &attached);
  if (!token) {
    LOG_ERROR("the actor %d does not exists!", actor_id);
    return;
  }
  queue_aim("missiles_aim_at_xyz", actor, attached, point, -1);
  release_actor_registry(token);
}

void missiles_fire_a_to_b(int actor_id, int target_id) {
  actor_record* actor = nullptr;
  actor_record* attached = nullptr;
  actor_registry_token token = acquire_registry_actor_and_attachment(actor_id, &actor, &attached);
  if (!token) {
    LOG_ERROR("missiles_fire_a_to_b: the actor %d does not exists!", actor_id);
    return;
  }
  actor_record* target = registry_actor_by_id(token, target_id);
  if (!target) {
    LOG_ERROR("missiles_fire_a_to_b: the actor %d does not exists!", target_id);
  } else {
    float point[3];
    target_point_of(target, point);
    if (queue_fire("missiles_fire_a_to_b", actor, attached, point, target_id)) {
      // Set only once the fire action is queued; a refused shot leaves the target's last attacker
      // as it was.
      target->last_range_attacker_id = actor_id;
      if (target->actor_type == ACTOR_TYPE_SHOT_ANSWERING) queue_actor_command(target, nullptr, CMD_PAIN_OF_TARGET);
    }
  }
  release_actor_registry(token);
}

void missiles_fire_a_to_xyz(int actor_id, const float point[3]) {
  if (!point_is_usable("missiles_fire_a_to_xyz", point)) return;
  actor_record* actor = nullptr;
  actor_record* attached = nullptr;
  actor_registry_token token = acquire_registry_actor_and_attachment(actor_id, &actor, &attached);
  if (!token) {
    LOG_ERROR("missiles_fire_a_to_xyz: the actor %d does not exists!", actor_id);
    return;
  }
  // -1 marks a shot at a place with no target actor.
  queue_fire("missiles_fire_a_to_xyz", actor, attached, point, -1);
  release_actor_registry(token);
}

void missiles_fire_xyz_to_b(const float point[3], int target_id) {
  if (!point_is_usable("missiles_fire_xyz_to_b", point)) return;
  actor_record* target = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(target_id, &target);
  if (!token) {
    LOG_ERROR("missiles_fire_xyz_to_b: the actor %d does not exists!", target_id);
    return;
  }
  float target_point[3];
  target_point_of(target, target_point);
  check_point_in_map("missiles_fire_xyz_to_b", target_point);
  // There is no shooting actor, so an earlier attacker's id must not remain.
  target->last_range_attacker_id = -1;
  // With no shooter there is no queue or aim, and the missile flies at once. It is always of type
  // 0 and shot kind 0, the missed kind, so after a short flight it can stay behind as a stuck
  // arrow.
  add_missile(0, point, target_point, 0);
  release_actor_registry(token);
}

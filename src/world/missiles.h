// Missiles: the arrow and bolt types of "actor_defs/missile_defs.xml", the missiles in flight
// with their fading traces, the arrows that stick where a short miss landed, the server's
// aim and fire messages that fill each actor's queue of range actions, and the aiming
// geometry that turns an actor and its aim bones towards a target. Main thread only; actors
// are read and changed under the actor registry lock.
#pragma once

#include <cstdint>

struct actor_record;

// ---- missile types (read once at start-up) ----

constexpr int MAX_MISSILE_TYPES = 16;
constexpr int MISSILE_MESH_SIZE = 128;  // 127 characters and the terminator

// The eye-candy effect that flies with a missile of the type.
enum missile_effect : int {
  MISSILE_EFFECT_NONE = 0,
  MISSILE_EFFECT_MAGIC = 1,
  MISSILE_EFFECT_FIRE = 2,
  MISSILE_EFFECT_ICE = 3,
  MISSILE_EFFECT_EXPLOSIVE = 4,
};

struct missile_type {
  char mesh[MISSILE_MESH_SIZE];  // 3D object file of a stuck missile
  float mesh_length;             // world units
  float trace_length;            // world units
  float speed;                   // world units per second; 0 for a type never defined
  int32_t effect;                // missile_effect
};
// Indexed by the type id; all zero until loaded.
extern missile_type missile_types[MAX_MISSILE_TYPES];

// Clears the types and reads "actor_defs/missile_defs.xml" (start-up). A type whose speed is
// not a number above 0 is refused (logged) and stays zero: such a missile would never arrive.
// 1 when the file read without errors, else 0.
int load_missile_definitions();

// ---- missiles in flight ----

// One missile in flight, as the effects follow it.
struct missile_record {
  int32_t type;         // index into the missile types
  int32_t shot_kind;    // 0 missed, 1 hit, 2 critical
  float position[3];    // world
  float direction[3];   // unit vector
  float trace_length;   // of the missile type
  float speed;          // of the missile type, units per second
  float covered;        // distance flown
  float remaining;      // distance left to the end point, negative once past it
};
constexpr int MAX_MISSILES = 1024;
// The missiles in flight (kept packed) and one of them (null outside 0 .. count - 1).
int missile_count();
const missile_record* missile_at(int index);

// The clock of the flight and of the stuck arrows (ms); SDL's ticks unless a test sets it.
extern uint32_t (*missiles_clock)();

// Starts a missile of the type from start towards target with the shot kind; answers its
// index, or MAX_MISSILES (logged) when the table is full, the shot has no length (or a point
// is no number) or the type has no speed.
int add_missile(int type, const float start[3], const float target[3], int shot_kind);
// Ends the missile at that index: a short miss leaves its stuck arrow at the target point;
// the last missile moves into the gap. An index outside the missiles is logged.
void remove_missile(int index);
// Per frame: moves every missile by its speed over the time since the last call, ends those
// whose trace has passed the target, and removes the stuck arrows whose time is over.
void advance_missiles();
// Per frame, in the 3D scene: the traces, critical hits wide and blue, hits grey, misses
// stippled red.
void render_missile_traces();
// A map change: forgets every flying missile and every stuck one (their objects go with the
// map's).
void reset_missiles();

// ---- stuck arrows ----

constexpr int MAX_STUCK_MISSILES = 512;
constexpr uint32_t STUCK_MISSILE_LIFETIME_MS = 120000;
// A short miss shorter than this (flown distance, world units) sticks where it landed.
constexpr float STUCK_MISSILE_MAX_FLIGHT = 19.0f;
// The stuck arrows, oldest first: how many, and the 3D object id of the i-th (-1 outside).
int stuck_missile_count();
int stuck_missile_object(int i);

// ---- range actions and aiming ----

// The server's aim and fire messages; points are world coordinates. Each logs one error line
// and changes nothing for an actor that does not exist, a full or empty queue, or a point that
// is no number.
void missiles_aim_at_b(int actor_id, int target_id);
void missiles_aim_at_xyz(int actor_id, const float point[3]);
void missiles_fire_a_to_b(int actor_id, int target_id);
void missiles_fire_a_to_xyz(int actor_id, const float point[3]);
void missiles_fire_xyz_to_b(const float point[3], int target_id);

// The actor's range actions (the aimed shots it has queued, oldest first) lose their done
// entries (states 1 and 3) at the head; the rest keeps its order.
void drop_done_range_actions(actor_record* actor);
// The turn (degrees, a multiple of 45) that faces the actor towards the point, with the aim
// angles of its aim bones (radians) in *horizontal and *vertical. A point straight over the
// actor's own place gives 0 for all three.
float aim_angles_towards_point(float* horizontal, float* vertical, actor_record* actor, const float point[3]);
// Fires the actor's missile (the type of its shield) from its arrow bone towards the point
// with the shot kind (0 missed, 1 hit, 2 critical); your own shots count in the ranging
// statistics, and a miss floats "miss" over you.
void launch_actor_missile(actor_record* actor, const float point[3], int shot_kind);
// Moves the actor's aim angles on by the time since the last update and turns its four aim
// bones (the skeleton's root, lower and upper body and head) by them; nothing while the actor
// does not aim. The caller has posed the skeleton and holds the registry lock.
void turn_actor_aim_bones(actor_record* actor);

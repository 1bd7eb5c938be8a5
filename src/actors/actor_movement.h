// How actors move between the cells the server names: the eight walking directions, the
// heading arithmetic, the timing of one walking step with its speed ramp, turning, and the
// per-frame advance of position and rotation that ends a step on its cell. The drawing reads
// an actor's place between cells from x, y, z (world units, advanced every frame), its
// heading from rot_z (degrees, 0 faces +y, 90 faces +x) and its running animation from
// cur_anim.
// Main thread; every function that takes an actor_record needs the actor registry lock held.
#pragma once

#include <cstdint>

#include "actors/actors_list.h"

struct actor_record;

// A cell is half a world unit.
constexpr double CELL_SIZE = 0.5;
// The step time of an actor whose type has no definition (a definition's own default).
constexpr int DEFAULT_STEP_MS = 250;
// A turn to a heading lasts this long, ms.
constexpr int TURN_TO_HEADING_MS = 360;

// One of the eight directions of the walk codes 20-27 and move codes 30-37: the cell offset
// and the heading it faces.
struct cell_direction {
  int dx, dy;
  int heading;  // degrees
};
// Direction d (0 faces +y, counting clockwise in steps of 45 degrees); d is taken modulo 8.
const cell_direction& direction_of(int d);

// Walk codes 20-27 and move codes 30-37 (one cell each).
inline bool is_walk_code(int code) { return code >= 20 && code <= 27; }
inline bool is_move_code(int code) { return is_walk_code(code) || (code >= 30 && code <= 37); }

// a less its whole turns of 360 (truncated), plus 360 when the rest is negative: [0, 360).
float normalize_angle(float a);
// The turn from one heading to another, -180 up to below 180 degrees; exactly half a turn
// gives -180.
float shortest_rotation(float from, float to);

// The direction a heading faces to the nearest 45 degrees, halves going to the even
// neighbour: 330 faces 7, 350 faces 0.
int direction_for_heading(float rot_z);

// The step time of an actor: its step_ms, or DEFAULT_STEP_MS when it has none, so that an
// actor of a type without definition still walks.
int actor_step_ms(const actor_record* actor);
// The duration of the walking step the actor's queue head starts, ms: the step time made
// longer when few walks follow (x 1.2 when the next command is no walk, x 1.1 when the one
// after, x 1.0 when the third after is no walk, else x 0.9), then x 1.2 (rounded) for a
// diagonal step. At least 1.
int walk_step_duration(const actor_record* actor, int code);

// The speed factor the queue length asks for: the number of queued commands less 2 once
// three wait, else 1.
float target_animation_scale(const actor_record* actor);
// Moves animation_scale towards its target by elapsed / 2000 without passing it, and gives
// the frame's scaled time, whole ms.
int advance_animation_scale(actor_record* actor, int elapsed_ms);

// Starts the walk of code 20-27 from the actor's cell: animation (the running cycle goes on
// when the previous command was a walk), the turn towards the direction when it changes, the
// speed that reaches the next cell in walk_step_duration, and the animation's playback
// speed to match. attached is the actor's rider or mount, or null.
void start_actor_walk(actor_record* actor, actor_record* attached, int code);
// Turns the actor to the heading of code 38-45 over TURN_TO_HEADING_MS, less the offset a
// turned mount or aiming asks for. No animation starts.
void start_actor_turn_to_heading(actor_record* actor, actor_record* attached, int code);
// Turns a rider and its mount together by sign x 60 degrees over 180 ms, unless the rider is
// turning already; the rider's mount_turned becomes 1 for a negative sign, else 0.
void turn_rider_and_mount(actor_record* rider, actor_record* mount, int sign);
// Starts a turn of the actor by degrees over ms, without moving it.
void start_actor_rotation(actor_record* actor, float degrees, int ms);

// The per-frame movement of an actor by the scaled time t (ms): position along the running
// step (a step's last frame may run up to 40 ms past its end), and when the step ends the
// actor stands on its target cell; a walk that follows at once runs the command step of all
// actors, so walking goes on without a stop, otherwise the actor snaps onto the cell and its
// ground height. Then the rotation. The caller holds the registry lock as token.
void advance_actor_movement(actor_record* actor, int t, actor_registry_token token);
void advance_actor_rotation(actor_record* actor, int t);

// The Home key: your actor walks one cell forward, the way it faces (without the path
// finder), unless that cell lies off the map. A path being followed is given up.
void step_your_actor_forward();

// The plain-function face of the effect engine; the rest of the client sees only these, the
// opaque ec_effect_handle and ec_polygon_bounds. Start-up sets the engine up, the game window
// ticks and draws it every frame, a map change recalls everything, the exit destroys what is
// left; the world reports the objects and actors that particles stay out of; the effect kinds
// add their creation calls at the end. Main thread only.
#pragma once

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_eye_candy;
extern int enable_blood;
extern int use_harvesting_eye_candy;
extern int use_lamp_halo;
extern int use_fancy_smoke;
extern float max_ec_framerate;
extern float min_ec_framerate;
extern int light_columns_threshold;
extern int max_idle_cycles_per_second;  // engine steps a second at most

// ---- handles ----

// An effect the rest of the client holds only to recall it; owned by the effect interface,
// which frees it once its effect has died.
struct ec_effect_handle;

// What a caller that keeps a handle across frames keeps of it (the buff slots): the handle
// with the generation it was made with, so that a handle freed since (and its memory given
// to a new one) is told apart and never written through. Empty: handle null.
struct ec_handle_ref {
  ec_effect_handle* handle = nullptr;
  uint32_t generation = 0;
};
// The ref of a handle a creation call has just returned; null gives an empty ref.
ec_handle_ref ec_hold_handle(ec_effect_handle* handle);
// 1 while the ref's handle still exists and its effect lives and is not recalled; 0 for an
// empty ref, a recalled or dead effect, and a handle freed since.
int ec_handle_running(ec_handle_ref ref);

// ---- start-up, the frame, the exit ----

// Start-up, once the GL context exists: registers the effect atlas and the burn texture and
// makes the camera's obstruction.
void ec_setup_engine();
// Lends one GL light (GL_LIGHT4 to GL_LIGHT6) to the engine for lighting by its particles.
void ec_register_gl_light(int gl_light);
// The tick, every frame (the console and map root windows too): moves anchored effects with
// their actors, passes the engine's log lines on, rebuilds the obstruction lists once a
// second and steps the engine at most max_idle_cycles_per_second times a second.
void ec_update_effects();
// The draw, every frame of the game window after ec_update_effects, in the 3D view's
// modelview (world space).
void ec_render_effects();
// At exit, while the GL context still exists: winds everything down within 50 ticks,
// deletes what is left then (logged), and deletes the camera's obstruction.
void ec_destroy_all_effects();

// ---- recall: the effects wind down and are deleted once their particles are gone ----

// A handle freed already, or whose effect has died, is a logged no-op; null only asks for the
// next tick.
void ec_recall_effect(ec_effect_handle* handle);
// The same through a kept ref; an empty ref only asks for the next tick.
void ec_recall_effect(ec_handle_ref ref);
// A map change: every live effect. Refs that callers keep stop running (ec_handle_running).
void ec_recall_all_effects();
// Every effect of that kind whose position is exactly world (x, y) (the fires of a tile).
void ec_recall_effects_at(int kind, float x, float y);

// ---- the world: ground, obstructions, polygon bounds ----

// The ground height of a height-map cell.
float ec_ground_height_at_cell(int x, int y);

struct object3d_instance;
struct o3d_model;
// Obstructions of placed 3D objects: a box from the model's bounds, placed and turned like
// the object, that keeps particles out with the given force; a box flat on any axis makes
// none. A new box obstructs from the next once-a-second rebuild on. The object and its model
// must outlive the obstruction: the object's removal drops it (at once), and so does freeing
// the model.
void ec_new_object_obstruction(const object3d_instance* object, const o3d_model* model, float force);
void ec_drop_object_obstructions(const object3d_instance* object);
void ec_drop_o3d_obstructions(const o3d_model* model);
// Obstructions held for 3D objects.
int ec_object_obstruction_count();

struct actor_record;
// A new simple actor record (the server's ADD_NEW_ACTOR, an attached mount) gets a cylinder
// that keeps particles out of its body (force 3); enhanced actors get none. It follows the
// actor at each rebuild; ec_release_actor drops it.
void ec_new_actor_obstruction(actor_record* actor, float force);
// Obstructions held for actors.
int ec_actor_obstruction_count();

// Area bounds for area effects, built vertex by vertex; the caller frees them (the creation
// calls that take bounds copy them).
namespace ec {
class SmoothPolygonBoundingRange;
}
using ec_polygon_bounds = ec::SmoothPolygonBoundingRange*;
ec_polygon_bounds ec_new_polygon_bounds();
// Appends a vertex (angle in radians, radius) in call order; null bounds are ignored.
void ec_bounds_add_vertex(ec_polygon_bounds bounds, float angle, float radius);
// Null is ignored.
void ec_free_polygon_bounds(ec_polygon_bounds bounds);

// ---- actors that leave ----

// The shimmer on your actor's hand while you harvest, or null. destroy_all_actors forgets it
// without recalling it; a map change forgets it after recalling it.
extern ec_effect_handle* harvesting_effect_handle;
// Once, as the actor record is destroyed: effects anchored to or aimed at the actor are
// recalled and let go of it, and its obstruction goes. The caller holds the actor registry
// lock.
void ec_release_actor(actor_record* actor);
// Every 500 ms (the frame's periodic tasks): while you harvest with "use_harvesting_eye_candy"
// on, keeps one shimmer on your actor's right hand (made only while "use_eye_candy" is on);
// otherwise recalls it. A handle whose effect has gone meanwhile is forgotten, never used.
void ec_update_harvesting_effect();
// An actor takes off its weapon: its sword and staff effects are recalled and let go of it.
void ec_release_actor_weapon_effects(actor_record* actor);
// Missile i ends (called while i still names it): its effects stay at the missile's end
// point from now on (an index outside the table only unlinks them).
void ec_release_missile(int missile_index);
// The last missile moved from old_index into the freed slot new_index: its effects follow.
void ec_renumber_missile(int old_index, int new_index);
// The ground height of the actor's cell; 0 for none.
float ec_actor_ground_height(const actor_record* actor);

// ---- creation calls, one block for each effect kind ----
// Each returns the new effect's handle, or null when it makes nothing. Callers pass level of
// detail 6 while "poor_man" is on and 10 otherwise.

// Whether a point (world coordinates) lies near enough to the camera centre for an effect
// that lasts span microseconds: strictly within span / 1,000,000 + 16 units. A point with a
// coordinate that is no finite number counts as in range.
bool ec_in_camera_range(uint64_t span, float x, float y, float z);

// Map codes: the effect that a map's "ec://" particle entry describes: code points at the 72
// packed characters after the prefix (all 72 are read, NULs included). No range test, and
// whatever "use_eye_candy" is; a cloud, fireflies or wind code without a vertex for its area
// makes nothing (logged), as does a kind without an effect (map_codes.h).
ec_effect_handle* ec_add_map_code_effect(const char* code, int level_of_detail, float x, float y, float z);

// Ongoing effects at an actor's head (kinds 0 and 1 stand for buff bits 2 and 6), with the
// hue, saturation and scale factors, made whatever the camera's distance; ec_release_actor
// recalls them when the actor goes. A negative or non-finite scale makes nothing (logged).
ec_effect_handle* ec_add_actor_ongoing_effect_kind0(actor_record* actor, int level_of_detail, float hue,
                                                    float saturation, float scale);
ec_effect_handle* ec_add_actor_ongoing_effect_kind1(actor_record* actor, int level_of_detail, float hue,
                                                    float saturation, float scale);
// Actor effects whose effect lives and is not recalled (tests).
int ec_actor_effect_count();

// Impacts: a burst at a point, made at E(point) - E(direction) and thrown against the
// direction, faster and larger for a larger strength: kind 0 a pink spray, 1 a pale spray,
// 2 coloured sparks, 3 a green splash; the damage impact is blood falling under gravity. A
// negative or non-finite strength makes nothing (logged).
ec_effect_handle* ec_add_impact_effect_kind0(int level_of_detail, float x, float y, float z, float dx, float dy,
                                             float dz, float strength);
ec_effect_handle* ec_add_impact_effect_kind1(int level_of_detail, float x, float y, float z, float dx, float dy,
                                             float dz, float strength);
ec_effect_handle* ec_add_impact_effect_kind2(int level_of_detail, float x, float y, float z, float dx, float dy,
                                             float dz, float strength);
ec_effect_handle* ec_add_impact_effect_kind3(int level_of_detail, float x, float y, float z, float dx, float dy,
                                             float dz, float strength);
ec_effect_handle* ec_add_damage_impact_effect(int level_of_detail, float x, float y, float z, float dx, float dy,
                                              float dz, float strength);
// Breath blown from a mouth to a target, a puff and a 1.1 s stream: kind 0 orange flame that
// leaves smoke, 1 blue, 2 green then pale yellow, 3 many-coloured, 4 white with spark streaks,
// 5 fast faint white gusts. Between two points (world x, y, z; both raised to the mouth's
// quarter unit), or from the caster's head (kind 4: right hand) to the target's lower body
// (kind 4: head), following both. A negative or non-finite scale makes nothing (logged).
ec_effect_handle* ec_add_breath_effect_kind0(int level_of_detail, float x, float y, float z, float target_x,
                                             float target_y, float target_z, float scale);
ec_effect_handle* ec_add_breath_effect_kind1(int level_of_detail, float x, float y, float z, float target_x,
                                             float target_y, float target_z, float scale);
ec_effect_handle* ec_add_breath_effect_kind2(int level_of_detail, float x, float y, float z, float target_x,
                                             float target_y, float target_z, float scale);
ec_effect_handle* ec_add_breath_effect_kind3(int level_of_detail, float x, float y, float z, float target_x,
                                             float target_y, float target_z, float scale);
ec_effect_handle* ec_add_breath_effect_kind4(int level_of_detail, float x, float y, float z, float target_x,
                                             float target_y, float target_z, float scale);
ec_effect_handle* ec_add_breath_effect_kind5(int level_of_detail, float x, float y, float z, float target_x,
                                             float target_y, float target_z, float scale);
ec_effect_handle* ec_add_actor_breath_effect_kind0(actor_record* caster, actor_record* target,
                                                   int level_of_detail, float scale);
ec_effect_handle* ec_add_actor_breath_effect_kind1(actor_record* caster, actor_record* target,
                                                   int level_of_detail, float scale);
ec_effect_handle* ec_add_actor_breath_effect_kind2(actor_record* caster, actor_record* target,
                                                   int level_of_detail, float scale);
ec_effect_handle* ec_add_actor_breath_effect_kind3(actor_record* caster, actor_record* target,
                                                   int level_of_detail, float scale);
ec_effect_handle* ec_add_actor_breath_effect_kind4(actor_record* caster, actor_record* target,
                                                   int level_of_detail, float scale);
ec_effect_handle* ec_add_actor_breath_effect_kind5(actor_record* caster, actor_record* target,
                                                   int level_of_detail, float scale);
// What the last damage impact asked for, and how many were asked for this run.
struct ec_impact_request {
  int level_of_detail;
  float point[3];
  float direction[3];
  float strength;
};
const ec_impact_request& ec_last_damage_impact();
int ec_damage_impact_count();

// Weapons: the glows of worn weapons, chosen by the equipment code from the weapon's kind and
// anchored to the actor's weapon (a sword's blade, a staff's tip). ec_remove_weapon_effects
// (a weapon taken off) is ec_release_actor_weapon_effects; ec_release_actor recalls them with
// the rest.
ec_effect_handle* ec_add_sword_effect_kind1(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind2(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind3(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind4(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind5(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind6(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind7(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind8(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_sword_effect_kind9(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_staff_effect_kind0(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_staff_effect_kind1(actor_record* actor, int level_of_detail);
void ec_remove_weapon_effects(actor_record* actor);
// The kinds of actor-anchored effects that can be asked about: the ongoing kinds 0-4 at
// EC_ONGOING_EFFECT + n, the sword glows 1-9 at EC_SWORD_EFFECT + n and the staff glows 0-1
// at EC_STAFF_EFFECT + n.
constexpr int EC_ONGOING_EFFECT = 0;
constexpr int EC_SWORD_EFFECT = 10;
constexpr int EC_STAFF_EFFECT = 20;
// How many effects of that kind are anchored to the actor; and the level of detail the
// newest of them was asked with (-1 without one).
int ec_actor_effects_of_kind(const actor_record* actor, int kind);
int ec_actor_effect_level_of_detail(const actor_record* actor, int kind);

// Glows on an actor, looks 0 to 22, made only within 23.5 units of the camera centre; each
// follows its bone (look 7 stands on the ground under the actor and follows it sideways) and
// ends within 7.5 s: 0 to 2 a spell's burst at the right hand (special-effect codes 1, 2, 0),
// 3 the common level-up aura, the others one skill's level each.
ec_effect_handle* ec_add_glow_effect_kind0(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind1(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind2(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind3(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind4(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind5(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind6(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind7(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind8(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind9(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind10(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind11(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind12(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind13(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind14(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind15(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind16(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind17(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind18(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind19(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind20(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind21(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_glow_effect_kind22(actor_record* actor, int level_of_detail);
// The glow of a look by number (0 to 22; any other is logged and makes nothing).
ec_effect_handle* ec_add_glow_effect(actor_record* actor, int glow_type, int level_of_detail);
// The level-up glows by skill; the number is the glow look: 3 is common to every skill's new
// level, the others belong to one skill each (left and right hands where a skill has two).
ec_effect_handle* ec_add_level_up_glow(actor_record* actor, int level_of_detail);                  // 3
ec_effect_handle* ec_add_overall_level_glow(actor_record* actor, int level_of_detail);             // 4
ec_effect_handle* ec_add_attack_level_glow(actor_record* actor, int level_of_detail);              // 5
ec_effect_handle* ec_add_defense_level_glow(actor_record* actor, int level_of_detail);             // 6
ec_effect_handle* ec_add_harvesting_level_glow(actor_record* actor, int level_of_detail);          // 7
ec_effect_handle* ec_add_alchemy_level_glow_left(actor_record* actor, int level_of_detail);        // 8
ec_effect_handle* ec_add_alchemy_level_glow_right(actor_record* actor, int level_of_detail);       // 9
ec_effect_handle* ec_add_magic_level_glow(actor_record* actor, int level_of_detail);               // 10
ec_effect_handle* ec_add_potion_level_glow_left(actor_record* actor, int level_of_detail);         // 11
ec_effect_handle* ec_add_potion_level_glow_right(actor_record* actor, int level_of_detail);        // 12
ec_effect_handle* ec_add_summoning_level_glow(actor_record* actor, int level_of_detail);           // 13
ec_effect_handle* ec_add_manufacturing_level_glow_left(actor_record* actor, int level_of_detail);  // 14
ec_effect_handle* ec_add_manufacturing_level_glow_right(actor_record* actor, int level_of_detail); // 15
ec_effect_handle* ec_add_crafting_level_glow_left(actor_record* actor, int level_of_detail);       // 16
ec_effect_handle* ec_add_crafting_level_glow_right(actor_record* actor, int level_of_detail);      // 17
ec_effect_handle* ec_add_engineering_level_glow_left(actor_record* actor, int level_of_detail);    // 18
ec_effect_handle* ec_add_engineering_level_glow_right(actor_record* actor, int level_of_detail);   // 19
ec_effect_handle* ec_add_tailoring_level_glow_left(actor_record* actor, int level_of_detail);      // 20
ec_effect_handle* ec_add_tailoring_level_glow_right(actor_record* actor, int level_of_detail);     // 21
ec_effect_handle* ec_add_ranging_level_glow(actor_record* actor, int level_of_detail);             // 22
// A live glow (not recalled): its look, the actor it follows and its desired level of detail.
struct ec_glow_record {
  int kind;
  int actor_id;
  int level_of_detail;
};
// The live glows, in the order they were made; i must be below ec_glow_count.
int ec_glow_count();
ec_glow_record ec_glow_at(int i);
// Lamps: the steady fire of a torch, lantern or lamp at world (x, y, z), with a halo while
// "use_lamp_halo" is on; a negative or non-finite scale makes nothing (logged).
ec_effect_handle* ec_add_lamp_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                     float scale);

// Campfires: a fire at world (x, y, z) whose smoke is pushed around the objects that stand
// over fires; a negative or non-finite scale makes nothing (logged).
ec_effect_handle* ec_add_campfire_effect(int level_of_detail, float x, float y, float z, float hue,
                                         float saturation, float scale);

// Fountains: a jet at world (x, y, z) whose drops splash below world height elevation + 0.1;
// with base set they are nine times fainter and burn. Smoke: a column of puffs rising from
// world (x, y, z). Candles: a small flame at world (x, y, z). Fountains and smoke follow
// "poor_man" at every tick (level of detail 6 or 10). A negative or non-finite scale makes
// nothing, and so does a zero scale or a level of detail below 1 for fountains and smoke,
// which divide by them (logged).
ec_effect_handle* ec_add_fountain_effect(int base, int level_of_detail, float x, float y, float z, float hue,
                                         float saturation, float elevation, float scale);
ec_effect_handle* ec_add_smoke_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                      float scale);
ec_effect_handle* ec_add_candle_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                       float scale);

// Self magic: a spell's glow that gathers around a point or an actor and ends after four
// seconds (the teleport flash's light column a few tenths later). Point calls take world
// (x, y, z); kinds 1, 2, 7 and 9 stand at the centre of the tile whose corner that is, the
// teleport flash (kind 8) at the point itself. Actor calls follow the actor sideways; kind 8
// stands on the ground under the actor and stays there. Each is made only within 20 units of
// the camera centre.
ec_effect_handle* ec_add_selfmagic_effect_kind1(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_selfmagic_effect_kind2(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_selfmagic_effect_kind7(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_selfmagic_effect_kind8(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_selfmagic_effect_kind9(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_actor_selfmagic_effect_kind0(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_selfmagic_effect_kind1(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_selfmagic_effect_kind6(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_selfmagic_effect_kind7(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_selfmagic_effect_kind8(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_selfmagic_effect_kind9(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_selfmagic_effect_kind10(actor_record* actor, int level_of_detail);
// The kind a special-effect code names: 3 the pale ring, 72 the orange fractal, 73 the blue
// disc, 74 the green shell; any other code makes nothing.
ec_effect_handle* ec_add_actor_selfmagic_effect_by_code(actor_record* actor, int level_of_detail, int code);

// Ongoing effects: auras that keep making particles until they are recalled. At a world point
// (map codes; no range test, whatever "use_eye_candy" is): kind 0 a breathing ring, 1 a
// bobbing ring, 2 a glowing cloud, 3 a spiral of pale and dark particles. On actors, kinds 0
// to 3 the same and kind 4 the golden sparks of harvesting (at the right hand).
ec_effect_handle* ec_add_ongoing_effect_kind0(int level_of_detail, float x, float y, float z, float hue,
                                              float saturation, float scale);
ec_effect_handle* ec_add_ongoing_effect_kind1(int level_of_detail, float x, float y, float z, float hue,
                                              float saturation, float scale);
ec_effect_handle* ec_add_ongoing_effect_kind2(int level_of_detail, float x, float y, float z, float hue,
                                              float saturation, float scale);
ec_effect_handle* ec_add_ongoing_effect_kind3(int level_of_detail, float x, float y, float z, float hue,
                                              float saturation, float scale);
ec_effect_handle* ec_add_actor_ongoing_effect_kind2(actor_record* actor, int level_of_detail, float hue,
                                                    float saturation, float scale);
ec_effect_handle* ec_add_actor_ongoing_effect_kind3(actor_record* actor, int level_of_detail, float hue,
                                                    float saturation, float scale);
ec_effect_handle* ec_add_actor_ongoing_effect_kind4(actor_record* actor, int level_of_detail, float hue,
                                                    float saturation, float scale);

// ---- ground bags ----
// The sparkles of a ground bag that lands (appear) or goes (vanish), made only within the
// engine's range of the camera; over after two seconds.
ec_effect_handle* ec_add_bag_appear_effect(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_bag_vanish_effect(int level_of_detail, float x, float y, float z);
// Live bag effects of the one or the other kind.
int ec_bag_effect_count(bool vanish);

// What a live effect at a point (lamp, campfire, fountain, smoke, teleporter, candle, teleport
// flash, fireflies, summon) was made with; recalled effects are no longer listed.
struct ec_point_effect_request {
  int kind;  // ec::EffectKind; the teleport flash is self-magic (7)
  int level_of_detail;
  float x, y, z;  // world
  float hue, saturation, scale;
  int base;            // fountains
  float elevation;     // fountains
  float density;       // fireflies
  int bound_vertices;  // fireflies: vertices of the copied bounds
  int summon_type;     // summons
};
int ec_point_effect_count();
// The i-th live effect at a point, in the order made; i must be below ec_point_effect_count.
ec_point_effect_request ec_point_effect_at(int i);

// Teleporters: a standing column of light with drifting sparkles at world (x, y, z), until it
// is recalled. A negative or non-finite scale makes nothing (logged).
ec_effect_handle* ec_add_teleporter_effect(int level_of_detail, float x, float y, float z, float hue,
                                           float saturation, float scale);

// Fireflies hovering inside a copy of the bounds around world (x, y, z), as many as the density
// asks whatever the level of detail; they show only at night, outside dungeons and in little
// fog. A negative or non-finite density or scale makes nothing (logged).
ec_effect_handle* ec_add_fireflies_effect(ec_polygon_bounds bounds, float x, float y, float z, float hue,
                                          float saturation, float density, float scale);

// Clouds: a bank of mist drifting inside a copy of the bounds around world (x, y, z), in a band
// 20 units high above z. A negative or non-finite density makes nothing (logged).
ec_effect_handle* ec_add_cloud_effect(ec_polygon_bounds bounds, int level_of_detail, float x, float y, float z,
                                      float hue, float saturation, float density);

// Wind: flakes drifting in a gusty wind inside a copy of the bounds around world (x, y, z),
// only where the area lies within 24 units of the camera centre: kind 0 broad darkish
// flakes, kind 1 small muted ones, three times as many. The prevailing wind is world (x, y, z)
// units a second, 0.25 added to its y (a steady drift north). No level of detail: the count
// follows the engine's. A negative or non-finite scale or density makes nothing (logged).
ec_effect_handle* ec_add_wind_effect_kind0(ec_polygon_bounds bounds, float x, float y, float z, float hue,
                                           float saturation, float scale, float density, float wind_x, float wind_y,
                                           float wind_z);
ec_effect_handle* ec_add_wind_effect_kind1(ec_polygon_bounds bounds, float x, float y, float z, float hue,
                                           float saturation, float scale, float density, float wind_x, float wind_y,
                                           float wind_z);
// Target magic: a spell that flies from a caster to a target and bursts there, made only
// within 22 units of the camera centre (tested at the caster). Kind 0 a green bolt of four
// shots (special-effect code 1), 1 teal drops (code 0), 2 light columns at both ends (codes 8
// and 11), 3 embers that fall on the target (code 2), 4 a red drain and 7 a violet drain (code
// 10), whose particles flow from the target to the caster. Point calls take world (x, y, z)
// of the caster and of the target.
ec_effect_handle* ec_add_targetmagic_effect_kind2(int level_of_detail, float x, float y, float z, float target_x,
                                                  float target_y, float target_z);
ec_effect_handle* ec_add_targetmagic_effect_kind4(int level_of_detail, float x, float y, float z, float target_x,
                                                  float target_y, float target_z);
ec_effect_handle* ec_add_actor_targetmagic_effect_kind0(actor_record* caster, actor_record* target, int level_of_detail);
ec_effect_handle* ec_add_actor_targetmagic_effect_kind1(actor_record* caster, actor_record* target, int level_of_detail);
ec_effect_handle* ec_add_actor_targetmagic_effect_kind2(actor_record* caster, actor_record* target, int level_of_detail);
ec_effect_handle* ec_add_actor_targetmagic_effect_kind3(actor_record* caster, actor_record* target, int level_of_detail);
ec_effect_handle* ec_add_actor_targetmagic_effect_kind4(actor_record* caster, actor_record* target, int level_of_detail);
ec_effect_handle* ec_add_actor_targetmagic_effect_kind7(actor_record* caster, actor_record* target, int level_of_detail);
// The special-effect handler's call: types 0, 1, 2, 3, 4 and 7 forward to the actor calls
// above; any other type makes nothing (logged).
ec_effect_handle* ec_add_target_magic_effect(actor_record* caster, actor_record* target, int type,
                                             int level_of_detail);
// Kinds 5 (a green spread) and 6 (shards dropped from the sky) at several targets from the
// caster's world point (x, y, z). The caller prepares the handle: ec_new_effect_handle, then
// its target_positions filled (engine space) and, for targets that move with actors, the same
// number of target_actors; the list must not change size afterwards. The call takes the
// handle over: out of range, or without targets, it is taken out of the handle list and
// freed; a handle that is not a fresh listed one is refused (logged) and left alone.
void ec_add_targetmagic_multi_effect_kind5(ec_effect_handle* prepared, int level_of_detail, float x, float y,
                                           float z);
void ec_add_targetmagic_multi_effect_kind6(ec_effect_handle* prepared, int level_of_detail, float x, float y,
                                           float z);

// Harvesting bursts, ended after five seconds and made only within 21 units of the camera
// centre: 0 a yellow-green cloud pulled in, then brown dust; 1 grey chunks falling from high
// up; 2 pale sparks spiralling upward; 3 many-coloured sparkles; 4 orange motes drifting for
// seconds; 5 a bright core with sparks pulled into it; 6 faint sparks and two large glows;
// 7 a flat ring of grey puffs. Point calls take world (x, y, z). On actors kinds 0 to 3 stay
// on the ground under the actor, 4 follows the head, 5 and 6 the right hand, 7 starts between
// the hands and follows the actor.
ec_effect_handle* ec_add_harvesting_effect_kind0(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_harvesting_effect_kind1(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_harvesting_effect_kind2(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_harvesting_effect_kind3(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_harvesting_effect_kind4(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_harvesting_effect_kind5(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_harvesting_effect_kind6(int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_actor_harvesting_effect_kind0(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_harvesting_effect_kind1(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_harvesting_effect_kind2(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_harvesting_effect_kind3(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_harvesting_effect_kind4(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_harvesting_effect_kind5(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_harvesting_effect_kind6(actor_record* actor, int level_of_detail);
ec_effect_handle* ec_add_actor_harvesting_effect_kind7(actor_record* actor, int level_of_detail);
// The special-effect handler's call: the actor call of harvesting kind `type` (0 to 7); any
// other type makes nothing (logged).
ec_effect_handle* ec_add_harvesting_effect(actor_record* actor, int type, int level_of_detail);

// Mine bursts, made only within 21 units of the camera centre, by mine type: 0, 1 and 2 an
// explosion of fire and smoke, small to large; 3 sparkles circling the mine; 4 a greyish-brown
// and 5 a greenish puff; 7 a pink ring spray falling away; 8 a pink swarm; 9 white sparks
// rising from a ring; 10 a white column. Type 6 and any other type make nothing (logged). The
// point call takes world (x, y, z); the actor call stands on the ground of the actor's cell
// under its head and follows it sideways.
ec_effect_handle* ec_add_mine_effect(int mine_type, int level_of_detail, float x, float y, float z);
ec_effect_handle* ec_add_actor_mine_effect(actor_record* actor, int mine_type, int level_of_detail);
// ---- missiles ----
// The trail that flies with missile index, by its type's effect word (magic yellow with
// sparks, fire red, ice blue, explosive grey; none makes nothing), denser for a hit and
// denser still for a critical hit; made at any distance and never culled. An index outside
// the missile table, or a shot kind other than 0 (miss), 1 (hit) or 2 (critical) makes nothing
// (the latter logged). The missile's removal lets go of it with ec_release_missile and
// ec_renumber_missile.
ec_effect_handle* ec_add_missile_effect(int missile_index, int level_of_detail, int shot_kind);
// The shot kind of the trail that follows missile index now, or -1 when none does.
int ec_missile_effect_shot_kind(int missile_index);
// ---- summons ----
// Where a creature is summoned, one call per summon kind 0-35: at world (x, y, z) (kind 0 only
// within 20 units of the camera centre, the others at any distance), or on the ground under
// an actor (within 20 units). A level of detail below 1 makes nothing (logged).
#define EC_SUMMON_KIND_NUMBERS(X)                                                                         \
  X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) \
  X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35)
#define EC_DECLARE_SUMMON_CALLS(n)                                                                \
  ec_effect_handle* ec_add_summon_effect_kind##n(int level_of_detail, float x, float y, float z); \
  ec_effect_handle* ec_add_actor_summon_effect_kind##n(actor_record* actor, int level_of_detail);
EC_SUMMON_KIND_NUMBERS(EC_DECLARE_SUMMON_CALLS)
#undef EC_DECLARE_SUMMON_CALLS
// The point call of summon_type; a type outside 0-35 makes nothing (logged).
ec_effect_handle* ec_add_summon_effect(int summon_type, float x, float y, float z, int level_of_detail);

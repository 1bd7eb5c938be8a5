// The plain-function face of the effect engine; the rest of the client sees only these.
#pragma once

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

// Start-up, once the GL context exists: registers the effect atlas and the burn texture.
void ec_setup_engine();
// Lends one GL light (GL_LIGHT4 to GL_LIGHT6) to the engine for lighting by its particles.
void ec_register_gl_light(int gl_light);
// At exit, before the GL context goes: deletes every effect and particle and switches the
// lent lights off.
void ec_destroy_all_effects();
// A map change: every live effect winds down and is deleted once its particles are gone.
void ec_recall_all_effects();

// An effect the rest of the client holds only to recall it; owned by the effect interface.
struct ec_effect_handle;
// The effect that a map's "ec://" particle entry describes: code points at the 72 packed
// characters after the prefix (all 72 are read, NULs included). Null when nothing started.
ec_effect_handle* ec_add_map_code_effect(const char* code, int level_of_detail, float x, float y, float z);

struct object3d_instance;
struct o3d_model;
// Obstructions of placed 3D objects: a box from the model's bounds, placed and turned like
// the object, that keeps particles out with the given force. The object and its model must
// outlive the obstruction: the object's removal drops it, and so does freeing the model.
void ec_new_object_obstruction(const object3d_instance* object, const o3d_model* model, float force);
void ec_drop_object_obstructions(const object3d_instance* object);
void ec_drop_o3d_obstructions(const o3d_model* model);
// Obstructions held for 3D objects.
int ec_object_obstruction_count();

struct actor_record;
// The shimmer on your actor's hand while you harvest, or null. destroy_all_actors forgets it
// without recalling it.
extern ec_effect_handle* harvesting_effect_handle;
// A new actor record gets an obstruction that keeps particles out of its body and follows it
// (force 3 for every actor).
void ec_new_actor_obstruction(actor_record* actor, float force);
// Once, as the actor record is destroyed: effects anchored to or aimed at the actor let go of
// it and its obstruction goes. The caller holds the actor registry lock.
void ec_release_actor(actor_record* actor);
// Obstructions held for actors.
int ec_actor_obstruction_count();

// Ongoing effects at an actor's head (types 0 and 1 stand for buff bits 2 and 6), with the
// level of detail and the hue, saturation and scale factors. The handle is the caller's
// only to recall the effect; ec_release_actor lets go of the actor's effects too.
ec_effect_handle* ec_add_actor_ongoing_effect_kind0(actor_record* actor, int level_of_detail, float hue,
                                                    float saturation, float scale);
ec_effect_handle* ec_add_actor_ongoing_effect_kind1(actor_record* actor, int level_of_detail, float hue,
                                                    float saturation, float scale);
// Marks the effect for recall; the handle is gone afterwards. Null is ignored.
void ec_recall_effect(ec_effect_handle* handle);
// Effects anchored to actors that were made and not yet recalled or released.
int ec_actor_effect_count();

// An impact of blood at a point, thrown along a direction with a strength.
void ec_add_damage_impact_effect(int level_of_detail, float x, float y, float z, float dx, float dy, float dz,
                                 float strength);
// What the last damage impact asked for, and how many were asked for this run.
struct ec_impact_request {
  int level_of_detail;
  float point[3];
  float direction[3];
  float strength;
};
const ec_impact_request& ec_last_damage_impact();
int ec_damage_impact_count();
// Keeps the harvesting effect on your actor while you harvest (the frame's periodic tasks).
void ec_update_harvesting_effect();

// The effects' step and their drawing, once per frame of the game window.
void ec_update_effects();
void ec_render_effects();

// ---- Effects at a point: the older particle systems' name mapping and the lantern objects ----

// A polygon bound, built vertex by vertex by its caller, who frees it; a creation call that
// takes one copies it.
struct ec_polygon_bounds;
ec_polygon_bounds* ec_new_polygon_bounds();
// Appends the vertex (angle in radians, radius) in call order.
void ec_bounds_add_vertex(ec_polygon_bounds* bounds, float angle, float radius);
// Null is ignored.
void ec_free_polygon_bounds(ec_polygon_bounds* bounds);

// Creation calls at a world point (level of detail, x, y, z, then the kind's own values).
ec_effect_handle* ec_add_fountain_effect(int base, int level_of_detail, float x, float y, float z, float hue,
                                         float saturation, float elevation, float scale);
ec_effect_handle* ec_add_smoke_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                      float scale);
ec_effect_handle* ec_add_teleporter_effect(int level_of_detail, float x, float y, float z, float hue,
                                           float saturation, float scale);
ec_effect_handle* ec_add_campfire_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                         float scale);
ec_effect_handle* ec_add_lamp_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                     float scale);
ec_effect_handle* ec_add_candle_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                       float scale);
// The teleport flash (self-magic kind 8) at a point.
ec_effect_handle* ec_add_selfmagic_effect_kind8(int level_of_detail, float x, float y, float z);
// Fireflies inside the bound around the point.
ec_effect_handle* ec_add_fireflies_effect(const ec_polygon_bounds* bounds, float x, float y, float z, float hue,
                                          float saturation, float density, float scale);
// Marks every effect of the kind (ec::EffectKind) that stands exactly at (x, y) for removal.
void ec_remove_effects_at(int kind, float x, float y);

// So far the point effects' kinds do not exist in the engine: each call is kept as the record
// of what was asked for (and returns no handle) until a map change recalls everything or
// ec_remove_effects_at removes it.
struct ec_point_effect_request {
  int kind;  // ec::EffectKind; the teleport flash is self-magic (7)
  int level_of_detail;
  float x, y, z;
  float hue, saturation, scale;
  int base;          // fountains
  float elevation;   // fountains
  float density;     // fireflies
  int bound_vertices;  // fireflies: vertices of the copied bound
};
int ec_point_effect_count();
// The i-th live request, in the order made.
const ec_point_effect_request& ec_point_effect_at(int i);

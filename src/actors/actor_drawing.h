// The actors in view, drawn once per pass of the 3D scene: the list of near actors rebuilt by
// every pass (culled by the pass's view and your map cluster, sorted by type so that models
// of one type follow each other), riders placed on their mounts, the models in their order
// (opaque, alpha-tested, then ghosts and the invisible translucent), and in the main view the
// banners over them (actor_banners.h). The crowd figures for the sound thread are published
// here.
//
// Main thread with the GL context. The list is built under one hold of the registry lock;
// every model and banner is then drawn under a hold of its own, so the timer and sound
// threads get the registry between two actors.
#pragma once

#include <atomic>
#include <cstdint>

struct actor_record;

// One actor of the list.
struct near_actor_entry {
  int32_t actor_id;
  int32_t selectable;  // 1: takes part in the colour picking of this frame
  uint32_t buffs;      // the actor's buffs when listed
  int32_t actor_type;
  int32_t has_alpha;  // the skin has alpha (0 for a ghost)
  int32_t ghost;
};

// The list of the last pass, in drawing order.
const near_actor_entry* near_actor_list();
int near_actor_list_count();

// The number of other players (enhanced actors) in the last list and the mean of their
// squared distances from you in world units (0 with none). The sound thread reads them
// without the registry lock.
extern std::atomic<int> near_actor_count;
extern std::atomic<float> near_actor_mean_sq_distance;

// One pass of the scene: 0 the main view without shadow mapping (also the new-character
// screen), 1 the water reflection, 2 the shadow map's depth, 3 the main view with shadow
// mapping. Banners are drawn when banners is set (the two main-view passes ask for them).
// Nothing is drawn without your actor.
void draw_actors_and_banners(int banners, int pass);
// Places and draws one model around the current matrix: normals when pass_flag is set, the
// skin when use_textures is set, the glow of worn items when glow is set. Your own actor is
// not drawn in first-person view; an equipped actor whose composed skin is not ready is not
// drawn. The caller holds the registry lock.
void render_actor_model(actor_record* actor, int pass_flag, int use_textures, int glow);
// The size an actor is drawn at: its scale times its type's scale.
float actor_size(const actor_record* actor);
// The height an actor stands at: its z, or the terrain's under its cell while z is 0.
double actor_ground_z(const actor_record* actor);
// The colour-picking kind of an actor (SEL_NPC, SEL_PLAYER or SEL_CREATURE) by its kind byte.
int selection_kind_of_actor(int kind, int is_enhanced);
// Frees the list (shutdown).
void free_near_actor_list();

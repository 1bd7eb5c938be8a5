// The actor registry and its recursive lock, taken by every access to actors.
#pragma once

#include <cstdint>

#include "actors/actor_defs.h"

class CalModel;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_alpha_banner;
extern int cm_banner_disabled;
extern int buff_icon_size;
extern int your_dynamic_banner_colour;
extern int player_dynamic_banner_colour;
extern int creature_dynamic_banner_colour;
extern int use_view_mode_instance;
extern float instance_mode_banner_height;
extern float instance_mode_damage_height;
extern int im_creature_view_names;
extern int im_creature_view_hp;
extern int im_creature_view_hp_bar;
extern int im_creature_banner_bg;
extern int im_other_player_view_names;
extern int im_other_player_view_hp;
extern int im_other_player_view_hp_bar;
extern int im_other_player_banner_bg;
extern int im_other_player_show_banner_on_damage;
extern int showcustomclothing;
extern int small_actor_texture_cache;
extern int use_animation_program;

// What is drawn over actors; kept between runs by the client state.
struct overhead_view_flag_set {
  int view_health_bar;  // 1 at start
  int view_ether_bar;
  int view_food_bar;
  int view_names;  // 1 at start
  int view_hp;     // health numbers
  int view_ether;  // ether numbers
  int view_food;   // food numbers
};
extern overhead_view_flag_set overhead_view_flags;

// Your own actor's server id, -1 while you have none (the new-character preview uses 0).
extern int your_actor_id;
// 1 while your actor sits.
extern int you_sit;

using actor_registry_token = void*;

// One actor in view, zero-filled at creation. Only the fields used outside the registry so
// far, in the record's order; the registry's own fields join them in place.
struct actor_record {
  int32_t actor_id;    // the server's id; a client-made mount has its rider's id + 65536
  int32_t actor_type;  // index into actors_defs
  CalModel* cal_model;  // null when the definition has no core model
  anim_slot cur_anim;   // the running animation; anim_index -1 for none
  anim_slot emote_cycle;  // the emote's running cycle; anim_index -1 for none
  uint32_t emote_sound;   // sound cookie of the emote's actions
  uint32_t actor_sound;   // sound cookie of the running animation; 0 none
  anim_slot idle_group_anims[MAX_IDLE_GROUPS];  // the animation chosen per idle group
  int32_t in_idle_group;     // 1 while the idle-group blend runs
  float anim_time;           // seconds played of cur_anim
  uint32_t anim_started_ms;  // loop_time_ms of the last animation change
  float bounding_box[6];     // model box: minimum x, y, z, maximum x, y, z
  double x, y, z;  // world position, world units (cells are twice these); z 0 on the ground
  float scale;     // size factor, 1.0 by default
  int32_t tile_x, tile_y;  // the height-map cell stood on
  float rot_x, rot_y, rot_z;  // degrees; rot_z is the heading (0 faces +y, 90 faces +x)
  int32_t cur_weapon, cur_shield;  // weapon and shield kind of an enhanced actor
  int32_t is_enhanced;
  char name[256];  // as the server sent it; may hold a colour byte and a guild tag
  uint8_t command_busy;
  uint8_t sitting;
  uint8_t fighting;
  uint8_t moving;
  uint8_t busy;  // an action animation runs; idle animations wait
  uint8_t dead;
  uint8_t ghost;      // drawn translucent
  uint8_t has_alpha;  // the skin texture has an alpha channel
  uint32_t buffs;     // bit 0 invisibility
  int32_t attached_actor_id;     // linked mount or rider, -1 none
  float attachment_offset[3];    // where a rider or mount sits relative to its own position
};

actor_registry_token acquire_actor_registry();
void release_actor_registry(actor_registry_token token);
void step_all_actor_commands(actor_registry_token token);
void update_actors_after_commands();
void advance_all_actor_animations();
void destroy_all_actors();
void free_near_actor_list();
void request_actor_resync(int flags);

// The speech-bubble switch (key "#K_VIEWTEXTASOVERTEXT"): while on, local chat lines also
// appear as bubbles over the speaker.
extern int view_text_as_overtext;
// Gives the actor of that name the bubble text; a name no actor bears does nothing.
void set_bubble_by_actor_name(const char* name, const char* text);

struct actor_record;

// Takes the registry lock and gives your own actor in *actor; without one the lock is let go
// again, *actor is null and the result is null.
actor_registry_token acquire_registry_your_actor(actor_record** actor);
// True when the actor is moving or its next queued command is a move; null gives false.
bool actor_walk_pending(const actor_record* actor);
// 1 with your actor's walkable tile in *x, *y; 0 without an actor.
int read_your_tile_position(int* x, int* y);

// ---- actors from the server ----

// Keeps your actor pointer in step with your_actor_id, under the registry lock.
void refresh_your_actor();

// ADD_NEW_ACTOR and ADD_NEW_ENHANCED_ACTOR: the payload, whose name's NUL lies inside it.
void add_actor_from_server(const uint8_t* payload, int length);
void add_enhanced_actor_from_server(const uint8_t* payload, int length);
// Appends one command to the actor's queue.
void queue_command_for_actor_id(int actor_id, uint8_t command);
// Removes one actor, under the registry lock.
void remove_actor_by_id(int actor_id);
void actor_damaged(int actor_id, int amount);
void actor_healed(int actor_id, int amount);
void set_actor_health_value(int actor_id, int value);
// Puts an item on (or takes it off) a body part of an equipped actor: 0 weapon, 1 shield,
// 2 cape, 3 helmet, 4 legs, 5 shirt, 6 boots, 7 neck.
void actor_wear_item(int actor_id, int body_part, int item);
void take_off_actor_item_by_id(int actor_id, int body_part);
// The actor's speech bubble (NPC_SAY_OVERTEXT); an id no actor has does nothing.
void set_bubble_by_actor_id(int actor_id, const char* text);
void set_actor_buffs(int actor_id, uint32_t buffs);
void queue_actor_emote(int actor_id, int emote_id);

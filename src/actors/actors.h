// Actor records: one per character, creature, NPC and mount in view. The plain actor that the
// server adds (ADD_NEW_ACTOR), the mount the client makes for a rider, the one destructor,
// whether an actor still walks, and the recognition of your own summoned creature. The
// registry (actors_list.h) owns the records; a record is complete before it enters it, and
// is read or changed only under the registry lock. Message handlers run on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actors/actor_defs.h"
#include "actors/actors_list.h"
#include "eye_candy/eye_candy_wrapper.h"

class CalModel;
struct byte_reader;
struct emote_anim_list;
struct emote_def;
struct enhanced_actor;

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

// 1 when buff icons are drawn over actors: `buff_icon_size` is 5 or more.
extern int buff_icons_shown;
// The vertex programs that skin actors on the graphics card (actor_programs.cpp): 1 when all
// of them loaded; none is kept when one fails.
int load_actor_animation_programs();
void free_actor_animation_programs();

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

constexpr int ACTOR_NAME_SIZE = 256;
// A plain actor keeps at most this many characters of its name.
constexpr int MAX_PLAIN_ACTOR_NAME = 29;
constexpr int MAX_EMOTE_STEP_ANIMS = 8;
constexpr int MAX_EMOTE_QUEUE = 20;
constexpr int MAX_RANGE_ACTIONS = 16;
constexpr int MAX_ITEM_CHANGES = 16;
constexpr int MAX_CMD_QUEUE = 31;
constexpr int BUBBLE_TEXT_SIZE = 164;
constexpr int NUM_BUFF_EFFECTS = 11;
// Buff bit 10 halves the step time.
constexpr uint32_t BUFF_DOUBLE_SPEED = 1u << 10;

// One waiting emote of an actor.
struct queued_emote {
  uint32_t queued_ms;  // loop_time_ms when it was queued
  emote_def* emote;    // null: stop the running emote
  uint8_t active;
};

// One aimed shot of the missile code's queue.
struct range_action {
  float aim_point[3];
  float fire_point[3];
  int32_t aim_actor_id;
  int32_t fire_actor_id;  // -1 none
  uint8_t state;          // 0 aim queued, 2 fire queued; 1 and 3 done
  uint8_t shot_type;      // 0 missed, 1 normal (at the aim), 2 critical
  uint8_t reload;
};

// One actor in view, zero-filled at creation, in the record's order. The groups that the
// command queue, the animation, the emotes, the missiles, the equipment, the drawing and the
// buffs keep are theirs to fill.
struct actor_record {
  int32_t actor_id;    // the server's id; a client-made mount has its rider's id + 65536
  int32_t actor_type;  // index into actors_defs
  CalModel* cal_model;  // null when the definition has no core model
  anim_slot cur_anim;   // the running animation; anim_index -1 for none

  // The emote being played.
  uint32_t emote_start_ms;  // when the running step started
  int32_t emote_length_ms;
  int32_t emote_anim_count;
  uint8_t emote_playing;
  anim_slot emote_anims[MAX_EMOTE_STEP_ANIMS];
  anim_slot emote_cycle;  // the emote's running cycle; anim_index -1 for none
  emote_anim_list* emote_step;
  // Emotes that replace the default sitting, walking, running and standing animation.
  emote_def* sit_pose;
  emote_def* walk_pose;
  emote_def* run_pose;
  emote_def* stand_pose;
  queued_emote emote_queue[MAX_EMOTE_QUEUE];  // oldest first; the last is never filled
  uint32_t emote_sound;   // sound cookie of the emote's actions
  uint32_t actor_sound;   // sound cookie of the running animation; 0 none

  anim_slot idle_group_anims[MAX_IDLE_GROUPS];  // the animation chosen per idle group
  int32_t in_idle_group;     // 1 while the idle-group blend runs
  float anim_time;           // seconds played of cur_anim
  uint32_t anim_started_ms;  // loop_time_ms of the last animation change
  float bounding_box[6];     // model box: minimum x, y, z, maximum x, y, z

  // Aiming: the aiming bone turns from the "from" angles to the "to" angles (radians).
  float aim_horizontal_from, aim_horizontal_to;
  float aim_vertical_from, aim_vertical_to;
  float aim_progress;           // 0 to 1; negative: no aim
  float aim_rate;               // progress per ms
  uint32_t aim_last_update_ms;
  uint8_t aim_release;
  uint8_t ranged_stance;  // 0 none, 1 in aim mode, 2 leaving it, 3 aborted
  range_action range_actions[MAX_RANGE_ACTIONS];
  int32_t range_action_count;

  // Wear and unwear changes waiting to be applied.
  int32_t item_change_values[MAX_ITEM_CHANGES];  // -1 takes the part off
  int32_t item_change_parts[MAX_ITEM_CHANGES];
  int32_t item_change_count;
  uint8_t defer_item_changes;

  double x, y, z;  // world position, world units (cells are twice these); z 0 on the ground
  float scale;     // size factor, 1.0 by default
  int32_t tile_x, tile_y;  // the height-map cell stood on
  float rot_x, rot_y, rot_z;  // degrees; rot_z is the heading (0 faces +y, 90 faces +x)
  float bbox_top;  // top of the model's box, the banner height
  int32_t cur_weapon, cur_shield;  // weapon and shield kind of an enhanced actor
  int32_t is_enhanced;
  enhanced_actor* enhanced;  // an enhanced actor's parts and textures, owned here
  uint32_t texture;  // the skin's texture_handle, or an enhanced actor's texture slot
  // As the server sent it; may hold a colour code (127-154) followed by a guild tag.
  char name[ACTOR_NAME_SIZE];

  int32_t queued_commands[MAX_CMD_QUEUE];  // actor_command codes; slot 0 is the next
  float animation_scale;  // speed factor of the animations, 1.0 at creation
  uint8_t last_command;   // the command being executed
  uint8_t command_busy;
  uint8_t sitting;
  uint8_t fighting;  // in combat stance
  double move_speed[3];  // world units per ms
  int32_t move_time_left;  // ms
  float rotate_speed[3];   // degrees per ms
  int32_t rotate_time_left;  // ms
  uint8_t mount_turned;  // the rider's mount is turned for a weapon
  uint8_t moving;
  uint8_t rotating;
  uint8_t busy;  // an action animation runs; idle animations wait
  uint8_t idle_started;
  uint8_t sit_idle_started;
  uint8_t dead;
  int32_t damage;        // last damage, negative for healing
  int32_t damage_ms;     // how long it shows
  uint32_t damage_time;  // loop_time_ms when it arrived
  uint16_t cur_health, max_health;
  uint8_t ghost;      // drawn translucent
  uint8_t has_alpha;  // the skin texture has an alpha channel
  int32_t kind;       // the server's kind byte, signed
  uint32_t buffs;     // bit 0 invisibility, bit 10 double speed
  char bubble_text[BUBBLE_TEXT_SIZE];
  int32_t bubble_lines;
  int32_t bubble_ms;  // time left
  int32_t server_fighting;  // in combat after all queued commands
  // Cell and heading (degrees) after all queued commands.
  int32_t server_tile_x, server_tile_y, server_heading;
  int32_t last_range_attacker_id;  // -1 none
  int32_t step_ms;  // ms from cell to cell
  int32_t attached_actor_id;     // linked mount or rider, -1 none
  float attachment_offset[3];    // where a rider or mount sits relative to its own position
  uint16_t cluster;  // map cluster of the cell at creation
  ec_handle_ref buff_effects[NUM_BUFF_EFFECTS];  // per buff bit 0-10, empty for none
};

// ---- records ----

// A zero-filled record of that definition at a position, with the creation defaults: no
// animations, no attacker, no attachment, animation scale 1.0, the cell's cluster and the
// skin of the definition. Null when memory runs out.
actor_record* create_actor_record(int actor_id, int actor_type, double x, double y, double z, float rot_z,
                                  float scale);
// The same without the definition's skin (texture TEXTURE_NONE): an equipped actor wears a
// composed texture instead.
actor_record* create_bare_actor_record(int actor_id, int actor_type, double x, double y, double z, float rot_z,
                                       float scale);

// ---- shared by the plain and the equipped actor's messages ----

// 1 when the type's definition was read (its own type field equals its index).
bool actor_definition_loaded(int actor_type);
// The definition of a type, or the empty definition 0 for a type without one: its fields are
// zero, so such an actor gets no model, skin or step time.
const actor_definition& actor_definition_of(int actor_type);
// A definition's step time, halved (towards zero) while the double-speed buff is set.
int actor_step_time(int definition_step, uint32_t buffs);

// The fields both add-actor messages carry, read by each from its own layout.
struct actor_message_fields {
  int actor_id = 0;
  int tile_x = 0, tile_y = 0;  // cells
  uint32_t buffs = 0;          // bits 0-18
  int rot_z = 0;               // degrees
  int actor_type = 0;
  int frame = 0;  // the frame code: pose or action
  uint16_t max_health = 0, cur_health = 0;
  int kind = 0;
  float scale = 1.0f;
  int mount_type = -1;  // none
};
// The NUL-terminated name that starts at offset of the message, whose fixed fields were read
// up to it: its start and length, the reader moved past its NUL. Null when the message ends
// before the NUL (the caller drops it as forged).
const char* read_actor_message_name(byte_reader* message, size_t offset, size_t* length);
// The cell and buff bits packed into the x, y and buffs words of both messages.
void decode_actor_cell_words(uint16_t x_word, uint16_t y_word, uint16_t buffs_word, actor_message_fields* fields);
// What a new actor's frame code asks for: the pose emote it names, or null. Codes that the
// message (plain or enhanced) does not know, and emotes that do not exist, are logged.
const emote_def* new_actor_pose(int frame, bool enhanced, const char* name);
// The state a new actor takes from its message: cells, heading, buffs, health, step time,
// ground height, pose, ghost, dead, busy and kind.
void set_new_actor_state(actor_record* actor, const actor_message_fields& fields, const emote_def* pose);
// A new actor's model, its meshes attached, starts its idle (with its partner, or null) or,
// dead, lies at the end of its dying; then its box and skinning buffers.
void start_new_actor_animation(actor_record* actor, actor_record* partner);
// The one destructor, run by the registry with its lock held.
void destroy_actor_record(actor_record* actor);

// ADD_NEW_ACTOR: the payload (17 fixed bytes, a NUL-terminated name, then optionally the
// scale and the mount's type). A payload too short for its fields is logged and dropped.
void add_actor_from_server(const uint8_t* payload, int length);
// The mount of a rider, made by the client: id rider + 65536, at the rider's place. Not
// registered. Null (logged) for a type above 255 or a type without definition.
actor_record* add_attached_actor(actor_record* rider, int mount_type);

// 1 when the actor is walking or its next queued command is a move (20-27); 0 for null.
// The caller holds the registry lock.
int actor_walk_pending(const actor_record* actor);

// The server said you summoned this creature: each actor added within 250 ms after it whose
// name and guild fit becomes your last summoned creature.
void note_summoned_creature_name(const char* name);
// Your last summoned creature's id while it is in view, else -1. Takes the registry lock.
int last_summoned_actor_id();
// The summoned-creature check of every new actor, plain or enhanced, before it is added.
void check_summoned_creature(const actor_record* actor);

// ---- kept by other parts of the actor code ----

void step_all_actor_commands(actor_registry_token token);
void update_actors_after_commands();
void advance_all_actor_animations();
// Drops every actor and asks the server to send them all again (RESEND_NEARBY_ACTORS); with
// show set the console says so first. Not while the registry is walked or a record is held:
// the queue's own overflow defers it (actor_commands.h).
void request_actor_resync(int show);
// The step time and buff bits of an actor (and its mount) from a buff set.
void apply_actor_buffs(actor_record* actor, actor_record* mount, uint32_t buffs);
// Lets go of what an actor's animation holds as its record is destroyed.
void release_actor_animation_state(actor_record* actor);

// The speech-bubble switch (key "#K_VIEWTEXTASOVERTEXT"): while on, local chat lines also
// appear as bubbles over the speaker.
extern int view_text_as_overtext;
// Gives the actor of that name the bubble text; a name no actor bears does nothing.
void set_bubble_by_actor_name(const char* name, const char* text);

// ACTOR_COMMANDS: appends one command to the queue of the actor (and its rider or mount); an
// id no actor has is logged and ignored. Takes the registry lock.
void queue_command_for_actor_id(int actor_id, uint8_t command);
void actor_damaged(int actor_id, int amount);
void actor_healed(int actor_id, int amount);
void set_actor_health_value(int actor_id, int value);
// The actor's speech bubble (NPC_SAY_OVERTEXT); an id no actor has does nothing.
void set_bubble_by_actor_id(int actor_id, const char* text);
// SEND_BUFFS: the actor's new buff set; an unknown id is ignored.
void set_actor_buffs(int actor_id, uint32_t buffs);
// ACTOR_EMOTES and the command step: appends the emote of that id (0: a stop of the running
// emote) to the actor's emote queue; unknown emotes and actors, and a full queue, are logged.
// Takes the registry lock.
void queue_actor_emote(int actor_id, int emote_id);

#include "actors/actors.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <cal3d/cal3d.h>

#include "actors/actor_animation.h"
#include "actors/actor_init.h"
#include "actors/cal.h"
#include "actors/emotes.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/textures.h"
#include "sound/sound_objects.h"
#include "world/clusters.h"
#include "world/special_effects.h"
#include "world/tile_map.h"

overhead_view_flag_set overhead_view_flags = {1, 0, 0, 1, 0, 0, 0};

int use_alpha_banner = 0;
int cm_banner_disabled = 0;
int buff_icon_size = 32;
int buff_icons_shown = 1;
int your_dynamic_banner_colour = 1;
int player_dynamic_banner_colour = 1;
int creature_dynamic_banner_colour = 1;
int use_view_mode_instance = 0;
float instance_mode_banner_height = 5.0f;
float instance_mode_damage_height = 5.0f;
int im_creature_view_names = 0;
int im_creature_view_hp = 0;
int im_creature_view_hp_bar = 0;
int im_creature_banner_bg = 0;
int im_other_player_view_names = 0;
int im_other_player_view_hp = 0;
int im_other_player_view_hp_bar = 0;
int im_other_player_banner_bg = 0;
int im_other_player_show_banner_on_damage = 0;
int showcustomclothing = 1;
int small_actor_texture_cache = 0;
int use_animation_program = 1;

int your_actor_id = -1;
int you_sit = 0;

namespace {

// Payload offset of the add-actor message's name; the fixed fields come before it.
constexpr size_t add_actor_name_offset = 17;
// How hard a simple actor's body pushes particles away.
constexpr float SIMPLE_ACTOR_OBSTRUCTION_FORCE = 3.0f;
// Emote numbers that a frame code may name as the actor's pose.
constexpr int first_pose_emote = 100;
constexpr int last_pose_emote = 140;
// An actor added this long after the summon text is not your creature.
constexpr uint32_t summon_window_ms = 250;
// The split of names into a front part and a guild part refuses names longer than these.
constexpr size_t longest_summoner_name = 24;
constexpr size_t longest_summoned_name = 256;
// Holds any plain actor name; see note_summoned_creature_name.
constexpr size_t summoned_name_size = 32;

// What a frame code of an add-actor message says about the actor.
enum class frame_class { normal, dead, emote, unknown };

// The two messages accept different codes: code 10 (aim mode) is known to the equipped
// actor's message only, code 5 to the plain one only.
frame_class classify_frame(int code, bool enhanced) {
  if (code == 2 || code == 3) return frame_class::dead;
  if (code >= first_pose_emote && code <= last_pose_emote) return frame_class::emote;
  if (code == 0 || code == 1 || code == 4 || (code >= 6 && code <= 9) || code == 11 || code == 14 || code == 15 ||
      (code >= 18 && code <= 37) || (code == 5 && !enhanced) || (code == 10 && enhanced))
    return frame_class::normal;
  return frame_class::unknown;
}

// The pose a frame code (or the pose emote it names) gives a new actor.
void apply_frame_pose(actor_record* actor, int code, const emote_def* emote) {
  if (emote) {
    switch (emote->pose) {
      case EMOTE_SITTING:
        actor->sit_pose = const_cast<emote_def*>(emote);
        actor->sitting = 1;
        break;
      case EMOTE_STANDING:
        actor->stand_pose = const_cast<emote_def*>(emote);
        actor->sitting = 0;
        break;
      case EMOTE_WALKING:
        actor->walk_pose = const_cast<emote_def*>(emote);
        break;
      case EMOTE_RUNNING:
        actor->run_pose = const_cast<emote_def*>(emote);
        break;
      default:
        break;
    }
    return;
  }
  switch (code) {
    case 14:
      actor->sitting = 1;
      actor->sit_pose = nullptr;
      break;
    case 13:
      actor->stand_pose = nullptr;
      actor->sitting = 0;
      break;
    case 0:
      actor->walk_pose = nullptr;
      break;
    case 1:
      actor->run_pose = nullptr;
      break;
    case 10:
      actor->ranged_stance = 1;
      break;
    case 15:
      actor->fighting = 1;
      break;
    default:
      break;
  }
}

// ---- your summoned creature ----

// Main thread: the summon text and the actor handlers.
char summoned_name[summoned_name_size];
bool summon_noted = false;
uint32_t summon_time_ms = 0;  // loop_time_ms of the summon text
// Guarded by the registry lock (last_summoned_actor_id takes it).
int summoned_actor_id = -1;

// Splits a name at its first colour code: the front part leaves out the character just before
// the code (the blank before a guild tag), the rest follows the code. A name without a code is
// all front part. A name longer than longest is refused with empty parts.
void split_name_at_colour(const char* name, size_t longest, char* front, char* rest, size_t size) {
  front[0] = rest[0] = '\0';
  const size_t length = strlen(name);
  if (length > longest) {
    LOG_ERROR("invalid parameters");
    return;
  }
  size_t code = 0;
  while (code < length && !(static_cast<uint8_t>(name[code]) >= 127 && static_cast<uint8_t>(name[code]) <= 154))
    ++code;
  if (code == length) {
    strcpy_capped(front, name, size);
    return;
  }
  strncpy_capped(front, name, size, code > 0 ? code - 1 : 0);
  strcpy_capped(rest, name + code + 1, size);
}

}  // namespace

bool actor_definition_loaded(int actor_type) {
  return actor_type >= 0 && actor_type < MAX_ACTOR_DEFS && actors_defs[actor_type].actor_type == actor_type;
}

const actor_definition& actor_definition_of(int actor_type) {
  return actors_defs[actor_type >= 0 && actor_type < MAX_ACTOR_DEFS ? actor_type : 0];
}

int actor_step_time(int definition_step, uint32_t buffs) {
  return (buffs & BUFF_DOUBLE_SPEED) ? definition_step / 2 : definition_step;
}

const char* read_actor_message_name(byte_reader* message, size_t offset, size_t* length) {
  if (message->overrun || message->size < offset) return nullptr;
  const uint8_t* start = message->data + offset;
  const void* end = memchr(start, 0, message->size - offset);
  if (!end) return nullptr;
  *length = static_cast<size_t>(static_cast<const uint8_t*>(end) - start);
  reader_skip(*message, *length + 1);
  return reinterpret_cast<const char*>(start);
}

void decode_actor_cell_words(uint16_t x_word, uint16_t y_word, uint16_t buffs_word, actor_message_fields* fields) {
  fields->tile_x = x_word & 0x7FF;
  fields->tile_y = y_word & 0x7FF;
  fields->buffs = static_cast<uint32_t>(x_word >> 11) | static_cast<uint32_t>(y_word >> 11) << 5 |
                  static_cast<uint32_t>(buffs_word >> 7) << 10;
}

const emote_def* new_actor_pose(int frame, bool enhanced, const char* name) {
  switch (classify_frame(frame, enhanced)) {
    case frame_class::emote: {
      const emote_def* emote = find_emote(frame);
      if (!emote) LOG_ERROR("unknown pose %d", frame);
      return emote;
    }
    case frame_class::unknown:
      LOG_ERROR("%s %d - %s\n", unk_frame_str, frame, name);
      return nullptr;
    default:
      return nullptr;
  }
}

void set_new_actor_state(actor_record* actor, const actor_message_fields& fields, const emote_def* pose) {
  const actor_definition& definition = actor_definition_of(fields.actor_type);
  actor->server_fighting = 0;
  actor->server_tile_x = actor->tile_x = fields.tile_x;
  actor->server_tile_y = actor->tile_y = fields.tile_y;
  actor->server_heading = fields.rot_z;
  actor->buffs = fields.buffs;
  actor->actor_type = fields.actor_type;
  actor->damage = actor->damage_ms = 0;
  actor->sitting = 0;
  actor->max_health = fields.max_health;
  actor->cur_health = fields.cur_health;
  actor->step_ms = actor_step_time(definition.step_duration, fields.buffs);
  actor->z = terrain_height_at(static_cast<float>(fields.tile_x), static_cast<float>(fields.tile_y));
  apply_frame_pose(actor, fields.frame, pose);
  actor->ghost = definition.ghost;
  actor->dead = (fields.frame == 2 || fields.frame == 3) ? 1 : 0;
  actor->busy = 1;
  actor->kind = fields.kind;
}

void start_new_actor_animation(actor_record* actor, actor_record* partner) {
  if (actor->dead) {
    cal_actor_set_anim(actor, partner, actor_definition_of(actor->actor_type).frames[FRAME_DIE1]);
    actor->busy = 1;
    // Long enough for any dying to lie at its end.
    actor->cal_model->update(1000.0f);
  } else {
    start_actor_idle(actor, partner);
  }
  update_actor_bounding_box(actor);
  if (use_animation_program) set_transformation_buffers(actor);
}

namespace {

// The model of a new plain actor: the definition's base mesh, then its idle with partner
// (rider or mount, or null) or, for the dead, the end of its dying. Nothing without a core
// model.
void set_up_actor_model(actor_record* actor, actor_record* partner) {
  const actor_definition& definition = actor_definition_of(actor->actor_type);
  if (!definition.core_model) return;
  actor->cal_model = cal_model_new(definition.core_model);
  if (!actor->cal_model) return;
  // Through the mesh bookkeeping, so that hardware skinning knows the meshes worn.
  if (definition.shirts) model_attach_mesh(actor, definition.shirts[0].mesh_index);
  start_new_actor_animation(actor, partner);
}

}  // namespace

// ---- records ----

actor_record* create_bare_actor_record(int actor_id, int actor_type, double x, double y, double z, float rot_z,
                                       float scale) {
  auto* actor = new (std::nothrow) actor_record{};
  if (!actor) return nullptr;
  actor->actor_id = actor_id;
  actor->actor_type = actor_type;
  actor->x = x;
  actor->y = y;
  actor->z = z;
  actor->rot_z = rot_z;
  actor->scale = scale;
  actor->texture = TEXTURE_NONE;
  actor->cur_anim.anim_index = -1;
  for (anim_slot& slot : actor->emote_anims) slot.anim_index = -1;
  actor->emote_cycle.anim_index = -1;
  for (anim_slot& slot : actor->idle_group_anims) slot.anim_index = -1;
  actor->last_range_attacker_id = -1;
  actor->attached_actor_id = -1;
  actor->animation_scale = 1.0f;
  actor->cluster = cluster_at_cell(static_cast<int>(x * 2), static_cast<int>(y * 2));
  return actor;
}

actor_record* create_actor_record(int actor_id, int actor_type, double x, double y, double z, float rot_z,
                                  float scale) {
  actor_record* actor = create_bare_actor_record(actor_id, actor_type, x, y, z, rot_z, scale);
  if (!actor) return nullptr;
  const actor_definition& definition = actor_definition_of(actor_type);
  if (definition.skin_name[0]) {
    actor->texture = register_texture(definition.skin_name, TEXTURE_WORLD);
    actor->has_alpha = static_cast<uint8_t>(texture_has_alpha(actor->texture));
  }
  return actor;
}

void destroy_actor_record(actor_record* actor) {
  if (!actor) return;
  remove_actor_special_effects(actor->actor_id);
  release_actor_animation_state(actor);
  delete actor;
}

void add_actor_from_server(const uint8_t* payload, int length) {
  byte_reader message = make_byte_reader(payload, length > 0 ? static_cast<size_t>(length) : 0);
  actor_message_fields fields;
  fields.actor_id = reader_i16_le(message);
  const uint16_t x_word = reader_u16_le(message);
  const uint16_t y_word = reader_u16_le(message);
  const uint16_t buffs_word = reader_u16_le(message);
  fields.rot_z = reader_i16_le(message);
  fields.actor_type = static_cast<int8_t>(reader_u8(message));
  fields.frame = reader_u8(message);
  fields.max_health = reader_u16_le(message);
  fields.cur_health = reader_u16_le(message);
  fields.kind = static_cast<int8_t>(reader_u8(message));
  size_t name_length = 0;
  const char* name = read_actor_message_name(&message, add_actor_name_offset, &name_length);
  if (!name) {
    LOG_WARNING("CAUTION: Possibly forged ADD_NEW_ACTOR packet received.\n");
    return;
  }
  if (reader_remaining(message) >= 2) fields.scale = static_cast<float>(reader_i16_le(message)) / 16384.0f;
  if (reader_remaining(message) >= 1) fields.mount_type = reader_u8(message);
  decode_actor_cell_words(x_word, y_word, buffs_word, &fields);
  const int actor_type = fields.actor_type;

  if (actor_type < 0) {
    LOG_ERROR("Illegal/missing actor definition %d", actor_type);
    return;
  }
  // Without its definition the actor is still shown, without a model.
  if (actor_type != 0 && !actor_definition_loaded(actor_type))
    LOG_ERROR("Illegal/missing actor definition %d", actor_type);

  const emote_def* pose_emote = new_actor_pose(fields.frame, false, name);
  actor_record* actor = create_actor_record(fields.actor_id, actor_type, fields.tile_x * 0.5, fields.tile_y * 0.5,
                                            0.0, static_cast<float>(fields.rot_z), fields.scale);
  if (!actor) return;
  set_new_actor_state(actor, fields, pose_emote);
  // Particles keep out of simple actors; enhanced actors have no such cylinder.
  ec_new_actor_obstruction(actor, SIMPLE_ACTOR_OBSTRUCTION_FORCE);

  if (name_length > MAX_PLAIN_ACTOR_NAME)
    LOG_ERROR("%s (%d): %s/%d\n", namelen_str, actor_type, name, static_cast<int>(name_length));
  strncpy_capped(actor->name, name, sizeof(actor->name), MAX_PLAIN_ACTOR_NAME);

  actor_record* mount = fields.mount_type >= 0 ? add_attached_actor(actor, fields.mount_type) : nullptr;
  set_up_actor_model(actor, mount);
  apply_actor_buffs(actor, mount, fields.buffs);
  check_summoned_creature(actor);
  add_actor_to_registry(actor, mount);
}

actor_record* add_attached_actor(actor_record* rider, int mount_type) {
  if (!rider) return nullptr;
  if (mount_type < 0 || mount_type > 255 || (mount_type != 0 && !actor_definition_loaded(mount_type))) {
    LOG_ERROR("unable to add an attached actor: illegal/missing actor definition %d", mount_type);
    return nullptr;
  }
  const actor_definition& mount_definition = actor_definition_of(mount_type);
  const float scale = rider->scale * actor_definition_of(rider->actor_type).actor_scale;
  actor_record* mount = create_actor_record(rider->actor_id + MOUNT_ID_OFFSET, mount_type, rider->x, rider->y,
                                            rider->z, rider->rot_z, scale);
  if (!mount) return nullptr;
  mount->server_fighting = 0;
  mount->server_tile_x = rider->server_tile_x;
  mount->server_tile_y = rider->server_tile_y;
  mount->server_heading = rider->server_heading;
  mount->tile_x = rider->tile_x;
  mount->tile_y = rider->tile_y;
  mount->buffs = rider->buffs & BUFF_DOUBLE_SPEED;
  mount->ghost = mount_definition.ghost;
  mount->busy = 1;
  // A mount that carries its rider walks at its own pace, one that is carried at the
  // rider's; the rider's step time already carries the speed buff.
  const int rider_type = rider->actor_type >= 0 && rider->actor_type < MAX_ACTOR_DEFS ? rider->actor_type : 0;
  if (attachment_defs[mount_type][rider_type].is_holder)
    mount->step_ms = actor_step_time(mount_definition.step_duration, rider->buffs);
  else
    mount->step_ms = rider->step_ms;
  mount->z = terrain_height_at(static_cast<float>(mount->tile_x), static_cast<float>(mount->tile_y));
  ec_new_actor_obstruction(mount, SIMPLE_ACTOR_OBSTRUCTION_FORCE);
  set_up_actor_model(mount, rider);
  return mount;
}

int actor_walk_pending(const actor_record* actor) {
  if (!actor) return 0;
  if (actor->moving) return 1;
  const int next = actor->queued_commands[0];
  return next >= 20 && next <= 27 ? 1 : 0;
}

// ---- your summoned creature ----

// The name is kept whole (up to any plain actor name's length), so that creatures with long
// names are recognised too.
void note_summoned_creature_name(const char* name) {
  strcpy_capped(summoned_name, name ? name : "", sizeof(summoned_name));
  summon_time_ms = loop_time_ms;
  summon_noted = true;
}

void check_summoned_creature(const actor_record* actor) {
  if (!actor || !summon_noted || loop_time_ms - summon_time_ms > summon_window_ms) return;
  char your_front[ACTOR_NAME_SIZE], your_guild[ACTOR_NAME_SIZE];
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return;
  split_name_at_colour(you->name, longest_summoner_name, your_front, your_guild, sizeof(your_front));
  char front[ACTOR_NAME_SIZE], guild[ACTOR_NAME_SIZE];
  split_name_at_colour(actor->name, longest_summoned_name, front, guild, sizeof(front));
  if (strcmp(summoned_name, front) == 0 && strcmp(guild, your_guild) == 0) summoned_actor_id = actor->actor_id;
  release_actor_registry(token);
}

int last_summoned_actor_id() {
  actor_registry_token token = acquire_actor_registry();
  if (summoned_actor_id >= 0 && !registry_actor_by_id(token, summoned_actor_id)) summoned_actor_id = -1;
  const int id = summoned_actor_id;
  release_actor_registry(token);
  return id;
}

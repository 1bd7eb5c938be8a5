// Equipped actors. Texture names always follow the last message handled, and every change
// asks the texture threads for a rebuild (a rebuild of unchanged names costs nothing); mesh
// changes of an actor whose changes are deferred wait in its item-change queue, in the order
// they came, until the command step replays them (actor_command_step.cpp). The replay runs
// the same functions again with deferring off, so names and meshes end the same either way.
#include "actors/new_actors.h"

#include <cstring>
#include <new>

#include <cal3d/cal3d.h>

#include "actors/actor_animation.h"
#include "actors/actor_defs.h"
#include "actors/actor_init.h"
#include "actors/actor_movement.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "actors/emotes.h"
#include "chat/command_table.h"
#include "chat/filters.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/text.h"
#include "gfx/video_options.h"
#include "io/ovfilewrapper.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "sound/sound_objects.h"

namespace {

// Payload offset of the enhanced-actor message's name; the fixed fields come before it.
constexpr size_t ENHANCED_NAME_OFFSET = 28;
// The mount byte's value for "no mount".
constexpr int NO_MOUNT = 255;
// A name of this many characters or more is refused (kept empty).
constexpr size_t REFUSED_NAME_LENGTH = 30;
// The tab-completion list gets at most this much of a name.
constexpr size_t COMPLETION_NAME_LENGTH = 30;
// What follows a player name when it has a guild: a blank, a colour code, a tag of one to
// four characters.
constexpr size_t SHORTEST_GUILD_REST = 3;
constexpr size_t LONGEST_GUILD_REST = 6;
// Level of detail of the weapon glows, and with the "poor_man" option.
constexpr int WEAPON_EFFECT_DETAIL = 10;
constexpr int POOR_MAN_WEAPON_EFFECT_DETAIL = 6;
// The preview stands just above 0: a z of 0 would take the terrain's height, and the
// new-character screen has no map.
constexpr double PREVIEW_Z = 0.00000001;
constexpr uint16_t PREVIEW_HEALTH = 20;
constexpr int PREVIEW_KIND = 1;
// The server's kind of non-player characters: no custom textures, no tab completion.
constexpr int KIND_NPC = 2;
constexpr int EYES_TEXT_COLOUR = 0;
constexpr const char* MISSING_EYES_TEXT = "Looks like we compiled with NEW_EYES but do not have the textures";

// Per run: the missing eyes were told.
bool missing_eyes_told = false;

bool is_colour_code(unsigned char byte) { return byte >= 127 && byte <= 154; }
bool is_glove_weapon(int kind) { return kind >= FIRST_GLOVE_WEAPON && kind <= LAST_GLOVE_WEAPON; }

template <typename T>
int mesh_of(const T* entry) {
  return entry ? entry->mesh_index : -1;
}

// The indices of the enhanced-actor message (and of the preview).
struct part_indices {
  int skin = 0, hair = 0, shirt = 0, legs = 0, boots = 0, head = 0;
  int shield = SHIELD_NONE, weapon = WEAPON_NONE, cape = CAPE_NONE, helmet = HELMET_NONE;
  int eyes = 0, neck = NECK_NONE;
};

// Writes texture names into an actor's parts, through the custom folders when it may have
// its own textures.
struct texture_writer {
  enhanced_actor* parts;
  bool custom;
  char player_folder[CUSTOM_FOLDER_SIZE];
  char guild_folder[CUSTOM_FOLDER_SIZE];

  void put(int slot, const char* name) const {
    char* target = parts->textures.name[slot];
    strcpy_capped(target, name ? name : "", ACTOR_PART_NAME_SIZE);
    if (custom) custom_texture_path(target, player_folder, guild_folder);
  }
};

// The writer for an actor of that name and kind; the guild comes from the parts' record.
texture_writer writer_for(enhanced_actor* parts, const char* name, int kind) {
  texture_writer w{};
  w.parts = parts;
  w.custom = kind != KIND_NPC;
  char player[PLAYER_NAME_SIZE];
  player_name_from_actor_name(name, strlen(name), player);
  custom_player_folder(player, w.player_folder, sizeof(w.player_folder));
  custom_guild_folder(parts->guild_id, w.guild_folder, sizeof(w.guild_folder));
  return w;
}

void tell_missing_eyes() {
  if (missing_eyes_told) return;
  missing_eyes_told = true;
  LOG_ERROR("%s", MISSING_EYES_TEXT);
  add_coloured_text_line(EYES_TEXT_COLOUR, CHAT_SERVER, MISSING_EYES_TEXT, -1);
}

void put_shirt(const texture_writer& w, const shirt_part_entry* shirt) {
  w.put(ACTOR_PART_TORSO, shirt ? shirt->torso : "");
  w.put(ACTOR_PART_ARMS, shirt ? shirt->arms : "");
  w.put(ACTOR_PART_TORSO_MASK, shirt ? shirt->torsomask : "");
  w.put(ACTOR_PART_ARMS_MASK, shirt ? shirt->armsmask : "");
}

void put_legs(const texture_writer& w, const leg_part_entry* legs) {
  w.put(ACTOR_PART_TROUSERS, legs ? legs->skin : "");
  w.put(ACTOR_PART_TROUSERS_MASK, legs ? legs->mask : "");
}

void put_boots(const texture_writer& w, const leg_part_entry* boots) {
  w.put(ACTOR_PART_BOOTS, boots ? boots->skin : "");
  w.put(ACTOR_PART_BOOTS_MASK, boots ? boots->mask : "");
}

// A glove's picture covers the hands and its mask is the glove; any other weapon has its own
// region. An entry the data does not have leaves the hands bare and the weapon empty.
void put_weapon(const texture_writer& w, const weapon_part_entry* weapon, int kind) {
  if (!is_glove_weapon(kind)) {
    w.put(ACTOR_PART_WEAPON, weapon ? weapon->skin : "");
  } else if (weapon) {
    w.put(ACTOR_PART_HANDS, weapon->skin);
    w.put(ACTOR_PART_GLOVE, weapon->skinmask);
  }
}

// The bare hands again where a glove was.
void bare_the_hands(enhanced_actor* parts) {
  strcpy_capped(parts->textures.name[ACTOR_PART_HANDS], parts->textures.name[ACTOR_PART_HANDS_BASE],
                ACTOR_PART_NAME_SIZE);
  parts->textures.name[ACTOR_PART_GLOVE][0] = '\0';
}

// The body without worn items: skin, head, hair, eyes, shirt, trousers and boots. The skin's
// pictures also serve as the bases that show through the clothes' masks.
void put_body(const texture_writer& w, const actor_definition* definition, const part_indices& p) {
  put_shirt(w, actor_def_shirt(definition, p.shirt));
  if (const skin_part_entry* skin = actor_def_skin(definition, p.skin)) {
    w.put(ACTOR_PART_HANDS, skin->hands);
    w.put(ACTOR_PART_HANDS_BASE, skin->hands);
    w.put(ACTOR_PART_HEAD, skin->head);
    w.put(ACTOR_PART_HEAD_BASE, skin->head);
    w.put(ACTOR_PART_ARMS_BASE, skin->arms);
    w.put(ACTOR_PART_TORSO_BASE, skin->torso);
    w.put(ACTOR_PART_LEGS_BASE, skin->legs);
    w.put(ACTOR_PART_FEET_BASE, skin->feet);
  }
  if (const part_entry* head = actor_def_head(definition, p.head)) {
    if (head->skin[0]) w.put(ACTOR_PART_HEAD, head->skin);
    w.put(ACTOR_PART_HEAD_MASK, head->skinmask);
  }
  if (const part_texture_entry* hair = actor_def_hair(definition, p.hair)) w.put(ACTOR_PART_HAIR, hair->texture);
  const part_texture_entry* eyes = actor_def_eyes(definition, p.eyes > LAST_EYES_INDEX ? 0 : p.eyes);
  if (eyes && eyes->texture[0])
    w.put(ACTOR_PART_EYES, eyes->texture);
  else
    tell_missing_eyes();
  put_boots(w, actor_def_boots(definition, p.boots));
  put_legs(w, actor_def_legs(definition, p.legs));
}

// The worn items of a new actor; a "none" index puts nothing on.
void put_worn_items(const texture_writer& w, const actor_definition* definition, const part_indices& p) {
  if (p.cape != CAPE_NONE)
    if (const part_entry* cape = actor_def_cape(definition, p.cape)) w.put(ACTOR_PART_CAPE, cape->skin);
  if (p.shield != SHIELD_NONE)
    if (const shield_part_entry* shield = actor_def_shield(definition, p.shield))
      w.put(ACTOR_PART_SHIELD, shield->skin);
  if (p.helmet != HELMET_NONE)
    if (const part_entry* helmet = actor_def_helmet(definition, p.helmet)) w.put(ACTOR_PART_HELMET, helmet->skin);
  if (p.neck != NECK_NONE)
    if (const part_entry* neck = actor_def_neck(definition, p.neck)) w.put(ACTOR_PART_NECK, neck->skin);
  put_weapon(w, actor_def_weapon(definition, p.weapon), p.weapon);
}

void request_texture_rebuild(actor_record* actor) {
  // A slot was refused (logged then); there is nothing to rebuild.
  if (actor->enhanced && actor->texture != ACTOR_TEXTURE_NONE)
    change_enhanced_actor(static_cast<int>(actor->texture), &actor->enhanced->textures);
}

// The part's mesh becomes the new one: the old one, when another, comes off first, so that an
// item put on over another never leaves both on.
void replace_part_mesh(actor_record* actor, int32_t* worn, int mesh) {
  if (*worn != mesh) model_detach_mesh(actor, *worn);
  model_attach_mesh(actor, mesh);
  *worn = mesh;
}

void take_part_mesh_off(actor_record* actor, int32_t* worn) {
  model_detach_mesh(actor, *worn);
  *worn = -1;
}

// Changes wait behind the ones already waiting, so that a take-off never overtakes the
// putting-on it undoes.
bool changes_waiting(const actor_record* actor) {
  return actor->defer_item_changes && actor->item_change_count > 0;
}

// The model of a new enhanced actor: its body meshes, its worn items' meshes, its idle or its
// end of dying, then the weapon's glow. Nothing without a core model.
void set_up_enhanced_model(actor_record* actor, actor_record* mount, const actor_definition* definition,
                           const part_indices& p) {
  if (!definition->core_model) return;
  actor->cal_model = cal_model_new(definition->core_model);
  if (!actor->cal_model) return;
  enhanced_actor* e = actor->enhanced;
  e->head_mesh = mesh_of(actor_def_head(definition, p.head));
  e->shirt_mesh = mesh_of(actor_def_shirt(definition, p.shirt));
  e->legs_mesh = mesh_of(actor_def_legs(definition, p.legs));
  e->boots_mesh = mesh_of(actor_def_boots(definition, p.boots));
  for (int mesh : {e->head_mesh, e->shirt_mesh, e->legs_mesh, e->boots_mesh}) model_attach_mesh(actor, mesh);
  // A "none" index records that entry's mesh without wearing it.
  e->cape_mesh = mesh_of(actor_def_cape(definition, p.cape));
  e->helmet_mesh = mesh_of(actor_def_helmet(definition, p.helmet));
  e->shield_mesh = mesh_of(actor_def_shield(definition, p.shield));
  e->neck_mesh = mesh_of(actor_def_neck(definition, p.neck));
  const weapon_part_entry* weapon = actor_def_weapon(definition, p.weapon);
  e->weapon_mesh = mesh_of(weapon);
  if (p.cape != CAPE_NONE) model_attach_mesh(actor, e->cape_mesh);
  if (p.helmet != HELMET_NONE) model_attach_mesh(actor, e->helmet_mesh);
  if (p.shield != SHIELD_NONE) model_attach_mesh(actor, e->shield_mesh);
  if (p.weapon != WEAPON_NONE) model_attach_mesh(actor, e->weapon_mesh);
  if (p.neck != NECK_NONE) model_attach_mesh(actor, e->neck_mesh);
  e->weapon_glow = static_cast<float>(weapon ? weapon->glow : GLOW_NONE);

  actor->cur_anim.anim_index = -1;
  stop_sound(actor->actor_sound);
  actor->actor_sound = 0;
  actor->anim_time = 0.0f;
  start_new_actor_animation(actor, mount);
  start_weapon_effect(actor, p.weapon);
}

// The name a player is completed by: without leading colour codes, up to the first blank or
// byte of 128 and above, at most 30 characters.
void add_name_to_completion(const char* name) {
  while (is_colour_code(static_cast<unsigned char>(*name))) ++name;
  char completion[COMPLETION_NAME_LENGTH + 1];
  size_t n = 0;
  while (n < COMPLETION_NAME_LENGTH && name[n] && name[n] != ' ' && static_cast<unsigned char>(name[n]) < 128) {
    completion[n] = name[n];
    ++n;
  }
  completion[n] = '\0';
  add_completion_name(completion);
}

// Whether a new actor's frame code (or its pose emote) seats it or stands it up.
bool pose_sits(int frame, const emote_def* pose) { return pose ? pose->pose == EMOTE_SITTING : frame == 14; }
bool pose_stands(int frame, const emote_def* pose) {
  if (pose) return pose->pose == EMOTE_STANDING || pose->pose == EMOTE_WALKING || pose->pose == EMOTE_RUNNING;
  return frame == 13 || frame == 0 || frame == 1;
}

bool has_neck_table(const actor_definition& definition, int actor_type) {
  if (definition.necks) return true;
  LOG_ERROR("Actor definition %d has no neck table: it cannot show equipped actors", actor_type);
  return false;
}

// ---- putting on and taking off, with the registry lock held ----

void wear(actor_record* actor, int part, int item) {
  enhanced_actor* e = actor->enhanced;
  const actor_definition* definition = &actor_definition_of(actor->actor_type);
  const texture_writer w = writer_for(e, actor->name, actor->kind);
  switch (part) {
    case BODY_PART_WEAPON: {
      const weapon_part_entry* weapon = actor_def_weapon(definition, item);
      if (is_glove_weapon(actor->cur_weapon) && !is_glove_weapon(item)) bare_the_hands(e);
      put_weapon(w, weapon, item);
      if (queue_item_change(actor, part, item)) break;
      ec_remove_weapon_effects(actor);
      replace_part_mesh(actor, &e->weapon_mesh, mesh_of(weapon));
      actor->cur_weapon = item;
      e->weapon_glow = static_cast<float>(weapon ? weapon->glow : GLOW_NONE);
      start_weapon_effect(actor, item);
      break;
    }
    case BODY_PART_SHIELD: {
      const shield_part_entry* shield = item == SHIELD_NONE ? nullptr : actor_def_shield(definition, item);
      w.put(ACTOR_PART_SHIELD, shield ? shield->skin : "");
      if (queue_item_change(actor, part, item)) break;
      replace_part_mesh(actor, &e->shield_mesh, mesh_of(shield));
      actor->cur_shield = item;
      break;
    }
    case BODY_PART_CAPE:
    case BODY_PART_HELMET: {
      const bool cape = part == BODY_PART_CAPE;
      const part_entry* entry = cape ? (item == CAPE_NONE ? nullptr : actor_def_cape(definition, item))
                                     : (item == HELMET_NONE ? nullptr : actor_def_helmet(definition, item));
      w.put(cape ? ACTOR_PART_CAPE : ACTOR_PART_HELMET, entry ? entry->skin : "");
      if (queue_item_change(actor, part, item)) break;
      replace_part_mesh(actor, cape ? &e->cape_mesh : &e->helmet_mesh, mesh_of(entry));
      break;
    }
    case BODY_PART_LEGS: {
      const leg_part_entry* legs = actor_def_legs(definition, item);
      put_legs(w, legs);
      if (queue_item_change(actor, part, item)) break;
      replace_part_mesh(actor, &e->legs_mesh, mesh_of(legs));
      break;
    }
    case BODY_PART_SHIRT: {
      const shirt_part_entry* shirt = actor_def_shirt(definition, item);
      put_shirt(w, shirt);
      if (queue_item_change(actor, part, item)) break;
      replace_part_mesh(actor, &e->shirt_mesh, mesh_of(shirt));
      break;
    }
    case BODY_PART_BOOTS: {
      const leg_part_entry* boots = actor_def_boots(definition, item);
      put_boots(w, boots);
      if (queue_item_change(actor, part, item)) break;
      replace_part_mesh(actor, &e->boots_mesh, mesh_of(boots));
      break;
    }
    case BODY_PART_NECK: {
      if (!has_neck_table(*definition, actor->actor_type)) return;
      const part_entry* neck = item == NECK_NONE ? nullptr : actor_def_neck(definition, item);
      w.put(ACTOR_PART_NECK, neck ? neck->skin : "");
      if (queue_item_change(actor, part, item)) break;
      replace_part_mesh(actor, &e->neck_mesh, mesh_of(neck));
      break;
    }
    default:
      return;
  }
  request_texture_rebuild(actor);
}

void take_off(actor_record* actor, int part) {
  enhanced_actor* e = actor->enhanced;
  switch (part) {
    case BODY_PART_WEAPON:
      ec_remove_weapon_effects(actor);
      if (is_glove_weapon(actor->cur_weapon)) bare_the_hands(e);
      e->textures.name[ACTOR_PART_WEAPON][0] = '\0';
      if (queue_item_change(actor, part, -1)) break;
      take_part_mesh_off(actor, &e->weapon_mesh);
      actor->cur_weapon = WEAPON_NONE;
      break;
    case BODY_PART_SHIELD:
      e->textures.name[ACTOR_PART_SHIELD][0] = '\0';
      // A shield stays on while its bearer aims; and a full queue must not lose the change.
      if (actor->ranged_stance != 0 || changes_waiting(actor)) {
        if (queue_item_change(actor, part, -1)) break;
        if (actor->defer_item_changes) LOG_ERROR("the item changes queue is full!");
      }
      take_part_mesh_off(actor, &e->shield_mesh);
      actor->cur_shield = SHIELD_NONE;
      break;
    case BODY_PART_CAPE:
    case BODY_PART_HELMET:
    case BODY_PART_NECK: {
      const int slot = part == BODY_PART_CAPE ? ACTOR_PART_CAPE : part == BODY_PART_HELMET ? ACTOR_PART_HELMET
                                                                                            : ACTOR_PART_NECK;
      int32_t* worn = part == BODY_PART_CAPE ? &e->cape_mesh : part == BODY_PART_HELMET ? &e->helmet_mesh
                                                                                         : &e->neck_mesh;
      e->textures.name[slot][0] = '\0';
      if (changes_waiting(actor) && queue_item_change(actor, part, -1)) break;
      take_part_mesh_off(actor, worn);
      break;
    }
    default:
      return;
  }
  request_texture_rebuild(actor);
}

// Runs a change on the enhanced actor of that id under the registry lock.
template <typename Change>
void change_actor(int actor_id, Change change) {
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(actor_id, &actor);
  if (!token) return;
  if (actor->is_enhanced && actor->enhanced) change(actor);
  release_actor_registry(token);
}

}  // namespace

// ---- names and folders ----

size_t player_name_from_actor_name(const char* name, size_t length, char* out) {
  size_t i = 0;
  while (i < length && is_colour_code(static_cast<unsigned char>(name[i]))) ++i;
  size_t n = 0;
  while (i < length && n < PLAYER_NAME_SIZE - 1 && font_char_printable(static_cast<unsigned char>(name[i])))
    out[n++] = name[i++];
  if (n > 0 && out[n - 1] == ' ') {
    --n;
    --i;
  }
  out[n] = '\0';
  lowercase_in_place(out);
  return i;
}

int guild_of_actor_name(const char* name, uint32_t* id, int32_t* colour) {
  *id = 0;
  *colour = 0;
  const size_t length = strlen(name);
  char player[PLAYER_NAME_SIZE];
  const char* rest = name + player_name_from_actor_name(name, length, player);
  const size_t rest_length = strlen(rest);
  if (rest_length < SHORTEST_GUILD_REST || rest_length > LONGEST_GUILD_REST || rest[0] != ' ' ||
      !is_colour_code(static_cast<unsigned char>(rest[1])))
    return 0;
  *colour = static_cast<unsigned char>(rest[1]) - 127;
  for (size_t i = 2; i < rest_length; ++i)
    *id |= static_cast<uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * (i - 2));
  return 1;
}

namespace {
bool plain_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

int custom_player_folder(const char* player_name, char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  if (!player_name || !player_name[0] || size == 0) return 0;
  for (const char* p = player_name; *p; ++p)
    if (!plain_name_char(*p)) return 0;
  // A name cut short would name another player's folder.
  if (snprintf_capped(out, size, "custom/player/%s/", player_name) >= static_cast<int>(size)) {
    out[0] = '\0';
    return 0;
  }
  return 1;
}

void custom_guild_folder(uint32_t guild_id, char* out, size_t size) {
  snprintf_capped(out, size, "custom/guild/%u/", guild_id);
}

void custom_texture_path(char* name, const char* player_folder, const char* guild_folder) {
  if (!name[0] || !showcustomclothing) return;
  for (const char* folder : {player_folder, guild_folder}) {
    if (!folder || !folder[0]) continue;
    char path[ACTOR_PART_NAME_SIZE];
    // A path cut short would name another file.
    if (snprintf_capped(path, sizeof(path), "%s%s", folder, name) >= static_cast<int>(sizeof(path))) continue;
    if (vfs_exists_base_first(path)) {
      strcpy_capped(name, path, ACTOR_PART_NAME_SIZE);
      return;
    }
  }
}

void reset_missing_eyes_notice() { missing_eyes_told = false; }

// ---- the item-change queue and the weapon glows ----

int queue_item_change(actor_record* actor, int body_part, int item) {
  if (!actor || !actor->defer_item_changes) return 0;
  request_texture_rebuild(actor);
  if (actor->item_change_count >= MAX_ITEM_CHANGES) {
    // Applied at once, this change is the newest word on its part: the older ones of the part
    // must not be replayed over it by the command step.
    int kept = 0;
    for (int i = 0; i < actor->item_change_count; ++i) {
      if (actor->item_change_parts[i] == body_part) continue;
      actor->item_change_values[kept] = actor->item_change_values[i];
      actor->item_change_parts[kept] = actor->item_change_parts[i];
      ++kept;
    }
    actor->item_change_count = kept;
    return 0;
  }
  actor->item_change_values[actor->item_change_count] = item;
  actor->item_change_parts[actor->item_change_count] = body_part;
  ++actor->item_change_count;
  return 1;
}

void start_weapon_effect(actor_record* actor, int weapon_kind) {
  const int detail = poor_man ? POOR_MAN_WEAPON_EFFECT_DETAIL : WEAPON_EFFECT_DETAIL;
  switch (weapon_kind) {
    case 10:
      ec_add_staff_effect_kind1(actor, detail);
      break;
    case 11:
      ec_add_staff_effect_kind0(actor, detail);
      break;
    case 15: case 16: case 18: case 21: case 24: case 25: case 28: case 29: case 32: case 33: case 36:
      ec_add_sword_effect_kind7(actor, detail);
      break;
    case 17: case 19: case 22: case 26: case 30: case 34:
      ec_add_sword_effect_kind8(actor, detail);
      break;
    case 20: case 23: case 27: case 31: case 35:
      ec_add_sword_effect_kind9(actor, detail);
      break;
    case 51:
      ec_add_sword_effect_kind2(actor, detail);
      break;
    case 52:
      ec_add_sword_effect_kind1(actor, detail);
      break;
    case 53:
      ec_add_sword_effect_kind3(actor, detail);
      break;
    case 54:
      ec_add_sword_effect_kind4(actor, detail);
      break;
    case 55:
      ec_add_sword_effect_kind5(actor, detail);
      break;
    case 57:
      ec_add_sword_effect_kind6(actor, detail);
      break;
    default:
      break;
  }
}

// ---- the messages ----

void add_enhanced_actor_from_server(const uint8_t* payload, int length) {
  byte_reader message = make_byte_reader(payload, length > 0 ? static_cast<size_t>(length) : 0);
  actor_message_fields fields;
  part_indices p;
  fields.actor_id = reader_i16_le(message);
  const uint16_t x_word = reader_u16_le(message);
  const uint16_t y_word = reader_u16_le(message);
  const uint16_t buffs_word = reader_u16_le(message);
  fields.rot_z = reader_i16_le(message);
  fields.actor_type = static_cast<int8_t>(reader_u8(message));
  reader_u8(message);  // not used
  p.skin = reader_u8(message);
  p.hair = reader_u8(message);
  p.shirt = reader_u8(message);
  p.legs = reader_u8(message);
  p.boots = reader_u8(message);
  p.head = reader_u8(message);
  p.shield = reader_u8(message);
  p.weapon = reader_u8(message);
  p.cape = reader_u8(message);
  p.helmet = reader_u8(message);
  fields.frame = reader_u8(message);
  fields.max_health = reader_u16_le(message);
  fields.cur_health = reader_u16_le(message);
  fields.kind = static_cast<int8_t>(reader_u8(message));
  size_t name_length = 0;
  const char* name = read_actor_message_name(&message, ENHANCED_NAME_OFFSET, &name_length);
  if (!name) {
    LOG_WARNING("CAUTION: Possibly forged ADD_NEW_ENHANCED_ACTOR packet received.\n");
    return;
  }
  const size_t tail = reader_remaining(message);
  if (tail >= 2) fields.scale = static_cast<float>(reader_i16_le(message)) / 16384.0f;
  if (tail >= 3) {
    const int mount = reader_u8(message);
    if (mount < NO_MOUNT) fields.mount_type = mount;
  }
  // The eyes and the neck end the message; a message that ends with its name has neither.
  if (tail >= 2) {
    p.eyes = payload[message.size - 2];
    p.neck = payload[message.size - 1];
  }
  decode_actor_cell_words(x_word, y_word, buffs_word, &fields);

  const int actor_type = fields.actor_type;
  if (actor_type < 0 || (actor_type != 0 && !actor_definition_loaded(actor_type))) {
    LOG_ERROR("Illegal/missing enhanced actor definition %d", actor_type);
    return;
  }
  const actor_definition* definition = &actor_definition_of(actor_type);
  if (!has_neck_table(*definition, actor_type)) return;
  const emote_def* pose = new_actor_pose(fields.frame, true, name);

  auto* parts = new (std::nothrow) enhanced_actor{};
  if (!parts) return;
  char player[PLAYER_NAME_SIZE];
  player_name_from_actor_name(name, name_length, player);
  guild_of_actor_name(name, &parts->guild_id, &parts->guild_colour);
  const texture_writer w = writer_for(parts, name, fields.kind);
  put_body(w, definition, p);
  put_worn_items(w, definition, p);

  actor_record* actor = create_bare_actor_record(fields.actor_id, actor_type, fields.tile_x * 0.5,
                                                 fields.tile_y * 0.5, 0.0, static_cast<float>(fields.rot_z),
                                                 fields.scale);
  if (!actor) {
    delete parts;
    return;
  }
  actor->enhanced = parts;
  actor->is_enhanced = 1;
  actor->defer_item_changes = 1;
  actor->texture = static_cast<uint32_t>(load_enhanced_actor(&parts->textures, player));
  const bool yours = fields.actor_id == your_actor_id;
  if (yours) mark_bbox_tree_dirty(main_bbox_tree);
  set_new_actor_state(actor, fields, pose);
  actor->cur_weapon = p.weapon;
  actor->cur_shield = p.shield;
  if (yours && pose_sits(fields.frame, pose)) you_sit = 1;
  if (yours && pose_stands(fields.frame, pose)) you_sit = 0;

  if (name_length < REFUSED_NAME_LENGTH) {
    if (fields.kind != KIND_NPC) add_name_to_completion(name);
    strcpy_capped(actor->name, name, sizeof(actor->name));
    if (caps_filter && looks_all_caps(actor->name, -1)) lowercase_in_place(actor->name);
  } else {
    LOG_ERROR("%s (%d): %s/%d\n", namelen_str, actor_type, name, static_cast<int>(name_length));
  }

  actor_record* mount = fields.mount_type >= 0 ? add_attached_actor(actor, fields.mount_type) : nullptr;
  set_up_enhanced_model(actor, mount, definition, p);
  if (fields.frame == 15 && mount) {
    mount->fighting = 1;
    if (weapon_turns_horse(actor)) turn_rider_and_mount(actor, mount, -1);
  }
  if (yours) camera_reset_request = 1;
  apply_actor_buffs(actor, mount, fields.buffs);
  check_summoned_creature(actor);
  add_actor_to_registry(actor, mount);
}

void actor_wear_item(int actor_id, int body_part, int item) {
  change_actor(actor_id, [&](actor_record* actor) { wear(actor, body_part, item); });
}

void take_off_actor_item_by_id(int actor_id, int body_part) {
  change_actor(actor_id, [&](actor_record* actor) { take_off(actor, body_part); });
}

actor_record* add_actor_interface(int actor_type, const char* name, int skin, int hair, int eyes, int shirt, float x,
                                  float y, float rotation, float scale, int legs, int boots, int head) {
  if (!actor_definition_loaded(actor_type)) {
    LOG_ERROR("Illegal/missing enhanced actor definition %d", actor_type);
    return nullptr;
  }
  const actor_definition* definition = &actors_defs[actor_type];
  if (!has_neck_table(*definition, actor_type)) return nullptr;
  if (!name) name = "";
  part_indices p;
  p.skin = skin;
  p.hair = hair;
  p.eyes = eyes;
  p.shirt = shirt;
  p.legs = legs;
  p.boots = boots;
  p.head = head;
  auto* parts = new (std::nothrow) enhanced_actor{};
  if (!parts) return nullptr;
  texture_writer w = writer_for(parts, name, PREVIEW_KIND);
  // A character not made yet has no custom clothing.
  w.custom = false;
  put_body(w, definition, p);

  actor_record* actor = create_bare_actor_record(0, actor_type, x * 0.5, y * 0.5, PREVIEW_Z, rotation, scale);
  if (!actor) {
    delete parts;
    return nullptr;
  }
  actor->enhanced = parts;
  actor->is_enhanced = 1;
  actor->defer_item_changes = 1;
  char player[PLAYER_NAME_SIZE];
  player_name_from_actor_name(name, strlen(name), player);
  actor->texture = static_cast<uint32_t>(load_enhanced_actor(&parts->textures, player));
  actor->tile_x = static_cast<int>(x);
  actor->tile_y = static_cast<int>(y);
  actor->cur_health = actor->max_health = PREVIEW_HEALTH;
  actor->busy = 1;
  actor->kind = PREVIEW_KIND;
  actor->cur_shield = SHIELD_NONE;
  snprintf_capped(actor->name, sizeof(actor->name), "%s", name);

  parts->head_mesh = mesh_of(actor_def_head(definition, head));
  parts->shirt_mesh = mesh_of(actor_def_shirt(definition, shirt));
  parts->legs_mesh = mesh_of(actor_def_legs(definition, legs));
  parts->boots_mesh = mesh_of(actor_def_boots(definition, boots));
  parts->neck_mesh = mesh_of(actor_def_neck(definition, NECK_NONE));
  parts->helmet_mesh = mesh_of(actor_def_helmet(definition, HELMET_NONE));
  parts->cape_mesh = mesh_of(actor_def_cape(definition, CAPE_NONE));
  parts->shield_mesh = mesh_of(actor_def_shield(definition, SHIELD_NONE));
  parts->weapon_mesh = -1;
  if (definition->core_model && (actor->cal_model = cal_model_new(definition->core_model))) {
    for (int mesh : {parts->head_mesh, parts->shirt_mesh, parts->legs_mesh, parts->boots_mesh})
      model_attach_mesh(actor, mesh);
    actor->cur_anim.anim_index = -1;
    actor->cal_model->update(0.0f);
    update_actor_bounding_box(actor);
    if (use_animation_program) set_transformation_buffers(actor);
  }
  add_actor_to_registry(actor, nullptr);
  return actor;
}

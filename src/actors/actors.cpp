#include "actors/actors.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/byte_reader.h"
#include "engine/logging.h"
#include "world/clusters.h"
#include "world/tile_map.h"

overhead_view_flag_set overhead_view_flags = {1, 0, 0, 1, 0, 0, 0};

int use_alpha_banner = 0;
int cm_banner_disabled = 0;
int buff_icon_size = 32;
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

// The registry lock exists for the whole run.
static SDL_mutex* registry_lock = SDL_CreateMutex();

actor_registry_token acquire_actor_registry() {
  SDL_LockMutex(registry_lock);
  return registry_lock;
}
void release_actor_registry(actor_registry_token token) {
  if (token) SDL_UnlockMutex(static_cast<SDL_mutex*>(token));
}
void step_all_actor_commands(actor_registry_token token) { (void)token; }
void update_actors_after_commands() {
  actor_registry_token token = acquire_actor_registry();
  release_actor_registry(token);
}
void advance_all_actor_animations() {}
void free_near_actor_list() {}
void request_actor_resync(int flags) { (void)flags; }

int view_text_as_overtext = 0;

// No actor records exist yet, so no name matches.
void set_bubble_by_actor_name(const char* name, const char* text) {
  (void)name;
  (void)text;
}

void destroy_actor_record(actor_record* actor) { delete actor; }

// The records by the server's id and your own among them; every access holds the lock. The
// map owns its records, also when it goes at exit.
namespace {
struct record_destroyer {
  void operator()(actor_record* actor) const { destroy_actor_record(actor); }
};
std::unordered_map<int, std::unique_ptr<actor_record, record_destroyer>> registry_map;
actor_record* your_actor = nullptr;

void registry_remove_entry(int id) {
  auto found = registry_map.find(id);
  if (found == registry_map.end()) return;
  const int partner = found->second->attached_actor_id;
  if (found->second.get() == your_actor) your_actor = nullptr;
  registry_map.erase(found);
  // A mount goes with its rider and a rider with its mount.
  auto attached = partner >= 0 ? registry_map.find(partner) : registry_map.end();
  if (attached == registry_map.end()) return;
  if (attached->second.get() == your_actor) your_actor = nullptr;
  registry_map.erase(attached);
}
}  // namespace

void add_actor_to_registry(actor_record* actor, actor_record* attached) {
  actor_registry_token token = acquire_actor_registry();
  registry_remove_entry(actor->actor_id);
  registry_map[actor->actor_id].reset(actor);
  if (actor->actor_id == your_actor_id) your_actor = actor;
  if (attached) {
    registry_remove_entry(attached->actor_id);
    registry_map[attached->actor_id].reset(attached);
    attached->attached_actor_id = actor->actor_id;
    actor->attached_actor_id = attached->actor_id;
  }
  release_actor_registry(token);
}

void destroy_all_actors() {
  actor_registry_token token = acquire_actor_registry();
  your_actor = nullptr;
  registry_map.clear();
  release_actor_registry(token);
}

actor_registry_token acquire_registry_your_actor(actor_record** actor) {
  actor_registry_token token = acquire_actor_registry();
  if (actor) *actor = your_actor;
  if (your_actor) return token;
  release_actor_registry(token);
  return nullptr;
}
bool actor_walk_pending(const actor_record* actor) { return actor && actor->moving; }
int read_your_tile_position(int* x, int* y) {
  actor_registry_token token = acquire_actor_registry();
  const bool found = your_actor != nullptr;
  if (found) {
    *x = your_actor->tile_x;
    *y = your_actor->tile_y;
  }
  release_actor_registry(token);
  return found ? 1 : 0;
}

void refresh_your_actor() {
  actor_registry_token token = acquire_actor_registry();
  auto found = registry_map.find(your_actor_id);
  your_actor = found == registry_map.end() ? nullptr : found->second.get();
  release_actor_registry(token);
}

// The plain actor: its place, heading, type, kind, sitting pose and name, with the optional
// scale. Models, animations and the rest of the record come with the actor modules.
void add_actor_from_server(const uint8_t* payload, int length) {
  byte_reader in = make_byte_reader(payload, length > 0 ? static_cast<size_t>(length) : 0);
  auto* actor = new actor_record{};
  actor->actor_id = reader_i16_le(in);
  actor->tile_x = reader_u16_le(in) & 0x7ff;
  actor->tile_y = reader_u16_le(in) & 0x7ff;
  reader_skip(in, 2);
  actor->rot_z = reader_i16_le(in);
  actor->actor_type = static_cast<int8_t>(reader_u8(in));
  const uint8_t frame = reader_u8(in);
  reader_skip(in, 4);
  actor->kind = static_cast<int8_t>(reader_u8(in));
  const size_t name_start = in.pos;
  while (in.pos < in.size && in.data[in.pos] != 0) ++in.pos;
  // The dispatcher lets no frame through without its name's NUL; a negative type is refused.
  if (in.overrun || in.pos >= in.size || actor->actor_type < 0) {
    if (actor->actor_type < 0) LOG_ERROR("Illegal/missing actor definition %d", actor->actor_type);
    delete actor;
    return;
  }
  const size_t name_length = std::min<size_t>(in.pos - name_start, 29);
  memcpy(actor->name, in.data + name_start, name_length);
  ++in.pos;
  actor->scale = reader_remaining(in) >= 2 ? reader_i16_le(in) / 16384.0f : 1.0f;
  actor->x = actor->tile_x * 0.5;
  actor->y = actor->tile_y * 0.5;
  actor->z = terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
  actor->sitting = frame == 14;
  actor->attached_actor_id = -1;
  actor->cluster = cluster_at_cell(actor->tile_x, actor->tile_y);
  add_actor_to_registry(actor, nullptr);
}
void add_enhanced_actor_from_server(const uint8_t*, int) {}
void queue_command_for_actor_id(int, uint8_t) {}
void remove_actor_by_id(int actor_id) {
  actor_registry_token token = acquire_actor_registry();
  registry_remove_entry(actor_id);
  release_actor_registry(token);
}
void actor_damaged(int, int) {}
void actor_healed(int, int) {}
void set_actor_health_value(int, int) {}
void actor_wear_item(int, int, int) {}
void take_off_actor_item_by_id(int, int) {}
void set_bubble_by_actor_id(int, const char*) {}
void set_actor_buffs(int, uint32_t) {}
void queue_actor_emote(int, int) {}

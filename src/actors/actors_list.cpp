// The actor registry over a hash map from the server's actor id to an owning handle of the
// record. Records enter only through registry_add_actor and registry_attach_actor and leave
// only through registry_remove_entry, destroy_all_actors and the map's own destruction, each
// destroyed once by destroy_actor_record. Your actor pointer and hovered_actor never point at
// a destroyed record: whatever removes a record forgets it in both.
// Every access happens under registry_mutex, which any thread may take (recursively).
#include "actors/actors_list.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "actors/actors.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"

struct registry_lock_token {
  uint8_t unused;
};

namespace {

struct record_deleter {
  void operator()(actor_record* record) const { destroy_actor_record(record); }
};
using actor_map = std::unordered_map<int32_t, std::unique_ptr<actor_record, record_deleter>>;

// Both live for the whole run and are never destroyed: records still in the map at exit would
// be destroyed after the modules their destructor calls into (sounds, effects) had gone, in
// whatever order the exit takes them down. The shutdown list empties the map.
std::recursive_mutex& registry_mutex = *new std::recursive_mutex();
actor_map* make_actor_map() {
  auto* map = new actor_map();
  map->max_load_factor(1.0f);
  return map;
}
actor_map* const actors_by_id = make_actor_map();

// Guarded by registry_mutex.
actor_record* your_actor = nullptr;

// A text longer than this finds no name (actor names are at most 255 characters).
constexpr size_t longest_name_search = 255;
// Beyond this many world units from your actor a clicked cell has no closest actor.
constexpr float closest_actor_reach_squared = 36.0f;

void forget_record(const actor_record* record) {
  if (your_actor == record) your_actor = nullptr;
  if (hovered_actor == record) hovered_actor = nullptr;
}

// Erases and destroys the entry together with the rider or mount it is linked with.
void registry_remove_entry(actor_map::iterator entry) {
  actor_record* record = entry->second.get();
  const int32_t partner_id = record->attached_actor_id;
  if (partner_id >= 0 && partner_id != record->actor_id) {
    auto partner = actors_by_id->find(partner_id);
    if (partner != actors_by_id->end()) {
      forget_record(partner->second.get());
      actors_by_id->erase(partner);
    }
  }
  forget_record(record);
  actors_by_id->erase(entry);
}

void registry_remove_actor(int id) {
  auto entry = actors_by_id->find(id);
  if (entry != actors_by_id->end()) registry_remove_entry(entry);
}

// Puts the record under its own id, replacing (and destroying) a record that held the id.
void insert_record(actor_record* record) {
  registry_remove_actor(record->actor_id);
  actors_by_id->emplace(record->actor_id, std::unique_ptr<actor_record, record_deleter>(record));
  if (record->actor_id == your_actor_id) your_actor = record;
}

void link_attachment(actor_record* actor, actor_record* attached) {
  insert_record(attached);
  attached->attached_actor_id = actor->actor_id;
  actor->attached_actor_id = attached->actor_id;
}

void registry_add_actor(actor_record* actor, actor_record* attached) {
  auto old = actors_by_id->find(actor->actor_id);
  if (old != actors_by_id->end()) {
    // The localised text may be a format that takes the id, the old and the new name.
    LOG_ERROR(dup_id_str, actor->actor_id, old->second->name, actor->name);
    registry_remove_entry(old);
  }
  // A player seen again under a new id: the older record of that name goes.
  if (actor->is_enhanced && actor->kind == 3) {
    for (auto entry = actors_by_id->begin(); entry != actors_by_id->end(); ++entry) {
      const actor_record* other = entry->second.get();
      if ((other->kind == 3 || other->kind == 5) && strcasecmp(other->name, actor->name) == 0) {
        LOG_ERROR("%s(%d) = %s => %s\n", dupnpc_str, actor->actor_id, other->name, actor->name);
        registry_remove_entry(entry);
        break;
      }
    }
  }
  insert_record(actor);
  if (attached) link_attachment(actor, attached);
}

bool name_matches(const char* name, const char* text, size_t length) {
  return strncasecmp(name, text, length) == 0 && (name[length] == '\0' || name[length] == ' ');
}

actor_record* registry_closest_actor(int tile_x, int tile_y, float max_distance) {
  const float target_x = static_cast<float>(tile_x) * 0.5f;
  const float target_y = static_cast<float>(tile_y) * 0.5f;
  if (your_actor) {
    const float dx = static_cast<float>(your_actor->x) - target_x;
    const float dy = static_cast<float>(your_actor->y) - target_y;
    if (dx * dx + dy * dy > closest_actor_reach_squared) return nullptr;
  }
  actor_record* best = nullptr;
  float best_distance = max_distance * max_distance;
  for (auto& entry : *actors_by_id) {
    actor_record* actor = entry.second.get();
    if (actor->actor_id > 65535 || actor->dead || (actor->kind >= 1 && actor->kind <= 3)) continue;
    const float dx = static_cast<float>(actor->x) - target_x;
    const float dy = static_cast<float>(actor->y) - target_y;
    const float distance = dx * dx + dy * dy;
    // Strictly nearer: of equal distances the record met first stays.
    if (distance < best_distance) {
      best = actor;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace

actor_record* hovered_actor = nullptr;

// ---- with the lock held ----

actor_record* registry_your_actor(actor_registry_token) { return your_actor; }

actor_record* registry_actor_by_id(actor_registry_token, int id) {
  auto entry = actors_by_id->find(id);
  return entry == actors_by_id->end() ? nullptr : entry->second.get();
}

actor_record* registry_actor_and_attachment(actor_registry_token token, int id, actor_record** attached) {
  actor_record* actor = registry_actor_by_id(token, id);
  actor_record* partner = nullptr;
  if (actor && actor->attached_actor_id >= 0) partner = registry_actor_by_id(token, actor->attached_actor_id);
  if (attached) *attached = partner;
  return actor;
}

actor_record* registry_actor_by_name(actor_registry_token, const char* name) {
  if (!name) return nullptr;
  const size_t length = strlen(name);
  if (length > longest_name_search) return nullptr;
  for (auto& entry : *actors_by_id)
    if (name_matches(entry.second->name, name, length)) return entry.second.get();
  return nullptr;
}

int registry_attach_actor(actor_registry_token token, int id, actor_record* attached) {
  actor_record* actor = registry_actor_by_id(token, id);
  if (!actor) {
    LOG_ERROR("unable to add an attached actor: actor with id %d doesn't exist!", id);
    return 0;
  }
  if (actor->attached_actor_id >= 0) {
    LOG_ERROR("actor with ID %d already has an attachment", id);
    return 0;
  }
  link_attachment(actor, attached);
  return 1;
}

void registry_for_each_actor(actor_registry_token token, actor_visitor visit, void* data) {
  for (auto& entry : *actors_by_id) visit(entry.second.get(), data, token);
}

void registry_for_each_actor_pair(actor_registry_token token, actor_pair_visitor visit, void* data) {
  for (auto& entry : *actors_by_id) {
    actor_record* actor = entry.second.get();
    actor_record* attached = nullptr;
    if (actor->attached_actor_id >= 0) attached = registry_actor_by_id(token, actor->attached_actor_id);
    visit(actor, attached, data, token);
  }
}

// ---- taking the lock ----

actor_registry_token acquire_actor_registry() {
  auto* token = new registry_lock_token{};
  registry_mutex.lock();
  return token;
}

void release_actor_registry(actor_registry_token token) {
  if (!token) return;
  registry_mutex.unlock();
  delete token;
}

actor_registry_token acquire_registry_your_actor(actor_record** actor) {
  actor_registry_token token = acquire_actor_registry();
  *actor = your_actor;
  if (*actor) return token;
  release_actor_registry(token);
  return nullptr;
}

actor_registry_token acquire_registry_actor_by_id(int id, actor_record** actor) {
  actor_registry_token token = acquire_actor_registry();
  *actor = registry_actor_by_id(token, id);
  if (*actor) return token;
  release_actor_registry(token);
  return nullptr;
}

actor_registry_token acquire_registry_actor_and_attachment(int id, actor_record** actor, actor_record** attached) {
  actor_registry_token token = acquire_actor_registry();
  *actor = registry_actor_and_attachment(token, id, attached);
  if (*actor) return token;
  release_actor_registry(token);
  return nullptr;
}

actor_registry_token acquire_registry_actor_by_name(const char* name, actor_record** actor) {
  actor_registry_token token = acquire_actor_registry();
  *actor = registry_actor_by_name(token, name);
  if (*actor) return token;
  release_actor_registry(token);
  return nullptr;
}

void add_actor_to_registry(actor_record* actor, actor_record* attached) {
  if (!actor) return;
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  registry_add_actor(actor, attached);
}

void remove_actor_by_id(int id) {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  registry_remove_actor(id);
}

void destroy_all_actors() {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  your_actor = nullptr;
  hovered_actor = nullptr;
  actors_by_id->clear();
  // The keeper of the harvesting effect makes a new one for your next actor; the old effect
  // is left to the engine (a kill-all or a new map recalls it there).
  harvesting_effect_handle = nullptr;
}

void refresh_your_actor() {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  your_actor = registry_actor_by_id(nullptr, your_actor_id);
}

int your_actor_exists() {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  return your_actor ? 1 : 0;
}

int your_actor_is_fighting() {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  return your_actor && your_actor->fighting ? 1 : 0;
}

int read_your_tile_position(int* x, int* y) {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  if (!your_actor) return 0;
  *x = your_actor->tile_x;
  *y = your_actor->tile_y;
  return 1;
}

int hovered_actor_is_alive() {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  return hovered_actor && !hovered_actor->dead ? 1 : 0;
}

int actor_on_cell(int tile_x, int tile_y) {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  for (auto& entry : *actors_by_id)
    if (entry.second->tile_x == tile_x && entry.second->tile_y == tile_y) return 1;
  return 0;
}

int find_closest_actor_near_tile(int16_t* tile_x, int16_t* tile_y, float max_distance) {
  std::lock_guard<std::recursive_mutex> guard(registry_mutex);
  const actor_record* actor = registry_closest_actor(*tile_x, *tile_y, max_distance);
  if (!actor) return -1;
  *tile_x = static_cast<int16_t>(actor->tile_x);
  *tile_y = static_cast<int16_t>(actor->tile_y);
  return actor->actor_id;
}

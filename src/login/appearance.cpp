// The look of a new character. The lists are the fixed tables below; the current look is one
// record that only the new-character screen changes. The preview actor belongs to the actor
// registry: this module keeps its pointer only between creating it and the next discard, and
// changes it with the registry's lock held.
#include "login/appearance.h"

#include <cstdlib>

#include "actors/actor_defs.h"
#include "actors/actor_init.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "actors/new_actors.h"
#include "config/string_utils.h"
#include "gfx/actor_textures.h"
#include "login/newchar.h"
#include "net/connection.h"

newchar_appearance_state newchar_appearance{};
int (*appearance_rand)() = rand;

namespace {

// Each list begins with 0 and ends with a repeat of its first value.
constexpr int S4[] = {0, 1, 2, 3, 0};
constexpr int S5[] = {0, 1, 2, 3, 4, 0};
constexpr int S5B[] = {0, 1, 2, 3, 5, 0};
constexpr int H13[] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 0};
constexpr int H16[] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 6, 7, 8, 0};
constexpr int E12[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
constexpr int T12[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
// A male character never wears shirt 7.
constexpr int T11[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 0};
constexpr int P9[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
constexpr int B6[] = {0, 1, 2, 3, 4, 5, 0};
constexpr int D5[] = {0, 1, 2, 3, 4, 0};
constexpr int D4[] = {0, 1, 2, 3, 0};

// Lists in the order skin, hair, eyes, shirt, pants, boots, head.
const race_record race_records[RACE_RECORD_COUNT] = {
    {0, {S4, H13, E12, T12, P9, B6, D5}, 43, 156, 140},    // human female
    {1, {S4, H13, E12, T11, P9, B6, D5}, 43, 156, 140},    // human male
    {2, {S5, H13, E12, T12, P9, B6, D4}, 42, 92, 180},     // elf female
    {3, {S5, H13, E12, T11, P9, B6, D4}, 42, 92, 180},     // elf male
    {4, {S4, H13, E12, T12, P9, B6, D4}, 100, 149, 180},   // dwarf female
    {5, {S4, H13, E12, T11, P9, B6, D4}, 100, 149, 180},   // dwarf male
    {37, {S4, H13, E12, T12, P9, B6, D4}, 43, 156, 180},   // gnome female
    {38, {S4, H13, E12, T11, P9, B6, D4}, 43, 156, 180},   // gnome male
    {39, {S4, H13, E12, T12, P9, B6, D4}, 42, 92, 180},    // Morrek female
    {40, {S4, H13, E12, T11, P9, B6, D4}, 42, 92, 180},    // Morrek male
    {41, {S5B, H16, E12, T12, P9, B6, D4}, 100, 149, 180}, // Skarven female
    {42, {S5B, H16, E12, T11, P9, B6, D4}, 100, 149, 180}, // Skarven male
};

// The random start: human, elf or dwarf only (the first six records).
constexpr int RANDOM_RECORDS = 6;
// The ranges of the random start's draws, by attribute.
constexpr int RANDOM_SKIN = 4, RANDOM_HAIR = 6, RANDOM_HAIR_WIDE = 8, RANDOM_EYES = 12, RANDOM_SHIRT = 12,
              RANDOM_PANTS = 9, RANDOM_BOOTS = 6, RANDOM_HEAD = 4;
// Types from this one on get the wider hair draw.
constexpr int WIDE_HAIR_TYPE = 41;
constexpr float PREVIEW_SCALE = 1.0f;

void take_record(int index) {
  const race_record& r = get_race_record(index);
  newchar_appearance.record_index = index;
  newchar_appearance.actor_type = r.actor_type;
  newchar_appearance.sex = sex_of_actor_type(r.actor_type);
}

void put_texture(actor_record* actor, int slot, const char* name) {
  strcpy_capped(actor->enhanced->textures.name[slot], name ? name : "", ACTOR_PART_NAME_SIZE);
}

// The worn mesh becomes the entry's when they differ.
void swap_mesh(actor_record* actor, int32_t* worn, int mesh) {
  if (*worn == mesh) return;
  model_detach_mesh(actor, *worn);
  model_attach_mesh(actor, mesh);
  *worn = mesh;
}

template <typename T>
int mesh_of(const T* entry) {
  return entry ? entry->mesh_index : -1;
}

// Shows the attribute's current value on the preview: texture names copied, meshes swapped,
// the composed texture rebuilt.
void show_on_preview(actor_record* actor, int attribute) {
  enhanced_actor* e = actor->enhanced;
  const actor_definition* definition = actor_def_for_type(actor->actor_type);
  if (!e || !definition) return;
  const int value = newchar_appearance.values[attribute];
  switch (attribute) {
    case APPEARANCE_HEAD: {
      const part_entry* head = actor_def_head(definition, value);
      model_detach_mesh(actor, e->head_mesh);
      e->head_mesh = mesh_of(head);
      model_attach_mesh(actor, e->head_mesh);
      return;
    }
    case APPEARANCE_SKIN: {
      const skin_part_entry* skin = actor_def_skin(definition, value);
      put_texture(actor, ACTOR_PART_HANDS, skin ? skin->hands : "");
      put_texture(actor, ACTOR_PART_HEAD, skin ? skin->head : "");
      break;
    }
    case APPEARANCE_HAIR: {
      const part_texture_entry* hair = actor_def_hair(definition, value);
      put_texture(actor, ACTOR_PART_HAIR, hair ? hair->texture : "");
      break;
    }
    case APPEARANCE_EYES: {
      const part_texture_entry* eyes = actor_def_eyes(definition, value);
      put_texture(actor, ACTOR_PART_EYES, eyes ? eyes->texture : "");
      break;
    }
    case APPEARANCE_SHIRT: {
      const shirt_part_entry* shirt = actor_def_shirt(definition, value);
      put_texture(actor, ACTOR_PART_TORSO, shirt ? shirt->torso : "");
      put_texture(actor, ACTOR_PART_ARMS, shirt ? shirt->arms : "");
      swap_mesh(actor, &e->shirt_mesh, mesh_of(shirt));
      break;
    }
    case APPEARANCE_PANTS: {
      const leg_part_entry* legs = actor_def_legs(definition, value);
      put_texture(actor, ACTOR_PART_TROUSERS, legs ? legs->skin : "");
      swap_mesh(actor, &e->legs_mesh, mesh_of(legs));
      break;
    }
    case APPEARANCE_BOOTS: {
      const leg_part_entry* boots = actor_def_boots(definition, value);
      put_texture(actor, ACTOR_PART_BOOTS, boots ? boots->skin : "");
      swap_mesh(actor, &e->boots_mesh, mesh_of(boots));
      break;
    }
    default:
      return;
  }
  // A slot the texture cache refused has nothing to rebuild.
  if (actor->texture != ACTOR_TEXTURE_NONE) change_enhanced_actor(static_cast<int>(actor->texture), &e->textures);
}

}  // namespace

const race_record& get_race_record(int index) {
  if (index < 0) index = 0;
  if (index >= RACE_RECORD_COUNT) index = RACE_RECORD_COUNT - 1;
  return race_records[index];
}

int appearance_list_length(const int* list) {
  int n = 1;
  while (n < APPEARANCE_LIST_MAX && list[n] != list[0]) ++n;
  return n;
}

int appearance_list_value(const int* list, int k) {
  const int count = appearance_list_length(list);
  int i = k % count;
  if (i < 0) i += count;
  return list[i];
}

int appearance_list_holds(const int* list, int value) {
  const int count = appearance_list_length(list);
  for (int i = 0; i < count; ++i)
    if (list[i] == value) return 1;
  return 0;
}

int appearance_list_step(const int* list, int value, int previous) {
  const int count = appearance_list_length(list);
  if (count <= 1) return list[0];
  int at = -1;
  for (int i = 0; i < count && at < 0; ++i)
    if (list[i] == value) at = i;
  if (previous) return at <= 0 ? list[count - 1] : list[at - 1];
  // A value the list does not hold counts as standing before the first entry's successor.
  if (at < 0) return list[1];
  return at == count - 1 ? list[0] : list[at + 1];
}

int sex_of_actor_type(int actor_type) {
  if (actor_type > 36) return actor_type % 2 == 0 ? 1 : 0;
  return actor_type % 2;
}

void pick_random_appearance() {
  const int index = appearance_rand() % RANDOM_RECORDS;
  const race_record& r = get_race_record(index);
  int* v = newchar_appearance.values;
  v[APPEARANCE_SKIN] = appearance_list_value(r.lists[APPEARANCE_SKIN], appearance_rand() % RANDOM_SKIN);
  const int hair_range = r.actor_type >= WIDE_HAIR_TYPE ? RANDOM_HAIR_WIDE : RANDOM_HAIR;
  v[APPEARANCE_HAIR] = appearance_list_value(r.lists[APPEARANCE_HAIR], appearance_rand() % hair_range);
  v[APPEARANCE_EYES] = appearance_list_value(r.lists[APPEARANCE_EYES], appearance_rand() % RANDOM_EYES);
  v[APPEARANCE_SHIRT] = appearance_list_value(r.lists[APPEARANCE_SHIRT], appearance_rand() % RANDOM_SHIRT);
  v[APPEARANCE_PANTS] = appearance_list_value(r.lists[APPEARANCE_PANTS], appearance_rand() % RANDOM_PANTS);
  v[APPEARANCE_BOOTS] = appearance_list_value(r.lists[APPEARANCE_BOOTS], appearance_rand() % RANDOM_BOOTS);
  v[APPEARANCE_HEAD] = appearance_list_value(r.lists[APPEARANCE_HEAD], appearance_rand() % RANDOM_HEAD);
  take_record(index);
}

void set_newchar_race_record(int index) {
  if (index < 0 || index >= RACE_RECORD_COUNT || index == newchar_appearance.record_index) return;
  discard_newchar_preview();
  const race_record& r = get_race_record(index);
  for (int a = 0; a < APPEARANCE_ATTRIBUTE_COUNT; ++a)
    if (!appearance_list_holds(r.lists[a], newchar_appearance.values[a])) newchar_appearance.values[a] = r.lists[a][0];
  take_record(index);
}

void choose_newchar_sex(int male) {
  const int index = newchar_appearance.record_index;
  if (male && newchar_appearance.sex == 0)
    set_newchar_race_record(index + 1);
  else if (!male && newchar_appearance.sex == 1)
    set_newchar_race_record(index - 1);
}

void choose_newchar_race(int race) {
  if (race < 0 || race >= RACE_COUNT) return;
  set_newchar_race_record(2 * race + (newchar_appearance.sex ? 1 : 0));
}

void appearance_step(int attribute, int previous) {
  if (attribute < 0 || attribute >= APPEARANCE_ATTRIBUTE_COUNT) return;
  const race_record& r = get_race_record(newchar_appearance.record_index);
  int& value = newchar_appearance.values[attribute];
  value = appearance_list_step(r.lists[attribute], value, previous);
  if (!newchar_appearance.preview) return;
  actor_registry_token token = acquire_actor_registry();
  // The registry may have let the record go (a KILL_ALL_ACTORS); only a record it still holds
  // under id 0 is the preview.
  actor_record* actor = registry_actor_by_id(token, 0);
  if (actor == newchar_appearance.preview)
    show_on_preview(actor, attribute);
  else
    newchar_appearance.preview = nullptr;
  release_actor_registry(token);
}

void create_newchar_preview() {
  if (newchar_appearance.preview) return;
  const race_record& r = get_race_record(newchar_appearance.record_index);
  const int* v = newchar_appearance.values;
  newchar_appearance.preview = add_actor_interface(
      newchar_appearance.actor_type, newchar_name_text(), v[APPEARANCE_SKIN], v[APPEARANCE_HAIR], v[APPEARANCE_EYES],
      v[APPEARANCE_SHIRT], r.preview_x, r.preview_y, r.rotation, PREVIEW_SCALE, v[APPEARANCE_PANTS],
      v[APPEARANCE_BOOTS], v[APPEARANCE_HEAD]);
  refresh_your_actor();
}

void discard_newchar_preview() {
  destroy_all_actors();
  newchar_appearance.preview = nullptr;
}

void send_newchar_creation(const char* name, const char* password) {
  const int* v = newchar_appearance.values;
  auto byte = [](int value) { return static_cast<uint8_t>(value); };
  send_create_character(name, password, byte(v[APPEARANCE_SKIN]), byte(v[APPEARANCE_HAIR]), byte(v[APPEARANCE_EYES]),
                        byte(v[APPEARANCE_SHIRT]), byte(v[APPEARANCE_PANTS]), byte(v[APPEARANCE_BOOTS]),
                        byte(v[APPEARANCE_HEAD]), byte(newchar_appearance.actor_type));
}

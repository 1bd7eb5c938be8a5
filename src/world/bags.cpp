// Ground bags: the table of bags from the server's bag messages, their 3D objects and the
// shimmer and sound as they land and go, the items of the opened bag, and the requests that
// open bags and take their items. The ground-items window that shows the items lives in
// ground_items_window.cpp. Main thread only.
#include "world/bags.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "core/byte_reader.h"
#include "core/md5.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "items/inventory.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "world/ground_items_window.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world/tile_map.h"

namespace {

constexpr const char* BAG_OBJECT_FILE = "./3dobjects/bag1.o3d";
constexpr const char* BAG_IN_PARTICLES = "./particles/bag_in.part";
constexpr const char* BAG_OUT_PARTICLES = "./particles/bag_out.part";
// Height-map cells per tile.
constexpr int CELLS_PER_TILE = 6;
constexpr float CELL_SIZE = 0.5f;
constexpr float CELL_CENTRE = 0.25f;
constexpr int BAG_ENTRY_BYTES = 5;
constexpr int ITEM_ENTRY_BYTES = 7;
// The digest text's buffer: longer texts are cut to 39 characters, as every client cuts them.
constexpr int DIGEST_TEXT_SIZE = 40;
constexpr float MAX_TILT_DEGREES = 30.0f;
constexpr float FULL_TURN_DEGREES = 360.0f;
// No bag this far off or further is ever opened by a click near it.
constexpr float BAG_SEARCH_LIMIT = 50.0f;
constexpr int EFFECT_DETAIL = 10;
constexpr int POOR_EFFECT_DETAIL = 6;

uint32_t sdl_ticks() { return SDL_GetTicks(); }

void play_particle_sound(const char* particle_file, int x, int y) {
  const sound_type_index type = find_particle_sound(particle_file);
  if (type >= 0) play_sound_at(type, x, y);
}

// Per opened bag: when a take-all was asked for it before it was open (ground_bags_clock ms),
// 0 for none.
uint32_t auto_take_time = 0;

void hide_window() {
  const int id = mwin_get_id(MW_BAGS);
  if (win_is_shown(id)) win_hide(id);
}

bool window_shown() { return win_is_shown(mwin_get_id(MW_BAGS)) == 1; }

bool outside_map(int x, int y) { return x >= map_width * CELLS_PER_TILE || y >= map_height * CELLS_PER_TILE; }

bool your_actor_stands_on(int x, int y) {
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  const bool on = you && you->x * 2 == x && you->y * 2 == y;
  release_actor_registry(token);
  return on;
}

int effect_detail() { return poor_man ? POOR_EFFECT_DETAIL : EFFECT_DETAIL; }

void send_open_bag(int bag_id) {
  const uint8_t message[2] = {OPEN_GROUND_BAG, static_cast<uint8_t>(bag_id)};
  send_message_buffer(message, sizeof(message));
}

// Places the bag's object, lying as the digest says; no effect and no sound.
void place_bag(int x, int y, int bag_id, float tilt, float rotation) {
  const float position[3] = {x * CELL_SIZE + CELL_CENTRE, y * CELL_SIZE + CELL_CENTRE,
                             terrain_height_at(static_cast<float>(x), static_cast<float>(y))};
  const float turn[3] = {tilt, 0.0f, rotation};
  const float colour[3] = {1.0f, 1.0f, 1.0f};
  ground_bag& bag = ground_bags[bag_id];
  bag.x = x;
  bag.y = y;
  bag.object_id = add_3d_object(BAG_OBJECT_FILE, 1, 0, 1, position, turn, colour);
}

void orientation(int x, int y, int bag_id, float* tilt, float* rotation) {
  uint8_t digest[MD5_DIGEST_BYTES];
  bag_digest(x, y, bag_id, digest);
  *tilt = bag_tilt_from_md5(digest);
  *rotation = bag_rotation_from_md5(digest);
}

// Reads one item entry into the slot of its position; positions past the table are skipped.
void read_item_entry(byte_reader& entry) {
  const int image_id = reader_u16_le(entry);
  const uint32_t quantity = reader_u32_le(entry);
  const int position = reader_u8(entry);
  if (entry.overrun || position >= MAX_GROUND_ITEMS) return;
  ground_item& item = ground_items[position];
  item.position = position;
  item.image_id = image_id;
  item.quantity = static_cast<int>(quantity);
  item.unique_id = GROUND_ITEM_NO_UNIQUE_ID;
}

}  // namespace

ground_bag_grid_size ground_bag_grid = {10, 5};
ground_bag ground_bags[MAX_GROUND_BAGS] = {};
ground_item ground_items[MAX_GROUND_ITEMS] = {};
uint32_t (*ground_bags_clock)() = sdl_ticks;
void (*ground_bag_sound)(const char* particle_file, int x, int y) = play_particle_sound;

void bag_digest(int x, int y, int bag_id, uint8_t digest[16]) {
  char text[DIGEST_TEXT_SIZE];
  snprintf(text, sizeof(text), "%f%f%f%f%f", static_cast<double>(x), static_cast<double>(y),
           static_cast<double>(bag_id), static_cast<double>(map_width), static_cast<double>(map_height));
  md5_state context;
  md5_begin(&context);
  md5_feed(&context, text, static_cast<uint32_t>(strlen(text)));
  md5_finish(&context, digest);
}

float bag_tilt_from_md5(const uint8_t digest[16]) {
  float sum = 0.0f;
  for (int i = 3; i <= 7; ++i) sum += std::cos(static_cast<float>(digest[i]));
  return sum / 5.0f * MAX_TILT_DEGREES;
}

float bag_rotation_from_md5(const uint8_t digest[16]) {
  float sum = 0.0f;
  for (int i = 2; i <= 6; ++i) sum += std::sin(static_cast<float>(digest[i]));
  return sum / 10.0f * FULL_TURN_DEGREES;
}

void reset_ground_bags() {
  for (ground_bag& bag : ground_bags) bag = ground_bag{0, 0, -1};
}

namespace {
// The table starts empty: a bag's object id of 0 is a real object.
const bool bags_start_empty = (reset_ground_bags(), true);
}  // namespace

void add_ground_bag(int x, int y, int bag_id) {
  if (outside_map(x, y)) {
    LOG_WARNING("A bag was placed OUTSIDE the map!\n");
    return;
  }
  if (bag_id < 0 || bag_id >= MAX_GROUND_BAGS) return;
  if (ground_bags[bag_id].object_id != -1) {
    LOG_ERROR("Oops, trying to add an existing bag! id=%d\n", bag_id);
    return;
  }
  const float z = terrain_height_at(static_cast<float>(x), static_cast<float>(y));
  if (use_eye_candy)
    ec_add_bag_appear_effect(effect_detail(), x * CELL_SIZE + CELL_CENTRE, y * CELL_SIZE + CELL_CENTRE, z);
  else
    spawn_particle_system_at_tile(BAG_IN_PARTICLES, x, y, 1);
  if (your_actor_stands_on(x, y)) ground_bag_sound(BAG_IN_PARTICLES, x, y);
  float tilt, rotation;
  orientation(x, y, bag_id, &tilt, &rotation);
  place_bag(x, y, bag_id, tilt, rotation);
}

void add_ground_bags_from_list(const uint8_t* payload, size_t length) {
  byte_reader r = make_byte_reader(payload, length);
  const int count = reader_u8(r);
  if (count == 0 || count > MAX_GROUND_BAGS) return;
  for (int i = 0; i < count; ++i) {
    byte_reader entry = make_byte_reader(reader_take(r, BAG_ENTRY_BYTES), BAG_ENTRY_BYTES);
    if (r.overrun) break;
    const int x = reader_u16_le(entry);
    const int y = reader_u16_le(entry);
    const int bag_id = reader_u8(entry);
    if (bag_id >= MAX_GROUND_BAGS) continue;
    if (outside_map(x, y)) {
      LOG_WARNING("A bag was located OUTSIDE the map!\n");
      continue;
    }
    float tilt, rotation;
    orientation(x, y, bag_id, &tilt, &rotation);
    LOG_DEBUG_VERBOSE("bag <%i> (%f,%f) rot %f tilt %f\n", bag_id, static_cast<double>(x * CELL_SIZE + CELL_CENTRE),
                      static_cast<double>(y * CELL_SIZE + CELL_CENTRE), static_cast<double>(rotation),
                      static_cast<double>(tilt));
    if (ground_bags[bag_id].object_id != -1) {
      LOG_ERROR("Oops, trying to add an existing bag! id=%d\n", bag_id);
      continue;
    }
    place_bag(x, y, bag_id, tilt, rotation);
  }
}

void remove_ground_bag(int bag_id) {
  if (bag_id < 0 || bag_id >= MAX_GROUND_BAGS) return;
  ground_bag& bag = ground_bags[bag_id];
  if (bag.object_id == -1) {
    LOG_ERROR("Oops, double-removal of bag!\n");
    return;
  }
  const object3d_instance* object =
      bag.object_id >= 0 && bag.object_id < MAX_OBJECTS_3D ? object3d_table[bag.object_id] : nullptr;
  if (use_eye_candy) {
    if (object) ec_add_bag_vanish_effect(effect_detail(), object->x, object->y, object->z);
  } else {
    spawn_particle_system_at_tile(BAG_OUT_PARTICLES, bag.x, bag.y, 1);
  }
  if (your_actor_stands_on(bag.x, bag.y)) ground_bag_sound(BAG_OUT_PARTICLES, bag.x, bag.y);
  remove_3d_object(bag.object_id);
  bag.object_id = -1;
}

void show_ground_items(const uint8_t* payload, size_t length) {
  for (ground_item& item : ground_items) item.quantity = 0;
  byte_reader r = make_byte_reader(payload, length);
  const int count = reader_u8(r);
  if (count > MAX_GROUND_ITEMS) return;
  for (int i = 0; i < count; ++i) {
    byte_reader entry = make_byte_reader(reader_take(r, ITEM_ENTRY_BYTES), ITEM_ENTRY_BYTES);
    if (r.overrun) break;
    read_item_entry(entry);
  }
  if (auto_take_time != 0) {
    if (ground_bags_clock() - auto_take_time <= AUTO_TAKE_WINDOW_MS) take_all_ground_items();
    auto_take_time = 0;
  }
  open_ground_items_window();
  if (item_window_on_drop) mwin_open(MW_INVENT);
}

void add_ground_item(const uint8_t* entry, size_t length) {
  byte_reader r = make_byte_reader(entry, length);
  read_item_entry(r);
}

void remove_ground_item(int position) {
  if (position < 0 || position >= MAX_GROUND_ITEMS) return;
  ground_items[position].quantity = 0;
}

void take_ground_item(int position, uint32_t quantity) {
  const uint8_t message[6] = {TAKE_GROUND_ITEM,
                              static_cast<uint8_t>(position),
                              static_cast<uint8_t>(quantity),
                              static_cast<uint8_t>(quantity >> 8),
                              static_cast<uint8_t>(quantity >> 16),
                              static_cast<uint8_t>(quantity >> 24)};
  send_message_buffer(message, sizeof(message));
}

void take_all_ground_items() {
  for (int i = 0; i < MAX_GROUND_ITEMS; ++i)
    if (ground_items[i].quantity != 0) take_ground_item(i, static_cast<uint32_t>(ground_items[i].quantity));
}

void close_ground_items_window() {
  const uint8_t message = CLOSE_GROUND_BAG;
  send_message_buffer(&message, 1);
  hide_window();
}

void hide_ground_items_window() {
  hide_window();
  for (ground_item& item : ground_items) item.quantity = 0;
  mwin_clear_hidden_by_all(MW_BAGS);
}

void reopen_bag_under_you() {
  if (!win_get(mwin_get_id(MW_BAGS))) return;
  int x = 0, y = 0;
  if (window_shown() && read_your_tile_position(&x, &y)) {
    for (int i = 0; i < MAX_GROUND_BAGS; ++i) {
      if (ground_bags[i].object_id != -1 && ground_bags[i].x == x && ground_bags[i].y == y) {
        send_open_bag(i);
        return;
      }
    }
  }
  close_ground_items_window();
}

int open_nearest_bag_near_tile(int x, int y, float distance) {
  int nearest = -1;
  float best = BAG_SEARCH_LIMIT;
  for (int i = 0; i < MAX_GROUND_BAGS; ++i) {
    if (ground_bags[i].object_id == -1) continue;
    const float dx = static_cast<float>(ground_bags[i].x - x), dy = static_cast<float>(ground_bags[i].y - y);
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < distance && d < best) {
      best = d;
      nearest = i;
    }
  }
  if (nearest < 0) return 0;
  send_open_bag(nearest);
  return 1;
}

void open_bag_by_object_id(int object_id) {
  if (object_id < 0) return;
  for (int i = 0; i < MAX_GROUND_BAGS; ++i) {
    if (ground_bags[i].object_id == object_id) {
      send_open_bag(i);
      return;
    }
  }
}

void get_all_from_bag_at_tile(int x, int y) {
  for (const ground_bag& bag : ground_bags) {
    if (bag.object_id == -1 || bag.x == 0 || bag.y == 0 || bag.x != x || bag.y != y) continue;
    if (window_shown()) {
      take_all_ground_items();
    } else {
      auto_take_time = inventory_window_switches.auto_get_all ? ground_bags_clock() : 0;
      open_bag_by_object_id(bag.object_id);
    }
    return;
  }
}

void split_label_two_lines(const char* label, char* output) {
  int out = 0, in = 0;
  for (; in < 3 && label[in]; ++in) output[out++] = label[in];
  output[out++] = '\n';
  while (label[in] == ' ') ++in;
  for (int n = 0; n < 3 && label[in]; ++n) output[out++] = label[in++];
  output[out] = '\0';
}

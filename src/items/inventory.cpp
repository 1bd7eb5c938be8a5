#include "items/inventory.h"

#include "config/string_utils.h"

#include <SDL.h>

#include "core/byte_reader.h"

int independant_inventory_action_modes = 0;
int inventory_action_mode = 0;

void sync_inventory_action_mode(int mode) {
  if (!independant_inventory_action_modes && mode >= 0 && mode <= 3) inventory_action_mode = mode;
}
int item_window_on_drop = 1;

texture_handle item_image_textures[ITEM_IMAGE_TEXTURES] = {};

quantity_preset_set quantity_presets = {
    {{1, 1, "1"}, {5, 1, "5"}, {10, 2, "10"}, {20, 2, "20"}, {50, 2, "50"}, {100, 3, "100"}}, 0};

inventory_switches inventory_window_switches = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

void set_quantity_preset(int index, int value) {
  if (index < 0 || index >= QUANTITY_PRESET_COUNT) return;
  quantity_preset& p = quantity_presets.presets[index];
  p.value = value;
  p.length = snprintf_capped(p.text, sizeof(p.text), "%d", value);
}

void age_inventory_action_markers(int elapsed_ms) { (void)elapsed_ms; }

inventory_item inventory[INVENTORY_SLOT_COUNT];
int item_uid_enabled = 0;
char inventory_text[INVENTORY_TEXT_SIZE];
uint64_t inventory_text_serial = 0;

namespace {

// An item record: image id u16 at 0, quantity u32 at 2, slot u8 at 6, flags u8 at 7, and in
// unique-id mode the item id u16 at 8.
struct item_record {
  int image_id;
  int quantity;
  int slot;
  int flags;
  int16_t unique_id;
};

item_record read_item_record(byte_reader& r) {
  item_record record;
  record.image_id = reader_u16_le(r);
  record.quantity = static_cast<int>(reader_u32_le(r));
  record.slot = reader_u8(r);
  record.flags = reader_u8(r);
  record.unique_id = item_uid_enabled ? static_cast<int16_t>(reader_u16_le(r)) : -1;
  return record;
}

void store_item_record(const item_record& record, bool reset_cooldown) {
  if (record.slot >= INVENTORY_SLOT_COUNT) return;
  inventory_item& item = inventory[record.slot];
  if (reset_cooldown) {
    item.cooldown_end = 0;
    item.cooldown_length = 1;
  }
  item.image_id = record.image_id;
  item.quantity = record.quantity;
  item.position = record.slot;
  item.unique_id = record.unique_id;
  item.is_ingredient = (record.flags >> 1) & 1;
  item.is_stackable = (record.flags >> 2) & 1;
  item.is_usable = (record.flags >> 3) & 1;
  item.action_sent = -1;
  item.action_age_ms = 0;
}

size_t item_record_size() { return item_uid_enabled ? 10 : 8; }

}  // namespace

void fill_inventory_from_server(const uint8_t* payload) {
  if (!payload) return;
  const size_t count = payload[0];
  byte_reader r = make_byte_reader(payload + 1, count * item_record_size());
  for (inventory_item& item : inventory) item.quantity = 0;
  for (size_t i = 0; i < count; ++i) {
    const item_record record = read_item_record(r);
    if (r.overrun) break;
    const bool new_image = record.slot < INVENTORY_SLOT_COUNT && inventory[record.slot].image_id != record.image_id;
    store_item_record(record, new_image);
  }
}

void update_inventory_item(const uint8_t* record_bytes) {
  if (!record_bytes) return;
  byte_reader r = make_byte_reader(record_bytes, item_record_size());
  const item_record record = read_item_record(r);
  if (r.overrun || record.slot >= INVENTORY_SLOT_COUNT) return;
  const inventory_item& old = inventory[record.slot];
  store_item_record(record, old.quantity == 0 || old.image_id != record.image_id);
}

void remove_inventory_item(int slot) {
  if (slot < 0 || slot >= INVENTORY_SLOT_COUNT) return;
  inventory[slot].quantity = 0;
}

void set_items_cooldown(const uint8_t* payload, int length) {
  for (inventory_item& item : inventory) {
    item.cooldown_end = 0;
    item.cooldown_length = 1;
  }
  byte_reader r = make_byte_reader(payload, length > 0 ? static_cast<size_t>(length) : 0);
  while (reader_remaining(r) >= 5) {
    const int slot = reader_u8(r);
    const uint32_t seconds = reader_u8(r);
    reader_skip(r, 1);
    const uint32_t remaining = reader_u8(r);
    reader_skip(r, 1);
    if (slot >= INVENTORY_SLOT_COUNT) continue;
    inventory[slot].cooldown_length = seconds ? seconds * 1000 : 1;
    inventory[slot].cooldown_end = SDL_GetTicks() + remaining * 1000;
  }
}

int dragged_slot = -1;
int use_item = -1;

// Nothing is dragged and no use is marked until the inventory window exists.
void draw_dragged_item(int slot, int from_storage, int small) {
  (void)slot;
  (void)from_storage;
  (void)small;
}
void expire_item_use_marks() {}

int current_quantity = 1;
int custom_quantity = 1;

void set_custom_quantity(int value) {
  custom_quantity = value;
  quantity_presets.selected = CUSTOM_QUANTITY_SLOT;
  current_quantity = value;
}

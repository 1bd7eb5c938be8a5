#include "items/inventory.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/filters.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "items/counters.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "items/manufacture.h"
#include "items/storage.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/managed_windows.h"
#include "windows/spells.h"

int independant_inventory_action_modes = 0;
int inventory_action_mode = 0;

void sync_inventory_action_mode(int mode) {
  if (!independant_inventory_action_modes && mode >= 0 && mode <= 3) inventory_action_mode = mode;
}
int item_window_on_drop = 1;

// Handle 0 is a real texture: a sheet whose file was not found must say so with TEXTURE_NONE,
// or its pictures would come from whatever texture was registered first.
texture_handle item_image_textures[ITEM_IMAGE_TEXTURES] = {
    TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE,
    TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE,
    TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE,
    TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE};
static_assert(ITEM_IMAGE_TEXTURES == 32, "one TEXTURE_NONE per item texture above");

int bind_item_picture(int image_id, float uv[4]) {
  const texture_handle texture = item_texture_for_image(image_id);
  if (texture == TEXTURE_NONE) return 0;
  const item_uv picture = item_icon_uv(image_id % ITEM_IMAGES_PER_TEXTURE);
  uv[0] = picture.u_start;
  uv[1] = picture.v_start;
  uv[2] = picture.u_end;
  uv[3] = picture.v_end;
  bind_texture_handle(texture);
  return 1;
}

inventory_switches inventory_window_switches = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

static uint32_t sdl_ticks() { return SDL_GetTicks(); }
uint32_t (*inventory_clock)() = sdl_ticks;

// Per run: the table, the text, the use bookkeeping and the unique-id mode; the server
// replaces the table's content at every log-in. Reset only by reset_inventory.
inventory_item inventory[INVENTORY_SLOT_COUNT];
int item_uid_enabled = 0;
char inventory_text[INVENTORY_TEXT_SIZE];
uint64_t inventory_text_serial = 0;
uint32_t refused_use_time[INVENTORY_SLOT_COUNT];
int use_requests_pending[INVENTORY_SLOT_COUNT];
uint32_t use_request_time[INVENTORY_SLOT_COUNT];

namespace {

// The server's flag byte.
constexpr int FLAG_INGREDIENT = 1 << 1;
constexpr int FLAG_STACKABLE = 1 << 2;
constexpr int FLAG_USABLE = 1 << 3;
constexpr int COOLDOWN_ENTRY_SIZE = 5;
// Colour indices of the inventory text and the console.
constexpr int COLOUR_RED = 0;
constexpr int COLOUR_GREY = 7;
// INVENTORY_ITEM_TEXT lines that the counters and recipes follow.
constexpr char CREATED_PREFIX[] = "You successfully created ";
constexpr char FAILED_PREFIX[] = "You failed to create a[n] ";
constexpr char LOST_INGREDIENTS[] = ", and lost the ingredients";
constexpr char JUST_EXP[] = "Just exp.";
// The shortest payload that can hold a creation line: colour byte and 26 more.
constexpr int CREATION_PAYLOAD_MIN = 27;
constexpr size_t PRODUCT_NAME_SIZE = 128;

// Per run: the pending equipment swap and the last move's target. Reset by reset_inventory.
struct equip_swap_state {
  int held_slot = -1;         // the carried slot the previously worn item was sent to; -1 none
  int source_slot = -1;       // where the newly worn item came from
  uint64_t serial = 0;        // inventory_text_serial when the swap began
  uint32_t start_time = 0;    // inventory_clock ms
};
equip_swap_state swap;
int last_move_target = -1;

// Per run of the program: the counting notices are told once.
bool not_unique_notice_shown = false;
bool item_problem_notice_shown = false;

bool valid_slot(int slot) { return slot >= 0 && slot < INVENTORY_SLOT_COUNT; }
bool holds_item(int slot) { return inventory[slot].quantity > 0; }

void send_bytes(const uint8_t* bytes, int length) { send_message_buffer(bytes, length); }

void put_u32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// A request of a type, a slot's position byte and a u32 quantity.
void send_slot_and_quantity(uint8_t type, int slot, uint32_t quantity) {
  if (!valid_slot(slot)) return;
  uint8_t message[6] = {type, static_cast<uint8_t>(inventory[slot].position)};
  put_u32(message + 2, quantity);
  send_bytes(message, sizeof(message));
}

void reset_cooldown(inventory_item& item) {
  item.cooldown_end = 0;
  item.cooldown_length = 1;
}

void clear_action_mark(inventory_item& item) {
  item.action_age_ms.store(0);
  item.action_sent.store(ITEM_ACTION_NONE);
}

void cancel_swap() {
  swap.held_slot = -1;
  swap.source_slot = -1;
}

// ---- item records ----

// An item record: image id u16 at 0, quantity u32 at 2, slot u8 at 6, flags u8 at 7, and in
// unique-id mode the item id u16 at 8.
struct item_record {
  int image_id;
  int quantity;
  int slot;
  int flags;
  int16_t unique_id;
};

size_t item_record_size() { return item_uid_enabled ? 10 : 8; }

item_record read_item_record(byte_reader& r) {
  item_record record;
  record.image_id = reader_u16_le(r);
  // A count above 2^31 is no count the table can hold; it is kept as the largest one.
  const uint32_t quantity = reader_u32_le(r);
  record.quantity = quantity > INT32_MAX ? INT32_MAX : static_cast<int>(quantity);
  record.slot = reader_u8(r);
  record.flags = reader_u8(r);
  record.unique_id = item_uid_enabled ? static_cast<int16_t>(reader_u16_le(r)) : -1;
  return record;
}

// Stores what a record says of its slot (the caller checked the slot).
void store_record_fields(const item_record& record) {
  inventory_item& item = inventory[record.slot];
  item.image_id = record.image_id;
  item.quantity = record.quantity;
  item.position = record.slot;
  item.unique_id = record.unique_id;
  item.is_ingredient = (record.flags & FLAG_INGREDIENT) ? 1 : 0;
  item.is_stackable = (record.flags & FLAG_STACKABLE) ? 1 : 0;
  item.is_usable = (record.flags & FLAG_USABLE) ? 1 : 0;
}

// After every change of the table: what depends on the carried items follows.
void inventory_changed() {
  rebuild_manufacture_list();
  refresh_spell_cast_flags();
}

// A quantity drop on a slot with use requests outstanding is one use answered: the used
// amount goes to the counters under the item's name.
void count_item_use(int slot, int new_quantity) {
  if (!valid_slot(slot) || use_requests_pending[slot] <= 0) return;
  const inventory_item& item = inventory[slot];
  if (item.quantity <= 0 || new_quantity >= item.quantity) return;
  const int matches = count_item_info_matches(item.unique_id, item.image_id);
  if (--use_requests_pending[slot] == 0) use_request_time[slot] = 0;
  if (matches == 1) {
    count_used_item(get_item_name(item.unique_id, item.image_id), item.quantity - new_quantity);
  } else if (matches > 1) {
    if (not_unique_notice_shown) return;
    not_unique_notice_shown = true;
    add_coloured_text_line(COLOUR_RED, CHAT_SERVER, item_use_not_unique_str, -1);
    add_coloured_text_line(COLOUR_RED, CHAT_SERVER, item_uid_help_str, -1);
  } else {
    if (item_problem_notice_shown) return;
    item_problem_notice_shown = true;
    char line[256];
    snprintf_capped(line, sizeof(line), "%s id=%d image_id=%d", item_use_get_failed_str,
                    static_cast<int>(static_cast<uint16_t>(item.unique_id)), item.image_id);
    add_coloured_text_line(COLOUR_RED, CHAT_SERVER, line, -1);
  }
}

// The server's answer to a use: the item's own sound, or for a use-with the sound of the two
// items together. The two slots of a use-with do not say which was chosen first, so the
// sound named after this slot's item on the other's is tried before the reverse.
void play_use_sound(int slot) {
  inventory_item& item = inventory[slot];
  const int action = item.action_sent.load();
  if (action == ITEM_ACTION_USE) {
    const int sound = find_item_sound(item.image_id);
    if (sound >= 0) play_sound_object(sound, 0, 0, 1);
  } else if (action == ITEM_ACTION_USE_WITH) {
    for (int other = 0; other < INVENTORY_SLOT_COUNT; ++other) {
      if (other == slot || inventory[other].action_sent.load() != ITEM_ACTION_USE_WITH) continue;
      int sound = find_item_on_item_sound(item.image_id, inventory[other].image_id);
      if (sound < 0) sound = find_item_on_item_sound(inventory[other].image_id, item.image_id);
      if (sound >= 0) play_sound_object(sound, 0, 0, 1);
      break;
    }
  }
  clear_action_mark(item);
}

int first_free_carried_slot(int skip) {
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot)
    if (slot != skip && !holds_item(slot)) return slot;
  return -1;
}

int first_free_equipment_slot() {
  for (int slot = FIRST_EQUIPMENT_SLOT; slot < INVENTORY_SLOT_COUNT; ++slot)
    if (!holds_item(slot)) return slot;
  return -1;
}

int worn_slot_of_kind(int kind) {
  for (int slot = FIRST_EQUIPMENT_SLOT; slot < INVENTORY_SLOT_COUNT; ++slot)
    if (holds_item(slot) && get_item_equipment_kind(inventory[slot].unique_id, inventory[slot].image_id) == kind)
      return slot;
  return -1;
}

void refuse_equip() {
  play_named_sound("alert1");
  set_inventory_text(COLOUR_GREY, items_cannot_equip_str);
}

void cancel_drags() {
  dragged_slot = -1;
  dragged_storage_item = -1;
}

bool managed_window_shown(int index) { return win_is_shown(mwin_get_id(index)) == 1; }

}  // namespace

// ---- the server's messages ----

void fill_inventory_from_server(const uint8_t* payload) {
  if (!payload) return;
  const size_t count = payload[0];
  byte_reader r = make_byte_reader(payload + 1, count * item_record_size());
  memset(refused_use_time, 0, sizeof(refused_use_time));
  for (inventory_item& item : inventory) item.quantity = 0;
  for (size_t n = 0; n < count; ++n) {
    const item_record record = read_item_record(r);
    // 44 slots exist: a record for another one is ignored.
    if (r.overrun || record.slot >= INVENTORY_SLOT_COUNT) continue;
    inventory_item& item = inventory[record.slot];
    if (item.image_id != record.image_id) reset_cooldown(item);
    store_record_fields(record);
    clear_action_mark(item);
  }
  inventory_changed();
}

void update_inventory_item(const uint8_t* record_bytes) {
  if (!record_bytes) return;
  byte_reader r = make_byte_reader(record_bytes, item_record_size());
  const item_record record = read_item_record(r);
  if (r.overrun || record.slot >= INVENTORY_SLOT_COUNT) return;
  const int slot = record.slot;
  inventory_item& item = inventory[slot];

  count_item_use(slot, record.quantity);
  if (harvesting_in_progress() && record.quantity >= item.quantity)
    count_harvested(record.quantity - (item.quantity > 0 ? item.quantity : 0));
  if (item.quantity == 0 || item.image_id != record.image_id) reset_cooldown(item);
  store_record_fields(record);
  play_use_sound(slot);
  inventory_changed();

  if (swap.held_slot >= 0 && slot == swap.source_slot) {
    // The newly worn item's old slot is reported: the previously worn item goes into it.
    if (holds_item(swap.held_slot) && move_inventory_item(swap.held_slot, slot, -1)) return;
    cancel_swap();
  }
}

void remove_inventory_item(int slot) {
  if (!valid_slot(slot)) return;
  count_item_use(slot, 0);
  inventory[slot].quantity = 0;
  if (slot == swap.held_slot) cancel_swap();
  play_use_sound(slot);
  inventory_changed();
}

void set_items_cooldown(const uint8_t* payload, int length) {
  for (inventory_item& item : inventory) reset_cooldown(item);
  byte_reader r = make_byte_reader(payload, length > 0 ? static_cast<size_t>(length) : 0);
  const uint32_t now = inventory_clock();
  while (reader_remaining(r) >= COOLDOWN_ENTRY_SIZE) {
    const int slot = reader_u8(r);
    const uint32_t seconds = reader_u8(r);
    reader_skip(r, 1);
    const uint32_t remaining = reader_u8(r);
    reader_skip(r, 1);
    if (slot >= INVENTORY_SLOT_COUNT) continue;
    // The length divides when the cool-down is drawn, so 0 seconds stays 1 ms.
    inventory[slot].cooldown_length = seconds ? seconds * 1000 : 1;
    inventory[slot].cooldown_end = now + remaining * 1000;
  }
}

void take_inventory_item_text(const uint8_t* payload, int length) {
  if (!payload || length <= 0) return;
  // The payload need not end in a NUL; the copy stops at one when it has one.
  size_t text_length = static_cast<size_t>(length);
  if (const void* nul = memchr(payload, 0, text_length))
    text_length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - payload);
  const size_t n = text_length < INVENTORY_TEXT_SIZE - 1 ? text_length : INVENTORY_TEXT_SIZE - 1;
  memcpy(inventory_text, payload, n);
  inventory_text[n] = '\0';
  ++inventory_text_serial;
  // The text after its colour byte.
  const char* text = inventory_text + (n > 0 ? 1 : 0);

  const size_t created_length = sizeof(CREATED_PREFIX) - 1;
  const bool creation = length >= CREATION_PAYLOAD_MIN && strncmp(text, CREATED_PREFIX, created_length) == 0;
  bool named = false;
  if (creation) {
    const char* number = text + created_length;
    const int count = atoi(number);
    const char* blank = strchr(number, ' ');
    if (blank && blank[1] != '\0') {
      remember_created_product(blank + 1, count);
      name_recipe_after_product(blank + 1);
      named = true;
    }
  }
  if (!named) remember_created_product("", 0);

  const bool window_shows_it =
      managed_window_shown(MW_TRADE) || managed_window_shown(MW_INVENT) || managed_window_shown(MW_MANU);
  const bool filtered = mixed_message_filter && (creation || strncmp(text, JUST_EXP, sizeof(JUST_EXP) - 1) == 0);
  // The console takes the whole text, however long, up to a NUL.
  if (!window_shows_it && !filtered)
    add_text_line(CHAT_SERVER, reinterpret_cast<const char*>(payload), static_cast<int>(text_length));

  // The server writes the article as it stands: "a[n]".
  const size_t failed_length = sizeof(FAILED_PREFIX) - 1;
  if (strlen(text) > failed_length && strncasecmp(text, FAILED_PREFIX, failed_length) == 0) {
    const char* item_name = text + failed_length;
    if (const char* end = strstr(item_name, LOST_INGREDIENTS)) {
      char name[PRODUCT_NAME_SIZE];
      strncpy_capped(name, item_name, sizeof(name), static_cast<size_t>(end - item_name));
      count_failed_creation(name);
    }
  }
}

void set_inventory_text(int colour_index, const char* text) {
  if (!text || !text[0]) {
    inventory_text[0] = '\0';
  } else {
    inventory_text[0] = static_cast<char>(127 + colour_index);
    strcpy_capped(inventory_text + 1, text, INVENTORY_TEXT_SIZE - 1);
  }
  ++inventory_text_serial;
}

// ---- requests ----

void send_examine_inventory_slot(int slot) {
  if (!valid_slot(slot)) return;
  const uint8_t message[2] = {EXAMINE_INVENTORY_SLOT, static_cast<uint8_t>(inventory[slot].position)};
  send_bytes(message, sizeof(message));
}

void send_relocate_inventory_slot(int from_slot, int to_slot) {
  if (!valid_slot(from_slot) || !valid_slot(to_slot)) return;
  const uint8_t message[3] = {RELOCATE_INVENTORY_SLOT, static_cast<uint8_t>(inventory[from_slot].position),
                              static_cast<uint8_t>(to_slot)};
  send_bytes(message, sizeof(message));
}

void send_drop_from_inventory(int slot, uint32_t quantity) { send_slot_and_quantity(DROP_FROM_INVENTORY, slot, quantity); }

void send_deposit_to_storage(int slot, uint32_t quantity) { send_slot_and_quantity(DEPOSIT_TO_STORAGE, slot, quantity); }

void send_withdraw_from_storage(int storage_id, uint32_t quantity) {
  uint8_t message[7] = {WITHDRAW_FROM_STORAGE, static_cast<uint8_t>(storage_id), static_cast<uint8_t>(storage_id >> 8)};
  put_u32(message + 3, quantity);
  send_bytes(message, sizeof(message));
}

void use_inventory_item(int slot) {
  if (!valid_slot(slot)) return;
  const uint8_t message[2] = {ACTIVATE_INVENTORY_SLOT, static_cast<uint8_t>(inventory[slot].position)};
  send_bytes(message, sizeof(message));
  mark_item_use_sent(slot);
  set_item_action_mark(slot, ITEM_ACTION_USE);
}

void use_inventory_items_together(int first_slot, int second_slot) {
  if (!valid_slot(first_slot) || !valid_slot(second_slot)) return;
  const uint8_t message[3] = {COMBINE_INVENTORY_SLOTS, static_cast<uint8_t>(inventory[first_slot].position),
                              static_cast<uint8_t>(inventory[second_slot].position)};
  send_bytes(message, sizeof(message));
  mark_item_use_sent(first_slot);
  set_item_action_mark(first_slot, ITEM_ACTION_USE_WITH);
  set_item_action_mark(second_slot, ITEM_ACTION_USE_WITH);
}

int move_inventory_item(int from, int to, int skip) {
  last_move_target = -1;
  if (!valid_slot(from) || !valid_slot(to)) return 0;
  int target = to;
  if (from >= FIRST_EQUIPMENT_SLOT && (holds_item(to) || to == skip)) {
    target = first_free_carried_slot(skip);
    if (target < 0) {
      // A worn stackable item may still join the one carried stack of its kind.
      if (!inventory[from].is_stackable) return 0;
      int stack = -1, stacks = 0;
      for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot) {
        const inventory_item& item = inventory[slot];
        if (holds_item(slot) && item.is_stackable && item.image_id == inventory[from].image_id) {
          stack = slot;
          ++stacks;
        }
      }
      if (stacks != 1) {
        set_inventory_text(COLOUR_GREY, items_stack_str);
        return 0;
      }
      target = stack;
      send_relocate_inventory_slot(from, target);
      last_move_target = target;
      return 1;
    }
  }
  if (holds_item(target)) return 0;
  send_relocate_inventory_slot(from, target);
  last_move_target = target;
  return 1;
}

void equip_item_from_slot(int slot) {
  if (slot < 0 || slot >= CARRIED_SLOT_COUNT) return;
  // Only a move made for this equip may keep its target from the next one.
  last_move_target = -1;
  const inventory_item& item = inventory[slot];
  const int kind = get_item_equipment_kind(item.unique_id, item.image_id);
  if (inventory_window_switches.allow_equip_swap && kind != ITEM_KIND_NONE) {
    int replaced = worn_slot_of_kind(kind);
    if (replaced < 0 && kind == ITEM_KIND_BOTH_HANDS) {
      const int right = worn_slot_of_kind(ITEM_KIND_RIGHT_HAND);
      const int left = worn_slot_of_kind(ITEM_KIND_LEFT_HAND);
      if (right >= 0) {
        // Both hands are taken: the left-hand item goes first, the right-hand one is swapped.
        if (left >= 0 && !move_inventory_item(left, 0, -1)) {
          refuse_equip();
          return;
        }
        replaced = right;
      } else {
        replaced = left;
      }
    } else if (replaced < 0 && (kind == ITEM_KIND_RIGHT_HAND || kind == ITEM_KIND_LEFT_HAND)) {
      replaced = worn_slot_of_kind(ITEM_KIND_BOTH_HANDS);
    }
    if (replaced >= 0) {
      // The skip keeps a slot the left-hand item was just sent to from being taken twice.
      if (!move_inventory_item(replaced, 0, last_move_target)) {
        refuse_equip();
        return;
      }
      const int held = last_move_target;
      send_relocate_inventory_slot(slot, replaced);
      record_equip_swap(held, slot);
      play_named_sound("Get Item");
      cancel_drags();
      return;
    }
  }
  const int target = first_free_equipment_slot();
  if (target < 0) return;
  if (!move_inventory_item(slot, target, -1)) refuse_equip();
  cancel_drags();
}

void record_equip_swap(int held_slot, int source_slot) {
  swap.held_slot = valid_slot(held_slot) ? held_slot : -1;
  swap.source_slot = source_slot;
  swap.serial = inventory_text_serial;
  swap.start_time = inventory_clock();
}

int last_inventory_move_target() { return last_move_target; }

int slot_held_for_equip_swap(int slot) { return swap.held_slot >= 0 && slot == swap.held_slot ? 1 : 0; }

void expire_pending_equip_swap() {
  if (swap.held_slot < 0) return;
  if (inventory_text_serial != swap.serial || inventory_clock() - swap.start_time > EQUIP_SWAP_MS) cancel_swap();
}

// ---- use bookkeeping ----

void mark_item_use_sent(int slot) {
  if (!valid_slot(slot)) return;
  ++use_requests_pending[slot];
  use_request_time[slot] = inventory_clock();
}

void expire_item_use_marks() {
  const uint32_t now = inventory_clock();
  for (int slot = 0; slot < INVENTORY_SLOT_COUNT; ++slot) {
    if (use_request_time[slot] == 0 || now - use_request_time[slot] <= ITEM_USE_REQUEST_MS) continue;
    use_requests_pending[slot] = 0;
    use_request_time[slot] = 0;
  }
}

void set_item_action_mark(int slot, int action) {
  if (!valid_slot(slot)) return;
  inventory[slot].action_age_ms.store(0);
  inventory[slot].action_sent.store(action);
}

void age_inventory_action_markers(int elapsed_ms) {
  for (inventory_item& item : inventory) {
    int action = item.action_sent.load();
    if (action == ITEM_ACTION_NONE) continue;
    if (item.action_age_ms.fetch_add(elapsed_ms) + elapsed_ms < ITEM_ACTION_MARK_MS) continue;
    // Only the mark that aged is dropped: one set anew meanwhile by the main thread stays.
    if (item.action_sent.compare_exchange_strong(action, ITEM_ACTION_NONE)) item.action_age_ms.store(0);
  }
}

void reset_inventory() {
  for (inventory_item& item : inventory) {
    item.unique_id = -1;
    item.image_id = 0;
    item.position = 0;
    item.quantity = 0;
    item.is_ingredient = item.is_usable = item.is_stackable = 0;
    clear_action_mark(item);
    reset_cooldown(item);
  }
  item_uid_enabled = 0;
  inventory_text[0] = '\0';
  inventory_text_serial = 0;
  memset(refused_use_time, 0, sizeof(refused_use_time));
  memset(use_requests_pending, 0, sizeof(use_requests_pending));
  memset(use_request_time, 0, sizeof(use_request_time));
  cancel_swap();
  last_move_target = -1;
  not_unique_notice_shown = false;
  item_problem_notice_shown = false;
}

int dragged_slot = -1;
int use_item = -1;
int use_with_first = -1;

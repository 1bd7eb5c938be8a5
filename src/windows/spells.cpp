#include "windows/spells.h"

#include <cstdio>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "net/connection.h"
#include "sound/sound.h"

int spell_window_start_mini = 0;

void read_spells_definitions() {}

// The magic window, its sigils and the active spell slots come with the spells window's code.
void set_known_sigils(uint32_t, uint32_t) {}
void refresh_spell_cast_flags() {}
void show_spell_item_text(const char*, int) {}

// The active spells: so far only their effect ids and the sounds they keep playing; their
// icons and durations come with the spells window. Main thread; reset per log-in by the
// server's list.
namespace {
constexpr int ACTIVE_SPELL_SLOTS = 10;
constexpr int NO_SPELL = -1;
constexpr uint8_t EMPTY_SLOT_BYTE = 255;
struct active_spell_slot {
  int effect;          // spell effect id, NO_SPELL for none
  sound_cookie sound;  // 0 for none
};
active_spell_slot active_spells[ACTIVE_SPELL_SLOTS] = {
    {NO_SPELL, 0}, {NO_SPELL, 0}, {NO_SPELL, 0}, {NO_SPELL, 0}, {NO_SPELL, 0},
    {NO_SPELL, 0}, {NO_SPELL, 0}, {NO_SPELL, 0}, {NO_SPELL, 0}, {NO_SPELL, 0}};

void restart_slot_sound(active_spell_slot& slot) {
  if (slot.sound) stop_sound(slot.sound);
  slot.sound = slot.effect != NO_SPELL ? start_spell_sound(slot.effect) : 0;
}
}  // namespace

void set_active_spell(int slot, int effect) {
  if (slot < 0 || slot >= ACTIVE_SPELL_SLOTS) return;
  active_spells[slot].effect = effect;
  restart_slot_sound(active_spells[slot]);
}

void set_active_spell_list(const uint8_t* effects) {
  if (!effects) return;
  for (int i = 0; i < ACTIVE_SPELL_SLOTS; ++i) {
    active_spells[i].effect = effects[i] == EMPTY_SLOT_BYTE ? NO_SPELL : effects[i];
    restart_slot_sound(active_spells[i]);
  }
}

void remove_active_spell(int slot) {
  if (slot < 0 || slot >= ACTIVE_SPELL_SLOTS) return;
  active_spell_slot& s = active_spells[slot];
  if (s.sound) stop_sound(s.sound);
  s = {NO_SPELL, 0};
}

int active_spell_effect(int slot) { return slot >= 0 && slot < ACTIVE_SPELL_SLOTS ? active_spells[slot].effect : NO_SPELL; }
sound_cookie active_spell_sound(int slot) { return slot >= 0 && slot < ACTIVE_SPELL_SLOTS ? active_spells[slot].sound : 0; }

void restart_active_spell_sounds() {
  for (active_spell_slot& slot : active_spells) restart_slot_sound(slot);
}

void handle_spell_cast(const uint8_t*, int) {}
void handle_buff_duration(int) {}

// The poison count comes with the spells window.
void count_food_poisoning() {}
// No buff waits for its duration until the buffs are tracked.
void request_next_buff_duration() {}

// The active spells are drawn and targeted once the magic window exists.
void draw_active_spell_icons() {}
void draw_poison_count(int) {}
int spell_awaits_location() { return 0; }
int spell_awaits_actor() { return 0; }
namespace {
constexpr int SPELL_MESSAGE_MAX = 30;
// Per run: the last spell sent, and its name ("" while the spell names are not known).
struct last_spell_message {
  uint8_t bytes[SPELL_MESSAGE_MAX];
  int length;
  char name[60];
} last_spell = {{}, 0, ""};
}  // namespace

void send_and_remember_spell(const uint8_t* message, int length) {
  if (!message || length <= 0 || length > SPELL_MESSAGE_MAX) return;
  send_message_buffer(message, length);
  memcpy(last_spell.bytes, message, static_cast<size_t>(length));
  last_spell.length = length;
}

void resend_last_spell() {
  if (last_spell.length > 0) send_message_buffer(last_spell.bytes, last_spell.length);
}

int command_show_spell(char*, int) {
  if (last_spell.length <= 0) {
    add_coloured_text_line(10, 3, no_spell_to_show_str, -1);
    return 1;
  }
  char hex[SPELL_MESSAGE_MAX * 2 + 1] = "";
  for (int i = 0; i < last_spell.length; ++i) snprintf(hex + 2 * i, 3, "%02x", last_spell.bytes[i]);
  char line[sizeof(last_spell.name) + sizeof(hex) + 2];
  snprintf(line, sizeof(line), "%s %s", last_spell.name, hex);
  add_coloured_text_line(10, 3, line, -1);
  return 1;
}

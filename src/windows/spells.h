// Spells and sigils: the definitions of "./spells.xml" (or the built-in sigils without it),
// the sigils the player owns, which spells can be cast and why not, composing a spell from
// sigils into quickspell slot 0 and casting it (CAST_SIGILS), the server's spell messages, the
// ten active spell effects with their buff durations, and the last spell for the repeat key.
// The three variants of the magic window live in windows/spell_windows.h.
//
// Main thread only.
#pragma once

#include <cstdint>

struct stat_pair;

// Limits of the tables; spells.xml entries past them are logged and left out.
constexpr int SPELLS_MAX = 32;
constexpr int SIGILS_MAX = 64;
constexpr int SPELL_GROUPS_MAX = 8;
constexpr int SPELL_SIGIL_SLOTS = 6;
constexpr int SPELL_REQUIREMENTS_MAX = 14;
constexpr int SPELL_REAGENTS_MAX = 4;
constexpr int ACTIVE_SPELL_SLOTS = 10;
// Without spells.xml the built-in sigils 0-25 are used.
constexpr int BUILT_IN_SIGIL_COUNT = 26;
// A spell message: type, sigil count, the sigils; the console may pass up to this many bytes.
constexpr int SPELL_MESSAGE_MAX = 30;
constexpr uint16_t REAGENT_ANY_UID = 0xFFFF;

// Why a spell cannot be cast (spell_info::cast_flags).
constexpr int CAST_LACKS_REAGENTS = 1;
constexpr int CAST_LACKS_SIGILS = 2;
constexpr int CAST_LACKS_MANA = 4;
constexpr int CAST_LACKS_LEVELS = 8;

struct spell_info {
  int id;                // the server names spells by it
  char name[60];
  char description[120];
  int image;             // icon in the sigils texture, -1 unset
  int sigils[SPELL_SIGIL_SLOTS];  // -1 none
  int mana;
  stat_pair* requirement_stat[SPELL_REQUIREMENTS_MAX];  // null ends the list
  int requirement_level[SPELL_REQUIREMENTS_MAX];
  int reagents_id[SPELL_REAGENTS_MAX];     // item image ids; the list ends at the first negative
  uint16_t reagents_uid[SPELL_REAGENTS_MAX];  // REAGENT_ANY_UID: any item with that image
  int reagents_qty[SPELL_REAGENTS_MAX];
  int buff;        // effect id of the buff it gives, -1 none
  int cast_flags;  // CAST_LACKS_* bits
};
struct sigil_info {
  int id;
  char name[32];
  char description[64];
  int owned;  // 1 when the player has the sigil
};
struct spell_group {
  char description[120];
  int count;
  int spells[SPELLS_MAX];  // indices into spells_list, -1 none
  int x, y;                // its place in the spell list window
};
struct active_spell_slot {
  int effect;        // -1 empty
  int start;         // game clock seconds when the duration arrived
  int duration;      // seconds, 0 unknown
  uint32_t sound;    // its sound's cookie, 0 none
};

// Filled at start-up, read by the magic windows and the quick-spells bar.
extern spell_info spells_list[SPELLS_MAX];
extern int spells_count;
extern sigil_info sigils_list[SIGILS_MAX];
extern spell_group groups_list[SPELL_GROUPS_MAX];
extern int groups_count;
extern int spells_xml_loaded;  // 1 once "./spells.xml" was read
// Per run, rebuilt by the server's messages.
extern active_spell_slot active_spells[ACTIVE_SPELL_SLOTS];
extern int poison_count;
// The composed sigils (-1 empty), the selected spell (index, -1 none) and the window texts.
extern int spell_in_progress[SPELL_SIGIL_SLOTS];
extern int selected_spell;
extern char magic_help_text[256];
extern int magic_help_pinned;
extern char spell_description_text[256];
// The name of the spell last counted (the counters fill it), "" none.
extern char last_spell_name[60];
// 0 idle, 1 accepted, 2 waits for a location, 3 waits for an actor.
extern int spell_cast_state;
// The spell window opens as the mini window (0 or 1); kept by the client state.
extern int spell_window_start_mini;

// The ms clock of buff-duration requests; tests put their own in.
extern uint32_t (*spells_clock)();

// Start-up: reads "./spells.xml"; 1 when read, else 0 and the built-in sigils are used.
int read_spells_definitions();
// The reader's body over a parsed document (null: none); the fuzz target and tests use it.
int read_spells_document(void* xml_document, const char* file_name);
// The one spell record with that id, or null.
const spell_info* find_spell_by_id(int id);
// The index of the spell with that id in spells_list, -1 none.
int spell_index_by_id(int id);

// GET_YOUR_SIGILS: the sigils owned, bits 0-31 and 32-63.
void set_known_sigils(uint32_t mask0_31, uint32_t mask32_63);
// Which spells can be cast, after every inventory change, stats message and sigil list; then
// the selected spell's description is rebuilt.
void refresh_spell_cast_flags();
// The description of spell index (-1 empties it) into spell_description_text.
void update_spell_description(int index);
// The first reason by priority a spell cannot be cast ("" when it can).
const char* spell_cast_reason(int cast_flags);
// SPELL_ITEM_TEXT.
void show_spell_item_text(const char* text, int length);
// GET_ACTIVE_SPELL, GET_ACTIVE_SPELL_LIST (10 bytes, 255 empty) and REMOVE_ACTIVE_SPELL; slots
// above 9 are ignored.
void set_active_spell(int slot, int effect);
void set_active_spell_list(const uint8_t* effects);
void remove_active_spell(int slot);
int active_spell_effect(int slot);
uint32_t active_spell_sound(int slot);
// Stops each slot's sound and starts it again for the slots that hold a spell.
void restart_active_spell_sounds();
// 1 while a slot holds the poison effect (2).
int poison_effect_active();
// SPELL_CAST: a result byte, then what that result carries (length checked by the dispatcher).
void handle_spell_cast(const uint8_t* payload, int length);
// "You just got food poisoned!": one more poisoning.
void count_food_poisoning();

// Buff durations: asks for the effect's duration when the effect has a buff bit.
void request_buff_duration_for_effect(int effect);
// The next pending request (the frame's periodic tasks); an answer not come within 10 s drops
// every pending one.
void request_next_buff_duration();
// SEND_BUFF_DURATION: the duration in seconds of the buff last asked for.
void handle_buff_duration(int duration);
// The buff bit of an effect id, 0 when the effect has none. The table's last row maps -1 to
// 1024, which no request ever asks for.
int buff_bit_for_effect(int effect);
// The part of an active slot's icon to shade (0 none .. 1 whole), -1 for no shading.
float active_spell_elapsed_fraction(int slot);

// The game window's overlays of the active spells: their icons and the poison count.
void draw_active_spell_icons();
void draw_poison_count(int game_window);
// Draws icon index of the sigils texture (8 x 8) at (x, y) of size pixels; alpha test passes
// alpha above 0.05; greyed icons are shaded.
void draw_sigil_icon(int index, int x, int y, int size, int alpha_test, int greyed);
// 1 while a spell waits for a location or for an actor as its target.
int spell_awaits_location();
int spell_awaits_actor();

// Composing: copies the selected spell's sigils into spell_in_progress (1), or empties it when
// one of them is not owned (0).
int select_spell_sigils();
// Builds the CAST_SIGILS message of spell_in_progress into quickspell slot 0; the sigil count,
// or 0 (fewer than 2 sigils: the help text says so, pinned). `with_selected`: slot 0 also takes
// the selected spell's id, image and name.
int build_spell_message(int with_selected);
// Builds and sends the composed spell and keeps it as the last spell.
void cast_spell_in_progress(int with_selected);
// A new quick spell (owned by the caller) for the spell with that id, its message built from
// the spell's sigils; null for an unknown id (logged) or without memory.
struct quickspell_entry;
quickspell_entry* make_quickspell_entry(int id);
// Sends a spell message (type byte first, at most 30 bytes) and keeps it as the last spell.
void send_and_remember_spell(const uint8_t* message, int length);
// The repeat-spell key: sends the last spell again, when there is one.
void resend_last_spell();
// The last spell message kept (its length through *length).
const uint8_t* last_spell_message(int* length);
// Console "show_spell": the last spell's name and bytes, or that there is none; returns 1.
int command_show_spell(char* text, int length);
// Forgets the spells state of a run (tests): definitions, sigils, slots, last spell.
void reset_spells_state();

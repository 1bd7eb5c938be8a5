// The quick-spells bar ("Quickspell", managed window 17): up to 12 spell icons, by default a
// column on the HUD's right strip beside the quickbar, cast by a click or by "#K_SPELL1" to
// "#K_SPELL12". The table of quick spells is kept per character in "%sspells_%s.json" or the
// older "spells_%s.dat" of whole 92-byte records.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// One quick spell; written whole (92 bytes) in the record file.
struct quickspell_entry {
  char name[60];       // NUL-terminated, at most 59 characters
  uint8_t image;       // icon in the sigils texture
  uint8_t spell_id;    // 255 none
  uint8_t spell_str[30];  // CAST_SIGILS message: 39, sigil count n, n sigil ids
};
static_assert(sizeof(quickspell_entry) == 92, "the record file holds whole 92-byte entries");

constexpr int QUICKSPELLS_MAX = 12;
constexpr int QUICKSPELL_SLOTS = QUICKSPELLS_MAX + 1;
constexpr uint8_t QUICKSPELL_NO_SPELL = 255;
// The table: slot 0 the magic window's current spell, 1-12 the bar. Entries belong to it.
extern quickspell_entry* quickspells[QUICKSPELL_SLOTS];
// Slot 0, made zeroed with spell id 255 the first time it is needed.
quickspell_entry* quickspell_slot0();
// The length of an entry's spell message (sigil count + 2), 0 without one.
int quickspell_message_length(const quickspell_entry* entry);
// Frees every entry and forgets that the table was loaded (tests, the next character).
void clear_quickspells();
// 1 once the table was loaded for the character (it is saved only then).
int quickspells_loaded();

// The record file's bytes (count byte n + 1, then n records of 92 bytes; at most 12 taken):
// the bar's slots are cleared and filled from the records' spell ids. The number of spells
// placed; path names the file in the log lines.
int read_quickspell_records(const uint8_t* data, size_t size, const char* path);

// Adds slot 0 to the bar ("alert1" when it is there already; the last slot is replaced when
// the bar is full) and saves.
void add_current_spell_to_quickspells();
// Move slot i up/left or down/right, or remove it; each change saves.
void move_quickspell_up(int slot);
void move_quickspell_down(int slot);
void remove_quickspell(int slot);
// Casts the spell of slot 1-12 when it holds a message.
void cast_quickspell(int slot);
// The y below the bar in its default place (the misc window keeps clear of it).
int quickspells_bottom_y();

// The layout's numbers, for tests.
struct quickspells_metrics {
  int icon_size;   // round(20 x scale)
  int thickness;   // round(26 x scale)
  int cell_size;   // round(30 x scale)
  int default_x, default_y;
  int shown;       // cells shown
};
const quickspells_metrics& current_quickspells_metrics();
// The cell (1-12) under a point in window coordinates, -1 none.
int quickspells_slot_at(int x, int y);
// The window's id, -1 while it does not exist; forgetting it (destroyed with the HUD).
int quickspells_window_id();
void reset_quickspells_window();
// How the bar plays its sounds; tests put their own in.
extern void (*quickspells_sound)(const char* name);

// Writes and reads "vertical" and "movable" in the given client-state section; a missing key
// keeps the current value.
void save_quickspells_options(const char* section);
void load_quickspells_options(const char* section);
// The binary client state's two words: flags bit 0 vertical, bit 1 movable; position y in
// bits 16-31 and x in bits 0-15. The setter applies only while the option
// `relocate_quickspells` is on; otherwise the bar goes back to its default layout.
void get_quickspells_packed_options(uint32_t* flags, uint32_t* position);
void set_quickspells_packed_options(uint32_t flags, uint32_t position);

// The bar's direction: 1 vertical, 2 horizontal (anything else counts as horizontal).
int quickspells_direction();
// 1 when the bar has a title bar and can be dragged; never while it is not relocatable.
int quickspells_movable();

// Makes the quick-spells window (managed window 17) on first use, else brings its flags up to
// date and shows it.
void open_quickspells_window();
// Reads the character's quick spells after log-in.
void load_quickspells();
// Writes the character's quick spells once they were loaded.
void write_quickspells();
// The spell keys "#K_SPELL1" to "#K_SPELL12" of the shared hotkeys: 1 when the key was one of
// the bar's.
int quickspells_keypress(uint32_t key, uint32_t modifiers);

// The quick-spells bar.
#pragma once

#include <cstdint>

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

// The user menus window's saved state.
#pragma once

#include <cstdint>

// Writes and reads "pos_x", "pos_y", "window_used", "title_on", "border_on",
// "use_small_font", "include_datadir", "background_off" and "standard_window_position" in the
// given client-state section; a missing key keeps the current value.
void save_user_menus_options(const char* section);
void load_user_menus_options(const char* section);
// The binary client state's values: the position and one flags word, bit 0 window used,
// 1 title on, 2 border on, 3 small font, 4 include data folder, 5 background off, bits 6-8
// the standard window position (0 to 6).
void get_user_menus_packed_options(int* x, int* y, uint32_t* flags);
void set_user_menus_packed_options(int x, int y, uint32_t flags);

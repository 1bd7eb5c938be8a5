// The indicators window: small lettered lamps for states such as harvesting or poison.
#pragma once

#include <cstdint>

// Writes and reads "pos_x", "pos_y", "disabled_flags", "relocated", "background_on" and
// "border_on" in the given client-state section; a missing key keeps the current value.
void save_indicators_options(const char* section);
void load_indicators_options(const char* section);
// The same state as the two words of the binary client state: flags bits 0-23 one disabled
// bit per indicator, bit 24 relocated, bit 25 background on, bit 26 border on; position y in
// bits 16-31 and x in bits 0-15.
void get_indicators_packed_options(uint32_t* flags, uint32_t* position);
void set_indicators_position(uint32_t flags, uint32_t position);

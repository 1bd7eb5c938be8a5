// Spells and sigils.
#pragma once

void read_spells_definitions();

// The spells window opens minimised (0 or 1); kept by the client state.
extern int spell_window_start_mini;

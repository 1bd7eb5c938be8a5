// Server popups.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int serverpopup;

void init_popup_colours();

#include <cstdint>

// DISPLAY_POPUP: a popup window with a title, a text and options, built from the payload.
void popup_create_from_network(const uint8_t* payload, int length);

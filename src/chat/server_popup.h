// Server popups.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int serverpopup;

void init_popup_colours();

// Settings of the smaller character windows that are kept before their windows are built.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int achievements_ctrl_click;

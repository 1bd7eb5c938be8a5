#include "gfx/fonts.h"

int font_load_all() { return 1; }

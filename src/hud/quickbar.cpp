#include "hud/quickbar.h"

quickbar_layout_state quickbar_layout = {QUICKBAR_HORIZONTAL, 1};

#include "world/minimap.h"

minimap_state minimap_settings = {48.0f, 0};

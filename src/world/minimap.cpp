#include "world/minimap.h"

minimap_state minimap_settings = {48.0f, 0};

// The minimap window comes with the minimap code; until it exists there is nothing to load.
void load_minimap_textures() {}

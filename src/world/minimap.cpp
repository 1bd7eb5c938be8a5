#include "world/minimap.h"

#include "ui/managed_windows.h"
#include "ui/windows.h"

minimap_state minimap_settings = {48.0f, 0};
float minimap_effective_scale = 0.7f;

// The minimap window is made by the minimap code; until then an existing window is shown.
void show_minimap_window(int) {
  const int id = mwin_get_id(MW_MINIMAP);
  if (win_get(id)) win_show(id);
}

// The minimap window comes with the minimap code; until it exists there is nothing to load.
void load_minimap_textures() {}

// The minimap window: the map around the player in a disc.
#pragma once

// Kept between runs by the client state.
struct minimap_state {
  float tiles_distance;  // view radius in height-map cells; 48 at start
  int open_on_start;     // 0 or 1
};
extern minimap_state minimap_settings;

// (Re)loads the current map's picture into the minimap window; nothing while the window does
// not exist. Called by the map change.
void load_minimap_textures();

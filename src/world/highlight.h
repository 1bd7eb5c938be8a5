// Tile highlight markers: short-lived marks on height-map cells that show where a click or a
// refused action was aimed. Main thread only.
#pragma once

// Starts a marker of that type (1-5) on the cell.
void mark_tile_highlight(int x, int y, int type);

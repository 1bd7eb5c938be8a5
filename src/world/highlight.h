// Tile highlight markers: four arrow heads that close in on a clicked height-map cell and sink
// to the ground within half a second; the colour tells the kind of action. Ten slots, reused
// as markers fade. Main thread only.
#pragma once

#include <cstdint>

constexpr int TILE_HIGHLIGHT_SLOTS = 10;
constexpr int TILE_HIGHLIGHT_MS = 500;

struct tile_highlight {
  int16_t x, y;   // height-map cell
  int time_left;  // ms
  int type;       // 1 green, 2 blue, 3 red, 4 yellow, 5 orange
  int active;
};
// Per run; a marker lives TILE_HIGHLIGHT_MS.
extern tile_highlight tile_highlights[TILE_HIGHLIGHT_SLOTS];

// Starts a marker of that type (1-5) on the cell: the marker already on that cell starts
// again, else the first free slot takes it; with all ten in use nothing is shown.
void mark_tile_highlight(int x, int y, int type);

// Counts the live markers down by the time since the main loop's previous pass and draws
// them over the ground; called by the game window's scene drawing each frame.
void render_tile_highlights();

// The four arrow heads of a marker with alpha a (1 fresh, 0 gone) on cell (x, y) as flat
// polygons of four points each, at height *z: points[corner][point][x or y].
void tile_highlight_arrows(int x, int y, float a, float points[4][4][2], float* z);

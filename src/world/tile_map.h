// The terrain of the loaded map: its size, the tile map (what covers each 3x3-unit tile), the
// height map (6x6 cells of 0.5 units per tile, each a walkable level and a ground height),
// the dungeon flag and ambient colour, the ground tile textures, and the drawing of the
// ground tiles. Answers the per-cell questions the rest of the client asks every frame, the
// ground height above all. The map loader fills it and destroy_map empties it; one map at a
// time, main thread only.
#pragma once

#include <cstdint>

#include "gfx/textures.h"
#include "world/map_file.h"

struct bbox_item;

constexpr int GROUND_TILE_COUNT = 256;
// Tile numbers: 255 nothing, 1-230 ground (texture n), 0 and 231-254 water.
constexpr int TILE_NONE = 255;
constexpr int MAP_FILE_NAME_SIZE = 256;

inline bool tile_is_ground(int tile) { return tile >= 1 && tile <= 230; }
inline bool tile_is_water(int tile) { return tile == 0 || (tile >= 231 && tile <= 254); }
// Water that mirrors the scene: tiles 0, 231 and 232.
inline bool tile_is_reflecting_water(int tile) { return tile == 0 || tile == 231 || tile == 232; }

// Map state, reset by destroy_map (size 0, no arrays).
extern int map_width;   // tiles; 0 when no map is loaded
extern int map_height;  // tiles
extern uint8_t* tile_map;    // map_width * map_height bytes, index y * map_width + x
extern uint8_t* height_map;  // 6 * map_width * 6 * map_height bytes, index cy * 6 * map_width + cx
extern char current_map_file_name[MAP_FILE_NAME_SIZE];  // as passed to the loader
extern uint8_t map_is_dungeon;
extern float map_ambient[3];
// The ground texture of tile number n, n = 0 to 254; TEXTURE_NONE once cleared.
extern texture_handle ground_tile_table[GROUND_TILE_COUNT];

// Ground height at a cell given as floats (truncated toward zero): byte * 0.2 - 2.2, or for a
// byte of 0 the average of the walkable cells among the nine around it; 0.0 outside the map.
float terrain_height_at(float x, float y);
// 1 inside the map with a non-zero walkable level (low six bits of the height byte).
int cell_is_walkable(int cx, int cy);
int cell_in_map(int cx, int cy);
// Tile number (0-255) of the tile holding the cell; -1 outside the map.
int tile_at_cell(int cx, int cy);
// A cell coordinate worked out from world units (callers pass world * 2, or (world - 0.25) * 2
// for the cell whose centre that is): truncated toward zero and held within +-1e9, a NaN
// giving -1e9, so any value read from outside converts without undefined behaviour and lands
// outside every map when it is no cell.
int cell_trunc(double cells);

void clear_ground_tile_table();
// Registers "./3dobjects/tile<n>" for n = 0 to 254 as world textures; they load at first bind.
void load_ground_tile_textures();
// Frees the tile map and height map, clears the texture table and sets the size to 0 x 0.
void free_tile_map();

// Sizes the ground-tile vertex array for count tiles and readies its vertex buffer.
void reserve_ground_tile_buffer(int count);
// Draws count quads of the bound vertex array from quad first_quad on, one draw call per run of
// one texture; quad i takes the texture of items[i]'s tile number, tile 0 water_texture when
// that is given.
void draw_ground_tile_runs(const bbox_item* items, uint32_t count, uint32_t first_quad, texture_handle water_texture);
// Draws the ground tiles of the current culling view, one draw call per run of one texture.
void render_ground_tiles();
// Shutdown: the vertex array and its buffer.
void free_ground_tile_buffer();

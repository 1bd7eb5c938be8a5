/*
 * Keeps the current map's tile and height grids, answers questions about single cells and draws
 * the ground. The cell queries read the grids directly and give a fixed answer outside the map.
 * For drawing, render_ground_tiles takes the visible tiles from the current view of the box tree,
 * rebuilds the corner array when that list is marked fresh and passes it to draw_ground_tile_runs.
 * Quad k of the array must match entry k of the view's ground range, since textures come from the
 * view and positions from the array.
 */
#include "world/tile_map.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/extensions.h"
#include "gfx/video_options.h"
#include "render/bbox_tree.h"
#include "render/scene.h"

// Map state: reset by free_tile_map when a map is destroyed.
int map_width = 0;
int map_height = 0;
// Both grids are released with free, so whatever fills them must allocate with malloc or its kin.
uint8_t* tile_map = nullptr;
uint8_t* height_map = nullptr;
char current_map_file_name[MAP_FILE_NAME_SIZE] = "";
uint8_t map_is_dungeon = 0;
float map_ambient[3] = {};
texture_handle ground_tile_table[GROUND_TILE_COUNT] = {};

namespace {

// The ground-tile vertex array: lives for the whole run, freed at shutdown.
std::vector<float> ground_tile_vertices;  // 8 floats (four x, y corners) per visible tile
uint32_t ground_tile_quads = 0;           // quads filled from the current view
GLuint ground_tile_buffer = 0;            // vertex buffer name; 0 = none

// Ground height of a height byte: single-precision, as every caller compares it.
float height_of_byte(float byte) { return byte * 0.2f + -2.2f; }

bool vertex_buffers_available() {
  return gl_extension_present(arb_vertex_buffer_object) && p_glGenBuffersARB && p_glBindBufferARB &&
         p_glBufferDataARB;
}

bool multitexture_available() {
  return gl_extension_present(arb_multitexture) && p_glActiveTextureARB;
}

// Acts on the active texture unit only. The coordinates are computed from the untransformed vertex
// position, which is why the corner array carries no texture coordinates.
void object_linear_planes(const GLfloat s[4], const GLfloat t[4]) {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

void refill_ground_tile_vertices(const bbox_view& view) {
  const uint32_t start = view.start[BBOX_GROUND_TILE];
  const uint32_t stop = view.stop[BBOX_GROUND_TILE];
  ground_tile_quads = stop > start ? stop - start : 0;
  if (ground_tile_vertices.size() < ground_tile_quads * 8u) ground_tile_vertices.resize(ground_tile_quads * 8u);
  float* v = ground_tile_vertices.data();
  for (uint32_t i = start; i < stop; ++i) {
    // An id packs the tile as y * 4096 + x: 8195 is tile (3, 2), whose corner lies at (9, 6).
    const uint32_t id = view.items[i].id;
    const float x = 3.0f * static_cast<float>(id % 4096);
    const float y = 3.0f * static_cast<float>(id / 4096);
    // Counter-clockwise seen from above; render_ground_tiles culls by winding, so the order
    // matters.
    const float corners[8] = {x, y + 3, x, y, x + 3, y, x + 3, y + 3};
    for (float c : corners) *v++ = c;
  }
  if (ground_tile_buffer && vertex_buffers_available()) {
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, ground_tile_buffer);
    // 32 bytes are the 8 floats of one quad. The size comes from the quad count because the vector
    // may be longer than the current view needs.
    p_glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(ground_tile_quads) * 32,
                      ground_tile_vertices.data(), GL_DYNAMIC_DRAW_ARB);
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  }
}

texture_handle tile_texture(uint32_t tile_number) {
  return tile_number < GROUND_TILE_COUNT ? ground_tile_table[tile_number] : TEXTURE_NONE;
}

}  // namespace

int cell_in_map(int cx, int cy) {
  return cx >= 0 && cy >= 0 && cx < CELLS_PER_TILE * map_width && cy < CELLS_PER_TILE * map_height;
}

int cell_is_walkable(int cx, int cy) {
  if (!height_map || !cell_in_map(cx, cy)) return 0;
  // Only the low six bits count, so a byte of 0x40 blocks the cell just as 0 does.
  return (height_map[static_cast<size_t>(cy) * CELLS_PER_TILE * map_width + cx] & 0x3f) != 0;
}

int tile_at_cell(int cx, int cy) {
  // Negative cells must be refused before the division, which rounds towards zero and would put
  // cell -1 in tile 0.
  if (!tile_map || cx < 0 || cy < 0) return -1;
  const int tx = cx / CELLS_PER_TILE;
  const int ty = cy / CELLS_PER_TILE;
  if (tx >= map_width || ty >= map_height) return -1;
  return tile_map[static_cast<size_t>(ty) * map_width + tx];
}

int cell_trunc(double cells) {
  // Written as a negated comparison so that NaN also ends up at -1e9; both limits fit in an int.
  if (!(cells > -1e9)) cells = -1e9;
  if (cells > 1e9) cells = 1e9;
  return static_cast<int>(cells);
}

// Takes cell coordinates, not world units. A cell with byte 0 has no height of its own and gets
// the mean of its walkable neighbours: bytes 11 and 13 average 12, giving 12 * 0.2 - 2.2 = 0.2.
// With no such neighbour the result is -2.2.
float terrain_height_at(float x, float y) {
  // Compared before the conversion: a NaN or a huge value from a message or a file must
  // not reach the integer cast. Truncation makes -0.5 read cell 0.
  if (!height_map || !(x > -1.0f) || !(y > -1.0f)) return 0.0f;
  if (!(x < static_cast<float>(CELLS_PER_TILE * map_width)) || !(y < static_cast<float>(CELLS_PER_TILE * map_height)))
    return 0.0f;
  const int cx = static_cast<int>(x);
  const int cy = static_cast<int>(y);
  const int row = CELLS_PER_TILE * map_width;
  const uint8_t h = height_map[static_cast<size_t>(cy) * row + cx];
  if (h != 0) return height_of_byte(static_cast<float>(h));
  int sum = 0;
  int count = 0;
  for (int ny = cy - 1; ny <= cy + 1; ++ny)
    for (int nx = cx - 1; nx <= cx + 1; ++nx)
      if (cell_is_walkable(nx, ny)) {
        sum += height_map[static_cast<size_t>(ny) * row + nx];
        ++count;
      }
  return height_of_byte(static_cast<float>(sum) / static_cast<float>(count > 0 ? count : 1));
}

void clear_ground_tile_table() {
  for (texture_handle& t : ground_tile_table) t = TEXTURE_NONE;
}

void load_ground_tile_textures() {
  char name[128];
  // Stops one short of the table's end, so the last entry keeps the value it had.
  for (int n = 0; n < GROUND_TILE_COUNT - 1; ++n) {
    snprintf(name, sizeof(name), "./3dobjects/tile%i", n);
    ground_tile_table[n] = register_texture(name, TEXTURE_WORLD);
  }
}

void free_tile_map() {
  free(tile_map);
  tile_map = nullptr;
  clear_ground_tile_table();
  map_width = 0;
  map_height = 0;
  free(height_map);
  height_map = nullptr;
}

void reserve_ground_tile_buffer(int count) {
  ground_tile_vertices.resize(static_cast<size_t>(count > 0 ? count : 0) * 8);
  // Nothing is drawn after this until a fresh view refills the array.
  ground_tile_quads = 0;
  if (!vertex_buffers_available()) return;
  if (!ground_tile_buffer) {
    // The first call only creates the name; storage arrives with the next refill. Later calls
    // empty the existing buffer instead.
    p_glGenBuffersARB(1, &ground_tile_buffer);
    return;
  }
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, ground_tile_buffer);
  p_glBufferDataARB(GL_ARRAY_BUFFER_ARB, 0, nullptr, GL_DYNAMIC_DRAW_ARB);
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void free_ground_tile_buffer() {
  if (ground_tile_buffer && p_glDeleteBuffersARB) p_glDeleteBuffersARB(1, &ground_tile_buffer);
  ground_tile_buffer = 0;
  // Swapping with an empty vector gives the memory back, which clear would not do.
  std::vector<float>().swap(ground_tile_vertices);
  ground_tile_quads = 0;
}

// Draws neighbouring quads of equal texture in one call, so the vertex pointer must be set
// beforehand. For textures A, A, B with first_quad 0 it draws vertices 0 to 7, then 8 to 11. Tile
// 0 takes water_texture when one is given.
void draw_ground_tile_runs(const bbox_item* items, uint32_t count, uint32_t first_quad, texture_handle water_texture) {
  if (count == 0) return;
  const auto texture_of = [&](uint32_t i) {
    return items[i].sort_key == 0 && water_texture != TEXTURE_NONE ? water_texture : tile_texture(items[i].sort_key);
  };
  texture_handle current = texture_of(0);
  bind_texture_handle(current);
  uint32_t run_start = 0;
  for (uint32_t i = 1; i < count; ++i) {
    const texture_handle next = texture_of(i);
    if (next == current) continue;
    glDrawArrays(GL_QUADS, static_cast<GLint>((first_quad + run_start) * 4), static_cast<GLsizei>((i - run_start) * 4));
    current = next;
    bind_texture_handle(current);
    run_start = i;
  }
  // The loop draws a run only when the texture changes, so the last one is still pending here.
  glDrawArrays(GL_QUADS, static_cast<GLint>((first_quad + run_start) * 4), static_cast<GLsizei>((count - run_start) * 4));
}

void render_ground_tiles() {
  if (!main_bbox_tree) return;
  bbox_view& view = main_bbox_tree->views[main_bbox_tree->current_view];
  glEnable(GL_CULL_FACE);
  if (view.fresh[BBOX_GROUND_TILE] & 1) {
    view.fresh[BBOX_GROUND_TILE] &= ~1u;
    refill_ground_tile_vertices(view);
  }

  const bool outdoor = !map_is_dungeon;
  const bool detail_wanted = outdoor && multitexture_available() && (clouds_shadows || use_shadow_mapping);
  glEnable(GL_TEXTURE_2D);
  if (detail_wanted) {
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    if (clouds_shadows) {
      glEnable(GL_TEXTURE_2D);
      bind_texture_handle(ground_detail_texture);
    }
    // The detail texture spans 12 units, shifted to line up with the objects' own planes.
    const GLfloat s[4] = {1.0f / 12, 0, 0, -8};
    const GLfloat t[4] = {0, 1.0f / 12, 0, -3};
    object_linear_planes(s, t);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
  }
  // One tile texture covers one 3-unit tile.
  const GLfloat s[4] = {1.0f / 3, 0, 0, 0};
  const GLfloat t[4] = {0, 1.0f / 3, 0, 0};
  object_linear_planes(s, t);

  glPushMatrix();
  // Just under objects that stand at z 0, so their bases do not fight the ground.
  glTranslatef(0, 0, -0.001f);
  glEnableClientState(GL_VERTEX_ARRAY);
  const bool from_buffer = use_vertex_buffers && ground_tile_buffer && vertex_buffers_available();
  if (from_buffer) {
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, ground_tile_buffer);
    // With a buffer bound, the null pointer means offset 0 in that buffer.
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
  } else {
    glVertexPointer(2, GL_FLOAT, 0, ground_tile_vertices.data());
  }

  const uint32_t start = view.start[BBOX_GROUND_TILE];
  const uint32_t listed = view.stop[BBOX_GROUND_TILE] - start;
  // The smaller count keeps the draw within both the filled corners and the view's list.
  const uint32_t quads = ground_tile_quads < listed ? ground_tile_quads : listed;
  draw_ground_tile_runs(view.items + start, quads, 0, TEXTURE_NONE);

  glDisable(GL_CULL_FACE);
  // Left bound, the buffer would turn later client array pointers into offsets.
  if (from_buffer) p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopMatrix();
  if (detail_wanted) {
    // Coordinate generation is switched per unit, so the detail unit needs its own clean-up before
    // the base unit is active again.
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    if (clouds_shadows) glDisable(GL_TEXTURE_2D);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
  }
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

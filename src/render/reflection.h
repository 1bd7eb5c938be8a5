// Water and its reflection: the reflection target (a frame buffer with a colour texture the
// size of the window), the water mesh built from the current culling view (plain water tiles
// first, then reflecting ones) with its vertex buffer and vertex array, and the pass that
// draws the mirrored sky and scene under the reflecting tiles. The surface itself is drawn by
// render/water. Main thread only.
#pragma once

#include <GL/gl.h>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int show_reflection;

extern int use_frame_buffer;  // the `use_frame_buffer` option

// The height of every water tile.
constexpr float water_depth_offset = -0.25f;

// The reflection target: made at start-up and after window or option changes, freed at exit.
extern GLuint reflection_frame_buffer;
extern GLuint reflection_depth_buffer;
extern GLuint reflection_texture;
extern int reflection_width;   // pixels, 0 without a target
extern int reflection_height;  // pixels
// 1 when the last target made is complete; an incomplete one is never drawn into.
extern int reflection_target_complete;
// 1 when frame-buffer textures come out upside down on this driver (the start-up probe).
extern int reflection_flip;
// The projective texture matrix mapping the water onto the reflection (column-major), stored
// per frame by prepare_reflection_target.
extern float reflection_texgen_planes[16];

// Width and height limited to the render-buffer limit and rounded up to powers of two where
// the driver needs it; replaces the old target with a new one.
void rebuild_reflection_target(int width, int height);
// Renders a point into a 1 x 2 target and reads it back to learn whether targets are flipped.
void probe_reflection_fbo_orientation();
void free_reflection_framebuffer();

// The water mesh: 8 floats (four x, y corners) per visible water tile, plain tiles first.
// Room follows the map (reserve_water_mesh); content follows the current view.
extern float* water_mesh;
extern int water_mesh_capacity;     // tiles
extern int water_plain_tile_count;  // tiles of the mesh that do not reflect
extern int water_tile_count;        // all tiles of the mesh
// The mesh's buffer object and, with the newer shaders, its vertex array; 0 = none.
extern GLuint water_mesh_buffer;
extern GLuint water_vertex_array;
// Makes room in the water mesh for the map's water tiles (tile numbers 0 and 231-254); a
// failed allocation keeps the old room and is logged.
void reserve_water_mesh(int tiles);
// Rebuilds the mesh when the current view's water ranges are fresh, clearing their bits.
void build_water_mesh();
// Shutdown: the mesh, its buffer and its vertex array.
void free_water_mesh();

// 1 when the frame-buffer reflection applies: the options ask for it and the target is complete.
int frame_buffer_reflection();
// Per frame, before the reflection: the texture matrix, the cleared target (or the base colour
// under the reflecting tiles without one).
void prepare_reflection_target();
// The mirrored sky (and, with far_reflection_plane above 0, the scene) under reflecting water.
void render_water_reflection();
// The character-creation screen: the target prepared and, without a drawn sky, filled with
// the sky gradient of the time of day.
void fill_reflection_with_sky_gradient();
// The water's base colour: the sky's colour, or the dungeon's water colour.
const float* water_base_colour();
// Draws quads [first, first + count) of the mesh with the vertex array set here.
void draw_water_mesh_quads(int first, int count);

// The water reflection frame buffer.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int show_reflection;

extern int use_frame_buffer;  // the `use_frame_buffer` option

void rebuild_reflection_target(int width, int height);
void probe_reflection_fbo_orientation();
void free_reflection_framebuffer();

// The water mesh: 8 floats (four x, y corners) per visible water tile.
extern float* water_mesh;
extern int water_mesh_capacity;  // tiles
// Makes room in the water mesh for the map's water tiles (tile numbers 0 and 231-254).
void reserve_water_mesh(int tiles);

// The reflection of the scene in reflecting water; it comes with the water code.
void prepare_reflection_target();
void render_water_reflection();

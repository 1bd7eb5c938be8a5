#include "render/reflection.h"

#include <cstdlib>

int show_reflection = 1;

int use_frame_buffer = 0;

void rebuild_reflection_target(int width, int height) {
  (void)width;
  (void)height;
}
void probe_reflection_fbo_orientation() {}
void free_reflection_framebuffer() {}

float* water_mesh = nullptr;
int water_mesh_capacity = 0;

void reserve_water_mesh(int tiles) {
  if (tiles <= water_mesh_capacity) return;
  water_mesh = static_cast<float*>(realloc(water_mesh, static_cast<size_t>(tiles) * 8 * sizeof(float)));
  water_mesh_capacity = tiles;
}

void prepare_reflection_target() {}
void render_water_reflection() {}

#include "render/reflection.h"

int show_reflection = 1;

int use_frame_buffer = 0;

void rebuild_reflection_target(int width, int height) {
  (void)width;
  (void)height;
}
void probe_reflection_fbo_orientation() {}
void free_reflection_framebuffer() {}

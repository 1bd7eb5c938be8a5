// The water reflection frame buffer.
#pragma once

extern int use_frame_buffer;  // the `use_frame_buffer` option

void rebuild_reflection_target(int width, int height);
void probe_reflection_fbo_orientation();
void free_reflection_framebuffer();

// Small services that several modules share: the PNG screenshot, the mouse ray and its box
// test, file helpers that log their failures, circle-arc vertices for 2D drawing, a
// case-insensitive compare at a buffer offset, and the glow colour table. Main thread only,
// except the file helpers and write_png_rw, which any thread may call.
#pragma once

#include "config/translations.h"

#include <SDL.h>
#include <zlib.h>

#include <cstddef>
#include <cstdio>

// The ray from the eye through the mouse pointer, refreshed during the selection pass.
struct mouse_ray_record {
  float origin[3];
  float direction[3];  // unit length
  float length;        // from the near to the far clipping plane
};

// An axis-aligned box: minimum x, y, z then maximum x, y, z.
struct box_bounds {
  float min_x, min_y, min_z;
  float max_x, max_y, max_z;
};

extern mouse_ray_record mouse_ray;
// Set by the scene while its colour-pick selection pass runs.
extern int selection_pass_active;
// Glow colours by glow kind 0-4, RGB; filled by build_glow_table at start-up.
extern float glow_colour_table[5][3];

// Saves the frame as "screenshots/ovscreen%03d.png" (first free number) in the per-server
// configuration folder, or "ovscreen.png" once all 999 are taken.
void save_screenshot_png();

void refresh_mouse_ray();
// Unprojects the mouse position at depth 0 and 1 with the current GL matrices.
void compute_mouse_ray(mouse_ray_record* ray);
// 1 when the ray may meet the box (the test is conservative), else 0.
int ray_hits_box(const mouse_ray_record& ray, box_bounds box);
int mouse_ray_hits_box(box_bounds box);

// 1 exists, 0 missing, -1 after logging any other failure.
int path_exists_on_disk(const char* path);
// Bytes, or -1 when the file cannot be examined.
long long file_size_on_disk(const char* path);
// fopen that logs a failure with the path and the system's reason.
FILE* fopen_logged(const char* path, const char* mode);
// Opens path + ".gz", else the path itself (zlib reads plain files too); logs when both fail.
gzFile gzopen_either(const char* path, const char* mode);

// Calls emit for each vertex of the arc around the circle whose bounding square starts at
// (left, top): angles from start, by step degrees, up to but not including end. A radius of 0
// gives the single vertex (left, top); a step of 0 gives nothing.
void for_each_arc_vertex(float left, float top, float radius, float step, float start, float end,
                         void (*emit)(float x, float y, void* context), void* context);
// The same as GL vertices of the current primitive.
void emit_arc_vertices(float left, float top, float radius, float step, float start, float end);

// strncasecmp of text against the buffer at offset (negative: from the end); -1 when the
// position is before the buffer or the text would run past its end.
int compare_nocase_at(const char* buffer, int buffer_length, int offset, const char* text, int text_length);

void build_glow_table();

// Writes the surface as a PNG through the stream: 0, or -1 with SDL's error text set.
int write_png_rw(SDL_Surface* surface, SDL_RWops* writer);

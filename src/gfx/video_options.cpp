/*
 * Sets the options' starting values and turns each video mode row into a text label offered as a
 * choice.
 */
#include "gfx/video_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/options.h"

int disable_auto_highdpi_scale = 0;
int use_vertex_buffers = 0;
int video_info_sent = 0;
int use_draw_range_elements = 1;
int poor_man = 0;

void add_video_mode_choices() {
  for (video_mode_entry& row : video_modes) {
    char name[100];
    snprintf(name, sizeof(name), "%dx%dx%d", row.width, row.height, row.bpp);
    // The row owns its label, so the previous one goes before the replacement.
    free(row.label);
    row.label = strdup(name);
    append_option_choice("video_mode", row.label, nullptr, 0);
  }
}

#include "gfx/video_options.h"

#include <cstdio>

#include "config/options.h"

int disable_focus_clickthrough = 0;
int disable_auto_highdpi_scale = 0;
int full_screen = 0;
int video_mode = 4;
int video_width = 640;
int video_height = 480;
int enable_screensaver = 0;
float gamma_setting = 1.0f;
int disable_gamma_adjust = 0;
int use_vertex_buffers = 0;
int video_info_sent = 0;
int use_draw_range_elements = 1;
int poor_man = 0;

namespace {

// The sizes of the video modes, in mode order; each size comes as a 16-bit and a 32-bit mode.
const struct {
  int width, height;
} mode_sizes[VIDEO_MODE_COUNT / 2] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 1024}, {1600, 1200},
    {1280, 800},  {1440, 900},  {1680, 1050}, {1400, 1050}, {800, 480},   {1920, 1200},
    {1024, 600},  {1920, 1080}, {1366, 768},  {2560, 1440}, {3840, 2160},
};

// The choice labels; the table does not own its texts, so they live here for the whole run.
char mode_names[VIDEO_MODE_COUNT][100];

}  // namespace

void add_video_mode_choices() {
  for (int row = 0; row < VIDEO_MODE_COUNT; ++row) {
    snprintf(mode_names[row], sizeof(mode_names[row]), "%dx%dx%d", mode_sizes[row / 2].width,
             mode_sizes[row / 2].height, row % 2 ? 32 : 16);
    append_option_choice("video_mode", mode_names[row], nullptr, 0);
  }
}

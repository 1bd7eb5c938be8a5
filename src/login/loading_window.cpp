#include "login/loading_window.h"

#include "engine/logging.h"

// Per run: the progress of the loading window, in percent.
static float loading_progress = 0;

int take_snapshot(int width, int height, int flags) {
  (void)width;
  (void)height;
  (void)flags;
  return -1;
}
void advance_loading_progress(const char* text, float increment) {
  loading_progress += increment;
  if (loading_progress > 100) {
    LOG_WARNING("Loading window progress > 100%%! (%g)", static_cast<double>(loading_progress));
    loading_progress = 100;
  }
  LOG_DEBUG("%s (%g%%)", text, static_cast<double>(loading_progress));
}
void close_loading_window() { loading_progress = 0; }

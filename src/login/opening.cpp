#include "login/opening.h"

int opening_root_window_id = -1;

int build_opening_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}

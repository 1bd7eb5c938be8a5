#include "gfx/two_d.h"

void destroy_all_root_windows() {}
void rescale_root_windows(int old_width, int new_width, int old_height, int new_height) {
  (void)old_width;
  (void)new_width;
  (void)old_height;
  (void)new_height;
}

#include "login/opening.h"

int build_opening_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}

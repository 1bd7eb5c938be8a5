// 2D mode and the root windows.
#pragma once

void destroy_all_root_windows();
void rescale_root_windows(int old_width, int new_width, int old_height, int new_height);

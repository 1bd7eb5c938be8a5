// 2D mode and the root windows.
#pragma once

void destroy_all_root_windows();
void rescale_root_windows(int old_width, int new_width, int old_height, int new_height);

// Enters 2D drawing over a drawable of that size: origin at the top left, y downwards, one
// unit a pixel, lighting, depth test and fog off.
void push_2d_mode_sized(int width, int height);
void push_2d_mode();
// Leaves it again, with the 3D viewport beside the HUD strips.
void pop_2d_mode();

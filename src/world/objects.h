// 2D and 3D object instances and the cached 3D object files.
#pragma once

#include <cstddef>

void destroy_all_2d_objects();
void destroy_all_2d_object_defs();
void destroy_all_3d_objects();
// Shrink callback of the O3d cache: frees the buffers of a loaded 3D object file.
size_t o3d_free_buffers(void* object);
// Free callback of the O3d cache at shutdown.
void o3d_free_object(void* object);

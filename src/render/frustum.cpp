#include "render/frustum.h"

#include <cstdlib>

frustum_plane* water_tile_planes = nullptr;
int water_tile_plane_capacity = 0;

void reserve_water_tile_planes(int n) {
  if (n < 0) n = 0;
  water_tile_planes =
      static_cast<frustum_plane*>(realloc(water_tile_planes, static_cast<size_t>(n) * 4 * sizeof(frustum_plane)));
  water_tile_plane_capacity = n;
}

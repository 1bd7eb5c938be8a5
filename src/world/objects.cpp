#include "world/objects.h"

void destroy_all_2d_objects() {}
void destroy_all_2d_object_defs() {}
void destroy_all_3d_objects() {}
size_t o3d_free_buffers(void* object) {
  (void)object;
  return 0;
}
void o3d_free_object(void* object) { (void)object; }

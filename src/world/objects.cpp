#include "world/objects.h"

void destroy_all_2d_objects() {}
void destroy_all_2d_object_defs() {}
void destroy_all_3d_objects() {}
size_t o3d_free_buffers(void* object) {
  (void)object;
  return 0;
}
void o3d_free_object(void* object) { (void)object; }

// The object tables come with the 3D- and 2D-object issues.
void add_3d_objects_from_server(int, const uint8_t*, int) {}
void remove_3d_object_by_server(int) {}
void set_3d_objects_shown(int, const uint8_t*, int) {}
void set_3d_objects_state(int, const uint8_t*, int) {}
void set_2d_objects_shown(int, const uint8_t*, int) {}
void set_2d_objects_state(int, const uint8_t*, int) {}

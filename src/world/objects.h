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

#include <cstdint>

// GET_3D_OBJ_LIST and GET_3D_OBJ: count records of {x u16, y u16, rotations (6 bytes),
// object id u16, NUL-terminated file name} within length bytes.
void add_3d_objects_from_server(int count, const uint8_t* records, int length);
void remove_3d_object_by_server(int id);
// MAP_SET_OBJECTS and MAP_STATE_OBJECTS: the value for the listed object ids (i32 each;
// fewer than 4 bytes means every object).
void set_3d_objects_shown(int value, const uint8_t* ids, int length);
void set_3d_objects_state(int value, const uint8_t* ids, int length);
void set_2d_objects_shown(int value, const uint8_t* ids, int length);
void set_2d_objects_state(int value, const uint8_t* ids, int length);

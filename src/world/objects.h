// 2D and 3D object instances. Instances live in two tables of 15000 slots indexed by object
// id; a map's objects take the index of their entry in the map file, the server adds, removes,
// hides and shows more. A 3D object shares the model of its file through the O3d cache, and
// each material of it is one item of the culling tree, drawn in four passes by kind. Main
// thread only.
//
// 2D objects (objects_2d.cpp) are textured quads: ground decals, fences and plants that face
// the camera. Each names a small key-value definition file (".2d") read once into the
// definition cache, which keeps up to 1000 of them sorted by name until shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/textures.h"
#include "world/o3d_models.h"

constexpr int MAX_OBJECTS_3D = 15000;
constexpr int MAX_OBJECTS_2D = 15000;
constexpr int OBJECT3D_NAME_SIZE = 80;

// Kinds of a 3D object, from its base name.
enum object3d_kind : uint8_t {
  OBJECT3D_ENTERABLE = 1,    // in the enterable list
  OBJECT3D_HARVESTABLE = 2,  // in the harvestable list
  OBJECT3D_BAG = 4,          // "bag1.o3d"
  OBJECT3D_BRANCH = 8,       // "branch1.o3d"
};

struct object3d_instance {
  char file_name[OBJECT3D_NAME_SIZE];  // lower-cased
  int id;
  float x, y, z;                       // world units
  float rot_x, rot_y, rot_z;           // degrees
  float matrix[16];  // column-major translate(x, y, z) * rotate z * rotate x * rotate y
  uint8_t self_lit;
  uint8_t blended;
  uint8_t display;  // 1 when created; 0 hidden
  uint8_t state;
  float r, g, b;    // colour of a self-lit object
  o3d_model* model;  // owned by the O3d cache (or by this object alone when the cache lacks it)
  int last_drawn;    // loop_time_ms of the last draw
  uint8_t kind_flags;  // object3d_kind bits
  float detail_s[4];  // detail-texture planes
  float detail_t[4];
  uint16_t cluster;
};

constexpr int MAX_OBJECT2D_DEFS = 1000;
constexpr int OBJECT2D_NAME_SIZE = 128;
// Keys and values of a definition file are read up to this many characters.
constexpr int OBJECT2D_WORD_SIZE = 255;

// Kinds of a 2D object, by the first letter of its definition's "type".
enum object2d_kind : int {
  OBJECT2D_OTHER = -1,  // spans upwards like a fence, without the fence's turn
  OBJECT2D_GROUND = 0,
  OBJECT2D_PLANT = 1,
  OBJECT2D_FENCE = 2,
};

// A 2D object definition file, shared through the definition cache.
struct object2d_definition {
  char file_name[OBJECT2D_NAME_SIZE];  // the lower-cased name it was asked for by
  float u_start, u_end, v_start, v_end;  // texture coordinates of the shown rectangle
  float x_size, y_size;                  // world units, both above 0
  float alpha_test;                      // threshold, 0 for none
  int kind;                              // object2d_kind, 0 when the file names none
  texture_handle texture;
};

struct object2d_instance {
  float x, y, z;
  float rot_x, rot_y, rot_z;  // degrees
  float matrix[16];           // translate(x, y, 0) * rotate z * rotate x * rotate y
  uint8_t display;
  uint8_t state;
  object2d_definition* definition;
  uint16_t cluster;
  uint8_t owns_definition;  // 1: read while the cache was full, freed with the object
};

// The definition cache, sorted by file name (strcmp); the first object2d_def_count are used.
extern object2d_definition* object2d_def_cache[MAX_OBJECT2D_DEFS];
extern int object2d_def_count;

extern object3d_instance* object3d_table[MAX_OBJECTS_3D];
// One above the highest id handed out since the table was last emptied.
extern int next_object3d_id;
extern object2d_instance* object2d_table[MAX_OBJECTS_2D];

// Creates a 3D object in slot id with the model of its file (or, when that cannot be read,
// of "./3dobjects/badobject.o3d"); each material becomes a culling item, in the map loader's
// list while a map loads unless dynamic, else in the tree. -1 (logged) for an id of 15000 or
// more, an occupied slot or no model at all; the next id then stays as it was.
int add_3d_object_at_id(int id, const char* file_name, int self_lit, int blended, int dynamic, const float position[3],
                        const float rotation[3], const float colour[3]);
// The same at the next id when that slot is free, else at the lowest free one; -1 when full.
int add_3d_object(const char* file_name, int self_lit, int blended, int dynamic, const float position[3],
                  const float rotation[3], const float colour[3]);
// Moves the next id on by one: a map placeholder keeps its id taken.
void skip_object3d_id();
// The eight corners of a box transformed by a column-major matrix, and the axis-aligned box
// of the results (min x, y, z, max x, y, z).
void transform_box(const float matrix[16], const float min[3], const float max[3], float out[6]);

// Empties the table (a model that is not in the O3d cache goes with its object) and resets
// the next id.
void destroy_all_3d_objects();
// Removes the object and its culling items; the model stays in the cache. Ids outside the
// table and empty slots are ignored. The next id comes down past the empty slots below it
// when this was the highest.
void remove_3d_object(int id);

// Server messages. records/ids point at the frame's bytes after the fields the dispatcher
// reads itself, length is how many bytes follow there.
// GET_3D_OBJ_LIST and GET_3D_OBJ: count records of x, y (cells), three rotations (whole
// degrees about x, y and z), the id (all uint16) and a NUL-terminated file name inside the
// "3dobjects" folder; each becomes a dynamic object on the ground.
void add_3d_objects_from_server(int count, const uint8_t* records, int length);
// REMOVE_3D_OBJ.
void remove_3d_object_by_server(int id);
// MAP_SET_OBJECTS and MAP_STATE_OBJECTS of kind 1: ids is a list of int32 ids; each listed id
// below the next id whose object exists gets the value as its display flag (or state). A
// list shorter than one id means every object below the next id.
void set_3d_objects_shown(int value, const uint8_t* ids, int length);
void set_3d_objects_state(int value, const uint8_t* ids, int length);
// The same of kind 0 for the 2D objects, over the whole table.
void set_2d_objects_shown(int value, const uint8_t* ids, int length);
void set_2d_objects_state(int value, const uint8_t* ids, int length);

// The first shown object, in id order, lying strictly within 0.5 of x and of y; null for none.
object3d_instance* find_shown_3d_object_near(float x, float y);

// The four drawing passes of the scene, over the visible items of the culling tree's current
// view: opaque (types 16, 17, 12, 13), ground (10, 11), alpha-tested (14, 15) and blended
// (4, 5, 2, 3, 8, 9, 6, 7, added onto what is there).
void draw_opaque_3d_pass();
void draw_ground_3d_pass();
void draw_alpha_tested_3d_pass();
void draw_blended_3d_pass();
// The visible items of one type; the shadow and selection passes use these too.
void draw_3d_objects_of_type(int type);
// Some types of the current view in the state a pass sets around them (the vertex array, the
// cloud shadows on their unit), with back faces culled when cull_faces is set and the colour
// material on or off as asked: the shadows' passes around their darkening.
void draw_3d_types_as_pass(const int* types, int count, int cull_faces, int colour_material);
// One material of an object, reading a stripped model again first: with lit the model's
// normals (and vertex colours), with textured its texture, with detail the ground's detail
// planes on texture unit 1. Nothing for a material the model does not have.
void draw_3d_object_material(object3d_instance* object, int material, int lit, int textured, int detail);
// Unbinds what the material draws left bound.
void end_3d_object_drawing();

// translate(x, y, z) * rotate z * rotate x * rotate y, angles in degrees, column-major.
void object_placement_matrix(float x, float y, float z, float rx, float ry, float rz, float out[16]);

// Creates a 2D object of the definition file in slot id, or the first free slot when that one
// is taken, with its culling item (in the map loader's list while a map loads unless
// dynamic); the id, or -1 (logged) when the table is full or the definition cannot be had.
int add_2d_object(int id, const char* file_name, int dynamic, float x, float y, float z, float rot_x, float rot_y,
                  float rot_z);
// 1 and the object's world box; 0 for no such object or no definition.
int get_2d_object_bbox(int id, float out[6]);
// Removes the object and its culling item; ids outside the table and empty slots are ignored.
void remove_2d_object(int id);
// The definition of the first shown ground-kind object, in id order, lying strictly within
// 0.5 of x and of y; null for none.
const object2d_definition* find_shown_ground_2d_object_near(float x, float y);
// The map change and shutdown: every object goes (definitions stay in the cache).
void destroy_all_2d_objects();
// Shutdown: empties the definition cache.
void destroy_all_2d_object_defs();
// Reads a definition file's bytes into *def (all but the file name and the texture handle)
// and its "texture" value into texture_name: 1, or 0 (logged with the path) when the file
// gives no positive texture size or quad size. No file access, no cache: the fuzz target's
// entry.
int read_object2d_def_data(const char* data, size_t size, const char* path, object2d_definition* def,
                           char texture_name[OBJECT2D_WORD_SIZE]);

// Draws the 2D objects of the current culling view: those without a threshold of their own
// at alpha 0.18, then the others each at its own.
void draw_visible_2d_objects();

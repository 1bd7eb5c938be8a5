// The cal3d model of each actor and what hardware skinning keeps beside it: model creation
// and release with the worn-mesh map as the model's user data, the model's bounding box
// after every animation step, the bone matrices of the hardware meshes an actor wears, the
// per-type buffers and the skinning programs that draw from them.
// Main thread; the caller holds the actor registry lock for anything touching an actor.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CalCoreModel;
struct actor_definition;
class CalModel;
struct actor_record;

// One hardware mesh an actor wears, with the bone matrices its program reads (three rows of
// four floats per bone).
struct worn_hardware_mesh {
  int hardware_mesh_index;
  int mesh_id;
  int row_count;  // max_bones_per_mesh x 3
  std::vector<float> bone_matrices;  // row_count x 4
};
using worn_mesh_map = std::map<int, worn_hardware_mesh>;  // by hardware mesh index

// A model of the core model with an empty worn-mesh map as its user data; null (logged) for
// a core model without skeleton, which could not animate or draw.
CalModel* cal_model_new(CalCoreModel* core_model);
// Frees the worn-mesh map and the model; null is ignored.
void cal_model_free(CalModel* model);
// The worn-mesh map of a model made by cal_model_new; null for null.
worn_mesh_map* cal_model_worn_meshes(CalModel* model);

// The model's box from the skeleton's bone box, widened on each axis by
// max(0.1, extent x 0.25 - 0.25) to both sides. Nothing without a model.
void update_actor_bounding_box(actor_record* actor);
// Recomputes the bone matrices of every worn hardware mesh after a model update.
void set_transformation_buffers(actor_record* actor);

// ---- hardware skinning (actor_programs.cpp and this file) ----

constexpr int ACTOR_PROGRAM_COUNT = 5;
// Scratch sizes of a type's hardware model: a type whose meshes need more is drawn by
// software skinning.
constexpr int HARDWARE_SCRATCH_VERTICES = 32768;
constexpr int HARDWARE_SCRATCH_INDICES = 196608;
// Bytes of one vertex in a type's vertex buffer: position, four weight bytes, normal, four
// bone-row bytes, texture coordinate.
constexpr int HARDWARE_VERTEX_BYTES = 40;

// Bone matrices one program can hold, set when the programs load; 0 while none is loaded.
extern int max_bones_per_mesh;
// 1 while the pass's program lights the vertices; the normals are fed only then.
extern int actor_lighting_on;
// The actor type whose buffers are bound, -1 when none.
extern int last_bound_actor_type;

// The bones a program can hold with that many native and local parameters: the rows left
// beside the 43 other parameters, three a bone; 0 below 17 bones.
int actor_program_bone_limit(int native_parameters, int local_parameters);
// The program text with its first "%d" replaced by bones x 3 and its second by bones x 3 - 1;
// false (out untouched) when it lacks either marker. Nothing else of the text is read as a
// format.
bool substitute_bone_markers(const std::string& text, int bones, std::string* out);
// 1 while the skinning programs are loaded (the option's change handler loads them).
int actor_animation_programs_loaded();
// The GL id of program 0-4, 0 when not loaded.
uint32_t actor_program_id(int index);
// The program a pass draws with (0 plain, 1 reflection, 2 shadow depth, 3 shadowed, others
// the plain one) and, for passes 0-3, whether it lights the vertices.
int actor_program_for_pass(int pass, int ghost, int* lighting);
// Before and after the actors of a scene pass (4 is colour picking): selects the program of
// the pass, or its ghost variant. Nothing while no program is loaded.
void set_actor_animation_program(int pass, int ghost);
void stop_actor_animation_program();

// Builds the hardware model and the vertex and index buffers of a definition with a core
// model, for skinning on the graphics card; called by the definition reader while hardware
// skinning is on. A type whose meshes pass the scratch sizes keeps no hardware model (logged)
// and its actors are drawn by software skinning.
void build_actor_type_hardware_model(actor_definition* definition);
// The same within other scratch sizes; 1 when the type got its buffers.
int build_actor_hardware_buffers_within(actor_definition* definition, int vertex_limit, int index_limit);
// Deletes the type's buffers and hardware model.
void free_actor_type_hardware_model(actor_definition* definition);

// Attaches a core mesh to the actor's model (a mesh id below 0 or outside the core model is
// ignored) and, for a type with a hardware model, records the hardware meshes it brings with
// their bone matrices; a hardware mesh already worn keeps its entry.
void model_attach_mesh(actor_record* actor, int mesh_id);
// Detaches the mesh and forgets every worn hardware mesh that belongs to it.
void model_detach_mesh(actor_record* actor, int mesh_id);

// Draws one actor with the skinning program around the current GL position, binding the
// type's buffers only when the type differs from the last drawn. A type that has no hardware
// model (one read while skinning was off, or past the scratch sizes) is drawn by the software
// path with the program paused.
void cal_render_actor_shader(actor_record* actor, int normals, int texcoords, int colour);

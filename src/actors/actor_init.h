// The cal3d model of each actor and what hardware skinning keeps beside it: model creation
// and release with the worn-mesh map as the model's user data, the model's bounding box
// after every animation step, and the bone matrices of the hardware meshes an actor wears.
// Main thread; the caller holds the actor registry lock for anything touching an actor.
#pragma once

#include <map>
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

// Builds the hardware model and GL buffers of a definition for skinning on the graphics card;
// called by the definition reader for each definition while hardware skinning is on. Until the
// vertex programs are there the definition keeps no hardware model, and its actors are drawn
// by software skinning.
void build_actor_type_hardware_model(actor_definition* definition);

// Attaches a core mesh to the actor's model (a mesh id below 0 or outside the core model is
// ignored) and, for a type with a hardware model, records the hardware meshes it brings.
void model_attach_mesh(actor_record* actor, int mesh_id);
// Detaches the mesh and forgets every worn hardware mesh that belongs to it.
void model_detach_mesh(actor_record* actor, int mesh_id);

// 1 while the skinning programs are loaded. They are loaded by the hardware skinning code
// when the option is switched on; until then every actor goes by the software path.
int actor_animation_programs_loaded();
// Before and after the actors of a scene pass (0 plain, 1 reflection, 2 shadow depth, 3
// shadowed, 4 colour picking): selects the program of the pass, or its ghost variant.
// Nothing while no program is loaded.
void set_actor_animation_program(int pass, int ghost);
void stop_actor_animation_program();
// Draws one actor with the skinning program around the current GL position. A type that has
// no hardware model (every type read while the programs were not loaded) is drawn by the
// software path instead.
void cal_render_actor_shader(actor_record* actor, int normals, int texcoords, int colour);

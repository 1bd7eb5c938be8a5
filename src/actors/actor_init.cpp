#include "actors/actor_init.h"

#include <algorithm>

#include <cal3d/cal3d.h>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "engine/logging.h"

CalModel* cal_model_new(CalCoreModel* core_model) {
  if (!core_model) return nullptr;
  // cal3d builds the model's skeleton from the core skeleton without looking; a definition
  // whose skeleton failed to load leaves its actors without a model instead.
  if (!core_model->getCoreSkeleton()) {
    LOG_ERROR("No model for a core model without skeleton");
    return nullptr;
  }
  CalModel* model = new CalModel(core_model);
  model->setUserData(new worn_mesh_map());
  return model;
}

worn_mesh_map* cal_model_worn_meshes(CalModel* model) {
  return model ? static_cast<worn_mesh_map*>(model->getUserData()) : nullptr;
}

void cal_model_free(CalModel* model) {
  if (!model) return;
  delete cal_model_worn_meshes(model);
  model->setUserData(nullptr);
  delete model;
}

void update_actor_bounding_box(actor_record* actor) {
  if (!actor || !actor->cal_model) return;
  float minimum[3] = {0.0f, 0.0f, 0.0f};
  float maximum[3] = {0.0f, 0.0f, 0.0f};
  actor->cal_model->getSkeleton()->getBoneBoundingBox(minimum, maximum);
  for (int axis = 0; axis < 3; ++axis) {
    const float extent = std::max(0.1f, (maximum[axis] - minimum[axis]) * 0.25f - 0.25f);
    actor->bounding_box[axis] = minimum[axis] - extent;
    actor->bounding_box[axis + 3] = maximum[axis] + extent;
  }
}

void set_transformation_buffers(actor_record* actor) {
  worn_mesh_map* worn = actor ? cal_model_worn_meshes(actor->cal_model) : nullptr;
  if (!worn || worn->empty() || actor->actor_type < 0 || actor->actor_type >= MAX_ACTOR_DEFS) return;
  CalHardwareModel* hardware = actors_defs[actor->actor_type].hardware_model;
  if (!hardware) return;
  std::vector<CalHardwareModel::CalHardwareMesh>& meshes = hardware->getVectorHardwareMesh();
  std::vector<CalBone*>& bones = actor->cal_model->getSkeleton()->getVectorBone();
  for (auto& [index, entry] : *worn) {
    if (index < 0 || static_cast<size_t>(index) >= meshes.size()) continue;
    const std::vector<int>& ids = meshes[static_cast<size_t>(index)].m_vectorBonesIndices;
    entry.bone_matrices.resize(static_cast<size_t>(entry.row_count) * 4);
    for (size_t i = 0; i < ids.size() && static_cast<int>(i * 3 + 2) < entry.row_count; ++i) {
      if (ids[i] < 0 || static_cast<size_t>(ids[i]) >= bones.size()) continue;
      // Row k: the k-th component of the three transformed axes, then of the translation.
      const CalMatrix& r = bones[static_cast<size_t>(ids[i])]->getTransformMatrix();
      const CalVector& t = bones[static_cast<size_t>(ids[i])]->getTranslationBoneSpace();
      const float rows[12] = {r.dxdx, r.dxdy, r.dxdz, t.x, r.dydx, r.dydy, r.dydz, t.y, r.dzdx, r.dzdy, r.dzdz, t.z};
      std::copy(rows, rows + 12, entry.bone_matrices.begin() + static_cast<long>(i * 12));
    }
  }
}

void build_actor_type_hardware_model(actor_definition* definition) { (void)definition; }

void model_attach_mesh(actor_record* actor, int mesh_id) {
  if (!actor || !actor->cal_model || mesh_id < 0) return;
  if (mesh_id >= actor->cal_model->getCoreModel()->getCoreMeshCount()) {
    LOG_ERROR("Mesh %d is not in the core model of actor type %d", mesh_id, actor->actor_type);
    return;
  }
  actor->cal_model->attachMesh(mesh_id);
  // Worn hardware meshes are recorded with the hardware models; no type has one yet.
}

void model_detach_mesh(actor_record* actor, int mesh_id) {
  if (!actor || !actor->cal_model || mesh_id < 0) return;
  actor->cal_model->detachMesh(mesh_id);
  worn_mesh_map* worn = cal_model_worn_meshes(actor->cal_model);
  if (!worn) return;
  for (auto it = worn->begin(); it != worn->end();) {
    if (it->second.mesh_id == mesh_id)
      it = worn->erase(it);
    else
      ++it;
  }
}

// The programs come with the hardware skinning code, which loads them when the option is
// switched on; none is loaded before.
int actor_animation_programs_loaded() { return 0; }
void set_actor_animation_program(int, int) {}
void stop_actor_animation_program() {}

void cal_render_actor_shader(actor_record* actor, int normals, int texcoords, int colour) {
  if (!actor || actor->actor_type < 0 || actor->actor_type >= MAX_ACTOR_DEFS) return;
  // Without a hardware model the type has no buffers to draw from.
  cal_render_actor(actor, normals, texcoords, colour);
}

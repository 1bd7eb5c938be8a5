// The cal3d model of each actor and the hardware skinning beside it: the worn-mesh map as
// the model's user data, the bone rows of the worn hardware meshes, the per-type hardware
// model with its one vertex and one index buffer (alive until the definitions are freed), and
// the drawing of an actor through the skinning programs. Main thread with the GL context; the
// caller holds the actor registry lock for anything touching an actor.
#include "actors/actor_init.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <cal3d/cal3d.h>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "engine/logging.h"
#include "gfx/extensions.h"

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

namespace {

// Bones the worn weapon and shield meshes are drawn around.
constexpr int WEAPON_BONE = 26;
constexpr int SHIELD_BONE = 21;
// Byte offsets inside one interleaved vertex.
constexpr size_t OFFSET_POSITION = 0;
constexpr size_t OFFSET_WEIGHTS = 12;
constexpr size_t OFFSET_NORMAL = 16;
constexpr size_t OFFSET_BONE_ROWS = 28;
constexpr size_t OFFSET_TEXCOORD = 32;
// Generic attributes the programs read.
constexpr GLuint ATTRIB_POSITION = 0;
constexpr GLuint ATTRIB_WEIGHTS = 1;
constexpr GLuint ATTRIB_NORMAL = 2;
constexpr GLuint ATTRIB_BONE_ROWS = 3;
constexpr GLuint ATTRIB_COLOUR = 4;
constexpr GLuint ATTRIB_TEXCOORD = 8;
// cal3d's split keeps a table of this many vertices a submesh and writes past it for more.
constexpr int CAL3D_SPLIT_SUBMESH_VERTICES = 50000;
// Indices up to this fit in 16 bits.
constexpr int LARGEST_SHORT_INDEX = 65535;

// What cal3d writes while it splits the meshes: one array a vertex attribute, in its own
// layout (weights and bone numbers as four floats).
struct hardware_scratch {
  std::vector<float> positions, normals, weights, bone_numbers, texcoords;
  std::vector<CalIndex> indices;
  hardware_scratch(size_t vertices, size_t index_count)
      : positions(vertices * 3),
        normals(vertices * 3),
        weights(vertices * 4),
        bone_numbers(vertices * 4),
        texcoords(vertices * 2),
        indices(index_count) {}
  void hand_to(CalHardwareModel* model) {
    model->setVertexBuffer(reinterpret_cast<char*>(positions.data()), 12);
    model->setNormalBuffer(reinterpret_cast<char*>(normals.data()), 12);
    model->setWeightBuffer(reinterpret_cast<char*>(weights.data()), 16);
    model->setMatrixIndexBuffer(reinterpret_cast<char*>(bone_numbers.data()), 16);
    model->setTextureCoordNum(1);
    model->setTextureCoordBuffer(0, reinterpret_cast<char*>(texcoords.data()), 8);
    model->setIndexBuffer(indices.data());
  }
};

uint8_t weight_byte(float weight) { return static_cast<uint8_t>(std::clamp(weight * 255.0f + 0.5f, 0.0f, 255.0f)); }

// The interleaved vertices of the first count scratch vertices.
std::vector<uint8_t> interleave(const hardware_scratch& s, size_t count) {
  std::vector<uint8_t> out(count * HARDWARE_VERTEX_BYTES);
  for (size_t v = 0; v < count; ++v) {
    uint8_t* at = out.data() + v * HARDWARE_VERTEX_BYTES;
    std::memcpy(at + OFFSET_POSITION, &s.positions[v * 3], 12);
    std::memcpy(at + OFFSET_NORMAL, &s.normals[v * 3], 12);
    std::memcpy(at + OFFSET_TEXCOORD, &s.texcoords[v * 2], 8);
    for (size_t k = 0; k < 4; ++k) {
      at[OFFSET_WEIGHTS + k] = weight_byte(s.weights[v * 4 + k]);
      at[OFFSET_BONE_ROWS + k] =
          static_cast<uint8_t>(std::clamp(static_cast<int>(s.bone_numbers[v * 4 + k]), 0, 255));
    }
  }
  return out;
}

GLuint upload_buffer(GLenum target, const void* data, size_t bytes) {
  GLuint id = 0;
  p_glGenBuffersARB(1, &id);
  p_glBindBufferARB(target, id);
  p_glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
  p_glBindBufferARB(target, 0);
  return id;
}

// Every face corner of the core model: the most indices (and vertices) the split can write.
// Its largest submesh's vertex count in largest_submesh.
size_t face_corner_count(CalCoreModel* core_model, int* largest_submesh) {
  size_t corners = 0;
  *largest_submesh = 0;
  for (int m = 0; m < core_model->getCoreMeshCount(); ++m) {
    CalCoreMesh* mesh = core_model->getCoreMesh(m);
    if (!mesh) continue;
    for (int sub = 0; sub < mesh->getCoreSubmeshCount(); ++sub) {
      CalCoreSubmesh* submesh = mesh->getCoreSubmesh(sub);
      corners += static_cast<size_t>(submesh->getFaceCount()) * 3;
      *largest_submesh = std::max(*largest_submesh, submesh->getVertexCount());
    }
  }
  return corners;
}

actor_definition* definition_of_actor(const actor_record* actor) {
  if (!actor || actor->actor_type < 0 || actor->actor_type >= MAX_ACTOR_DEFS) return nullptr;
  return &actors_defs[actor->actor_type];
}

// The software path in the middle of a pass drawn by the programs: it draws from client
// arrays, which a bound buffer or an enabled generic array would take the place of.
void draw_in_software(actor_record* actor, int normals, int texcoords, int colour) {
  glDisable(GL_VERTEX_PROGRAM_ARB);
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  for (GLuint attribute : {ATTRIB_POSITION, ATTRIB_WEIGHTS, ATTRIB_NORMAL, ATTRIB_BONE_ROWS, ATTRIB_TEXCOORD})
    p_glDisableVertexAttribArrayARB(attribute);
  last_bound_actor_type = -1;
  cal_render_actor(actor, normals, texcoords, colour);
  glEnable(GL_VERTEX_PROGRAM_ARB);
  p_glEnableVertexAttribArrayARB(ATTRIB_POSITION);
  p_glEnableVertexAttribArrayARB(ATTRIB_WEIGHTS);
  p_glEnableVertexAttribArrayARB(ATTRIB_BONE_ROWS);
}

void bind_type_buffers(const actor_definition& d, int normals, int texcoords) {
  const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, d.vertex_buffer);
  p_glVertexAttribPointerARB(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, HARDWARE_VERTEX_BYTES, at(OFFSET_POSITION));
  p_glVertexAttribPointerARB(ATTRIB_WEIGHTS, 4, GL_UNSIGNED_BYTE, GL_TRUE, HARDWARE_VERTEX_BYTES, at(OFFSET_WEIGHTS));
  if (normals && actor_lighting_on) {
    p_glVertexAttribPointerARB(ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, HARDWARE_VERTEX_BYTES, at(OFFSET_NORMAL));
    p_glEnableVertexAttribArrayARB(ATTRIB_NORMAL);
  } else {
    p_glDisableVertexAttribArrayARB(ATTRIB_NORMAL);
  }
  p_glVertexAttribPointerARB(ATTRIB_BONE_ROWS, 4, GL_UNSIGNED_BYTE, GL_FALSE, HARDWARE_VERTEX_BYTES,
                             at(OFFSET_BONE_ROWS));
  if (texcoords) {
    p_glVertexAttribPointerARB(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, HARDWARE_VERTEX_BYTES, at(OFFSET_TEXCOORD));
    p_glEnableVertexAttribArrayARB(ATTRIB_TEXCOORD);
  } else {
    p_glDisableVertexAttribArrayARB(ATTRIB_TEXCOORD);
  }
  p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, d.index_buffer);
}

// The colour the programs put in place of their own: a glow, a ghost's or an invisible
// actor's white, or (-1, -1, -1, -1) for none.
void set_colour_override(const actor_record* actor, int glow) {
  if (glow >= 1 && glow < GLOW_MODE_COUNT) {
    const float* c = glow_colours[glow];
    p_glVertexAttrib4fARB(ATTRIB_COLOUR, 3.0f * c[0], 3.0f * c[1], 3.0f * c[2], 1.0f);
  } else if (actor->ghost || (actor->buffs & 1u)) {
    p_glVertexAttrib4fARB(ATTRIB_COLOUR, 1.0f, 1.0f, 1.0f, (actor->buffs & 1u) ? 0.25f : 1.0f);
  } else {
    p_glVertexAttrib4fARB(ATTRIB_COLOUR, -1.0f, -1.0f, -1.0f, -1.0f);
  }
}

}  // namespace

int build_actor_hardware_buffers_within(actor_definition* definition, int vertex_limit, int index_limit) {
  if (!definition || !definition->core_model || !definition->core_model->getCoreSkeleton()) return 0;
  if (max_bones_per_mesh <= 0 || !p_glGenBuffersARB) return 0;
  LOG_INFO("Build vertex buffers for '%s'", definition->actor_name);
  free_actor_type_hardware_model(definition);
  // Every vertex cal3d writes belongs to a face, so the face corners bound both arrays and the
  // split can never write past the scratch, whatever the meshes hold.
  int largest_submesh = 0;
  const size_t corners = face_corner_count(definition->core_model, &largest_submesh);
  if (largest_submesh > CAL3D_SPLIT_SUBMESH_VERTICES) {
    LOG_ERROR("Actor type '%s' has a submesh of %d vertices, more than %d; it is drawn without vertex program",
              definition->actor_name, largest_submesh, CAL3D_SPLIT_SUBMESH_VERTICES);
    return 0;
  }
  if (corners > static_cast<size_t>(index_limit)) {
    LOG_ERROR("Actor type '%s' has %zu face indices, more than %d; it is drawn without vertex program",
              definition->actor_name, corners, index_limit);
    return 0;
  }
  hardware_scratch scratch(std::max<size_t>(corners, 1), std::max<size_t>(corners, 1));
  auto* model = new CalHardwareModel(definition->core_model);
  scratch.hand_to(model);
  if (!model->load(0, 0, max_bones_per_mesh)) {
    LOG_ERROR("Cal3d error: %s: %s", definition->actor_name, CalError::getLastErrorDescription().c_str());
    delete model;
    return 0;
  }
  const int vertex_count = model->getTotalVertexCount();
  if (vertex_count > vertex_limit) {
    LOG_ERROR("Actor type '%s' has %d vertices, more than %d; it is drawn without vertex program",
              definition->actor_name, vertex_count, vertex_limit);
    delete model;
    return 0;
  }
  const std::vector<uint8_t> vertices = interleave(scratch, static_cast<size_t>(vertex_count));

  int largest = 0;
  size_t index_count = 0;
  for (CalHardwareModel::CalHardwareMesh& mesh : model->getVectorHardwareMesh()) {
    const size_t end = static_cast<size_t>(mesh.startIndex) + static_cast<size_t>(mesh.faceCount) * 3;
    for (size_t i = static_cast<size_t>(mesh.startIndex); i < end; ++i) {
      scratch.indices[i] += mesh.baseVertexIndex;
      largest = std::max(largest, scratch.indices[i]);
    }
    index_count = std::max(index_count, end);
  }
  definition->vertex_buffer = upload_buffer(GL_ARRAY_BUFFER_ARB, vertices.data(), vertices.size());
  if (largest <= LARGEST_SHORT_INDEX) {
    std::vector<uint16_t> shorts(scratch.indices.begin(), scratch.indices.begin() + static_cast<long>(index_count));
    definition->index_type = GL_UNSIGNED_SHORT;
    definition->index_size = 2;
    definition->index_buffer = upload_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, shorts.data(), shorts.size() * 2);
  } else {
    definition->index_type = GL_UNSIGNED_INT;
    definition->index_size = 4;
    definition->index_buffer =
        upload_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, scratch.indices.data(), index_count * sizeof(CalIndex));
  }
  // cal3d keeps pointers to the scratch, which goes now; nothing reads them after the load.
  model->setVertexBuffer(nullptr, 0);
  model->setNormalBuffer(nullptr, 0);
  model->setWeightBuffer(nullptr, 0);
  model->setMatrixIndexBuffer(nullptr, 0);
  model->setTextureCoordBuffer(0, nullptr, 0);
  model->setIndexBuffer(nullptr);
  definition->hardware_model = model;
  LOG_INFO("Build vertex buffers for '%s' done", definition->actor_name);
  return 1;
}

void build_actor_type_hardware_model(actor_definition* definition) {
  build_actor_hardware_buffers_within(definition, HARDWARE_SCRATCH_VERTICES, HARDWARE_SCRATCH_INDICES);
}

void free_actor_type_hardware_model(actor_definition* definition) {
  if (!definition) return;
  if (p_glDeleteBuffersARB) {
    if (definition->vertex_buffer) p_glDeleteBuffersARB(1, &definition->vertex_buffer);
    if (definition->index_buffer) p_glDeleteBuffersARB(1, &definition->index_buffer);
  }
  definition->vertex_buffer = definition->index_buffer = 0;
  definition->index_type = definition->index_size = 0;
  delete definition->hardware_model;
  definition->hardware_model = nullptr;
  if (last_bound_actor_type == definition->actor_type) last_bound_actor_type = -1;
}

void model_attach_mesh(actor_record* actor, int mesh_id) {
  if (!actor || !actor->cal_model || mesh_id < 0) return;
  if (mesh_id >= actor->cal_model->getCoreModel()->getCoreMeshCount()) {
    LOG_ERROR("Mesh %d is not in the core model of actor type %d", mesh_id, actor->actor_type);
    return;
  }
  actor->cal_model->attachMesh(mesh_id);
  const actor_definition* definition = definition_of_actor(actor);
  worn_mesh_map* worn = cal_model_worn_meshes(actor->cal_model);
  if (!definition || !definition->hardware_model || !worn) return;
  const std::vector<CalHardwareModel::CalHardwareMesh>& meshes =
      definition->hardware_model->getVectorHardwareMesh();
  const int rows = max_bones_per_mesh * 3;
  for (size_t i = 0; i < meshes.size(); ++i) {
    if (meshes[i].meshId != mesh_id) continue;
    worn->emplace(static_cast<int>(i), worn_hardware_mesh{static_cast<int>(i), mesh_id, rows,
                                                          std::vector<float>(static_cast<size_t>(rows) * 4)});
  }
  set_transformation_buffers(actor);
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

void cal_render_actor_shader(actor_record* actor, int normals, int texcoords, int colour) {
  actor_definition* definition = definition_of_actor(actor);
  if (!definition || !actor->cal_model) return;
  if (!definition->hardware_model || !definition->vertex_buffer) {
    draw_in_software(actor, normals, texcoords, colour);
    return;
  }
  CalHardwareModel* hardware = definition->hardware_model;
  worn_mesh_map* worn = cal_model_worn_meshes(actor->cal_model);
  if (!worn) return;

  glPushMatrix();
  const float size = actor->scale * definition->actor_scale;
  if (size != 1.0f) glScalef(size, size, size);
  if (actor->actor_type != last_bound_actor_type) {
    bind_type_buffers(*definition, normals, texcoords);
    last_bound_actor_type = actor->actor_type;
  }

  int weapon_mesh = -1, weapon_glow = GLOW_NONE, shield_mesh = -1, shield_glow = GLOW_NONE;
  if (actor->is_enhanced) {
    if (const weapon_part_entry* w = actor_def_weapon(definition, actor->cur_weapon)) {
      weapon_mesh = w->mesh_index;
      weapon_glow = w->glow;
    }
    if (const shield_part_entry* s = actor_def_shield(definition, actor->cur_shield)) {
      shield_mesh = s->mesh_index;
      shield_glow = s->glow;
    }
  }
  CalSkeleton* skeleton = actor->cal_model->getSkeleton();
  const float bone_size = definition->bone_scale != 0.0f ? 1.0f / definition->bone_scale : 1.0f;
  for (const auto& [index, entry] : *worn) {
    if (!hardware->selectHardwareMesh(static_cast<size_t>(index))) continue;
    int glow = GLOW_NONE, bone = -1;
    if (entry.mesh_id == shield_mesh) {
      glow = shield_glow;
      bone = SHIELD_BONE;
    } else if (entry.mesh_id == weapon_mesh) {
      glow = weapon_glow;
      bone = WEAPON_BONE;
    }
    if (colour) set_colour_override(actor, glow);
    const int rows = std::min(hardware->getBoneCount() * 3, entry.row_count);
    // One call for all rows where the driver offers it: a call a row costs the driver a
    // state change each.
    if (gl_extension_present(ext_gpu_program_parameters) && p_glProgramLocalParameters4fvEXT) {
      if (rows > 0) p_glProgramLocalParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 0, rows, entry.bone_matrices.data());
    } else {
      for (int row = 0; row < rows; ++row)
        p_glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(row),
                                        &entry.bone_matrices[static_cast<size_t>(row) * 4]);
    }
    glPushMatrix();
    if (bone >= 0 && bone < skeleton_bone_count(skeleton)) {
      const CalVector& point = skeleton->getBone(bone)->getTranslationAbsolute();
      glTranslatef(point.x, point.y, point.z);
      glScalef(bone_size, bone_size, bone_size);
      glTranslatef(-point.x, -point.y, -point.z);
    }
    glDrawElements(GL_TRIANGLES, hardware->getFaceCount() * 3, definition->index_type,
                   reinterpret_cast<const void*>(static_cast<size_t>(hardware->getStartIndex()) *
                                                 definition->index_size));
    glPopMatrix();
  }
  glPopMatrix();
}

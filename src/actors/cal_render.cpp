// The software drawing path of actor models: cal3d skins every submesh on the processor into
// one shared set of buffers, drawn as indexed triangles. Used while hardware skinning is off.
// Main thread with the GL context; one actor at a time.
#include <GL/gl.h>

#include <cal3d/cal3d.h>

#include "actors/actors.h"
#include "actors/cal.h"
#include "engine/logging.h"
#include "render/scene.h"

const float glow_colours[GLOW_MODE_COUNT][3] = {
    {0.0f, 0.0f, 0.0f},  // none
    {0.5f, 0.1f, 0.1f},  // fire
    {0.1f, 0.1f, 0.5f},  // ice
    {0.5f, 0.1f, 0.5f},  // thermal
    {0.5f, 0.4f, 0.0f},  // magic
};

namespace {

// The one set of drawing buffers; never allocated while drawing.
float vertex_buffer[CAL_RENDER_MAX_VERTICES * 3];
float normal_buffer[CAL_RENDER_MAX_VERTICES * 3];
float texcoord_buffer[CAL_RENDER_MAX_VERTICES * 2];
CalIndex index_buffer[CAL_RENDER_MAX_TRIANGLES * 3];
static_assert(sizeof(CalIndex) == 4, "drawn with 32-bit indices");

// Bones the worn weapon and shield meshes are drawn around.
constexpr int WEAPON_BONE = 26;
constexpr int SHIELD_BONE = 21;

// A weapon or shield mesh of an enhanced actor: its core mesh, glow and bone.
struct worn_item {
  int core_mesh = -1;
  int glow = GLOW_NONE;
  int bone = -1;
};

// Skins the selected submesh into the buffers and draws it; false when it is larger than
// the buffers, which are sized for every actor the data holds.
bool draw_submesh(CalRenderer* renderer, bool normals, bool texcoords) {
  const int vertex_count = renderer->getVertexCount();
  const int face_count = renderer->getFaceCount();
  if (vertex_count > CAL_RENDER_MAX_VERTICES || face_count > CAL_RENDER_MAX_TRIANGLES) return false;
  if (vertex_count <= 0 || face_count <= 0) return true;
  renderer->getVertices(vertex_buffer);
  if (normals) renderer->getNormals(normal_buffer);
  // A submesh without texture coordinates is drawn without them.
  const bool has_texcoords = texcoords && renderer->getTextureCoordinates(0, texcoord_buffer) >= 0;
  const int faces = renderer->getFaces(index_buffer);
  if (has_texcoords) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoord_buffer);
  }
  glDrawElements(GL_TRIANGLES, faces * 3, GL_UNSIGNED_INT, index_buffer);
  if (has_texcoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  return true;
}

void draw_mesh(CalRenderer* renderer, int mesh, bool normals, bool texcoords) {
  static bool told = false;
  for (int submesh = 0; submesh < renderer->getSubmeshCount(mesh); ++submesh) {
    if (!renderer->selectMeshSubmesh(mesh, submesh)) continue;
    if (!draw_submesh(renderer, normals, texcoords) && !told) {
      told = true;
      LOG_ERROR("An actor submesh of %d vertices and %d triangles is larger than %d and %d; it is not drawn",
                renderer->getVertexCount(), renderer->getFaceCount(), CAL_RENDER_MAX_VERTICES,
                CAL_RENDER_MAX_TRIANGLES);
    }
  }
}

// Scales by factor around point (the bone a worn item hangs from).
void scale_around(const float point[3], float factor) {
  glTranslatef(point[0], point[1], point[2]);
  glScalef(factor, factor, factor);
  glTranslatef(-point[0], -point[1], -point[2]);
}

// Draws a worn item around its bone, then its glow three times when asked.
void draw_worn_item(const actor_record* actor, CalRenderer* renderer, int mesh, const worn_item& item,
                    float bone_scale, bool normals, bool texcoords, bool glow) {
  float point[3] = {0.0f, 0.0f, 0.0f};
  const bool has_bone = item.bone < skeleton_bone_count(actor->cal_model->getSkeleton());
  if (has_bone) actor_bone_model_point(actor, item.bone, nullptr, point);
  const float size = bone_scale != 0.0f ? 1.0f / bone_scale : 1.0f;
  glPushMatrix();
  if (has_bone) scale_around(point, size);
  draw_mesh(renderer, mesh, normals, texcoords);
  glPopMatrix();
  if (!glow || item.glow <= GLOW_NONE || item.glow >= GLOW_MODE_COUNT) return;

  const bool plain = !actor->ghost && !(actor->buffs & 1);
  // The glow's colours go into the material through GL_COLOR_MATERIAL; the material is kept
  // aside, or every model drawn after a glowing weapon would be lit in the glow's colour.
  glPushAttrib(GL_LIGHTING_BIT);
  const GLboolean colour_material = glIsEnabled(GL_COLOR_MATERIAL);
  glEnable(GL_COLOR_MATERIAL);
  glBlendFunc(GL_ONE, GL_SRC_ALPHA);
  if (plain) {
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    set_shadow_map_unit(0);
  }
  const float* colour = glow_colours[item.glow];
  const struct {
    float alpha, scale;
  } passes[3] = {{0.5f, 0.99f}, {0.85f, 1.0f}, {0.99f, 1.01f}};
  glDisableClientState(GL_NORMAL_ARRAY);
  for (const auto& pass : passes) {
    glColor4f(colour[0], colour[1], colour[2], pass.alpha);
    glPushMatrix();
    if (has_bone)
      scale_around(point, size * pass.scale);
    else
      glScalef(pass.scale, pass.scale, pass.scale);
    draw_mesh(renderer, mesh, false, texcoords);
    glPopMatrix();
  }
  if (normals) glEnableClientState(GL_NORMAL_ARRAY);
  if (!colour_material) glDisable(GL_COLOR_MATERIAL);
  glPopAttrib();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (plain) {
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    set_shadow_map_unit(1);
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (actor->buffs & 1) glColor4f(1.0f, 1.0f, 1.0f, 0.25f);
  }
}

}  // namespace

void cal_render_actor(actor_record* actor, int with_normals, int with_texcoords, int with_glow) {
  if (!actor || !actor->cal_model || actor->actor_type < 0 || actor->actor_type >= MAX_ACTOR_DEFS) return;
  const actor_definition& definition = actors_defs[actor->actor_type];
  CalRenderer* renderer = actor->cal_model->getRenderer();
  const bool normals = with_normals != 0;
  const bool texcoords = with_texcoords != 0;

  glPushMatrix();
  if (definition.actor_scale != 1.0f) glScalef(definition.actor_scale, definition.actor_scale, definition.actor_scale);
  if (actor->scale != 1.0f) glScalef(actor->scale, actor->scale, actor->scale);

  if (renderer->beginRendering()) {
    const bool alpha = !actor->ghost && actor->has_alpha;
    if (alpha) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, 0.06f);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertex_buffer);
    if (normals) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, normal_buffer);
    }

    worn_item weapon;
    worn_item shield;
    if (actor->is_enhanced) {
      if (const weapon_part_entry* w = actor_def_weapon(&definition, actor->cur_weapon))
        weapon = {w->mesh_index, w->glow, WEAPON_BONE};
      if (const shield_part_entry* s = actor_def_shield(&definition, actor->cur_shield))
        shield = {s->mesh_index, s->glow, SHIELD_BONE};
    }
    CalCoreModel* core_model = actor->cal_model->getCoreModel();
    for (int mesh = 0; mesh < renderer->getMeshCount(); ++mesh) {
      CalMesh* calmesh = cal_model_mesh(actor->cal_model, mesh);
      CalCoreMesh* core_mesh = calmesh ? calmesh->getCoreMesh() : nullptr;
      const worn_item* item = nullptr;
      if (core_mesh && weapon.core_mesh >= 0 && core_mesh == core_model->getCoreMesh(weapon.core_mesh))
        item = &weapon;
      else if (core_mesh && shield.core_mesh >= 0 && core_mesh == core_model->getCoreMesh(shield.core_mesh))
        item = &shield;
      if (item)
        draw_worn_item(actor, renderer, mesh, *item, definition.bone_scale, normals, texcoords, with_glow != 0);
      else
        draw_mesh(renderer, mesh, normals, texcoords);
    }

    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (alpha) {
      glDisable(GL_ALPHA_TEST);
      glDisable(GL_BLEND);
    }
    renderer->endRendering();
  }
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glPopMatrix();
}

/*
 * Each call to draw_actors_and_banners rebuilds a shared array of near actors under one registry
 * hold, then draws from it. The entries are copies keyed by actor id, so drawing looks every actor
 * up again and skips those that left in between. collect_actor sets the mount offsets and box
 * heights that the models and banners use later, so collecting has to come first. Models go out in
 * up to three loops over the same array, split by the ghost, invisibility and alpha values stored
 * in the entries.
 */
#include "actors/actor_drawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/actor_banners.h"
#include "actors/actor_init.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/actor_textures.h"
#include "gfx/textures.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/scene.h"
#include "render/selection.h"
#include "world/objects.h"
#include "world/tile_map.h"

std::atomic<int> near_actor_count{0};
std::atomic<float> near_actor_mean_sq_distance{0.0f};

namespace {

// Per run: the list, grown by doubling and reused frame after frame.
constexpr int NEAR_LIST_FIRST_CAPACITY = 10;
// Owned by this array code through realloc and free. Growing may move it, so a pointer from
// near_actor_list holds only until the next pass or free_near_actor_list.
near_actor_entry* near_actors = nullptr;
int near_capacity = 0;
int near_count = 0;

// Per run: when the last banner pass ran (main-loop time), for the ageing of the bubbles.
uint32_t last_banner_pass_ms = 0;
// While false, the next banner pass counts 0 ms as elapsed instead of measuring from a time that
// was never recorded.
bool banner_pass_seen = false;

constexpr float PI_F = 3.14159265f;

// What collecting one frame's list needs.
struct collect_state {
  // Valid only while the registry token of collect_near_actors is held.
  actor_record* you;
  int selectable;  // the colour picking is on in this pass
  int enhanced_count;
  double distance_sum;
};

// Null only for a type outside the table; a slot that was never defined still gives its zeroed
// entry.
const actor_definition* definition_of(const actor_record* actor) {
  if (actor->actor_type < 0 || actor->actor_type >= MAX_ACTOR_DEFS) return nullptr;
  return &actors_defs[actor->actor_type];
}

// Where a rider sits on its mount, or a mount stands under its rider; only the one that is
// placed gets its offset.
void place_rider_and_mount(actor_record* actor, actor_record* attached) {
  // Ids from MOUNT_ID_OFFSET up belong to mounts, so the id alone tells which of the pair rides,
  // whichever order they arrive in.
  actor_record* rider = actor->actor_id < MOUNT_ID_OFFSET ? actor : attached;
  actor_record* mount = rider == actor ? attached : actor;
  if (!rider->cal_model || !mount->cal_model) return;
  if (mount->actor_type < 0 || mount->actor_type >= MAX_ACTOR_DEFS || rider->actor_type < 0 ||
      rider->actor_type >= MAX_ACTOR_DEFS)
    return;
  // Indexed by mount type first, so local_bone is looked up in the mount's skeleton and
  // parent_bone in the rider's.
  const attachment_def& entry = attachment_defs[mount->actor_type][rider->actor_type];
  float mount_point[3] = {0.0f, 0.0f, 0.0f};
  float rider_point[3] = {0.0f, 0.0f, 0.0f};
  actor_bone_model_point(mount, entry.local_bone, nullptr, mount_point);
  actor_bone_model_point(rider, entry.parent_bone, nullptr, rider_point);
  const float mount_size = actor_size(mount);
  const float rider_size = actor_size(rider);
  // Each bone point is scaled by its own actor's size before the two are subtracted, which makes
  // the offset a drawn length. With a held rider, mount point 1.5 at size 2, rider point 0.9,
  // shift 0.1 and rider size 1 give 3.0 - 0.8 = 2.2.
  for (int i = 0; i < 3; ++i) {
    if (entry.is_holder)
      rider->attachment_offset[i] = mount_point[i] * mount_size - (rider_point[i] - entry.shift[i]) * rider_size;
    else
      mount->attachment_offset[i] = rider_point[i] * rider_size - (mount_point[i] - entry.shift[i]) * mount_size;
  }
}

// The model's box turned and scaled as it is drawn, around the origin: column-major.
void model_matrix(const actor_record* actor, float out[16]) {
  // These are the angles and the order of the glRotatef calls in render_actor_model; change both
  // together, or culling tests a box turned differently from the model.
  const float a = (180.0f - actor->rot_z) * PI_F / 180.0f;
  const float b = actor->rot_x * PI_F / 180.0f;
  const float c = actor->rot_y * PI_F / 180.0f;
  const float s = actor_size(actor);
  // Rz(a) Rx(b) Ry(c), then scaled.
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
              sc = std::sin(c);
  const float r[9] = {ca * cc - sa * sb * sc, sa * cc + ca * sb * sc, -cb * sc,  // column 0
                      -sa * cb,               ca * cb,                sb,        // column 1
                      ca * sc + sa * sb * cc, sa * sc - ca * sb * cc, cb * cc};  // column 2
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) out[col * 4 + row] = r[col * 3 + row] * s;
    out[col * 4 + 3] = 0.0f;
  }
  out[12] = out[13] = out[14] = 0.0f;
  out[15] = 1.0f;
}

bool grow_list() {
  // Capacities run 10, 20, 40 and so on. When realloc fails the old block is still valid, so the
  // pointer and capacity are replaced only after success.
  const int capacity = near_capacity ? near_capacity * 2 : NEAR_LIST_FIRST_CAPACITY;
  auto* grown = static_cast<near_actor_entry*>(std::realloc(near_actors, sizeof(near_actor_entry) * capacity));
  if (!grown) return false;
  near_actors = grown;
  near_capacity = capacity;
  return true;
}

// Runs once per actor under the registry lock. Cluster 0 passes from any cluster; other actors
// must share yours.
void collect_actor(actor_record* actor, actor_record* attached, void* data, actor_registry_token) {
  auto* state = static_cast<collect_state*>(data);
  if (actor->cluster != 0 && actor->cluster != state->you->cluster) return;
  // Done before the offset is read below, so the box is tested with this pass's placement.
  if (attached) place_rider_and_mount(actor, attached);
  if (!actor->cal_model) return;

  const float* offset = actor->attached_actor_id >= 0 ? actor->attachment_offset : nullptr;
  float matrix[16];
  model_matrix(actor, matrix);
  float box[6];
  transform_box(matrix, actor->bounding_box, actor->bounding_box + 3, box);
  const double z_sum = actor->z + (offset ? offset[2] : 0.0f);
  // The 0.25 is the same shift render_actor_model adds, which keeps the tested box with the drawn
  // model.
  const float position[3] = {static_cast<float>(actor->x + 0.25 + (offset ? offset[0] : 0.0f)),
                             static_cast<float>(actor->y + 0.25 + (offset ? offset[1] : 0.0f)),
                             static_cast<float>(z_sum != 0.0 ? z_sum : actor_ground_z(actor))};
  if (!box_inside_active_planes(box[0] + position[0], box[1] + position[1], box[2] + position[2],
                                box[3] + position[0], box[4] + position[1], box[5] + position[2]))
    return;

  // If the list cannot grow, this actor is left out of the pass and those already listed are still
  // drawn.
  if (near_count == near_capacity && !grow_list()) {
    LOG_ERROR("Failed to resize the list of near actors");
    return;
  }
  near_actor_entry& entry = near_actors[near_count++];
  entry.actor_id = actor->actor_id;
  entry.selectable = state->selectable;
  entry.buffs = actor->buffs;
  entry.actor_type = actor->actor_type;
  entry.ghost = actor->ghost;
  entry.has_alpha = actor->ghost ? 0 : actor->has_alpha;
  // The height of the turned box, unscaled: the banner multiplies it by the actor's size.
  const float size = actor_size(actor);
  // A top of 3.0 at size 1.5 is stored as 2.0. A size of 0 would divide by zero, so the box height
  // is then kept as it is.
  actor->bbox_top = size != 0.0f ? box[5] / size : box[5];

  if (actor->is_enhanced && actor != state->you) {
    const double dx = actor->x - state->you->x;
    const double dy = actor->y - state->you->y;
    ++state->enhanced_count;
    // Squared distances are summed without a root: an actor 3 and 4 units away adds 25.
    state->distance_sum += dx * dx + dy * dy;
  }
}

void collect_near_actors(int pass) {
  // Emptied before anything can return, so without your actor no entries of the previous pass are
  // drawn.
  near_count = 0;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) {
    near_actor_count.store(0);
    near_actor_mean_sq_distance.store(0.0f);
    return;
  }
  // The views of the passes: main, reflection, shadow, main.
  static const int pass_views[4] = {0, 2, 1, 0};
  // The box tests in collect_actor use the planes selected here, so this must precede the walk. An
  // unknown pass falls back to view 0.
  select_culling_frustum(pass >= 0 && pass < 4 ? pass_views[pass] : 0);
  // Picking is on only in a main-view pass of a frame that reads the mouse; the reflection and
  // shadow passes list the same actors as not selectable.
  collect_state state{you, read_mouse_now && (pass == 0 || pass == 3), 0, 0.0};
  registry_for_each_actor_pair(token, collect_actor, &state);
  near_actor_count.store(state.enhanced_count);
  near_actor_mean_sq_distance.store(
      state.enhanced_count ? static_cast<float>(state.distance_sum / state.enhanced_count) : 0.0f);
  release_actor_registry(token);
  // Works on copies, so the lock is already released. Grouping by type matters because
  // cal_render_actor_shader binds vertex buffers again whenever the type changes.
  std::sort(near_actors, near_actors + near_count,
            [](const near_actor_entry& a, const near_actor_entry& b) { return a.actor_type < b.actor_type; });
}

// Bit 0 of the buffs as they were when listed, so an actor stays in one drawing loop even if its
// buffs change during the pass.
bool invisible(const near_actor_entry& entry) { return (entry.buffs & 1u) != 0; }

// Draws one listed actor under a hold of its own and reports it to the colour picking.
void draw_listed(const near_actor_entry& entry, int pass_flag, int textures) {
  actor_record* actor = nullptr;
  // No token means the actor was removed after listing; it is neither drawn nor offered for
  // picking.
  actor_registry_token token = acquire_registry_actor_by_id(entry.actor_id, &actor);
  if (!token) return;
  render_actor_model(actor, pass_flag, textures, 1);
  // Read while the hold lasts, because the record may not be touched after the release.
  const int kind = selection_kind_of_actor(actor->kind, actor->is_enhanced);
  release_actor_registry(token);
  if (entry.selectable) register_selectable_object(entry.actor_id, kind);
}

void draw_models(int pass) {
  const bool skinning = use_animation_program && actor_animation_programs_loaded();
  // Passes 0, 1 and 3 give 1; the depth pass 2 and unknown passes give 0.
  const int pass_flag = pass >= 0 && pass <= 3 ? (pass == 2 ? 0 : 1) : 0;
  const int textures = pass >= 0 && pass <= 3 ? 1 : 0;
  glEnable(GL_CULL_FACE);
  if (skinning) set_actor_animation_program(pass, 0);

  for (int i = 0; i < near_count; ++i) {
    const near_actor_entry& entry = near_actors[i];
    if (!entry.ghost && !invisible(entry) && !entry.has_alpha) draw_listed(entry, pass_flag, textures);
  }

  glEnable(GL_ALPHA_TEST);
  // Fragments with alpha of 0.4 or less are dropped. This loop always asks for textures, since the
  // cut-out comes from the skin's alpha.
  glAlphaFunc(GL_GREATER, 0.4f);
  for (int i = 0; i < near_count; ++i) {
    const near_actor_entry& entry = near_actors[i];
    if (!entry.ghost && !invisible(entry) && entry.has_alpha) draw_listed(entry, pass_flag, 1);
  }
  glDisable(GL_ALPHA_TEST);

  // Ghosts and invisible actors are drawn in the main view alone, so they have no reflection and
  // cast no shadow.
  if (pass == 0 || pass == 3) {
    // Remembered so that lighting comes back on only if it was on before.
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    if (skinning) set_actor_animation_program(pass, 1);
    for (int i = 0; i < near_count; ++i) {
      const near_actor_entry& entry = near_actors[i];
      if (!entry.ghost && !invisible(entry)) continue;
      // With skinning, set_colour_override passes the same values to the program: 0.25 alpha for
      // the invisible, 1 for a visible ghost.
      if (!skinning) glColor4f(1.0f, 1.0f, 1.0f, invisible(entry) ? 0.25f : 1.0f);
      draw_listed(entry, pass_flag, textures);
    }
    // Keeps a leftover 0.25 alpha from tinting whatever is drawn next.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    if (lighting) glEnable(GL_LIGHTING);
  }
  if (skinning) stop_actor_animation_program();
  glDisable(GL_CULL_FACE);
}

void draw_banners() {
  banner_pass frame{};
  frame.now = loop_time_ms;
  // A last pass at 1000 ms and this one at 1016 give 16.
  frame.elapsed_ms = banner_pass_seen ? static_cast<int>(loop_time_ms - last_banner_pass_ms) : 0;
  last_banner_pass_ms = loop_time_ms;
  banner_pass_seen = true;
  frame.camera_rotation = camera_rotation;
  frame.eye_distance = camera_zoom_level * camera_distance;

  // The banners are flat colour and text: no shadow map over them.
  set_plain_text_units(1);
  begin_banners();
  for (int i = 0; i < near_count; ++i) {
    actor_record* you = nullptr;
    // Your actor and the listed one come from the same hold, so both records stay valid through
    // draw_actor_banner. If yours is gone, the remaining banners are skipped.
    actor_registry_token token = acquire_registry_your_actor(&you);
    if (!token) break;
    actor_record* actor = registry_actor_by_id(token, near_actors[i].actor_id);
    // A mount the client made carries no banner of its own.
    if (actor && !(actor->actor_id >= MOUNT_ID_OFFSET && actor->attached_actor_id >= 0))
      draw_actor_banner(actor, you, frame);
    release_actor_registry(token);
  }
  end_banners();
  set_plain_text_units(0);
}

}  // namespace

float actor_size(const actor_record* actor) {
  const actor_definition* definition = definition_of(actor);
  // A type outside the table counts as scale 1, leaving the actor's own scale.
  return actor->scale * (definition ? definition->actor_scale : 1.0f);
}

double actor_ground_z(const actor_record* actor) {
  if (actor->z != 0.0) return actor->z;
  return terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
}

const near_actor_entry* near_actor_list() { return near_actors; }
int near_actor_list_count() { return near_count; }

int selection_kind_of_actor(int kind, int is_enhanced) {
  if (kind == 2) return SEL_NPC;
  // Kinds 4 and 5 are players only when enhanced: kind 4 without it becomes SEL_CREATURE. Kind 2
  // has already returned as an NPC either way.
  if (kind == 1 || kind == 3 || (is_enhanced && (kind == 4 || kind == 5))) return SEL_PLAYER;
  return SEL_CREATURE;
}

void render_actor_model(actor_record* actor, int pass_flag, int use_textures, int glow) {
  if (!actor) return;
  if (first_person_view && actor->actor_id == your_actor_id) return;
  if (use_textures) {
    if (actor->is_enhanced) {
      uint8_t alpha = 0;
      // Leaves before glPushMatrix, so the matrix stack stays balanced when the skin is not ready.
      if (!bind_actor_texture(static_cast<int>(actor->texture), &alpha)) return;
    } else if (actor->texture != TEXTURE_NONE) {
      bind_texture_handle(actor->texture);
    }
  }
  glPushMatrix();
  // OpenGL applies these to a vertex in reverse: attachment offset first, then the turns about y,
  // x and z, then the move to the world position.
  glTranslated(actor->x + 0.25, actor->y + 0.25, actor_ground_z(actor));
  glRotatef(180.0f - actor->rot_z, 0.0f, 0.0f, 1.0f);
  glRotatef(actor->rot_x, 1.0f, 0.0f, 0.0f);
  glRotatef(actor->rot_y, 0.0f, 1.0f, 0.0f);
  if (actor->attached_actor_id >= 0)
    glTranslatef(actor->attachment_offset[0], actor->attachment_offset[1], actor->attachment_offset[2]);
  // The same test as in draw_models, which has to have started the skinning program before the
  // shader path draws.
  if (use_animation_program && actor_animation_programs_loaded())
    cal_render_actor_shader(actor, pass_flag, use_textures, glow);
  else
    cal_render_actor(actor, pass_flag, use_textures, glow);
  glPopMatrix();
}

void draw_actors_and_banners(int banners, int pass) {
  collect_near_actors(pass);
  // An empty list also skips the banner pass, so the next one counts the whole gap as elapsed
  // time.
  if (near_count == 0) return;
  draw_models(pass);
  if (banners) draw_banners();
}

void free_near_actor_list() {
  std::free(near_actors);
  near_actors = nullptr;
  // With capacity back at 0, a later pass can start a fresh list of 10.
  near_capacity = near_count = 0;
  near_actor_count.store(0);
  near_actor_mean_sq_distance.store(0.0f);
  banner_pass_seen = false;
}

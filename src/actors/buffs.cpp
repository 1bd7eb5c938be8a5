/*
 * Turns an actor's buff bits into a step time, running eye-candy effects and a row of icons. A new
 * bit set is looked up and applied under the registry lock, and stored in the actor record.
 * Drawing later reads the bits back from there, so the icons follow the last set applied. The
 * row's layout is computed apart from the OpenGL calls that draw it.
 */
#include "actors/buffs.h"

#include <GL/gl.h>

#include <cmath>

#include "actors/actor_movement.h"
#include "actors/actors.h"
#include "config/options.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/fonts.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"

namespace {

// Icons by buff bit, in the order of the row.
struct buff_icon {
  int bit;
  int icon;
};
constexpr buff_icon row_order[MAX_BUFF_ICONS] = {{6, 32}, {2, 33}, {3, 55}, {4, 56}, {5, 57}, {1, 35}};

constexpr int SIGIL_GRID = 8;
constexpr float BANNER_ROW_OFFSET = 18.0f;
constexpr float NAME_ROW_OFFSET = 20.4f;
constexpr float ICON_ALPHA_CUT = 0.1f;

// The range check comes before the table lookup, and a step of zero or less also gives the
// default.
int definition_step_ms(int actor_type) {
  if (actor_type < 0 || actor_type >= MAX_ACTOR_DEFS) return DEFAULT_STEP_MS;
  const int step = actors_defs[actor_type].step_duration;
  return step > 0 ? step : DEFAULT_STEP_MS;
}

// Does nothing when the bit is clear or its slot already holds a handle, so repeated calls don't
// stack effects. It reads the bits from the record, which must be updated first.
void keep_effect(actor_record* actor, int bit) {
  if (!(actor->buffs & (1u << bit)) || actor->buff_effects[bit].handle) return;
  const int detail = poor_man ? 6 : 10;
  actor->buff_effects[bit] = ec_hold_handle(bit == BUFF_EFFECT_BIT_KIND1
                                                ? ec_add_actor_ongoing_effect_kind1(actor, detail, 1.0f, 1.0f, 1.0f)
                                                : ec_add_actor_ongoing_effect_kind0(actor, detail, 1.0f, 1.0f, 1.0f));
}

}  // namespace

void apply_actor_buffs(actor_record* actor, actor_record* mount, uint32_t buffs) {
  if (!actor) return;
  // A type without definition walks at the default pace rather than not at all.
  int step = definition_step_ms(actor->actor_type);
  if (buffs & BUFF_DOUBLE_SPEED) step /= 2;
  actor->step_ms = step;
  if (mount) {
    // The mount gets only the speed bit, which has no icon in the row, and takes the rider's step
    // time instead of its own type's.
    mount->buffs = buffs & BUFF_DOUBLE_SPEED;
    mount->step_ms = step;
  }
  actor->buffs = buffs;
  // An effect that was recalled from elsewhere (a map change recalls every effect) is
  // forgotten, so that a buff still set gets a new one.
  for (ec_handle_ref& slot : actor->buff_effects)
    if (slot.handle && !ec_handle_running(slot)) slot = ec_handle_ref{};
  keep_effect(actor, BUFF_EFFECT_BIT_KIND1);
  keep_effect(actor, BUFF_EFFECT_BIT_KIND0);
  // Going from bits 2 and 6 to bit 2 alone recalls the effect in slot 6 and leaves slot 2 running.
  // Emptying the slot lets the bit start a new effect when it is set again.
  for (int bit = 0; bit < NUM_BUFF_EFFECTS; ++bit) {
    if (actor->buff_effects[bit].handle && !(actor->buffs & (1u << bit))) {
      ec_recall_effect(actor->buff_effects[bit]);
      actor->buff_effects[bit] = ec_handle_ref{};
    }
  }
}

void set_actor_buffs(int actor_id, uint32_t buffs) {
  actor_record* actor = nullptr;
  actor_record* attached = nullptr;
  actor_registry_token token = acquire_registry_actor_and_attachment(actor_id, &actor, &attached);
  if (!token) return;
  apply_actor_buffs(actor, attached, buffs);
  release_actor_registry(token);
}

int buff_icon_row(uint32_t buffs, float x, float y, float size, float zoom, int names,
                  buff_icon_place out[MAX_BUFF_ICONS]) {
  int count = 0;
  for (const buff_icon& entry : row_order)
    if (buffs & (1u << entry.bit)) out[count++].icon = entry.icon;
  const float bottom = y + BANNER_ROW_OFFSET * zoom + (names ? NAME_ROW_OFFSET * zoom : 0.0f);
  // Centres the row on x: three icons of size 32 at x = 100 start at 52 and end at 148.
  const float first = x - static_cast<float>(count) * size / 2.0f;
  for (int i = 0; i < count; ++i) {
    out[i].left = first + static_cast<float>(i) * size;
    out[i].right = out[i].left + size;
    out[i].bottom = bottom;
    out[i].top = bottom + size;
  }
  return count;
}

void draw_actor_buff_icons(const actor_record* actor, float x, float y, float depth) {
  if (!actor || actor->buffs == 0) return;
  // Rounds to whole pixels, so 31.25 becomes 31.
  const float size = std::floor(get_ui_scale() * static_cast<float>(buff_icon_size) + 0.5f);
  buff_icon_place icons[MAX_BUFF_ICONS];
  const int count = buff_icon_row(actor->buffs, x, y, size, font_category_scale[FONT_CATEGORY_NAME],
                                  overhead_view_flags.view_names, icons);
  if (count == 0) return;
  // Main thread: the spells window's sigils, found once.
  static texture_handle sigils = register_texture("textures/sigils.dds", TEXTURE_UI);
  bind_texture_handle(sigils);
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, ICON_ALPHA_CUT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  constexpr float cell = 1.0f / SIGIL_GRID;
  glBegin(GL_QUADS);
  for (int i = 0; i < count; ++i) {
    // Cells are numbered row by row: icon 33 is column 1, row 4, giving u = 0.125 and v = 0.5.
    const float u = static_cast<float>(icons[i].icon % SIGIL_GRID) * cell;
    const float v = static_cast<float>(icons[i].icon / SIGIL_GRID) * cell;
    // The quad's bottom edge takes the larger v, because v grows down the sheet while window y
    // grows upwards.
    glTexCoord2f(u, v + cell);
    glVertex3f(icons[i].left, icons[i].bottom, depth);
    glTexCoord2f(u + cell, v + cell);
    glVertex3f(icons[i].right, icons[i].bottom, depth);
    glTexCoord2f(u + cell, v);
    glVertex3f(icons[i].right, icons[i].top, depth);
    glTexCoord2f(u, v);
    glVertex3f(icons[i].left, icons[i].top, depth);
  }
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
}

/*
 * Keeps the action mode of the 3D view and turns it, with the thing under the mouse and the
 * modifier keys, into a pointer. While the mouse moves, game_window_hover gathers a hover_context
 * and cursor_for_hover picks the pointer from it. A right click starts from the pointer in force,
 * and mode_after_right_click gives the next mode, so the two tables together form the cycle a
 * player clicks through. In grab mode a mark drawn at the mouse stands in for the pointer.
 */
#include "hud/action_modes.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>

#include "actors/actor_banners.h"
#include "actors/actors.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/quickbar.h"
#include "items/inventory.h"
#include "items/storage.h"
#include "render/selection.h"
#include "ui/context_menus.h"
#include "ui/cursors.h"
#include "ui/windows.h"
#include "windows/spells.h"
#include "world/objects.h"

// Per run: the game window's mode and the one kept aside for a spell's target; both survive
// map changes and reconnections.
static int action_mode = ACTION_WALK;
static int kept_action_mode = ACTION_WALK;

namespace {

// Per run: the banner menu, made on its first opening, and when and over which pointer it
// was last opened. A right click within this time of the last opening keeps the pointer.
constexpr uint32_t BANNER_MENU_REPEAT_MS = 2000;
int64_t banner_menu = -1;
uint32_t banner_menu_opened_ms = 0;
bool banner_menu_ever_opened = false;
// The pointer that opens the banner menu; -1 matches none until the first right click sets it.
int banner_cursor = -1;

// The banner menu's lines in the order of its text; 12 is the separator.
enum banner_menu_line : int {
  BANNER_NAMES = 0,
  BANNER_HEALTH_BAR,
  BANNER_HEALTH_NUMBERS,
  BANNER_ETHER_BAR,
  BANNER_ETHER_NUMBERS,
  BANNER_FOOD_BAR,
  BANNER_FOOD_NUMBERS,
  BANNER_INSTANCE_MODE,
  BANNER_SPEECH_BUBBLES,
  BANNER_BACKGROUND,
  BANNER_SIT_LOCK,
  BANNER_RANGING_LOCK,
  BANNER_SEPARATOR,
  BANNER_DISABLE_MENU,
};

// The menu is bound to the addresses of the flags, so they must outlive it; the local table only
// carries those addresses. A menu that is still valid is opened again with its bindings.
void open_banner_menu() {
  if (!ctxmenu_is_valid(banner_menu)) {
    banner_menu = ctxmenu_create(cm_banner_menu_str, nullptr);
    overhead_view_flag_set& f = overhead_view_flags;
    const struct {
      int line;
      int* value;
      const char* option;
    } checks[] = {
        {BANNER_NAMES, &f.view_names, nullptr},
        {BANNER_HEALTH_BAR, &f.view_health_bar, nullptr},
        {BANNER_HEALTH_NUMBERS, &f.view_hp, nullptr},
        {BANNER_ETHER_BAR, &f.view_ether_bar, nullptr},
        {BANNER_ETHER_NUMBERS, &f.view_ether, nullptr},
        {BANNER_FOOD_BAR, &f.view_food_bar, nullptr},
        {BANNER_FOOD_NUMBERS, &f.view_food, nullptr},
        {BANNER_INSTANCE_MODE, &use_view_mode_instance, "use_view_mode_instance"},
        {BANNER_SPEECH_BUBBLES, &view_text_as_overtext, nullptr},
        {BANNER_BACKGROUND, &use_alpha_banner, "use_alpha_banner"},
        {BANNER_SIT_LOCK, &sit_lock, "sit_lock"},
        {BANNER_RANGING_LOCK, &ranging_lock, nullptr},
        {BANNER_DISABLE_MENU, &cm_banner_disabled, "cm_banner_disabled"},
    };
    for (const auto& check : checks) ctxmenu_bind_bool(banner_menu, check.line, check.value, check.option);
  }
  ctxmenu_open(banner_menu, game_root_window_id, -1);
}

// Null both for an id outside the table and for an empty slot, so callers need one test only.
object3d_instance* object_at(int id) { return id >= 0 && id < MAX_OBJECTS_3D ? object3d_table[id] : nullptr; }

// The cross of four strokes around the point, each with a small head towards the point.
void emit_mark_strokes(const grab_mark& mark) {
  for (int k = 0; k < 4; ++k) {
    const float angle = (mark.rotation + 90.0f * k) * 3.14159265f / 180.0f;
    const float dx = std::cos(angle), dy = std::sin(angle);
    const float near_x = dx * mark.gap, near_y = dy * mark.gap;
    const float far_x = dx * (mark.gap + mark.length), far_y = dy * (mark.gap + mark.length);
    const float head = mark.length / 3.0f;
    glVertex2f(far_x, far_y);
    glVertex2f(near_x, near_y);
    glVertex2f(near_x, near_y);
    // The two short strokes leave the near end 45 degrees to either side of the arm; 0.7 undoes
    // the factor of about 1.41 from adding two unit vectors. With rotation 0, gap 3 and length 7
    // the first arm runs from (10, 0) to (3, 0), and this stroke ends near (4.63, 1.63).
    glVertex2f(near_x + (dx - dy) * head * 0.7f, near_y + (dy + dx) * head * 0.7f);
    glVertex2f(near_x, near_y);
    glVertex2f(near_x + (dx + dy) * head * 0.7f, near_y + (dy - dx) * head * 0.7f);
  }
}

}  // namespace

void assign_action_mode(int mode) { action_mode = mode; }
int current_action_mode() { return action_mode; }
// There is one slot, so a second call overwrites the mode kept by the first.
void remember_action_mode() { kept_action_mode = action_mode; }
int remembered_action_mode() { return kept_action_mode; }

// Unlike assign_action_mode and a right click, which change the game window's mode alone.
void apply_action_mode_everywhere(int mode) {
  action_mode = mode;
  set_quickbar_action_mode(mode);
  sync_inventory_action_mode(mode);
}

// The first matching test wins, so the order of the lines is the priority. In walk mode a living
// creature gives the attack pointer, but with shift held the eye, as shift is tested earlier.
int cursor_for_hover(const hover_context& c) {
  const int nothing = c.awaits_location ? CURSOR_WAND : CURSOR_WALK;
  if (c.object < 0 || c.kind > SEL_OBJECT || (c.kind == SEL_OBJECT && !c.object_exists)) return nothing;
  switch (c.kind) {
    case SEL_NPC:
      return c.mode == ACTION_LOOK ? CURSOR_EYE : CURSOR_TALK;
    case SEL_PLAYER:
      if (c.mode == ACTION_LOOK) return CURSOR_EYE;
      if (c.mode == ACTION_TRADE) return CURSOR_TRADE;
      if (c.mode == ACTION_USE) return CURSOR_USE;
      // Over a player alt beats a waiting spell; over a creature the waiting spell is tested
      // before alt.
      if (c.alt || c.mode == ACTION_ATTACK) return CURSOR_ATTACK;
      if (c.mode == ACTION_WAND && c.awaits_actor) return CURSOR_WAND;
      return CURSOR_EYE;
    case SEL_CREATURE:
      if (c.mode == ACTION_LOOK) return CURSOR_EYE;
      if (c.mode == ACTION_USE) return CURSOR_USE;
      if (c.shift) return CURSOR_EYE;
      if (c.mode == ACTION_WAND && c.awaits_actor) return CURSOR_WAND;
      if (c.alt || c.mode == ACTION_ATTACK) return CURSOR_ATTACK;
      if (c.creature_alive) return CURSOR_ATTACK;
      // A dead creature in a mode that no earlier test took: the hover handler leaves the pointer
      // alone.
      return -1;
    default:  // SEL_OBJECT
      if (c.mode == ACTION_LOOK) return CURSOR_EYE;
      if (c.object_is_bag) return CURSOR_PICK;
      if (c.mode == ACTION_USE) return CURSOR_USE;
      if (c.mode == ACTION_USE_WITEM) return CURSOR_USE_WITEM;
      if (c.ranged && (c.mode == ACTION_ATTACK || (c.alt && c.ctrl))) return CURSOR_ATTACK;
      if (c.object_harvestable) return CURSOR_HARVEST;
      if (c.object_enterable) return CURSOR_ENTER;
      return nothing;
  }
}

// Steps from the pointer shown, which depends on the thing as well as on the mode. Over a player
// without a waiting spell: eye gives trade, trade gives attack, attack gives walk, and walk mode
// shows the eye again. Over a living creature in walk mode: attack gives look, and the eye gives
// walk, or use when cursor_on_animal is set.
int mode_after_right_click(int cursor, int kind, int mode, int awaits_actor, int cursor_on_animal, int ranged) {
  const bool creature = kind == SEL_CREATURE;
  const bool object = kind == SEL_OBJECT;
  switch (cursor) {
    case CURSOR_EYE:
      if (creature && awaits_actor) return ACTION_WAND;
      if (object) return ACTION_USE;
      if (kind == SEL_PLAYER) return ACTION_TRADE;
      if (creature && cursor_on_animal) return ACTION_USE;
      return ACTION_WALK;
    case CURSOR_ATTACK:
      return creature ? ACTION_LOOK : ACTION_WALK;
    case CURSOR_ENTER:
    case CURSOR_PICK:
    case CURSOR_WALK:
      return object ? ACTION_LOOK : ACTION_WALK;
    case CURSOR_HARVEST:
      return ACTION_LOOK;
    case CURSOR_TRADE:
      return awaits_actor ? ACTION_WAND : ACTION_ATTACK;
    case CURSOR_USE:
      return ranged ? ACTION_ATTACK : ACTION_WALK;
    case CURSOR_WAND:
      if (kind == SEL_PLAYER || creature) return ACTION_ATTACK;
      if (object) return ACTION_LOOK;
      return mode;
    default:  // talk, arrow, use with an item and the rest
      return ACTION_WALK;
  }
}

int game_window_hover(ui_window* win, int x, int y) {
  if (hud_frame_mouseover(win, x, y)) return 1;
  const SDL_Keymod modifiers = SDL_GetModState();
  hover_context c{};
  c.object = object_under_mouse;
  c.kind = selection_kind;
  c.mode = action_mode;
  c.alt = (modifiers & KMOD_ALT) != 0;
  c.ctrl = (modifiers & KMOD_CTRL) != 0;
  c.shift = (modifiers & KMOD_SHIFT) != 0;
  c.awaits_location = spell_awaits_location();
  c.awaits_actor = spell_awaits_actor();
  // The flags of the other kinds stay 0 from the initialiser; cursor_for_hover reads them only for
  // the kind they belong to.
  if (c.object >= 0 && c.kind == SEL_CREATURE) c.creature_alive = hovered_actor_is_alive();
  if (c.object >= 0 && c.kind == SEL_OBJECT) {
    const object3d_instance* object = object_at(c.object);
    c.object_exists = object != nullptr;
    if (object) {
      c.object_is_bag = (object->kind_flags & OBJECT3D_BAG) != 0;
      c.object_harvestable = (object->kind_flags & OBJECT3D_HARVESTABLE) != 0;
      c.object_enterable = (object->kind_flags & OBJECT3D_ENTERABLE) != 0;
      // Only asked where it decides, as it takes the registry lock.
      if (c.mode == ACTION_ATTACK || (c.alt && c.ctrl)) c.ranged = holds_ranged_weapon();
    }
  }
  const int cursor = cursor_for_hover(c);
  if (cursor >= 0) pending_cursor = cursor;
  return 1;
}

void step_action_mode_on_right_click() {
  if (!cm_banner_disabled) {
    // Each right click also steps the mode and so may change the pointer. Keeping the first
    // pointer for 2000 ms lets a player click through the modes on the own banner without the menu
    // opening at each step: opened at 10000 over the eye, a click at 11000 over the trade pointer
    // only steps the mode. From 12001 on, whatever pointer is shown opens it.
    if (!banner_menu_ever_opened || loop_time_ms - banner_menu_opened_ms > BANNER_MENU_REPEAT_MS)
      banner_cursor = current_cursor;
    if (your_banner_hovered && current_cursor == banner_cursor) {
      open_banner_menu();
      banner_menu_opened_ms = loop_time_ms;
      banner_menu_ever_opened = true;
    }
  }
  // A right click first serves to let go: it drops whatever is dragged or held for use and returns
  // to walking. The same happens with nothing under the mouse, so the table below can rely on a
  // thing being there.
  if (dragged_slot >= 0 || use_item >= 0 || dragged_storage_item >= 0 || object_under_mouse < 0) {
    dragged_slot = use_item = dragged_storage_item = -1;
    action_mode = ACTION_WALK;
    return;
  }
  // Only the use pointer's row reads this, so the registry lock is not taken for the others.
  const int ranged = current_cursor == CURSOR_USE ? holds_ranged_weapon() : 0;
  action_mode = mode_after_right_click(current_cursor, selection_kind, action_mode, spell_awaits_actor(),
                                       use_cursor_on_animal, ranged);
}

// The spell mark is blue and breathes once a second: its gap is 6 at t = 0, 12 at 500 and near 6
// again at 999. The attack mark is red and turns once in two seconds, so t = 500 gives 90 degrees.
// Every other pointer gets a still green cross.
grab_mark grab_mode_mark(int cursor, uint32_t t) {
  constexpr float PI_F = 3.14159265f;
  if (cursor == CURSOR_WAND)
    return {0.0f, 0.0f, 1.0f, 6.0f * (1.0f + std::sin(PI_F * static_cast<float>(t % 1000) / 1000.0f)), 15.0f, 0.0f};
  if (cursor == CURSOR_ATTACK) return {1.0f, 0.0f, 0.0f, 2.0f, 7.0f, 360.0f * static_cast<float>(t % 2000) / 2000.0f};
  return {0.0f, 1.0f, 0.0f, 3.0f, 7.0f, 45.0f};
}

void draw_grab_mode_cursor() {
  if (!dispatch_state.grab_mode || !game_window || SDL_GetMouseFocus() != game_window) return;
  const grab_mark mark = grab_mode_mark(current_cursor, loop_time_ms);
  // Saves what is changed below: the enable switches, the blend function, the colour and the line
  // width. A new kind of state change here needs its bit added, or it leaks into later drawing.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPushMatrix();
  glTranslatef(static_cast<float>(mouse_x), static_cast<float>(mouse_y), 0.0f);
  // The half-transparent black outline first, the coloured strokes over it.
  glLineWidth(3.0f);
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  glBegin(GL_LINES);
  emit_mark_strokes(mark);
  glEnd();
  glLineWidth(1.0f);
  glColor4f(mark.r, mark.g, mark.b, 0.5f);
  glBegin(GL_LINES);
  emit_mark_strokes(mark);
  glEnd();
  glPopMatrix();
  glPopAttrib();
}

// The answer is worked out before the release, as the record may be used only under the lock. The
// token is given back even when there is no actor.
int holds_ranged_weapon() {
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  const int ranged = you && you->cur_weapon >= 64 && you->cur_weapon <= 68;
  release_actor_registry(token);
  return ranged;
}

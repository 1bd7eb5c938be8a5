/*
 * Runs the 3D game window: it draws the frames, turns clicks and keys into walking, server
 * messages and camera moves, and measures the frame rate. A frame draws the scene, takes the rate
 * sample, lets it switch shadows and eye candy, and then lays the 2D parts on top. A click is
 * offered in turn to the wheel, the HUD logo, the mode step, a dragged item and the pointer's own
 * action; walking comes last. An attack on a creature leaves its tile behind for
 * walk_to_attacked_target, and the next click forgets it.
 */
#include "hud/game_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstring>

#include "actors/actor_drawing.h"
#include "actors/actor_movement.h"
#include "actors/actors.h"
#include "chat/chat_window.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/action_modes.h"
#include "hud/game_window_keys.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "items/inventory.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/selection.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "render/water.h"
#include "ui/cursors.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/achievements.h"
#include "windows/dialogues.h"
#include "windows/spells.h"
#include "world/bags.h"
#include "world/clusters.h"
#include "world/highlight.h"
#include "world/map.h"
#include "world/map_marks.h"
#include "world/missiles.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world/pathfinder.h"
#include "world/precipitation.h"
#include "world/special_effects.h"
#include "world/tile_map.h"
#include "world/weather.h"

// While you sit, an attack or walk click only marks your own cell; ctrl lifts this for walk
// clicks.
int sit_lock = 0;
// Lets a walk click that lands beside a creature count as a click on that creature.
int target_close_clicked_creature = 1;
int move_to_attacked = 1;
int open_close_clicked_bag = 1;
int use_floating_messages = 1;
// Lets a right click with the eye over a creature step to use mode instead of walk.
int use_cursor_on_animal = 0;
int disable_double_click = 0;
int auto_disable_ranging_lock = 1;
int independant_quickbar_action_modes = 0;

int game_root_window_id = -1;
// Blocks walk clicks while a ranged weapon is held; ctrl does not lift it here.
int ranging_lock = 0;

namespace {

// The input line's widget id in the game window.
constexpr uint32_t INPUT_WIDGET_ID = 42;
constexpr uint32_t INPUT_WIDGET_FLAGS = 0x106;
// The space around the FPS text at UI scale 1.
constexpr int FPS_TEXT_GAP = 5;
// A frame is low below this average, and the eleventh low frame in a row acts.
constexpr float LOW_FPS = 5.0f;
constexpr int LOW_FRAMES_BEFORE_SWITCH = 9;
// Bags nearer than this (cells) to a walk click are opened instead.
constexpr float BAG_CLICK_DISTANCE = 0.8f;
// Creatures nearer than this (world units) to a walk click are attacked instead.
constexpr float CLOSE_CLICK_DISTANCE = 0.8f;
// Lets local snow fall around the camera (and stops it), to see the weather without a server.
constexpr uint32_t TEST_SNOW_KEY = SDLK_F10;

// Per run: the frame-rate samples. The running frame number is never reset; it paces the
// reads of the pixel under the mouse.
struct frame_rate_state {
  uint32_t running_frame;
  int frames_since_sample;
  int fps;                // the last one-second sample
  int older_samples[4];   // the four before it, newest first
  float average;          // of the five newest samples
  uint32_t next_sample;   // main-loop time, ms
  int text_width;         // of the FPS text; 0 = to be measured
  int text_split_x;       // where the text's first four characters end
};
frame_rate_state frame_rate{};

// Per run: what the low-frame-rate switch did, to undo only that.
int low_frames = 0;
int shadows_switched_off = 0;
int eye_candy_switched_off = 0;

// Per click: the tile of the creature an attack click aimed at, -1 none.
int16_t attack_target_x = -1;
int16_t attack_target_y = -1;

// Set while return_to_game_root_window has a grab mode to give back.
int grab_mode_before_root_switch = 0;

// Writes the id byte by byte, lowest first, so the message does not depend on the machine's byte
// order: id 0x0102 goes out as 02 01 00 00 after the type.
void send_with_id(uint8_t type, uint32_t id) {
  uint8_t message[5] = {type, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                        static_cast<uint8_t>(id >> 24)};
  send_message_buffer(message, sizeof(message));
}

void send_with_u16(uint8_t type, uint16_t id) {
  uint8_t message[3] = {type, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
  send_message_buffer(message, sizeof(message));
}

void highlight_your_cell(int type) {
  int x, y;
  if (read_your_tile_position(&x, &y)) mark_tile_highlight(x, y, type);
}

// The actor under the mouse: its cell and kind, read under the registry lock and released
// before anything is sent. 0 when it has left the registry.
int hovered_actor_cell(int id, int* x, int* y) {
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
  if (!actor) return 0;
  *x = actor->tile_x;
  *y = actor->tile_y;
  release_actor_registry(token);
  return 1;
}

// A map tile is 6 cells wide, so a map_width of 64 allows x from 0 to 383.
bool cell_on_map(int x, int y) { return x >= 0 && y >= 0 && x < 6 * map_width && y < 6 * map_height; }

// The cell under the mouse: along the mouse ray, or from the depth buffer.
void cell_under_mouse(bool by_ray, int16_t* x, int16_t* y) {
  if (by_ray)
    mouse_ray_to_tile_coords(x, y);
  else
    mouse_to_tile_coords(x, y);
}

// Leaves out the HUD's strips at the right and the bottom: with a width of 1024 and hud_x of 64, x
// = 959 is the last column inside.
bool inside_3d_area(const ui_window* win, int x, int y) {
  return x < win->width - hud_x && y < win->height - hud_y;
}

void take_over_zoom() {
  if (new_zoom_level == camera_zoom_level) return;
  // Only a rise in the zoom level marks the tree dirty; a fall just takes over the new value.
  if (new_zoom_level > camera_zoom_level) mark_bbox_tree_dirty(main_bbox_tree);
  camera_zoom_level = new_zoom_level;
}

void draw_plain_scene() {
  configure_shadow_texture_unit();
  render_ground_tiles();
  draw_visible_2d_objects();
  register_selectable_object(0, SEL_GROUND);
  draw_opaque_3d_pass();
  draw_ground_3d_pass();
  draw_actors_and_banners(1, 0);
  draw_alpha_tested_3d_pass();
  draw_blended_3d_pass();
}

}  // namespace

// Must be entered in 2D mode, and leaves it. The matrix pushed here is still on the stack at the
// end, because later overlays use the same camera; game_window_draw pops it once they are drawn.
void draw_game_scene() {
  pop_2d_mode();
  glPushMatrix();
  advance_camera_state();
  take_over_zoom();
  set_scene_projection();

  // The order matters: the matrices can be stored only after the camera is placed, and the
  // selection pass, lights and scene below work with this view.
  place_camera_on_your_actor();
  store_scene_matrices();
  update_main_view_frustum();
  // Every frame's selection pass takes the ray under the pointer, so that a click between
  // two picking frames still finds its cell along it.
  selection_pass_active = 1;
  refresh_mouse_ray();
  const int water = classify_visible_water();
  render_selection_buffer();
  selection_pass_active = 0;

  if (map_is_dungeon)
    apply_dungeon_ambient_light();
  else
    apply_sun_light_colours();
  if (skybox_update_delay <= 0) refresh_sky_colours();
  if (skybox_show_sky) draw_lifted_sky_layer();
  // 2D mode leaves GL fog on; the scene's own fog must replace GL's default.
  if (render_fog) enable_scene_fog();

  if (map_is_dungeon || !sun_is_up) {
    set_visible_light_count();
    bind_visible_point_lights();
  }
  // Lightning casts shadows too, so they can appear without the sun; dungeons have none.
  const bool shadowed = !map_is_dungeon && shadows_on && (sun_is_up || lightning_active());
  if (shadowed) render_shadow_depth_map();

  if (water == 2) {
    prepare_reflection_target();
    if (show_reflection) render_water_reflection();
  }
  // Only the depth goes: the sky is already in the colour buffer, and depth left by earlier passes
  // must not hide the scene.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  advance_missiles();
  if (!sun_is_up) apply_lightning_light();

  if (shadowed) {
    if (render_fog && water) draw_plain_water_tiles();
    draw_shadowed_scene(water);
  } else {
    if (water) {
      draw_plain_water_tiles();
      draw_water_surface();
    }
    draw_plain_scene();
  }

  draw_lightning_bolt();
  ec_update_effects();
  if (show_weather) draw_precipitation();
  display_particles();
  ec_render_effects();
  render_missile_traces();
  bind_gl_texture_cached(0);
  if (enable_3d_map_markers) draw_map_mark_labels();
}

namespace {

// Room is kept for three of the widest digits, so the text does not shift as the number changes.
// With a window width of 1000, hud_x of 64, a gap of 5 and digits 30 wide in total, the number
// starts at 901.
void measure_fps_text(const ui_window* win) {
  const int digits = 3 * font_widest_digit_width(FONT_CATEGORY_UI, win->scale);
  const int gap = static_cast<int>(std::lround(FPS_TEXT_GAP * win->scale));
  const unsigned char label[] = "FPS: ";
  frame_rate.text_width = font_text_width(label, sizeof(label) - 1, FONT_CATEGORY_UI, win->scale) + gap + digits;
  frame_rate.text_split_x = win->width - (gap + hud_x) - digits;
}

void draw_fps_text(const ui_window* win) {
  if (!show_fps || input_line_shown_at_top()) {
    // Zero tells users of fps_text_width that no room is taken, and makes the text be measured
    // afresh when it comes back.
    frame_rate.text_width = 0;
    return;
  }
  if (frame_rate.text_width == 0) measure_fps_text(win);
  char text[32];
  // While another frame limit than the player's own is in force, the rate says nothing about the
  // machine, so a dash is shown.
  if (current_frame_limit != limit_fps)
    strcpy_capped(text, "FPS: -", sizeof(text));
  else
    snprintf_capped(text, sizeof(text), "FPS: %i", frame_rate.fps);
  glColor3f(1.0f, 1.0f, 1.0f);
  font_draw_split_at_column(frame_rate.text_split_x, static_cast<int>(4 * win->scale),
                            reinterpret_cast<const unsigned char*>(text), 4, win->scale);
}

// The walk click: the cell under the mouse, or the creature next to it, or the bag on it.
void walk_click(ui_window* win, int x, int y, bool ctrl, bool ranged_alt, bool ranged) {
  if (!inside_3d_area(win, x, y) || ranged_alt) return;
  int16_t cx, cy;
  cell_under_mouse(use_old_clicker != 0, &cx, &cy);
  if (!cell_on_map(cx, cy)) return;
  // Ctrl overrides the sitting lock but not the ranging lock.
  const bool blocked = (ranged && ranging_lock) || (!ctrl && you_sit && sit_lock);

  // A near creature goes before a bag and before walking. A waiting spell takes it even when
  // walking is blocked, as casting moves nobody; an attack does not, and falls through to the mark
  // on your own cell.
  if (target_close_clicked_creature) {
    int16_t ax = cx, ay = cy;
    const int id = find_closest_actor_near_tile(&ax, &ay, CLOSE_CLICK_DISTANCE);
    if (id >= 0 && spell_awaits_actor()) {
      mark_tile_highlight(ax, ay, 2);
      send_with_id(INTERACT_WITH_ACTOR, static_cast<uint32_t>(id));
      return;
    }
    if (id >= 0 && !blocked) {
      mark_tile_highlight(ax, ay, 3);
      attack_target_x = ax;
      attack_target_y = ay;
      send_with_id(ATTACK_ACTOR, static_cast<uint32_t>(id));
      return;
    }
  }
  if (blocked) {
    highlight_your_cell(4);
    return;
  }
  if (open_close_clicked_bag && open_nearest_bag_near_tile(cx, cy, BAG_CLICK_DISTANCE)) return;
  // walk_to_tile gets copies it may change, and the mark goes where they point afterwards.
  int wx = cx, wy = cy;
  if (walk_to_tile(&wx, &wy, 1)) mark_tile_highlight(wx, wy, 1);
}

// A left click by the pointer the player saw; false when the walk click is to run.
bool click_by_cursor(ui_window* win, int x, int y, bool ctrl, bool shift, bool ranged_alt, bool ranged) {
  const int id = object_under_mouse;
  const int kind = selection_kind;
  // Counts on the actor kinds being numbered up to SEL_CREATURE, with objects after them.
  const bool on_actor = id >= 0 && kind <= SEL_CREATURE;
  const bool on_object = id >= 0 && kind == SEL_OBJECT;
  int ax, ay;
  switch (current_cursor) {
    case CURSOR_EYE:
      if (on_actor) {
        if (kind == SEL_PLAYER) achievements_note_look_click(x, y, ctrl);
        send_with_id(EXAMINE_ACTOR, static_cast<uint32_t>(id));
      } else if (on_object) {
        send_with_id(EXAMINE_MAP_OBJECT, static_cast<uint32_t>(id));
      }
      return true;
    case CURSOR_ATTACK:
      if (ctrl) return true;
      if (you_sit && sit_lock) {
        highlight_your_cell(4);
        return true;
      }
      if (on_actor && hovered_actor_cell(id, &ax, &ay)) {
        mark_tile_highlight(ax, ay, 3);
        // Only a creature's tile is kept, so walk_to_attacked_target never follows a player.
        if (kind == SEL_CREATURE) {
          attack_target_x = static_cast<int16_t>(ax);
          attack_target_y = static_cast<int16_t>(ay);
        }
        send_with_id(ATTACK_ACTOR, static_cast<uint32_t>(id));
      } else if (on_object && ranged) {
        send_with_id(OBJECT_ALT_ACTION, static_cast<uint32_t>(id));
      }
      return true;
    case CURSOR_PICK:
      if (!ranged_alt && on_object) open_bag_by_object_id(id);
      return true;
    case CURSOR_HARVEST:
      if (!ranged_alt && id >= 0) send_with_u16(HARVEST_OBJECT, static_cast<uint16_t>(id));
      return true;
    case CURSOR_TRADE:
      if (on_actor && kind == SEL_PLAYER) send_with_id(REQUEST_TRADE, static_cast<uint32_t>(id));
      return true;
    case CURSOR_TALK:
    case CURSOR_ENTER:
    case CURSOR_USE_WITEM:
    case CURSOR_USE:
      if (ranged_alt) return true;
      if (on_actor) {
        send_with_id(INTERACT_WITH_ACTOR, static_cast<uint32_t>(id));
        if (kind == SEL_NPC) clear_dialogue_responses();
      } else if (on_object) {
        // Without an item the position stays -1, which goes out as four bytes of 0xFF.
        int32_t position = -1;
        if (current_cursor == CURSOR_USE_WITEM && use_item >= 0) {
          position = inventory[use_item].position;
          mark_item_use_sent(use_item);
          // Shift keeps the item and its mode for another click. The position has to be read
          // before use_item is cleared.
          if (!shift) {
            use_item = -1;
            assign_action_mode(ACTION_WALK);
          }
        }
        // Nine bytes: the type, the object's id and the inventory position, both numbers lowest
        // byte first.
        const auto p = static_cast<uint32_t>(position);
        const auto o = static_cast<uint32_t>(id);
        uint8_t message[9] = {OPERATE_MAP_OBJECT,          static_cast<uint8_t>(o),       static_cast<uint8_t>(o >> 8),
                              static_cast<uint8_t>(o >> 16), static_cast<uint8_t>(o >> 24), static_cast<uint8_t>(p),
                              static_cast<uint8_t>(p >> 8),  static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)};
        send_message_buffer(message, sizeof(message));
      }
      return true;
    case CURSOR_WAND:
      // A spell that wants a place is answered by walking to the cell; one that wants an actor is
      // answered with the actor's id, and NPCs are refused.
      if (spell_awaits_location()) {
        int16_t cx, cy;
        cell_under_mouse(use_old_clicker != 0, &cx, &cy);
        int wx = cx, wy = cy;
        if (cell_on_map(cx, cy)) walk_to_tile(&wx, &wy, 0);
      } else if (spell_awaits_actor() && on_actor && kind != SEL_NPC && hovered_actor_cell(id, &ax, &ay)) {
        mark_tile_highlight(ax, ay, 2);
        send_with_id(INTERACT_WITH_ACTOR, static_cast<uint32_t>(id));
      }
      return true;
    default:
      (void)win;
      return false;
  }
}

}  // namespace

// Does nothing when the window already exists. When creation fails the id stays negative, and no
// handler or input field is set up.
void create_game_root_window(int width, int height) {
  if (win_get(game_root_window_id)) return;
  game_root_window_id = win_create("Game", -1, -1, 0, 0, width, height, WF_BOTTOM_LAYER | WF_UI_SCALED);
  if (game_root_window_id < 0) return;
  win_set_handler(game_root_window_id, WHK_DRAW, game_window_draw);
  win_set_handler(game_root_window_id, WHK_CLICK, game_window_click);
  win_set_handler(game_root_window_id, WHK_HOVER, game_window_hover);
  win_set_handler(game_root_window_id, WHK_KEY, game_window_key);
  win_set_handler(game_root_window_id, WHK_SHOW, game_window_on_show);
  win_set_handler(game_root_window_id, WHK_SHOWN, update_3d_root_shown);
  win_set_handler(game_root_window_id, WHK_HIDE, update_3d_root_shown);
  win_set_handler(game_root_window_id, WHK_RESIZE, game_window_on_resize);
  win_set_handler(game_root_window_id, WHK_RESCALE, game_window_on_rescale);
  win_set_handler(game_root_window_id, WHK_NEW_FONT, game_window_on_new_font);

  if (!input_field_exists()) {
    const float grey = dark_channeltext == 1 ? 0.6f : dark_channeltext == 2 ? 0.16f : 1.0f;
    const int input_height = get_input_field_height();
    // Sits just above the bottom HUD strip and ends at the right one: for a height of 768, hud_y
    // of 64 and a field 20 high, y is 684.
    create_input_field(game_root_window_id, INPUT_WIDGET_ID, 0, height - (input_height + hud_y), width - hud_x,
                       input_height, INPUT_WIDGET_FLAGS);
    set_input_field_colour(grey, grey, grey);
  }
  restore_input_field_keys();
  set_scene_projection();
}

int game_window_draw(ui_window* win) {
  // Without a map or your actor there is no camera position to draw from, so the frame is skipped
  // and not counted.
  if (!map_loaded || your_actor_id < 0 || !your_actor_exists()) return 1;
  current_cluster = your_actor_cluster();
  ++frame_rate.running_frame;
  // Decided before the scene is drawn. An interval of 10 makes every tenth frame a picking frame.
  read_mouse_now = frame_rate.running_frame % static_cast<uint32_t>(picking_interval(frame_rate.fps)) == 0;

  draw_game_scene();

  // The scene left 2D mode, and the text and HUD need it. It is left once more for effects and
  // highlights, which share the scene's matrix, and is on again at the end as the caller had it.
  push_2d_mode();
  count_frame_for_sample(loop_time_ms);
  adapt_to_frame_rate();
  draw_fps_text(win);
  draw_poison_count(win->id);
  draw_game_window_chat(win);

  register_selectable_object(0, SEL_NONE);
  render_hud_frame(win);
  draw_active_spell_icons();
  pop_2d_mode();
  if (special_effects) update_and_draw_special_effects(1);
  render_tile_highlights();
  glEnable(GL_LIGHTING);
  glPopMatrix();
  push_2d_mode();

  if (!win_is_shown(mwin_get_id(MW_CHAT))) move_input_field_to_window(win->id);
  return 1;
}

int game_window_click(ui_window* win, int x, int y, int flags) {
  // Cleared before anything else, so even a wheel turn or a click on the HUD ends a pending walk
  // to an attacked creature.
  attack_target_x = attack_target_y = -1;
  const int buttons = flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN);
  // The middle button alone is not handled here and is passed on.
  if ((flags & CLICK_FLAG_MIDDLE) && !buttons) return 0;
  const bool ctrl = flags & KMOD_CTRL;
  const bool alt = flags & KMOD_ALT;
  const bool shift = flags & KMOD_SHIFT;

  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    const int direction = (flags & CLICK_FLAG_WHEEL_UP) ? -1 : 1;
    camera_zoom_state.step_multiplier = ctrl ? 10.0f : 1.0f;
    // Turns in the same direction add up while the zoom still runs: two quick notches ask for 200
    // less what has already run. A change of direction starts again at 100.
    if (camera_zoom_state.direction == direction && camera_zoom_state.duration > 0) {
      camera_zoom_state.duration += 100;
    } else {
      camera_zoom_state.direction = direction;
      camera_zoom_state.duration = 100;
    }
    return 1;
  }
  if (hud_logo_click(win, x, y)) return 1;

  const bool ranged = holds_ranged_weapon() != 0;
  const bool right = flags & CLICK_FLAG_RIGHT;
  // With alt held as well, it is an ordinary right click that steps the mode.
  const bool ctrl_right = right && ctrl && !alt;
  if (right && !ctrl_right) {
    step_action_mode_on_right_click();
    return 1;
  }

  // A plain right click has returned by now, so the right button here means ctrl + right: it lets
  // go of the item, while a left click drops the chosen quantity.
  if (dragged_slot >= 0) {
    if (right) {
      dragged_slot = -1;
    } else {
      const auto quantity = static_cast<uint32_t>(quantity_presets.presets[quantity_presets.selected].value);
      send_drop_from_inventory(dragged_slot, quantity);
    }
    return 1;
  }

  // Has to come before the actions below, or it would cancel the walk that this same click starts.
  if (walk_path_followed() && inside_3d_area(win, x, y)) cancel_walk_path();

  // Walks straight to the cell, past the pointer's action and both locks.
  if (ctrl_right) {
    int16_t cx, cy;
    mouse_ray_to_tile_coords(&cx, &cy);
    int wx = cx, wy = cy;
    if (cell_on_map(cx, cy) && walk_to_tile(&wx, &wy, 1)) mark_tile_highlight(wx, wy, 1);
    return 1;
  }

  const bool ranged_alt = alt && ranged;
  if (!click_by_cursor(win, x, y, ctrl, shift, ranged_alt, ranged)) walk_click(win, x, y, ctrl, ranged_alt, ranged);
  // The buttons still held count as a drag from now on, not as a new click.
  dispatch_state.left_count = dispatch_state.right_count = 2;
  return 1;
}

int game_window_key(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  // The shared root-window keys first, then the game's own two groups; what is left goes to
  // the input line.
  if (handle_root_window_hotkeys(key, character, modifiers)) return 1;
  if (key_binding_matches(K_ADVANCE, key, modifiers)) {
    // Of the first group one key acts; the turns come before the forward step.
    if (!turn_your_actor_by_key(key, modifiers)) step_your_actor_forward();
  } else {
    move_by_game_window_key(key, modifiers);
  }
  if (key == TEST_SNOW_KEY && (modifiers & KEY_MODIFIER_MASK) == 0) {
    toggle_test_snow();
    return 1;
  }
  if (game_window_view_key(key, character, modifiers)) return 1;
  // A key of the first group goes on to the input line too: a printable one so bound types.
  return handle_chat_input_key(key, character, modifiers);
}

int game_window_on_show(ui_window*) {
  set_hud_layout(HUD_LAYOUT_IN_GAME);
  hud_windows_on();
  if (windowed_chat == 1 && chat_output_visible()) show_tab_bar();
  mark_bbox_tree_dirty(main_bbox_tree);
  return 1;
}

int game_window_on_resize(ui_window* win, int, int) {
  // A hidden window skips the layout; game_window_on_show does it when the window appears.
  if (win && win->shown) {
    set_hud_layout(HUD_LAYOUT_IN_GAME);
    mark_bbox_tree_dirty(main_bbox_tree);
  }
  frame_rate.text_width = 0;
  return 1;
}

int game_window_on_rescale(ui_window*) {
  frame_rate.text_width = 0;
  return 1;
}

int game_window_on_new_font(ui_window*, int category) {
  if (category != 0) return 0;
  frame_rate.text_width = 0;
  return 1;
}

int fps_text_width() { return frame_rate.text_width; }

int walk_to_attacked_target() {
  if (!move_to_attacked || attack_target_x < 0 || attack_target_y < 0) return 0;
  // Walking gets copies, so the mark still lands on the creature's own tile. Clearing the target
  // afterwards makes a second call return 0.
  int x = attack_target_x, y = attack_target_y;
  walk_to_tile(&x, &y, 1);
  mark_tile_highlight(attack_target_x, attack_target_y, 5);
  attack_target_x = attack_target_y = -1;
  return 1;
}

// Keeps effects, missiles and the camera moving while this window is not the one drawn. The sample
// is restarted each time, so that the pause does not count as a low frame rate on return.
void tick_scene_under_root_window(ui_window* win) {
  if (special_effects) update_and_draw_special_effects(0);
  frame_rate.frames_since_sample = 0;
  frame_rate.next_sample = loop_time_ms + 1000;
  ec_update_effects();
  advance_missiles();
  advance_camera_state();
  request_frame_delay(20);
  if (win) move_input_field_to_window(win->id);
}

void return_to_game_root_window() {
  // The flag is cleared once used, so a later return does not switch grab mode on again.
  if (grab_mode_before_root_switch) {
    set_grab_mode(1);
    grab_mode_before_root_switch = 0;
  }
  for (int index : {MW_MAP, MW_CONSOLE})
    if (win_is_shown(mwin_get_id(index))) win_hide(mwin_get_id(index));
  win_show(game_root_window_id);
  hud_windows_on();
}

void note_grab_mode_before_root_switch(int on) { grab_mode_before_root_switch = on ? 1 : 0; }

void toggle_ranging_lock() {
  ranging_lock = !ranging_lock;
  const char* said = ranging_lock ? "Ranging-Lock is now enabled. Disable it or unequip ranging weapon before walking."
                                  : "Ranging-Lock is now disabled.";
  add_coloured_text_line(3, CHAT_SERVER, said, -1);
}

void auto_release_ranging_lock() {
  // Goes through the toggle so that the player is told; the test on ranging_lock keeps it from
  // ever switching the lock on.
  if (ranging_lock && auto_disable_ranging_lock) toggle_ranging_lock();
}

int current_fps() { return frame_rate.fps; }
float average_fps() { return frame_rate.average; }

void count_frame_for_sample(uint32_t now) {
  ++frame_rate.frames_since_sample;
  // Unsigned: the sample stays due across the wrap of the clock.
  if (static_cast<int32_t>(now - frame_rate.next_sample) <= 0) return;
  // The real length of the sample, as a frame rarely ends exactly on the second: due at 5000 and
  // taken at 5250 it spans 1250 ms, and 50 frames give 40 a second. The next sample runs from now,
  // so a long stall yields one sample, not several.
  const uint32_t span = now - frame_rate.next_sample + 1000;
  const int fps = static_cast<int>(static_cast<uint32_t>(frame_rate.frames_since_sample) * 1000u / span);
  // Moves from the oldest end, so that no sample is overwritten before it has been copied.
  for (int i = 3; i > 0; --i) frame_rate.older_samples[i] = frame_rate.older_samples[i - 1];
  frame_rate.older_samples[0] = frame_rate.fps;
  frame_rate.fps = fps;
  frame_rate.frames_since_sample = 0;
  frame_rate.next_sample = now + 1000;
  int total = fps;
  for (int s : frame_rate.older_samples) total += s;
  frame_rate.average = static_cast<float>(total) / 5.0f;
  // For the frame-rate checks of a debug run: one line a second.
  LOG_DEBUG("Frame rate: %d frames a second, %.1f averaged", fps, static_cast<double>(frame_rate.average));
}

// Frames between two reads of the pixel under the mouse: fewer at a low rate, so the wait in time
// stays bearable. At 25 frames a second it is 10, or 8 with a mouse_limit of 8; a mouse_limit
// below 6 gives 5 at any rate. It is used as a divisor and must not be 0.
int picking_interval(int fps) {
  int n = fps < 5 ? 1 : fps < 10 ? 3 : fps < 20 ? 6 : fps < 30 ? 10 : fps < 40 ? 15 : 20;
  if (mouse_limit < n) n = mouse_limit;
  if (mouse_limit < 6) n = 5;
  return n > 0 ? n : 1;
}

// Switches shadows and eye candy off when frames are slow or the frame limit is a reduced one, and
// on again when neither holds. Only what was switched off here comes back, so a player's own
// choice stands.
void adapt_to_frame_rate() {
  if (no_adjust_shadows) return;
  const bool reduced = current_frame_limit != limit_fps;
  if (frame_rate.average >= LOW_FPS && !reduced) {
    low_frames = 0;
    if (shadows_switched_off) shadows_on = 1;
    if (eye_candy_switched_off) use_eye_candy = 1;
    shadows_switched_off = eye_candy_switched_off = 0;
    return;
  }
  // The count is compared before it grows: it reads 10 on the eleventh low frame, the first to
  // exceed 9. A reduced frame limit acts at once and without the message.
  if ((low_frames++ > LOW_FRAMES_BEFORE_SWITCH || reduced) && (shadows_on || use_eye_candy)) {
    if (!reduced) add_coloured_text_line(0, 3, "Low framerate detected, shadows and eye candy disabled!", -1);
    low_frames = 0;
    if (shadows_on) {
      shadows_on = 0;
      shadows_switched_off = 1;
    }
    if (use_eye_candy) {
      use_eye_candy = 0;
      eye_candy_switched_off = 1;
    }
  }
}

// Forgets what was switched off without switching it on; shadows_on, use_eye_candy and the two
// locks keep their values.
void reset_game_window_state() {
  frame_rate = {};
  low_frames = shadows_switched_off = eye_candy_switched_off = 0;
  attack_target_x = attack_target_y = -1;
  grab_mode_before_root_switch = 0;
  reset_game_window_keys();
}

void attack_target_tile(int* x, int* y) {
  *x = attack_target_x;
  *y = attack_target_y;
}

// Plays a bound key as if it had been pressed, with character 0 as nothing was typed. Without the
// window it does nothing.
void press_game_window_key(key_binding key) {
  ui_window* win = win_get(game_root_window_id);
  if (win) game_window_key(win, mouse_x, mouse_y, key.key_code, 0, key.modifiers);
}

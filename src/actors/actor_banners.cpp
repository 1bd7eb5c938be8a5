/*
 * Draws what floats over actors: the name, the health, mana and food lines, damage numbers, buff
 * icons and speech bubbles. A pass runs begin_banners, then draw_actor_banner for the actors, then
 * end_banners, which restores the GL state the first one saved. draw_actor_banner projects a point
 * above the model into the window and lays out nearly everything from there in pixels, with y
 * growing upwards. It also ages the bubble text that the set_bubble functions store in the actor
 * record. The sizes, colours and fades come from small functions without GL calls.
 */
#include "actors/actor_banners.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actor_drawing.h"
#include "actors/actors.h"
#include "actors/buffs.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "login/newchar.h"
#include "render/camera.h"
#include "ui/named_colours.h"
#include "ui/windows.h"
#include "windows/floating_texts.h"
#include "windows/stats.h"

// Cleared by begin_banners and set while your own banner is drawn, so it is meaningful after the
// pass and stays 0 when that banner was not shown.
int your_banner_hovered = 0;
int view_text_as_overtext = 0;

namespace {

constexpr float PI_F = 3.14159265f;

// Per run: whether all seven toggles were off at the last banner; -1 unknown.
int toggles_were_all_off = -1;

// Per run: the named bar colours, looked up at the first banner.
struct bar_colours {
  bool looked_up;
  float mana_full[3], mana_zero[3], food_full[3], food_zero[3];
};
bar_colours named_bars{};

// The time a damage number bounces, and the falls after the first: start (ms) and speed.
constexpr uint32_t DAMAGE_NUMBER_MS = 2000;
// Times count from the hit in milliseconds; the speed is the upward speed in pixels per
// millisecond at the start of the bounce.
struct bounce {
  float start, speed;
};
constexpr bounce BOUNCES[4] = {{500.0f, 0.09f}, {950.0f, 0.081f}, {1355.0f, 0.073f}, {1720.0f, 0.064f}};

// A bar is one third of a line high; its outline lies one pixel outside it.
constexpr float BAR_GAP = 5.0f;
// Without a background, the mouse is over your banner within this many pixels of its middle.
constexpr float HOVER_HALF_WIDTH = 60.0f;
// Also the size of the line arrays in draw_speech_bubble; text after the third line is not shown.
constexpr int BUBBLE_MAX_LINES = 3;
constexpr float BUBBLE_ZOOM = 1.4f;

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

int text_width(const char* text, int category, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), category, zoom);
}

// Texturing is on only around the text, because begin_banners turns it off for the untextured
// bars, backgrounds and bubbles drawn in between.
void draw_text_at(const char* text, int category, float x, float y, float z, float zoom, int max_lines = 0) {
  glEnable(GL_TEXTURE_2D);
  font_draw_in_world(reinterpret_cast<const unsigned char*>(text), max_lines, category, x, y, z, zoom, zoom);
  glDisable(GL_TEXTURE_2D);
}

void look_up_bar_colours() {
  if (named_bars.looked_up) return;
  named_colour_rgb("banner.mana.full", named_bars.mana_full);
  named_colour_rgb("banner.mana.zero", named_bars.mana_zero);
  named_colour_rgb("banner.food.full", named_bars.food_full);
  named_colour_rgb("banner.food.zero", named_bars.food_zero);
  named_bars.looked_up = true;
}

// One banner line from the top: the name, then health, mana and food.
struct banner_line {
  // Which parts of the line are drawn. The text is filled in even when only the bar shows, since
  // its width sets the length of the bars.
  bool numbers;
  bool bar;
  // Holds the longest pair: two signed 32-bit numbers, the slash and the end mark take 24 bytes.
  char text[32];
  float fill;         // 0 to the bar's cap
  float colour[3];    // the bar's colour at its top edge
  bool blue_shaded;   // the lower edge darkens blue as well (health)
  float fade_from;    // health: the part of the bar that fades in or out, as fills
  float fade_to;
  // At 0 draw_bar skips the fading part; the lines start zeroed, so a line without a recent change
  // has none.
  float fade_alpha;
};

// A bar: the quad with its lower edge at half brightness and its outline.
void draw_bar(float x, float y, float width, float height, const banner_line& line) {
  const float* c = line.colour;
  const float shade_blue = line.blue_shaded ? 0.5f : 1.0f;
  // A fill above 1 runs past the outline: at width 60 and fill 1.1 the bar ends at 66 while the
  // outline lies at 61.
  const float right = x + width * line.fill;
  glBegin(GL_QUADS);
  glColor3f(c[0] * 0.5f, c[1] * 0.5f, c[2] * shade_blue);
  glVertex3f(x, y, 0.0f);
  glVertex3f(right, y, 0.0f);
  glColor3f(c[0], c[1], c[2]);
  glVertex3f(right, y + height, 0.0f);
  glVertex3f(x, y + height, 0.0f);
  glEnd();
  if (line.fade_alpha > 0.0f && line.fade_to > line.fade_from) {
    glEnable(GL_BLEND);
    // Adds the fading part's light to what is behind it, so its alpha alone makes it appear or
    // vanish.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const float x0 = x + width * line.fade_from;
    const float x1 = x + width * line.fade_to;
    glBegin(GL_QUADS);
    glColor4f(c[0] * 0.5f, c[1] * 0.5f, c[2] * shade_blue, line.fade_alpha);
    glVertex3f(x0, y, 0.0f);
    glVertex3f(x1, y, 0.0f);
    glColor4f(c[0], c[1], c[2], line.fade_alpha);
    glVertex3f(x1, y + height, 0.0f);
    glVertex3f(x0, y + height, 0.0f);
    glEnd();
    glDisable(GL_BLEND);
  }
  // The outline takes the full width and not the fill, so the empty part of the bar stays visible.
  glColor3f(0.0f, 0.0f, 0.0f);
  glBegin(GL_LINE_LOOP);
  glVertex3f(x - 1.0f, y - 1.0f, 0.0f);
  glVertex3f(x + width + 1.0f, y - 1.0f, 0.0f);
  glVertex3f(x + width + 1.0f, y + height + 1.0f, 0.0f);
  glVertex3f(x - 1.0f, y + height + 1.0f, 0.0f);
  glEnd();
}

// The health line: numbers, fill and colour, and the part that fades for a second after a
// hit (the lost part, right of the bar) or a heal (the gained part, fading in).
void fill_health_line(const actor_record* actor, bool yours, uint32_t now, banner_line* line) {
  snprintf_capped(line->text, sizeof(line->text), "%u/%u", static_cast<unsigned>(actor->cur_health),
                  static_cast<unsigned>(actor->max_health));
  // At zero health the bar goes away altogether, while the numbers can still show.
  line->bar = line->bar && actor->cur_health != 0 && actor->max_health != 0;
  const float ratio = bar_fill(actor->cur_health, actor->max_health, 1.1f);
  line->fill = ratio;
  // Three separate settings decide on the changing colour: one for you, one for enhanced actors
  // and one for the rest. Without it the bar is plain green.
  const int dynamic = yours                 ? your_dynamic_banner_colour
                      : actor->is_enhanced ? player_dynamic_banner_colour
                                           : creature_dynamic_banner_colour;
  if (dynamic) {
    dynamic_health_colour(ratio, line->colour);
  } else {
    line->colour[0] = line->colour[2] = 0.0f;
    line->colour[1] = 1.0f;
  }
  line->blue_shaded = true;
  const uint32_t age = now - actor->damage_time;
  // A damage_time of 0 means that there was no change yet. The max_health test also protects the
  // division below.
  if (actor->damage_time == 0 || age >= 1000 || actor->max_health == 0 || actor->damage == 0) return;
  const float change = static_cast<float>(std::abs(actor->damage)) / actor->max_health;
  const float share = static_cast<float>(age) / 1000.0f;
  // After a hit cur_health is already the lower value. With 60 of 100 left after a hit of 20, the
  // bar fills 0.6 and the part from 0.6 to 0.8 fades out; at 250 ms its alpha is 0.75.
  if (actor->damage > 0) {
    line->fade_from = ratio;
    line->fade_to = std::min(ratio + change, 1.1f);
    line->fade_alpha = 1.0f - share;
  } else {
    // After a heal of 20 up to 60 of 100, the solid bar stops at the old 0.4 and the part from 0.4
    // to 0.6 fades in; at 250 ms its alpha is 0.25. After a second the guard above leaves the full
    // 0.6 solid.
    line->fill = std::max(0.0f, ratio - change);
    line->fade_from = line->fill;
    line->fade_to = ratio;
    line->fade_alpha = share;
  }
}

// Serves both mana and food. The colour is mixed by the capped fill, so a value far over its
// maximum shades no further than the cap.
void fill_own_bar_line(int value, int maximum, float cap, const float zero[3], const float full[3], banner_line* line) {
  snprintf_capped(line->text, sizeof(line->text), "%d/%d", value, maximum);
  line->fill = bar_fill(value, maximum, cap);
  if (your_dynamic_banner_colour)
    dynamic_bar_colour(zero, full, line->fill, line->colour);
  else
    std::copy(full, full + 3, line->colour);
  line->blue_shaded = false;
}

void print_banner_off_notice() {
  char key[64];
  key_binding_to_text(key, sizeof(key), get_key_value("#K_VIEWNAMES"));
  char text[256];
  // The format puts the closing bracket and the full stop after the key's name, so
  // banner_off_help_str has to end right before the key.
  snprintf_capped(text, sizeof(text), "%s%s].", banner_off_help_str, key);
  add_coloured_text_line(3, 3, text, -1);
}

// The rounded bubble with its point towards the actor and up to three lines of its text.
void draw_speech_bubble(actor_record* actor, float x, float bottom, float zoom) {
  // The lines of the wrapped text, soft breaks and line feeds alike.
  const char* starts[BUBBLE_MAX_LINES];
  // The starts point into the actor's own bubble text, and the lengths stand in for end marks, so
  // the text itself is not changed.
  int lengths[BUBBLE_MAX_LINES];
  int count = 0;
  const char* p = actor->bubble_text;
  while (*p && count < BUBBLE_MAX_LINES) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    starts[count] = p;
    lengths[count++] = static_cast<int>(end - p);
    // Steps over a single break character. Two breaks in a row give an empty line, which still
    // takes up one of the three.
    p = *end ? end + 1 : end;
  }
  if (count == 0) return;
  int widest = 0;
  for (int i = 0; i < count; ++i)
    widest = std::max(widest, font_text_width(reinterpret_cast<const unsigned char*>(starts[i]),
                                              static_cast<size_t>(lengths[i]), FONT_CATEGORY_UI, zoom));
  const float line = static_cast<float>(font_line_height(FONT_CATEGORY_UI, zoom));
  // The rounding is also the padding: a full radius on each side and half of one above and below
  // the text.
  const float radius = line * 0.75f;
  const float point = line * 0.5f;
  const float half = widest / 2.0f + radius;
  const float y0 = bottom + point;
  const float y1 = y0 + count * line + radius;
  // Centre and start angle of each corner arc. The order is upper right, upper left, lower left,
  // lower right, each turning a further 90 degrees, so the points run once round a convex outline,
  // as GL_POLYGON requires.
  const float corners[4][3] = {{x + half - radius, y1 - radius, 0.0f},
                               {x - half + radius, y1 - radius, 90.0f},
                               {x - half + radius, y0 + radius, 180.0f},
                               {x + half - radius, y0 + radius, 270.0f}};

  // White at half alpha with (zero, source alpha): the scene behind keeps half its light.
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  glBegin(GL_POLYGON);
  for (const auto& corner : corners)
    for (int step = 0; step <= 9; ++step) {
      // Ten points per corner in steps of 10 degrees, from the start angle to 90 degrees beyond
      // it.
      const float angle = (corner[2] + step * 10.0f) * PI_F / 180.0f;
      glVertex3f(corner[0] + radius * std::cos(angle), corner[1] + radius * std::sin(angle), 0.0f);
    }
  glEnd();
  // The point only shares its upper edge with the bubble. An overlap would halve the light behind
  // it twice and show as a darker patch.
  glBegin(GL_TRIANGLES);
  glVertex3f(x - point, y0, 0.0f);
  glVertex3f(x + point, y0, 0.0f);
  glVertex3f(x, bottom, 0.0f);
  glEnd();
  glDisable(GL_BLEND);

  glColor3f(1.0f, 1.0f, 1.0f);
  char text[BUBBLE_TEXT_SIZE];
  for (int i = 0; i < count; ++i) {
    // Each line is copied out because the width and drawing helpers need text with an end mark.
    strncpy_capped(text, starts[i], sizeof(text), static_cast<size_t>(lengths[i]));
    const int width = text_width(text, FONT_CATEGORY_UI, zoom);
    // With a line height of 16 the radius is 12, so two lines give y1 = y0 + 44 and text at y0 +
    // 22 and y0 + 6, which leaves 6 pixels below the last line.
    draw_text_at(text, FONT_CATEGORY_UI, x - width / 2.0f, y1 - radius / 2.0f - (i + 1) * line, 0.0f, zoom, 1);
  }
}

}  // namespace

// ---- the banner figures ----

float damage_number_height(uint32_t elapsed_ms) {
  const float e = static_cast<float>(elapsed_ms);
  // The first fall starts 50 pixels up and lands after 500 ms, as 0.0002 * 500 * 500 is 50.
  if (e < BOUNCES[0].start) return 50.0f - 0.0002f * e * e;
  // Searched from the last bounce back, so the first match is the one under way. At 1000 ms that
  // is the bounce from 950: 50 * 0.081 - 0.0002 * 2500 gives 3.55 pixels.
  for (int i = 3; i >= 0; --i)
    if (e >= BOUNCES[i].start) {
      const float d = e - BOUNCES[i].start;
      return d * BOUNCES[i].speed - 0.0002f * d * d;
    }
  return 0.0f;
}

// The sign does not matter. No damage gives 10 and 200 gives 1.1 to the fourth power times 10,
// about 14.6, so large hits stand out strongly.
float damage_number_size(int damage) {
  const float grow = static_cast<float>(std::abs(damage)) * 0.5f / 1000.0f + 1.0f;
  return grow * grow * grow * grow * 10.0f;
}

// Fades slowly at first: 1 at the start, 0.75 after one second, 0 after two. Later times give
// negative values, which draw_actor_banner tests for before it draws a number above an actor.
float damage_number_alpha(uint32_t elapsed_ms) {
  const float t = static_cast<float>(elapsed_ms) / DAMAGE_NUMBER_MS;
  return 1.0f - t * t;
}

float bar_fill(int value, int maximum, float cap) {
  // Keeps a zero or negative maximum out of the division. Otherwise 150 of 100 with a cap of 1.1
  // gives 1.1, so an overfull value shows a little past the end.
  if (maximum <= 0 || value <= 0) return 0.0f;
  return std::min(static_cast<float>(value) / static_cast<float>(maximum), cap);
}

// Runs from red over yellow to green: 0.25 gives red 1 and green 0.4, 0.5 gives red 1 and green
// 0.8, and 1 gives pure green. The clamp covers ratios up to the bar's cap of 1.1, where red would
// fall to -0.2.
void dynamic_health_colour(float ratio, float rgb[3]) {
  rgb[0] = clamp01(2.0f * (1.0f - ratio));
  rgb[1] = clamp01(1.6f * ratio);
  rgb[2] = 0.0f;
}

void dynamic_bar_colour(const float zero[3], const float full[3], float ratio, float rgb[3]) {
  // A ratio above 1 goes past the full colour in the same direction, so the result is clamped.
  for (int i = 0; i < 3; ++i) rgb[i] = clamp01(zero[i] + (full[i] - zero[i]) * ratio);
}

// Yellow unless a rule applies: kind 2 is light blue, kinds 1 and 3 are white, and kinds 4 and 5
// are red, but only for enhanced actors.
void actor_name_colour(int kind, int is_enhanced, float rgb[3]) {
  float r = 1.0f, g = 1.0f, b = 0.0f;
  if (kind == 2) {
    r = 0.3f, g = 0.8f, b = 1.0f;
  } else if (kind == 1 || kind == 3) {
    b = 1.0f;
  } else if (is_enhanced && (kind == 4 || kind == 5)) {
    g = 0.0f;
  }
  rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

// A fifth of a second per character on top of half a second: 5 characters stay for 1500 ms.
int bubble_life_ms(size_t length) { return static_cast<int>(length) * 200 + 500; }

float bubble_zoom(int yours, float distance, float eye_distance) {
  // An actor at the eye itself takes the size of one at the camera's target.
  if (yours || distance <= 0.0f) return BUBBLE_ZOOM;
  // An actor as far away as the camera's target gets 1.4. At twice that distance it is 1.4 * 0.625
  // = 0.875, and far away the zoom approaches 0.7 without going below it. Nearer actors get larger
  // bubbles with no upper limit: 3.5 at half the distance.
  return BUBBLE_ZOOM * (0.5f + 0.5f * eye_distance * eye_distance / (distance * distance));
}

int banner_off_notice_due(int all_off) {
  // Due only on the step from some toggle on to all off. The first call merely records the state,
  // and as the toggles are shared by all actors, the calls for further actors in the same pass
  // find the state recorded and stay silent.
  const int due = all_off && toggles_were_all_off == 0;
  toggles_were_all_off = all_off ? 1 : 0;
  return due;
}

// The next call then only records the toggles, even if all of them are off.
void reset_banner_off_notice() { toggles_were_all_off = -1; }

// ---- drawing ----

void begin_banners() {
  // Cleared here and not while drawing, so that no old hover remains when your actor is not drawn
  // in this pass.
  your_banner_hovered = 0;
  look_up_bar_colours();
  // Saves what the pass changes, down to the depth function, blending and the colour. It takes a
  // slot on the GL attribute stack, so each call needs its end_banners.
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  // Depth values already in the buffer do not reject banners under this function.
  glDepthFunc(GL_ALWAYS);
}

void end_banners() {
  glPopAttrib();
  // Must follow the pop, which brings back the colour from before the pass.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Builds the actor's placement on the current matrix, reads it back for gluProject and drops it
// again. The model-view matrix must be current and hold the camera's view; the caller finds it
// unchanged.
void actor_anchor_matrices(const actor_record* actor, float camera_rotation, actor_anchor* out) {
  glPushMatrix();
  glTranslated(actor->x + 0.25, actor->y + 0.25, actor_ground_z(actor));
  // The attachment offset is given in the actor's own heading. The turn is undone after the shift,
  // so only the displaced position remains.
  if (actor->attached_actor_id >= 0) {
    glRotatef(180.0f - actor->rot_z, 0.0f, 0.0f, 1.0f);
    glTranslatef(actor->attachment_offset[0], actor->attachment_offset[1], actor->attachment_offset[2]);
    glRotatef(-(180.0f - actor->rot_z), 0.0f, 0.0f, 1.0f);
  }
  glRotatef(-camera_rotation, 0.0f, 0.0f, 1.0f);
  glGetDoublev(GL_MODELVIEW_MATRIX, out->model);
  glGetDoublev(GL_PROJECTION_MATRIX, out->projection);
  glGetIntegerv(GL_VIEWPORT, out->viewport);
  glPopMatrix();
}

void draw_actor_banner(actor_record* actor, actor_record* you, const banner_pass& pass) {
  const bool yours = actor == you;
  const float size = actor_size(actor);

  // The anchor: above the model's box, projected into the window.
  const float h = actor->bbox_top + 0.2f;
  actor_anchor placed;
  actor_anchor_matrices(actor, pass.camera_rotation, &placed);
  const GLdouble* model = placed.model;
  const GLint* viewport = placed.viewport;
  GLdouble ax = 0.0, ay = 0.0, depth = 0.0;
  // Leaves before the window mode is pushed, so there is nothing to pop. Such an actor's bubble
  // does not age in this pass either.
  if (gluProject(0.0, 0.0, (h + 0.1) * size + 0.02, model, placed.projection, viewport, &ax, &ay, &depth) != GL_TRUE)
    return;
  // The eye's distance from the actor, for the size of its bubble.
  const float eye_to_actor =
      static_cast<float>(std::sqrt(model[12] * model[12] + model[13] * model[13] + model[14] * model[14]));

  // From here on coordinates are window pixels, and every path must reach pop_window_depth_mode
  // below.
  push_window_depth_mode(viewport);
  glTranslatef(0.0f, 0.0f, static_cast<float>(depth));
  const float x = static_cast<float>(ax);
  const float y = static_cast<float>(ay);

  // The seven toggles, the notice when all went off, then what applies to this actor.
  const overhead_view_flag_set& flags = overhead_view_flags;
  // Local copies, because the rules below switch parts off or replace them for this one actor; the
  // order of those rules matters.
  int names = flags.view_names, hp = flags.view_hp, hp_bar = flags.view_health_bar;
  int ether = flags.view_ether, ether_bar = flags.view_ether_bar, food = flags.view_food, food_bar = flags.view_food_bar;
  if (banner_off_notice_due(!(names || hp || hp_bar || ether || ether_bar || food || food_bar))) print_banner_off_notice();
  // The mana and food values come from player_stats, which describes you and no other actor.
  if (!yours) ether = ether_bar = food = food_bar = 0;
  // In first person your own lines, icons and bubble are left out, but the damage numbers are
  // still drawn.
  const bool banner_shown = !(yours && first_person_view);

  const float L = static_cast<float>(font_line_height(FONT_CATEGORY_NAME, 1.0f));
  int background = use_alpha_banner;
  float raise = 0.0f, damage_raise = 0.0f;
  bool shows_on_damage = false;
  // In this mode your own toggles stay and the banner is only raised, while the settings of other
  // actors replace the toggles altogether.
  if (use_view_mode_instance) {
    if (yours) {
      raise = instance_mode_banner_height * L;
      damage_raise = instance_mode_damage_height * L;
    } else if (!actor->is_enhanced) {
      names = im_creature_view_names, hp = im_creature_view_hp, hp_bar = im_creature_view_hp_bar;
      background = im_creature_banner_bg;
    } else {
      names = im_other_player_view_names, hp = im_other_player_view_hp, hp_bar = im_other_player_view_hp_bar;
      background = im_other_player_banner_bg;
      shows_on_damage = actor->kind != 2;
    }
  }
  // Applies when the instance settings hide both health parts: damage, but not healing, then
  // brings up the name and the health numbers while damage_ms is not 0.
  if (shows_on_damage && im_other_player_show_banner_on_damage && !hp && !hp_bar && actor->damage_ms != 0 &&
      actor->damage > 0)
    names = hp = 1;
  // Comes after the damage rule so that it wins over it: a dead actor keeps no more than its name.
  if (actor->dead || actor->kind == 2) hp = hp_bar = ether = ether_bar = food = food_bar = 0;
  // Without a positive base there is no maximum to measure the mana against.
  if (player_stats.ethereal_points.base <= 0) ether = ether_bar = 0;
  if (win_get(newchar_root_window_id)) food = food_bar = 0;

  // The lines from the top, one L apart, the block centred on the anchor + L.
  banner_line lines[3] = {};
  int line_count = 0;
  if (hp || hp_bar) {
    banner_line& line = lines[line_count++];
    line.numbers = hp, line.bar = hp_bar;
    fill_health_line(actor, yours, pass.now, &line);
  }
  if (ether || ether_bar) {
    banner_line& line = lines[line_count++];
    line.numbers = ether, line.bar = ether_bar;
    fill_own_bar_line(player_stats.ethereal_points.cur, player_stats.ethereal_points.base, 1.1f,
                      named_bars.mana_zero, named_bars.mana_full, &line);
  }
  if (food || food_bar) {
    banner_line& line = lines[line_count++];
    line.numbers = food, line.bar = food_bar;
    fill_own_bar_line(player_stats.food_level, max_food_level, 1.0f, named_bars.food_zero, named_bars.food_full,
                      &line);
  }
  const int shown = (names ? 1 : 0) + line_count;
  // With L = 16 and four lines shown, the top is y + 48 and the lowest bottom y - 16, so the
  // middle lies at y + 16. The block grows both ways as lines are added.
  const float top = y + L + raise + shown * L / 2.0f;
  // The bottom of line i counted from the top of the block.
  auto line_bottom = [&](int i) { return top - (i + 1) * L; };
  // The bars and numbers move down one place when the name takes the top line.
  const int first_line = names ? 1 : 0;

  // W: the widest number text of the shown lines, also where only bars show, so that a bar
  // is as long as its numbers would be wide.
  float W = 0.0f;
  for (int i = 0; i < line_count; ++i)
    W = std::max(W, static_cast<float>(text_width(lines[i].text, FONT_CATEGORY_NAME, 1.0f)));
  const float name_zoom = 1.2f;
  const float name_width = names ? static_cast<float>(text_width(actor->name, FONT_CATEGORY_NAME, name_zoom)) : 0.0f;
  float half_widest = name_width / 2.0f;
  // A line with both parts has the bar on the left and the numbers on the right of the middle,
  // each W wide and BAR_GAP away from it. It therefore reaches W + 5 to either side, while a line
  // with one part reaches W / 2.
  for (int i = 0; i < line_count; ++i)
    half_widest = std::max(half_widest, lines[i].numbers && lines[i].bar ? W + BAR_GAP : W / 2.0f);
  const float background_half = half_widest + 3.0f * font_category_scale[FONT_CATEGORY_NAME];
  // Meaningful only when something is shown; its uses below check shown first.
  const float lowest = line_bottom(shown - 1);

  if (banner_shown && shown > 0) {
    if (background) {
      // Black at 0.6 alpha with (one, source alpha): the scene keeps 0.6 of its light.
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_SRC_ALPHA);
      glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
      glBegin(GL_QUADS);
      glVertex3f(x - background_half, lowest - 0.2f * L, 0.0f);
      glVertex3f(x + background_half, lowest - 0.2f * L, 0.0f);
      glVertex3f(x + background_half, line_bottom(0) + 1.2f * L, 0.0f);
      glVertex3f(x - background_half, line_bottom(0) + 1.2f * L, 0.0f);
      glEnd();
      glDisable(GL_BLEND);
    }
    if (names) {
      float colour[3];
      actor_name_colour(actor->kind, actor->is_enhanced, colour);
      glColor3f(colour[0], colour[1], colour[2]);
      draw_text_at(actor->name, FONT_CATEGORY_NAME, x - name_width / 2.0f, line_bottom(0), 0.0f, name_zoom);
    }
    for (int i = 0; i < line_count; ++i) {
      const banner_line& line = lines[i];
      // The bar sits in the middle third of the line, so that it lines up with the numbers beside
      // it.
      const float bottom = line_bottom(first_line + i);
      if (line.bar)
        draw_bar(line.numbers ? x - W - BAR_GAP : x - W / 2.0f, bottom + L / 3.0f, W, L / 3.0f, line);
      if (line.numbers) {
        // With W = 60 the bar runs from x - 65 to x - 5 and the numbers are centred on x + 35.
        // Each line's text is centred by its own width, so shorter numbers do not shift.
        const float centre = line.bar ? x + W / 2.0f + BAR_GAP : x;
        glColor3f(1.0f, 1.0f, 1.0f);
        draw_text_at(line.text, FONT_CATEGORY_NAME, centre - text_width(line.text, FONT_CATEGORY_NAME, 1.0f) / 2.0f,
                     bottom, 0.0f, 1.0f);
      }
    }
  }

  // Damage and healing numbers.
  if (actor->damage_ms != 0) {
    char number[16];
    snprintf_capped(number, sizeof(number), "%i", actor->damage > 0 ? actor->damage : -actor->damage);
    // With the name and three lines the unraised block ends at y + 3L, and the number then starts
    // right on its top.
    const int above = line_count == 3 ? 3 : 2;
    // Without floating messages the number stands still in one colour for hits and heals alike;
    // the other branch bounces, fades and tells them apart by red and green.
    if (!use_floating_messages) {
      glColor3f(1.0f, 0.3f, 0.3f);
      const float width = static_cast<float>(text_width(number, FONT_CATEGORY_NAME, 1.7f));
      draw_text_at(number, FONT_CATEGORY_NAME, x - width / 2.0f, y + above * L + damage_raise, 0.0f, 1.7f);
    } else {
      const uint32_t elapsed = pass.now - actor->damage_time;
      const float alpha = damage_number_alpha(elapsed);
      const float bounce = damage_number_height(elapsed);
      if (actor->damage > 0)
        glColor4f(1.0f, 0.1f, 0.2f, alpha);
      else
        glColor4f(0.3f, 1.0f, 0.3f, alpha);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      // Your own actor has no usable place on the screen in first person, so the number bounces a
      // little below the middle of the viewport.
      if (yours && first_person_view) {
        const float half = text_width(number, FONT_CATEGORY_NAME, 1.7f) / 2.0f;
        draw_text_at(number, FONT_CATEGORY_NAME, viewport[0] + viewport[2] / 2.0f - half,
                     viewport[1] + viewport[3] / 2.0f - 40.0f + bounce, 0.0f, 1.4f);
      } else if (alpha > 0.0f) {
        const float s = damage_number_size(actor->damage);
        const float width = static_cast<float>(text_width(number, FONT_CATEGORY_NAME, 0.17f * s));
        draw_text_at(number, FONT_CATEGORY_NAME, x - width / 2.0f, y + above * L + bounce + damage_raise, 0.0f,
                     0.14f * s);
      }
      glDisable(GL_BLEND);
    }
  }

  if (banner_shown) {
    if (buff_icon_size > 4) draw_actor_buff_icons(actor, x, y, static_cast<float>(depth));

    // The speech bubble stands on the banner's top.
    if (actor->bubble_ms > 0 && actor->bubble_text[0]) {
      // Without any shown line the bubble takes the place of the banner, one line above the
      // anchor.
      const float base = shown > 0 ? line_bottom(0) + L : y + L;
      draw_speech_bubble(actor, x, base, bubble_zoom(yours, eye_to_actor, pass.eye_distance));
    }

    if (yours && shown > 0) {
      // The background, when there is one, is the hover area's width; otherwise a fixed width is
      // used, since the bare lines can be very narrow.
      const float half = background ? background_half : HOVER_HALF_WIDTH;
      // The mouse counts from the top of the window and the banner from the bottom: in a window
      // 768 high, a mouse_y of 100 becomes 668.
      const float mouse_up = static_cast<float>(window_height - mouse_y);
      your_banner_hovered = std::fabs(static_cast<float>(mouse_x) - x) <= half && mouse_up >= lowest &&
                            mouse_up <= line_bottom(0) + L;
    }
  }
  // Outside the banner_shown block, so that your own bubble also runs out while first person hides
  // it.
  if (actor->bubble_ms > 0) {
    actor->bubble_ms -= pass.elapsed_ms;
    // The text is emptied together with the timer, and the timer is set back to 0 because the last
    // step usually overshoots it.
    if (actor->bubble_ms <= 0) {
      actor->bubble_ms = 0;
      actor->bubble_lines = 0;
      actor->bubble_text[0] = '\0';
    }
  }

  pop_window_depth_mode();

  // Drawn after the pop, as it takes a height above the actor's model and not window pixels.
  if (use_floating_messages) draw_actor_floating_texts(actor->actor_id, actor, h + 0.1f);
}

// ---- speech bubbles ----

void set_actor_bubble_text(actor_record* actor, const char* text) {
  // Replaces any bubble the actor still shows and starts its time anew. The caller must hold the
  // registry lock when the actor belongs to the registry.
  if (!actor || !text) return;
  snprintf_capped(actor->bubble_text, sizeof(actor->bubble_text), "%s", text);
  // Measured after the text is cut to the buffer but before it is wrapped, so the breaks that
  // wrapping puts in do not lengthen the bubble's life.
  const size_t length = strlen(actor->bubble_text);
  actor->bubble_lines = font_rewrap_buffer(reinterpret_cast<unsigned char*>(actor->bubble_text), length,
                                           sizeof(actor->bubble_text), FONT_CATEGORY_UI, window_width / 3, nullptr,
                                           1.0f, nullptr);
  actor->bubble_ms = bubble_life_ms(length);
}

void set_bubble_by_actor_id(int actor_id, const char* text) {
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(actor_id, &actor);
  // No token means that no such actor was found and there is no lock to give back. Otherwise the
  // pointer may be used only until the release below.
  if (!token) return;
  set_actor_bubble_text(actor, text);
  release_actor_registry(token);
}

void set_bubble_by_actor_name(const char* name, const char* text) {
  // The name is checked before the lookup, so a null name or text does not take the lock at all.
  if (!name || !text) return;
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_name(name, &actor);
  if (!token) return;
  set_actor_bubble_text(actor, text);
  release_actor_registry(token);
}

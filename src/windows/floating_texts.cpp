#include "windows/floating_texts.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "actors/actor_banners.h"
#include "actors/actor_drawing.h"
#include "actors/actors.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "render/camera.h"

namespace {

constexpr float TEXT_ZOOM = 1.36f;
// The anchor stands this many pixels (times the name font's scale) over the projected point,
// and in first-person view this far below the window's middle.
constexpr float ANCHOR_RAISE = 50.0f;
constexpr float FIRST_PERSON_DROP = 40.0f;

struct history_entry {
  int actor_id;
  uint32_t start;
  int direction;
};

// Per run: the store and the recent starts, newest first; emptied at start-up and shutdown.
floating_text slots[FLOATING_TEXT_SLOTS];
history_entry history[FLOATING_TEXT_HISTORY];
int history_count = 0;

// Signed, so that a start that lies ahead of now (spaced) compares as such across the wrap.
int32_t since(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

void free_slot(floating_text& slot) {
  slot.active = false;
  std::string().swap(slot.text);
}

void draw_slot(const floating_text& slot, uint32_t now, float x, float y, float z) {
  const float g = static_cast<float>(since(slot.start + slot.lifetime, now)) / static_cast<float>(slot.lifetime);
  const unsigned char* text = reinterpret_cast<const unsigned char*>(slot.text.c_str());
  const float width = static_cast<float>(font_text_width(text, slot.text.size(), FONT_CATEGORY_NAME, TEXT_ZOOM));
  float dx = 0.0f, dy = 0.0f;
  floating_text_offset(slot.direction, g, static_cast<float>(window_width), static_cast<float>(window_height), width,
                       &dx, &dy);
  glColor4f(slot.r, slot.g, slot.b, floating_text_alpha(g, slot.lifetime));
  font_draw_in_world(text, 1, FONT_CATEGORY_NAME, x + dx, y + dy, z, TEXT_ZOOM, TEXT_ZOOM);
}

}  // namespace

void push_floating_text(int actor_id, const char* text, int direction, uint32_t lifetime_ms, float r, float g,
                        float b) {
  if (!text) return;
  floating_text* slot = nullptr;
  for (floating_text& s : slots)
    if (!s.active) {
      slot = &s;
      break;
    }
  if (!slot) {
    LOG_DEBUG("Floating text dropped, all %d places are taken: %s", FLOATING_TEXT_SLOTS, text);
    return;
  }
  const uint32_t now = loop_time_ms;
  uint32_t start = now;
  for (int i = 0; i < history_count; ++i) {
    const history_entry& h = history[i];
    const bool recent = since(now, h.start) < static_cast<int32_t>(FLOATING_TEXT_SPACING_MS);
    if (h.actor_id == actor_id && h.direction == direction && recent) {
      start = h.start + FLOATING_TEXT_SPACING_MS;
      break;
    }
  }
  *slot = floating_text{actor_id, text, start, lifetime_ms, direction, true, r, g, b};
  if (history_count < FLOATING_TEXT_HISTORY) ++history_count;
  for (int i = history_count - 1; i > 0; --i) history[i] = history[i - 1];
  history[0] = history_entry{actor_id, start, direction};
}

void reset_floating_texts() {
  for (floating_text& slot : slots) free_slot(slot);
  history_count = 0;
}

void cleanup_floating_messages() { reset_floating_texts(); }

const floating_text* floating_text_slots() { return slots; }

float floating_text_alpha(float remaining_share, uint32_t lifetime_ms) {
  const float fade = static_cast<float>(lifetime_ms) / 4000.0f;
  if (remaining_share > fade) return 1.0f;
  return remaining_share > 0.0f ? remaining_share / fade : 0.0f;
}

void floating_text_offset(int direction, float g, float w, float h, float text_width, float* dx, float* dy) {
  const float half = text_width / 2.0f;
  switch (direction) {
    case FLOATING_FROM_LEFT:
      *dx = -g * 0.1f * w - half;
      *dy = 0.1f * h;
      break;
    case FLOATING_DOWN:
      *dx = -half;
      *dy = g * 0.1f * h;
      break;
    case FLOATING_FROM_RIGHT:
      *dx = g * 0.1f * w - half;
      *dy = 0.1f * h;
      break;
    case FLOATING_DOWN_SLOWLY:
      *dx = -half;
      *dy = g * 0.05f * h;
      break;
    default:  // FLOATING_UP
      *dx = -half;
      *dy = (1.0f - g) * 0.1f * h;
      break;
  }
}

void draw_actor_floating_texts(int actor_id, const actor_record* actor, float height) {
  if (actor_id < 0 || !actor) return;
  const uint32_t now = loop_time_ms;

  // The anchor in window pixels (y upwards) and its depth.
  actor_anchor anchor;
  actor_anchor_matrices(actor, camera_rotation, &anchor);
  double x = 0.0, y = 0.0, depth = 0.0;
  if (first_person_view) {
    x = window_width / 2.0;
    y = window_height / 2.0 - FIRST_PERSON_DROP;
  } else {
    if (gluProject(0.0, 0.0, actor_size(actor) * height, anchor.model, anchor.projection, anchor.viewport, &x, &y,
                   &depth) != GL_TRUE)
      return;
    y += ANCHOR_RAISE * font_category_scale[FONT_CATEGORY_NAME];
  }

  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  push_window_depth_mode(anchor.viewport);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  // The texts lay no depth of their own: they must not hide what is drawn after them.
  glDepthMask(GL_FALSE);
  // Once in full, then once more where the scene does not stand in front of the anchor: a
  // text over a visible actor shines brighter than one over an actor behind a wall.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) {
      glDisable(GL_DEPTH_TEST);
    } else {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
    }
    for (floating_text& slot : slots) {
      if (!slot.active || since(now, slot.start) < 0) continue;
      if (since(now, slot.start + slot.lifetime) >= 0) {
        free_slot(slot);
        continue;
      }
      if (slot.actor_id == actor_id)
        draw_slot(slot, now, static_cast<float>(x), static_cast<float>(y), static_cast<float>(depth));
    }
  }
  pop_window_depth_mode();
  glPopAttrib();
}

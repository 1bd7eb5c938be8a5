// Special effects on actors: owns the table of drawn effect slots and turns each effect code
// of the server into its slots, its sound and its effects of the effect engine. The slots are
// counted down by the game window's frame (drawn there) and by the upkeep of the console and
// map root windows (not drawn). Main thread only.
#include "world/special_effects.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "world/tile_map.h"

namespace {

// The levels of detail every caller of a creation call passes.
constexpr int POOR_MAN_LEVEL = 6;
constexpr int FULL_LEVEL = 10;

constexpr int LONG_LIFETIME_MS = 1500;
constexpr int SHORT_LIFETIME_MS = 500;
constexpr int FULL_TABLE_COLOUR = 12;
constexpr int FULL_TABLE_CHANNEL = 3;
constexpr const char* FULL_TABLE_TEXT = "Could not add special effect.  Increase NUMBER_OF_SPECIAL_EFFECTS.";

constexpr float CELL_SIZE = 0.5f;
constexpr float CELL_CENTRE = 0.25f;
constexpr float RANDOM_RANGE = 2147483648.0f;  // 2^31

constexpr int CODE_RING = 4;
constexpr int CODE_SPIRAL = 12;
// The codes whose caster id means nothing: the sound plays at the actor with id 0.
constexpr int CODE_NO_CASTER = 71;
constexpr int LAST_KNOWN_CODE = 74;
constexpr int FIRST_SUMMON_CODE = 25;
constexpr int LAST_SUMMON_CODE = 60;

// The rising ring.
constexpr int RING_STEPS = 200;
constexpr float RING_STEP_DEGREES = -1.8f;  // 200 steps make a full turn
constexpr float RING_RADIUS = 0.4f;
constexpr float RING_RADIUS_SPREAD = 0.2f;
constexpr float RING_HEIGHT_SPREAD = 15.0f;
constexpr int RING_FILLER_EVERY = 4;

// The spiral.
constexpr float SPIRAL_FIRST_HALF_DEGREES = 1960.0f;
constexpr float SPIRAL_SECOND_HALF_DEGREES = 980.0f;
constexpr float SPIRAL_MAX_STEPS = 400.0f;
constexpr float SPIRAL_STEP_DEGREES = -4.9f;
constexpr float SPIRAL_OFFSET_STEP = 0.0015f;
constexpr float SPIRAL_HEIGHT_STEP = 0.01f;
constexpr float SPIRAL_RADIUS = 0.35f;
constexpr float SPIRAL_HEIGHT_SPREAD = 6.0f;

// The sparkle's half height and half width.
constexpr float SPARKLE_HALF_HEIGHT = 0.06f;
constexpr float SPARKLE_HALF_WIDTH = 0.02f;

uint32_t sdl_ticks() { return SDL_GetTicks(); }

// Per run: sparkles of the last drawing update.
int sparkles_drawn = 0;

bool two_actor_code(int code) {
  return code == 0 || code == 1 || code == 2 || code == 8 || code == 10 || code == 11;
}
bool long_lived(int code) { return code == 3 || code == 4 || code == 12 || (code >= 72 && code <= 74); }
// Effects that stay at the cell where they started.
bool fixed_at_cell(int code) { return code == 5 || code == 8 || code == 9 || code == 11; }
// Spells between two actors take slots only while the effect engine draws them too; the
// drawn effects stand in for the engine's while it is off.
bool slots_with_eye_candy(int code) { return code == 0 || code == 1 || code == 2 || code == 10; }
bool slots_without_eye_candy(int code) {
  return (code >= 3 && code <= 7) || code == 9 || code == 12 || (code >= 72 && code <= 74);
}

float random_share() { return static_cast<float>(special_effects_random()) / RANDOM_RANGE; }

int summon_type(int code) {
  struct code_summon {
    int code;
    int type;
  };
  static constexpr code_summon LATE_SUMMONS[] = {{51, 28}, {52, 29}, {53, 31}, {54, 32}, {55, 33},
                                                 {56, 34}, {57, 35}, {58, 30}, {59, 12}, {60, 27}};
  if (code >= 25 && code <= 36) return code - 25;
  if (code >= 37 && code <= 50) return code - 24;
  for (const code_summon& s : LATE_SUMMONS)
    if (s.code == code) return s.type;
  return -1;
}

// The harvesting bursts (codes 13 to 19 and 21, by their harvesting type) and the mine
// bursts (codes 61 to 70: mine types 0 to 5 and 7 to 10; type 6 is not sent) on an actor.
void start_burst_effect(int code, actor_record* actor, int level) {
  struct harvest_code {
    int code;
    int type;
  };
  static constexpr harvest_code HARVEST_CODES[] = {{13, 6}, {14, 3}, {15, 5}, {16, 1},
                                                   {17, 4}, {18, 0}, {19, 7}, {21, 2}};
  for (const harvest_code& h : HARVEST_CODES)
    if (h.code == code) ec_add_harvesting_effect(actor, h.type, level);
  constexpr int FIRST_MINE_CODE = 61, LAST_MINE_CODE = 70, FIRST_UNUSED_MINE_TYPE = 6;
  if (code >= FIRST_MINE_CODE && code <= LAST_MINE_CODE) {
    const int type = code - FIRST_MINE_CODE;
    ec_add_actor_mine_effect(actor, type < FIRST_UNUSED_MINE_TYPE ? type : type + 1, level);
  }
}

// The effect engine's effects of a code on the caster, from it to the target (two-actor codes)
// or at the cell (second, third) (summons).
void start_code_effects(int code, actor_record* caster, actor_record* target, int second, int third, int level) {
  switch (code) {
    case 0:
      ec_add_glow_effect(caster, 2, level);
      ec_add_target_magic_effect(caster, target, 1, level);
      break;
    case 1:
      ec_add_glow_effect(caster, 0, level);
      ec_add_target_magic_effect(caster, target, 0, level);
      break;
    case 2:
      ec_add_glow_effect(caster, 1, level);
      ec_add_target_magic_effect(caster, target, 3, level);
      break;
    case 8:
    case 11: ec_add_target_magic_effect(caster, target, 2, level); break;
    case 10: ec_add_target_magic_effect(caster, target, 7, level); break;
    case 3:
    case 72:
    case 73:
    case 74: ec_add_actor_selfmagic_effect_by_code(caster, level, code); break;
    case 4: ec_add_actor_selfmagic_effect_kind6(caster, level); break;
    case 12: ec_add_actor_selfmagic_effect_kind0(caster, level); break;
    case 20: ec_add_actor_selfmagic_effect_kind8(caster, level); break;
    case 24: ec_add_actor_selfmagic_effect_kind10(caster, level); break;
    default:
      if (code >= FIRST_SUMMON_CODE && code <= LAST_SUMMON_CODE) {
        ec_add_summon_effect(summon_type(code), static_cast<float>(second) * CELL_SIZE + CELL_CENTRE,
                             static_cast<float>(third) * CELL_SIZE + CELL_CENTRE,
                             terrain_height_at(static_cast<float>(second), static_cast<float>(third)), level);
      } else {
        start_burst_effect(code, caster, level);
      }
      break;
  }
}

// One sparkle at distance r from the vertical axis and height h, in the colour in effect,
// with a rim of blue b.
void draw_sparkle(float r, float h, float b, float rim_alpha) {
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0.0f, r, h);
  glColor4f(0.0f, 0.0f, b, rim_alpha);
  glVertex3f(0.0f, r, h + SPARKLE_HALF_HEIGHT);
  glVertex3f(SPARKLE_HALF_WIDTH, r, h);
  glVertex3f(0.0f, r, h - SPARKLE_HALF_HEIGHT);
  glVertex3f(-SPARKLE_HALF_WIDTH, r, h);
  glVertex3f(0.0f, r, h + SPARKLE_HALF_HEIGHT);
  glEnd();
  ++sparkles_drawn;
}

void draw_ring(float f) {
  const float e = 1.0f - f;
  const float m = f > 0.5f ? 4.0f * e : 2.0f;
  const float a = f > 0.5f ? 1.0f : 2.0f - 2.0f * e;
  for (int j = 0; j < RING_STEPS; ++j) {
    const float r = RING_RADIUS + RING_RADIUS_SPREAD * random_share();
    const float height = m - (0.5f - random_share()) / RING_HEIGHT_SPREAD;
    glRotatef(RING_STEP_DEGREES, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, a);
    draw_sparkle(r, height, 1.0f, a / 2.0f);
    if (j % RING_FILLER_EVERY == 0) {
      glColor4f(1.0f, 1.0f, 1.0f, a);
      draw_sparkle(r, m * random_share(), 1.0f, a / 2.0f);
    }
  }
}

void draw_spiral(float f) {
  const float e = 1.0f - f;
  float o, m;
  int n;
  if (f > 0.5f) {
    glRotatef(SPIRAL_FIRST_HALF_DEGREES * e, 0.0f, 0.0f, 1.0f);
    o = 0.3f - 0.6f * e;
    m = 4.0f * e;
    n = static_cast<int>(SPIRAL_MAX_STEPS * e);
  } else {
    glRotatef(SPIRAL_SECOND_HALF_DEGREES, 0.0f, 0.0f, 1.0f);
    o = 0.0f;
    m = 2.0f;
    n = static_cast<int>(SPIRAL_MAX_STEPS * f);
  }
  for (int i = 0; i < n; ++i) {
    const float share = random_share();
    glRotatef(SPIRAL_STEP_DEGREES, 0.0f, 0.0f, 1.0f);
    o += SPIRAL_OFFSET_STEP;
    m -= SPIRAL_HEIGHT_STEP;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    draw_sparkle(o + SPIRAL_RADIUS, m - (0.5f - share) / SPIRAL_HEIGHT_SPREAD, 0.0f, 0.5f);
  }
}

// Draws a live slot of a drawn kind at its centre; an actor that is gone skips the frame.
void draw_slot(const special_effect& slot) {
  if (slot.kind != CODE_RING && slot.kind != CODE_SPIRAL) return;
  const float z = terrain_height_at(static_cast<float>(slot.x), static_cast<float>(slot.y));
  float cx, cy;
  if (fixed_at_cell(slot.kind)) {
    cx = slot.x * CELL_SIZE + CELL_CENTRE;
    cy = slot.y * CELL_SIZE + CELL_CENTRE;
  } else {
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(slot.actor_id, &actor);
    if (!token) return;
    cx = static_cast<float>(actor->x) + CELL_CENTRE;
    cy = static_cast<float>(actor->y) + CELL_CENTRE;
    release_actor_registry(token);
  }
  const float f = static_cast<float>(slot.time_left) / static_cast<float>(slot.lifetime);
  glPushMatrix();
  glTranslatef(cx, cy, z);
  if (slot.kind == CODE_RING)
    draw_ring(f);
  else
    draw_spiral(f);
  glPopMatrix();
}

}  // namespace

special_effect special_effect_slots[NUMBER_OF_SPECIAL_EFFECTS] = {};
uint32_t (*special_effects_clock)() = sdl_ticks;
int (*special_effects_random)() = rand;

void handle_send_special_effect(int code, int caster_id, int second, int third) {
  if (use_eye_candy && slots_with_eye_candy(code)) {
    add_special_effect(code, caster_id, 1);
    add_special_effect(code, second, 0);
  } else if (!use_eye_candy && slots_without_eye_candy(code)) {
    add_special_effect(code, caster_id, 1);
  }

  const int actor_id = code == CODE_NO_CASTER || code > LAST_KNOWN_CODE ? 0 : caster_id;
  actor_record* caster = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(actor_id, &caster);
  if (!token) return;
  const sound_type_index sound = find_effect_sound(code);
  if (sound >= 0) {
    play_sound_object(sound, static_cast<int>((caster->x - CELL_CENTRE) * 2.0),
                      static_cast<int>((caster->y - CELL_CENTRE) * 2.0), caster->actor_id == your_actor_id);
  }
  actor_record* target = nullptr;
  if (two_actor_code(code)) {
    // A spell at an actor not in view shows nothing; the sound has played.
    target = registry_actor_by_id(token, second);
    if (!target) {
      release_actor_registry(token);
      return;
    }
  }
  if (use_eye_candy && code <= LAST_KNOWN_CODE) start_code_effects(code, caster, target, second, third, poor_man ? POOR_MAN_LEVEL : FULL_LEVEL);
  release_actor_registry(token);
}

void add_special_effect(int code, int actor_id, int caster) {
  (void)caster;
  special_effect* slot = nullptr;
  for (special_effect& s : special_effect_slots) {
    if (!s.active) {
      slot = &s;
      break;
    }
  }
  if (!slot) {
    add_coloured_text_line(FULL_TABLE_COLOUR, FULL_TABLE_CHANNEL, FULL_TABLE_TEXT, -1);
    return;
  }
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(actor_id, &actor);
  if (!token) return;
  slot->actor_id = fixed_at_cell(code) ? -1 : actor->actor_id;
  slot->x = static_cast<int16_t>(actor->tile_x);
  slot->y = static_cast<int16_t>(actor->tile_y);
  release_actor_registry(token);
  slot->kind = code;
  slot->last_update = static_cast<int32_t>(special_effects_clock());
  slot->lifetime = slot->time_left = long_lived(code) ? LONG_LIFETIME_MS : SHORT_LIFETIME_MS;
  slot->active = 1;
}

void update_and_draw_special_effects(int draw) {
  if (draw) {
    sparkles_drawn = 0;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_ALPHA_TEST);
  }
  const int32_t now = static_cast<int32_t>(special_effects_clock());
  for (special_effect& slot : special_effect_slots) {
    if (!slot.active) continue;
    slot.time_left -= now - slot.last_update;
    if (slot.time_left <= 0) {
      slot.active = 0;
      continue;
    }
    slot.last_update = now;
    if (draw) draw_slot(slot);
  }
  if (draw) {
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
  }
}

void remove_actor_special_effects(int actor_id) {
  for (special_effect& slot : special_effect_slots) {
    if (slot.active && slot.actor_id == actor_id && actor_id != -1) {
      slot.active = 0;
      slot.actor_id = -1;
    }
  }
}

int special_effect_sparkles_drawn() { return sparkles_drawn; }

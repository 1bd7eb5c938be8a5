// What stands over an actor in the main view: its name, the health numbers and bar (and for
// your own actor mana and food), the bouncing damage and healing numbers, the buff icons, the
// dark background, the speech bubble and the floating texts; and the bubble texts that the
// server and the local chat give actors.
//
// Main thread with the GL context; the caller holds the actor registry lock for every call
// that takes a record.
#pragma once

#include <cstddef>
#include <cstdint>

struct actor_record;

// 1 while the mouse was over your own banner when it was last drawn; a right click on it
// opens the banner menu.
extern int your_banner_hovered;

// The frame's share of the banners, set once per banner pass before the first banner.
struct banner_pass {
  uint32_t now;         // main-loop time, ms
  int elapsed_ms;       // since the previous banner pass (speech bubbles age by it)
  float camera_rotation;  // degrees about z
  float eye_distance;   // camera distance at the current zoom, world units
};

// Draws the banner of one actor whose model the current matrix (the scene's camera) sees;
// you is your own actor (not null). Leaves the GL matrices as it found them.
void draw_actor_banner(actor_record* actor, actor_record* you, const banner_pass& pass);
// The matrices and viewport with the current model-view matrix moved to an actor's feet as
// its banner is placed (attached actors by their offset) and turned against the camera's
// rotation about z: a point (0, 0, h) under them is the point h above the actor.
struct actor_anchor {
  double model[16];
  double projection[16];
  int viewport[4];
};
void actor_anchor_matrices(const actor_record* actor, float camera_rotation, actor_anchor* out);
// Called once before the banners of a pass: switches what banners need and after them back.
void begin_banners();
void end_banners();

// Copies the text into the actor's bubble, wraps it to a third of the window's width in the
// UI font and lets it show text length x 200 + 500 ms.
void set_actor_bubble_text(actor_record* actor, const char* text);

// ---- the banner figures ----

// The height in pixels above its resting place of a damage number elapsed ms after the hit:
// it falls onto the banner in the first 500 ms, then bounces four times lower each time.
float damage_number_height(uint32_t elapsed_ms);
// The size s of a damage number: ((|damage| x 0.5 / 1000) + 1)^4 x 10; drawn at zoom 0.14 s.
float damage_number_size(int damage);
// The alpha of a damage number: 1 - t^2 with t the share of its 2000 ms.
float damage_number_alpha(uint32_t elapsed_ms);
// How full a bar is: value / maximum, at most cap (1.1 for health and mana, 1.0 for food);
// 0 for a maximum of 0 or a negative value.
float bar_fill(int value, int maximum, float cap);
// The dynamic health colour of a fill ratio: red clamp(2 (1 - a)), green clamp(1.6 a), blue 0.
void dynamic_health_colour(float ratio, float rgb[3]);
// A mana or food bar's colour between its zero and full colours.
void dynamic_bar_colour(const float zero[3], const float full[3], float ratio, float rgb[3]);
// The name colour of an actor by its kind byte.
void actor_name_colour(int kind, int is_enhanced, float rgb[3]);
// How long a bubble text of that length shows, ms.
int bubble_life_ms(size_t length);
// The zoom of a bubble: 1.4 for yours; for others 1.4 x (0.5 + 0.5 d0^2 / d^2) with d the
// distance from the eye and d0 the eye's distance from the camera's target.
float bubble_zoom(int yours, float distance, float eye_distance);

// The notice that all seven banner toggles are off is printed once per change: 1 when this
// banner's state calls for it. The state starts unknown, so a start with all off prints
// nothing.
int banner_off_notice_due(int all_off);
void reset_banner_off_notice();

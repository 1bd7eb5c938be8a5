// Floating texts: short texts that rise, fall or slide over an actor for a while and fade out
// (experience and level announcements, mana and action-point changes, counter
// announcements). A fixed store of FLOATING_TEXT_SLOTS texts; the actor drawing draws the
// texts of each actor it draws, and only that drawing frees the slots of texts whose time is
// over, so while floating messages are off the store fills up and new texts are dropped.
// Texts pushed for one actor in one direction in quick succession start FLOATING_TEXT_SPACING_MS
// apart, so that they do not lie over each other. Time is loop_time_ms. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// How a text moves over its life: up from the anchor, in from the left, down onto the anchor,
// in from the right, and down onto it at half the speed.
enum floating_direction : int {
  FLOATING_UP = 1,
  FLOATING_FROM_LEFT = 2,
  FLOATING_DOWN = 3,
  FLOATING_FROM_RIGHT = 4,
  FLOATING_DOWN_SLOWLY = 5,
};

constexpr int FLOATING_TEXT_SLOTS = 25;
// How many recent texts are remembered for their spacing.
constexpr int FLOATING_TEXT_HISTORY = 5;
constexpr uint32_t FLOATING_TEXT_SPACING_MS = 550;

struct floating_text {
  int actor_id;
  std::string text;   // an own copy
  uint32_t start;     // loop_time_ms; may lie ahead of now
  uint32_t lifetime;  // ms
  int direction;      // floating_direction
  bool active;
  float r, g, b;
};

// A text over an actor for lifetime ms from now, or from 550 ms after the start of the last
// text of the same actor and direction while that started less than 550 ms ago. Dropped
// (logged at debug level) when every slot is taken.
void push_floating_text(int actor_id, const char* text, int direction, uint32_t lifetime_ms, float r, float g,
                        float b);
// Start-up: an empty store and history.
void reset_floating_texts();
// Shutdown: frees every text.
void cleanup_floating_messages();

struct actor_record;
// Draws the texts of the actor whose start has come, over it at the given height (times the
// actor's size; the banner's height), additively, once through and once behind the scene's
// depth; frees the slots of every text whose time is over. Nothing for a negative id. The
// caller holds the registry lock and draws in the scene's matrices.
void draw_actor_floating_texts(int actor_id, const actor_record* actor, float height);

// The store, FLOATING_TEXT_SLOTS slots.
const floating_text* floating_text_slots();

// A text's alpha with g the share of its life still to come: 1, fading to 0 over the last
// lifetime / 4000 of it.
float floating_text_alpha(float remaining_share, uint32_t lifetime_ms);
// Where a text of the given width stands from its anchor in the direction with g of its life
// to come, in a window of that size (y upwards).
void floating_text_offset(int direction, float remaining_share, float window_w, float window_h, float text_width,
                          float* dx, float* dy);

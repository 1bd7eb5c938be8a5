// Buffs: the spell and potion states the server puts on actors as a bit set. The bits set
// the step time (bit 10 walks at double speed), keep one eye-candy effect for each of bits 2
// and 6, and show as a row of icons above the banner.
// Main thread, under the actor registry lock (the message handler takes it itself).
#pragma once

#include <cstdint>

struct actor_record;

// Buff bits with an effect of their own.
constexpr uint32_t BUFF_INVISIBILITY = 1u << 0;
constexpr int BUFF_EFFECT_BIT_KIND0 = 2;
constexpr int BUFF_EFFECT_BIT_KIND1 = 6;
constexpr int MAX_BUFF_ICONS = 6;

// The declarations of set_actor_buffs (SEND_BUFFS) and apply_actor_buffs (actor, mount or
// null, bits) stand with the actor records (actors.h), which the add-actor handlers use.

// One icon of the buff row, in window pixels with y growing upwards.
struct buff_icon_place {
  int icon;  // cell of the 8 x 8 sigils texture
  float left, right;
  float bottom, top;
};
// The row of icons over an actor at (x, y) with icons of size pixels; zoom is the name
// font's, names whether the banner shows names. The number of icons written into out (at
// most MAX_BUFF_ICONS), in the order of bits 6, 2, 3, 4, 5, 1.
int buff_icon_row(uint32_t buffs, float x, float y, float size, float zoom, int names,
                  buff_icon_place out[MAX_BUFF_ICONS]);
// Draws that row for the actor at depth (the banner's), sized by "buff_icon_size" and the UI
// scale. Nothing for an actor without buffs.
void draw_actor_buff_icons(const actor_record* actor, float x, float y, float depth);

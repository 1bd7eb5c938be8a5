// Special effects on actors: what the server announces with SEND_SPECIAL_EFFECT (spells,
// harvesting, summons, mines) as a sound at the caster, effects of the effect engine, and a
// table of simple effects drawn directly: the rising ring and the spiral of sparkles. Main
// thread only; actors are read under the actor registry lock.
#pragma once

#include <cstdint>

constexpr int NUMBER_OF_SPECIAL_EFFECTS = 100;

// One slot of the drawn effects.
struct special_effect {
  int16_t x, y;         // the walkable cell the effect started on
  int32_t actor_id;     // the actor followed, -1 for an effect fixed at its cell
  int32_t time_left;    // ms
  int32_t lifetime;     // ms: 1500 for codes 3, 4, 12, 72, 73, 74, else 500
  int32_t kind;         // the effect code
  int32_t active;       // 0: a free slot
  int32_t last_update;  // special_effects_clock
};
extern special_effect special_effect_slots[NUMBER_OF_SPECIAL_EFFECTS];

// The clock of the slots (ms) and the random numbers of the sparkles (0 to 2^31 - 1); SDL's
// ticks and the C library's rand unless a test sets them.
extern uint32_t (*special_effects_clock)();
extern int (*special_effects_random)();

// SEND_SPECIAL_EFFECT: the code, the caster id and, by code, the target id or the cell
// (second, third); the dispatcher has checked that the values the code needs are there.
// Slots first (spells between two actors while "use_eye_candy" is on, the drawn effects while
// it is off), then, when the caster exists, the code's sound at it and, while "use_eye_candy"
// is on, the code's effects of the effect engine. A target that does not exist stops the
// message after the sound.
void handle_send_special_effect(int code, int caster_id, int second, int third);
// Takes the lowest free slot for the code on the actor; a full table writes its console line,
// an actor that does not exist leaves the slot free. The caster flag is not kept.
void add_special_effect(int code, int actor_id, int caster);
// Counts every slot down by the time since its last update and frees those whose time is
// over; with draw set, draws the rings (code 4) and spirals (code 12) of the live ones in the
// scene's transform.
void update_and_draw_special_effects(int draw);
// When an actor record is freed: every live slot that follows that actor becomes free.
void remove_actor_special_effects(int actor_id);
// The sparkles the last update with draw set drew.
int special_effect_sparkles_drawn();

// Special effects on actors: what the server announces with SEND_SPECIAL_EFFECT (spells,
// harvesting, summons, mines) as sounds, effects and a small table of drawn sparkles.
#pragma once

// SEND_SPECIAL_EFFECT: the code, the caster id and, by code, the target id or the tile
// (second, third); the dispatcher has checked that the values the code needs are there.
void handle_send_special_effect(int code, int caster_id, int second, int third);
// When an actor record is destroyed: every live special-effect slot bound to that actor id
// is cleared.
void release_special_effects_of_actor(int actor_id);

// Advances the special effects on actors and, with draw set, draws them; they come with the
// special effects code.
void update_and_draw_special_effects(int draw);

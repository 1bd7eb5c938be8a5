// Session statistics: per skill, the experience gained since the session began, with the
// largest and the last single gain; the session's time and the tiles walked. The statistics
// (windows/stats.h) start or continue the session with every full block and report every
// experience change. Main thread only.
#pragma once

#include <cstdint>

#include "windows/stats.h"

// When the connection was last lost (SDL ticks, 0 = not since start); the session leaves the
// time offline out.
extern uint32_t last_disconnect_time;

// The statistics window hands its Session tab window to this.
void init_session_tab(int window_id);
// Once per pass of the main loop: counts the tiles your actor moves.
void update_session_distance();

// Every full stats block: starts the session at the first one (or after a change of server),
// continues it otherwise.
void begin_or_continue_session();
// An experience change of a skill (its row of the skill display table); nothing for another
// number.
void record_exp_gain(int skill, int gain);
// The last experience gain of each skill, by display row, since the session began (the
// calculator's "z" values).
extern int last_exp_gain[SKILL_COUNT];

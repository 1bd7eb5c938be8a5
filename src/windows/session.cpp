#include "windows/session.h"

uint32_t last_disconnect_time = 0;

// The Session tab and its reckoning come with the session statistics; until then the tab
// stays empty, no start values are taken and only the last gains are kept.
void init_session_tab(int) {}
void update_session_distance() {}
void begin_or_continue_session() {}

// Per run: cleared only by a new session.
int last_exp_gain[SKILL_COUNT];

void record_exp_gain(int skill, int gain) {
  if (skill < 0 || skill >= SKILL_COUNT) return;
  last_exp_gain[skill] = gain;
}

// Session statistics: per skill, the experience gained since the session began, with the
// largest and the last single gain; the session's time, the experience per minute and the
// tiles walked, shown in the statistics window's Session tab. A session survives
// reconnections to the same server (the time offline is left out) and starts again when the
// server changes or the player resets it. The statistics (windows/stats.h) start or continue
// the session with every full block and report every experience change. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windows/stats.h"

// When the connection was last lost (SDL ticks, 0 = none noted since the session went on);
// the session leaves the time offline out.
extern uint32_t last_disconnect_time;
// The session's clock: SDL ticks in ms; tests put their own in.
extern uint32_t (*session_clock)();

// The statistics window hands its Session tab window to this: the tab's handlers and its
// Reset button.
void init_session_tab(int window_id);
// Once per pass of the main loop: a changed cell of your actor is one more tile walked.
void count_tile_moves();

// Every full stats block: starts the session at the first one (or after a change of server),
// continues it otherwise.
void begin_or_continue_session();
// An experience change of a skill (its row of the skill display table); nothing for another
// number.
void record_exp_gain(int skill, int gain);
// The last experience gain of each skill, by display row, since the session began (the
// calculator's "z" values).
extern int last_exp_gain[SKILL_COUNT];
// The largest single gain of each skill since the session began.
extern int max_exp_gain[SKILL_COUNT];
// Ranging experience gained since the session began.
uint32_t ranging_session_exp();
// The Reset button's work once the double click is confirmed: the session starts again here,
// with the session counters, the ranging counters and the distance cleared.
void reset_session();
// Tiles walked in the session.
int session_distance();
// Back to the start of a run: no session, no server remembered, nothing walked.
void clear_session();

// ---- the tab, measured and listed without drawing ----
struct session_tab_layout {
  int margin;        // o
  int top;
  int row_step;      // u
  int name_width;
  int value_width[3];
  int gap;
  int right[4];      // right edge of each column (name, total, max, last)
  int width, height;
  int reset_top;     // the Reset button's top; its right edge is right[3]
};
session_tab_layout make_session_tab_layout(int category, float small_zoom, float scale, int line_height);

enum session_text_colour : int { SESSION_WHITE, SESSION_SELECTED, SESSION_HOVERED };
struct session_tab_text {
  int x, y;
  int halign;  // 0 left, 2 right
  std::string text;
  int colour;  // session_text_colour
};
// Everything the tab writes, as things stand at the session clock's now.
std::vector<session_tab_text> session_tab_texts(const session_tab_layout& layout);
// The skill row (0-12) at a point of the tab, -1 for none.
int session_row_at(const session_tab_layout& layout, int x, int y);
// The rows the tab marks: selected by click, hovered by the mouse (-1 none).
extern int session_selected_row;
extern int session_hovered_row;

// The rules: read from the language's "rules.xml" and shown in two views, the full-window
// rules window, whose accept button waits for a countdown and for the end of the list to have
// been seen, and the rules tab of the help window. The server can open either view and mark
// rules, which are then drawn expanded and in red. Main thread only, except the countdown,
// which the half-second timer lowers.
#pragma once

#include <atomic>
#include <cstdint>

// Half seconds the accept button still waits; lowered by the half-second timer thread.
extern std::atomic<int> rules_accept_countdown;

// The rules window's id; -1 while it does not exist.
extern int rules_root_window_id;

// The rules table holds at most this many entries; later ones are skipped with a warning.
constexpr int RULES_MAX = 40;
enum rule_kind : int { RULE_TITLE = 0, RULE_RULE = 1, RULE_INFO = 2 };

// 1 when at least one entry was read from "languages/<language>/rules.xml" (English as
// fallback), else 0.
int load_rules_xml();
// Creates the rules root window once; then (each call) starts the countdown (seconds), clears
// `rules_accepted` and remembers the window to show after acceptance. The window id.
int build_rules_window(int width, int height, int next_window, int countdown);
// Accepts the rules: shows the next window and the HUD windows, destroys the rules window
// and connects when the connection is down.
void accept_rules();
// 1 until the rules window was first built in this run.
int rules_window_never_built();
// Makes a tab window of the help window show the rules.
void attach_rules_to_tab(int window_id);
// Frees the table and the display list.
void cleanup_rules();
// The help window hands its Rules tab window to this; the rules are shown in it (nothing yet:
// the tab stays empty).
void attach_rules_to_tab(int window_id);

// DISPLAY_CLIENT_WINDOW of kind 1 (rule numbers to mark) or 2 (countdown u16, the window to
// show next, then rule numbers): shows the rules. Kind 2 with fewer than 3 bytes is refused.
void show_rules_from_server(int kind, const uint8_t* data, int length);

// What the views show, for the tests.
int rules_entry_count();
// Kind, short and long text (null when none) of entry i; 0 for a bad index.
int rules_entry(int i, int* kind, const char** short_text, const char** long_text);
// Display list record i (-1 kind past the end): expanded and marked flags, the wrapped short
// text and its top in the whole list.
struct rules_display_view {
  int kind, expanded, marked;
  const char* short_text;
  int y_offset;
};
rules_display_view rules_display_entry(int i);
// The scroll position of the rules window, whether its end was seen and whether its Accept
// button is enabled.
int rules_window_scroll();
int rules_end_seen();
int rules_accept_enabled();

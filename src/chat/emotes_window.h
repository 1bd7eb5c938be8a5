// The emotes window (managed window 6) and the sending of emotes. The window lists the emotes
// without a pose of the one category "Actions" from the emote definitions, nine rows at a
// time, shows the selected one's description and trigger word, and performs it on a double
// click. Main thread only.
#pragma once

struct emote_def;

// Sends PERFORM_EMOTE with the emote's id, unless an emote went out within the last second.
void send_emote(int emote_id);

// The opener of the window: shows and raises it when it exists (never hides it), else makes it.
void open_emotes_window();
// Start-up: the managed window's opener.
void register_emotes_window();

constexpr int EMOTES_VISIBLE_ROWS = 9;
// Clicks on one row this close together are a double click (ms of loop_time_ms).
constexpr int EMOTE_DOUBLE_CLICK_MS = 300;
// The server takes one emote a second.
constexpr int EMOTE_SEND_INTERVAL_MS = 1000;
constexpr unsigned EMOTES_SCROLLBAR_ID = 1;

// What the window shows, for the tests: the window id (-1 none), a visible row's emote (null
// for an empty row), the selected emote (null none), the wrapped description and the trigger
// line ("" without a selection or trigger word).
int emotes_window_id();
const emote_def* emotes_row(int row);
const emote_def* selected_emote();
const char* emote_description_text();
const char* emote_trigger_text();
// Where the boxes are in the window: the rows' top and height, the categories box's top and
// height, and the left margin.
int emotes_box_top();
int emotes_row_height();
int emote_categories_top();
int emote_categories_height();
int emotes_margin();
// Tests: forgets the last emote sent, the clicks and the window.
void reset_emotes_window();

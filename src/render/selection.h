// What lies under the mouse, found by colour picking: every object that can be picked reports
// itself right after it is drawn. Main thread only.
//
// So far the reports of a frame are collected; drawing them again in their picking colours
// and reading the block under the mouse complete it.
#pragma once

// Selection types of the reports.
enum selection_type : int {
  SELECTION_ACTOR_FIRST = 0,  // 0-2: actors by kind
  SELECTION_ACTOR_LAST = 2,
  SELECTION_3D_OBJECT = 3,
  SELECTION_GROUND = 4,
  SELECTION_TEXT = 5,  // the text over the scene; never selected
};

// Entries one frame's picking colours can tell apart.
constexpr int MAX_SELECTION_ENTRIES = 16384;

struct selection_entry {
  int id;
  int type;
};

// Set by the game window on the frames where the selection is to be refreshed.
extern int read_mouse_now;

// Reports a drawn object; 1 when it became the object under the mouse, else 0.
int register_selectable_object(int id, int type);
// The reports collected since the last clear, in reporting order.
int selection_entry_count();
const selection_entry* selection_entries();
void clear_selection_entries();

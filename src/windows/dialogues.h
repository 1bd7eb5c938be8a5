// NPC dialogues.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_keypress_dialog_boxes;
extern int use_full_dialogue_window;

void cleanup_dialogues();

// What copying a dialogue leaves out (0 or 1 each); kept by the client state.
struct dialogue_copy_switch_set {
  int excludes_responses;
  int excludes_newlines;
};
extern dialogue_copy_switch_set dialogue_copy_switches;

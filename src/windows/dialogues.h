// NPC dialogues.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_keypress_dialog_boxes;
extern int use_full_dialogue_window;

void cleanup_dialogues();

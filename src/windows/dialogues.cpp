#include "windows/dialogues.h"

int use_keypress_dialog_boxes = 0;
int use_full_dialogue_window = 0;
dialogue_copy_switch_set dialogue_copy_switches = {0, 0};

void cleanup_dialogues() {}

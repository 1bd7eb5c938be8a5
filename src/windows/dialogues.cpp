#include "windows/dialogues.h"

int use_keypress_dialog_boxes = 0;
int use_full_dialogue_window = 0;
dialogue_copy_switch_set dialogue_copy_switches = {0, 0};

void cleanup_dialogues() {}

char npc_name[NPC_NAME_SIZE];
int npc_portrait = 8;

// The dialogue window comes with the NPC dialogue issue; until then what an NPC says and
// offers has nowhere to show.
void display_npc_text(const char*, int) {}
void receive_npc_options_list(const uint8_t*, int) {}

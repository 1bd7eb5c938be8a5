// NPC dialogues.
#pragma once

#include <cstdint>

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

// The NPC talked to: its name (at most 20 characters from the server; the quest log reads it
// as the giver of a quest) and its portrait (-1 none).
constexpr int NPC_NAME_SIZE = 26;
extern char npc_name[NPC_NAME_SIZE];
extern int npc_portrait;  // 8 at start

// NPC_TEXT: opens the dialogue window with what the NPC says.
void display_npc_text(const char* text, int length);
// The responses the NPC offers, in display order; unused slots have used 0.
constexpr int NPC_RESPONSE_COUNT = 40;
constexpr int NPC_RESPONSE_TEXT_SIZE = 200;  // 199 characters
struct npc_response {
  char text[NPC_RESPONSE_TEXT_SIZE];
  int text_length;
  int response_id;
  int npc_id;  // the NPC's actor id
  int used;
};
extern npc_response npc_responses[NPC_RESPONSE_COUNT];

// NPC_OPTIONS_LIST: the payload and the frame's length field (payload length + 1); up to 40
// entries {text length L u16, L bytes of text counting a terminating NUL, response id u16,
// NPC actor id u16}. An entry that would pass the payload's end ends the list.
void receive_npc_options_list(const uint8_t* payload, int length_field);

// Forgets the responses of the last dialogue (touching an NPC starts a new one).
void clear_dialogue_responses();

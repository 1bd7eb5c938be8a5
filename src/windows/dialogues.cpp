#include "windows/dialogues.h"

#include <cstring>

#include "core/byte_reader.h"

int use_keypress_dialog_boxes = 0;
int use_full_dialogue_window = 0;
dialogue_copy_switch_set dialogue_copy_switches = {0, 0};

void cleanup_dialogues() {}

char npc_name[NPC_NAME_SIZE];
int npc_portrait = 8;

npc_response npc_responses[NPC_RESPONSE_COUNT];

// The dialogue window comes with the NPC dialogue code; until then what an NPC says has
// nowhere to show, and the responses are only kept.
void display_npc_text(const char*, int) {}

void receive_npc_options_list(const uint8_t* payload, int length_field) {
  for (npc_response& slot : npc_responses) slot.used = 0;
  // The length field counts the type byte too: the payload is one byte shorter.
  byte_reader r = make_byte_reader(payload, length_field > 1 ? static_cast<size_t>(length_field - 1) : 0);
  for (npc_response& slot : npc_responses) {
    const uint16_t length = reader_u16_le(r);
    const uint8_t* text = reader_take(r, length);
    const uint16_t response_id = reader_u16_le(r);
    const uint16_t npc_id = reader_u16_le(r);
    if (r.overrun) break;
    // The text's last byte is its NUL; the text also ends at an earlier one.
    size_t n = length > 1 ? length - 1u : 0;
    if (const void* nul = n ? memchr(text, 0, n) : nullptr) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
    if (n > NPC_RESPONSE_TEXT_SIZE - 1) n = NPC_RESPONSE_TEXT_SIZE - 1;
    if (n) memcpy(slot.text, text, n);
    slot.text[n] = '\0';
    slot.text_length = static_cast<int>(n);
    slot.response_id = response_id;
    slot.npc_id = npc_id;
    slot.used = 1;
  }
}

void clear_dialogue_responses() {
  for (npc_response& response : npc_responses) response = npc_response{};
}

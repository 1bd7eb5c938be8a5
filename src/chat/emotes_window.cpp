#include "chat/emotes_window.h"

#include <cstdint>

#include "core/main_loop.h"
#include "net/connection.h"
#include "net/message_types.h"

// Per run: the server refuses emotes that come faster than one a second.
static bool emote_sent = false;
static uint32_t last_emote_time = 0;  // loop_time_ms of the last emote sent

void send_emote(int emote_id) {
  if (emote_sent && loop_time_ms - last_emote_time <= 1000) return;
  const uint8_t message[2] = {PERFORM_EMOTE, static_cast<uint8_t>(emote_id)};
  send_message_buffer(message, sizeof(message));
  emote_sent = true;
  last_emote_time = loop_time_ms;
}

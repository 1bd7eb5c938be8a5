#include "chat/chat_channels.h"

#include "chat/channel_colours.h"
#include "engine/logging.h"

// Per connection: what the server listed last.
static uint32_t joined_channels[JOINED_CHANNEL_COUNT];
static int active_slot = 0;

uint32_t joined_channel_number(int channel) {
  int slot = channel - 5;
  return slot >= 0 && slot < CHANNEL_SLOT_COUNT ? joined_channels[slot] : 0;
}

int active_channel_slot() { return active_slot; }

void receive_active_channels(int new_active_slot, const uint32_t* numbers, int count) {
  uint32_t old_slots[CHANNEL_SLOT_COUNT];
  for (int i = 0; i < CHANNEL_SLOT_COUNT; ++i) old_slots[i] = joined_channels[i];
  if (count < 0 || !numbers) count = 0;
  for (int i = 0; i < JOINED_CHANNEL_COUNT; ++i) joined_channels[i] = i < count ? numbers[i] : 0;

  bool dropped = false;
  for (int i = 0; i < CHANNEL_SLOT_COUNT; ++i) {
    if (old_slots[i] == 0) continue;
    bool still_joined = false;
    for (int j = 0; j < CHANNEL_SLOT_COUNT; ++j) still_joined |= joined_channels[j] == old_slots[i];
    dropped |= !still_joined;
  }
  if (new_active_slot >= 0 && new_active_slot < CHANNEL_SLOT_COUNT) {
    active_slot = new_active_slot;
  } else {
    LOG_ERROR("Active channel slot %d out of range; keeping slot %d", new_active_slot, active_slot);
  }
  if (dropped) recolour_all_channel_lines();
}

void reset_joined_channels() {
  for (uint32_t& n : joined_channels) n = 0;
  active_slot = 0;
}

// The built-in channel names; reading "channels.xml" comes with the chat-channels code.
static const chat_channel_name builtin_channel_names[] = {
    {1, "Newbie", "Newbie Q&A about the game"},
    {3, "Market", "Trading, hiring, and price checks"},
    {4, "OV Gen Chat", "Chat about OV topics"},
    {5, "Roleplay", "Discussion about, and Roleplaying"},
    {6, "Contests", "Contest information and sometimes chat"},
};
constexpr int builtin_channel_name_count = sizeof(builtin_channel_names) / sizeof(builtin_channel_names[0]);

// Per run: where the name cursor stands.
static int channel_name_cursor = 0;

const chat_channel_name* first_channel_name() {
  channel_name_cursor = 0;
  return current_channel_name();
}
const chat_channel_name* current_channel_name() {
  return channel_name_cursor < builtin_channel_name_count ? &builtin_channel_names[channel_name_cursor] : nullptr;
}
const chat_channel_name* next_channel_name() {
  if (channel_name_cursor < builtin_channel_name_count) ++channel_name_cursor;
  return current_channel_name();
}

// Joining by name comes with the channel-selection code; until then the line goes to the
// server as typed.
int command_join_leave(char*, int) { return 0; }

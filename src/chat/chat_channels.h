// The numbered chat channels the player has joined, as the server last listed them, and
// which of the three slots ('@' lines, `chat_channel` 5-7) is active. Changed only by the
// server's list of active channels. Main thread only.
#pragma once

#include <cstdint>

constexpr int JOINED_CHANNEL_COUNT = 10;  // numbers the server lists; the first three are slots
constexpr int CHANNEL_SLOT_COUNT = 3;

// For `chat_channel` 5, 6 or 7 the number joined in that slot (0 = none); 0 for every other
// channel.
uint32_t joined_channel_number(int channel);
// The active slot, 0-2.
int active_channel_slot();
// The server's list: the active slot and up to ten numbers (more are ignored, fewer leave
// the rest 0). A number that left the three slots recolours the buffered lines. An active
// slot outside 0-2 is logged and keeps the previous one.
void receive_active_channels(int active_slot, const uint32_t* numbers, int count);
// Back to nothing joined (a new connection).
void reset_joined_channels();

// One named channel.
struct chat_channel_name {
  int number;
  const char* name;
  const char* description;
};
// A cursor over the channel names in their order (tab completion walks it): the first name
// (and the cursor back to it), the name at the cursor, the name after it; null past the end.
const chat_channel_name* first_channel_name();
const chat_channel_name* current_channel_name();
const chat_channel_name* next_channel_name();

// Console "jc" and "lc" with the text after the word: a channel named instead of numbered is
// turned into its number; 0, so that the line goes to the server.
int command_join_leave(char* text, int length);

// The numbered chat channels: the names and descriptions of channels and of the fixed tabs
// (read once from the language's "channels.xml", else the English one, else a small built-in
// set), the channel numbers the player has joined as the server last listed them, and which
// of the three slots ('@' lines, `chat_channel` 5-7) is active. The joined numbers change only
// by the server's list of active channels; the views (tab bar, chat window) follow them.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int JOINED_CHANNEL_COUNT = 10;  // numbers the server lists; the first three are slots
constexpr int CHANNEL_SLOT_COUNT = 3;
constexpr int CHANNEL_LABEL_COUNT = 12;

// Label indices: the names of the fixed tabs. Label 0 is the title of a channel that has no
// name of its own ("Channel %d").
enum channel_label_index : int {
  LABEL_CHANNEL = 0,
  LABEL_GUILD = 1,
  LABEL_ALL = 2,
  LABEL_NONE = 3,
  LABEL_OPTIONS = 4,
  LABEL_HISTORY = 5,
  LABEL_LOCAL = 6,
  LABEL_PMS = 7,
  LABEL_GMS = 8,
  LABEL_SERVER = 9,
  LABEL_MOD = 10,
};

// One named channel, or one label (number = label index). Texts are owned by the tables.
struct chat_channel_name {
  int number;
  char* name;
  char* description;
};

// ---- names ----

// Start-up: the labels and channel names of the language's "channels.xml" (English as the
// fallback); a missing, malformed or empty file gives the built-in set, logged.
void read_chan_names();
// The built-in labels and channel names, replacing whatever was read.
void load_default_channel_names();
// Exit: frees labels and names.
void cleanup_chan_names();
// The label of that index, null outside 0-11 or while none is set.
const chat_channel_name* channel_label(int index);
// The name entry of a channel number, null when the number has none.
const chat_channel_name* find_channel_name(uint32_t number);
// The name entry of a number, made from label 0 ("Channel %d" with the number) when the
// number has none yet; null only when memory ran out.
const chat_channel_name* channel_name_or_generic(uint32_t number);
// How many channel names are known.
int channel_name_count();
// The name at that position in file order, null outside the list.
const chat_channel_name* channel_name_at(int index);
// A cursor over the channel names in their order (tab completion walks it): the first name
// (and the cursor back to it), the name at the cursor, the name after it; null past the end.
const chat_channel_name* first_channel_name();
const chat_channel_name* current_channel_name();
const chat_channel_name* next_channel_name();

// ---- joined channels ----

// For `chat_channel` 5, 6 or 7 the number joined in that slot (0 = none); 0 for every other
// channel.
uint32_t joined_channel_number(int channel);
// The active slot, 0-2.
int active_channel_slot();
// The player chose the slot's tab: '@' lines go to that slot from now on (the server is told
// by the tab code). A slot outside 0-2 changes nothing.
void set_active_channel_slot(int slot);
// The server's list: the active slot and up to ten numbers (more are ignored, fewer leave
// the rest 0). Tabs of numbers that moved to another slot move with them; numbers that left
// the slots lose their tabs and recolour the buffered lines; new numbers get tabs. An active
// slot outside 0-2 is logged and keeps the previous one.
void receive_active_channels(int active_slot, const uint32_t* numbers, int count);
// A numbered channel's views go (its tab bar tab and chat window slot) and the buffered lines
// are recoloured; the joined numbers stay as the server listed them.
void drop_channel_slot(int channel);
// Back to nothing joined (a new connection).
void reset_joined_channels();

// Console "jc" and "lc" with the text after the word: a channel named instead of numbered is
// turned into its number in place; 0, so that the line goes to the server.
int command_join_leave(char* text, int length);

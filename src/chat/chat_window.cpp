#include "chat/chat_window.h"

#include <algorithm>

#include "chat/chat_channels.h"
#include "chat/console.h"
#include "chat/text_line.h"

int enable_chat_show_hide = 0;
int max_chat_lines = 10;
int local_chat_separate = 0;
int guild_chat_separate = 1;
int server_chat_separate = 0;
int mod_chat_separate = 0;
int show_timestamp = 0;
int dark_channeltext = 0;

int windowed_chat = 1;

void init_chat_window_channels() {}
void open_chat_window() {}
void read_chan_names() {}
void cleanup_chan_names() {}

// Per run: how many chat lines the game window shows; fades as find_game_chat_start says.
static int chat_lines_shown = 0;

int get_chat_lines_shown() { return chat_lines_shown; }
void decrement_chat_lines_shown() {
  if (chat_lines_shown > 0) --chat_lines_shown;
}
void reset_chat_lines_shown() { chat_lines_shown = 0; }

int effective_tab_channel(int channel) {
  switch (channel) {
    case CHAT_LOCAL: return local_chat_separate ? channel : CHAT_ALL;
    case CHAT_GUILD: return guild_chat_separate ? channel : CHAT_ALL;
    case CHAT_SERVER: return server_chat_separate ? channel : CHAT_ALL;
    case CHAT_MOD: return mod_chat_separate ? channel : CHAT_ALL;
    case CHAT_PERSONAL:
    case CHAT_MODPM: return CHAT_ALL;
    default: return channel;
  }
}

int line_hidden_by_filter(const text_line* line, int channel_filter) {
  if (channel_filter == CHAT_ALL) return 0;
  if (!line) return 1;
  if (line->channel == channel_filter) {
    if (line->channel >= CHAT_CHANNEL1 && line->channel <= CHAT_CHANNEL3)
      return line->channel_number != joined_channel_number(line->channel);
    return 0;
  }
  switch (line->channel) {
    case CHAT_LOCAL: return local_chat_separate;
    case CHAT_GUILD: return guild_chat_separate;
    case CHAT_SERVER: return server_chat_separate;
    case CHAT_MOD: return mod_chat_separate;
    case CHAT_PERSONAL:
    case CHAT_MODPM: return 0;
    default: return 1;
  }
}

void chat_views_note_line(text_line* line) {
  if (!line) return;
  console_note_line(line);
  // The tab bar (style 1) and the chat window (style 2) count their own lines once they
  // exist; the old style counts the lines the console last wrapped.
  if (windowed_chat == 0 && !line->deleted)
    chat_lines_shown = std::min(chat_lines_shown + line->wrapped_lines, max_chat_lines);
}

void reset_chat_window_counts() {}

// The tab bar and the chat window come with the chat-styles code; until then there is no
// tab to follow a typed line and nothing above the input at the top.
void select_tab_for_typed_line(const char*) {}
int get_tab_bar_bottom() { return 1; }
void hide_tab_bar() {}

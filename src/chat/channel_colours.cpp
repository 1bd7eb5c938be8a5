#include "chat/channel_colours.h"

#include <cstdio>

#include "chat/chat_channels.h"
#include "chat/text_buffer.h"

// Per log-in: the player's colours.
static channel_colour channel_colours[CHANNEL_COLOUR_COUNT] = {};
static bool channel_colours_initialised = false;

static void ensure_initialised() {
  if (channel_colours_initialised) return;
  for (channel_colour& c : channel_colours) c = {0, -1};
  channel_colours_initialised = true;
}

void colour_channel_line(text_line* line) {
  if (!line || line->channel < CHAT_CHANNEL1 || line->channel > CHAT_CHANNEL3) return;
  if (!line->text || line->text[0] == '\0' || line->deleted) return;
  ensure_initialised();
  for (const channel_colour& c : channel_colours) {
    if (c.channel_number == line->channel_number && c.channel_number != 0 && c.colour >= 0 && c.colour <= 27) {
      line->text[0] = static_cast<char>(127 + c.colour);
      return;
    }
  }
  const bool active = line->channel_number == joined_channel_number(CHAT_CHANNEL1 + active_channel_slot());
  line->text[0] = static_cast<char>(active ? 133 : 140);
}

void recolour_all_channel_lines() {
  for (int i = 0; i < TEXT_BUFFER_LINES && text_buffer[i].text && text_buffer[i].text[0]; ++i)
    colour_channel_line(&text_buffer[i]);
}

int set_channel_colour(uint32_t channel_number, int colour) {
  ensure_initialised();
  if (channel_number == 0) return 0;
  channel_colour* free_entry = nullptr;
  for (channel_colour& c : channel_colours) {
    if (c.channel_number == channel_number) {
      c = colour < 0 ? channel_colour{0, -1} : channel_colour{channel_number, colour};
      return 1;
    }
    if (!free_entry && c.channel_number == 0) free_entry = &c;
  }
  if (colour < 0) return 1;
  if (!free_entry) return 0;
  *free_entry = {channel_number, colour};
  return 1;
}

void clear_channel_colours() {
  for (channel_colour& c : channel_colours) c = {0, -1};
  channel_colours_initialised = true;
}

// The colour files come with the channel-colour code; the table stays as it is.
void load_channel_colors() {}
void save_channel_colors() {}

int list_channel_colours(char*, int) {
  ensure_initialised();
  add_coloured_text_line(6, 3, "Your currently set channel colors:", -1);
  for (const channel_colour& c : channel_colours) {
    if (c.channel_number == 0 || c.colour < 0 || c.colour > 27) continue;
    char line[32];
    snprintf(line, sizeof(line), "Channel %u", c.channel_number);
    add_coloured_text_line(c.colour, 3, line, -1);
  }
  return 1;
}

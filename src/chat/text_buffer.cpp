#include "chat/text_buffer.h"

#include "engine/logging.h"

int log_chat = 2;
int rotate_chat_log = 0;

void init_text_buffer() {}
void add_coloured_text_line(int colour_index, int channel, const char* text, int length) {
  if (current_log_level() >= LOG_LEVEL_DEBUG)
    LOG_DEBUG("text line (colour %d, channel %d): %.*s", colour_index, channel, length < 0 ? 500 : length, text);
}
void chat_log_write(int channel, const char* text, int length) {
  (void)channel;
  (void)text;
  (void)length;
}
void cleanup_text_buffers() {}

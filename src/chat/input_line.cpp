// The chat input line. Until the input field with its cursor exists, the typing position is
// the end of the line, which is where a cursor that has not been moved stands.
#include "chat/input_line.h"

#include "chat/text_buffer.h"
#include "chat/text_line.h"

void insert_into_input_line(const char* text) {
  if (!text || !*text) return;
  text_line_insert_text(&input_text_line, text, input_text_line.length);
}

// No window holds the field until it is made, so there is nothing to place yet.
void place_input_field(int window_id) { (void)window_id; }

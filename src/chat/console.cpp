#include "chat/console.h"

#include "chat/chat_window.h"
#include "chat/input_line.h"

int console_scrollbar_enabled = 1;
int console_input_at_top = 0;

int build_console_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}
void toggle_console_scrollbar(int* flag) { *flag = !*flag; }

// Per run: the console view over the buffer. The console window is built at start-up; until
// it exists no line reaches it.
static int console_window_id = -1;
static int console_total_lines = 0;   // wrapped lines of the whole buffer
static int console_scroll_offset = 0; // wrapped lines scrolled up from the bottom

void console_note_line(text_line* line) {
  if (console_window_id < 0 || !line) return;
}

int get_total_console_lines() { return console_total_lines; }

void reset_console_view() {
  console_total_lines = 0;
  console_scroll_offset = 0;
  reset_chat_lines_shown();
}

// The console window comes with its own code; until then the callback only keeps the
// field in its place.
int console_input_resized(ui_widget*, int, int, void*) {
  place_input_field_vertically();
  return 1;
}

// Finding comes with the console window's scrolling; until it exists there is no view.
int find_in_console(char*, int) { return 1; }

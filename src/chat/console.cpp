#include "chat/console.h"

int console_scrollbar_enabled = 1;
int console_input_at_top = 0;

int build_console_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}
void register_console_commands(const char* command_list_file) { (void)command_list_file; }
void toggle_console_scrollbar(int* flag) { *flag = !*flag; }
void command_cleanup() {}
void history_destroy() {}

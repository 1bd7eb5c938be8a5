#include "chat/console.h"

int build_console_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}
void register_console_commands(const char* command_list_file) { (void)command_list_file; }
void command_cleanup() {}
void history_destroy() {}

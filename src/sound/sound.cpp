#include "sound/sound.h"

int enable_sound = 0;

void alloc_sound_data() {}
int read_sound_config_file(const char* path) {
  (void)path;
  return 0;
}
int sound_config_loaded() { return 0; }
void turn_sound_on() {}
void turn_sound_off() {}
void destroy_sound() {}
void clear_sound_data() {}
void final_sound_exit() {}
void update_sound(int elapsed_ms) { (void)elapsed_ms; }
int find_sound_type_by_name(const char* name) {
  (void)name;
  return -1;
}
void play_sound_object(int sound_type, int x, int y, int local) {
  (void)sound_type;
  (void)x;
  (void)y;
  (void)local;
}

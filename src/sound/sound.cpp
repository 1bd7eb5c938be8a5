#include "sound/sound.h"

int disable_sound = 0;
char sound_device[30];
float sound_gain = 1.0f;
float crowd_gain = 1.0f;
float enviro_gain = 1.0f;
float actor_gain = 1.0f;
float walking_gain = 1.0f;
float gamewin_gain = 1.0f;
float client_gain = 1.0f;
float warn_gain = 1.0f;
int enable_music = 0;
float music_gain = 1.0f;

int enable_sound = 0;

// Until the sound system starts and stops with them, the three switches only flip.
void toggle_sound_system(int* flag) { *flag = !*flag; }
void toggle_sound_effects(int* flag) { *flag = !*flag; }
void toggle_music(int* flag) { *flag = !*flag; }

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
void check_sound_warnings(const char* text, int length) {
  (void)text;
  (void)length;
}

// Music and the server's sounds come with the sound issue.
void switch_music_on() {}
int start_server_sound(int, int, int, int) { return 0; }
void read_server_music_list(int) {}

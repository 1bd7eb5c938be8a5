// Sound: OpenAL sources and buffers, streams and the sound thread. Every sound call takes the
// one sound-list lock.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int disable_sound;
extern char sound_device[30];
extern float sound_gain;
extern float crowd_gain;
extern float enviro_gain;
extern float actor_gain;
extern float walking_gain;
extern float gamewin_gain;
extern float client_gain;
extern float warn_gain;
extern int enable_music;
extern float music_gain;

extern int enable_sound;  // the `enable_sound` option

// Change handlers of `disable_sound`, `enable_sound` and `enable_music`.
void toggle_sound_system(int* flag);
void toggle_sound_effects(int* flag);
void toggle_music(int* flag);

void alloc_sound_data();
int read_sound_config_file(const char* path);
int sound_config_loaded();
void turn_sound_on();
void turn_sound_off();
void destroy_sound();
void clear_sound_data();
void final_sound_exit();
void update_sound(int elapsed_ms);
int find_sound_type_by_name(const char* name);
void play_sound_object(int sound_type, int x, int y, int local);
// Plays the sound of the first configured warning text that occurs in the line (ignoring
// case); called for every line the chat log sees. No warnings are configured until the
// sound configuration reads them.
void check_sound_warnings(const char* text, int length);

// After log-in, with `enable_music` on: starts the music.
void switch_music_on();
// PLAY_SOUND: the sound the server-sound table gives for the number, at a cell; the sound's
// handle, 0 when nothing plays.
int start_server_sound(int sound, int x, int y, int gain);
// PLAY_MUSIC: plays the music list "music/<number>.pll".
void read_server_music_list(int list);

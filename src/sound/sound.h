// Sound: OpenAL sources and buffers, streams and the sound thread. Every sound call takes the
// one sound-list lock.
#pragma once

extern int enable_sound;  // the `enable_sound` option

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

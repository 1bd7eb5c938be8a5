// The folders the client reads and writes: the user's base folder under
// "$HOME/Library/Application Support/Orvane", the per-server configuration folder inside it,
// the updates and custom folders, and the data folder. Every path is built in a 1024-byte
// buffer; a path that would not fit fails without touching the disk. New folders get 0770.
// The getters fill static buffers without locks; server_config_dir rewrites its buffer on
// every call, so its result must be used before the next call from any thread.
#pragma once

#include <cstdio>

constexpr int PATH_BUFFER_SIZE = 1024;
constexpr int DATA_DIR_SIZE = 90;

// The `data_dir` option: the game data folder, "./" by default (start-up changes into the
// bundle's data folder first).
extern char data_dir[DATA_DIR_SIZE];

const char* user_base_dir();
const char* server_config_dir();
int server_config_dir_exists();

int make_dir_chain(const char* path, int relative_only);
int make_dir_0770(const char* path);
void check_data_dir();

FILE* fopen_in_config_dir(const char* name, const char* mode);
FILE* fopen_config_dir_only(const char* name, const char* mode);

// 0 copied; -1 target exists; -2 source unreadable; -3 target unwritable; -4 copy failed.
int copy_file_if_absent(const char* source_path, const char* target_path);

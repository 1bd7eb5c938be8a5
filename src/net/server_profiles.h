// Server profiles from "servers.lst": which game server to talk to and which per-server
// folder holds that server's user files. Loaded and chosen once at start-up, on the main
// thread, before "ov.ini" is read; freed in the shutdown list.
#pragma once

struct server_profile {
  char id[20];
  char dir[20];
  char host[60];
  unsigned int port;
  char description[100];
  int encrypted;  // 1: switch the connection to TLS
};

// Reads the list; a missing, empty or unreadable file is fatal (exit code 1).
void load_server_profiles(const char* path);
// Chooses the profile (command line, else "default_server_id.txt", else "main") and makes
// sure its folder exists. A missing "main" fallback is fatal (exit code 1).
void select_server_profile();
int find_server_profile(const char* id);
const char* get_server_profile_id();
const char* get_server_profile_dir();
int get_default_server_index();
void save_default_server_id(int index);
void add_server_choices(const char* option_name);
void free_server_profiles();

int server_profile_count();
const server_profile* server_profile_at(int index);

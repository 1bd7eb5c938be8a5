// The program's entry and its two fixed sequences: the start-up order that brings every
// subsystem up before the first frame, and the shutdown order that takes them down after the
// main loop. Also the restart by re-execution and the exit codes of a failed start:
// 1 (options file, fonts, timers, server list or profile, actor definitions, log files),
// 2 (SDL_net cannot start), 3 (rules file missing). Main thread only.
#pragma once

#include <SDL.h>

// Set by any part of the client to end the program; read once per main-loop pass.
extern int quit_requested;
// Non-zero ends the main loop; written by the main loop only, read by the network thread.
extern int main_loop_done;
// Reasons to re-execute after shutdown (downloaded files that need a restart, a new language).
extern int restart_requested;
// The per-server configuration folder, copied once at start-up before "ov.ini" is read.
extern char cached_config_dir[256];
// The two SDL timers, started last in start-up and removed early in shutdown.
extern SDL_TimerID fast_timer_id;
extern SDL_TimerID half_second_timer_id;

// The whole program: start-up, main loop, shutdown and the optional restart.
int orvane_main(int argc, char** argv);

void init_stuff();
void cleanup_mem();
// Runs the logged shutdown list; called by run_main_loop once the loop has ended.
void run_shutdown_sequence();

void change_to_data_directory(const char* program_path, int length);
void read_log_level_arguments();
void apply_command_line_options();
// The last argument when there are at least two, else "".
const char* last_command_line_argument();
void init_o3d_cache();

// The command line, kept unchanged for the whole run.
void set_program_arguments(int argc, char** argv);
// The log level an argument sets, or -1 when it names none.
int log_level_from_argument(const char* argument);
// The option line a single-dash argument at index i stands for (the argument alone, or joined
// with the next one by a blank, at most 199 characters), written into out.
void short_option_line(int argc, char** argv, int i, char* out, int out_size);

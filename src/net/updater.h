// The main and custom updaters.
#pragma once

#include <SDL_stdinc.h>

#include <atomic>
#include <cstddef>

// Options of this module, registered in the options table; change them only through
// their change handlers.

extern int autoupdate;  // the `autoupdate` option
extern int customupdate;  // the `customupdate` option
// The "Update" window's countdown, half seconds: set by the main thread, lowered by the
// half-second timer while above 0.
extern std::atomic<int> update_restart_countdown;
// The "Update" window's id; -1 while it does not exist.
extern int update_root_window_id;

// --- The main updater: once a run, when `autoupdate` is on, fetches "files.lst" from a mirror
// of "mirrors.lst", downloads every listed file whose digest no local copy has into the
// updates folder, and offers a restart when all of them arrived. Main thread unless noted.

// Reads "mirrors.lst" and starts the list download; nothing while a run is under way.
void start_mirror_update();
// User event 2: the list download's record (null starts the next attempt).
void do_handle_update_download(void* data);
// User event 3: a file download's record.
void handle_file_download(void* data);
// Any thread: queues a file and its 16-byte digest, and starts it when nothing downloads.
void add_to_download(const char* name, const unsigned char* digest);
// Exit: stops the updater's threads and frees its state; a download that has not ended by
// the exit's deadline (begin_update_exit) is left to end on its own.
void clean_update();
// Exit: asks the main updater's threads to stop and fixes the deadline (SDL ticks,
// UPDATE_EXIT_WAIT_MS from now) until which the exit waits for the threads of both updaters;
// the next clean_update keeps to it (a start of the main updater forgets it).
Uint64 begin_update_exit();
// 1 while the list is checked, a download runs or waits for its result to be handled, or
// files wait in the queue; a run whose list could not be fetched is then over.
int main_update_running();
// Files moved into the updates folder in this run; 0 after any failure. Above 0 at exit, the
// program starts itself again.
int updated_file_count();
// Tests: the download threads not yet ended, those the exit left to end on their own included.
int update_threads_alive();
// The longest silence of a mirror during one download before it is given up, ms. Tests
// shorten it.
extern int update_receive_timeout_ms;
// The generator the mirrors are drawn from; start_mirror_update seeds it from the clock
// unless update_mirror_seed is non-zero (tests).
extern unsigned update_mirror_seed;
// How the finished updater offers the restart: open_restart_window; tests record the call.
extern int (*update_restart_opener)(int width, int height, int countdown);

// The "Update" window: made on the first call, then shown again with a fresh countdown
// (seconds). Its id.
int open_restart_window(int width, int height, int countdown);
// The line under the window's title for the countdown left: the seconds, or "Restarting..."
// once it reached 0 (then 1 is returned: the program is to end).
int restart_countdown_text(int half_seconds, char* out, size_t size);

// --- The custom-looks updater: "custom_clothes.zip" and "unofficial_custom_clothes.zip" in the
// user's base folder, mounted at start-up and each brought up to date by its own
// "CustomupdateThread" from a server of its "custom_mirrors.lst". Main thread unless noted.

// Start-up: mounts both archives and starts their threads, idle.
void init_custom_update();
// Asks both threads for a run; a thread already running is left alone.
void start_custom_update();
// Exit: stops both threads (a run under way is cancelled), and the main updater's, and waits
// for them until the exit's deadline (begin_update_exit); a thread still running then is
// left to end on its own.
void stopp_custom_update();
// Updater threads: the progress callback of the archive updater; data is an archive's record.
// Sets its status line and returns 0 once the thread is asked to stop, else 1.
int progress_function(const char* text, int total, int done, void* data);
// The generator the servers are drawn from is seeded from the clock unless this is non-zero
// (tests); read by init_custom_update.
extern unsigned custom_update_seed;
// Tests: the update threads not yet ended, those the exit left to end on their own included.
int custom_update_threads_alive();
// Tests: the record of archive index 0 (official) or 1 (unofficial), as progress_function
// takes it.
void* custom_update_record_of(int index);
// Tests: the status line and the result of archive index 0 (official) or 1 (unofficial);
// 1 while a run is asked for or going on (the result then reads 0).
int custom_update_status(int index, char* out, size_t size, int* result);

// Console "update": starts both custom-look updates when `customupdate` is on; returns 1.
int command_custom_update(char* text, int length);
// Console "update_status": each custom-look archive's status line; returns 1.
int command_update_status(char* text, int length);

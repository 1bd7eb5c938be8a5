// What one download of either updater may cost: the bytes it may bring, how long it may take
// and how slowly it may come, and how long the exit waits for a download thread. A mirror is
// outside our control, so every bound holds whatever it sends. One place for both updaters.
#pragma once

#include <cstdint>

// The most bytes a list may bring, packed or unpacked, and a file or archive entry. Custom
// looks and data files are textures and maps; a larger body is no update and must not fill
// the disk.
constexpr uint64_t UPDATE_LIST_MAX = 16ull * 1024 * 1024;
constexpr uint64_t UPDATE_ENTRY_MAX = 64ull * 1024 * 1024;
// The most entries a list may hold; further lines are ignored (logged).
constexpr int UPDATE_LIST_ENTRIES_MAX = 65536;

// The least rate a download must keep: every window of UPDATE_RATE_WINDOW_MS brings at least
// UPDATE_LEAST_RATE bytes a second on average, or the mirror counts as too slow. A mirror
// that drips a byte now and then never falls silent, so silence alone does not catch it.
constexpr uint64_t UPDATE_LEAST_RATE = 16 * 1024;
constexpr int64_t UPDATE_RATE_WINDOW_MS = 30000;
// The whole of one download, from its start: a list, and a file (the largest file's time at
// the least rate, at least 5 minutes).
constexpr int64_t UPDATE_LIST_DEADLINE_MS = 60000;
constexpr int64_t UPDATE_FILE_DEADLINE_MS =
    UPDATE_ENTRY_MAX * 1000 / UPDATE_LEAST_RATE > 300000 ? UPDATE_ENTRY_MAX * 1000 / UPDATE_LEAST_RATE : 300000;

// The bounds of one kind of download.
struct download_limits {
  uint64_t body_max;    // bytes
  int64_t deadline_ms;  // from the connection on
};
constexpr download_limits UPDATE_LIST_LIMITS{UPDATE_LIST_MAX, UPDATE_LIST_DEADLINE_MS};
constexpr download_limits UPDATE_FILE_LIMITS{UPDATE_ENTRY_MAX, UPDATE_FILE_DEADLINE_MS};

// A connect that the mirror does not answer is given up after this long.
constexpr int UPDATE_CONNECT_TIMEOUT_MS = 10000;
// The longest the exit waits for the updaters' threads; one still running then is left to
// end on its own.
constexpr int UPDATE_EXIT_WAIT_MS = 1000;

// The archive updater: brings one zip archive up to date from an HTTP server. It asks
// whether the server's update list changed (its ".md5" companion, then the ETag), reads the
// list, keeps every listed entry still valid in the archive or in one of the four backups of
// earlier runs (copied packed, never unpacked), downloads the rest on the worker thread
// "NewupdateThread", writes the new archive as backup 0 and swaps it in for the mounted one.
// The calling thread and the worker share one worker state under its mutex; a lock file
// keeps two program instances from updating the same archive at once.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/update_limits.h"

// Progress: (text, total, done, user data); 1 goes on, anything else cancels the update.
// Plain messages come with total and done 0.
using update_progress_function = int (*)(const char* text, int total, int done, void* data);

// Results of update_archive_from_server.
constexpr int ARCHIVE_UPDATE_DONE = 0;  // also: nothing to do, or another program holds the lock
// (a lock that cannot be taken for another reason is a failure)
constexpr int ARCHIVE_UPDATE_CANCELLED = 2;
constexpr int ARCHIVE_UPDATE_FAILED = 3;

// Updates the zip at archive from "http://server/path/" + list. folders, when not null, is a
// null-terminated list of folder prefixes ("custom/player/") that every entry name must begin
// with; entries outside them, or with names that could leave a folder or change the request,
// are skipped with a log line. Every report goes through progress; it is also asked before
// each list request and each download attempt, so a cancel needs no wait for a whole file.
// Once *stop is set (null: never), a download under way ends within a poll step, and a run
// that ends then is not swapped in (the result is ARCHIVE_UPDATE_CANCELLED).
int update_archive_from_server(const char* server, const char* list, const char* path, const char* archive,
                               update_progress_function progress, void* data, const char* const* folders = nullptr,
                               const std::atomic<bool>* stop = nullptr);

// One GET of prefix + name into file (from its current position). length receives the body's
// size; buffer (size bytes) holds the request; etag (etag_size bytes, may be null) sends
// If-None-Match when it holds a text and receives the reply's ETag without its quotes. The
// download status: 0 for 200, 1 for no length or buffer, the other DOWNLOAD_ values, or the
// HTTP status (304, 404, ...). Bodies beyond the limits' cap fail, as does a download past
// their deadline or under the least rate, a mirror silent for update_receive_timeout_ms, or a
// download under way when *stop is set.
int http_get_to_file(const char* name, FILE* file, const char* host, const char* prefix, uint64_t* length,
                     size_t size, char* buffer, size_t etag_size, char* etag,
                     const std::atomic<bool>* stop = nullptr, const download_limits& limits = UPDATE_FILE_LIMITS);

// Locks path (created 0666 when missing) with an exclusive, non-blocking flock: 0 locked
// (*fd holds it open), 1 cannot open, 2 another process holds it, 3 other failure; errno
// tells why it failed.
int lock_update_archive(const char* path, int* fd);

// Steps through an update list: advances *cursor by *consumed (and *remaining with it), then
// returns the next line's length, setting *consumed to the line and its break (a pair of
// break characters counts as one break). With no bytes left, 0 and *consumed 0.
size_t next_update_list_line(const char** cursor, size_t* remaining, size_t* consumed);

// The lock and unlock of an updater mutex: a failure is reported on the standard error
// stream with the routine and line, and the caller carries on.
void lock_update_mutex(SDL_mutex* mutex, const char* function, int line);
void unlock_update_mutex(SDL_mutex* mutex, const char* function, int line);

// ---- the readers of what a server sends ----

// One entry of an update list: its name (at most 250 bytes of the list line) and the digest
// its file must have.
struct update_entry {
  char name[256];
  uint8_t digest[16];
};
// The entries of a list body after its "CCCF" line (the magic is not checked here), up to the
// first short MD5 text. Entries whose names are refused (see update_archive_from_server's
// folders) are skipped with a log line; entries past UPDATE_LIST_ENTRIES_MAX are ignored.
std::vector<update_entry> read_update_entries(const char* body, size_t length, const char* const* folders);

// The archive comment "ETag: <etag> MD5: <md5 text>" of an updated archive: etag
// (UPDATE_ETAG_SIZE bytes) receives the ETag, "" for none; md5_text (33 bytes) the list's MD5
// text, all zero bytes unless it has 32 characters.
constexpr size_t UPDATE_ETAG_SIZE = 1024;
void read_archive_comment(const char* comment, char* etag, char* md5_text);

// The ETag header field's value without its quotes into etag (etag_size bytes, zero-filled)
// when it is one quoted token of printable characters that fits; else false, etag untouched.
bool take_etag(const std::string& field, size_t etag_size, char* etag);

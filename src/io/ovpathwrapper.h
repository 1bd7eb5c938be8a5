// The folders the client reads and writes: the user's base folder (the platform's folder for
// the user's data, see platform/user_folders.h), the per-server configuration folder inside
// it, the updates and custom folders, and the data folder. Every path is built in a 1024-byte
// buffer; a path that would not fit fails without touching the disk. New folders get 0770.
// Every name given to the configuration, updates and custom operations passes
// file_name_is_legal first, so it can never leave its folder.
// The getters fill static buffers without locks; the base, updates and custom folders are
// computed on the main thread at start-up. server_config_dir rewrites its buffer on every
// call, so its result must be used before the next call from any thread.
#pragma once

#include <cstdio>

constexpr int PATH_BUFFER_SIZE = 1024;
constexpr int DATA_DIR_SIZE = 90;

// The game data folder the running client reads from, "./" by default (start-up changes into
// the bundle's data folder first). It takes the `data_dir` option once, when start-up checks
// it, so that a folder typed later takes effect at the next start.
extern char data_dir[DATA_DIR_SIZE];
// The `data_dir` option as set, and as "ov.ini" keeps it.
extern char data_dir_setting[DATA_DIR_SIZE];
// The `use_perserver_updates_dir` option: 1 gives every server profile its own updates
// folder. Read once, by the first updates_dir call.
extern int use_perserver_updates_dir;

// The one legality rule for file names that come from outside (data files, update lists,
// zip members): 1 when the name is relative and stays inside whatever folder it is appended
// to, i.e. not empty, not absolute, no ".." component, no backslash and no control byte.
// A refused name is logged as an error and gives 0.
int file_name_is_legal(const char* name);

const char* user_base_dir();
const char* server_config_dir();
const char* updates_dir();
const char* custom_dir();
int server_config_dir_exists();

// Cleans a folder path into out: repeated separators and "." parts go, ".." removes the
// part before it; 1, or 0 when the path is too long or cleans to nothing.
int normalize_dir_path(const char* path, char* out, int out_size, int relative_only);
// Creates every folder of the path (the part after the last "/" is taken as a file name and
// not created); 1 when they all exist afterwards.
int make_dir_chain(const char* path, int relative_only);
int make_dir_0770(const char* path);
// mkdir of configuration folder + name; -1 with EINVAL for a refused name, ENAMETOOLONG when
// the path is too long.
int mkdir_in_config_dir(const char* name);
// Start-up: the running folder takes the `data_dir` option; a folder that does not exist is
// replaced by "./" (with a warning) in both.
void check_data_dir();

// Each returns a stdio stream or null; the caller closes it. A refused name gives null.
// Configuration folder first, then the name itself (relative to the data folder).
FILE* fopen_in_config_dir(const char* name, const char* mode);
// Configuration folder only; a writing mode creates the folders of the path first.
FILE* fopen_config_dir_only(const char* name, const char* mode);
FILE* fopen_config_subpath(const char* name, const char* mode);
// Updates folder + name, or with custom set custom folder + name (a leading "custom/" is
// dropped). Illegal names give null.
FILE* fopen_in_updates_dir(const char* name, const char* mode, int custom);
FILE* fopen_in_data_dir(const char* name, const char* mode);
// Reading: updates folder, then data folder. Writing: data folder, then updates folder.
FILE* fopen_data_file(const char* name, const char* mode);
// "languages/<language>/name" through fopen_data_file, falling back to "languages/en/name".
FILE* fopen_localized(const char* name, const char* mode);

// The path of a configuration-folder file about to be saved (out holds PATH_BUFFER_SIZE
// bytes), its folders created: 1, or 0 with errno set for a refused name, a path that would
// not fit or folders that cannot be made.
int config_dir_save_path(const char* name, char* out);

// Files in the configuration folder; -1 when the name is refused or the path would not fit.
long long file_size_in_config_dir(const char* name);
int exists_in_config_dir(const char* name);
int remove_in_config_dir(const char* name);

// Puts a downloaded file from the configuration folder in place in the updates (or custom)
// folder: 0 on success, -1 for a bad or too long name or missing folders, else the failing
// rename or copy result. The old target stays until the new file is whole; across file
// systems the copy goes to target + ".partial" first, which a failure removes.
int move_config_file_to_updates(const char* source_name, const char* target_name, int custom);
void remove_from_updates_dir(const char* name, int custom);
// 0 equal, 1 different, -1 for a null stream; the stream is always closed.
int compare_file_md5(FILE* stream, const unsigned char digest[16]);
int compare_config_file_md5(const char* name, const unsigned char digest[16]);
// 0 when the updates copy or the data-folder copy already has the digest (a stale updates
// copy is removed), 1 when the file must be downloaded.
int check_update_file_md5(const char* name, const unsigned char digest[16], int custom);
// 0, or the failing stream's error indicator after a logged read or write error.
int copy_file_bytes(const char* source_path, const char* target_path);
// 0 copied; -1 target exists; -2 source unreadable; -3 target unwritable; -4 copy failed.
int copy_file_if_absent(const char* source_path, const char* target_path);

// Calls back with folder + "/" + name for every regular file matching the fnmatch pattern,
// descending depth levels of sub-folders; returns the number of matches.
int scan_dir_with_pattern(const char* folder, const char* pattern, int (*callback)(const char* path), int depth);

// The virtual file system: every data file is opened here and handed back whole, unpacked,
// in memory. A name is looked for in the caller's first folder, the updates folder, the
// loaded zip archives (newest slot first) and the data folder; each folder may hold the file
// as name + ".xz", name + ".gz" or plain, tried in that order.
// Threads: any thread may open files; the updater threads load and unload zips at any time.
// One table lock guards the used-slot count and slot choice, one recursive lock per slot
// guards its handle and index (a slot's name changes only under both, table lock first); the
// locks live as long as the process. An open vfs_file is a private copy owned by its opener.
// A zip member that cannot be read gives way to the next place in the look-up order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <cstdio>

// Zip archives searched at once; a slot freed by an unload is used again.
constexpr int MAX_ZIP_ARCHIVES = 128;
// Largest unpacked file accepted from any source, so a forged size cannot exhaust memory.
constexpr uint64_t VFS_MAX_FILE_SIZE = 1024ull * 1024 * 1024;

struct vfs_file;

// Start-up, once, before any file is opened. init_zip_table empties the table.
void init_xz_tables();
void init_zip_table();
// Indexes a zip and adds it to the table; a later zip is searched before earlier ones.
void load_zip_archive(const char* zip_path);
// Frees the slot loaded from exactly this path; nothing when none matches.
void unload_zip_archive(const char* zip_path);
// The member names of the zip loaded from exactly this path, as stored and in the table's
// order; empty when no zip is loaded from it.
std::vector<std::string> zip_archive_member_names(const char* zip_path);
// Shutdown: empties every slot. The locks stay, so a thread that still opens files finds
// the data folder and never a destroyed lock.
void clear_zip_archives();

// Each returns a new file (close it with vfs_close) or null. The name must be relative and
// must not leave its folder (see file_name_is_legal).
vfs_file* file_open(const char* name, const char* first_folder);
vfs_file* vfs_open(const char* name);
vfs_file* vfs_open_base_first(const char* name);
vfs_file* vfs_open_config_first(const char* name);

// 1 when the same search as the openers would find the name, else 0; nothing is read.
int file_exists_path(const char* name, const char* first_folder);
int vfs_exists(const char* name);
int vfs_exists_base_first(const char* name);
int vfs_exists_config_first(const char* name);
int vfs_exists_anywhere(const char* name);

// Bytes copied (at most count), 0 at the end, -1 for a null file or a count below 1.
int64_t vfs_read(vfs_file* file, int64_t count, void* buffer);
// 1 and the next 4 bytes copied unchanged, or 0 and nothing moved when fewer are left.
int vfs_read_u32(vfs_file* file, float* out);
int vfs_read_i32(vfs_file* file, int32_t* out);
// origin 0: from the start, 1: from the position, 2: backwards from the end (end - offset).
// The new position, or -1 and no move when it would leave the content.
int64_t vfs_seek(vfs_file* file, int64_t offset, int origin);
int64_t vfs_tell(const vfs_file* file);
int64_t vfs_size(const vfs_file* file);
// The content is not NUL-terminated for the caller: respect vfs_size.
const void* vfs_data(const vfs_file* file);
// The path opened, or the zip member's stored name; owned by the file.
const char* vfs_file_name(const vfs_file* file);
// The CRC-32 of the content (zip members always; folder files only at debug log level).
uint32_t vfs_crc(const vfs_file* file);
// One line, line end included, NUL-terminated; a line longer than size - 1 comes in pieces.
char* vfs_gets(char* buffer, int size, vfs_file* file);
void vfs_close(vfs_file* file);

// xz helpers. 0 on success with a malloc'd buffer holding length bytes and a NUL after them.
// load_xz_file: 1 when the stream is no xz file (or cannot be read), else the unpacker's
// error code (2 or more).
int load_xz_file(FILE* file, char** out_data, uint64_t* out_length);
// Content that would unpack to more than limit bytes is refused (logged) as the unpacker's
// memory error.
int unpack_xz_buffer(const char* input, uint64_t length, char** out_data, uint64_t* out_length,
                     uint64_t limit = VFS_MAX_FILE_SIZE);
// For downloads: unpacks xz content, passes any other content through; 1 for an empty or
// unreadable stream, or plain content longer than limit.
int load_file_maybe_xz(FILE* file, uint64_t length, char** out_data, uint64_t* out_length,
                       uint64_t limit = VFS_MAX_FILE_SIZE);

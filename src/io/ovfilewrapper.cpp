#include "io/ovfilewrapper.h"

#include <SDL.h>
#include <lzma.h>
#include <minizip/unzip.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "config/string_utils.h"
#include "core/byte_reader.h"
#include "core/hash_table.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"

struct vfs_file {
  char* data;      // heap, owned; a NUL follows the content but callers may not rely on it
  char* position;  // data .. end
  char* end;
  char* name;      // heap, owned
  uint32_t crc;
};

namespace {

const unsigned char XZ_SIGNATURE[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
// Compressed input grows its buffer in these steps to keep reallocations few.
constexpr size_t UNPACK_STEP = 262144;
// The xz unpacker may not take more than this for its dictionary.
constexpr uint64_t XZ_MEMORY_LIMIT = 256ull * 1024 * 1024;
// Deflate cannot expand by more than about 1032 to 1.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;

// Members are stored (0) or deflated (8); anything else is not read.
constexpr uint16_t ZIP_STORED = 0;
constexpr uint16_t ZIP_DEFLATED = 8;
// A member's packed bytes are read and unpacked in steps of this size.
constexpr size_t ZIP_READ_STEP = 65536;

struct zip_entry {
  unz64_file_pos position;  // reaches the member without minizip's name search
  char* name;               // exactly as stored, case kept
  uint32_t hash;
  // From the directory, read once when the zip is loaded; zip64 sizes already resolved.
  uint32_t crc;
  uint16_t method;
  uint8_t sizes_known;  // 0: the directory points to zip64 sizes the entry does not hold
  uint64_t compressed_size;
  uint64_t uncompressed_size;
};

struct zip_slot {
  char* file_name;  // null when the slot is free; written under the table and the slot lock
  unzFile handle;
  int data_fd;      // the same archive, for reading members' bytes where minizip found them
  SDL_mutex* lock;  // made once, never destroyed (see zip_table_ready)
  zip_entry* entries;  // sorted by compare_zip_entry_keys
  unsigned int count;
  uint64_t archive_size;  // bytes on disk, bounds every member's declared size
};

struct zip_table {
  zip_slot slots[MAX_ZIP_ARCHIVES];
  SDL_mutex* lock;
  unsigned int used;  // one more than the highest slot ever filled since start-up
};

// Guarded as written in the structs.
zip_table zips;

void lock_mutex(SDL_mutex* m, const char* function, int line) {
  if (SDL_LockMutex(m) != 0)
    fprintf(stderr, "Lock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), __FILE__, function, line);
}

void unlock_mutex(SDL_mutex* m, const char* function, int line) {
  if (SDL_UnlockMutex(m) != 0)
    fprintf(stderr, "Unlock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), __FILE__, function,
            line);
}

#define LOCK(m) lock_mutex(m, __func__, __LINE__)
#define UNLOCK(m) unlock_mutex(m, __func__, __LINE__)

uint32_t crc32_of(const void* data, uint64_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const Bytef* p = static_cast<const Bytef*>(data);
  while (length > 0) {
    uInt n = static_cast<uInt>(std::min<uint64_t>(length, 1u << 30));
    crc = crc32(crc, p, n);
    p += n;
    length -= n;
  }
  return static_cast<uint32_t>(crc);
}

// Hashes first, larger hash first; equal hashes by name, ascending. Sort and search share it.
int compare_zip_entry_keys(const zip_entry& a, const zip_entry& b) {
  if (a.hash != b.hash) return a.hash > b.hash ? -1 : 1;
  return strcmp(a.name, b.name);
}

// The lookup name: every "./" is cut out, so "./maps/x" and "a/./b" find "maps/x" and "a/b".
bool make_zip_lookup_key(const char* name, zip_entry* key, char* buffer) {
  if (!key || !name) {
    LOG_ERROR("Invalid key or file_name");
    return false;
  }
  memset(key, 0, sizeof(*key));
  memset(buffer, 0, PATH_BUFFER_SIZE);
  size_t n = 0;
  for (const char* p = name; *p && n < PATH_BUFFER_SIZE - 1;) {
    if (p[0] == '.' && p[1] == '/') {
      p += 2;
      continue;
    }
    buffer[n++] = *p++;
  }
  key->name = buffer;
  key->hash = hash_name_bytes(buffer, strlen(buffer));
  return true;
}

const zip_entry* find_in_slot(const zip_slot& slot, const zip_entry& key) {
  const zip_entry* first = slot.entries;
  const zip_entry* last = slot.entries + slot.count;
  const zip_entry* it = std::lower_bound(
      first, last, key, [](const zip_entry& a, const zip_entry& b) { return compare_zip_entry_keys(a, b) < 0; });
  return it != last && compare_zip_entry_keys(*it, key) == 0 ? it : nullptr;
}

vfs_file* new_vfs_file(char* data, uint64_t length, const char* name) {
  vfs_file* file = new (std::nothrow) vfs_file{};
  char* name_copy = strdup(name);
  if (!file || !name_copy) {
    delete file;
    free(name_copy);
    free(data);
    return nullptr;
  }
  file->data = data;
  file->position = data;
  file->end = data + length;
  file->name = name_copy;
  return file;
}

// Sizes too large for 32 bits are 0xFFFFFFFF in the directory, the true ones in the member's
// zip64 extra field (id 1: the uncompressed size, then the compressed size, each 64 bits and
// present only where the 32-bit field is 0xFFFFFFFF). zip -fz writes them for any member.
// minizip does not read them on this platform, so they are read here, for the member the
// handle is at. False when the extra field lacks a size it must hold.
bool read_zip64_sizes(unzFile handle, unz_file_info64* info) {
  constexpr uint64_t ZIP32_LIMIT = 0xFFFFFFFFu;
  const bool uncompressed_in_extra = info->uncompressed_size == ZIP32_LIMIT;
  const bool compressed_in_extra = info->compressed_size == ZIP32_LIMIT;
  if (!uncompressed_in_extra && !compressed_in_extra) return true;
  std::vector<unsigned char> extra(info->size_file_extra);
  if (!extra.empty() && unzGetCurrentFileInfo64(handle, nullptr, nullptr, 0, extra.data(),
                                                static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK)
    extra.clear();
  byte_reader fields = make_byte_reader(extra.data(), extra.size());
  while (reader_remaining(fields) >= 4) {
    const uint16_t id = reader_u16_le(fields);
    const uint16_t length = reader_u16_le(fields);
    const uint8_t* data = reader_take(fields, length);
    // A field longer than what is left ends the walk: the reader stays where it was.
    if (!data) break;
    if (id != 0x0001) continue;
    byte_reader sizes = make_byte_reader(data, length);
    auto u64 = [&sizes] {
      const uint64_t low = reader_u32_le(sizes);
      return low | static_cast<uint64_t>(reader_u32_le(sizes)) << 32;
    };
    if (uncompressed_in_extra) info->uncompressed_size = u64();
    if (compressed_in_extra) info->compressed_size = u64();
    return !sizes.overrun;
  }
  return false;
}

// Reads `length` bytes at `offset` of the archive; false on an error or an early end.
bool read_archive_bytes(int fd, uint64_t offset, void* into, size_t length) {
  char* at = static_cast<char*>(into);
  while (length > 0) {
    const ssize_t n = pread(fd, at, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Unpacks a deflated member of `packed` bytes at `offset` into `out`, which holds size + 1
// bytes: the stream must end within the member's bytes having given exactly `size` bytes (a
// longer one shows by filling the extra byte).
bool inflate_member(int fd, uint64_t offset, uint64_t packed, char* out, uint64_t size) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(packed, ZIP_READ_STEP)) + 1);
  uint64_t done_out = 0;
  int status = Z_OK;
  for (;;) {
    if (stream.avail_in == 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(packed, ZIP_READ_STEP));
      if (take == 0 || !read_archive_bytes(fd, offset, buffer.data(), take)) break;
      offset += take;
      packed -= take;
      stream.next_in = buffer.data();
      stream.avail_in = static_cast<uInt>(take);
    }
    const uint64_t room_left = size + 1 - done_out;
    if (room_left == 0) break;
    const uInt room = static_cast<uInt>(std::min<uint64_t>(room_left, 1u << 30));
    stream.next_out = reinterpret_cast<Bytef*>(out + done_out);
    stream.avail_out = room;
    status = inflate(&stream, Z_NO_FLUSH);
    done_out += room - stream.avail_out;
    if (status != Z_OK) break;  // the end, or damaged data
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END && done_out == size;
}

// Reads the member the slot's handle was moved to. Called with the slot lock held. The
// directory's facts were read when the zip was loaded; minizip finds where the member's bytes
// start from its local header, and the bytes are read and unpacked here, so the content is
// checked against the stored CRC-32 in one pass.
vfs_file* read_zip_member(zip_slot& slot, const zip_entry& entry) {
  if (!entry.sizes_known) {
    LOG_ERROR("Zip member '%s' in '%s' lacks the 64-bit sizes its directory entry points to.", entry.name,
              slot.file_name);
    return nullptr;
  }
  // A forged directory can declare any size; no real member is larger than the archive
  // allows, so such a member is refused before anything is allocated.
  const uint64_t limit =
      entry.method == ZIP_STORED ? entry.compressed_size : entry.compressed_size * DEFLATE_MAX_RATIO + 64;
  if (entry.compressed_size > slot.archive_size || entry.uncompressed_size > limit ||
      entry.uncompressed_size > VFS_MAX_FILE_SIZE) {
    LOG_ERROR("Zip member '%s' in '%s' declares an impossible size of %llu bytes.", entry.name, slot.file_name,
              static_cast<unsigned long long>(entry.uncompressed_size));
    return nullptr;
  }
  int method = 0, level = 0;
  if ((entry.method != ZIP_STORED && entry.method != ZIP_DEFLATED) ||
      unzGoToFilePos64(slot.handle, &entry.position) != UNZ_OK ||
      unzOpenCurrentFile2(slot.handle, &method, &level, 1) != UNZ_OK) {
    LOG_ERROR("Can't read file '%s' from zip file '%s'.", entry.name, slot.file_name);
    return nullptr;
  }
  const uint64_t offset = unzGetCurrentFileZStreamPos64(slot.handle);
  const int close_result = unzCloseCurrentFile(slot.handle);
  const uint64_t size = entry.uncompressed_size;
  char* data = static_cast<char*>(malloc(size + 1));
  bool ok = data != nullptr && close_result == UNZ_OK && offset + entry.compressed_size <= slot.archive_size;
  if (ok && entry.method == ZIP_STORED)
    ok = read_archive_bytes(slot.data_fd, offset, data, static_cast<size_t>(size));
  else if (ok)
    ok = inflate_member(slot.data_fd, offset, entry.compressed_size, data, size);
  if (!ok) {
    LOG_ERROR("Can't read file '%s' from zip file '%s'.", entry.name, slot.file_name);
    free(data);
    return nullptr;
  }
  data[size] = '\0';
  const uint32_t crc = crc32_of(data, size);
  if (crc != entry.crc) {
    LOG_ERROR("crc value is 0x%08X, but should be 0x%08X", crc, entry.crc);
    free(data);
    return nullptr;
  }
  vfs_file* file = new_vfs_file(data, size, entry.name);
  if (!file) return nullptr;
  file->crc = crc;
  LOG_DEBUG_VERBOSE("File '%s' [crc:0x%08X] opened.", entry.name, crc);
  return file;
}

// Tries folder + name + ".xz", ".gz" and plain; the first that exists stays in path.
bool probe_file_variants(const char* name, const char* folder, char* path) {
  static const char* const endings[] = {".xz", ".gz", ""};
  for (const char* ending : endings) {
    path[0] = '\0';
    strcat_capped(path, folder, PATH_BUFFER_SIZE);
    strcat_capped(path, name, PATH_BUFFER_SIZE);
    strcat_capped(path, ending, PATH_BUFFER_SIZE);
    struct stat st;
    bool found = stat(path, &st) == 0;
    LOG_DEBUG("Checking file '%s': %s.", path, found ? "found" : "not found");
    if (found) return true;
  }
  return false;
}

// gzip or plain content through zlib's reader, which passes non-gzip bytes through.
vfs_file* read_gzip_or_plain(const char* path) {
  gzFile gz = gzopen(path, "rb");
  if (!gz) {
    LOG_ERROR("Can't open file '%s': %s", path, strerror(errno ? errno : ENOMEM));
    return nullptr;
  }
  // Small files (most data files) get buffers of about their own size: a plain file is
  // then read in one step, and no file pays for 256 KiB buffers it does not need.
  struct stat st;
  uint64_t disk_size = stat(path, &st) == 0 ? static_cast<uint64_t>(st.st_size) : UNPACK_STEP;
  unsigned int step = static_cast<unsigned int>(std::min<uint64_t>(disk_size + 1, UNPACK_STEP));
  gzbuffer(gz, std::max(step, 8192u));
  char* data = nullptr;
  uint64_t length = 0;
  const char* failure = nullptr;
  for (;;) {
    if (length + step > VFS_MAX_FILE_SIZE) {
      failure = "content too large";
      break;
    }
    char* grown = static_cast<char*>(realloc(data, length + step + 1));
    if (!grown) {
      failure = "out of memory";
      break;
    }
    data = grown;
    int n = gzread(gz, data + length, step);
    if (n < 0) break;  // the reader's error is reported below
    length += static_cast<unsigned int>(n);
    // The reader gives less than asked only at the end or on an error, and a read that
    // gives nothing ends the loop either way: a damaged stream must fail, never spin.
    if (static_cast<unsigned int>(n) < step) break;
    // A plain file's size is known: the rest comes in one step, sparing a large file (a map)
    // a copy of everything read so far at each step and fresh pages for every copy.
    step = UNPACK_STEP;
    if (gzdirect(gz) && disk_size >= length && disk_size - length < VFS_MAX_FILE_SIZE)
      step = static_cast<unsigned int>(std::max<uint64_t>(disk_size - length + 1, step));
  }
  int err = Z_OK;
  char message[128];  // the reader's own text dies with the reader
  strcpy_capped(message, gzerror(gz, &err), sizeof(message));
  if (!failure && err != Z_OK) failure = message;
  if (!failure && !gzeof(gz)) failure = "unexpected end of data";
  gzclose(gz);
  if (failure) {
    LOG_ERROR("Can't read file '%s': %s", path, failure);
    free(data);
    return nullptr;
  }
  char* exact = static_cast<char*>(realloc(data, length + 1));
  if (exact) data = exact;
  data[length] = '\0';
  vfs_file* file = new_vfs_file(data, length, path);
  if (file && current_log_level() >= LOG_LEVEL_DEBUG_VERBOSE) {
    file->crc = crc32_of(data, length);
    LOG_DEBUG_VERBOSE("File '%s' [crc:0x%08X] opened.", path, file->crc);
  }
  return file;
}

vfs_file* read_disk_file_whole(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    LOG_ERROR("Can't open file '%s': %s", path, strerror(errno));
  } else {
    char* data = nullptr;
    uint64_t length = 0;
    int result = load_xz_file(f, &data, &length);
    fclose(f);
    if (result == 0) {
      vfs_file* file = new_vfs_file(data, length, path);
      if (file && current_log_level() >= LOG_LEVEL_DEBUG) {
        file->crc = crc32_of(data, length);
        LOG_DEBUG("File '%s' [crc:0x%08X] opened.", path, file->crc);
      }
      return file;
    }
    // A damaged xz file is not handed to the gzip reader, which would return its packed
    // bytes as if they were the content.
    if (result != 1) {
      LOG_ERROR("Can't unpack file '%s': xz error %d", path, result);
      return nullptr;
    }
  }
  return read_gzip_or_plain(path);
}

void clear_slot_locked(zip_slot& slot) {
  if (slot.file_name) LOG_DEBUG("Clearing zip file '%s'", slot.file_name);
  for (unsigned int i = 0; i < slot.count; ++i) free(slot.entries[i].name);
  free(slot.entries);
  free(slot.file_name);
  if (slot.handle) unzClose(slot.handle);
  if (slot.data_fd >= 0) close(slot.data_fd);
  slot.data_fd = -1;
  slot.entries = nullptr;
  slot.count = 0;
  slot.file_name = nullptr;
  slot.handle = nullptr;
  slot.archive_size = 0;
}

// Called with the table lock held: a slot's name changes only under both locks, so that
// choose_free_slot, which holds the table lock alone, reads it safely.
void clear_zip(zip_slot* slot) {
  if (!slot) {
    LOG_ERROR("Invalid zip");
    return;
  }
  LOCK(slot->lock);
  clear_slot_locked(*slot);
  UNLOCK(slot->lock);
}

// The locks are made once, by the first caller from any thread, and live as long as the
// process: a thread that still opens files while shutdown clears the table (an updater, a
// texture thread) must never lock a destroyed mutex. Every entry point passes through here,
// which also publishes the lock pointers to its thread.
zip_table& zip_table_ready() {
  static const bool made = [] {
    zips.lock = SDL_CreateMutex();
    for (zip_slot& slot : zips.slots) {
      slot.lock = SDL_CreateMutex();
      slot.data_fd = -1;
    }
    return true;
  }();
  (void)made;
  return zips;
}

// Empties every slot. Called with the table lock held.
void clear_all_slots_locked() {
  for (zip_slot& slot : zips.slots) clear_zip(&slot);
  zips.used = 0;
}

// The slot a new zip goes to: the lowest free one below the used count, else the next new
// one, else -1. Called with the table lock held.
int choose_free_slot() {
  for (unsigned int i = 0; i < zips.used; ++i)
    if (!zips.slots[i].file_name) return static_cast<int>(i);
  return zips.used < MAX_ZIP_ARCHIVES ? static_cast<int>(zips.used) : -1;
}

unsigned int used_slot_count() {
  zip_table& table = zip_table_ready();
  LOCK(table.lock);
  unsigned int used = table.used;
  UNLOCK(table.lock);
  return used;
}

}  // namespace

void init_xz_tables() {
  // liblzma builds its CRC tables at compile time; this stays as the start-up step that
  // proves the unpacker is usable before the first packed file is read.
  ORVANE_ASSERT(lzma_crc32(reinterpret_cast<const uint8_t*>("123456789"), 9, 0) == 0xCBF43926u);
}

void init_zip_table() {
  zip_table& table = zip_table_ready();
  LOCK(table.lock);
  clear_all_slots_locked();
  UNLOCK(table.lock);
}

void clear_zip_archives() {
  ENTER_DEBUG_MARK("unload zips");
  zip_table& table = zip_table_ready();
  LOCK(table.lock);
  clear_all_slots_locked();
  UNLOCK(table.lock);
  LEAVE_DEBUG_MARK("unload zips");
}

void load_zip_archive(const char* zip_path) {
  if (!zip_path || !*zip_path) {
    LOG_ERROR("Empty zip file name");
    return;
  }
  zip_table& table = zip_table_ready();
  LOCK(table.lock);
  bool table_full = choose_free_slot() < 0;
  UNLOCK(table.lock);
  if (table_full) {
    LOG_ERROR("Can't add zip file %s", zip_path);
    return;
  }
  struct stat st;
  unz_global_info64 global;
  unzFile handle = stat(zip_path, &st) == 0 ? unzOpen64(zip_path) : nullptr;
  const int data_fd = handle ? open(zip_path, O_RDONLY | O_CLOEXEC) : -1;
  if (!handle || data_fd < 0 || unzGetGlobalInfo64(handle, &global) != UNZ_OK || unzGoToFirstFile(handle) != UNZ_OK) {
    LOG_ERROR("Can't load zip file %s", zip_path);
    if (handle) unzClose(handle);
    if (data_fd >= 0) close(data_fd);
    return;
  }
  ENTER_DEBUG_MARK("load zip");
  LOG_DEBUG("Loading zip file '%s' with %d files", zip_path, static_cast<int>(global.number_entry));
  // Filled by walking the real directory, never sized from its declared count.
  std::vector<zip_entry> entries;
  bool ok = true;
  int status = UNZ_OK;
  for (; status == UNZ_OK; status = unzGoToNextFile(handle)) {
    unz_file_info64 info;
    zip_entry entry{};
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(handle, &entry.position) != UNZ_OK ||
        !(entry.name = static_cast<char*>(calloc(info.size_filename + 1, 1))) ||
        unzGetCurrentFileInfo64(handle, nullptr, entry.name, info.size_filename + 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
      free(entry.name);
      ok = false;
      break;
    }
    entry.hash = hash_name_bytes(entry.name, strlen(entry.name));
    entry.sizes_known = read_zip64_sizes(handle, &info);
    entry.crc = static_cast<uint32_t>(info.crc);
    entry.method = static_cast<uint16_t>(info.compression_method);
    entry.compressed_size = info.compressed_size;
    entry.uncompressed_size = info.uncompressed_size;
    LOG_DEBUG("Loading file (%d) '%s' from zip file '%s'.", static_cast<int>(entries.size()), entry.name, zip_path);
    entries.push_back(entry);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) ok = false;
  char* path_copy = strdup(zip_path);
  auto* array = static_cast<zip_entry*>(malloc(std::max<size_t>(entries.size(), 1) * sizeof(zip_entry)));
  int slot_index = -1;
  if (ok && path_copy && array) {
    LOG_DEBUG("Sorting files from zip file '%s'.", zip_path);
    std::sort(entries.begin(), entries.end(),
              [](const zip_entry& a, const zip_entry& b) { return compare_zip_entry_keys(a, b) < 0; });
    std::copy(entries.begin(), entries.end(), array);
    LOCK(zips.lock);
    slot_index = choose_free_slot();
    if (slot_index >= 0) {
      zips.used = std::max(zips.used, static_cast<unsigned int>(slot_index) + 1);
      // Taken before the table lock goes, so no reader sees the slot half filled.
      LOCK(zips.slots[slot_index].lock);
      // Named while the table lock is held: a concurrent load choosing its slot must see
      // this one taken, or it would fill it again and drop this zip.
      zips.slots[slot_index].file_name = path_copy;
    }
    UNLOCK(zips.lock);
  }
  if (slot_index < 0) {
    LOG_ERROR(ok ? "Can't add zip file %s" : "Can't load zip file %s", zip_path);
    for (zip_entry& e : entries) free(e.name);
    free(array);
    free(path_copy);
    unzClose(handle);
    close(data_fd);
    LEAVE_DEBUG_MARK("load zip");
    return;
  }
  zip_slot& slot = zips.slots[slot_index];
  LOG_DEBUG("Adding zip file '%s' at position %d.", zip_path, slot_index);
  slot.handle = handle;
  slot.data_fd = data_fd;
  slot.entries = array;
  slot.count = static_cast<unsigned int>(entries.size());
  slot.archive_size = static_cast<uint64_t>(st.st_size);
  UNLOCK(slot.lock);
  LEAVE_DEBUG_MARK("load zip");
  LOG_DEBUG("Loaded zip file '%s' with %d files", zip_path, static_cast<int>(entries.size()));
}

std::vector<std::string> zip_archive_member_names(const char* zip_path) {
  std::vector<std::string> names;
  if (!zip_path) return names;
  zip_table& table = zip_table_ready();
  LOCK(table.lock);
  for (unsigned int i = 0; i < table.used; ++i) {
    zip_slot& slot = table.slots[i];
    LOCK(slot.lock);
    const bool match = slot.file_name && strcmp(slot.file_name, zip_path) == 0;
    if (match)
      for (unsigned int e = 0; e < slot.count; ++e) names.emplace_back(slot.entries[e].name);
    UNLOCK(slot.lock);
    if (match) break;
  }
  UNLOCK(table.lock);
  return names;
}

void unload_zip_archive(const char* zip_path) {
  if (!zip_path) {
    LOG_ERROR("Invalid file name");
    return;
  }
  ENTER_DEBUG_MARK("unload zip");
  LOG_DEBUG("Unloading zip '%s'.", zip_path);
  // The table lock is held for the walk: clearing a slot changes its name (see clear_zip).
  zip_table& table = zip_table_ready();
  LOCK(table.lock);
  LOG_DEBUG("Checking %d zip files", static_cast<int>(table.used));
  for (unsigned int i = 0; i < table.used; ++i) {
    zip_slot& slot = table.slots[i];
    LOCK(slot.lock);
    LOG_DEBUG("Checking zip file '%s'", slot.file_name ? slot.file_name : "");
    bool match = slot.file_name && strcmp(slot.file_name, zip_path) == 0;
    if (match) clear_zip(&slot);
    UNLOCK(slot.lock);
    if (match) break;
  }
  UNLOCK(table.lock);
  LEAVE_DEBUG_MARK("unload zip");
}

// The search shared by the openers and the existence tests. With read set, returns the file
// through out (null when the chosen source fails); the result says whether a source held it.
static bool search_file(const char* name, const char* first_folder, bool read, vfs_file** out) {
  if (out) *out = nullptr;
  if (!name || !*name || !file_name_is_legal(name)) return false;
  char path[PATH_BUFFER_SIZE];
  if ((first_folder && probe_file_variants(name, first_folder, path)) || probe_file_variants(name, updates_dir(), path)) {
    if (read) *out = read_disk_file_whole(path);
    return true;
  }
  zip_entry key;
  char key_buffer[PATH_BUFFER_SIZE];
  if (!make_zip_lookup_key(name, &key, key_buffer)) return false;
  for (unsigned int i = used_slot_count(); i-- > 0;) {
    zip_slot& slot = zips.slots[i];
    LOCK(slot.lock);
    const zip_entry* hit = nullptr;
    if (slot.count > 0) {
      if (!read) LOG_DEBUG("Searching file '%s' in zip file '%s'.", key_buffer, slot.file_name);
      hit = find_in_slot(slot, key);
      if (hit && read) *out = read_zip_member(slot, *hit);
    }
    UNLOCK(slot.lock);
    // A member that cannot be read (damaged, or in a form this reader does not know) must
    // not hide a good copy further down the look-up order; its failure is logged already.
    if (hit && (!read || *out)) return true;
  }
  if (probe_file_variants(name, data_dir, path)) {
    if (read) *out = read_disk_file_whole(path);
    return true;
  }
  if (read) LOG_ERROR("Can't open file '%s'.", name);
  return false;
}

vfs_file* file_open(const char* name, const char* first_folder) {
  vfs_file* file = nullptr;
  search_file(name, first_folder, true, &file);
  return file;
}

vfs_file* vfs_open(const char* name) {
  ENTER_DEBUG_MARK("file open");
  vfs_file* file = file_open(name, nullptr);
  LEAVE_DEBUG_MARK("file open");
  return file;
}

vfs_file* vfs_open_base_first(const char* name) { return file_open(name, user_base_dir()); }
vfs_file* vfs_open_config_first(const char* name) { return file_open(name, server_config_dir()); }

int file_exists_path(const char* name, const char* first_folder) {
  return search_file(name, first_folder, false, nullptr) ? 1 : 0;
}

int vfs_exists(const char* name) {
  ENTER_DEBUG_MARK("file exists");
  int found = file_exists_path(name, nullptr);
  LEAVE_DEBUG_MARK("file exists");
  return found;
}

int vfs_exists_base_first(const char* name) { return file_exists_path(name, user_base_dir()); }
int vfs_exists_config_first(const char* name) { return file_exists_path(name, server_config_dir()); }
int vfs_exists_anywhere(const char* name) { return vfs_exists_config_first(name); }

int64_t vfs_read(vfs_file* file, int64_t count, void* buffer) {
  if (!file) return -1;
  if (file->position >= file->end) return 0;
  int64_t n = std::min<int64_t>(count, file->end - file->position);
  if (n <= 0) return -1;
  memcpy(buffer, file->position, static_cast<size_t>(n));
  file->position += n;
  return n;
}

static int read_four(vfs_file* file, void* out) {
  if (!file || file->end - file->position < 4) return 0;
  memcpy(out, file->position, 4);
  file->position += 4;
  return 1;
}

int vfs_read_u32(vfs_file* file, float* out) { return read_four(file, out); }
int vfs_read_i32(vfs_file* file, int32_t* out) { return read_four(file, out); }

int64_t vfs_seek(vfs_file* file, int64_t offset, int origin) {
  if (!file) return -1;
  int64_t size = file->end - file->data;
  uint64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<uint64_t>(file->position - file->data); break;
    case 2: base = static_cast<uint64_t>(size); offset = static_cast<int64_t>(0ull - static_cast<uint64_t>(offset)); break;
    default: return -1;
  }
  // Two's complement addition, so huge offsets wrap instead of overflowing.
  int64_t target = static_cast<int64_t>(base + static_cast<uint64_t>(offset));
  if (target < 0 || target > size) return -1;
  file->position = file->data + target;
  return target;
}

int64_t vfs_tell(const vfs_file* file) { return file ? file->position - file->data : -1; }
int64_t vfs_size(const vfs_file* file) { return file ? file->end - file->data : -1; }
const void* vfs_data(const vfs_file* file) { return file ? file->data : nullptr; }
const char* vfs_file_name(const vfs_file* file) { return file ? file->name : nullptr; }
uint32_t vfs_crc(const vfs_file* file) { return file ? file->crc : 0; }

char* vfs_gets(char* buffer, int size, vfs_file* file) {
  if (!file || !buffer || size <= 0 || file->position >= file->end) return nullptr;
  int64_t left = file->end - file->position;
  int64_t n = 0;
  const char* p = file->position;
  while (n < size - 1 && n < left) {
    char c = p[n++];
    if (c == '\n') break;
    if (c == '\r') {
      if (n < size - 1 && n < left && p[n] == '\n') ++n;
      break;
    }
  }
  memcpy(buffer, p, static_cast<size_t>(n));
  buffer[n] = '\0';
  file->position += n;
  return buffer;
}

void vfs_close(vfs_file* file) {
  if (!file) return;
  free(file->data);
  free(file->name);
  delete file;
}

int unpack_xz_buffer(const char* input, uint64_t length, char** out_data, uint64_t* out_length, uint64_t limit) {
  if (limit > VFS_MAX_FILE_SIZE) limit = VFS_MAX_FILE_SIZE;
  *out_data = nullptr;
  *out_length = 0;
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_stream_decoder(&stream, XZ_MEMORY_LIMIT, LZMA_CONCATENATED);
  if (ret != LZMA_OK) return ret;
  stream.next_in = reinterpret_cast<const uint8_t*>(input);
  stream.avail_in = length;
  char* output = nullptr;
  uint64_t produced = 0;
  uint64_t capacity = 0;
  for (;;) {
    // One byte beyond the limit lets content of exactly the limit end its stream.
    if (capacity > limit) {
      LOG_ERROR("xz content larger than %llu bytes refused", static_cast<unsigned long long>(limit));
      ret = LZMA_MEMLIMIT_ERROR;
      break;
    }
    capacity = capacity + UNPACK_STEP < limit + 1 ? capacity + UNPACK_STEP : limit + 1;
    char* grown = static_cast<char*>(realloc(output, capacity + 1));
    if (!grown) {
      ret = LZMA_MEM_ERROR;
      break;
    }
    output = grown;
    stream.next_out = reinterpret_cast<uint8_t*>(output + produced);
    stream.avail_out = capacity - produced;
    size_t in_before = stream.avail_in;
    ret = lzma_code(&stream, LZMA_FINISH);
    uint64_t made = (capacity - produced) - stream.avail_out;
    produced += made;
    if (ret == LZMA_STREAM_END) {
      ret = produced > limit ? LZMA_MEMLIMIT_ERROR : LZMA_OK;
      if (ret != LZMA_OK)
        LOG_ERROR("xz content larger than %llu bytes refused", static_cast<unsigned long long>(limit));
      break;
    }
    if (ret != LZMA_OK) break;
    // A pass that neither takes input nor gives output can never finish: truncated data.
    if (made == 0 && stream.avail_in == in_before) {
      ret = LZMA_BUF_ERROR;
      break;
    }
  }
  lzma_end(&stream);
  if (ret != LZMA_OK) {
    free(output);
    return ret;
  }
  char* exact = static_cast<char*>(realloc(output, produced + 1));
  if (exact) output = exact;
  output[produced] = '\0';
  *out_data = output;
  *out_length = produced;
  return 0;
}

int load_xz_file(FILE* file, char** out_data, uint64_t* out_length) {
  *out_data = nullptr;
  *out_length = 0;
  if (!file || fseeko(file, 0, SEEK_END) != 0) return 1;
  off_t size = ftello(file);
  if (size <= 6 || static_cast<uint64_t>(size) > VFS_MAX_FILE_SIZE || fseeko(file, 0, SEEK_SET) != 0) return 1;
  // Only xz content is kept, so the signature is checked before the whole file is read.
  unsigned char signature[6];
  if (fread(signature, 1, 6, file) != 6 || memcmp(signature, XZ_SIGNATURE, 6) != 0) return 1;
  char* raw = static_cast<char*>(malloc(static_cast<size_t>(size)));
  if (!raw) return 1;
  memcpy(raw, signature, 6);
  if (fread(raw + 6, 1, static_cast<size_t>(size) - 6, file) != static_cast<size_t>(size) - 6) {
    free(raw);
    return 1;
  }
  int result = unpack_xz_buffer(raw, static_cast<uint64_t>(size), out_data, out_length);
  free(raw);
  return result;
}

int load_file_maybe_xz(FILE* file, uint64_t length, char** out_data, uint64_t* out_length, uint64_t limit) {
  *out_data = nullptr;
  *out_length = 0;
  if (!file || length == 0 || length > VFS_MAX_FILE_SIZE) return 1;
  char* raw = static_cast<char*>(malloc(length + 1));
  if (!raw) return 1;
  if (fread(raw, 1, length, file) != length) {
    free(raw);
    return 1;
  }
  if (length > 6 && memcmp(raw, XZ_SIGNATURE, 6) == 0) {
    int result = unpack_xz_buffer(raw, length, out_data, out_length, limit);
    free(raw);
    return result;
  }
  if (length > limit) {
    LOG_ERROR("Content of %llu bytes refused (at most %llu)", static_cast<unsigned long long>(length),
              static_cast<unsigned long long>(limit));
    free(raw);
    return 1;
  }
  raw[length] = '\0';
  *out_data = raw;
  *out_length = length;
  return 0;
}

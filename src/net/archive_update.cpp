// The archive updater. Order matters for what survives a failure: nothing on disk changes
// until the list is fetched and its first line checked; then the backups rotate and backup 0
// is written; only a complete run swaps it in. An unfinished backup 0 stays for the next
// run, which rotates it to backup 1 and copies its valid entries instead of downloading them.
//
// Threads: update_archive_from_server runs on its caller's thread and starts one worker
// ("NewupdateThread"). The worker state's mutex guards the queue wait, the run state, the
// done count and every write to the zip writer; both threads append entries one at a time.
#include "net/archive_update.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "config/string_utils.h"
#include "core/md5.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "net/http_get.h"
#include "net/http_reply.h"
#include "net/update_zip.h"
#include "net/updater.h"

namespace {

constexpr size_t PREFIX_SIZE = 1024;
constexpr size_t REPORT_SIZE = 1024;
constexpr size_t ETAG_SIZE = UPDATE_ETAG_SIZE;
constexpr size_t COMMENT_SIZE = 1024;
constexpr int MD5_TEXT_LENGTH = 32;
constexpr size_t LIST_REQUEST_SIZE = 1024;
constexpr size_t FILE_REQUEST_SIZE = 4096;
constexpr int BACKUPS = 5;
constexpr int DOWNLOAD_ATTEMPTS = 5;
// Entry names: 250 from the list line, and the record's 256 bytes.
constexpr size_t ENTRY_NAME_SIZE = sizeof(update_entry::name);
constexpr size_t LINE_SIZE = 1024;
constexpr const char* LIST_MAGIC = "CCCF";
constexpr const char* USER_AGENT_VERSION = "1.9.7";
constexpr int HTTP_NOT_MODIFIED = 304;

// Run states of the worker.
constexpr int RUN_CANCEL = 0;
constexpr int RUN_GOING = 1;
constexpr int RUN_FINISH_QUEUE = 2;

struct worker_state {
  const char* server;
  const char* prefix;
  sync_queue* queue;  // of update_entry*, pointing into the caller's array
  zipFile writer;
  int total;
  int done;
  int run_state;
  update_progress_function progress;
  void* data;
  SDL_Thread* thread;
  SDL_mutex* mutex;
  SDL_cond* condition;
  // Set with run_state = RUN_CANCEL; read between download attempts without the lock.
  std::atomic<bool> cancelled{false};
  const std::atomic<bool>* stop;  // the caller's, polled during downloads; may be null
};

#define LOCK_STATE(s) lock_update_mutex((s)->mutex, __func__, __LINE__)
#define UNLOCK_STATE(s) unlock_update_mutex((s)->mutex, __func__, __LINE__)

void report(update_progress_function progress, void* data, const char* format, ...) ORVANE_PRINTF(3, 4);
void report(update_progress_function progress, void* data, const char* format, ...) {
  char text[REPORT_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  progress(text, 0, 0, data);
}

struct body_target {
  FILE* file;
  uint64_t length;
};

bool write_body(void* context, const uint8_t* bytes, size_t length) {
  body_target* target = static_cast<body_target*>(context);
  if (fwrite(bytes, 1, length, target->file) != length) return false;
  target->length += length;
  return true;
}

}  // namespace

// The ETag goes back into a request header and into the archive comment, so nothing but one
// quoted token is kept.
bool take_etag(const std::string& field, size_t etag_size, char* etag) {
  if (field.size() < 3 || field.front() != '"' || field.back() != '"' || field.size() - 2 >= etag_size) return false;
  for (size_t i = 1; i + 1 < field.size(); ++i)
    if (field[i] <= ' ' || field[i] == '"' || field[i] > '~') return false;
  memset(etag, 0, etag_size);
  memcpy(etag, field.data() + 1, field.size() - 2);
  return true;
}

namespace {

bool is_md5_text(const char* text) {
  for (int i = 0; i < MD5_TEXT_LENGTH; ++i)
    if (!isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace

// An empty ETag (the server sent none) must not swallow the MD5 part.
void read_archive_comment(const char* comment, char* etag, char* md5_text) {
  char first[ETAG_SIZE] = "";
  char md5[MD5_TEXT_LENGTH + 1] = "";
  if (sscanf(comment, "ETag: %1023s MD5: %32s", first, md5) >= 1 && strcmp(first, "MD5:") != 0) {
    strcpy_capped(etag, first, ETAG_SIZE);
  } else {
    etag[0] = '\0';
    sscanf(comment, "ETag: MD5: %32s", md5);
  }
  memset(md5_text, 0, MD5_TEXT_LENGTH + 1);
  if (strlen(md5) == MD5_TEXT_LENGTH) memcpy(md5_text, md5, MD5_TEXT_LENGTH);
}

namespace {

// The archive name of an entry: its name without a trailing ".xz" (any case).
void archive_name_of(const char* name, char* out) {
  strcpy_capped(out, name, ENTRY_NAME_SIZE);
  const size_t length = strlen(out);
  if (length > 3 && strcasecmp(out + length - 3, ".xz") == 0) out[length - 3] = '\0';
}

// Whether a list entry may be fetched and stored: a legal relative name, no character that
// would change the request line, and inside one of the folders when they are given.
bool entry_name_is_allowed(const char* name, const char* const* folders) {
  if (!file_name_is_legal(name)) return false;
  if (strpbrk(name, " \t?#%")) {
    LOG_ERROR("Update list entry '%s' holds a character a request cannot carry; it is skipped", name);
    return false;
  }
  if (!folders) return true;
  for (const char* const* folder = folders; *folder; ++folder)
    if (strncmp(name, *folder, strlen(*folder)) == 0) return true;
  LOG_ERROR("Update list entry '%s' lies outside the archive's folders; it is skipped", name);
  return false;
}

}  // namespace

std::vector<update_entry> read_update_entries(const char* body, size_t length, const char* const* folders) {
  std::vector<update_entry> entries;
  const char* cursor = body;
  size_t remaining = length, consumed = 0;
  next_update_list_line(&cursor, &remaining, &consumed);  // the magic line, checked already
  for (;;) {
    const size_t line_length = next_update_list_line(&cursor, &remaining, &consumed);
    if (consumed == 0) break;
    char line[LINE_SIZE];
    const size_t kept = line_length < sizeof(line) - 1 ? line_length : sizeof(line) - 1;
    memcpy(line, cursor, kept);
    line[kept] = '\0';
    char name[ENTRY_NAME_SIZE] = "";
    char md5_text[MD5_TEXT_LENGTH + 1] = "";
    if (sscanf(line, "%*[^(](%250[^)])%*[^0-9a-zA-Z]%32s", name, md5_text) < 1) continue;
    if (name[0] == '\0' || name[0] == '/' || name[0] == '\\' || name[1] == ':' || md5_text[0] == '\0') continue;
    update_entry entry{};
    const int converted = md5_text_to_digest(md5_text, entry.digest);
    if (converted == 2) break;  // a short digest ends the list
    if (converted != 0) {
      LOG_ERROR("Update list digest '%s' of '%s' is not hexadecimal; the entry is skipped", md5_text, name);
      continue;
    }
    const char* kept_name = strncmp(name, "./", 2) == 0 ? name + 2 : name;
    if (!entry_name_is_allowed(kept_name, folders)) continue;
    if (static_cast<int>(entries.size()) >= UPDATE_LIST_ENTRIES_MAX) {
      LOG_ERROR("Update list holds more than %d entries; the rest is ignored", UPDATE_LIST_ENTRIES_MAX);
      break;
    }
    strcpy_capped(entry.name, kept_name, sizeof(entry.name));
    entries.push_back(entry);
  }
  return entries;
}

namespace {

// The body of the file just downloaded into file, unpacked when it is xz; an empty body is
// an empty file. 0, or 1 when it cannot be read.
int read_download(FILE* file, uint64_t length, uint64_t limit, char** data, uint64_t* data_length) {
  if (length == 0) {
    *data = static_cast<char*>(calloc(1, 1));
    *data_length = 0;
    return *data ? 0 : 1;
  }
  rewind(file);
  return load_file_maybe_xz(file, length, data, data_length, limit) == 0 ? 0 : 1;
}

bool digest_matches(const char* data, uint64_t length, const uint8_t digest[16]) {
  md5_state md5;
  md5_begin(&md5);
  md5_feed(&md5, data, static_cast<uint32_t>(length));
  uint8_t got[MD5_DIGEST_BYTES];
  md5_finish(&md5, got);
  return memcmp(got, digest, sizeof(got)) == 0;
}

int download_files_thread(void* argument) {
  init_thread_log("download_files");
  worker_state* state = static_cast<worker_state*>(argument);
  FILE* temporary = tmpfile();
  if (!temporary) {
    end_thread_log();
    return 1;
  }
  std::vector<char> request(FILE_REQUEST_SIZE);
  int result = 0;
  for (;;) {
    LOCK_STATE(state);
    update_entry* entry = nullptr;
    while (!(entry = static_cast<update_entry*>(queue_pop(state->queue))) && state->run_state == RUN_GOING)
      SDL_CondWait(state->condition, state->mutex);
    const int done = state->done;
    UNLOCK_STATE(state);
    if (!entry) break;
    char* data = nullptr;
    uint64_t data_length = 0;
    bool fetched = false;
    for (int attempt = 0; attempt < DOWNLOAD_ATTEMPTS && !fetched; ++attempt) {
      // Asked before every attempt, so that a stop waits for one download at most.
      if (state->cancelled || state->progress("Downloading files", state->total, done, state->data) != 1) {
        LOCK_STATE(state);
        state->run_state = RUN_CANCEL;
        state->cancelled = true;
        UNLOCK_STATE(state);
        break;
      }
      rewind(temporary);
      uint64_t length = 0;
      const int status = http_get_to_file(entry->name, temporary, state->server, state->prefix, &length,
                                          request.size(), request.data(), 0, nullptr, state->stop);
      if (status != 0) {
        // After an exit's stop the failure is the stop's, and the log may be gone.
        if (!stop_requested(state->stop))
          LOG_ERROR("Download error %d while updating file '%s' from server '%s', retrying it", status, entry->name,
                    state->server);
      } else if (read_download(temporary, length, UPDATE_ENTRY_MAX, &data, &data_length) != 0) {
        LOG_ERROR("Read error while updating file '%s' from server '%s', retrying it", entry->name, state->server);
      } else if (!digest_matches(data, data_length, entry->digest)) {
        LOG_ERROR("MD5 of file '%s' from server '%s' differs from the list's, retrying it", entry->name,
                  state->server);
        free(data);
        data = nullptr;
      } else {
        fetched = true;
      }
    }
    if (!fetched) {
      result = state->cancelled ? 2 : 3;
      break;
    }
    char comment[64];
    md5_comment_text(entry->digest, sizeof(comment), comment);
    char archive_name[ENTRY_NAME_SIZE];
    archive_name_of(entry->name, archive_name);
    LOCK_STATE(state);
    const int added = zip_add_deflated_entry(archive_name, static_cast<size_t>(data_length), data, state->writer,
                                             comment);
    if (added == 0) ++state->done;
    UNLOCK_STATE(state);
    free(data);
    if (added != 0) {
      result = 3;
      break;
    }
  }
  fclose(temporary);
  if (!stop_requested(state->stop)) end_thread_log();
  return result;
}

// Reuses what the readers hold and queues the rest for the worker; false after a cancel.
bool download_files(worker_state* state, std::vector<update_entry>& entries, unzFile* readers) {
  for (update_entry& entry : entries) {
    LOCK_STATE(state);
    const int done = state->done;
    UNLOCK_STATE(state);
    if (state->progress("Updating files", state->total, done, state->data) != 1) return false;
    char archive_name[ENTRY_NAME_SIZE];
    archive_name_of(entry.name, archive_name);
    bool reused = false;
    for (int r = 0; r < BACKUPS && !reused; ++r) {
      if (!readers[r] || zip_entry_matches(readers[r], archive_name, entry.digest) != 0) continue;
      LOCK_STATE(state);
      reused = zip_copy_raw_entry(readers[r], state->writer) == 0;
      if (reused) ++state->done;
      UNLOCK_STATE(state);
    }
    if (reused) continue;
    LOCK_STATE(state);
    queue_push(state->queue, &entry);
    SDL_CondSignal(state->condition);
    UNLOCK_STATE(state);
  }
  return true;
}

// Ends the run: lets the worker finish its queue (or stop, after a cancel) and takes its
// result.
int wait_for_threads(worker_state* state, bool cancelled) {
  LOCK_STATE(state);
  state->run_state = cancelled ? RUN_CANCEL : RUN_FINISH_QUEUE;
  if (cancelled) state->cancelled = true;
  SDL_CondBroadcast(state->condition);
  UNLOCK_STATE(state);
  int worker_result = ARCHIVE_UPDATE_FAILED;
  if (state->thread) SDL_WaitThread(state->thread, &worker_result);
  state->thread = nullptr;
  // The queue points into the caller's entries: it is emptied, never freed element-wise.
  while (queue_pop(state->queue)) {
  }
  return cancelled ? ARCHIVE_UPDATE_CANCELLED : worker_result;
}

// The list requests of one update: the server, its prefix and the temporary file.
struct list_fetch {
  const char* server;
  const char* prefix;
  FILE* temporary;
  update_progress_function progress;
  void* data;
  const std::atomic<bool>* stop;
};

// Whether the caller still wants the update: asked before each list request with the text
// the status already shows.
bool still_wanted(const list_fetch& f) { return f.progress("Checking for updates", 0, 0, f.data) == 1; }

// GET list + suffix from the start of the temporary file; the status and the body length.
int fetch_list(const list_fetch& f, const char* list, const char* suffix, uint64_t* length, char* etag) {
  rewind(f.temporary);
  char name[PREFIX_SIZE];
  snprintf_capped(name, sizeof(name), "%s%s", list, suffix);
  char request[LIST_REQUEST_SIZE];
  return http_get_to_file(name, f.temporary, f.server, f.prefix, length, sizeof(request), request,
                          etag ? ETAG_SIZE : 0, etag, f.stop, UPDATE_LIST_LIMITS);
}

}  // namespace

void lock_update_mutex(SDL_mutex* mutex, const char* function, int line) {
  if (SDL_LockMutex(mutex) != 0)
    fprintf(stderr, "Lock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), __FILE__, function, line);
}

void unlock_update_mutex(SDL_mutex* mutex, const char* function, int line) {
  if (SDL_UnlockMutex(mutex) != 0)
    fprintf(stderr, "Unlock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), __FILE__, function,
            line);
}

int lock_update_archive(const char* path, int* fd) {
  const int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return 1;
  if (flock(file, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(file);
    errno = error;  // the caller reports why
    return error == EWOULDBLOCK ? 2 : 3;
  }
  *fd = file;
  return 0;
}

size_t next_update_list_line(const char** cursor, size_t* remaining, size_t* consumed) {
  *cursor += *consumed;
  *remaining -= *consumed;
  *consumed = 0;
  if (*remaining == 0) return 0;
  const char* text = *cursor;
  size_t line = 0;
  while (line < *remaining && text[line] != '\r' && text[line] != '\n') ++line;
  size_t used = line;
  if (used < *remaining) ++used;
  if (line < *remaining && used < *remaining && (text[used] == '\r' || text[used] == '\n')) ++used;
  *consumed = used;
  return line;
}

int http_get_to_file(const char* name, FILE* file, const char* host, const char* prefix, uint64_t* length,
                     size_t size, char* buffer, size_t etag_size, char* etag, const std::atomic<bool>* stop,
                     const download_limits& limits) {
  if (!length || !buffer) {
    LOG_ERROR("buffer: %p, size: %d", static_cast<void*>(buffer), static_cast<int>(size));
    return 1;
  }
  *length = 0;
  int request_length;
  if (etag && etag_size > 0 && etag[0])
    request_length = snprintf(buffer, size,
                              "GET %s%s HTTP/1.1\r\nHost: %s\r\nCONNECTION:CLOSE\r\nREFERER:%s\r\n"
                              "USER-AGENT:AUTOUPDATE\r\nIf-None-Match: \"%s\"\r\n\r\n",
                              prefix, name, host, USER_AGENT_VERSION, etag);
  else
    request_length = snprintf(buffer, size,
                              "GET %s%s HTTP/1.1\r\nHost: %s\r\nCONNECTION:CLOSE\r\nCACHE-CONTROL:NO-CACHE\r\n"
                              "REFERER:%s\r\nUSER-AGENT:AUTOUPDATE\r\n\r\n",
                              prefix, name, host, USER_AGENT_VERSION);
  if (request_length < 0 || static_cast<size_t>(request_length) >= size) return DOWNLOAD_SEND_FAILED;
  body_target target{file, 0};
  http_reply_reader reply(write_body, &target, limits.body_max);
  char what[PREFIX_SIZE];
  snprintf_capped(what, sizeof(what), "%s%s", prefix, name);
  const int status = http_exchange(host, buffer, static_cast<size_t>(request_length), &reply, update_receive_timeout_ms,
                                   limits.deadline_ms, stop, what);
  if (etag && etag_size > 0) take_etag(reply.etag(), etag_size, etag);
  if (fflush(file) != 0 && status == DOWNLOAD_OK) return DOWNLOAD_BAD_REPLY;
  *length = target.length;
  return status;
}

int update_archive_from_server(const char* server, const char* list, const char* path, const char* archive,
                               update_progress_function progress, void* data, const char* const* folders,
                               const std::atomic<bool>* stop) {
  char lock_path[PATH_BUFFER_SIZE];
  int lock_fd = -1;
  int locked = 1;
  if (snprintf_capped(lock_path, sizeof(lock_path), "%s.lock", archive) >= static_cast<int>(sizeof(lock_path)))
    errno = ENAMETOOLONG;
  else
    locked = lock_update_archive(lock_path, &lock_fd);
  // Another program instance updating the archive is no failure; any other reason is one,
  // or a folder we cannot write to would pass for an archive that is up to date.
  if (locked == 2) return ARCHIVE_UPDATE_DONE;
  if (locked != 0) {
    const char* reason = strerror(errno);
    LOG_ERROR("Can't lock '%s': %s", lock_path, reason);
    report(progress, data, "Can't lock '%s': %s", lock_path, reason);
    return ARCHIVE_UPDATE_FAILED;
  }
  const int result = [&]() -> int {
    char prefix[PREFIX_SIZE];
    snprintf_capped(prefix, sizeof(prefix), "http://%s/%s/", server, path);
    report(progress, data, "Downloading from server %s", prefix);
    char backups[BACKUPS][PATH_BUFFER_SIZE];
    for (int i = 0; i < BACKUPS; ++i) snprintf_capped(backups[i], sizeof(backups[i]), "%s.t%i", archive, i);
    report(progress, data, "Opening %s", archive);

    char old_comment[COMMENT_SIZE] = "";
    if (unzFile current = unzOpen64(archive)) {
      if (unzGetGlobalComment(current, old_comment, sizeof(old_comment) - 1) < 0) old_comment[0] = '\0';
      unzClose(current);
    }
    char etag[ETAG_SIZE];
    char md5_text[MD5_TEXT_LENGTH + 1];
    read_archive_comment(old_comment, etag, md5_text);

    FILE* temporary = tmpfile();
    if (!temporary) {
      LOG_ERROR("Can't get tmp file");
      return ARCHIVE_UPDATE_FAILED;
    }
    const list_fetch fetch{server, prefix, temporary, progress, data, stop};
    const auto cancel = [&] {
      fclose(temporary);
      report(progress, data, "Canceled updating");
      return ARCHIVE_UPDATE_CANCELLED;
    };
    for (const char* suffix : {".md5", ".xz.md5"}) {
      if (!still_wanted(fetch)) return cancel();
      uint64_t length = 0;
      char first[MD5_TEXT_LENGTH + 1] = "";
      if (fetch_list(fetch, list, suffix, &length, nullptr) != 0 || length < MD5_TEXT_LENGTH) continue;
      rewind(temporary);
      if (fread(first, 1, MD5_TEXT_LENGTH, temporary) != MD5_TEXT_LENGTH || !is_md5_text(first)) continue;
      if (memcmp(first, md5_text, MD5_TEXT_LENGTH) == 0) {
        fclose(temporary);
        report(progress, data, "No update needed");
        return ARCHIVE_UPDATE_DONE;
      }
      memcpy(md5_text, first, MD5_TEXT_LENGTH);
      break;
    }

    uint64_t length = 0;
    if (!still_wanted(fetch)) return cancel();
    int status = fetch_list(fetch, list, "", &length, etag);
    if (status != DOWNLOAD_OK && status != HTTP_NOT_MODIFIED) {
      if (!still_wanted(fetch)) return cancel();
      status = fetch_list(fetch, list, ".xz", &length, etag);
    }
    if (status == HTTP_NOT_MODIFIED) {
      fclose(temporary);
      report(progress, data, "No update needed");
      return ARCHIVE_UPDATE_DONE;
    }
    if (status != DOWNLOAD_OK) {
      fclose(temporary);
      if (!stop_requested(stop))
        LOG_ERROR("Can't get update list file '%s' from server '%s' using path '%s', error %d.", list, server, prefix,
                  status);
      report(progress, data, "Can't get update list file '%s' from server '%s' using path '%s', error %d.", list,
             server, prefix, status);
      return ARCHIVE_UPDATE_FAILED;
    }
    char* body = nullptr;
    uint64_t body_length = 0;
    const int read = read_download(temporary, length, UPDATE_LIST_MAX, &body, &body_length);
    fclose(temporary);
    const char* cursor = body;
    size_t remaining = read == 0 ? static_cast<size_t>(body_length) : 0, consumed = 0;
    const size_t first_line = next_update_list_line(&cursor, &remaining, &consumed);
    if (read != 0 || first_line != strlen(LIST_MAGIC) || memcmp(cursor, LIST_MAGIC, first_line) != 0) {
      free(body);
      LOG_ERROR("Update list file '%s' from server '%s' using path '%s' has wrong magic number in first line.", list,
                server, prefix);
      report(progress, data, "Update list file '%s' from server '%s' using path '%s' has wrong magic number in first line.",
             list, server, prefix);
      return ARCHIVE_UPDATE_FAILED;
    }
    std::vector<update_entry> entries = read_update_entries(body, static_cast<size_t>(body_length), folders);
    free(body);

    remove(backups[BACKUPS - 1]);
    unzFile readers[BACKUPS] = {};
    for (int i = BACKUPS - 1; i > 0; --i) {
      rename(backups[i - 1], backups[i]);
      readers[i] = unzOpen64(backups[i]);
    }
    readers[0] = unzOpen64(archive);
    worker_state state;
    state.server = server;
    state.prefix = prefix;
    state.writer = zipOpen64(backups[0], APPEND_STATUS_CREATE);
    state.total = static_cast<int>(entries.size());
    state.done = 0;
    state.run_state = RUN_GOING;
    state.progress = progress;
    state.data = data;
    state.thread = nullptr;
    state.queue = nullptr;
    state.stop = stop;
    state.mutex = SDL_CreateMutex();
    state.condition = SDL_CreateCond();
    int outcome = ARCHIVE_UPDATE_FAILED;
    if (!state.writer) LOG_ERROR("Can't create '%s'", backups[0]);
    if (state.writer && state.mutex && state.condition && queue_setup(&state.queue)) {
      state.thread = SDL_CreateThread(download_files_thread, "NewupdateThread", &state);
      if (!state.thread) LOG_ERROR("Cannot start the archive download thread: %s", SDL_GetError());
      const bool going = download_files(&state, entries, readers);
      outcome = wait_for_threads(&state, !going);
      queue_destroy(state.queue);
    }
    if (state.condition) SDL_DestroyCond(state.condition);
    if (state.mutex) SDL_DestroyMutex(state.mutex);
    char comment[COMMENT_SIZE];
    if (outcome == ARCHIVE_UPDATE_DONE)
      snprintf_capped(comment, sizeof(comment), "ETag: %s MD5: %s", etag, md5_text);
    else
      strcpy_capped(comment, old_comment, sizeof(comment));
    for (unzFile reader : readers)
      if (reader) unzClose(reader);
    if (state.writer && zipClose(state.writer, comment) != ZIP_OK) {
      LOG_ERROR("Can't finish '%s'", backups[0]);
      outcome = outcome == ARCHIVE_UPDATE_DONE ? ARCHIVE_UPDATE_FAILED : outcome;
    }
    // The exit empties the mounted archives right after the updaters stop: a run that ends
    // then leaves its archive as backup 0, which the next run reuses without downloads.
    if (outcome == ARCHIVE_UPDATE_DONE && stop_requested(stop)) outcome = ARCHIVE_UPDATE_CANCELLED;
    if (outcome == ARCHIVE_UPDATE_DONE) {
      unload_zip_archive(archive);
      remove(archive);
      if (rename(backups[0], archive) != 0) {
        LOG_ERROR("Can't move '%s' to '%s': %s", backups[0], archive, strerror(errno));
        return ARCHIVE_UPDATE_FAILED;
      }
      load_zip_archive(archive);
      for (int i = 1; i < BACKUPS; ++i) remove(backups[i]);
      report(progress, data, "Update complete");
    } else if (outcome == ARCHIVE_UPDATE_CANCELLED) {
      report(progress, data, "Canceled updating");
    }
    return outcome;
  }();
  flock(lock_fd, LOCK_UN);
  close(lock_fd);
  return result;
}

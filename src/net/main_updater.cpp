// The main updater: the list download from a drawn mirror, the check thread that queues the
// files whose digest no local copy has, the single-file downloads one after another, their
// moves into the updates folder and the restart offer.
//
// Threads: the main thread runs start_mirror_update, the two result handlers (SDL user events
// 2 and 3) and clean_update; "UpdatecheckThread" calls add_to_download; each "DownloadThread"
// works on its own record only and reports through a user event. The queue lock guards the
// queue, the active download, the temporary-file counter and name, the failed flag, the
// updated count, the list's digest and the download slots. Paths the threads use are built
// from folder names that the main thread fixed before starting them. The exit waits a short
// while for the download threads; a record whose thread has not ended by then passes to that
// thread, which frees it and reports nothing more.
#include <SDL.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/file_helpers.h"
#include "core/md5.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "io/ovpathwrapper.h"
#include "net/http_get.h"
#include "net/http_reply.h"
#include "net/update_limits.h"
#include "net/update_lists.h"
#include "net/updater.h"
#include "ui/windows.h"

int update_receive_timeout_ms = 15000;
unsigned update_mirror_seed = 0;
int (*update_restart_opener)(int width, int height, int countdown) = open_restart_window;

namespace {

constexpr int MAX_THREADS = 5;
constexpr size_t MAX_QUEUED_DOWNLOADS = 32768;
// List attempts before giving up, each on a drawn mirror.
constexpr int LIST_ATTEMPTS = 3;
// The result of a download reaches the main thread this long after it ended.
constexpr int RESULT_EVENT_DELAY_MS = 500;
constexpr int RESTART_COUNTDOWN_SECONDS = 10;
// The version whose update folder the mirrors serve: /updates197/.
constexpr int UPDATE_VERSION[3] = {1, 9, 7};
constexpr const char* WANTED_LIST = "files.lst";
constexpr const char* LIST_TEMPORARY = "tmp/temp000.dat";
// In the updates folder: the digest of the list the last restart was for. A list whose files
// keep arriving anew (say, removed again by something else) must not restart every run.
constexpr const char* RESTART_RECORD = "files.lst.restarted";
constexpr int DIGEST_TEXT_LENGTH = 32;
// While a result waits out its delay, the exit is looked for this often.
constexpr int RESULT_DELAY_STEP_MS = 20;
// Absolute request targets: scheme, mirror (127), "/updates197/" and a name (250).
constexpr size_t TARGET_SIZE = 512;
constexpr size_t REQUEST_SIZE = 1024;

// Who frees a download record: the main thread once the thread finished, or the thread
// itself once the exit stopped waiting for it.
enum record_phase : int { RECORD_RUNNING, RECORD_FINISHED, RECORD_ABANDONED };

struct download_record {
  char mirror[MIRROR_NAME_SIZE];
  char target[TARGET_SIZE];
  bool has_digest;  // the list has none; a real digest may begin with a 0 byte
  uint8_t digest[16];
  FILE* file;  // open while the thread writes it
  char temporary_name[PATH_BUFFER_SIZE];  // relative to the configuration folder
  char temporary_path[PATH_BUFFER_SIZE];  // the same, whole
  int event_code;
  int status;  // -1 while running; written by the thread before it reports
  int slot;    // MAX_THREADS: none yet
  std::atomic<int> phase{RECORD_RUNNING};
};

struct queued_download {
  std::string name;
  uint8_t digest[16];
};

// A line of the list that names a file.
struct list_entry {
  std::string name;
  int kind;  // UPDATE_LINE_REMOVE or UPDATE_LINE_FETCH
  uint8_t digest[16];
};

// Per program: the lock and the stop request of the exit, and the download threads not yet
// ended (abandoned ones included).
SDL_mutex* queue_lock = nullptr;
std::atomic<bool> stopping{false};
std::atomic<int> live_downloads{0};
// The exit's one deadline for the threads of both updaters, SDL ticks: fixed by the custom
// updater's exit, kept by clean_update, which comes next; 0 while none is fixed.
Uint64 exit_deadline = 0;

// Per run (start_mirror_update): the mirrors and the list attempts, main thread.
std::vector<std::string> mirrors;
char current_mirror[MIRROR_NAME_SIZE] = "";
int list_tries = 0;
bool tmp_folder_made = false;
std::mt19937 mirror_random;
// Fixed on the main thread before any download thread starts.
char config_folder[PATH_BUFFER_SIZE] = "";
// 0 idle, 1 fetching the list, 2 checking it.
std::atomic<int> busy_count{0};
SDL_Thread* check_thread = nullptr;

// Per run, under queue_lock.
int temporary_counter = 0;
bool download_failed = false;
bool restart_offered = false;
std::atomic<int> updated_count{0};  // read without the lock at exit
std::vector<queued_download> queue;
bool download_active = false;
queued_download active_download;
char temporary_name[PATH_BUFFER_SIZE] = "";
SDL_Thread* download_threads[MAX_THREADS] = {};
download_record* slot_records[MAX_THREADS] = {};
char list_digest[DIGEST_TEXT_LENGTH + 1] = "";  // of the list checked in this run

void lock_queue(const char* function, int line) {
  if (SDL_LockMutex(queue_lock) != 0)
    fprintf(stderr, "Lock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), __FILE__, function, line);
}

void unlock_queue(const char* function, int line) {
  if (SDL_UnlockMutex(queue_lock) != 0)
    fprintf(stderr, "Unlock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), __FILE__, function,
            line);
}

#define LOCK_QUEUE() lock_queue(__func__, __LINE__)
#define UNLOCK_QUEUE() unlock_queue(__func__, __LINE__)

void note_failure_locked() {
  download_failed = true;
  updated_count = 0;
}

bool write_to_file(void* context, const uint8_t* bytes, size_t length) {
  return fwrite(bytes, 1, length, static_cast<FILE*>(context)) == length;
}

// The request and the reply of one download: the status.
int fetch(download_record* r) {
  char request[REQUEST_SIZE];
  const int length = snprintf(request, sizeof(request),
                              "GET %s HTTP/1.1\r\nHost: %s\r\nCONNECTION:CLOSE\r\nCACHE-CONTROL:NO-CACHE\r\n"
                              "REFERER:%s\r\nUSER-AGENT:AUTOUPDATE %s\r\n\r\n",
                              r->target, r->mirror, "autoupdate", "1.9.7");
  if (length < 0 || length >= static_cast<int>(sizeof(request))) return DOWNLOAD_SEND_FAILED;
  const download_limits& limits = r->event_code == USER_EVENT_UPDATE_LIST ? UPDATE_LIST_LIMITS : UPDATE_FILE_LIMITS;
  http_reply_reader reply(write_to_file, r->file, limits.body_max);
  return http_exchange(r->mirror, request, static_cast<size_t>(length), &reply, update_receive_timeout_ms,
                       limits.deadline_ms, &stopping, r->target);
}

// The thread touches nothing but its record, and logs only while the exit has not begun:
// an abandoned thread outlives the log and the event queue.
int http_get_file_thread(void* data) {
  init_thread_log("get_file");
  download_record* r = static_cast<download_record*>(data);
  int status = fetch(r);
  if (fflush(r->file) != 0 && status == DOWNLOAD_OK) status = DOWNLOAD_BAD_REPLY;
  fclose(r->file);
  r->file = nullptr;
  if (status == DOWNLOAD_OK && r->has_digest &&
      compare_file_md5(fopen(r->temporary_path, "rb"), r->digest) != 0) {
    if (!stopping) LOG_ERROR("Download of %s does not match the MD5 sum in the update file!", r->target);
    status = DOWNLOAD_DIGEST_MISMATCH;
  }
  // What a failed download wrote is of no use, and may be as large as the cap.
  if (status != DOWNLOAD_OK) remove(r->temporary_path);
  r->status = status;
  if (!stopping) LOG_DEBUG("Finished downloading %s\n", r->target);
  for (int waited = 0; waited < RESULT_EVENT_DELAY_MS && !stopping; waited += RESULT_DELAY_STEP_MS)
    SDL_Delay(RESULT_DELAY_STEP_MS);
  int running = RECORD_RUNNING;
  if (!r->phase.compare_exchange_strong(running, RECORD_FINISHED)) {
    delete r;
    --live_downloads;
    return 0;
  }
  if (!stopping) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_USEREVENT;
    event.user.code = r->event_code;
    event.user.data1 = r;
    // Unreported records stay in their slot, where the exit frees them.
    if (SDL_PushEvent(&event) != 1) LOG_ERROR("Cannot report the download of %s: %s", r->target, SDL_GetError());
  }
  end_thread_log();
  --live_downloads;
  return 0;
}

// Starts one download thread on the file; under queue_lock. The temporary name is the
// current one. False (file closed) when no slot or thread is to be had.
bool http_threaded_get_file(const char* target, FILE* file, const uint8_t* digest, int event_code) {
  LOG_DEBUG("Downloading %s from %s", target, current_mirror);
  download_record* r = new download_record{};
  strcpy_capped(r->mirror, current_mirror, sizeof(r->mirror));
  strcpy_capped(r->target, target, sizeof(r->target));
  r->has_digest = digest != nullptr;
  if (digest) memcpy(r->digest, digest, sizeof(r->digest));
  r->file = file;
  strcpy_capped(r->temporary_name, temporary_name, sizeof(r->temporary_name));
  snprintf_capped(r->temporary_path, sizeof(r->temporary_path), "%s%s", config_folder, temporary_name);
  r->event_code = event_code;
  r->status = -1;
  r->slot = MAX_THREADS;
  for (int i = 0; i < MAX_THREADS; ++i) {
    if (download_threads[i]) continue;
    r->slot = i;
    slot_records[i] = r;
    ++live_downloads;
    download_threads[i] = SDL_CreateThread(http_get_file_thread, "DownloadThread", r);
    if (download_threads[i]) return true;
    --live_downloads;
    LOG_ERROR("Cannot start the download of %s: %s", target, SDL_GetError());
    slot_records[i] = nullptr;
    break;
  }
  if (r->slot == MAX_THREADS) LOG_ERROR("Cannot start the download of %s: every download slot is taken", target);
  fclose(file);
  delete r;
  return false;
}

// Waits for the record's thread, frees its slot and the record; under queue_lock.
void finish_record_locked(download_record* r) {
  if (r->slot >= 0 && r->slot < MAX_THREADS && slot_records[r->slot] == r) {
    SDL_WaitThread(download_threads[r->slot], nullptr);
    download_threads[r->slot] = nullptr;
    slot_records[r->slot] = nullptr;
  }
  if (r->file) fclose(r->file);
  delete r;
}

void build_target(char* out, const char* name) {
  snprintf_capped(out, TARGET_SIZE, "http://%s/updates%d%d%d/%s", current_mirror, UPDATE_VERSION[0],
                  UPDATE_VERSION[1], UPDATE_VERSION[2], name);
}

// Starts the last queued entry when nothing downloads; under queue_lock.
void start_next_download_locked() {
  if (download_active || queue.empty() || stopping) return;
  ++temporary_counter;
  snprintf_capped(temporary_name, sizeof(temporary_name), "tmp/temp%03d.dat", temporary_counter);
  char path[PATH_BUFFER_SIZE];
  snprintf_capped(path, sizeof(path), "%s%s", config_folder, temporary_name);
  FILE* file = fopen(path, "wb+");
  if (!file) {
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, temporary_name, strerror(errno));
    return;
  }
  active_download = std::move(queue.back());
  queue.pop_back();
  download_active = true;
  char target[TARGET_SIZE];
  build_target(target, active_download.name.c_str());
  LOG_DEBUG("@@ %s %s", current_mirror, target);
  if (!http_threaded_get_file(target, file, active_download.digest, USER_EVENT_FILE_DOWNLOADED)) {
    note_failure_locked();
    download_active = false;
  }
}

int update_check_thread(void*) {
  init_thread_log("update");
  char path[PATH_BUFFER_SIZE];
  snprintf_capped(path, sizeof(path), "%s%s", updates_dir(), WANTED_LIST);
  gzFile list = gzopen_either(path, "rb");
  if (!list) {
    end_thread_log();
    busy_count = 0;
    return 0;
  }
  // A file named twice counts once, the later line holding: acting on both lines of "none"
  // and a digest would remove and fetch the file again on every run.
  std::vector<list_entry> entries;
  std::unordered_map<std::string, size_t> entry_of_name;
  md5_state md5;
  md5_begin(&md5);
  char line[UPDATE_LINE_SIZE];
  char name[UPDATE_NAME_MAX + 1];
  bool list_full = false;
  while (!stopping && gzgets(list, line, sizeof(line))) {
    md5_feed(&md5, line, static_cast<uint32_t>(strlen(line)));
    list_entry entry;
    entry.kind = parse_update_list_line(line, name, entry.digest);
    if (entry.kind == UPDATE_LINE_SKIP) continue;
    entry.name = name;
    const char* key = name;
    while (strncmp(key, "./", 2) == 0) key += 2;
    const auto named = entry_of_name.find(key);
    if (named != entry_of_name.end()) {
      entries[named->second] = std::move(entry);
    } else if (entries.size() < static_cast<size_t>(UPDATE_LIST_ENTRIES_MAX)) {
      entry_of_name.emplace(key, entries.size());
      entries.push_back(std::move(entry));
    } else if (!list_full) {
      LOG_ERROR("%s names more than %d files; the rest is ignored", WANTED_LIST, UPDATE_LIST_ENTRIES_MAX);
      list_full = true;
    }
  }
  gzclose(list);
  uint8_t digest[MD5_DIGEST_BYTES];
  md5_finish(&md5, digest);
  LOCK_QUEUE();
  for (int i = 0; i < MD5_DIGEST_BYTES; ++i) snprintf(list_digest + 2 * i, 3, "%02x", digest[i]);
  UNLOCK_QUEUE();
  for (const list_entry& entry : entries) {
    if (stopping) break;
    if (entry.kind == UPDATE_LINE_REMOVE)
      remove_from_updates_dir(entry.name.c_str(), 0);
    else if (check_update_file_md5(entry.name.c_str(), entry.digest, 0) != 0)
      add_to_download(entry.name.c_str(), entry.digest);
  }
  end_thread_log();
  busy_count = 0;
  // The last download may have been handled before the check ended; the main thread then
  // looks again whether everything is done (a file event without a record).
  if (!stopping) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_USEREVENT;
    event.user.code = USER_EVENT_FILE_DOWNLOADED;
    SDL_PushEvent(&event);
  }
  return 0;
}

// Whether the last restart was for the list of this digest text.
bool restarted_for_list(const char* digest) {
  FILE* file = fopen_in_updates_dir(RESTART_RECORD, "rb", 0);
  if (!file) return false;
  char text[DIGEST_TEXT_LENGTH] = {};
  const size_t n = fread(text, 1, sizeof(text), file);
  fclose(file);
  return n == sizeof(text) && memcmp(text, digest, sizeof(text)) == 0;
}

void remember_restart(const char* digest) {
  FILE* file = fopen_in_updates_dir(RESTART_RECORD, "wb", 0);
  const bool written = file && fprintf(file, "%s\n", digest) > 0;
  if (!file || fclose(file) != 0 || !written)
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, RESTART_RECORD, strerror(errno));
}

void handle_list_download(download_record* r) {
  if (!tmp_folder_made) {
    // The configuration folder itself may not be made yet: the whole chain is.
    char folder[PATH_BUFFER_SIZE];
    snprintf_capped(folder, sizeof(folder), "%stmp/", config_folder);
    tmp_folder_made = make_dir_chain(folder, 0) != 0;
  }
  if (r) {
    const int status = r->status;
    LOCK_QUEUE();
    finish_record_locked(r);
    UNLOCK_QUEUE();
    if (status == DOWNLOAD_OK) {
      if (move_config_file_to_updates(LIST_TEMPORARY, WANTED_LIST, 0) != 0) {
        LOG_ERROR("Unable to finish %s processing (%d)", WANTED_LIST, errno);
        return;
      }
      if (busy_count++ <= 1) {
        if (check_thread) SDL_WaitThread(check_thread, nullptr);
        check_thread = SDL_CreateThread(update_check_thread, "UpdatecheckThread", nullptr);
        if (!check_thread) {
          LOG_ERROR("Cannot start the update check: %s", SDL_GetError());
          busy_count = 0;
        }
      }
      return;
    }
  }
  if (list_tries++ >= LIST_ATTEMPTS) {
    LOG_DEBUG("Failed to download (%s) %d times. Giving up.", WANTED_LIST, LIST_ATTEMPTS);
    busy_count = 0;
    return;
  }
  int current = -1;
  for (size_t i = 0; i < mirrors.size(); ++i)
    if (mirrors[i] == current_mirror) current = static_cast<int>(i);
  const int index = draw_mirror_index(static_cast<int>(mirrors.size()), current, [](int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(mirror_random);
  });
  if (mirrors.size() >= 2)
    LOG_DEBUG("downloading from mirror %d of %d %s", index + 1, static_cast<int>(mirrors.size()),
              mirrors[index].c_str());
  strcpy_capped(current_mirror, mirrors[index].c_str(), sizeof(current_mirror));

  LOCK_QUEUE();
  ++temporary_counter;
  strcpy_capped(temporary_name, LIST_TEMPORARY, sizeof(temporary_name));
  char path[PATH_BUFFER_SIZE];
  snprintf_capped(path, sizeof(path), "%s%s", config_folder, LIST_TEMPORARY);
  FILE* file = fopen(path, "wb+");
  if (!file) {
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, LIST_TEMPORARY, strerror(errno));
    UNLOCK_QUEUE();
    return;
  }
  char target[TARGET_SIZE];
  build_target(target, WANTED_LIST);
  LOG_DEBUG("* server %s filename %s", current_mirror, target);
  http_threaded_get_file(target, file, nullptr, USER_EVENT_UPDATE_LIST);
  UNLOCK_QUEUE();
}

}  // namespace

void start_mirror_update() {
  if (busy_count != 0) return;
  busy_count = 1;
  list_tries = 0;
  stopping = false;
  exit_deadline = 0;
  if (!queue_lock) {
    queue_lock = SDL_CreateMutex();
    if (!queue_lock) {
      LOG_ERROR("Cannot make the update queue's lock: %s", SDL_GetError());
      return;
    }
  }
  LOCK_QUEUE();
  temporary_counter = 0;
  download_failed = false;
  restart_offered = false;
  updated_count = 0;
  queue.clear();
  download_active = false;
  list_digest[0] = '\0';
  UNLOCK_QUEUE();
  mirror_random.seed(update_mirror_seed ? update_mirror_seed
                                        : static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  // The threads build their paths from these: both are fixed here, on the main thread.
  strcpy_capped(config_folder, server_config_dir(), sizeof(config_folder));
  (void)updates_dir();

  mirrors.clear();
  current_mirror[0] = '\0';
  FILE* file = fopen_data_file("mirrors.lst", "rb");
  if (!file) {
    LOG_ERROR("%s: %s \"mirrors.lst\": %s\n", error_str, file_str, strerror(errno));
    return;
  }
  mirrors = read_mirror_list(file);
  fclose(file);
  if (mirrors.empty()) return;
  do_handle_update_download(nullptr);
}

void do_handle_update_download(void* data) {
  ENTER_DEBUG_MARK("update download");
  handle_list_download(static_cast<download_record*>(data));
  LEAVE_DEBUG_MARK("update download");
}

void add_to_download(const char* name, const unsigned char* digest) {
  if (!queue_lock) return;
  LOCK_QUEUE();
  if (queue.size() < MAX_QUEUED_DOWNLOADS) {
    queued_download entry;
    entry.name = name;
    memcpy(entry.digest, digest, sizeof(entry.digest));
    queue.push_back(std::move(entry));
  } else {
    LOG_ERROR("The update queue holds %zu files; %s is not fetched", MAX_QUEUED_DOWNLOADS, name);
    note_failure_locked();
  }
  start_next_download_locked();
  UNLOCK_QUEUE();
}

void handle_file_download(void* data) {
  download_record* r = static_cast<download_record*>(data);
  if (!queue_lock) return;
  LOCK_QUEUE();
  if (!r) {
    // The check thread's last word: nothing to put in place.
  } else if (r->status != DOWNLOAD_OK) {
    note_failure_locked();
  } else if (move_config_file_to_updates(r->temporary_name, active_download.name.c_str(), 0) == 0) {
    LOG_DEBUG("Moved \"%s\" to \"%s\"", r->temporary_name, active_download.name.c_str());
    if (!download_failed) ++updated_count;
  } else {
    LOG_ERROR("Unable to finish processing of %s (%d)", active_download.name.c_str(), errno);
    note_failure_locked();
  }
  if (r) {
    finish_record_locked(r);
    download_active = false;
    active_download = queued_download{};
    start_next_download_locked();
  }
  const bool all_done = !restart_offered && busy_count == 0 && updated_count > 0 && !download_failed &&
                        queue.empty() && !download_active;
  restart_offered = restart_offered || all_done;
  char digest[DIGEST_TEXT_LENGTH + 1] = {};
  strcpy_capped(digest, list_digest, sizeof(digest));
  UNLOCK_QUEUE();
  if (all_done && restarted_for_list(digest)) {
    LOG_INFO("The files of this update list arrived again after the restart for it; no second restart");
    updated_count = 0;
  } else if (all_done) {
    remember_restart(digest);
    LOG_INFO("Restart required because of update");
    const int id = update_restart_opener(window_width, window_height, RESTART_COUNTDOWN_SECONDS);
    if (id >= 0) win_show(id);
  }
}

int updated_file_count() { return updated_count; }

int update_threads_alive() { return live_downloads; }

int main_update_running() {
  if (busy_count == 2) return 1;
  if (!queue_lock) return 0;
  LOCK_QUEUE();
  bool running = !queue.empty();
  for (const SDL_Thread* thread : download_threads) running = running || thread != nullptr;
  UNLOCK_QUEUE();
  return running ? 1 : 0;
}

Uint64 begin_update_exit() {
  stopping = true;
  exit_deadline = SDL_GetTicks64() + UPDATE_EXIT_WAIT_MS;
  return exit_deadline;
}

void clean_update() {
  const Uint64 deadline = exit_deadline != 0 ? exit_deadline : begin_update_exit();
  exit_deadline = 0;
  stopping = true;
  // The check reads local files only and looks at the stop request between them.
  if (check_thread) SDL_WaitThread(check_thread, nullptr);
  check_thread = nullptr;
  if (queue_lock) {
    // A download ends within a poll step of the stop, unless the system's name lookup holds
    // it: such a thread is left to end on its own with its record. The others' records are
    // freed here, and their reports, if any wait in the event queue, go unread with it.
    LOCK_QUEUE();
    for (int i = 0; i < MAX_THREADS; ++i) {
      if (!download_threads[i]) continue;
      SDL_Thread* thread = download_threads[i];
      download_record* r = slot_records[i];
      download_threads[i] = nullptr;
      slot_records[i] = nullptr;
      UNLOCK_QUEUE();
      while (r->phase == RECORD_RUNNING && SDL_GetTicks64() < deadline) SDL_Delay(RESULT_DELAY_STEP_MS / 4);
      const std::string target = r->target;  // the record is the thread's once abandoned
      int running = RECORD_RUNNING;
      if (r->phase.compare_exchange_strong(running, RECORD_ABANDONED)) {
        LOG_ERROR("The download of %s did not end within %d ms; it is left to end on its own", target.c_str(),
                  UPDATE_EXIT_WAIT_MS);
        SDL_DetachThread(thread);
      } else {
        SDL_WaitThread(thread, nullptr);
        if (r->file) fclose(r->file);
        delete r;
      }
      LOCK_QUEUE();
    }
    queue.clear();
    queue.shrink_to_fit();
    download_active = false;
    UNLOCK_QUEUE();
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
      // Takes every user event, then puts back the ones that are not the updater's.
      std::vector<SDL_Event> others;
      SDL_Event event;
      while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT) == 1)
        if (event.user.code != USER_EVENT_UPDATE_LIST && event.user.code != USER_EVENT_FILE_DOWNLOADED)
          others.push_back(event);
      for (SDL_Event& other : others) SDL_PushEvent(&other);
    }
    SDL_DestroyMutex(queue_lock);
    queue_lock = nullptr;
  }
  mirrors.clear();
  mirrors.shrink_to_fit();
  busy_count = 0;
}

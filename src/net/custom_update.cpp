// The custom-looks updater: two records, official first, each with its thread, status line,
// state and last result. A thread sleeps on its condition until a run is asked for, picks a
// server from its "custom_mirrors.lst", runs the archive updater on its zip and, when done,
// asks the main thread to empty the actor-texture cache so changed looks show at once.
//
// Threads: each record's mutex guards its status text, state and result; the main thread
// touches a record only under it (start, stop, "update_status"). progress_function runs on
// the record's thread and on the archive updater's worker. The exit waits a short while for
// the threads; one that has not ended by then is left to end on its own: it keeps its
// record (static), its mutex and condition (it destroys them itself), and from then on
// neither logs nor pushes events, since the program it would report to is going away.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <random>
#include <sys/stat.h>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/events.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "net/archive_update.h"
#include "net/update_limits.h"
#include "net/update_lists.h"
#include "net/updater.h"

unsigned custom_update_seed = 0;

namespace {

constexpr size_t STATUS_SIZE = 4096;
constexpr size_t REPORT_SIZE = 1024;
constexpr size_t LIST_PATH_SIZE = 256;
constexpr int SERVER_LINE_SIZE = 1024;
// A server line counts from this length on, its line end included.
constexpr size_t SERVER_LINE_MIN = 7;
constexpr const char* SERVER_LIST = "custom_mirrors.lst";
constexpr const char* UPDATE_LIST = "custom_files.lst";
constexpr const char* UPDATE_PATH = "updates";
// The archives are searched before the data folder, so their entries could shadow any data
// file: they may only hold the custom-look folders the actors read.
const char* const CUSTOM_FOLDERS[] = {"custom/player/", "custom/guild/", nullptr};

// Console colours of the status lines.
constexpr int COLOUR_RED = 0;
constexpr int COLOUR_ORANGE = 1;
constexpr int COLOUR_GREEN = 3;
constexpr int SERVER_CHANNEL = 3;

// States.
constexpr int STATE_STOP = 0;
constexpr int STATE_IDLE = 1;
constexpr int STATE_RUN = 2;
// Results.
constexpr int RESULT_NO_SERVER = 1;

struct custom_update_record {
  const char* zip_name;
  const char* label;
  char list_folder[PATH_BUFFER_SIZE];  // of "custom_mirrors.lst", ending in "/"
  SDL_Thread* thread;
  SDL_mutex* mutex;
  SDL_cond* condition;
  std::mt19937 random;  // this record's thread only
  std::atomic<bool> stopping;  // set once at exit: downloads under way end
  // Guarded by mutex.
  char status[STATUS_SIZE];
  int state;
  int result;
  bool finished;   // the thread is past its last report
  bool abandoned;  // the exit stopped waiting for it
};

// Per run of the program: made by init_custom_update, ended by stopp_custom_update. Before
// that, both wait under their labels.
custom_update_record records[2] = {{.zip_name = "custom_clothes.zip", .label = "OV"},
                                   {.zip_name = "unofficial_custom_clothes.zip", .label = "Unofficial"}};

// Threads started and not yet ended, abandoned ones included.
std::atomic<int> live_threads{0};

#define LOCK_RECORD(r) lock_update_mutex((r)->mutex, __func__, __LINE__)
#define UNLOCK_RECORD(r) unlock_update_mutex((r)->mutex, __func__, __LINE__)

void set_status_locked(custom_update_record* r, const char* text) {
  snprintf(r->status, sizeof(r->status), "%s custom updates: %s", r->label, text);
}

void report(custom_update_record* r, const char* format, ...) ORVANE_PRINTF(2, 3);
void report(custom_update_record* r, const char* format, ...) {
  char text[REPORT_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  progress_function(text, 0, 0, r);
}

// The host a server-list line names, or "" when the line does not count. Its host goes into
// every request line and header, so a name that is no host (or host:port) does not count.
std::string server_line_host(const char* line) {
  size_t length = strlen(line);
  if (length < SERVER_LINE_MIN || static_cast<unsigned char>(line[0]) < '!' || line[0] == '#') return "";
  while (length > 0 && isspace(static_cast<unsigned char>(line[length - 1]))) --length;
  std::string host(line, length);
  return mirror_host_is_valid(host.c_str()) ? host : "";
}

// One run: the server drawn from the list, then the archive update. Its result.
int run_custom_update(custom_update_record* r) {
  char list_path[LIST_PATH_SIZE];
  snprintf_capped(list_path, sizeof(list_path), "%s%s", r->list_folder, SERVER_LIST);
  FILE* file = fopen(list_path, "r");
  if (!file) {
    report(r, "Can't find server list file '%s'.", list_path);
    return RESULT_NO_SERVER;
  }
  char line[SERVER_LINE_SIZE];
  int count = 0;
  while (fgets(line, sizeof(line), file))
    if (!server_line_host(line).empty()) ++count;
  if (count == 0) {
    report(r, "No server in file '%s'", list_path);
    fclose(file);
    return RESULT_NO_SERVER;
  }
  const int index = std::uniform_int_distribution<int>(0, count - 1)(r->random);
  rewind(file);
  std::string host;
  for (int seen = 0; seen <= index && fgets(line, sizeof(line), file);) {
    std::string candidate = server_line_host(line);
    if (candidate.empty()) continue;
    if (seen++ == index) host = candidate;
  }
  fclose(file);
  if (host.empty()) {
    report(r, "Can't get server from file '%s'", list_path);
    return RESULT_NO_SERVER;
  }
  report(r, "Downloading from server %s", host.c_str());
  char archive[PATH_BUFFER_SIZE];
  snprintf_capped(archive, sizeof(archive), "%s%s", user_base_dir(), r->zip_name);
  return update_archive_from_server(host.c_str(), UPDATE_LIST, UPDATE_PATH, archive, progress_function, r,
                                    CUSTOM_FOLDERS, &r->stopping);
}

int custom_update_thread(void* data) {
  init_thread_log("custom_update");
  custom_update_record* r = static_cast<custom_update_record*>(data);
  int last_result = 0;
  for (;;) {
    LOCK_RECORD(r);
    r->result = last_result;
    while (r->state == STATE_IDLE) SDL_CondWait(r->condition, r->mutex);
    if (r->state == STATE_STOP) {
      UNLOCK_RECORD(r);
      break;
    }
    r->result = 0;
    set_status_locked(r, "started");
    UNLOCK_RECORD(r);

    last_result = run_custom_update(r);

    LOCK_RECORD(r);
    if (r->state == STATE_RUN) r->state = STATE_IDLE;
    r->result = last_result;
    if (!r->abandoned) LOG_INFO("%s", r->status);
    if (!r->stopping) {
      SDL_Event event;
      SDL_zero(event);
      event.type = SDL_USEREVENT;
      event.user.code = USER_EVENT_UNLOAD_ACTOR_TEXTURES;
      SDL_PushEvent(&event);
    }
    UNLOCK_RECORD(r);
  }
  LOCK_RECORD(r);
  r->finished = true;
  const bool abandoned = r->abandoned;
  SDL_CondBroadcast(r->condition);
  UNLOCK_RECORD(r);
  if (abandoned) {
    // Nobody else uses them any more.
    SDL_DestroyCond(r->condition);
    SDL_DestroyMutex(r->mutex);
    r->condition = nullptr;
    r->mutex = nullptr;
  } else {
    end_thread_log();
  }
  --live_threads;
  return 0;
}

bool file_exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

}  // namespace

int progress_function(const char* text, int total, int done, void* data) {
  custom_update_record* r = static_cast<custom_update_record*>(data);
  LOCK_RECORD(r);
  if (total != 0)
    snprintf(r->status, sizeof(r->status), "%s custom updates: %s %.2f%%", r->label, text,
             static_cast<double>(static_cast<float>(done) * 100.0f / static_cast<float>(total)));
  else
    set_status_locked(r, text);
  if (!r->abandoned) LOG_INFO("%s", r->status);
  const int go_on = r->state == STATE_STOP ? 0 : 1;
  UNLOCK_RECORD(r);
  return go_on;
}

void init_custom_update() {
  const unsigned seed = custom_update_seed ? custom_update_seed
                                           : static_cast<unsigned>(
                                                 std::chrono::system_clock::now().time_since_epoch().count());
  const char* const list_folders[] = {data_dir, user_base_dir()};
  for (int i = 0; i < 2; ++i) {
    custom_update_record* r = &records[i];
    strcpy_capped(r->list_folder, list_folders[i], sizeof(r->list_folder));
    r->random.seed(seed + static_cast<unsigned>(i));
    r->stopping = false;
    r->state = STATE_IDLE;
    r->result = 0;
    r->finished = false;
    r->abandoned = false;
    set_status_locked(r, "waiting");
    char archive[PATH_BUFFER_SIZE];
    snprintf_capped(archive, sizeof(archive), "%s%s", user_base_dir(), r->zip_name);
    // A player without custom looks has no archive yet: nothing to mount, nothing to report.
    if (file_exists(archive)) load_zip_archive(archive);
    r->mutex = SDL_CreateMutex();
    r->condition = SDL_CreateCond();
    if (r->mutex && r->condition) {
      ++live_threads;
      r->thread = SDL_CreateThread(custom_update_thread, "CustomupdateThread", r);
      if (!r->thread) --live_threads;
    }
    if (!r->thread) LOG_ERROR("Cannot start the %s custom update thread: %s", r->label, SDL_GetError());
  }
}

void start_custom_update() {
  for (custom_update_record& r : records) {
    if (!r.thread) continue;
    LOCK_RECORD(&r);
    if (r.state == STATE_IDLE) r.state = STATE_RUN;
    UNLOCK_RECORD(&r);
    SDL_CondSignal(r.condition);
  }
}

void stopp_custom_update() {
  // Every updater thread is asked first, the main updater's too, so that they all stop side
  // by side within the exit's one wait.
  for (custom_update_record& r : records) {
    if (!r.mutex) continue;
    LOCK_RECORD(&r);
    r.state = STATE_STOP;
    r.stopping = true;
    UNLOCK_RECORD(&r);
    SDL_CondBroadcast(r.condition);
  }
  const Uint64 deadline = begin_update_exit();
  for (custom_update_record& r : records) {
    bool finished = true;
    if (r.thread) {
      LOCK_RECORD(&r);
      for (Uint64 now = SDL_GetTicks64(); !r.finished && now < deadline; now = SDL_GetTicks64())
        SDL_CondWaitTimeout(r.condition, r.mutex, static_cast<Uint32>(deadline - now));
      finished = r.finished;
      r.abandoned = !finished;
      UNLOCK_RECORD(&r);
    }
    if (finished) {
      if (r.thread) SDL_WaitThread(r.thread, nullptr);
      if (r.condition) SDL_DestroyCond(r.condition);
      if (r.mutex) SDL_DestroyMutex(r.mutex);
      r.condition = nullptr;
      r.mutex = nullptr;
    } else {
      LOG_ERROR("The %s custom update did not end within %d ms; it is left to end on its own", r.label,
                UPDATE_EXIT_WAIT_MS);
      SDL_DetachThread(r.thread);
    }
    r.thread = nullptr;
  }
}

int command_custom_update(char*, int) {
  if (!customupdate) {
    add_coloured_text_line(COLOUR_RED, SERVER_CHANNEL, "Custom updates disabled", -1);
    return 1;
  }
  start_custom_update();
  add_coloured_text_line(COLOUR_GREEN, SERVER_CHANNEL, "Custom updates started. Use #update_status to check progress",
                         -1);
  return 1;
}

int command_update_status(char*, int) {
  if (!customupdate) {
    add_coloured_text_line(COLOUR_RED, SERVER_CHANNEL, "Custom updates disabled", -1);
    return 1;
  }
  for (custom_update_record& r : records) {
    if (!r.mutex) {
      char line[REPORT_SIZE];
      snprintf(line, sizeof(line), "%s custom updates: %s", r.label, "waiting");
      add_coloured_text_line(COLOUR_GREEN, SERVER_CHANNEL, line, -1);
      continue;
    }
    LOCK_RECORD(&r);
    const int colour = r.result == 0 ? COLOUR_GREEN : r.result == RESULT_NO_SERVER ? COLOUR_ORANGE : COLOUR_RED;
    add_coloured_text_line(colour, SERVER_CHANNEL, r.status, -1);
    UNLOCK_RECORD(&r);
  }
  return 1;
}

int custom_update_status(int index, char* out, size_t size, int* result) {
  if (index < 0 || index > 1 || !records[index].mutex) return 0;
  custom_update_record* r = &records[index];
  LOCK_RECORD(r);
  strcpy_capped(out, r->status, size);
  *result = r->result;
  const int running = r->state == STATE_RUN ? 1 : 0;
  UNLOCK_RECORD(r);
  return running;
}

int custom_update_threads_alive() { return live_threads; }

void* custom_update_record_of(int index) { return index >= 0 && index <= 1 ? &records[index] : nullptr; }

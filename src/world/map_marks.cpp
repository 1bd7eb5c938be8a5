#include "world/map_marks.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "ui/map_window.h"
#include "login/login.h"

char npc_mark_template[26] = "%s (npc)";
int enable_3d_map_markers = 1;
int filter_3d_map_markers = 0;

hash_table* server_marks = nullptr;

map_mark map_marks[MAP_MARK_SLOTS];
int map_mark_count = 0;
map_mark other_map_marks[MAP_MARK_SLOTS];
int other_map_mark_count = 0;
int other_map_width = 0;
int other_map_height = 0;

int mark_filter_active = 0;
char mark_filter_text[MARK_FILTER_SIZE] = "";
mark_rgb mark_colour = {0, 255, 0};
int pending_mark_active = 0;
int pending_mark_x = 0;
int pending_mark_y = 0;

// The own marks' file comes with the map change; until then marks live for the session only.
void write_map_marks_file() {}

namespace {

constexpr int SERVER_MARK_BUCKETS = 50;

void free_server_mark(void* mark) { delete static_cast<server_mark*>(mark); }

// "servermarks_<login>.dat" in the configuration folder; false for a name that would leave it.
bool server_marks_path(char* path, size_t size) {
  char name[64];
  snprintf_capped(name, sizeof(name), "servermarks_%s.dat", get_login_name_lower());
  if (!file_name_is_legal(name)) return false;
  return snprintf(path, size, "%s%s", server_config_dir(), name) < static_cast<int>(size);
}

// The file holds one mark a line and reads the map name as one word: a line break (or, in
// the map name, a blank) from the server would split a mark over two lines.
template <size_t N>
void one_line(char (&out)[N], const char (&in)[N], bool one_word) {
  for (size_t i = 0; i < N; ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (one_word && c != '\0' && isspace(c))
      out[i] = '_';
    else if (c == '\n' || c == '\r')
      out[i] = ' ';
    else
      out[i] = in[i];
    if (c == '\0') break;
  }
  out[N - 1] = '\0';
}

void log_open_failure(const char* path) {
  LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, path, strerror(errno));
}

}  // namespace

void reset_server_marks() {
  destroy_hash_table(server_marks);
  server_marks = alloc_hash_table(SERVER_MARK_BUCKETS, hash_key_identity, hash_keys_equal, free_server_mark);
}

void load_server_marks() {
  reset_server_marks();
  char path[PATH_BUFFER_SIZE];
  if (!server_marks_path(path, sizeof(path))) return;
  FILE* file = fopen(path, "r");
  if (!file) {
    if (errno != ENOENT) log_open_failure(path);
    return;
  }
  // One mark a line: id, x, y, the map's file name and the text. A line is read on its own,
  // so one damaged line (or one without a text) costs no other mark.
  char line[256];
  while (fgets(line, sizeof(line), file)) {
    server_mark mark{};
    const int fields = sscanf(line, "%d %d %d %49s %101[^\n]", &mark.id, &mark.x, &mark.y, mark.map_name, mark.text);
    if (fields < 4) continue;
    hash_table_remove(server_marks, static_cast<uint32_t>(mark.id));
    hash_table_insert(server_marks, static_cast<uint32_t>(mark.id), new server_mark(mark));
  }
  fclose(file);
  LOG_DEBUG("Read server markings from file '%s'", path);
  reload_map_marks();
}

void write_server_marks_file() {
  if (!server_marks) return;
  char path[PATH_BUFFER_SIZE];
  if (!server_marks_path(path, sizeof(path))) return;
  const int result = save_user_file_with(path, [](FILE* out) {
    hash_table_iter_begin(server_marks);
    while (hash_entry* entry = hash_table_iter_next(server_marks)) {
      const auto* mark = static_cast<const server_mark*>(entry->value);
      char map_name[sizeof(mark->map_name)], text[sizeof(mark->text)];
      one_line(map_name, mark->map_name, true);
      one_line(text, mark->text, false);
      if (fprintf(out, "%d %d %d %s %s\n", mark->id, mark->x, mark->y, map_name, text) < 0) return false;
    }
    return true;
  });
  if (result == 0) LOG_DEBUG("Wrote server markings to file '%s'", path);
}

// Reading the own marks' file and merging the server marks come with the map change; until
// then the list in memory already is what a reload would give.
void reload_map_marks() {}

void add_server_mark(const server_mark& mark) {
  if (!server_marks) reset_server_marks();
  if (!server_marks) return;
  hash_table_remove(server_marks, static_cast<uint32_t>(mark.id));
  hash_table_insert(server_marks, static_cast<uint32_t>(mark.id), new server_mark(mark));
  write_server_marks_file();
  reload_map_marks();
}

void remove_server_mark(int id) {
  if (server_marks) hash_table_remove(server_marks, static_cast<uint32_t>(id));
  write_server_marks_file();
  reload_map_marks();
}

int command_mark(const char* text, int length) {
  while (length > 0 && isspace(static_cast<unsigned char>(*text))) {
    ++text;
    --length;
  }
  if (length <= 1) return 1;
  char mark_text[MAP_MARK_TEXT_SIZE];
  strncpy_capped(mark_text, text, sizeof(mark_text), static_cast<size_t>(length));
  if (add_map_mark_here(mark_text)) {
    char line[MAP_MARK_TEXT_SIZE + 64];
    snprintf_capped(line, sizeof(line), marked_str, mark_text);
    add_coloured_text_line(1, 3, line, -1);
  }
  return 1;
}

// Removing a mark by its text comes with the marks' own file; until then nothing is removed.
void remove_map_mark_by_text(const char*, int, int) {}

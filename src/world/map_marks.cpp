// Map marks. The own marks of a map live in "<map file>.txt" in the configuration folder, one
// "x y|r,g,b| text" line each; the server's marks of every map live in
// "servermarks_<login>.dat", one "id x y map text" line each. Both files are read a line at a
// time, so one damaged line costs only itself, and both are saved whole through the atomic
// user-file save. The map name in a server mark is read back as one word and every mark is
// one line, so a server mark that could not read back as itself is refused when it arrives.
// Main thread only.
#include "world/map_marks.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "login/login.h"
#include "ui/map_window.h"
#include "world/tile_map.h"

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

namespace {

constexpr int SERVER_MARK_BUCKETS = 50;
constexpr int MARK_LINE_SIZE = 600;
constexpr int SERVER_MARK_LINE_SIZE = 256;
constexpr mark_rgb DEFAULT_MARK_COLOUR = {0, 255, 0};
constexpr int CONSOLE_CHANNEL = 3;
constexpr int CONFIRM_COLOUR = 1;

// The labels over the marks near you: drawn within this many world units on either axis, a
// longer text cut to its first characters and dots.
constexpr float LABEL_REACH = 20.0f;
constexpr size_t LABEL_SHOWN_CHARS = 20;
constexpr float LABEL_HEIGHT = 2.3f;
constexpr float LABEL_ZOOM = 1.2f;

// Per run: the rising squares' turn, degrees, and the main-loop time it was last advanced.
float label_angle = 0.0f;
uint32_t label_time = 0;

// Per log-in: the server changed a mark since the file was last written.
bool server_marks_changed = false;

void free_server_mark(void* mark) { delete static_cast<server_mark*>(mark); }

void log_open_failure(const char* path) {
  LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, path, strerror(errno));
}

// "servermarks_<login>.dat" in the configuration folder; false for a name that would leave it.
bool server_marks_path(char* path, size_t size) {
  char name[64];
  snprintf_capped(name, sizeof(name), "servermarks_%s.dat", get_login_name_lower());
  if (!file_name_is_legal(name)) return false;
  return snprintf(path, size, "%s%s", server_config_dir(), name) < static_cast<int>(size);
}

// "<map file>.txt": false without a map.
bool own_marks_name(const char* map_file_name, char* name, size_t size) {
  if (!map_file_name || !*map_file_name) return false;
  return snprintf(name, size, "%s.txt", map_file_name) < static_cast<int>(size);
}

// Reads the rest of a line that did not fit the buffer, so that its tail is not taken for a
// line of its own.
void skip_rest_of_line(FILE* file, const char* buffer) {
  const size_t length = strlen(buffer);
  if (length == 0 || buffer[length - 1] == '\n') return;
  int c;
  while ((c = fgetc(file)) != EOF && c != '\n') {
  }
}

// Why a server mark could not be written as one line that reads back as itself, or null.
const char* server_mark_fault(const server_mark& mark) {
  if (!mark.map_name[0]) return "no map name";
  for (const char* p = mark.map_name; *p; ++p)
    if (isspace(static_cast<unsigned char>(*p))) return "a blank in its map name";
  for (const char* p = mark.text; *p; ++p)
    if (*p == '\n' || *p == '\r') return "a line end in its text";
  return nullptr;
}

void store_server_mark(const server_mark& mark) {
  if (!server_marks) reset_server_marks();
  if (!server_marks) return;
  hash_table_remove(server_marks, static_cast<uint32_t>(mark.id));
  hash_table_insert(server_marks, static_cast<uint32_t>(mark.id), new server_mark(mark));
}

void clear_mark_slot(map_mark& m) {
  m.server_side = 0;
  m.x = m.y = -1;
  m.server_id = -1;
}

// The 3D labels honour the map window's filter only while `filter_3d_map_markers` is on.
bool label_passes_filter(const map_mark& m) {
  if (!mark_filter_active || !filter_3d_map_markers) return true;
  return find_substring_nocase(m.text, strnlen(m.text, MAP_MARK_TEXT_SIZE), mark_filter_text,
                               strlen(mark_filter_text)) != nullptr;
}

// The centre of the mark's cell in world units, when it is within reach of (you_x, you_y).
bool label_point(const map_mark& m, int you_x, int you_y, float* x, float* y) {
  if (m.x < 0 || !label_passes_filter(m)) return false;
  *x = static_cast<float>(m.x) * 0.5f + 0.25f;
  *y = static_cast<float>(m.y) * 0.5f + 0.25f;
  const float dx = std::fabs(static_cast<float>(you_x) - *x), dy = std::fabs(static_cast<float>(you_y) - *y);
  return (dx > dy ? dx : dy) <= LABEL_REACH;
}

void draw_label_texts(int you_x, int you_y) {
  GLdouble model[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Window coordinates with the projected depth as z, so the scene still hides a label.
  push_window_depth_mode(viewport);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (int i = 0; i < map_mark_count && i < MAP_MARK_SLOTS; ++i) {
    const map_mark& m = map_marks[i];
    float x, y;
    if (!label_point(m, you_x, you_y, &x, &y)) continue;
    GLdouble wx, wy, wz;
    const double z = terrain_height_at(static_cast<float>(m.x), static_cast<float>(m.y)) + LABEL_HEIGHT;
    if (gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz) != GL_TRUE) continue;
    unsigned char label[LABEL_SHOWN_CHARS + 4];
    const size_t length = strnlen(m.text, MAP_MARK_TEXT_SIZE);
    if (length >= LABEL_SHOWN_CHARS) {
      memcpy(label, m.text, LABEL_SHOWN_CHARS);
      memcpy(label + LABEL_SHOWN_CHARS, "...", 4);
    } else {
      memcpy(label, m.text, length + 1);
    }
    const size_t shown = strlen(reinterpret_cast<const char*>(label));
    const int width = font_text_width(label, shown, FONT_CATEGORY_NAME, LABEL_ZOOM);
    font_draw_in_world(label, 1, FONT_CATEGORY_NAME, static_cast<float>(wx) - static_cast<float>(width) / 2.0f,
                       static_cast<float>(wy), static_cast<float>(wz), LABEL_ZOOM, LABEL_ZOOM);
  }
  pop_window_depth_mode();
  glDepthFunc(GL_LESS);
}

// A column of squares over each mark, shrinking as they rise and drifting upwards with the
// turn of the angle; server marks blue, own marks in their colour.
void draw_label_columns(int you_x, int you_y) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_ALPHA_TEST);
  const float phase = label_angle / 360.0f / 5.0f;
  glBegin(GL_QUADS);
  for (int i = 0; i < map_mark_count && i < MAP_MARK_SLOTS; ++i) {
    const map_mark& m = map_marks[i];
    float x, y;
    if (!label_point(m, you_x, you_y, &x, &y)) continue;
    const float z0 = terrain_height_at(static_cast<float>(m.x), static_cast<float>(m.y));
    const float top = z0 + 2.0f;
    float z = z0 - phase;
    float size = 1.0f;
    while (z < top) {
      const float half = size / 12.0f;
      if (m.server_side)
        glColor4f(0.0f, 0.0f, 1.0f, 0.9f - (z - z0) / 3.0f);
      else
        glColor4f(m.r / 255.0f, m.g / 255.0f, m.b / 255.0f, 0.7f - (z - z0) / 3.0f);
      glVertex3f(x - half, y - half, z);
      glVertex3f(x + half, y - half, z);
      glVertex3f(x + half, y + half, z);
      glVertex3f(x - half, y + half, z);
      z += 0.1f;
      size = (z0 - z + 2.0f) * 0.5f;
    }
  }
  glEnd();
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
}

}  // namespace

// ---- own marks ----

int read_map_marks(const char* map_file_name, map_mark* list, int* count) {
  *count = 0;
  char name[MAP_FILE_NAME_SIZE + 8];
  if (!own_marks_name(map_file_name, name, sizeof(name))) return 0;
  FILE* file = fopen_in_config_dir(name, "r");
  if (!file) return 0;
  char line[MARK_LINE_SIZE];
  while (*count < MAX_USER_MAP_MARKS && fgets(line, sizeof(line), file)) {
    skip_rest_of_line(file, line);
    if (strlen(line) < 2) continue;
    map_mark& m = list[*count];
    strip_trailing_blanks(line);
    // The text starts after the second blank: "x y|r,g,b| text", or "x y text" from before
    // marks had colours.
    const char* first = strchr(line, ' ');
    const char* second = first ? strchr(first + 1, ' ') : nullptr;
    int x, y;
    if (!second || sscanf(line, "%d %d", &x, &y) != 2) {
      LOG_ERROR("Bad map mark file=[%s] text=[%s]", name, line);
      continue;
    }
    int r, g, b;
    if (sscanf(line, "%*d %*d|%d,%d,%d|", &r, &g, &b) < 3) {
      r = DEFAULT_MARK_COLOUR.r;
      g = DEFAULT_MARK_COLOUR.g;
      b = DEFAULT_MARK_COLOUR.b;
    }
    memset(&m, 0, sizeof(m));
    m.x = x;
    m.y = y;
    m.server_side = 0;
    m.server_id = -1;
    strcpy_capped(m.text, second + 1, sizeof(m.text));
    m.r = r;
    m.g = g;
    m.b = b;
    ++*count;
  }
  fclose(file);
  LOG_DEBUG("Read map markings from file '%s'", name);
  return 1;
}

void write_map_marks_file() {
  char name[MAP_FILE_NAME_SIZE + 8];
  if (!own_marks_name(current_map_file_name, name, sizeof(name))) return;
  char path[PATH_BUFFER_SIZE];
  if (!config_dir_save_path(name, path)) {
    log_open_failure(name);
    return;
  }
  const int result = save_user_file_with(path, [](FILE* out) {
    for (int i = 0; i < map_mark_count && i < MAP_MARK_SLOTS; ++i) {
      const map_mark& m = map_marks[i];
      if (m.x < 0 || m.server_side) continue;
      if (fprintf(out, "%d %d|%d,%d,%d| %s\n", m.x, m.y, m.r, m.g, m.b, m.text) < 0) return false;
    }
    return true;
  });
  if (result == 0) LOG_DEBUG("Wrote map markings to file '%s'", name);
}

void merge_server_marks() {
  if (map_mark_count > MAP_MARK_SLOTS) map_mark_count = MAP_MARK_SLOTS;
  int slot = map_mark_count;
  for (int i = 0; i < map_mark_count; ++i)
    if (map_marks[i].server_side) {
      slot = i;
      break;
    }
  if (!server_marks) reset_server_marks();
  if (server_marks) {
    hash_table_iter_begin(server_marks);
    while (hash_entry* entry = hash_table_iter_next(server_marks)) {
      const auto* mark = static_cast<const server_mark*>(entry->value);
      if (!mark || strcmp(mark->map_name, current_map_file_name) != 0) continue;
      // The server's marks take the slots server marks had, then the free ones after the list.
      while (slot < MAP_MARK_SLOTS && slot < map_mark_count && !map_marks[slot].server_side) ++slot;
      if (slot >= MAP_MARK_SLOTS) break;
      if (slot >= map_mark_count) map_mark_count = slot + 1;
      map_mark& m = map_marks[slot];
      memset(&m, 0, sizeof(m));
      m.x = mark->x;
      m.y = mark->y;
      m.server_side = 1;
      m.server_id = mark->id;
      strcpy_capped(m.text, mark->text, sizeof(m.text));
      m.r = DEFAULT_MARK_COLOUR.r;
      m.g = DEFAULT_MARK_COLOUR.g;
      m.b = DEFAULT_MARK_COLOUR.b;
      ++slot;
    }
  }
  // Server marks that were merged before and are gone now; empty slots at the end go, so a
  // merge after a removal leaves the list as a fresh read would.
  for (; slot < map_mark_count; ++slot)
    if (map_marks[slot].server_side) clear_mark_slot(map_marks[slot]);
  while (map_mark_count > 0 && map_marks[map_mark_count - 1].x < 0 && !map_marks[map_mark_count - 1].server_side)
    --map_mark_count;
}

void reload_map_marks() {
  read_map_marks(current_map_file_name, map_marks, &map_mark_count);
  merge_server_marks();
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
    const char* args[1] = {mark_text};
    format_localised(line, sizeof(line), marked_str, args, 1);
    add_coloured_text_line(CONFIRM_COLOUR, CONSOLE_CHANNEL, line, -1);
  }
  return 1;
}

void remove_map_mark_by_text(const char* text, int length, int announce) {
  if (!text || length < 0) return;
  char wanted[MAP_MARK_TEXT_SIZE];
  strncpy_capped(wanted, text, sizeof(wanted), static_cast<size_t>(length));
  for (int i = 0; i < map_mark_count && i < MAP_MARK_SLOTS; ++i) {
    map_mark& m = map_marks[i];
    if (m.x < 0 || strcasecmp(m.text, wanted) != 0) continue;
    if (m.server_side) {
      if (server_marks) hash_table_remove(server_marks, static_cast<uint32_t>(m.server_id));
      write_server_marks_file();
    }
    m.x = m.y = -1;
    if (announce) {
      char line[MAP_MARK_TEXT_SIZE + 64];
      const char* args[1] = {wanted};
      format_localised(line, sizeof(line), unmarked_str, args, 1);
      add_coloured_text_line(CONFIRM_COLOUR, CONSOLE_CHANNEL, line, -1);
    }
    write_map_marks_file();
    reload_map_marks();
    return;
  }
}

// ---- server marks ----

void reset_server_marks() {
  server_marks_changed = false;  // an empty table has nothing to save
  destroy_hash_table(server_marks);
  server_marks = alloc_hash_table(SERVER_MARK_BUCKETS, hash_key_identity, hash_keys_equal, free_server_mark);
}

void load_server_marks() {
  save_server_marks_if_changed();
  reset_server_marks();
  char path[PATH_BUFFER_SIZE];
  if (!server_marks_path(path, sizeof(path))) return;
  FILE* file = fopen(path, "r");
  if (!file) {
    if (errno != ENOENT) log_open_failure(path);
    return;
  }
  // A line without its text is kept with an empty text; any other damaged line is skipped
  // and the lines after it still count.
  char line[SERVER_MARK_LINE_SIZE];
  while (fgets(line, sizeof(line), file)) {
    skip_rest_of_line(file, line);
    server_mark mark{};
    const int fields = sscanf(line, "%d %d %d %49s %101[^\n]", &mark.id, &mark.x, &mark.y, mark.map_name, mark.text);
    if (fields < 4) continue;
    store_server_mark(mark);
  }
  fclose(file);
  LOG_DEBUG("Read server markings from file '%s'", path);
  merge_server_marks();
}

void write_server_marks_file() {
  if (!server_marks) return;
  server_marks_changed = false;
  char path[PATH_BUFFER_SIZE];
  if (!server_marks_path(path, sizeof(path))) return;
  const int result = save_user_file_with(path, [](FILE* out) {
    hash_table_iter_begin(server_marks);
    while (hash_entry* entry = hash_table_iter_next(server_marks)) {
      const auto* mark = static_cast<const server_mark*>(entry->value);
      if (fprintf(out, "%d %d %d %s %s\n", mark->id, mark->x, mark->y, mark->map_name, mark->text) < 0) return false;
    }
    return true;
  });
  if (result == 0) LOG_DEBUG("Wrote server markings to file '%s'", path);
}

void save_server_marks_if_changed() {
  if (server_marks_changed) write_server_marks_file();
}

void add_server_mark(const server_mark& mark) {
  if (const char* fault = server_mark_fault(mark)) {
    LOG_ERROR("Refused server map mark %d: %s", mark.id, fault);
    return;
  }
  if (server_marks && server_marks->entry_count >= MAX_SERVER_MARKS &&
      !hash_table_find(server_marks, static_cast<uint32_t>(mark.id))) {
    // One line however many come: the same text is folded into a repeat count.
    LOG_ERROR("Refused a server map mark: %d marks are kept at most", MAX_SERVER_MARKS);
    return;
  }
  store_server_mark(mark);
  server_marks_changed = true;
  // The own marks in the list are those of the file already: only the server's part changes.
  merge_server_marks();
}

void remove_server_mark(int id) {
  if (server_marks && hash_table_remove(server_marks, static_cast<uint32_t>(id))) server_marks_changed = true;
  merge_server_marks();
}

// ---- the labels in the 3D view ----

void draw_map_mark_labels() {
  const uint32_t elapsed = loop_time_ms - label_time;
  label_time = loop_time_ms;
  label_angle += static_cast<float>(elapsed) * 0.1f;
  if (label_angle > 360.0f) label_angle = std::fmod(label_angle, 360.0f);

  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!you) return;
  const int you_x = static_cast<int>(you->x), you_y = static_cast<int>(you->y);
  release_actor_registry(token);

  draw_label_texts(you_x, you_y);
  draw_label_columns(you_x, you_y);
}

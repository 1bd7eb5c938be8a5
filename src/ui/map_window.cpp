// Continent maps and the map window's view. The lists are read once at start-up and are
// read-only afterwards; the pictures are registered in the texture cache and never given
// back. The view works in the drawable's pixels over the 3D area (the window less the HUD
// strips), origin top left, in integer arithmetic as the mark positions are stored.
#include "ui/map_window.h"

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/actors.h"
#include "chat/text_buffer.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/images.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "ui/cursors.h"
#include "world/map.h"
#include "world/map_marks.h"
#include "world/pathfinder.h"
#include "world/weather.h"

float minimap_scale = 0.7f;
int rotate_minimap = 1;
int pin_minimap = 0;
int continent_map_boundaries = 1;

cont_overview_entry* cont_overview_maps = nullptr;
int cont_overview_count = 0;
continent_map_entry* continent_maps = nullptr;
int continent_map_count = 0;

// All zero until layout_map_view has run. The drawing and the pointer tests below read it, so the
// layout must be set before either is used.
map_view_rects map_view_layout = {0, 0, 0, 0, 0, 0, 0, 0};
float map_view_scale = 1.0f;
texture_handle map_picture = TEXTURE_NONE;
texture_handle continent_picture = TEXTURE_NONE;
// The continent whose picture continent_picture holds, -1 before the first; open_current_map_view
// compares against it to register a picture only on a change of continent.
int16_t shown_continent = -1;
texture_handle paper_texture = TEXTURE_NONE;
// While set, the local view shows this picture with the other map's marks, and the crosses for
// your position and the path destination are left out.
texture_handle other_map_picture = TEXTURE_NONE;

namespace {

// The sscanf widths below are written for this size: %255s plus the terminator fills 256 bytes.
// Change them together.
constexpr int LIST_LINE_SIZE = 256;
constexpr int MAP_LIST_GROWTH = 20;
constexpr int NO_MAP_COLOUR = 9;
constexpr int FULL_MARKS_COLOUR = 7;
constexpr int CONSOLE_CHANNEL = 3;
constexpr int MAP_POINTER = 7;
constexpr int FILTER_SHOWN_CHARS = 16;

int continent_map_capacity = 0;  // entries allocated, terminator included

void cut_comment(char* line) {
  if (char* hash = strchr(line, '#')) *hash = 0;
}

// Appends one continent with its own copies of both strings. When a copy fails the count stays as
// it was, so the half-filled slot is reused by the next call.
void add_continent(const char* name, const char* file) {
  auto* grown = static_cast<cont_overview_entry*>(
      realloc(cont_overview_maps, sizeof(cont_overview_entry) * static_cast<size_t>(cont_overview_count + 1)));
  if (!grown) {
    LOG_ERROR("Can't allocate memory for the continent list.");
    return;
  }
  // The old block may already be gone after a successful realloc, so the new pointer is stored
  // before the copies, which can still fail.
  cont_overview_maps = grown;
  cont_overview_entry& entry = cont_overview_maps[cont_overview_count];
  entry.name = strdup(name);
  entry.file = strdup(file);
  if (!entry.name || !entry.file) {
    free(entry.name);
    free(entry.file);
    return;
  }
  ++cont_overview_count;
}

// Keeps room for one more entry and the terminator.
bool reserve_map_entry() {
  // One slot is held back for the terminator: with 20 allocated, the list grows to 40 when the
  // count reaches 19.
  if (continent_map_count < continent_map_capacity - 1) return true;
  const int capacity = continent_map_capacity + MAP_LIST_GROWTH;
  auto* grown = static_cast<continent_map_entry*>(
      realloc(continent_maps, sizeof(continent_map_entry) * static_cast<size_t>(capacity)));
  if (!grown) {
    LOG_ERROR("Can't allocate memory for the map list.");
    return false;
  }
  continent_maps = grown;
  continent_map_capacity = capacity;
  return true;
}

// Without the list file two built-in continents are used. Indices follow the order of the lines,
// and the map list refers to continents by these indices.
void read_continent_list() {
  FILE* file = fopen_data_file("continfo.lst", "r");
  if (!file) {
    add_continent("Vallmere", "./maps/vallmere");
    add_continent("Ostrakand", "./maps/ostrakand");
    LOG_INFO("Using hardwired continent overview maps: %d", cont_overview_count);
    return;
  }
  char line[LIST_LINE_SIZE];
  while (fgets(line, sizeof(line), file)) {
    cut_comment(line);
    char name[LIST_LINE_SIZE], picture[LIST_LINE_SIZE], extra[LIST_LINE_SIZE];
    // Exactly two words are wanted; reading a third is what lets a line with too many be told
    // apart and skipped, as blank and comment-only lines are.
    if (sscanf(line, "%255s %255s %255s", name, picture, extra) == 2) add_continent(name, picture);
  }
  fclose(file);
  LOG_INFO("Using file defined continent overview maps: count %d", cont_overview_count);
}

// Case does not matter here, and the first of two equal names wins.
int find_continent(const char* name) {
  for (int i = 0; i < cont_overview_count; ++i)
    if (strcasecmp(cont_overview_maps[i].name, name) == 0) return i;
  return -1;
}

// Needs the continents read first, since a line naming an unknown continent is skipped. Without
// the file the list stays empty and an error is logged.
void read_map_list() {
  FILE* file = fopen_data_file("mapinfo.lst", "r");
  if (!file) {
    LOG_ERROR("%s: %s \"mapinfo.lst\": %s\n", error_str, file_str, strerror(errno));
    return;
  }
  char line[LIST_LINE_SIZE];
  while (fgets(line, sizeof(line), file)) {
    cut_comment(line);
    char continent[64], map_file[128], weather[11] = "";
    unsigned short x1, y1, x2, y2;
    const int fields = sscanf(line, "%63s %hu %hu %hu %hu %127s %10s", continent, &x1, &y1, &x2, &y2, map_file, weather);
    // Six fields are needed: continent, four corner numbers and the map file. The seventh, the
    // weather name, may be missing and then gives kind 0.
    if (fields <= 5) continue;
    const int c = find_continent(continent);
    if (c < 0 || !reserve_map_entry()) continue;
    // Taken after reserve_map_entry, because growing the list may move it and leave an older
    // reference dangling.
    continent_map_entry& entry = continent_maps[continent_map_count];
    entry.continent = static_cast<uint16_t>(c);
    entry.x1 = x1;
    entry.y1 = y1;
    entry.x2 = x2;
    entry.y2 = y2;
    entry.name = strdup(map_file);
    entry.weather_kind = fields >= 7 ? weather_type_from_name(weather) : 0;
    // An entry counts only once it has a name, so the searches can compare names without a null
    // test; a slot without one is overwritten by the next line.
    if (entry.name) ++continent_map_count;
  }
  fclose(file);
}

void free_lists() {
  for (int i = 0; i < cont_overview_count; ++i) {
    free(cont_overview_maps[i].name);
    free(cont_overview_maps[i].file);
  }
  free(cont_overview_maps);
  cont_overview_maps = nullptr;
  cont_overview_count = 0;
  for (int i = 0; i < continent_map_count; ++i) free(continent_maps[i].name);
  free(continent_maps);
  continent_maps = nullptr;
  continent_map_count = 0;
  continent_map_capacity = 0;
}

int square_width() { return map_view_layout.map_right - map_view_layout.map_left; }
int square_height() { return map_view_layout.map_bottom - map_view_layout.map_top; }
int inset_centre_x() { return (map_view_layout.inset_left + map_view_layout.inset_right) / 2; }
// The inset is laid out as a square, so this height also serves as its width.
int inset_size() { return map_view_layout.inset_bottom - map_view_layout.inset_top; }

// A cell of a map of w x h tiles to the view; the point is the middle of the cell.
void cell_to_view(int x, int y, int w, int h, int* sx, int* sy) {
  // A tile has 6 cells a side, and y counts up from the bottom edge. With w = 32 and W = 960, cell
  // 10 lies at 10 * 960 / 192 + 960 / 384 = 50 + 2 pixels from the left. The 64-bit sides keep the
  // products from overflowing. Callers must see to it that w and h are above 0, as both are
  // divisors.
  const int64_t W = square_width(), H = square_height();
  *sx = static_cast<int>(x * W / (6 * w) + map_view_layout.map_left + W / (12 * w));
  *sy = static_cast<int>(map_view_layout.map_bottom - y * H / (6 * h) - H / (12 * h));
}

bool mark_passes_filter(const char* text) {
  if (!mark_filter_active) return true;
  // An empty mark text never holds the filter text, not even an empty one.
  const size_t length = strnlen(text, MAP_MARK_TEXT_SIZE);
  return length > 0 && find_substring_nocase(text, length, mark_filter_text, strlen(mark_filter_text)) != nullptr;
}

// Half the arm of a cross: 7 pixels at mark text size and UI scale 1.
float cross_arm() { return 7.0f * map_view_scale * font_category_scale[FONT_CATEGORY_UI_MIRROR]; }

// Uses the colour and line width set by the caller. Texturing is switched off for the plain lines
// and on again afterwards, because the text drawn next needs it.
void draw_cross(int x, int y) {
  const float k = cross_arm();
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINES);
  glVertex2f(x - k, y - k);
  glVertex2f(x + k, y + k);
  glVertex2f(x + k, y - k);
  glVertex2f(x - k, y + k);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

void draw_label(int x, int y, const char* text) {
  render_text(x, y, text, strlen(text), FONT_CATEGORY_UI, TEXT_OPTION_HALIGN, 1, TEXT_OPTION_SCALE,
              static_cast<double>(map_view_scale), TEXT_OPTION_LIST_END);
}

// Takes a length so that a mark's text can be drawn without relying on a terminator. The font
// category is the one cross_arm scales by, so cross and text grow together.
void draw_mark_text(int x, int y, const char* text, size_t length) {
  render_text(x, y, text, length, FONT_CATEGORY_UI_MIRROR, TEXT_OPTION_SCALE, static_cast<double>(map_view_scale),
              TEXT_OPTION_LIST_END);
}

void textured_quad(texture_handle texture, int x1, int y1, int x2, int y2) {
  // A picture that was never registered is left out rather than logged every frame.
  if (texture == TEXTURE_NONE) return;
  bind_texture_handle(texture);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2i(x1, y1);
  glTexCoord2f(1, 0);
  glVertex2i(x2, y1);
  glTexCoord2f(1, 1);
  glVertex2i(x2, y2);
  glTexCoord2f(0, 1);
  glVertex2i(x1, y2);
  glEnd();
}

// Places a map's rectangle from continent units into the big square. Continent y runs upwards, so
// y2 gives the top edge on screen and y1 the bottom. Colour and the disabled texturing are the
// caller's business.
void outline(const continent_map_entry& m) {
  const int64_t W = square_width(), H = square_height();
  const int left = static_cast<int>(m.x1 * W / CONTINENT_UNITS + map_view_layout.map_left);
  const int right = static_cast<int>(m.x2 * W / CONTINENT_UNITS + map_view_layout.map_left);
  const int top = static_cast<int>(map_view_layout.map_bottom - m.y2 * H / CONTINENT_UNITS);
  const int bottom = static_cast<int>(map_view_layout.map_bottom - m.y1 * H / CONTINENT_UNITS);
  glBegin(GL_LINE_LOOP);
  glVertex2i(left, top);
  glVertex2i(right, top);
  glVertex2i(right, bottom);
  glVertex2i(left, bottom);
  glEnd();
}

// The current map's entry in the map list, or null when it is not listed.
const continent_map_entry* current_map_entry() {
  if (current_map_index < 0 || current_map_index >= continent_map_count) return nullptr;
  return &continent_maps[current_map_index];
}

// Draws the maps of the current continent in grey and the one under the pointer last, so that a
// border shared with a neighbour shows the highlight. Nothing is drawn when the current map is not
// listed.
void draw_map_outlines(int inset_hovered) {
  const continent_map_entry* current = current_map_entry();
  if (!current) return;
  // While the pointer is on the inset no map counts as hovered, and the whole continent is drawn
  // in grey.
  const int hovered_index = inset_hovered ? -1 : continent_map_at(mouse_x, mouse_y);
  const continent_map_entry* hovered = hovered_index >= 0 ? &continent_maps[hovered_index] : nullptr;
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.267f, 0.267f, 0.267f);
  for (int i = 0; i < continent_map_count; ++i) {
    const continent_map_entry& m = continent_maps[i];
    if (m.continent != current->continent || &m == hovered) continue;
    outline(m);
  }
  if (hovered) {
    // The brightness swings between 0.8 and 1.0, one full swing taking about 628 ms (2 pi times
    // 100).
    const float blink = sinf(static_cast<float>(loop_time_ms) / -100.0f) / 10.0f + 0.9f;
    glColor3f(blink, blink, blink);
    outline(*hovered);
  }
  glEnable(GL_TEXTURE_2D);
}

// Where a cell of the current map lies in the view: by the cell mapping in the local view,
// by the map's rectangle in the continent view ((0, 0) when the map is not listed).
void current_map_point(int local_view, int x, int y, int* sx, int* sy) {
  if (local_view) {
    cell_to_view(x, y, map_width, map_height, sx, sy);
    return;
  }
  const continent_map_entry* m = current_map_entry();
  if (!m) {
    *sx = *sy = 0;
    return;
  }
  // Continent units per tile, divided by 6 below for a cell. With x1 = 100, x2 = 164 and a map 32
  // tiles wide, kx is 2 and cell 96 of 192 falls at 100 + 96 * 2 / 6 = 132, halfway across the
  // rectangle. The map size must not be 0.
  const float kx = static_cast<float>(m->x2 - m->x1) / static_cast<float>(map_width);
  const float ky = static_cast<float>(m->y2 - m->y1) / static_cast<float>(map_height);
  const float W = static_cast<float>(square_width()), H = static_cast<float>(square_height());
  *sx = static_cast<int>((m->x1 + x * kx / 6.0f) * W / CONTINENT_UNITS + map_view_layout.map_left);
  *sy = static_cast<int>(map_view_layout.map_bottom - (m->y1 + ky * y / 6.0f) * H / CONTINENT_UNITS);
}

// Writes the texts beside the map, centred on the inset's column and measured up from the square's
// bottom edge. The two filter lines sit one line height apart: with q = 200 and line = 20 they
// start 110 and 90 pixels above that edge.
void draw_local_labels() {
  const int line = font_line_height(FONT_CATEGORY_UI, map_view_scale);
  const int centre = inset_centre_x();
  const int q = inset_size();
  char key[64];
  char text[160];
  glColor3f(1.0f, 1.0f, 0.0f);
  snprintf(text, sizeof(text), "%s %s", w_minimap_str, key_binding_to_text(key, sizeof(key), get_key_value("#K_MINIMAP")));
  draw_label(centre, map_view_layout.map_bottom - static_cast<int>(1.1f * line), text);

  draw_label(centre, map_view_layout.map_bottom + (q - line) / 2 - q, l_mark_filter_str);
  const char* under;
  if (mark_filter_active) {
    const size_t length = strlen(mark_filter_text);
    // While a filter is being typed its tail is shown, so the newest characters stay in view: a
    // text of 20 characters starts at offset 4. An empty one shows as an underscore.
    under = length == 0 ? "_" : length > FILTER_SHOWN_CHARS ? mark_filter_text + length - FILTER_SHOWN_CHARS
                                                            : mark_filter_text;
  } else {
    // The key buffer can be used again, since the first label has been drawn by now.
    under = key_binding_to_text(key, sizeof(key), get_key_value("#K_MARKFILTER"));
  }
  draw_label(centre, map_view_layout.map_bottom - q + (q + line) / 2, under);
}

// Shows the mark that begin_map_mark_at_cursor started, with the text typed so far beside its
// cross. The size test protects the divisions in cell_to_view.
void draw_pending_mark() {
  if (!pending_mark_active || map_width <= 0 || map_height <= 0) return;
  int x, y;
  cell_to_view(pending_mark_x, pending_mark_y, map_width, map_height, &x, &y);
  glColor3f(1.0f, 1.0f, 0.0f);
  draw_cross(x, y);
  if (input_text_line.text && input_text_line.length > 0) draw_mark_text(x, y, input_text_line.text, input_text_line.length);
}

}  // namespace

void load_continent_map_lists() {
  // Dropping the earlier lists first lets this be called again without leaking them or doubling
  // the entries.
  free_lists();
  continent_map_capacity = MAP_LIST_GROWTH;
  continent_maps =
      static_cast<continent_map_entry*>(calloc(static_cast<size_t>(continent_map_capacity), sizeof(continent_map_entry)));
  if (!continent_maps) {
    LOG_ERROR("Can't allocate memory for the map list.");
    continent_map_capacity = 0;
    return;
  }
  // The continents come first because read_map_list turns their names into indices.
  read_continent_list();
  read_map_list();
  // The slot is there even for a full list, as reserve_map_entry keeps one free. The zeroed entry
  // has a null name, which marks the end.
  continent_maps[continent_map_count] = continent_map_entry{};
}

// Frees the same lists as free_lists, logging before each step. Pointers and counts end up at
// zero, so a second call does no harm and lookups then find nothing.
void cleanup_mapinfo() {
  LOG_INFO("cont_overview_maps[]");
  for (int i = 0; i < cont_overview_count; ++i) {
    free(cont_overview_maps[i].name);
    free(cont_overview_maps[i].file);
    cont_overview_maps[i].name = cont_overview_maps[i].file = nullptr;
  }
  LOG_INFO("cont_overview_maps");
  free(cont_overview_maps);
  cont_overview_maps = nullptr;
  cont_overview_count = 0;
  LOG_INFO("continent_maps[]");
  for (int i = 0; i < continent_map_count; ++i) {
    free(continent_maps[i].name);
    continent_maps[i].name = nullptr;
  }
  LOG_INFO("continent_maps");
  free(continent_maps);
  continent_maps = nullptr;
  continent_map_count = 0;
  continent_map_capacity = 0;
}

// Unlike continent names, file names must match in case and in full. The result is an index into
// continent_maps, or -1 for no match, a null name or no list.
int find_map_index_by_file(const char* file_name) {
  if (!file_name || !continent_maps) return -1;
  for (int i = 0; i < continent_map_count; ++i)
    if (strcmp(continent_maps[i].name, file_name) == 0) return i;
  return -1;
}

void layout_map_view() {
  map_view_scale = get_ui_scale();
  const int aw = window_width - hud_strip_width;
  const int ah = window_height - hud_strip_height;
  // The inset is a quarter of the square's side and stands to its left, so the pair is 5/4 of the
  // side wide and the side can be at most 4/5 of the area. For an area of 1000 x 900 the side is
  // 800, left is 0 and top is 50: the inset spans x 0 to 200 and the map 200 to 1000.
  const int by_width = aw * 4 / 5;
  const int size = by_width < ah ? by_width : ah;
  const int left = (aw - size * 5 / 4) / 2;
  const int top = (ah - size) / 2;
  map_view_rects& v = map_view_layout;
  v.inset_left = left;
  v.inset_right = left + size / 4;
  v.inset_top = top;
  v.inset_bottom = top + size / 4;
  v.map_left = left + size / 4;
  v.map_right = left + size / 4 + size;
  v.map_top = top;
  v.map_bottom = top + size;
}

// Prepares the pictures, pointer and layout for the current map and returns 1. Without a picture
// for it, or with an empty map list, it prints a console line and returns 0, leaving pointer and
// layout alone.
int open_current_map_view() {
  char found[1024];
  bool have_picture = false;
  if (continent_map_count > 0) {
    texture_handle picture = TEXTURE_NONE;
    if (resolve_image_file_name(current_map_file_name, found, sizeof(found)))
      picture = register_texture(found, TEXTURE_PICTURE);
    // Stored even when nothing was found, so the picture of the previous map does not stay behind.
    map_picture = picture;
    have_picture = picture != TEXTURE_NONE;
  }
  if (!have_picture) {
    add_coloured_text_line(NO_MAP_COLOUR, CONSOLE_CHANNEL, nobmpmap_str, -1);
    return 0;
  }
  if (const continent_map_entry* m = current_map_entry()) {
    const int c = m->continent;
    // Registers the picture only when the continent changes. A map that is not listed skips this
    // step and keeps the continent picture of the last listed one.
    if (c != shown_continent && c < cont_overview_count) {
      continent_picture = register_texture(cont_overview_maps[c].file, TEXTURE_PICTURE);
      shown_continent = static_cast<int16_t>(c);
    }
  }
  if (current_cursor != MAP_POINTER) select_mouse_cursor(MAP_POINTER);
  layout_map_view();
  return 1;
}

// Draws the view over the 3D area. With local_view set the map fills the big square and the
// continent the inset; otherwise they change places. The matrices are pushed here and popped at
// the end, so an early return in between would unbalance the stacks.
void draw_map_view(int local_view, int inset_hovered) {
  const map_view_rects& v = map_view_layout;
  texture_handle continent = continent_picture;
  // Plain paper stands in for a missing continent picture and is registered on first need.
  if (continent == TEXTURE_NONE) {
    if (paper_texture == TEXTURE_NONE) paper_texture = register_texture("./textures/paper1", TEXTURE_UI);
    continent = paper_texture;
  }
  const bool other_map = other_map_picture != TEXTURE_NONE;
  const texture_handle big = local_view ? (other_map ? other_map_picture : map_picture) : continent;
  const texture_handle inset = local_view ? continent : map_picture;

  const int area_width = window_width - hud_x;
  const int area_height = window_height - hud_y;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // OpenGL counts the viewport from the bottom left, so hud_y lifts the view above the bottom
  // strip.
  glViewport(0, hud_y, area_width, area_height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel, and passing the height as the bottom edge puts the origin at the top
  // left, as the layout and the pointer position expect.
  glOrtho(0, area_width, area_height, 0, -250, 250);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glLineWidth(get_ui_scale());

  // The pictures do not cover the whole area, so a black ground hides what was drawn there before.
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.0f, 0.0f, 0.0f);
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(area_width, 0);
  glVertex2i(area_width, area_height);
  glVertex2i(0, area_height);
  glEnd();
  glEnable(GL_TEXTURE_2D);

  glColor3f(1.0f, 1.0f, 1.0f);
  textured_quad(big, v.map_left, v.map_top, v.map_right, v.map_bottom);
  // The inset is dimmed until the pointer is on it.
  const float inset_alpha = inset_hovered ? 1.0f : 0.7f;
  glColor4f(inset_alpha, inset_alpha, inset_alpha, inset_alpha);
  glEnable(GL_ALPHA_TEST);
  textured_quad(inset, v.inset_left, v.inset_top, v.inset_right, v.inset_bottom);
  glDisable(GL_ALPHA_TEST);
  glColor3f(1.0f, 1.0f, 1.0f);
  // The legend has the inset's width and twice its height. Together they fill three quarters of
  // the column, and the labels go into the last quarter.
  textured_quad(legend_texture, v.inset_left, v.inset_bottom, v.inset_right, v.inset_bottom + 2 * inset_size());

  if (local_view) {
    draw_local_labels();
    draw_pending_mark();
    if (other_map) {
      draw_map_marks(other_map_marks, other_map_mark_count, other_map_width, other_map_height);
      draw_cursor_cell(other_map_width, other_map_height);
    } else {
      draw_map_marks(map_marks, map_mark_count, map_width, map_height);
      draw_cursor_cell(map_width, map_height);
    }
  }

  // Both cross positions below divide by the map size, so nothing is placed while no map is
  // loaded.
  const bool have_map = map_width > 0 && map_height > 0;
  if (path_destination.set && !other_map && have_map) {
    int x, y;
    current_map_point(local_view, path_destination.x, path_destination.y, &x, &y);
    glColor3f(1.0f, 0.0f, 0.0f);
    draw_cross(x, y);
  }
  int your_x, your_y;
  // In the continent view your cross is left out on a map flagged as a dungeon; the local view
  // shows it there too.
  if (!other_map && have_map && read_your_tile_position(&your_x, &your_y) && (local_view || !map_is_dungeon)) {
    int x, y;
    current_map_point(local_view, your_x, your_y, &x, &y);
    glColor3f(0.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
    glEnable(GL_LINE_SMOOTH);
    draw_cross(x, y);
    glDisable(GL_LINE_SMOOTH);
    // The outlines drawn next use the scaled width, so the wider line of your cross must not carry
    // over.
    glLineWidth(get_ui_scale());
  }

  if (!local_view && continent_map_boundaries && continent != paper_texture) draw_map_outlines(inset_hovered);

  // Puts back the state that the drawing outside this view works with. The settings are written
  // outright and not restored from saved values, so a state changed above needs its counterpart
  // here.
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  glLineWidth(1.0f);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

void draw_map_marks(const map_mark* marks, int count, int width, int height) {
  if (!marks || width <= 0 || height <= 0) return;
  // The caller's count may not lead past the mark array.
  if (count > MAP_MARK_SLOTS) count = MAP_MARK_SLOTS;
  for (int i = 0; i < count; ++i) {
    const map_mark& m = marks[i];
    // A negative x marks a deleted slot, as delete_nearest_map_mark leaves it.
    if (m.x < 0 || !mark_passes_filter(m.text)) continue;
    int x, y;
    cell_to_view(m.x, m.y, width, height, &x, &y);
    // Server marks share one fixed blue, whatever colour they carry.
    if (m.server_side)
      glColor3f(0.33f, 0.6f, 1.0f);
    else
      glColor3f(m.r / 255.0f, m.g / 255.0f, m.b / 255.0f);
    draw_cross(x, y);
    draw_mark_text(x, y, m.text, strnlen(m.text, MAP_MARK_TEXT_SIZE));
  }
}

// Shows the cell under the pointer in the column below the legend, and nothing when the pointer is
// off the map. The size is passed in because the map on view may be another than the current one.
void draw_cursor_cell(int width, int height) {
  int cx, cy;
  if (!map_window_point_to_cell_sized(mouse_x, mouse_y, &cx, &cy, width, height)) return;
  const int line = font_line_height(FONT_CATEGORY_UI, map_view_scale);
  const int y = map_view_layout.map_bottom - inset_size() + static_cast<int>(0.1f * line);
  char cell[32];
  snprintf(cell, sizeof(cell), "%d,%d", cx, cy);
  glColor3f(1.0f, 1.0f, 0.0f);
  draw_label(inset_centre_x(), y, l_cursor_coords_str);
  draw_label(inset_centre_x(), y + static_cast<int>(1.1f * line), cell);
}

int continent_map_at(int x, int y) {
  const continent_map_entry* current = current_map_entry();
  const int W = square_width(), H = square_height();
  // The sides are 0 before the first layout, and both divide below.
  if (!current || W <= 0 || H <= 0) return -1;
  // The reverse of the mapping in outline: with the pointer 400 pixels into a square 800 wide, cx
  // is half of CONTINENT_UNITS. The row is flipped because continent y runs upwards.
  const int cx = (x - map_view_layout.map_left) * CONTINENT_UNITS / W;
  const int cy = CONTINENT_UNITS - (y - map_view_layout.map_top) * CONTINENT_UNITS / H;
  for (int i = 0; i < continent_map_count; ++i) {
    const continent_map_entry& m = continent_maps[i];
    // Edges belong to no map, so neighbours sharing a border do not both claim a point on it.
    // Where rectangles overlap, the first in the list wins.
    if (m.continent == current->continent && m.x1 < cx && cx < m.x2 && m.y1 < cy && cy < m.y2) return i;
  }
  return -1;
}

// Adds a user mark at a cell and saves the marks. It returns 0 for a cell off the map or a full
// list, and just the full list is reported on the console.
int add_map_mark_at(int x, int y, const char* text) {
  // A map 32 tiles wide takes x from 0 to 191. With no map loaded the size is 0 and every cell is
  // refused.
  if (x < 0 || y < 0 || x >= 6 * map_width || y >= 6 * map_height) return 0;
  if (map_mark_count >= MAX_USER_MAP_MARKS) {
    add_coloured_text_line(FULL_MARKS_COLOUR, CONSOLE_CHANNEL, mapmarks_str, -1);
    return 0;
  }
  map_mark& m = map_marks[map_mark_count];
  memset(&m, 0, sizeof(m));
  m.x = x;
  m.y = y;
  strcpy_capped(m.text, text ? text : "", sizeof(m.text));
  // The marks' file holds one mark a line.
  m.text[strcspn(m.text, "\r\n")] = 0;
  // Comes after the cut at the line end, which can leave blanks as the last characters.
  strip_trailing_blanks(m.text);
  m.server_side = 0;
  m.server_id = -1;
  m.r = mark_colour.r;
  m.g = mark_colour.g;
  m.b = mark_colour.b;
  // Counted before the write, so that the list being saved includes the new mark.
  ++map_mark_count;
  write_map_marks_file();
  return 1;
}

int add_map_mark_here(const char* text) {
  int x, y;
  if (!read_your_tile_position(&x, &y)) return 0;
  return add_map_mark_at(x, y, text);
}

// Only notes the cell; the mark is not added to the list here. With the pointer off the map an
// earlier pending mark stays as it is.
void begin_map_mark_at_cursor() {
  int x, y;
  if (!map_window_point_to_cell(mouse_x, mouse_y, &x, &y)) return;
  pending_mark_x = x;
  pending_mark_y = y;
  pending_mark_active = 1;
}

// Deletes the mark nearest to the pointer, if one is close enough, in the current map's own mark
// list. The work is done in cells, with cy counted down from the top edge.
void delete_nearest_map_mark() {
  const map_view_rects& v = map_view_layout;
  const int64_t W = square_width(), H = square_height();
  if (mouse_x < v.map_left || mouse_x > v.map_right || mouse_y < v.map_top || mouse_y > v.map_bottom) return;
  if (W <= 0 || H <= 0 || map_width <= 0 || map_height <= 0) return;
  const int64_t cells_x = 6ll * map_width, cells_y = 6ll * map_height;
  const int64_t cx = (mouse_x - v.map_left) * cells_x / W;
  const int64_t cy = (mouse_y - v.map_top) * cells_y / H;
  if (map_mark_count > 0) {
    // A squared distance in cells, set from the size of the square: at 800 x 800 it is 800 * 80 /
    // 10 = 6400, so marks up to 80 cells away can be hit.
    int64_t threshold = H * (W / 10) / 10;
    int candidate = -1;
    const int count = map_mark_count < MAP_MARK_SLOTS ? map_mark_count : MAP_MARK_SLOTS;
    for (int i = 0; i < count; ++i) {
      const map_mark& m = map_marks[i];
      // Marks hidden by the filter are passed over, so a click cannot delete one that is not on
      // view.
      if (m.x < 0 || !mark_passes_filter(m.text)) continue;
      // With 192 rows and the pointer in the top row, cy is 0 and a mark at y = 191 gives dy = 191
      // + 0 - 192 + 1 = 0.
      const int64_t dx = m.x - cx;
      // The view's top edge is the map's far edge: screen rows count cells down from 6h - 1.
      const int64_t dy = m.y + cy - cells_y + 1;
      const int64_t d = dx * dx + dy * dy;
      // The limit shrinks to the best distance so far. The equal case is let in, so of two marks
      // equally near the later one is taken.
      if (d <= threshold) {
        candidate = i;
        if (d < threshold) threshold = d;
      }
    }
    if (candidate >= 0) {
      map_mark& m = map_marks[candidate];
      // The slot is emptied in place and the count kept, so the other marks do not move during
      // this pass.
      m.x = m.y = -1;
      // A server mark is also held in a table under its server id and in a file of its own; both
      // are brought up to date with the deletion.
      if (m.server_side) {
        if (server_marks) hash_table_remove(server_marks, static_cast<uint32_t>(m.server_id));
        write_server_marks_file();
      }
    }
  }
  // The save must come before the reload, or the deleted mark could return from the old file. Both
  // run even when no mark was near enough.
  write_map_marks_file();
  reload_map_marks();
}

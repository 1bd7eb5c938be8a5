// The quick-spells bar: the table of quick spells (slot 0 the magic window's current spell,
// 1-12 the bar), its per-character file in JSON or whole 92-byte records, adding, moving and
// removing spells, the window's place and flags, drawing, clicks, hovers, the context menu and
// the spell keys.
//
// Invariants: every table entry is owned by the table (calloc'd, freed when removed); the
// window's WF_BOTTOM_LAYER flag is set exactly while the bar is not movable (or not
// relocatable), and the drawing order's sign follows it; `movable` is 0 while
// `relocate_quickspells` is off. The table is written only after it was loaded.
//
// Main thread only.
#include "hud/quickspells.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/client_state.h"
#include "config/ini_file.h"
#include "config/json_stores.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/spells.h"

namespace {
constexpr int VERTICAL = 1;
constexpr int HORIZONTAL = 2;
// Per run.
int direction = VERTICAL;
// An int rather than a bool because the context menu binds its address as a 0/1 flag and flips it
// directly.
int movable = 0;
}  // namespace

int quickspells_direction() { return direction; }
int quickspells_movable() { return movable; }

void save_quickspells_options(const char* section) {
  client_state_write_bool(section, "vertical", direction == VERTICAL);
  client_state_write_bool(section, "movable", movable);
}

void load_quickspells_options(const char* section) {
  direction = client_state_read_bool(section, "vertical", direction == VERTICAL) ? VERTICAL : HORIZONTAL;
  // With the option off the stored key is not read at all, so `relocate_quickspells` must have its
  // value before this runs.
  movable = relocate_quickspells ? client_state_read_bool(section, "movable", movable) : 0;
}

// A vertical, movable bar gives flags 3; with the window at x 100, y 64 the position word is 64 x
// 65536 + 100 = 4194404.
void get_quickspells_packed_options(uint32_t* flags, uint32_t* position) {
  *flags = static_cast<uint32_t>(direction == VERTICAL) | static_cast<uint32_t>(movable != 0) << 1;
  int x = 0, y = 0;
  mwin_get_pos(MW_QUICKSPELLS, &x, &y);
  *position = static_cast<uint32_t>(y & 0xFFFF) << 16 | static_cast<uint32_t>(x & 0xFFFF);
}

void set_quickspells_packed_options(uint32_t flags, uint32_t position) {
  // The position word is dropped here as well: lay_out puts a bar that is not relocatable at its
  // default place.
  if (!relocate_quickspells) {
    direction = VERTICAL;
    movable = 0;
    return;
  }
  direction = (flags & 1) ? VERTICAL : HORIZONTAL;
  movable = (flags >> 1) & 1;
  mwin_set_pos(MW_QUICKSPELLS, static_cast<int>(position & 0xFFFF), static_cast<int>(position >> 16));
}


void (*quickspells_sound)(const char* name) = play_named_sound;

quickspell_entry* quickspells[QUICKSPELL_SLOTS] = {};

namespace {

// Sizes at scale 1.
constexpr float ICON_SIZE = 20.0f;
// Thickness is measured across the bar and cell size along it; the icon is centred in both.
constexpr float THICKNESS = 26.0f;
constexpr float CELL_SIZE = 30.0f;
constexpr float DEFAULT_X_INSET = 4.0f;
// Where a relocatable bar that a resize left off the screen comes back.
constexpr int RETURN_X = 100, RETURN_Y = 100;
// Fragments whose alpha is not above this are discarded before blending.
constexpr float ALPHA_TEST_REF = 0.2f;
constexpr float ICON_ALPHA = 0.6f;
constexpr int NAME_MARGIN = 80;
// Click flags carry the SDL modifier bits beside the CLICK_FLAG_ bits, so click_bar tests both in
// one word.
constexpr int SHIFT_BITS = KMOD_SHIFT;
constexpr int CTRL_BITS = KMOD_CTRL;
constexpr int RECORD_SIZE = static_cast<int>(sizeof(quickspell_entry));
// The longest record file that can mean anything: the count byte and 255 records.
constexpr size_t RECORD_FILE_MAX = 1 + 255 * sizeof(quickspell_entry);

// Line numbers as menu_chosen receives them, so they must match the order of lines in
// cm_quickspell_menu_str. 3 and 7 have no case and end in the default, which returns 0.
enum menu_line : int {
  LINE_MOVE_UP = 0,
  LINE_MOVE_DOWN = 1,
  LINE_REMOVE = 2,
  LINE_RELOCATABLE = 4,
  LINE_MOVABLE = 5,
  LINE_ROTATE = 6,
  LINE_RESET = 8,
};

// Per character: whether the table was loaded. Per run: the menu, the layout numbers and the
// hovered slot (cleared after each draw).
int loaded = 0;
int64_t bar_menu = -1;
// The sizes at scale 1 stand in until a window is laid out. The cell size must not be zero, since
// quickspells_slot_at divides by it, and 0 cells shown makes every point miss.
quickspells_metrics metrics{20, 26, 30, 0, 64, 0};
int hovered_slot = -1;

// Index i holds the key of slot i + 1.
const key_binding* const SPELL_KEYS[QUICKSPELLS_MAX] = {&K_SPELL1, &K_SPELL2, &K_SPELL3,  &K_SPELL4,
                                                        &K_SPELL5, &K_SPELL6, &K_SPELL7,  &K_SPELL8,
                                                        &K_SPELL9, &K_SPELL10, &K_SPELL11, &K_SPELL12};

// Declared early because bar_window recognises the bar by this draw handler.
int draw_bar(ui_window* win);

// The bar's window, or null; a recorded id that another window took since (the bar was
// destroyed with all windows) does not count.
ui_window* bar_window() {
  ui_window* win = win_get(mwin_get_id(MW_QUICKSPELLS));
  return win && win_get_handler(win, WHK_DRAW) == reinterpret_cast<win_handler>(draw_bar) ? win : nullptr;
}
// Halves round away from zero: a thickness of 26 at scale 1.25 is 32.5 and becomes 33.
int nearest(float value) { return static_cast<int>(std::lround(value)); }
bool vertical() { return direction == VERTICAL; }
// The clamp keeps an option value outside 1 to 12 from indexing past the table or the key list.
int wanted_slots() { return std::clamp(num_quickspell_slots, 1, QUICKSPELLS_MAX); }
// Accepts any int, including the -1 of a missed hit test, and refuses slot 0, which is not part of
// the bar.
bool named(int slot) { return slot > 0 && slot < QUICKSPELL_SLOTS && quickspells[slot] && quickspells[slot]->name[0]; }

// Zeroed memory matters: a first message byte of 0 means the entry has no spell message. Returns
// null when memory runs out, so callers check.
quickspell_entry* new_entry() { return static_cast<quickspell_entry*>(calloc(1, sizeof(quickspell_entry))); }

void free_slot(int slot) {
  free(quickspells[slot]);
  quickspells[slot] = nullptr;
}

// ---- files ----

void json_path(char* out, size_t size) {
  // The directory is joined without a separator, so server_config_dir() has to end in one.
  snprintf_capped(out, size, "%sspells_%s.json", server_config_dir(), get_login_name_lower());
}
void record_file_name(char* out, size_t size) { snprintf_capped(out, size, "spells_%s.dat", get_login_name_lower()); }

// Takes ownership of the entry. A null entry uses up no slot, so the spells after it close up, and
// an entry beyond the last slot is freed.
void place_in_next_slot(int* next, quickspell_entry* entry) {
  if (!entry) return;
  if (*next >= QUICKSPELL_SLOTS) {
    free(entry);
    return;
  }
  quickspells[(*next)++] = entry;
}

// Starts at 1: loading the bar must not drop the magic window's current spell in slot 0.
void clear_bar_slots() {
  for (int i = 1; i < QUICKSPELL_SLOTS; ++i) free_slot(i);
}

// The bar is cleared only once the read has succeeded. False leaves it untouched and lets
// load_quickspells try the record file; a list of no ids counts as success and empties the bar.
bool load_json() {
  char path[1024];
  json_path(path, sizeof(path));
  int ids[QUICKSPELLS_MAX];
  const int n = json_quickspells_read(path, ids, QUICKSPELLS_MAX);
  if (n < 0) return false;
  clear_bar_slots();
  int next = 1;
  for (int i = 0; i < n; ++i)
    if (ids[i] >= 0) place_in_next_slot(&next, make_quickspell_entry(ids[i]));
  return true;
}

void load_records() {
  char name[256];
  record_file_name(name, sizeof(name));
  // A character without a saved file is a normal case, so it ends here without an error line.
  if (exists_in_config_dir(name) != 1) return;
  char path[1280];
  // The full path is for the log lines; the file is opened by its bare name.
  snprintf_capped(path, sizeof(path), "%s%s", server_config_dir(), name);
  FILE* file = fopen_in_config_dir(name, "rb");
  if (!file) {
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, path, strerror(errno));
    return;
  }
  // The file is small (at most 1 + 255 x 92 bytes are ever looked at); read it whole and
  // take the records through the bounds-checked reader.
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got;
  // The limit is 1 + 255 x 92 = 23461 bytes but is tested per chunk, so with full chunks the
  // buffer can reach six of them, 24576 bytes. A chunk read after that is dropped.
  while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() < RECORD_FILE_MAX)
    bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  read_quickspell_records(bytes.data(), bytes.size(), path);
}

// Counts from slot 1 up to the first empty slot. Loading, adding and removing fill the bar without
// gaps, and both writers rely on the first n slots being non-null.
int filled_count() {
  int n = 0;
  while (n + 1 < QUICKSPELL_SLOTS && quickspells[n + 1]) ++n;
  return n;
}

void write_json(int n) {
  char path[1024];
  json_path(path, sizeof(path));
  uint16_t ids[QUICKSPELLS_MAX];
  for (int i = 0; i < n; ++i) ids[i] = quickspells[i + 1]->spell_id;
  if (json_quickspells_write(path, ids, static_cast<size_t>(n)) < 0)
    LOG_ERROR("%s: %s \"%s\"\n", error_str, file_str, path);
}

void write_records(int n) {
  char name[256];
  record_file_name(name, sizeof(name));
  char path[1280];
  snprintf_capped(path, sizeof(path), "%s%s", server_config_dir(), name);
  FILE* file = fopen_in_config_dir(name, "wb");
  if (!file) {
    LOG_ERROR("%s: %s \"%s\"\n", error_str, file_str, path);
    return;
  }
  ENTER_DEBUG_MARK("save spells");
  if (current_log_level() > 2) LOG_DEBUG("Writing %d spells to file '%s'", n, path);
  // The count byte includes slot 0, although that slot is not written: three spells give the byte
  // 4 and a file of 1 + 3 x 92 = 277 bytes. read_quickspell_records takes the one off again.
  bool ok = fputc(n + 1, file) != EOF;
  for (int i = 1; ok && i <= n; ++i) {
    if (fwrite(quickspells[i], RECORD_SIZE, 1, file) != 1) {
      LOG_ERROR("Failed writing spell '%s' to file '%s'", quickspells[i]->name, path);
      // Ends the loop through its condition instead of returning, so the debug mark is still left
      // and the file closed.
      ok = false;
    } else if (current_log_level() > 2) {
      LOG_DEBUG("Wrote spell '%s' to file '%s'", quickspells[i]->name, path);
    }
  }
  LEAVE_DEBUG_MARK("save spells");
  fclose(file);
}

// ---- the window ----

void apply_flags(ui_window* win) {
  // Enforced here so that each path that changes the option and then applies the flags restores
  // the rule that a fixed bar is not movable.
  if (!relocate_quickspells) movable = 0;
  win->flags &= ~(WF_TITLE | WF_MOVABLE | WF_BOTTOM_LAYER | WF_BACKGROUND | WF_BORDER);
  win->flags |= WF_CLICK_THROUGH | WF_UI_SCALED;
  if (relocate_quickspells && movable)
    win->flags |= WF_TITLE | WF_MOVABLE;
  else
    win->flags |= WF_BOTTOM_LAYER;
  // Has to come after the flags are final, because the drawing order is taken from the layer flag.
  win_follow_layer_flag(win);
}

// Fills in everything but the number of cells shown, which update_shown_count decides. Each size
// is at least 1, so a tiny scale cannot lead to a division by zero.
void compute_metrics(const ui_window* win) {
  const float s = win ? win->scale : 1.0f;
  metrics.icon_size = std::max(1, nearest(ICON_SIZE * s));
  metrics.thickness = std::max(1, nearest(THICKNESS * s));
  metrics.cell_size = std::max(1, nearest(CELL_SIZE * s));
  // In a window 1024 wide with a HUD strip of 64, scale 1 gives 1024 + 4 - 64 = 964.
  metrics.default_x = window_width + nearest(DEFAULT_X_INSET * s) - hud_default_width();
  metrics.default_y = hud_default_width();
}

void resize_for_count(ui_window* win) {
  // One pixel more than the cells: five cells of 30 make 151.
  const int length = metrics.cell_size * metrics.shown + 1;
  if (vertical())
    win_resize(win->id, metrics.thickness, length);
  else
    win_resize(win->id, length, metrics.thickness);
}

// A movable or horizontal bar counts as away even when it stands exactly on the default point.
bool away_from_default(const ui_window* win) {
  return movable || !vertical() || win->x != metrics.default_x || win->y != metrics.default_y;
}

// The bar reaches to the highest named slot, limited by the option and, in the default place, by
// the room above the misc window. With a window height of 480, y 64, a misc window of 150 and
// cells of 30, the room is (480 - 64 - 150 - 1) / 30 = 8 cells. At least one cell of room is
// assumed, but a bar without named spells still shows 0.
void update_shown_count(ui_window* win) {
  compute_metrics(win);
  int room;
  if (relocate_quickspells && away_from_default(win))
    room = wanted_slots();
  else
    room = (window_height - win->y - misc_window_height() - 1) / metrics.cell_size;
  int highest = 0;
  for (int i = 1; i < QUICKSPELL_SLOTS; ++i)
    if (named(i)) highest = i;
  const int count = std::min({highest, wanted_slots(), std::max(1, room)});
  // This runs on each draw, so the window is resized only when the count changes.
  if (count == metrics.shown) return;
  metrics.shown = count;
  resize_for_count(win);
}

// A null window is allowed: the scale, direction and options are then reset and nothing is moved.
void reset_to_default_place(ui_window* win) {
  limit_scale_to_option_default(mwin_scale_ptr(MW_QUICKSPELLS));
  direction = VERTICAL;
  movable = 0;
  if (relocate_quickspells) {
    // Marked for saving only when the value really changes; lay_out comes through here on each
    // layout of a fixed bar.
    relocate_quickspells = 0;
    mark_option_for_save_by_var(&relocate_quickspells);
  }
  if (!win) return;
  // The flags follow the options cleared above, and the metrics must be fresh before the move
  // because the default x depends on the scale and the window width.
  apply_flags(win);
  compute_metrics(win);
  win_move(win->id, win->parent, win->position_kind, metrics.default_x, metrics.default_y);
}

void flip_movable(ui_window* win) {
  movable = !movable;
  apply_flags(win);
}

// Also the window's rescale handler. While the bar is not relocatable, each call puts it back at
// the default place, whatever position was stored.
int lay_out(ui_window* win) {
  compute_metrics(win);
  if (relocate_quickspells) {
    resize_for_count(win);
    if (win->x >= window_width || win->y >= window_height) {
      win_move(win->id, win->parent, win->position_kind, RETURN_X, RETURN_Y);
      // Cleared and flipped, so it ends with a title bar to be dragged back by.
      movable = 0;
      flip_movable(win);
    }
  } else {
    reset_to_default_place(win);
  }
  // Last, because the room for cells depends on where the bar ended up.
  update_shown_count(win);
  return 1;
}

void rotate(ui_window* win) {
  direction = vertical() ? HORIZONTAL : VERTICAL;
  resize_for_count(win);
}

// The top left corner of a slot's icon in window coordinates, slots counting from 1. At scale 1,
// slot 3 lies 30 x 2 + (30 - 20) / 2 = 65 along and (26 - 20) / 2 = 3 across, so a vertical bar
// draws it at (3, 65).
void cell_origin(int slot, int* x, int* y) {
  const int along = metrics.cell_size * (slot - 1) + (metrics.cell_size - metrics.icon_size) / 2;
  const int across = (metrics.thickness - metrics.icon_size) / 2;
  *x = vertical() ? across : along;
  *y = vertical() ? along : across;
}

// Works in window coordinates, so a name beside the bar can have a negative x or y. A name 120
// wide with the bar at screen x 100 would need 100 - 120 - 5 = -25, so it goes to the right
// instead.
void draw_hovered_name(ui_window* win) {
  if (!named(hovered_slot)) return;
  const char* name = quickspells[hovered_slot]->name;
  const float zoom = 0.785f * win->scale;
  const int length = static_cast<int>(strlen(name));
  const int limit = window_width - NAME_MARGIN;
  const int width = std::min(limit, win_font_text_width(name, length, win->font_category, zoom));
  const int line = win_font_line_height(win->font_category, zoom);
  int cx, cy;
  cell_origin(hovered_slot, &cx, &cy);
  int x, y;
  if (vertical()) {
    // Left of the column, or right of it when the screen has no room on the left.
    x = win->screen_x - width - 5 >= 0 ? -width - 5 : win->width + 5;
    y = cy;
  } else {
    x = cx;
    // Below the row when a whole line fits there, otherwise above it.
    y = win->screen_y + win->height + 5 + line <= window_height ? win->height + 5 : -line - 5;
  }
  // Keeps the name on the screen. The inner max stops the upper bound from falling below the lower
  // one, which std::clamp does not allow; a name too large for the screen is then held at the left
  // or top edge.
  x = std::clamp(x, -win->screen_x, std::max(-win->screen_x, window_width - win->screen_x - width));
  y = std::clamp(y, -win->screen_y, std::max(-win->screen_y, window_height - win->screen_y - line));
  static constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
  win_font_draw(x, y, name, length, win->font_category, zoom, WHITE, limit, 1);
}

int draw_bar(ui_window* win) {
  // Recounting here lets a newly loaded table, a changed slot option or a resized misc window show
  // at the next draw without a call to the bar.
  update_shown_count(win);
  if (!widget_gl_ready()) {
    hovered_slot = -1;
    return 1;
  }
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, ALPHA_TEST_REF);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int k = 1; k <= metrics.shown; ++k) {
    if (!quickspells[k]) continue;
    int x, y;
    cell_origin(k, &x, &y);
    glColor4f(1.0f, 1.0f, 1.0f, k == hovered_slot ? 1.0f : ICON_ALPHA);
    draw_sigil_icon(quickspells[k]->image, x, y, metrics.icon_size, 0, 0);
  }
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  // The GL colour is global state; without this, later drawing would inherit the icons' alpha.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  draw_hovered_name(win);
  // A hover lasts for one draw; hover_bar has to set it again while the pointer stays on the icon.
  hovered_slot = -1;
  return 1;
}

int hover_bar(ui_window*, int x, int y) {
  if (y < 0) return 0;
  const int slot = quickspells_slot_at(x, y);
  if (!named(slot)) return 0;
  hovered_slot = slot;
  pending_cursor = CURSOR_WAND;
  return 1;
}

// The order of the tests decides: shift comes before the plain left click, or moving a spell up
// would cast it, and right with both shift and ctrl moves instead of removing. A plain right click
// returns 0, unhandled.
int click_bar(ui_window*, int x, int y, int flags) {
  const int slot = quickspells_slot_at(x, y);
  if (slot < 0 || !quickspells[slot]) return 0;
  const bool left = (flags & CLICK_FLAG_LEFT) != 0, right = (flags & CLICK_FLAG_RIGHT) != 0;
  const bool shift = (flags & SHIFT_BITS) != 0, ctrl = (flags & CTRL_BITS) != 0;
  if (left && shift) {
    move_quickspell_up(slot);
  } else if (right && shift) {
    move_quickspell_down(slot);
  } else if (left) {
    cast_quickspell(slot);
  } else if (right && ctrl) {
    remove_quickspell(slot);
  } else {
    return 0;
  }
  return 1;
}

int menu_slot(ui_window* win, int mx, int my) {
  // The menu reports the pointer in screen coordinates, while the hit test wants them relative to
  // the window.
  return quickspells_slot_at(mx - win->screen_x, my - win->screen_y);
}

int menu_chosen(ui_window* win, int, int mx, int my, int line) {
  ui_window* bar = bar_window();
  if (!bar) return 0;
  // Without a window there is no slot: the move and remove lines then do nothing but still count
  // as handled, while the other lines act on the bar itself.
  const int slot = win ? menu_slot(win, mx, my) : -1;
  switch (line) {
    case LINE_MOVE_UP:
      if (slot > 0 && quickspells[slot]) move_quickspell_up(slot);
      return 1;
    case LINE_MOVE_DOWN:
      if (slot > 0 && quickspells[slot]) move_quickspell_down(slot);
      return 1;
    case LINE_REMOVE:
      if (slot > 0 && quickspells[slot]) remove_quickspell(slot);
      return 1;
    case LINE_RELOCATABLE:
      // The bound option flipped already; a bar that may move starts out movable.
      if (relocate_quickspells) movable = 1;
      apply_flags(bar);
      lay_out(bar);
      return 1;
    // The menu has already flipped `movable` through its binding, so only the window flags remain
    // to be brought up to date.
    case LINE_MOVABLE: apply_flags(bar); return 1;
    case LINE_ROTATE: rotate(bar); return 1;
    // Recounted after the move, since the default place limits the cells by the room above the
    // misc window.
    case LINE_RESET: reset_to_default_place(bar); update_shown_count(bar); return 1;
    default: return 0;
  }
}

// Runs before the menu shows, so the grey lines follow the option even when it was changed
// elsewhere.
void menu_pre_show(ui_window*, int, int, int, ui_window*) {
  ctxmenu_grey_line(bar_menu, LINE_MOVABLE, !relocate_quickspells);
  ctxmenu_grey_line(bar_menu, LINE_ROTATE, !relocate_quickspells);
}

void swap_slots(int a, int b) {
  // Only the pointers change places, so each entry keeps a single owner.
  std::swap(quickspells[a], quickspells[b]);
  write_quickspells();
}

}  // namespace

quickspell_entry* quickspell_slot0() {
  if (!quickspells[0]) {
    quickspells[0] = new_entry();
    // The zero left by calloc would read as a spell id; 255 is what the adding code takes as no
    // spell.
    if (quickspells[0]) quickspells[0]->spell_id = QUICKSPELL_NO_SPELL;
  }
  return quickspells[0];
}

int quickspell_message_length(const quickspell_entry* entry) {
  if (!entry || entry->spell_str[0] == 0) return 0;
  // Four sigils give 6 bytes. The cap at the 30 bytes of the array keeps a too large count from
  // making the sender read past it.
  return std::min<int>(entry->spell_str[1] + 2, static_cast<int>(sizeof(entry->spell_str)));
}

// Slot 0 goes too. Clearing `loaded` blocks saving until the next load; otherwise a write after
// this would replace the character's file with an empty bar.
void clear_quickspells() {
  for (int i = 0; i < QUICKSPELL_SLOTS; ++i) free_slot(i);
  loaded = 0;
}

int quickspells_loaded() { return loaded; }

int read_quickspell_records(const uint8_t* data, size_t size, const char* path) {
  byte_reader reader = make_byte_reader(data, size);
  const uint8_t first = reader_u8(reader);
  // An empty file stops here, before the slots are cleared, so the bar keeps what it had.
  if (reader.overrun) {
    LOG_ERROR("%s() read failed for [%s] \n", "load_quickspells", path);
    return 0;
  }
  // A byte of 6 means five spells. 0 is taken as none rather than -1, and 20 gives 19, which is
  // then cut to 12 with a warning.
  int n = first > 0 ? first - 1 : 0;
  if (n > QUICKSPELLS_MAX) {
    LOG_WARNING("Too many spells (%d), only %d spells allowed", n, QUICKSPELLS_MAX);
    n = QUICKSPELLS_MAX;
  }
  clear_bar_slots();
  ENTER_DEBUG_MARK("load spells");
  if (current_log_level() > 2) LOG_DEBUG("Reading %d spells from file '%s'", n, path);
  // Runs apart from i: a record that yields no entry does not advance it, so the bar has no gaps.
  int next = 1;
  for (int i = 0; i < n; ++i) {
    quickspell_entry record;
    reader_copy(reader, &record, sizeof(record));
    if (reader.overrun) {
      // A short record: the reader stays at the end, so every later one is short too.
      LOG_ERROR("Failed reading spell %d from file '%s'", i, path);
      continue;
    }
    // Only the id is taken from the file; the rest comes from the spell's definition.
    quickspell_entry* entry = make_quickspell_entry(static_cast<int8_t>(record.spell_id));
    if (!entry) continue;
    if (current_log_level() > 2) LOG_DEBUG("Added quickspell %d '%s' at index %d", i, entry->name, next);
    place_in_next_slot(&next, entry);
  }
  LEAVE_DEBUG_MARK("load spells");
  return next - 1;
}

void load_quickspells() {
  // Set before reading and whatever the outcome, so a character without a file can still save a
  // first bar.
  loaded = 1;
  // When the JSON file cannot be read the older records are tried; the next save then goes to
  // JSON, as write_quickspells chooses by the same setting.
  if (json_user_files_in_use() && load_json()) return;
  load_records();
}

void write_quickspells() {
  // Writing an unloaded table would overwrite the saved spells with whatever happens to be in it.
  if (!loaded) return;
  const int n = filled_count();
  if (json_user_files_in_use())
    write_json(n);
  else
    write_records(n);
}

void add_current_spell_to_quickspells() {
  const quickspell_entry* current = quickspells[0];
  if (!current || current->spell_id == QUICKSPELL_NO_SPELL || !current->spell_str[0]) return;
  const int last = wanted_slots();
  // Looks for a duplicate only in the slots the option allows; a spell beyond them does not block
  // the add.
  for (int i = 1; i <= last; ++i)
    if (quickspells[i] && quickspells[i]->spell_id == current->spell_id) {
      quickspells_sound("alert1");
      return;
    }
  quickspells_sound("Button Click");
  // Stays at the last slot when no empty one is found: with six slots wanted and all filled, slot
  // 6 is overwritten.
  int slot = last;
  for (int i = 1; i <= last; ++i)
    if (!quickspells[i]) {
      slot = i;
      break;
    }
  if (!quickspells[slot]) quickspells[slot] = new_entry();
  if (!quickspells[slot]) return;
  // A copy of the contents, not of the pointer: slot 0 and the bar slot are freed separately and
  // must not share an entry.
  memcpy(quickspells[slot], current, sizeof(quickspell_entry));
  write_quickspells();
  if (ui_window* win = bar_window()) update_shown_count(win);
}

void move_quickspell_up(int slot) {
  // Slot 1 has nowhere to go, and cells that are not shown stay where they are.
  if (slot <= 1 || slot > metrics.shown || !quickspells[slot]) return;
  swap_slots(slot - 1, slot);
}

void move_quickspell_down(int slot) {
  // The neighbour must be shown and filled; swapping with an empty slot would leave a gap, and
  // filled_count would drop the spells behind it on saving.
  if (slot < 1 || slot >= metrics.shown || slot + 1 >= QUICKSPELL_SLOTS || !quickspells[slot + 1]) return;
  swap_slots(slot, slot + 1);
}

void remove_quickspell(int slot) {
  if (slot < 1 || slot >= QUICKSPELL_SLOTS || !quickspells[slot]) return;
  free_slot(slot);
  for (int i = slot; i + 1 < QUICKSPELL_SLOTS; ++i) quickspells[i] = quickspells[i + 1];
  // After the shift the last two slots can hold the same pointer; clearing the last one keeps the
  // entry from being freed twice.
  quickspells[QUICKSPELL_SLOTS - 1] = nullptr;
  write_quickspells();
  if (ui_window* win = bar_window()) update_shown_count(win);
}

void cast_quickspell(int slot) {
  if (slot < 1 || slot >= QUICKSPELL_SLOTS) return;
  // An empty slot or an entry without a message gives 0, and nothing is sent.
  const int length = quickspell_message_length(quickspells[slot]);
  if (length > 0) send_and_remember_spell(quickspells[slot]->spell_str, length);
}

// At scale 1 in a vertical bar, y 65 gives 65 / 30 + 1 = slot 3. With five cells shown, the extra
// last pixel at y 150 gives 6 and so counts as outside.
int quickspells_slot_at(int x, int y) {
  const int along = vertical() ? y : x, across = vertical() ? x : y;
  if (along < 0 || across < 0 || across >= metrics.thickness) return -1;
  const int slot = along / metrics.cell_size + 1;
  return slot <= metrics.shown ? slot : -1;
}

const quickspells_metrics& current_quickspells_metrics() { return metrics; }

int quickspells_bottom_y() {
  const ui_window* win = bar_window();
  // A bar that has left the strip, or is not loaded yet, takes no room there.
  if (!loaded || (win && relocate_quickspells && away_from_default(win))) return metrics.default_y;
  int bottom = metrics.default_y + metrics.cell_size * metrics.shown + 1;
  // Empty cells at the end take no room: five cells of 30 from y 64 end at 215, or at 185 when the
  // fifth is empty.
  for (int i = metrics.shown; i >= 1 && !quickspells[i]; --i) bottom -= metrics.cell_size;
  return std::max(bottom, metrics.default_y + 1);
}

int quickspells_window_id() {
  const ui_window* win = bar_window();
  return win ? win->id : -1;
}

// Destroys the menu but not the window, which is expected to be gone already; bar_window rejects
// the stale id by its draw handler.
void reset_quickspells_window() {
  if (ctxmenu_is_valid(bar_menu)) ctxmenu_destroy(bar_menu);
  bar_menu = -1;
  metrics = {20, 26, 30, 0, 64, 0};
  hovered_slot = -1;
}

void open_quickspells_window() {
  if (ui_window* win = bar_window()) {
    apply_flags(win);
    lay_out(win);
    win_show(win->id);
    return;
  }
  const int parent = mwin_parent_is_game(MW_QUICKSPELLS) ? game_root_window_id : -1;
  // Created with no size; lay_out below gives it one.
  const int id = win_create("Quickspell", parent, 0, mwin_get_pos_x(MW_QUICKSPELLS), mwin_get_pos_y(MW_QUICKSPELLS), 0,
                            0, WF_CLICK_THROUGH | WF_UI_SCALED | WF_BOTTOM_LAYER);
  if (id < 0) return;
  mwin_set_id(MW_QUICKSPELLS, id);
  // The scale must be attached before lay_out, which computes all sizes from it.
  mwin_attach_scale(id, MW_QUICKSPELLS);
  win_set_handler(id, WHK_DRAW, draw_bar);
  win_set_handler(id, WHK_CLICK, click_bar);
  win_set_handler(id, WHK_HOVER, hover_bar);
  win_set_handler(id, WHK_RESCALE, lay_out);
  ui_window* win = win_get(id);
  apply_flags(win);
  // No real count equals -1, so update_shown_count is sure to resize the new window, even for 0
  // cells.
  metrics.shown = -1;
  lay_out(win);
  // The menu can outlive the window, so it is made once and attached again to each new window.
  if (!ctxmenu_is_valid(bar_menu)) {
    bar_menu = ctxmenu_create(cm_quickspell_menu_str, menu_chosen);
    ctxmenu_set_pre_show(bar_menu, menu_pre_show);
    ctxmenu_bind_bool(bar_menu, LINE_RELOCATABLE, &relocate_quickspells, "relocate_quickspells");
    // Bound without an option name, since `movable` is kept in the client state and not among the
    // options.
    ctxmenu_bind_bool(bar_menu, LINE_MOVABLE, &movable, nullptr);
  }
  ctxmenu_attach_window(bar_menu, id);
  win_show(id);
}

int quickspells_keypress(uint32_t key, uint32_t modifiers) {
  // Keys beyond the wanted slots are not claimed: with six slots, the key of spell 7 returns 0 and
  // stays free for the hotkeys tested later.
  const int tested = wanted_slots();
  for (int i = 0; i < tested; ++i) {
    if (!key_binding_matches(*SPELL_KEYS[i], key, modifiers)) continue;
    // An empty slot casts nothing, but the key still counts as taken.
    cast_quickspell(i + 1);
    return 1;
  }
  return 0;
}

// NPC dialogues. The window is made by the first NPC_TEXT and lives until shutdown; the
// responses are laid out by the draw handler (only after a new list, a relayout or a change of
// keypress mode), and the context-menu regions of the bottom row are attached again on the
// first draw after such a change. The reply history keeps the 8 newest distinct replies of one
// NPC; a list from another NPC clears it.
//
// Invariants: used slots are 0..k-1 (a list fills from slot 0); the history's head, tail and
// cursor stay within 0..7; npc_text holds at most 2047 bytes.
//
// Main thread only: server messages, window handlers and menus all run there.
#include "windows/dialogues.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chat/filters.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "gfx/images.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "items/storage.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/clipboard.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "world/map_marks.h"

// While 0, dialogue_keypress handles Escape alone and the responses are drawn without their key
// labels.
int use_keypress_dialog_boxes = 0;
// While 0, the response keys work only with the pointer over the portrait; otherwise anywhere the
// window gets the key.
int use_full_dialogue_window = 0;
dialogue_copy_switch_set dialogue_copy_switches = {0, 0};

// Per run: the NPC talked to, replaced by each SEND_NPC_INFO, NPC_TEXT and NPC_OPTIONS_LIST.
char npc_name[NPC_NAME_SIZE];
// An index that runs on across all portrait sheets; npc_portrait_cell_of splits it into sheet,
// column and row.
int npc_portrait = 8;
// Layout rewraps this buffer in place, so the newlines in it can depend on the text width and zoom
// of the last layout, not just on the server's text.
char npc_text[NPC_TEXT_SIZE];
// Loops over the slots stop at the first unused one, so a gap would hide every response behind it.
npc_response npc_responses[NPC_RESPONSE_COUNT];
// Per NPC: the replies chosen, cleared by a list from another NPC.
npc_reply_history npc_history{};
// Per NPC_TEXT: whether the current NPC's dialogue goes to the console.
int npc_log_flag = 0;
// Per run: the portrait sheets, registered at start-up.
texture_handle npc_portrait_textures[NPC_PORTRAIT_SHEETS] = {
    TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE,
    TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE};

// Flash times are set and compared through this one clock, and tests may replace it;
// reset_dialogues puts SDL_GetTicks back.
uint32_t (*dialogue_clock)() = SDL_GetTicks;
long (*dialogue_send)(const uint8_t* bytes, int length) = send_message_buffer;

namespace {

constexpr const char* WINDOW_NAME = "Dialogue";
constexpr const char* LOG_LIST_FILE = "npc_log_list.txt";
constexpr const char* PORTRAIT_FILE = "textures/portraits%d.dds";
constexpr const char* EMPTY_HISTORY_MENU = "--\n";
// Unscaled sizes: the text width, the portrait, the top margin and the window height.
constexpr float TEXT_WIDTH = 560.0f;
constexpr float PORTRAIT_SIZE = 64.0f;
constexpr float TOP_MARGIN = 5.0f;
constexpr float WINDOW_HEIGHT = 220.0f;
// The first response row is placed under 9 text lines (first_row in the layout), so the two
// numbers must change together or the text runs into the responses.
constexpr int NPC_TEXT_LINES = 9;
constexpr int FLASH_MS = 500;
constexpr int HINT_GAP = 10;
constexpr int HINT_SCREEN_MARGIN = 80;
constexpr int LABEL_SIZE = 128;
constexpr int COPY_SIZE = 3072;
// Room for a 25-byte name, the colon and space, the colour code and the NUL: 25 + 2 + 1 + 1 = 29.
constexpr int LOG_PREFIX_SIZE = 29;
constexpr int LOG_LINE_READ = 256;  // lines of up to 255 bytes
// A line counts its line end: a 24-character name on a line ending in "\n" is 25 bytes.
constexpr int LOG_LINE_MAX = 25;
constexpr unsigned char NAME_COLOUR_CODE = 133;  // colour index 6
constexpr int LOG_TEXT_COLOUR = 4;
constexpr int MARK_ERROR_COLOUR = 0;
constexpr int KEY_ESCAPE = 27;
// Title-menu lines after the window manager's own 0-5 and the separator 6.
constexpr int LINE_KEYPRESSES = 7;
constexpr int LINE_KEYPRESSES_ANYWHERE = 8;
constexpr int LINE_AUTOCLOSE = 9;
constexpr int LINE_AUTO_SELECT = 10;
constexpr int NAME_LINE_LOG = 2;

constexpr float RESPONSE_COLOUR[3] = {1.0f, 1.0f, 0.0f};
constexpr float HOVER_COLOUR[3] = {1.0f, 0.5f, 0.0f};
constexpr float FLASH_COLOUR[3] = {1.0f, 0.25f, 0.0f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float GREY[3] = {0.5f, 0.5f, 0.5f};

// Per run: the window, its menus and the places of its last layout.
int dialogue_win = -1;
int64_t name_menu = -1;
int64_t copy_menu = -1;
int64_t history_menu = -1;
// Filled by layout_dialogue_window in window coordinates; drawing, hover, clicks and the menu
// regions all read it, so what is seen and what is hit agree.
dialogue_layout layout{};
// Kept out of the layout because the name can change without a relayout; each draw measures it
// again.
int name_x = 0, name_width = 0;

// Per window state, reset as the draw, hover and list handlers say.
struct window_flags {
  bool layout_valid = false;
  // Also marks a fresh dialogue: the draw that finds it false re-arms the automatic choice and
  // writes new text to the console.
  bool regions_attached = false;
  bool keypress_mode = false;      // this frame
  int keypress_mode_laid_out = -1;  // at the last response layout; -1 lays out at the first draw
  // Cleared when a response is chosen automatically, so that the following frames do not send the
  // same reply again.
  bool auto_choice_armed = true;
  bool new_text = false;  // the dialogue is not yet written to the console
  // Set by the hover handler and cleared at the end of each draw, so a highlight lasts only while
  // hover calls keep arriving.
  bool over_close = false, over_copy = false, over_repeat = false, over_name = false;
  uint32_t copy_flash_until = 0;    // dialogue_clock ms
  uint32_t repeat_flash_until = 0;  // dialogue_clock ms
};
window_flags state;

// Per run, from the first NPC_TEXT to cleanup_dialogues.
std::vector<npc_log_entry> log_list;

int draw_dialogue_window(ui_window* win);

// The window record while it is this module's: a window table emptied behind its back (tests,
// the fuzzer) may give the id to another window.
ui_window* own_window() {
  ui_window* win = win_get(dialogue_win);
  return win && win_get_handler(win, WHK_DRAW) == reinterpret_cast<win_handler>(draw_dialogue_window) ? win : nullptr;
}

// Adds a half and cuts the fraction, which rounds to nearest for the non-negative sizes used here:
// 2.5 gives 3, 2.4 gives 2.
int round_half(float x) { return static_cast<int>(x + 0.5f); }

int text_width(const char* text, int category, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), category, zoom);
}

// The signed difference keeps working when the 32-bit millisecond clock wraps: with until = 100
// and a clock of 4294967280 the difference is 116, so the flash is still on. An until of 0 means
// that no flash was started.
bool flash_active(uint32_t until) { return until != 0 && static_cast<int32_t>(until - dialogue_clock()) > 0; }

// Both flags go together: new response places may change the window height, and the menu regions
// hang from the bottom row.
void forget_layout() {
  state.layout_valid = false;
  state.regions_attached = false;
}

// ---- the NPC log list ----

npc_log_entry* log_entry_named(const char* name) {
  // Names match exactly, case included. The pointer goes into the vector, so it must not be used
  // after an entry is added or the list is cleared.
  for (npc_log_entry& e : log_list)
    if (strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

void read_log_list() {
  FILE* f = fopen_in_config_dir(LOG_LIST_FILE, "r");
  if (!f) return;
  char line[LOG_LINE_READ];
  while (fgets(line, sizeof(line), f)) {
    const size_t length = strlen(line);
    if (length == 0 || length > LOG_LINE_MAX) continue;
    // Cuts at either kind of line end. A blank line becomes an empty name, which
    // add_npc_to_log_list refuses.
    line[strcspn(line, "\r\n")] = '\0';
    add_npc_to_log_list(line);
  }
  fclose(f);
}

// Writes the whole file anew from the list. Entries switched off stay in memory for this run but
// are left out, so they are gone at the next start.
void write_log_list() {
  FILE* f = fopen_in_config_dir(LOG_LIST_FILE, "w");
  if (!f) return;
  for (const npc_log_entry& e : log_list)
    if (e.enabled) fprintf(f, "%s\n", e.name);
  fclose(f);
}

// ---- copying ----

// Appends the NPC text without carriage returns and colour codes (and without newlines when
// asked), never past size - 1 bytes.
void append_plain_npc_text(char* out, int size, bool keep_newlines) {
  // The text is added after what out already holds, so out must be NUL-terminated on entry. The
  // test n + 1 < size keeps one byte for the final NUL.
  size_t n = strlen(out);
  for (const char* p = npc_text; *p && n + 1 < static_cast<size_t>(size); ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\r' || is_text_colour_code(c) || (c == '\n' && !keep_newlines)) continue;
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
}

// ---- the history ----

void refill_history_menu() {
  if (!ctxmenu_is_valid(history_menu)) return;
  ctxmenu_set_text(history_menu, "", response_history_menu_selected);
  // Adding the size less one steps back around the ring without going negative: slot 0 is followed
  // by slot 7. The end test stands after the body so that the tail entry is listed too, even when
  // it is the only one.
  for (int i = npc_history.head;; i = (i + NPC_HISTORY_SIZE - 1) % NPC_HISTORY_SIZE) {
    char line[NPC_RESPONSE_TEXT_SIZE + 2];
    snprintf_capped(line, sizeof(line), "%s\n", npc_history.entries[i].text);
    ctxmenu_add_text(history_menu, line, nullptr);
    if (i == npc_history.tail) break;
  }
}

// The old entries stay in the array; active = 0 is what makes them unreachable. The placeholder
// line gets no handler, so picking it sends nothing.
void clear_history() {
  npc_history.active = 0;
  npc_history.head = npc_history.tail = npc_history.cursor = 0;
  if (ctxmenu_is_valid(history_menu)) ctxmenu_set_text(history_menu, EMPTY_HISTORY_MENU, nullptr);
}

// A reply already in the ring, known by its response id, only moves the cursor to it and keeps its
// place. A new one goes one past head; if that reaches tail, the oldest is dropped. With head 7
// and tail 0, head becomes 0, tail 1, and slot 0 is overwritten. The first reply after a clear
// goes into slot 0 without moving head.
void remember_reply(const npc_response& response) {
  if (npc_history.active) {
    for (int i = npc_history.head;; i = (i + NPC_HISTORY_SIZE - 1) % NPC_HISTORY_SIZE) {
      if (npc_history.entries[i].response_id == response.response_id) {
        npc_history.cursor = i;
        return;
      }
      if (i == npc_history.tail) break;
    }
    npc_history.head = (npc_history.head + 1) % NPC_HISTORY_SIZE;
    if (npc_history.head == npc_history.tail) npc_history.tail = (npc_history.tail + 1) % NPC_HISTORY_SIZE;
  } else {
    npc_history.active = 1;
  }
  npc_history.cursor = npc_history.head;
  // The record may be the history entry itself (a reply sent from the history).
  if (&npc_history.entries[npc_history.head] != &response) npc_history.entries[npc_history.head] = response;
  refill_history_menu();
}

// ---- layout ----

void lay_out_responses(ui_window* win) {
  // Room for a key label such as "1] ", three characters wide. Slots past the keyed ones get no
  // label and no extra width.
  const int extra = state.keypress_mode ? 3 * layout.glyph : 0;
  int x = layout.margin, y = layout.first_row;
  for (int i = 0; i < NPC_RESPONSE_COUNT && npc_responses[i].used; ++i) {
    npc_response& r = npc_responses[i];
    const int w = text_width(r.text, win->font_category, win->small_zoom) + (i < NPC_KEYED_RESPONSES ? extra : 0);
    // Wraps when the response would pass the right limit. With glyph 8 and scale 1 the window is
    // 64 + 560 + 2 + 16 = 642 wide and the limit is 626, so a response 130 wide at x = 500 would
    // end at 630 and moves to the next row.
    if (x + w > win->width - 2 * layout.margin) {
      x = layout.margin;
      y += layout.line;
    }
    r.x = x;
    r.y = y;
    r.width = w;
    x += w + 2 * layout.glyph;
  }
  // Remembers which mode these widths were measured for; the draw handler compares it and lays out
  // again when the labels appear or vanish.
  state.keypress_mode_laid_out = state.keypress_mode ? 1 : 0;
  state.layout_valid = true;
}

// Works out every fixed place from the window's scale and small font, also serving as the rescale
// handler. Glyph and line sizes come first because margin, rows and widths build on them. The
// response places are not set here: they wait for the next draw, when the keypress mode is known.
int layout_dialogue_window(ui_window* win) {
  if (!win) return 0;
  const float s = win->scale;
  const float z = win->small_zoom;
  const int c = win->font_category;
  layout.glyph = win->small_char_width;
  layout.line = win->small_line_height;
  layout.text_width = round_half(TEXT_WIDTH * s);
  int wrap_width = 0;
  font_rewrap_buffer(reinterpret_cast<unsigned char*>(npc_text), strlen(npc_text), NPC_TEXT_SIZE, c, layout.text_width,
                     nullptr, z, &wrap_width);
  layout.portrait = round_half(PORTRAIT_SIZE * s);
  // One pixel of border on each side: with a portrait of 64 the picture covers 1 to 65 and the
  // frame lines lie at 0 and 66.
  layout.frame = layout.portrait + 2;
  layout.margin = round_half(static_cast<float>(layout.glyph) * s);
  layout.top = round_half(TOP_MARGIN * s);
  // Nine text lines and a margin above and below: with a line of 16 and a top of 5 the responses
  // start at y = 154.
  layout.first_row = 9 * layout.line + 2 * layout.top;
  // Measured up from the window's lower edge, so the bottom row follows when the draw handler
  // makes the window taller.
  layout.bottom = layout.top + layout.line;
  layout.copy_x = layout.margin;
  layout.copy_width = text_width(dialog_copy_str, c, z);
  layout.close_width = text_width(close_str, c, z);
  layout.repeat_width = text_width(dialogue_repeat_str, c, z);
  const int width = layout.portrait + layout.text_width + 2 + 2 * layout.margin;
  layout.close_x = width - layout.close_width - layout.margin;
  layout.repeat_x = layout.margin + layout.copy_width + 2 * layout.margin;
  // Goes back to the standard height at each layout; the next draw makes it taller again if the
  // responses need more rows.
  win_resize(win->id, width, round_half(WINDOW_HEIGHT * s));
  forget_layout();
  return 1;
}

// A change to another font category leaves the window as it is and returns 0; a change to its own
// one alters the widths, so everything is laid out again.
int dialogue_font_changed(ui_window* win, int category) {
  if (!win || category != win->font_category) return 0;
  layout_dialogue_window(win);
  return 1;
}

// ---- drawing ----

void draw_line(int x, int y, const char* text, const float colour[3], const ui_window* win) {
  win_font_draw(x, y, text, static_cast<int>(strlen(text)), FONT_CATEGORY_UI, win->small_zoom, colour, 0, 0);
}

void draw_portrait() {
  const int p = layout.portrait, f = layout.frame;
  if (!widget_gl_ready()) return;
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.0f, 1.0f, 1.0f);
  glBegin(GL_LINE_LOOP);
  glVertex2i(0, 0);
  glVertex2i(f, 0);
  glVertex2i(f, f);
  glVertex2i(0, f);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  npc_portrait_cell cell{};
  // The cyan frame is already drawn here, so an index out of range or a sheet that did not load
  // shows an empty frame.
  if (!npc_portrait_cell_of(npc_portrait, &cell) || npc_portrait_textures[cell.sheet] == TEXTURE_NONE) return;
  bind_texture_handle(npc_portrait_textures[cell.sheet]);
  glBegin(GL_QUADS);
  emit_textured_quad(1, 1, p + 1, p + 1, cell.u0, cell.v0, cell.u1, cell.v1);
  glEnd();
}

// Leaves last_y alone when there is no response, which lets the caller's -1 mean that no row was
// drawn.
void draw_responses(const ui_window* win, int* last_y) {
  for (int i = 0; i < NPC_RESPONSE_COUNT && npc_responses[i].used; ++i) {
    const npc_response& r = npc_responses[i];
    char label[LABEL_SIZE];
    // The labels must mirror slot_of_character: slots 0 to 8 show 1 to 9, slot 9 shows 0, slot 10
    // shows A and slot 35 shows Z.
    if (state.keypress_mode && i < 9)
      snprintf_capped(label, sizeof(label), "%c] %s", '1' + i, r.text);
    else if (state.keypress_mode && i == 9)
      snprintf_capped(label, sizeof(label), "0] %s", r.text);
    else if (state.keypress_mode && i < NPC_KEYED_RESPONSES)
      snprintf_capped(label, sizeof(label), "%c] %s", 'A' + (i - 10), r.text);
    else
      snprintf_capped(label, sizeof(label), "%s", r.text);
    draw_line(r.x, r.y, label, r.mouse_over ? HOVER_COLOUR : RESPONSE_COLOUR, win);
    *last_y = r.y;
  }
}

// Detaches the old regions first, or those from an earlier place or height would stay beside the
// new ones. Needs the name's place and the final window height, so it runs at the end of the draw.
void attach_regions(ui_window* win) {
  const int y = win->height - layout.bottom;
  ctxmenu_detach_regions(win->id);
  ctxmenu_attach_region(name_menu, win->id, name_x, y, name_width, layout.line);
  ctxmenu_attach_region(copy_menu, win->id, layout.copy_x, y, layout.copy_width, layout.line);
  ctxmenu_attach_region(history_menu, win->id, layout.repeat_x, y, layout.repeat_width, layout.line);
}

// Besides drawing, this carries out work put off by the message handlers: the automatic choice,
// the response layout, growing the window, attaching the menu regions and writing to the console.
// The order matters, since each later step uses places or heights set by an earlier one.
int draw_dialogue_window(ui_window* win) {
  bool chose = false;
  if (storage_window_switches.auto_select && state.auto_choice_armed) {
    for (int i = 0; i < NPC_RESPONSE_COUNT && npc_responses[i].used; ++i) {
      if (strcmp(npc_responses[i].text, open_storage_str) != 0) continue;
      const npc_response chosen = npc_responses[i];
      // Disarmed before sending, so this list is answered once and not on each frame.
      state.auto_choice_armed = false;
      chose = true;
      send_npc_reply(chosen);
      break;
    }
    // The reply may have hidden the window; the rest of this drawing still lays it out.
  }
  // Must come after the hover handler has set the keypress mode and before the responses are
  // drawn, because their width and row depend on the labels.
  if (!state.layout_valid || state.keypress_mode_laid_out != (state.keypress_mode ? 1 : 0)) lay_out_responses(win);

  name_width = text_width(npc_name, win->font_category, win->small_zoom);
  name_x = (win->width - name_width) / 2;

  draw_portrait();
  render_text(layout.margin + layout.frame, layout.top, npc_text, strlen(npc_text), FONT_CATEGORY_UI,
              TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LINE_LIMIT, NPC_TEXT_LINES,
              TEXT_OPTION_LIST_END);

  int last_y = -1;
  draw_responses(win, &last_y);
  // Keeps two lines free below the last response row for the bottom row. With a line of 16 and a
  // height of 220, rows at 154 and 170 fit, but a third at 186 gives 186 + 48 = 234, so the height
  // becomes 235. The next draw finds 234 below 235 and leaves it, so the window does not grow on
  // each frame.
  if (last_y >= 0 && last_y + 3 * layout.line >= win->height) {
    win_resize(win->id, win->width, last_y + 3 * layout.line + 1);
    state.regions_attached = false;
  }

  // Taken after the possible resize, so the labels and the regions use the new height.
  const int y = win->height - layout.bottom;
  draw_line(name_x, y, npc_name, WHITE, win);
  draw_line(layout.close_x, y, close_str, state.over_close ? HOVER_COLOUR : WHITE, win);
  // The flash after a click wins over the hover colour, or the click would not show under the
  // pointer.
  const float* copy_colour =
      flash_active(state.copy_flash_until) ? FLASH_COLOUR : state.over_copy ? HOVER_COLOUR : WHITE;
  draw_line(layout.copy_x, y, dialog_copy_str, copy_colour, win);
  // Grey while there is no reply to repeat; the click is then accepted but repeat_last_response
  // sends nothing.
  const float* repeat_colour = !npc_history.active                         ? GREY
                               : flash_active(state.repeat_flash_until) ? FLASH_COLOUR
                               : state.over_repeat                       ? HOVER_COLOUR
                                                                         : WHITE;
  draw_line(layout.repeat_x, y, dialogue_repeat_str, repeat_colour, win);

  if (show_help_text && (state.over_repeat || state.over_copy || state.over_name))
    win_font_draw(0, win->height + HINT_GAP, cm_help_options_str, static_cast<int>(strlen(cm_help_options_str)),
                  FONT_CATEGORY_UI, win->small_zoom, WHITE, window_width - HINT_SCREEN_MARGIN, 1);

  // Cleared only after everything has been drawn. If the pointer leaves, no hover call sets them
  // again, and the highlights, the hint and the key labels vanish on the next draw.
  state.over_close = state.over_copy = state.over_repeat = state.over_name = false;
  state.keypress_mode = false;

  if (!state.regions_attached) {
    state.regions_attached = true;
    attach_regions(win);
    // A draw that chose automatically stays disarmed. The first draw of a later list then only
    // re-arms, and the draw after it may choose.
    if (!chose) state.auto_choice_armed = true;
    // Written here and not on receipt, so one draw writes the text once; new_text stays false
    // until another text or list arrives.
    if (npc_log_flag && state.new_text) {
      log_dialogue_to_console();
      state.new_text = false;
    }
  }
  return 0;
}

// ---- input ----

bool over_portrait(int x, int y) { return x >= 0 && x <= layout.portrait && y >= 0 && y <= layout.portrait; }

// Includes the first pixel row and excludes the last, one line high: with a height of 220 and a
// bottom of 21 it covers y = 199 to 214.
bool in_bottom_row(const ui_window* win, int y) {
  const int row = win->height - layout.bottom;
  return y >= row && y < row + layout.line;
}

bool strictly_within(int x, int left, int width) { return x > left && x < left + width; }

// Relies on the marks of the latest hover call, not on the click's own coordinates.
npc_response* response_under_mouse() {
  for (int i = 0; i < NPC_RESPONSE_COUNT && npc_responses[i].used; ++i)
    if (npc_responses[i].mouse_over) return &npc_responses[i];
  return nullptr;
}

int dialogue_mouse_over(ui_window* win, int x, int y) {
  // Decides for the coming draw whether the key labels show, by the same conditions that
  // dialogue_keypress applies to the keys.
  state.keypress_mode = use_keypress_dialog_boxes && (use_full_dialogue_window || over_portrait(x, y));
  if (in_bottom_row(win, y)) {
    state.over_close = x >= layout.close_x && x < layout.close_x + layout.close_width;
    state.over_copy = strictly_within(x, layout.copy_x, layout.copy_width);
    state.over_repeat = strictly_within(x, layout.repeat_x, layout.repeat_width);
    state.over_name = strictly_within(x, name_x, name_width);
  }
  // Clears all slots, used or not, before at most one is marked. Neighbouring rows share an edge
  // pixel because both bounds are included; the break gives it to the earlier slot.
  for (npc_response& r : npc_responses) r.mouse_over = 0;
  for (int i = 0; i < NPC_RESPONSE_COUNT && npc_responses[i].used; ++i) {
    npc_response& r = npc_responses[i];
    if (x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + layout.line) {
      r.mouse_over = 1;
      break;
    }
  }
  return 0;
}

// Hiding keeps the window, its text and the history; the next NPC_TEXT shows the same window
// again.
void hide_window() {
  if (own_window()) win_hide(dialogue_win);
}

// The slot a character picks: 1-9 slots 0-8, 0 slot 9, A-Z and a-z slots 10-35; -1 none.
int slot_of_character(uint32_t character) {
  const unsigned char c = static_cast<unsigned char>(character & 0xFF);
  if (c >= '1' && c <= '9') return c - '1';
  if (c == '0') return 9;
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 10 + (c - 'a');
  return -1;
}

// Alt + the second character of a label (in lower case): "[repeat]" gives alt+r.
bool label_key(const char* label, uint32_t key) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which a
  // translated label's bytes could give.
  return strlen(label) >= 2 && static_cast<uint32_t>(tolower(static_cast<unsigned char>(label[1]))) == key;
}

// Returns 1 for keys it used and 0 to let others have them. Escape comes before the switches, so
// it closes the window even when response keys are off.
int dialogue_keypress(ui_window*, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (key == KEY_ESCAPE) {
    play_named_sound("Window Close");
    hide_window();
    return 1;
  }
  if (!use_keypress_dialog_boxes) return 0;
  if (!use_full_dialogue_window && !over_portrait(x, y)) return 0;
  if (modifiers & KMOD_ALT) {
    if (label_key(dialogue_repeat_str, key)) {
      repeat_last_response();
      return 1;
    }
    if (label_key(dialog_copy_str, key)) {
      copy_dialogue_to_clipboard();
      return 1;
    }
    return 0;
  }
  // Ctrl combinations are passed on, so ctrl+A does not choose slot 10.
  if (modifiers & KMOD_CTRL) return 0;
  const int slot = slot_of_character(character);
  // The slot can be as high as 35 and is not checked against the array here, so the response array
  // must keep at least 36 slots.
  if (slot < 0 || !npc_responses[slot].used) return 0;
  play_named_sound("Button Click");
  const npc_response chosen = npc_responses[slot];
  send_npc_reply(chosen);
  return 1;
}

// Responses and the close label take any of the three buttons. Copy and repeat take the left one
// alone: a right click there returns 0, and those labels carry context menus.
int dialogue_click(ui_window* win, int x, int y, int flags) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  if (const npc_response* r = response_under_mouse()) {
    const npc_response chosen = *r;
    send_npc_reply(chosen);
    play_named_sound("Button Click");
    return 1;
  }
  if (!in_bottom_row(win, y)) return 0;
  if (x >= layout.close_x && x < layout.close_x + layout.close_width) {
    play_named_sound("Window Close");
    hide_window();
    return 1;
  }
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  if (strictly_within(x, layout.copy_x, layout.copy_width)) {
    copy_dialogue_to_clipboard();
    return 1;
  }
  if (strictly_within(x, layout.repeat_x, layout.repeat_width)) {
    repeat_last_response();
    return 1;
  }
  return 0;
}

int title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line) {
  if (line < LINE_KEYPRESSES - 1) return win_title_menu_handler(win, widget_id, mx, my, line);
  return 1;
}

// The window starts with no size; the layout call in display_npc_text gives it one.
void create_window() {
  dialogue_win = win_create(WINDOW_NAME, game_root_window_id, 0, mwin_get_pos_x(MW_DIALOGUE),
                            mwin_get_pos_y(MW_DIALOGUE), 0, 0,
                            WF_TITLE | WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER |
                                WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
  ui_window* win = win_get(dialogue_win);
  if (!win) {
    // Back to -1, so own_window finds nothing and the next NPC_TEXT tries to create it again.
    dialogue_win = -1;
    return;
  }
  mwin_set_id(MW_DIALOGUE, dialogue_win);
  win_set_handler(dialogue_win, WHK_DRAW, draw_dialogue_window);
  win_set_handler(dialogue_win, WHK_HOVER, dialogue_mouse_over);
  win_set_handler(dialogue_win, WHK_KEY, dialogue_keypress);
  win_set_handler(dialogue_win, WHK_CLICK, dialogue_click);
  win_set_handler(dialogue_win, WHK_RESCALE, layout_dialogue_window);
  win_set_handler(dialogue_win, WHK_NEW_FONT, dialogue_font_changed);
  // The lines must be added before the switches are bound, as the bindings name them by their
  // final line numbers 7 to 10.
  ctxmenu_add_text(win->title_menu, cm_dialog_menu_str, title_menu_handler);
  ctxmenu_add_text(win->title_menu, cm_dialog_options_str, title_menu_handler);
  ctxmenu_bind_bool(win->title_menu, LINE_KEYPRESSES, &use_keypress_dialog_boxes, "use_keypress_dialog_boxes");
  ctxmenu_bind_bool(win->title_menu, LINE_KEYPRESSES_ANYWHERE, &use_full_dialogue_window, "use_full_dialogue_window");
  ctxmenu_bind_bool(win->title_menu, LINE_AUTOCLOSE, &storage_window_switches.autoclose, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_AUTO_SELECT, &storage_window_switches.auto_select, nullptr);
  // The menus outlive a destroyed window (menus stay registered to the end of the process).
  if (!ctxmenu_is_valid(name_menu)) {
    name_menu = ctxmenu_create(cm_npcname_menu_str, npc_name_menu_selected);
    ctxmenu_bind_bool(name_menu, NAME_LINE_LOG, &npc_log_flag, nullptr);
  }
  if (!ctxmenu_is_valid(copy_menu)) {
    copy_menu = ctxmenu_create(cm_dialog_copy_menu_str, nullptr);
    ctxmenu_bind_bool(copy_menu, 0, &dialogue_copy_switches.excludes_responses, nullptr);
    ctxmenu_bind_bool(copy_menu, 1, &dialogue_copy_switches.excludes_newlines, nullptr);
  }
  if (!ctxmenu_is_valid(history_menu)) history_menu = ctxmenu_create(EMPTY_HISTORY_MENU, nullptr);
  // The history can outlive a window, so the menu is filled from it again instead of being left
  // with the placeholder.
  if (npc_history.active)
    refill_history_menu();
  else
    ctxmenu_set_text(history_menu, EMPTY_HISTORY_MENU, nullptr);
  mwin_attach_scale(dialogue_win, MW_DIALOGUE);
}

}  // namespace

// ---- the server's messages ----

void display_npc_text(const char* text, int length) {
  if (!text || length < 0) return;
  // Checked before the window is made or shown, so the sound marks a dialogue that opens and stays
  // silent for new text in an open one.
  if (!own_window() || !win_is_shown(dialogue_win)) play_named_sound("Icon Click");
  if (!own_window()) {
    create_window();
  } else {
    win_show(dialogue_win);
    win_raise(dialogue_win, 0, 0);
  }

  // Looked up by the current npc_name, so the name must be set before the text arrives. An NPC not
  // in the list starts with logging off.
  npc_log_flag = 0;
  // An empty list counts as not yet read, so a missing file or one with no usable name is tried
  // again at each text.
  if (log_list.empty()) read_log_list();
  if (const npc_log_entry* e = log_entry_named(npc_name)) npc_log_flag = e->enabled;

  size_t n = static_cast<size_t>(length);
  // Cuts to 2047 bytes, then ends at an earlier NUL if there is one. The filters run next and the
  // layout last, since wrapping has to see the final text.
  if (n > NPC_TEXT_SIZE - 1) n = NPC_TEXT_SIZE - 1;
  n = strnlen(text, n);
  memcpy(npc_text, text, n);
  npc_text[n] = '\0';
  apply_word_filters(npc_text, static_cast<int>(n), NPC_TEXT_SIZE);

  if (ui_window* win = own_window()) layout_dialogue_window(win);
  mwin_place_after_create(MW_DIALOGUE);
  state.new_text = true;
  forget_layout();
}

void receive_npc_options_list(const uint8_t* payload, int length_field) {
  // Cleared before reading, so a message that is empty or cut short leaves just the entries that
  // arrived whole and nothing of the old list.
  for (npc_response& slot : npc_responses) slot.used = 0;
  state.new_text = true;
  forget_layout();
  // The length field counts the type byte too: the payload is one byte shorter.
  byte_reader r = make_byte_reader(payload, length_field > 1 ? static_cast<size_t>(length_field - 1) : 0);
  for (npc_response& slot : npc_responses) {
    // Each entry is a length, the text with its NUL, the response id and the NPC id, numbers low
    // byte first. The bytes 3 0 'H' 'i' 0 5 0 42 0 give "Hi", response 5 and NPC 42.
    const uint16_t length = reader_u16_le(r);
    const uint8_t* text = reader_take(r, length);
    const uint16_t response_id = reader_u16_le(r);
    const uint16_t npc_id = reader_u16_le(r);
    // Tested before the text or slot is touched. This is also the normal end of a list with fewer
    // entries than slots: the next read runs past the payload.
    if (r.overrun) break;
    // The text's last byte is its NUL; the text also ends at an earlier one.
    size_t n = length > 1 ? length - 1u : 0;
    if (const void* nul = n ? memchr(text, 0, n) : nullptr) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
    if (n > NPC_RESPONSE_TEXT_SIZE - 1) n = NPC_RESPONSE_TEXT_SIZE - 1;
    if (n) memcpy(slot.text, text, n);
    slot.text[n] = '\0';
    // The length is taken from the filter's result, as filtering can change the text.
    slot.text_length = apply_word_filters(slot.text, static_cast<int>(n), NPC_RESPONSE_TEXT_SIZE);
    slot.response_id = response_id;
    slot.npc_id = npc_id;
    slot.mouse_over = 0;
    slot.used = 1;
  }
  if (!npc_history.active) return;
  // All stored replies belong to one NPC, so comparing with the newest is enough. A single entry
  // from another NPC clears the history; an empty list leaves it.
  const int head_npc = npc_history.entries[npc_history.head].npc_id;
  for (int i = 0; i < NPC_RESPONSE_COUNT && npc_responses[i].used; ++i)
    if (npc_responses[i].npc_id != head_npc) {
      clear_history();
      return;
    }
}

void clear_dialogue_responses() {
  for (npc_response& response : npc_responses) response = npc_response{};
}

void hide_dialogue_window() { hide_window(); }

// ---- portraits ----

void load_npc_portraits() {
  // File names count from 1 and the array from 0, so portraits1.dds is sheet 0. A sheet that is
  // not found stays TEXTURE_NONE and its portraits draw as an empty frame.
  for (int n = 1; n <= NPC_PORTRAIT_SHEETS; ++n) {
    char name[64], found[IMAGE_NAME_SIZE];
    snprintf_capped(name, sizeof(name), PORTRAIT_FILE, n);
    npc_portrait_textures[n - 1] =
        resolve_image_file_name(name, found, sizeof(found)) ? register_texture(found, 0) : TEXTURE_NONE;
  }
}

// Each cell is a quarter of the sheet wide and high. Portrait 6 is column 2, row 1 of sheet 0: u
// from 0.5 to 0.75, v from 0.25 to 0.5. On false the cell is left untouched.
bool npc_portrait_cell_of(int portrait, npc_portrait_cell* cell) {
  if (portrait < 0 || portrait >= NPC_PORTRAIT_SHEETS * NPC_PORTRAITS_PER_SHEET || !cell) return false;
  const int column = portrait % 4, row = (portrait % NPC_PORTRAITS_PER_SHEET) / 4;
  cell->sheet = portrait / NPC_PORTRAITS_PER_SHEET;
  cell->u0 = column * 0.25f;
  cell->u1 = cell->u0 + 0.25f;
  cell->v0 = row * 0.25f;
  cell->v1 = cell->v0 + 0.25f;
  return true;
}

// ---- replies ----

void build_npc_reply(const npc_response& response, uint8_t out[5]) {
  // The NPC id goes first, although the options list gives the response id first. Both are low
  // byte first: NPC 300 is sent as 44, 1.
  out[0] = NPC_REPLY;
  out[1] = static_cast<uint8_t>(response.npc_id & 0xFF);
  out[2] = static_cast<uint8_t>((response.npc_id >> 8) & 0xFF);
  out[3] = static_cast<uint8_t>(response.response_id & 0xFF);
  out[4] = static_cast<uint8_t>((response.response_id >> 8) & 0xFF);
}

// Every way of replying ends here: click, key, repeat, history menu and automatic choice. The
// reply is remembered last, because that may write to the history while response is still being
// read.
void send_npc_reply(const npc_response& response) {
  uint8_t message[5];
  build_npc_reply(response, message);
  dialogue_send(message, sizeof(message));
  if (storage_window_switches.autoclose && strcmp(response.text, open_storage_str) == 0) hide_window();
  remember_reply(response);
}

// Uses the cursor and not head, so a reply chosen again from further back in the history is the
// one repeated.
void repeat_last_response() {
  if (!npc_history.active) return;
  state.repeat_flash_until = dialogue_clock() + FLASH_MS;
  send_npc_reply(npc_history.entries[npc_history.cursor]);
  play_named_sound("Button Click");
}

// Numbers the responses in decimal from 1, unlike the key labels: slot 9 is "10) " here and "0] "
// on screen. What does not fit in size is cut, and a single response line is limited to 127 bytes.
void build_dialogue_copy(char* out, int size) {
  if (!out || size <= 0) return;
  out[0] = '\0';
  append_plain_npc_text(out, size, !dialogue_copy_switches.excludes_newlines);
  if (dialogue_copy_switches.excludes_responses) return;
  if (npc_responses[0].used) strcat_capped(out, "\n\n", static_cast<size_t>(size));
  for (int i = 0; i < NPC_RESPONSE_COUNT && npc_responses[i].used; ++i) {
    char piece[LABEL_SIZE];
    snprintf_capped(piece, sizeof(piece), "%d) %s\n", i + 1, npc_responses[i].text);
    strcat_capped(out, piece, static_cast<size_t>(size));
  }
}

void copy_dialogue_to_clipboard() {
  state.copy_flash_until = dialogue_clock() + FLASH_MS;
  char text[COPY_SIZE];
  build_dialogue_copy(text, sizeof(text));
  put_text_on_clipboard(text);
  play_named_sound("Button Click");
}

// Builds one console line: newlines are dropped, and so are the text's own colour codes, leaving
// the code placed after the name to colour the whole text.
void log_dialogue_to_console() {
  char prefix[LOG_PREFIX_SIZE];
  snprintf_capped(prefix, sizeof(prefix), "%s: %c", npc_name, NAME_COLOUR_CODE);
  char line[COPY_SIZE];
  strcpy_capped(line, prefix, sizeof(line));
  append_plain_npc_text(line, sizeof(line), false);
  add_coloured_text_line(LOG_TEXT_COLOUR, CHAT_SERVER, line, -1);
}

// ---- menus ----

int npc_name_menu_selected(ui_window*, int, int, int, int line) {
  if (line == 0) {
    put_text_on_clipboard(npc_name);
    return 1;
  }
  if (line == 1) {
    // The name replaces the first "%s" only. An empty template, an empty name or a template
    // without "%s" gives the error line and no mark.
    const char* at = strstr(npc_mark_template, "%s");
    if (!npc_mark_template[0] || !npc_name[0] || !at) {
      add_coloured_text_line(MARK_ERROR_COLOUR, CHAT_SERVER, invalidnpcmark_str, -1);
      return 0;
    }
    // Spliced by hand: the template is the player's text and never a format.
    char mark[sizeof(npc_mark_template) + NPC_NAME_SIZE];
    // With "Talked to %s here" and "Bob", the 10 bytes before the "%s" are copied, then the name,
    // then what follows those two characters: "Talked to Bob here".
    strncpy_capped(mark, npc_mark_template, sizeof(mark), static_cast<size_t>(at - npc_mark_template));
    strcat_capped(mark, npc_name, sizeof(mark));
    strcat_capped(mark, at + 2, sizeof(mark));
    // An older mark with the same text is removed first, so marking the same NPC again does not
    // pile up marks.
    remove_map_mark_by_text(mark, static_cast<int>(strlen(mark)), 0);
    command_mark(mark, static_cast<int>(strlen(mark)));
    return 1;
  }
  if (line == NAME_LINE_LOG) {
    npc_log_entry* e = log_entry_named(npc_name);
    // The existing entry is updated before anything is added, since adding may move the entries
    // and leave e dangling. Switching on also writes the dialogue now showing; switching off keeps
    // the entry, disabled, so the file is written without it.
    if (e) e->enabled = npc_log_flag;
    if (npc_log_flag) {
      log_dialogue_to_console();
      if (!e) add_npc_to_log_list(npc_name);
    }
    write_log_list();
    return 1;
  }
  return 0;
}

int response_history_menu_selected(ui_window*, int, int, int, int line) {
  if (line < 0 || line >= NPC_HISTORY_SIZE || !npc_history.active) return 0;
  const npc_response chosen = npc_history.entries[(npc_history.head - line + NPC_HISTORY_SIZE) % NPC_HISTORY_SIZE];
  send_npc_reply(chosen);
  return 1;
}

int64_t npc_name_menu_id() { return name_menu; }
int64_t npc_copy_menu_id() { return copy_menu; }
int64_t npc_history_menu_id() { return history_menu; }

// ---- the NPC log list ----

int npc_log_entry_count() { return static_cast<int>(log_list.size()); }

// The pointer holds only until the list is next changed.
const npc_log_entry* npc_log_entry_at(int index) {
  return index >= 0 && index < npc_log_entry_count() ? &log_list[static_cast<size_t>(index)] : nullptr;
}

void add_npc_to_log_list(const char* name) {
  // A longer name would be cut and then never match npc_name, and a line break would split it into
  // two names in the file.
  if (!name || !name[0] || strlen(name) >= NPC_LOG_NAME_SIZE || strpbrk(name, "\r\n")) return;
  npc_log_entry e{};
  strcpy_capped(e.name, name, sizeof(e.name));
  e.enabled = 1;
  log_list.push_back(e);
}

// Leaves the list empty, so an NPC_TEXT after this would read the file again.
void cleanup_dialogues() {
  log_list.clear();
  log_list.shrink_to_fit();
}

// ---- queries and tests ----

const dialogue_layout& current_dialogue_layout() { return layout; }

int dialogue_window_id() { return own_window() ? dialogue_win : -1; }

// The window is destroyed before its id is forgotten. The player's switches, the menus and the
// loaded portrait sheets are kept.
void reset_dialogues() {
  if (own_window()) win_destroy(dialogue_win);
  dialogue_win = -1;
  layout = dialogue_layout{};
  name_x = name_width = 0;
  state = window_flags{};
  npc_name[0] = '\0';
  npc_portrait = 8;
  npc_text[0] = '\0';
  clear_dialogue_responses();
  npc_history = npc_reply_history{};
  if (ctxmenu_is_valid(history_menu)) ctxmenu_set_text(history_menu, EMPTY_HISTORY_MENU, nullptr);
  npc_log_flag = 0;
  cleanup_dialogues();
  dialogue_clock = SDL_GetTicks;
  dialogue_send = send_message_buffer;
}

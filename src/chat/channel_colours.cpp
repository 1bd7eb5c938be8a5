// The table lives from the first log-in of a run to exit; it is written only once it was read
// or changed, so a character who never had colours gets no file. Colour indices that come
// from a file are checked before they can become colour bytes of lines.
#include "chat/channel_colours.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "chat/chat_channels.h"
#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/json_stores.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "login/login.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

constexpr int COLOUR_COUNT = 28;
constexpr int ACTIVE_COLOUR_BYTE = 133;  // colour 6, grey1
constexpr int OTHER_COLOUR_BYTE = 140;   // colour 13, grey2

// Per run: the player's colours and whether they were read or changed.
channel_colour colour_table[CHANNEL_COLOUR_COUNT];
bool table_ready = false;  // the entries were set to {0, -1} once
// Set by a successful read or an accepted change. While it is false, saving writes nothing and
// loading reads the file; once true, loading saves instead.
bool table_loaded = false;

// The statics start out zeroed, and a zero colour is the valid red1, so free entries need an
// explicit -1. Channel number 0 marks an entry as free.
void ensure_table() {
  if (table_ready) return;
  for (channel_colour& c : colour_table) c = {0, -1};
  table_ready = true;
}

bool valid_colour(int colour) { return colour >= 0 && colour < COLOUR_COUNT; }

// The character's file of that kind ("json" or "dat") in the per-server folder; false when
// there is no log-in name or it makes no plain file name.
bool colour_file_path(const char* extension, std::string& path) {
  const char* login = get_login_name_lower();
  if (!login || !*login) return false;
  const std::string name = std::string("channel_colors_") + login + "." + extension;
  if (!file_name_is_legal(name.c_str())) return false;
  path = std::string(server_config_dir()) + name;
  return true;
}

// Each early return leaves table_loaded false, so a missing, wrongly sized or unreadable file is
// not overwritten by an empty table at the next save. A missing file is normal for a character
// without colours and is not logged.
void read_dat_file() {
  std::string path;
  if (!colour_file_path("dat", path)) return;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    if (errno != ENOENT) LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, path.c_str(), strerror(errno));
    return;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size != CHANNEL_COLOUR_FILE_SIZE) {
    LOG_ERROR("%s: Invalid format (size mismatch) \"%s\"\n", error_str, path.c_str());
    fclose(f);
    return;
  }
  uint8_t bytes[CHANNEL_COLOUR_FILE_SIZE];
  const size_t got = fread(bytes, 1, sizeof(bytes), f);
  // Taken before fclose, which may change errno.
  const int read_error = errno;
  fclose(f);
  if (got != sizeof(bytes)) {
    LOG_ERROR("%s() fail during read of file [%s] : %s\n", "load_channel_colors", path.c_str(), strerror(read_error));
    return;
  }
  // The layout matches save_channel_colors: for each entry a 32-bit channel number, then a 32-bit
  // colour, both low byte first. FF FF FF FF comes back as colour -1 through the signed cast.
  byte_reader r = make_byte_reader(bytes, sizeof(bytes));
  for (channel_colour& c : colour_table) {
    c.channel_number = reader_u32_le(r);
    c.colour = static_cast<int32_t>(reader_u32_le(r));
    // A colour no line can take would become a byte outside the colour codes.
    if (!valid_colour(c.colour)) c = {0, -1};
  }
  table_loaded = true;
}

// False sends load_channel_colors on to the .dat file. Entries with a colour outside 0-27 become
// free, as they do for the .dat file.
bool read_json_file() {
  std::string path;
  if (!colour_file_path("json", path)) return false;
  if (json_channel_colours_read(path.c_str(), colour_table, CHANNEL_COLOUR_COUNT) < 0) return false;
  for (channel_colour& c : colour_table)
    if (!valid_colour(c.colour)) c = {0, -1};
  table_loaded = true;
  return true;
}

// ---- the picker ----

constexpr uint32_t LABEL_ID = 28;  // ids 0-27 are the colour buttons
constexpr uint32_t SET_ID = 29;
constexpr uint32_t DELETE_ID = 30;
constexpr int COLUMNS = 7;
// ROWS * COLUMNS must cover COLOUR_COUNT (4 * 7 = 28), because the Set and Delete buttons are
// placed below exactly this many rows.
constexpr int ROWS = 4;
constexpr int CELL_WIDTH = 110;  // unscaled pixels, the margin included
// Height of the button alone: unlike the width, the gap is added separately between rows.
constexpr int CELL_HEIGHT = 30;
constexpr int GAP = 10;
constexpr float LABEL_SCALE = 0.9f;

// Indexed by colour, in the same order as text_colour_table. With seven names per shade, each
// picker column holds one hue.
const char* const colour_names[COLOUR_COUNT] = {
    "red1", "orange1", "yellow1", "green1", "blue1", "purple1", "grey1",
    "red2", "orange2", "yellow2", "green2", "blue2", "purple2", "grey2",
    "red3", "orange3", "yellow3", "green3", "blue3", "purple3", "grey3",
    "red4", "orange4", "yellow4", "green4", "blue4", "purple4", "grey4",
};

// Per run: the picker, made on first use, and what it edits.
int picker_win = -1;
// The channel being edited; 0 means none, and the Set and Delete buttons then change nothing.
uint32_t picker_number = 0;
int picker_selection = -1;

void set_label_text() {
  char text[128];
  snprintf(text, sizeof(text), "%s %u", channel_color_str, picker_number);
  wgt_label_set_text(picker_win, LABEL_ID, text);
}

// Moves the highlight: the old button loses it before picker_selection is overwritten, as that is
// the only record of which button has it. A colour outside 0-27 leaves nothing selected.
void select_colour(int colour) {
  if (valid_colour(picker_selection)) wgt_clear_flags(picker_win, static_cast<uint32_t>(picker_selection), BUTTON_HIGHLIGHT);
  picker_selection = valid_colour(colour) ? colour : -1;
  if (picker_selection >= 0) {
    if (ui_widget* w = wgt_find(picker_win, static_cast<uint32_t>(picker_selection)))
      wgt_set_flags(picker_win, w->id, w->flags | BUTTON_HIGHLIGHT);
  }
}

// The window is hidden first because picker_hide reads picker_selection to find the highlighted
// button; resetting it earlier would leave that button lit at the next opening.
void close_picker() {
  win_hide(picker_win);
  picker_number = 0;
  picker_selection = -1;
}

// Works because each colour button's widget id is its colour index.
int colour_clicked(ui_widget* w, int, int, int, void*) {
  select_colour(static_cast<int>(w->id));
  return 1;
}

int set_clicked(ui_widget*, int, int, int, void*) {
  if (picker_number == 0 || !valid_colour(picker_selection)) return 1;
  // Fails here only when the table is full, as channel and colour were checked above. The picker
  // then stays open with its selection.
  if (!set_channel_colour(picker_number, picker_selection)) {
    add_coloured_text_line(14, CHAT_SERVER, "You reached the maximum numbers of channel colors.", -1);
    return 1;
  }
  close_picker();
  return 1;
}

int delete_clicked(ui_widget*, int, int, int, void*) {
  if (picker_number != 0) set_channel_colour(picker_number, -1);
  close_picker();
  return 1;
}

int picker_draw(ui_window*) {
  set_label_text();
  return 1;
}

// Covers hiding by other routes than close_picker, such as the toggle in
// open_channel_colour_window.
int picker_hide(ui_window*) {
  if (valid_colour(picker_selection))
    wgt_clear_flags(picker_win, static_cast<uint32_t>(picker_selection), BUTTON_HIGHLIGHT);
  return 1;
}

// With the id gone, the next opening builds a new window.
int forget_picker(ui_window*) {
  picker_win = -1;
  return 1;
}

// Expects picker_number to be set already, since the label is filled here. The height of 100 is
// provisional; the real one is known once the label's font height has placed the rows.
void create_picker() {
  const float s = ui_scale;
  const int gap = static_cast<int>(GAP * s);
  const int cell_w = static_cast<int>(CELL_WIDTH * s), cell_h = static_cast<int>(CELL_HEIGHT * s);
  // Each cell includes its right margin, so one more gap supplies the left one. At scale 1 that is
  // 7 * 110 + 10 = 780; the last button spans 670 to 770.
  const int width = COLUMNS * cell_w + gap;
  const int parent = mwin_parent_is_game(MW_CHANCOLS) ? game_root_window_id : -1;
  picker_win = win_create(channel_color_title_str, parent, 0, mwin_get_pos_x(MW_CHANCOLS), mwin_get_pos_y(MW_CHANCOLS),
                          width, 100, WF_GAME_WINDOW);
  if (picker_win < 0) return;
  mwin_set_id(MW_CHANCOLS, picker_win);
  win_set_handler(picker_win, WHK_DRAW, picker_draw);
  win_set_handler(picker_win, WHK_HIDE, picker_hide);
  win_set_handler(picker_win, WHK_DESTROY, forget_picker);

  wgt_add_label_full(picker_win, LABEL_ID, nullptr, gap, gap, 0, LABEL_SCALE * s, "");
  set_label_text();
  const int top = gap + font_line_height(FONT_CATEGORY_UI, LABEL_SCALE * s) + gap;
  for (int n = 0; n < COLOUR_COUNT; ++n) {
    // Colour 9 (yellow2) lands in column 2, row 1: at scale 1, x = 10 + 2 * 110 = 230 and y = top
    // + 40.
    const int column = n % COLUMNS, row = n / COLUMNS;
    const uint32_t id = wgt_add_button_full(picker_win, static_cast<uint32_t>(n), nullptr, gap + column * cell_w,
                                            top + row * (cell_h + gap), cell_w - gap, cell_h, s, 0, colour_names[n]);
    wgt_set_colour(picker_win, id, text_colour_table[n][0] / 256.0f, text_colour_table[n][1] / 256.0f,
                   text_colour_table[n][2] / 256.0f);
    wgt_set_click_handler(picker_win, id, colour_clicked);
  }
  const int buttons_top = top + ROWS * (cell_h + gap);
  // Both widths are measured before the buttons exist so that the pair can be centred.
  const int set_w = wgt_button_size_for_text(channel_color_add_str, FONT_CATEGORY_UI, s);
  const int delete_w = wgt_button_size_for_text(channel_color_delete_str, FONT_CATEGORY_UI, s);
  const int left = (width - set_w - gap - delete_w) / 2;
  wgt_add_button_full(picker_win, SET_ID, nullptr, left, buttons_top, 0, cell_h, s, 0, channel_color_add_str);
  wgt_add_button_full(picker_win, DELETE_ID, nullptr, left + set_w + gap, buttons_top, 0, cell_h, s, 0,
                      channel_color_delete_str);
  wgt_set_click_handler(picker_win, SET_ID, set_clicked);
  wgt_set_click_handler(picker_win, DELETE_ID, delete_clicked);
  win_resize(picker_win, width, buttons_top + cell_h + gap);
  mwin_attach_scale(picker_win, MW_CHANCOLS);
  mwin_place_after_create(MW_CHANCOLS);
}

}  // namespace

// Overwrites the first byte of the text, so the line must already begin with a colour byte;
// otherwise its first character is lost. A colour from the table wins, for example colour 3 gives
// byte 130.
void colour_channel_line(text_line* line) {
  if (!line || line->channel < CHAT_CHANNEL1 || line->channel > CHAT_CHANNEL3) return;
  if (!line->text || line->text[0] == '\0' || line->deleted) return;
  ensure_table();
  for (const channel_colour& c : colour_table) {
    if (c.channel_number == line->channel_number && c.channel_number != 0 && valid_colour(c.colour)) {
      line->text[0] = static_cast<char>(127 + c.colour);
      return;
    }
  }
  // The fallback depends on which channel is active now, so a stored byte goes stale when the
  // active channel changes.
  const bool active = line->channel_number == joined_channel_number(CHAT_CHANNEL1 + active_channel_slot());
  line->text[0] = static_cast<char>(active ? ACTIVE_COLOUR_BYTE : OTHER_COLOUR_BYTE);
}

// Lines keep their colour byte until this runs; changing the table alone does not repaint them.
// The walk ends at the first slot with null or empty text.
void recolour_all_channel_lines() {
  for (int i = 0; i < TEXT_BUFFER_LINES && text_buffer[i].text && text_buffer[i].text[0]; ++i)
    colour_channel_line(&text_buffer[i]);
}

// Colour -1 deletes the entry. Returns 0 for channel 0, a colour out of range or a full table.
int set_channel_colour(uint32_t channel_number, int colour) {
  ensure_table();
  if (channel_number == 0) return 0;
  if (colour != -1 && !valid_colour(colour)) return 0;
  channel_colour* free_entry = nullptr;
  for (channel_colour& c : colour_table) {
    if (c.channel_number == channel_number) {
      c = colour < 0 ? channel_colour{0, -1} : channel_colour{channel_number, colour};
      table_loaded = true;
      return 1;
    }
    // Only remembered, not used at once: deletions leave holes, so the channel may still follow.
    // With channels 5, 0, 9, setting 9 must reach the third entry, not create a duplicate in the
    // second.
    if (!free_entry && c.channel_number == 0) free_entry = &c;
  }
  // Deleting a channel that has no entry counts as success, and also marks the table for saving.
  if (colour < 0) {
    table_loaded = true;
    return 1;
  }
  if (!free_entry) return 0;
  *free_entry = {channel_number, colour};
  table_loaded = true;
  return 1;
}

int channel_colour_of(uint32_t channel_number) {
  ensure_table();
  if (channel_number == 0) return -1;
  for (const channel_colour& c : colour_table)
    if (c.channel_number == channel_number && valid_colour(c.colour)) return c.colour;
  return -1;
}

// Dropping table_loaded makes the next load read the file again and keeps a save from writing the
// emptied table.
void clear_channel_colours() {
  for (channel_colour& c : colour_table) c = {0, -1};
  table_ready = true;
  table_loaded = false;
}

void load_channel_colors() {
  // The table in memory outranks the file, so a repeated load does not discard changes made during
  // this run.
  if (table_loaded) {
    save_channel_colors();
    return;
  }
  for (channel_colour& c : colour_table) c = {0, -1};
  table_ready = true;
  // Without a readable JSON file the .dat colours are taken over, and the next save writes them as
  // JSON.
  if (json_user_files_in_use() && read_json_file()) return;
  read_dat_file();
}

void save_channel_colors() {
  if (!table_loaded) return;
  if (json_user_files_in_use()) {
    std::string path;
    if (!colour_file_path("json", path)) return;
    if (json_channel_colours_write(path.c_str(), colour_table, CHANNEL_COLOUR_COUNT) < 0)
      LOG_ERROR("%s: %s \"%s\"\n", error_str, file_str, path.c_str());
    return;
  }
  std::string path;
  if (!colour_file_path("dat", path)) return;
  uint8_t bytes[CHANNEL_COLOUR_FILE_SIZE];
  uint8_t* p = bytes;
  // Channel 300 with colour 5 becomes 2C 01 00 00 05 00 00 00; a free entry is four zero bytes and
  // four FF bytes.
  for (const channel_colour& c : colour_table) {
    const uint32_t number = c.channel_number, colour = static_cast<uint32_t>(c.colour);
    for (int k = 0; k < 4; ++k) *p++ = static_cast<uint8_t>(number >> (8 * k));
    for (int k = 0; k < 4; ++k) *p++ = static_cast<uint8_t>(colour >> (8 * k));
  }
  // The save itself logs an open or write failure with the path and the reason.
  if (save_user_file(path.c_str(), bytes, sizeof(bytes)) != 0)
    LOG_ERROR("%s() fail during write of file [%s] : %s\n", "save_channel_colors", path.c_str(), strerror(errno));
}

// Prints each channel in its own colour, skipping free entries.
int list_channel_colours(char*, int) {
  ensure_table();
  add_coloured_text_line(6, CHAT_SERVER, "Your currently set channel colors:", -1);
  for (const channel_colour& c : colour_table) {
    if (c.channel_number == 0 || !valid_colour(c.colour)) continue;
    char line[32];
    snprintf(line, sizeof(line), "Channel %u", c.channel_number);
    add_coloured_text_line(c.colour, CHAT_SERVER, line, -1);
  }
  return 1;
}

// A call while the picker is shown closes it, even for another channel: opening for 5 and then
// calling with 7 hides it, and a third call is needed to edit 7.
void open_channel_colour_window(uint32_t channel_number) {
  if (channel_number == 0) return;
  if (!win_get(picker_win)) {
    // Set before creation because create_picker puts the number in the label.
    picker_number = channel_number;
    create_picker();
  } else {
    win_toggle(picker_win);
    if (!win_is_shown(picker_win)) {
      picker_number = 0;
      picker_selection = -1;
      return;
    }
    picker_number = channel_number;
  }
  // No highlight is left to clear at this point: the window is either new or had it removed by
  // picker_hide.
  picker_selection = -1;
  select_colour(channel_colour_of(channel_number));
  set_label_text();
}

int channel_colour_window() { return win_get(picker_win) ? picker_win : -1; }
uint32_t channel_colour_window_number() { return picker_number; }
int channel_colour_window_selection() { return picker_selection; }

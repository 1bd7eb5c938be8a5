// The magic window's three variants: their layouts (recomputed from the window's scale and
// font on every draw, so a rescale needs only a resize), drawing, hover and clicks, the
// selected-spell panel they share, and the switch between them.
//
// Invariants: at most one variant is shown, and managed window 3 records the shown one (or the
// last shown); every group grid has spell_group_rows(n) rows in layout, drawing and hit tests.
//
// Main thread only.
#include "windows/spell_windows.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/client_state.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/quickspells.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/widgets.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/spells.h"

namespace {

constexpr int VARIANTS = 3;
// Three rows of twelve show sigils 0 to 35; owning a sigil with a higher index adds rows through
// sigil_grid_rows().
constexpr int SIGIL_COLUMNS = 12;
constexpr int SIGIL_BASE_ROWS = 3;
// The literal cell offsets in lay_out_list() rest on this 7: two grids and a one-cell gap make its
// 15 cells, the second grid starts at cell 8 and a lone grid at cell 4. Change them together.
constexpr int GROUP_COLUMNS = 7;
constexpr uint32_t SECOND_CLICK_MS = 400;
constexpr uint32_t CAST_BUTTON = 1, CLEAR_BUTTON = 2;
constexpr float REASON_COLOUR[3] = {0.98f, 0.35f, 0.35f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr int WINDOW_FLAGS = WF_GAME_WINDOW;

// Per run: the variants' windows, the variant shown and the last non-sigil one, the hovered
// spell (-1 none, -2 the big icon), the last clicked spell cell and when (win_clock ms), and
// whether the reagents were checked against the item information.
int windows[VARIANTS] = {-1, -1, -1};
int shown_variant = -1;
// Starts as the list, so the first switch box has a target even when no list or mini window has
// been shown yet.
int last_list_variant = MAGIC_SPELL_LIST_WINDOW;
int hovered_spell = -1;
int last_clicked_spell = -1;
uint32_t last_click_time = 0;
bool reagents_checked = false;

int scaled(float value, float scale) { return static_cast<int>(value * scale + 0.5f); }

// The measures the three layouts share. They are computed afresh from the window by drawing, hover
// and click handlers alike, so a hit test uses the same geometry as the picture.
struct magic_layout {
  int c, b, h;  // cell, border, small line height
  int width, height;
};

magic_layout base_layout(const ui_window* win, float border) {
  magic_layout l{};
  l.c = scaled(33.0f, win->scale);
  l.b = scaled(border, win->scale);
  // Taken from the window as it is and not multiplied by the scale here, unlike the cell and the
  // border.
  l.h = win->small_line_height;
  return l;
}


void draw_small(const ui_window* win, int x, int y, const char* text, const float colour[3], int width_limit = 0) {
  win_font_draw(x, y, text, static_cast<int>(strlen(text)), win->font_category, win->small_zoom, colour, width_limit, 0);
}

// A text with colour codes, wrapped to the width, in text colour index `colour` unless it
// starts with a colour code of its own.
void draw_wrapped(const ui_window* win, int x, int y, const char* text, int width, int colour) {
  // A null or empty text draws nothing, so callers can pass the help and description buffers
  // without checking them.
  if (!text || !*text) return;
  unsigned char buffer[600];
  size_t at = 0;
  if (!is_text_colour_code(static_cast<unsigned char>(text[0])))
    buffer[at++] = static_cast<unsigned char>(TEXT_COLOUR_CODE_FIRST + colour);
  // The text is cut at 298 bytes (600 / 2 - 2), which with the colour code and the terminator
  // fills about half the buffer. The other half is room for the line breaks that
  // font_rewrap_buffer() puts in.
  const size_t length = std::min(strlen(text), sizeof(buffer) / 2 - 2);
  memcpy(buffer + at, text, length);
  at += length;
  buffer[at] = 0;
  font_rewrap_buffer(buffer, at, sizeof(buffer), win->font_category, width, nullptr, win->small_zoom, nullptr);
  render_text(x, y, buffer, strlen(reinterpret_cast<char*>(buffer)), win->font_category, TEXT_OPTION_SCALE,
              static_cast<double>(win->small_zoom), TEXT_OPTION_LIST_END);
}

// Grid lines need texturing off. Texturing and white are put back at the end because the icons and
// texts drawn afterwards count on both; red_frame() and draw_switch_boxes() keep the same rule.
void draw_lines(const ui_window* win, int columns, int rows, int x, int y, int c) {
  glDisable(GL_TEXTURE_2D);
  win_use_colour(win->id, 2);
  draw_item_grid_lines(columns, rows, x, y, c, c);
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

void red_frame(int x, int y, int c) {
  glDisable(GL_TEXTURE_2D);
  glColor3f(1.0f, 0.0f, 0.0f);
  gl_outline(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + c), static_cast<float>(y + c));
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

// Run at the start of every hover handler, so an unpinned help text lasts only while the pointer
// stays on what set it. A pinned one stays until set_help() replaces it or something else unpins
// it.
void clear_help_unless_pinned() {
  if (!magic_help_pinned) magic_help_text[0] = '\0';
}

void set_help(const char* text) {
  strcpy_capped(magic_help_text, text, sizeof(magic_help_text));
  magic_help_pinned = 0;
}

// ---- the selected spell panel ----

void draw_number_cell(const ui_window* win, int x, int y, int c, int value, const float colour[3]) {
  char text[16];
  snprintf_capped(text, sizeof(text), "%i", value);
  draw_small(win, x + 2, y + c - win->small_line_height, text, colour);
}

// Draws the selected spell's icon, reagents and mana in one row of cells, with the captions one
// small line above y. The labelled form also shows the sigils, from cell 2, with reagents at cell
// 9 and mana at cell 14. The short form puts them at cells 1.5 and 6. Captions and grid lines are
// drawn even when no spell is selected, so the panel keeps its shape.
void draw_selected_spell_panel(const ui_window* win, int x, int y, bool labelled, int c) {
  // The selection may be -1, for instance after the sigil window's Clear button, so the range is
  // checked before the list is indexed.
  const bool have = selected_spell >= 0 && selected_spell < spells_count;
  const spell_info* s = have ? &spells_list[selected_spell] : nullptr;
  const int reagents_x = labelled ? x + 9 * c : x + c + c / 2;
  const int mana_x = labelled ? x + 14 * c : x + 6 * c;
  const int label_y = y - win->small_line_height;
  if (labelled) draw_small(win, x + 2 * c, label_y, sigils_str, WHITE);
  draw_small(win, reagents_x, label_y, reagents_str, WHITE);
  draw_small(win, mana_x, label_y, mana_str, WHITE);
  if (s) {
    glColor3fv(WHITE);
    draw_sigil_icon(s->image, x, y, c, 1, 0);
    if (s->cast_flags) red_frame(x, y, c);
    if (labelled)
      for (int i = 0; i < SPELL_SIGIL_SLOTS; ++i) {
        // An empty slot is skipped rather than ending the loop, so sigils after a gap still appear
        // in their own cells.
        if (s->sigils[i] < 0) continue;
        const int sigil = s->sigils[i];
        // A sigil you don't own is shaded. When the spell lacks sigils, the ones you do own get
        // the icon's last argument set instead, so the two kinds can be told apart.
        const bool lacking = !sigils_list[sigil].owned;
        draw_sigil_icon(sigil, x + (2 + i) * c, y, c, 0, (s->cast_flags & CAST_LACKS_SIGILS) != 0 && !lacking);
        if (lacking) shade_grid_cell(x + (2 + i) * c, y, c);
      }
    // The first id of 0 or less ends the reagent list, so reagents have to be stored without gaps.
    for (int r = 0; r < SPELL_REAGENTS_MAX && s->reagents_id[r] > 0; ++r) {
      const int rx = reagents_x + r * c;
      glColor3fv(WHITE);
      draw_item_image(s->reagents_id[r], rx, y, c);
      // The flag belongs to the whole spell, not to one reagent, so all its reagent cells are
      // shaded together.
      if (s->cast_flags & CAST_LACKS_REAGENTS) shade_grid_cell(rx, y, c);
      draw_number_cell(win, rx, y, c, s->reagents_qty[r], WHITE);
    }
    static constexpr float RED[3] = {1.0f, 0.0f, 0.0f}, GREEN[3] = {0.0f, 1.0f, 0.0f};
    draw_number_cell(win, mana_x, y, c, s->mana, (s->cast_flags & CAST_LACKS_MANA) ? RED : GREEN);
  }
  if (labelled) draw_lines(win, SPELL_SIGIL_SLOTS, 1, x + 2 * c, y, c);
  draw_lines(win, SPELL_REAGENTS_MAX, 1, reagents_x, y, c);
  draw_lines(win, 1, 1, mana_x, y, c);
}

// The right and bottom edges are excluded, so a point on the border of two neighbouring cells
// belongs to just one of them.
bool over_cell(int x, int y, int cx, int cy, int c) { return x >= cx && x < cx + c && y >= cy && y < cy + c; }

// ---- switching ----

// 0 none, 1 the sigil/list switch box, 2 the list/mini switch box.
int switch_box_at(const ui_window* win, int x, int y) {
  if (!spells_xml_loaded || x < win->width - win->box_size || x >= win->width) return 0;
  if (y >= win->box_size && y < 2 * win->box_size) return 1;
  if (shown_variant != MAGIC_SIGIL_WINDOW && y >= 2 * win->box_size && y < 3 * win->box_size) return 2;
  return 0;
}

// Has to match switch_box_at(): box i covers y from i to i + 1 box sizes. The variant passed in
// decides whether the second box is drawn, while the hit test goes by shown_variant.
void draw_switch_boxes(const ui_window* win, int variant) {
  if (!spells_xml_loaded) return;
  const int s = win->box_size, x = win->width - s;
  glDisable(GL_TEXTURE_2D);
  win_use_colour(win->id, 2);
  const int boxes = variant == MAGIC_SIGIL_WINDOW ? 1 : 2;
  for (int i = 1; i <= boxes; ++i) {
    const float y0 = static_cast<float>(i * s), y1 = static_cast<float>((i + 1) * s);
    gl_outline(static_cast<float>(x), y0, static_cast<float>(x + s - 1), y1);
    // A small mark: a cross to the other family in the first box, a bar in the second.
    glBegin(GL_LINES);
    glVertex2f(static_cast<float>(x + s / 4), y0 + s / 2.0f);
    glVertex2f(static_cast<float>(x + 3 * s / 4), y0 + s / 2.0f);
    if (i == 1) {
      glVertex2f(static_cast<float>(x + s / 2), y0 + s / 4.0f);
      glVertex2f(static_cast<float>(x + s / 2), y0 + 3 * s / 4.0f);
    }
    glEnd();
  }
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

// Box 1 goes from the sigils back to whichever of list and mini was used last, and from either of
// those to the sigils. Box 2 swaps list and mini. False means the click was not on a box and the
// caller may go on with it.
bool click_switch(const ui_window* win, int x, int y) {
  const int box = switch_box_at(win, x, y);
  if (!box) return false;
  play_named_sound("Button Click");
  if (box == 1)
    switch_magic_window(shown_variant == MAGIC_SIGIL_WINDOW ? last_list_variant : MAGIC_SIGIL_WINDOW);
  else
    switch_magic_window(shown_variant == MAGIC_MINI_WINDOW ? MAGIC_SPELL_LIST_WINDOW : MAGIC_MINI_WINDOW);
  return true;
}

// ---- the sigil window ----

struct sigil_layout : magic_layout {
  int rows;
  int current_x, current_y;  // slot 0's icon
  int slots_x, slots_y;      // the six composed sigils
};

// Rows beyond the basic three push everything below the grid down by whole cells. With c = 33, b =
// 5, h = 15 and three rows the height is 5 + 132 + 75 = 212, the current spell's icon is at y 132
// and the slots are at 173; a fourth row adds 33 to all three.
sigil_layout lay_out_sigils(const ui_window* win) {
  sigil_layout l{};
  static_cast<magic_layout&>(l) = base_layout(win, 5.0f);
  l.rows = sigil_grid_rows();
  const int extra = (l.rows - SIGIL_BASE_ROWS) * l.c;
  l.width = SIGIL_COLUMNS * l.c + win->box_size;
  l.height = l.b + 4 * l.c + 5 * l.h + extra;
  l.current_x = l.width - l.b - l.c;
  l.current_y = 4 * l.c + extra;
  l.slots_x = l.b;
  l.slots_y = l.height - l.b - l.c - 1;
  return l;
}

int sigil_window_draw(ui_window* win) {
  const sigil_layout l = lay_out_sigils(win);
  // Without a usable GL state the handler still reports success. The layout work is done before
  // this test, so sizes stay right even when nothing can be drawn.
  if (!widget_gl_ready()) return 1;
  glColor3fv(WHITE);
  for (int i = 0; i < SIGILS_MAX && i < SIGIL_COLUMNS * l.rows; ++i)
    if (sigils_list[i].owned) draw_sigil_icon(i, (i % SIGIL_COLUMNS) * l.c, (i / SIGIL_COLUMNS) * l.c, l.c, 0, 0);
  // Slots are drawn by position and negative ones left blank, so a sigil removed from the middle
  // leaves a visible hole.
  for (int i = 0; i < SPELL_SIGIL_SLOTS; ++i)
    if (spell_in_progress[i] >= 0) draw_sigil_icon(spell_in_progress[i], l.slots_x + i * l.c, l.slots_y, l.c, 0, 0);
  const quickspell_entry* current = quickspells[0];
  if (current && current->spell_id != QUICKSPELL_NO_SPELL) {
    draw_sigil_icon(current->image, l.current_x, l.current_y, l.c, 1, 0);
    // The name is shown only while the pointer is on the icon. It is placed by its measured width
    // so that it ends 4 pixels left of the icon, as the icon sits near the window's right side.
    if (hovered_spell == -2)
      draw_small(win, l.current_x - win_font_text_width(current->name, static_cast<int>(strlen(current->name)),
                                                        win->font_category, win->small_zoom) - 4,
                 l.current_y + l.c / 2, current->name, WHITE);
  }
  draw_lines(win, SIGIL_COLUMNS, l.rows, 0, 0, l.c);
  draw_lines(win, SPELL_SIGIL_SLOTS, 1, l.slots_x, l.slots_y, l.c);
  draw_wrapped(win, l.b, l.rows * l.c + l.h / 2, magic_help_text, l.width - 2 * l.b, 6);
  draw_switch_boxes(win, MAGIC_SIGIL_WINDOW);
  return 1;
}

int sigil_window_hover(ui_window* win, int x, int y) {
  const sigil_layout l = lay_out_sigils(win);
  // Help and hover are cleared first and then set again by the first match: the current spell's
  // icon, an owned sigil of the grid, or a filled slot. A point over none of them leaves nothing
  // hovered.
  clear_help_unless_pinned();
  hovered_spell = -1;
  const quickspell_entry* current = quickspells[0];
  if (current && current->spell_id != QUICKSPELL_NO_SPELL && over_cell(x, y, l.current_x, l.current_y, l.c)) {
    set_help(quickspell_add_help_str);
    hovered_spell = -2;
    return 1;
  }
  const int sigil = sigil_grid_sigil_at(x, y);
  if (sigil >= 0) {
    set_help(sigils_list[sigil].name);
    return 1;
  }
  const int slot = grid_cell_at(x, y, SPELL_SIGIL_SLOTS, 1, l.slots_x, l.slots_y, l.c, l.c);
  if (slot >= 0 && spell_in_progress[slot] >= 0) set_help(sigils_list[spell_in_progress[slot]].name);
  return 1;
}

// Targets are tried in the order switch boxes, current spell, sigil grid, composed slots; the
// first hit takes the click. Returning 0 leaves the click unhandled.
int sigil_window_click(ui_window* win, int x, int y, int flags) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT))) return 0;
  if (click_switch(win, x, y)) return 1;
  const sigil_layout l = lay_out_sigils(win);
  const quickspell_entry* current = quickspells[0];
  if (current && current->spell_id != QUICKSPELL_NO_SPELL && over_cell(x, y, l.current_x, l.current_y, l.c)) {
    add_current_spell_to_quickspells();
    return 1;
  }
  const int sigil = sigil_grid_sigil_at(x, y);
  if (sigil >= 0) {
    // A sigil can be in the composition once. A second click on it is swallowed without changing
    // anything.
    if (std::find(std::begin(spell_in_progress), std::end(spell_in_progress), sigil) != std::end(spell_in_progress))
      return 1;
    // The sigil goes into the first empty slot, which need not be the last: after emptying slot 0
    // of 4, 9, 12, the next sigil lands in slot 0. With all the slots filled the click does
    // nothing.
    for (int& slot : spell_in_progress)
      if (slot < 0) {
        slot = sigil;
        break;
      }
    return 1;
  }
  const int slot = grid_cell_at(x, y, SPELL_SIGIL_SLOTS, 1, l.slots_x, l.slots_y, l.c, l.c);
  if (slot >= 0) {
    spell_in_progress[slot] = -1;
    return 1;
  }
  return 0;
}

int sigil_cast_clicked(ui_widget*, int, int, int, void*) {
  cast_spell_in_progress(0);
  return 1;
}

// Clears the selection too, which the list and mini windows share, so their panel is empty after a
// switch as well.
int sigil_clear_clicked(ui_widget*, int, int, int, void*) {
  for (int& slot : spell_in_progress) slot = -1;
  selected_spell = -1;
  magic_help_text[0] = '\0';
  magic_help_pinned = 0;
  return 1;
}

// Size and buttons follow the layout (creation, rescale, new sigil rows).
void place_sigil_window(ui_window* win) {
  const sigil_layout l = lay_out_sigils(win);
  if (win->width != l.width || win->height != l.height) win_resize(win->id, l.width, l.height);
  const int cast_w = wgt_width(win->id, CAST_BUTTON), clear_w = wgt_width(win->id, CLEAR_BUTTON);
  // The free width is split in three. With a width of 416, b = 5, c = 33 and two buttons 60 wide,
  // g = (416 - 5 - 198 - 120) / 3 = 31, which puts Cast at x 239 and Clear at 330. Both buttons'
  // lower edges line up with the bottom of the slot row.
  const int g = (l.width - l.b - SPELL_SIGIL_SLOTS * l.c - cast_w - clear_w) / 3;
  const int cast_x = 2 * l.b + SPELL_SIGIL_SLOTS * l.c + g;
  wgt_move(win->id, CAST_BUTTON, cast_x, l.height - (l.b + 1) - wgt_height(win->id, CAST_BUTTON));
  wgt_move(win->id, CLEAR_BUTTON, cast_x + cast_w + g, l.height - (l.b + 1) - wgt_height(win->id, CLEAR_BUTTON));
}

// Placement is repeated on every draw because a newly owned sigil can add a grid row without any
// resize event reaching this window.
int sigil_window_before_draw(ui_window* win) {
  place_sigil_window(win);
  return sigil_window_draw(win);
}

// ---- the spell list window ----

struct list_layout : magic_layout {
  int groups_height;  // H
  int help_y, panel_y, description_y;
};

// Besides returning the layout, this writes each group's x and y into groups_list, which the
// drawing and the hit test read; call it before using those positions. Groups are set two by two,
// and an odd last one is centred.
list_layout lay_out_list(const ui_window* win) {
  list_layout l{};
  static_cast<magic_layout&>(l) = base_layout(win, 10.0f);
  int y = l.b + l.h;
  for (int g = 0; g < groups_count; g += 2) {
    const bool paired = g + 1 < groups_count;
    groups_list[g].x = paired ? l.b : l.b + 4 * l.c;
    groups_list[g].y = y;
    // The taller group of a pair sets the height for both. With b = 10, h = 15, c = 33 and groups
    // of 9, 3 and 5 spells, the pair starts at y 25 and takes two rows, so the third group starts
    // at 25 + 25 + 66 = 116.
    int rows = spell_group_rows(groups_list[g].count);
    if (paired) {
      groups_list[g + 1].x = l.b + 8 * l.c;
      groups_list[g + 1].y = y;
      rows = std::max(rows, spell_group_rows(groups_list[g + 1].count));
    }
    y += l.b + l.h + l.c * rows;
  }
  // The starting offset is taken off again, leaving the height of the groups alone. In the example
  // above y ends at 174, so this is 149, the help is at 159, the panel at 229 and the description
  // at 272.
  l.groups_height = y - (l.b + l.h);
  const int H = l.groups_height;
  l.help_y = l.b + H;
  l.panel_y = 4 * l.h + 2 * l.b + H;
  l.description_y = 3 * l.b + 4 * l.h + H + l.c;
  l.width = win->box_size + 2 * l.b + 15 * l.c;
  l.height = l.c + 4 * l.b + 6 * l.h + H;
  return l;
}

// Relies on lay_out_list() having set the groups' positions for the current scale. The headings go
// one small line above each grid.
void draw_group_grids(const ui_window* win, int c, bool descriptions) {
  for (int g = 0; g < groups_count; ++g) {
    const spell_group& group = groups_list[g];
    if (descriptions) draw_small(win, group.x, group.y - win->small_line_height, group.description, WHITE);
    for (int j = 0; j < group.count; ++j) {
      const spell_info& s = spells_list[group.spells[j]];
      glColor3fv(WHITE);
      draw_sigil_icon(s.image, group.x + (j % GROUP_COLUMNS) * c, group.y + (j / GROUP_COLUMNS) * c, c, 1,
                      s.cast_flags != 0);
    }
    const int rows = spell_group_rows(group.count);
    // A grid is drawn with whole rows, so the last row may show blank cells. An empty group has no
    // grid but keeps its heading.
    if (rows > 0) draw_lines(win, GROUP_COLUMNS, rows, group.x, group.y, c);
  }
}

int list_window_draw(ui_window* win) {
  const list_layout l = lay_out_list(win);
  // The size follows the spell groups, the scale and the font, and is corrected before anything is
  // drawn, so the Cast button and the switch boxes are placed against the new edges.
  if (win->width != l.width || win->height != l.height) win_resize(win->id, l.width, l.height);
  wgt_move(win->id, CAST_BUTTON, l.width - l.b - wgt_width(win->id, CAST_BUTTON),
           l.height - l.b - wgt_height(win->id, CAST_BUTTON));
  if (!widget_gl_ready()) return 1;
  draw_group_grids(win, l.c, true);
  draw_wrapped(win, l.b, l.help_y, magic_help_text, l.width - 2 * l.b, 6);
  draw_selected_spell_panel(win, l.b, l.panel_y, true, l.c);
  draw_wrapped(win, l.b, l.description_y, spell_description_text, l.width - 2 * l.b, 6);
  draw_switch_boxes(win, MAGIC_SPELL_LIST_WINDOW);
  return 1;
}

// A click on a spell cell: the spell becomes selected; the same cell again within 400 ms casts.
void click_spell_cell(int index, bool pin_help_on_single) {
  const uint32_t now = win_clock();
  selected_spell = index;
  select_spell_sigils();
  update_spell_description(index);
  // With clicks on one cell at 1000, 1300 and 1600 ms, the second and third both cast, as the time
  // is renewed after a cast too. A click exactly 400 ms later does not. The unsigned difference
  // stays right when the clock wraps round. The starting -1 matches no cell, so a first click
  // never casts.
  if (index == last_clicked_spell && now - last_click_time < SECOND_CLICK_MS) {
    cast_spell_in_progress(1);
  } else if (!pin_help_on_single) {
    magic_help_pinned = 0;
  }
  last_clicked_spell = index;
  last_click_time = now;
}

// Left casts the selected spell; right adds it to the quickspells, provided its sigils can be
// selected and a message can be built. Left wins if both flags are set. Once a spell is selected
// any button counts as handled; without one, false lets the caller try the switch boxes.
bool click_big_icon(int flags) {
  if (selected_spell < 0) return false;
  if (flags & CLICK_FLAG_LEFT) {
    if (select_spell_sigils()) cast_spell_in_progress(1);
  } else if (flags & CLICK_FLAG_RIGHT) {
    if (select_spell_sigils() && build_spell_message(1) > 0) add_current_spell_to_quickspells();
  }
  return true;
}

int list_window_click(ui_window* win, int x, int y, int flags) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  const list_layout l = lay_out_list(win);
  const int index = spell_list_spell_at(x, y);
  if (index >= 0) {
    click_spell_cell(index, false);
    return 1;
  }
  if (over_cell(x, y, l.b, l.panel_y, l.c) && click_big_icon(flags)) return 1;
  return click_switch(win, x, y) ? 1 : 0;
}

int list_window_hover(ui_window* win, int x, int y) {
  const list_layout l = lay_out_list(win);
  clear_help_unless_pinned();
  const int index = spell_list_spell_at(x, y);
  hovered_spell = index;
  if (index >= 0) {
    // The description follows the pointer and, in the branches below, returns to the selected
    // spell when the pointer leaves the cells.
    update_spell_description(index);
  } else if (selected_spell >= 0 && over_cell(x, y, l.b, l.panel_y, l.c)) {
    hovered_spell = -2;
    set_help(cast_spell_help_str);
    pending_cursor = CURSOR_WAND;
    update_spell_description(selected_spell);
  } else {
    update_spell_description(selected_spell);
  }
  return 1;
}

int list_cast_clicked(ui_widget*, int, int, int, void*) {
  if (select_spell_sigils()) cast_spell_in_progress(1);
  return 1;
}

// ---- the mini window ----

struct mini_layout : magic_layout {
  int rows;
  int panel_y;
};

// The groups are stacked in one column of seven cells, each starting on a new row. With b = 5, c =
// 33, h = 15 and groups of 9 and 3 there are 3 rows, so the height is 10 + 132 + 45 = 187 and the
// panel is at 149. The 45 pixels between the grids' end at 104 and the panel hold the text line
// and the captions.
mini_layout lay_out_mini(const ui_window* win) {
  mini_layout l{};
  static_cast<magic_layout&>(l) = base_layout(win, 5.0f);
  l.rows = 0;
  for (int g = 0; g < groups_count; ++g) l.rows += spell_group_rows(groups_list[g].count);
  l.width = win->box_size + 2 * l.b + GROUP_COLUMNS * l.c;
  l.height = 2 * l.b + (groups_count > 0 ? l.rows + 1 : 1) * l.c + 3 * l.h;
  l.panel_y = l.height - l.b - l.c;
  return l;
}

int mini_window_draw(ui_window* win) {
  const mini_layout l = lay_out_mini(win);
  if (win->width != l.width || win->height != l.height) win_resize(win->id, l.width, l.height);
  if (!widget_gl_ready()) return 1;
  // Counts the rows used by earlier groups. In a group of 9 the last spell is in row 1, column 1,
  // and the next group starts in row 2.
  int row = 0;
  for (int g = 0; g < groups_count; ++g) {
    const spell_group& group = groups_list[g];
    for (int j = 0; j < group.count; ++j) {
      const spell_info& s = spells_list[group.spells[j]];
      glColor3fv(WHITE);
      draw_sigil_icon(s.image, l.b + (j % GROUP_COLUMNS) * l.c, l.b + (row + j / GROUP_COLUMNS) * l.c, l.c, 1,
                      s.cast_flags != 0);
    }
    const int rows = spell_group_rows(group.count);
    if (rows > 0) draw_lines(win, GROUP_COLUMNS, rows, l.b, l.b + row * l.c, l.c);
    row += rows;
  }
  draw_selected_spell_panel(win, l.b, l.panel_y, false, l.c);
  // Centred over the seven spell columns, not over the whole window, whose right side also holds
  // the switch boxes.
  const int centre = l.b + GROUP_COLUMNS * l.c / 2;
  const int text_y = l.panel_y - (5 * l.h) / 2;
  const char* text = nullptr;
  float colour[3] = {1.0f, 1.0f, 1.0f};
  // One line serves three uses, in this order: why the selected spell can't be cast while its big
  // icon is hovered, the hovered spell's name, the selected spell's name. Hovering the icon of a
  // spell with no cast flags falls through to the last.
  if (hovered_spell == -2 && selected_spell >= 0 && spells_list[selected_spell].cast_flags) {
    text = spell_cast_reason(spells_list[selected_spell].cast_flags);
    std::copy(REASON_COLOUR, REASON_COLOUR + 3, colour);
  } else if (hovered_spell >= 0) {
    text = spells_list[hovered_spell].name;
    for (int i = 0; i < 3; ++i) colour[i] = text_colour_table[6][i] / 255.0f;
  } else if (selected_spell >= 0) {
    text = spells_list[selected_spell].name;
    for (int i = 0; i < 3; ++i) colour[i] = text_colour_table[17][i] / 255.0f;
  }
  if (text && *text) {
    const int width = win_font_text_width(text, static_cast<int>(strlen(text)), win->font_category, win->small_zoom);
    draw_small(win, centre - width / 2, text_y, text, colour);
  }
  draw_switch_boxes(win, MAGIC_MINI_WINDOW);
  return 1;
}

int mini_window_click(ui_window* win, int x, int y, int flags) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  const mini_layout l = lay_out_mini(win);
  const int index = mini_window_spell_at(x, y);
  if (index >= 0) {
    // Passing true leaves a pinned help text pinned after a single click, where the list window
    // would unpin it.
    click_spell_cell(index, true);
    return 1;
  }
  if (over_cell(x, y, l.b, l.panel_y, l.c) && click_big_icon(flags)) return 1;
  return click_switch(win, x, y) ? 1 : 0;
}

int mini_window_hover(ui_window* win, int x, int y) {
  const mini_layout l = lay_out_mini(win);
  clear_help_unless_pinned();
  hovered_spell = mini_window_spell_at(x, y);
  if (hovered_spell < 0 && selected_spell >= 0 && over_cell(x, y, l.b, l.panel_y, l.c)) {
    hovered_spell = -2;
    pending_cursor = CURSOR_WAND;
  }
  return 1;
}

// ---- creation ----

void open_by_index(int) { open_magic_window(); }

// Every reagent must name exactly one item, once the item information is there to tell.
void check_reagents_once() {
  // Returning before the flag is set means the check is tried again at the next opening, until the
  // item information is available.
  if (reagents_checked || !item_info_available()) return;
  reagents_checked = true;
  for (int i = 0; i < spells_count; ++i)
    for (int r = 0; r < SPELL_REAGENTS_MAX && spells_list[i].reagents_id[r] >= 0; ++r) {
      // A reagent open to any uid is looked up with -1. A wrong match count is only logged; the
      // spell stays in the list.
      const int uid = spells_list[i].reagents_uid[r] == REAGENT_ANY_UID ? -1 : spells_list[i].reagents_uid[r];
      if (count_item_info_matches(uid, spells_list[i].reagents_id[r]) != 1)
        LOG_ERROR("Invalid spell.xml reagents spells_list[%d].reagents_uid[%d]=%d spells_list[%d].reagents_id[%d]=%d\n",
                  i, r, spells_list[i].reagents_uid[r], i, r, spells_list[i].reagents_id[r]);
    }
}

// Creates one hidden window at the position kept for the managed magic window, with a size of 0
// that its layout then corrects. Returns -1 if creation fails, which makes the next opening try
// again.
int create_variant(int variant) {
  const char* title = variant == MAGIC_SIGIL_WINDOW ? w_sigils_str : spells_title_str;
  const int parent = mwin_parent_is_game(MW_SPELL) ? game_root_window_id : -1;
  const int id = win_create(title, parent, 0, mwin_get_pos_x(MW_SPELL), mwin_get_pos_y(MW_SPELL), 0, 0, WINDOW_FLAGS);
  ui_window* win = win_get(id);
  if (!win) return -1;
  // Comes before the buttons and layouts below, which read the window's scale.
  mwin_attach_scale(id, MW_SPELL);
  switch (variant) {
    case MAGIC_SIGIL_WINDOW:
      win_set_handler(id, WHK_DRAW, sigil_window_before_draw);
      win_set_handler(id, WHK_CLICK, sigil_window_click);
      win_set_handler(id, WHK_HOVER, sigil_window_hover);
      wgt_add_button_full(id, CAST_BUTTON, nullptr, 0, 0, 0, 0, win->scale, 0, cast_str);
      wgt_add_button_full(id, CLEAR_BUTTON, nullptr, 0, 0, 0, 0, win->scale, 0, clear_str);
      wgt_set_click_handler(id, CAST_BUTTON, sigil_cast_clicked);
      wgt_set_click_handler(id, CLEAR_BUTTON, sigil_clear_clicked);
      // Needs both buttons in place, so it comes after they are added.
      place_sigil_window(win);
      break;
    case MAGIC_SPELL_LIST_WINDOW: {
      win_set_handler(id, WHK_DRAW, list_window_draw);
      win_set_handler(id, WHK_CLICK, list_window_click);
      win_set_handler(id, WHK_HOVER, list_window_hover);
      wgt_add_button_full(id, CAST_BUTTON, nullptr, 0, 0, 0, 0, win->scale, 0, cast_str);
      wgt_set_click_handler(id, CAST_BUTTON, list_cast_clicked);
      const list_layout l = lay_out_list(win);
      win_resize(id, l.width, l.height);
      break;
    }
    default: {
      win_set_handler(id, WHK_DRAW, mini_window_draw);
      win_set_handler(id, WHK_CLICK, mini_window_click);
      win_set_handler(id, WHK_HOVER, mini_window_hover);
      const mini_layout l = lay_out_mini(win);
      win_resize(id, l.width, l.height);
      break;
    }
  }
  // All variants start hidden; switch_magic_window() shows the chosen one, which keeps at most one
  // visible.
  win_hide(id);
  return id;
}

}  // namespace

// Rounds up to whole rows: 7 spells take one row, 8 take two, and 0 or fewer take none.
int spell_group_rows(int count) { return count > 0 ? (count + GROUP_COLUMNS - 1) / GROUP_COLUMNS : 0; }

// The grid grows with the highest owned index, not with the number owned: sigil 35 still fits
// three rows, while owning sigil 36 alone gives four. With none owned, -1 / 12 is 0 and the
// minimum of three applies.
int sigil_grid_rows() {
  int highest = -1;
  for (int i = 0; i < SIGILS_MAX; ++i)
    if (sigils_list[i].owned) highest = i;
  return std::max(SIGIL_BASE_ROWS, highest / SIGIL_COLUMNS + 1);
}

int sigil_grid_sigil_at(int x, int y) {
  const ui_window* win = win_get(windows[MAGIC_SIGIL_WINDOW]);
  if (!win) return -1;
  const sigil_layout l = lay_out_sigils(win);
  // Negative coordinates are refused before the division, which truncates towards zero and would
  // put -5 in column 0. With c = 33, the point (70, 40) is column 2 of row 1, sigil 14. A sigil
  // not owned counts as no hit.
  if (x < 0 || y < 0 || x >= SIGIL_COLUMNS * l.c || y >= l.rows * l.c) return -1;
  const int sigil = (y / l.c) * SIGIL_COLUMNS + x / l.c;
  return sigil < SIGILS_MAX && sigils_list[sigil].owned ? sigil : -1;
}

int spell_list_spell_at(int x, int y) {
  const ui_window* win = win_get(windows[MAGIC_SPELL_LIST_WINDOW]);
  if (!win) return -1;
  const list_layout l = lay_out_list(win);
  for (int g = 0; g < groups_count; ++g) {
    const spell_group& group = groups_list[g];
    if (x < group.x || y < group.y || x >= group.x + GROUP_COLUMNS * l.c) continue;
    const int j = ((y - group.y) / l.c) * GROUP_COLUMNS + (x - group.x) / l.c;
    // The row test keeps a point below this group from matching it, and the count test rejects
    // blank cells in the last row. For a group of 9 at (10, 25) with c = 33, the point (50, 60)
    // gives j = 8, its last spell, and (80, 60) gives 9, which is blank. The search then goes on
    // with the other groups.
    if ((y - group.y) / l.c < spell_group_rows(group.count) && j < group.count) return group.spells[j];
  }
  return -1;
}

int mini_window_spell_at(int x, int y) {
  const ui_window* win = win_get(windows[MAGIC_MINI_WINDOW]);
  if (!win) return -1;
  const mini_layout l = lay_out_mini(win);
  if (x < l.b || y < l.b || x >= l.b + GROUP_COLUMNS * l.c) return -1;
  const int row = (y - l.b) / l.c, column = (x - l.b) / l.c;
  int first_row = 0;
  for (int g = 0; g < groups_count; ++g) {
    const int rows = spell_group_rows(groups_list[g].count);
    // The first group whose rows reach this row owns it, so a blank cell there gives -1 at once.
    // An empty group adds no rows and is passed over.
    if (row < first_row + rows) {
      const int j = (row - first_row) * GROUP_COLUMNS + column;
      return j < groups_list[g].count ? groups_list[g].spells[j] : -1;
    }
    first_row += rows;
  }
  return -1;
}

void register_magic_window() { mwin_set_opener(MW_SPELL, open_by_index); }

void open_magic_window() {
  // Ids that other windows took since (all windows were destroyed) count as none.
  static const win_handler draws[VARIANTS] = {reinterpret_cast<win_handler>(sigil_window_before_draw),
                                              reinterpret_cast<win_handler>(list_window_draw),
                                              reinterpret_cast<win_handler>(mini_window_draw)};
  // If any variant's window is gone, or its id now belongs to a window with another draw handler,
  // all three are created again.
  bool first = false;
  for (int v = 0; v < VARIANTS; ++v) {
    const ui_window* win = win_get(windows[v]);
    first = first || !win || win_get_handler(win, WHK_DRAW) != draws[v];
  }
  if (first) {
    shown_variant = -1;
    for (int v = 0; v < VARIANTS; ++v) windows[v] = create_variant(v);
  }
  check_reagents_once();
  // Refreshed before the window is shown, so the marks on spells that can't be cast are current at
  // the first draw.
  refresh_spell_cast_flags();
  // A first opening follows the stored start choice; later ones return to the variant whose id is
  // recorded. Without loaded spells it is the sigil window in both cases.
  int variant = MAGIC_SIGIL_WINDOW;
  if (first) {
    if (spells_xml_loaded) variant = spell_window_start_mini ? MAGIC_MINI_WINDOW : MAGIC_SPELL_LIST_WINDOW;
  } else {
    const int recorded = mwin_get_id(MW_SPELL);
    for (int v = 0; v < VARIANTS; ++v)
      if (windows[v] == recorded) variant = v;
    if (!spells_xml_loaded) variant = MAGIC_SIGIL_WINDOW;
  }
  if (first) mwin_set_id(MW_SPELL, windows[variant]);
  switch_magic_window(variant);
}

// Hides the old variant and shows the new one in its place, carrying over its opacity and
// position. An unknown variant or a missing window changes nothing. Called with the variant
// already current, it just shows and selects that window again.
void switch_magic_window(int variant) {
  if (variant < 0 || variant >= VARIANTS || !win_get(windows[variant])) return;
  const int old_variant = shown_variant;
  if (old_variant != MAGIC_SIGIL_WINDOW && old_variant >= 0) last_list_variant = old_variant;
  ui_window* now = win_get(windows[variant]);
  if (old_variant >= 0 && old_variant != variant) {
    ui_window* before = win_get(windows[old_variant]);
    if (before) {
      now->opaque = before->opaque;
      win_hide(before->id);
      win_move(now->id, now->parent, now->position_kind, before->x, before->y);
    }
  }
  shown_variant = variant;
  if (variant != MAGIC_SIGIL_WINDOW) last_list_variant = variant;
  win_show(now->id);
  win_select(now->id);
  // The id is recorded before the placement call, which is given only the managed window's number
  // and so has to work from the record.
  mwin_set_id(MW_SPELL, now->id);
  mwin_place_after_create(MW_SPELL);
  // Left alone when no spells are loaded, so being limited to the sigil window then doesn't
  // overwrite the stored choice.
  if (spells_xml_loaded) spell_window_start_mini = variant == MAGIC_MINI_WINDOW;
}

// Keeps its value when the window is merely hidden or closed, since only opening, switching and
// reset_magic_windows() change it.
int shown_magic_variant() { return shown_variant; }
int magic_window_id(int variant) { return variant >= 0 && variant < VARIANTS ? windows[variant] : -1; }

// Forgets the ids without destroying the windows themselves; the next opening finds none and
// creates all three. The reagent check runs again then too.
void reset_magic_windows() {
  for (int& id : windows) id = -1;
  shown_variant = -1;
  last_list_variant = MAGIC_SPELL_LIST_WINDOW;
  hovered_spell = -1;
  last_clicked_spell = -1;
  last_click_time = 0;
  reagents_checked = false;
}

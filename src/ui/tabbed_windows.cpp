// The tabbed frames. Each window's record points at its entry of the table below through its
// owner data, so the handlers know which frame they serve. A scale or font change only marks
// the frame; the next draw refits it, once the tabs' owners have had their say about their
// minimum sizes. Main thread only.
#include "ui/tabbed_windows.h"

#include <algorithm>

#include "config/client_state.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "hud/game_window.h"
#include "ui/managed_windows.h"
#include "ui/tab_set.h"
#include "ui/widgets.h"
#include "ui/windows.h"

tab_builder stats_tab_builders[4] = {nullptr, nullptr, nullptr, nullptr};
tab_builder help_tab_builders[4] = {nullptr, nullptr, nullptr, nullptr};
tab_builder info_tab_builders[2] = {nullptr, nullptr};

namespace {

constexpr uint32_t FRAME_FLAGS = 0x6E37;  // title with text, close box, open at creation, movable, background,
                                          // border, UI-scaled, alpha border, opaque toggle
constexpr int MAX_TABS = 4;
constexpr int INFO_MIN_WIDTH = 500;  // unscaled: the notepad needs room even with empty tabs
constexpr int INFO_MIN_HEIGHT = 350;

struct tab_entry {
  const char* label;  // a localised text buffer
  tab_builder* builder;
};

struct tabbed_window {
  int managed_index;
  const char* title;  // a localised text buffer
  uint32_t tabset_id;
  tab_entry tabs[MAX_TABS];
  int tab_count;
  bool always_top_level;
  bool minimum_content;  // starts from INFO_MIN_WIDTH x INFO_MIN_HEIGHT scaled
  int refit_categories[3];  // -1: unused; FONT_CATEGORY_COUNT: the window's own category
  // Per run: the tab loaded or unpacked (0 at start) and whether the next draw refits.
  unsigned int remembered;
  int refit_pending;
  // Per window: the tab windows made for it, -1 none.
  int tab_windows[MAX_TABS];
};

constexpr int OWN_CATEGORY = FONT_CATEGORY_COUNT;

// In packing order: statistics, help, notepad and URL list.
tabbed_window frames[3] = {
    {MW_STATS, w_stats_str, STATS_TABSET_ID,
     {{t_stats_str, &stats_tab_builders[0]}, {t_know_str, &stats_tab_builders[1]},
      {t_kills_str, &stats_tab_builders[2]}, {t_session_str, &stats_tab_builders[3]}},
     4, false, false, {FONT_CATEGORY_UI, -1, -1}, 0, 0, {-1, -1, -1, -1}},
    {MW_HELP, w_help_str, HELP_TABSET_ID,
     {{t_help_str, &help_tab_builders[0]}, {t_skills_str, &help_tab_builders[1]},
      {t_ency_str, &help_tab_builders[2]}, {t_rules_str, &help_tab_builders[3]}},
     4, true, false, {FONT_CATEGORY_UI, FONT_CATEGORY_RULES, FONT_CATEGORY_ENCYCLOPEDIA}, 0, 0, {-1, -1, -1, -1}},
    {MW_INFO, info_str, INFO_TABSET_ID,
     {{w_note_str, &info_tab_builders[0]}, {win_url_str, &info_tab_builders[1]}, {nullptr, nullptr}, {nullptr, nullptr}},
     2, false, true, {OWN_CATEGORY, -1, -1}, 0, 0, {-1, -1, -1, -1}},
};

tabbed_window* frame_of(int managed_index) {
  for (tabbed_window& f : frames)
    if (f.managed_index == managed_index) return &f;
  return nullptr;
}

tabbed_window* frame_of(ui_window* win) { return win ? static_cast<tabbed_window*>(win->owner_data) : nullptr; }

// Sizes the frame to its largest tab and lays the tab set and the tab windows out in it.
void refit(tabbed_window& f) {
  ui_window* win = win_get(mwin_get_id(f.managed_index));
  ui_widget* tabset = win ? wgt_find(win->id, f.tabset_id) : nullptr;
  if (!tabset) return;
  int width = 0, height = 0;
  if (f.minimum_content) {
    width = static_cast<int>(INFO_MIN_WIDTH * win->scale + 0.5f);
    height = static_cast<int>(INFO_MIN_HEIGHT * win->scale + 0.5f);
  }
  for (int tab_id : f.tab_windows) {
    ui_window* tab = tab_id >= 0 ? win_get(tab_id) : nullptr;
    if (!tab || tab->parent != win->id) continue;
    width = std::max(width, tab->min_width);
    height = std::max(height, tab->min_height);
  }
  wgt_set_text_scale(win->id, f.tabset_id, win->small_zoom);
  const int tag_height = wgt_tabset_tag_height(win->font_category, win->small_zoom);
  win_resize(win->id, width + 10, height + tag_height + 10);
  wgt_resize(win->id, f.tabset_id, width, height + tag_height);
  wgt_tabset_resize_tabs(tabset, width, height);
  wgt_tabset_move_tabs(tabset, win->x + 5, win->y + tag_height + 5);
}

int frame_rescaled(ui_window* win) {
  tabbed_window* f = frame_of(win);
  if (f) f->refit_pending = 1;
  return 1;
}

int frame_draw(ui_window* win) {
  tabbed_window* f = frame_of(win);
  if (!f || !f->refit_pending) return 0;
  f->refit_pending = 0;
  refit(*f);
  return 1;
}

int frame_font_changed(ui_window* win, int category) {
  tabbed_window* f = frame_of(win);
  if (!f) return 0;
  for (int refitting : f->refit_categories) {
    if (refitting < 0) continue;
    if (refitting == category || (refitting == OWN_CATEGORY && category == win->font_category)) {
      f->refit_pending = 1;
      return 1;
    }
  }
  return 0;
}

int open_frame(tabbed_window& f) {
  const int existing = mwin_get_id(f.managed_index);
  if (win_get(existing)) {
    win_show(existing);
    return win_select(existing);
  }
  const int parent = !f.always_top_level && mwin_parent_is_game(f.managed_index) ? game_root_window_id : -1;
  const int id = win_create(f.title, parent, 0, mwin_get_pos_x(f.managed_index), mwin_get_pos_y(f.managed_index), 0,
                            0, FRAME_FLAGS);
  if (id < 0) return -1;
  ui_window* win = win_get(id);
  win->owner_data = &f;
  mwin_set_id(f.managed_index, id);
  mwin_attach_scale(id, f.managed_index);
  win_set_handler(id, WHK_RESCALE, frame_rescaled);
  win_set_handler(id, WHK_DRAW, frame_draw);
  win_set_handler(id, WHK_NEW_FONT, frame_font_changed);

  wgt_add_tabset_full(id, f.tabset_id, nullptr, 5, 5, 0, 0, 0.785f, 0, 3, 20);
  for (int& tab : f.tab_windows) tab = -1;
  for (int i = 0; i < f.tab_count; ++i) {
    const int tab = wgt_tabset_add_tab(id, f.tabset_id, f.tabs[i].label, 0, 0, WF_UI_SCALED);
    f.tab_windows[i] = tab;
    if (tab <= 0) {
      LOG_ERROR("%s: no window for the tab \"%s\"", f.title, f.tabs[i].label);
      continue;
    }
    if (*f.tabs[i].builder) (*f.tabs[i].builder)(tab);
    if (!win_get(id)) return -1;  // a builder took the window away
  }
  f.refit_pending = 0;
  refit(f);
  mwin_place_after_create(f.managed_index);
  return wgt_tabset_select(id, f.tabset_id, static_cast<int>(f.remembered));
}

void open_stats_opener(int index) { open_stats_window(index); }
void open_help_opener(int index) { open_help_window(index); }
void open_info_opener(int index) { open_info_window(index); }

// The tab to save: the live window's selection, else the remembered one.
unsigned int selected_tab(const tabbed_window& f) {
  const int id = mwin_get_id(f.managed_index);
  if (win_get(id)) {
    const int selected = wgt_tabset_get_selected(id, f.tabset_id);
    if (selected >= 0) return static_cast<unsigned int>(selected);
  }
  return f.remembered;
}

}  // namespace

int open_stats_window(int) { return open_frame(frames[0]); }
int open_help_window(int) { return open_frame(frames[1]); }
int open_info_window(int) { return open_frame(frames[2]); }

void register_tabbed_window_openers() {
  mwin_set_opener(MW_STATS, open_stats_opener);
  mwin_set_opener(MW_HELP, open_help_opener);
  mwin_set_opener(MW_INFO, open_info_opener);
}

unsigned int pack_selected_tabs() {
  unsigned int packed = 0;
  for (int i = 0; i < 3; ++i) packed |= (selected_tab(frames[i]) & 0xF) << (4 * i);
  return packed;
}

void unpack_selected_tabs(unsigned int packed) {
  for (int i = 0; i < 3; ++i) frames[i].remembered = (packed >> (4 * i)) & 0xF;
}

void save_selected_tabs() {
  char section[64];
  for (const tabbed_window& f : frames)
    client_state_write_uint(mwin_state_key(f.managed_index, section, sizeof(section)), "selected_tab",
                            selected_tab(f));
}

void load_selected_tabs() {
  char section[64];
  for (tabbed_window& f : frames)
    f.remembered =
        client_state_read_uint(mwin_state_key(f.managed_index, section, sizeof(section)), "selected_tab", f.remembered);
}

int remembered_tab(int managed_index) {
  const tabbed_window* f = frame_of(managed_index);
  return f ? static_cast<int>(f->remembered) : 0;
}

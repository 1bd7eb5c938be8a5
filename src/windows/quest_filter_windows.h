// The quest list window ("Quest List") and the NPC list window ("NPC list"): child windows of
// the quest log window that choose what the log shows, sharing managed window 7's scale.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ui_window;

namespace quest_log {

struct Quest;

constexpr uint32_t LIST_SCROLLBAR_ID = 1;
constexpr int LIST_MIN_ROWS = 5;
constexpr int LIST_MIN_WIDEST_CHARS = 10;
constexpr int NPC_MIN_COLUMNS = 1;
constexpr int NPC_MIN_ROWS = 10;

// The quest list menu's lines.
enum List_Menu_Line : int {
  QUEST_COMPLETED = 0,
  ADD_SELECTED_TO_QUEST = 1,
  HIDE_COMPLETED = 3,
  NO_AUTO_OPEN = 4,
  LIST_LEFT_OF_ENTRIES = 5
};

struct List_Window {
  int window_id = -1;
  int64_t menu_id = -1;
  int m3 = 3;          // round(3 s)
  int row_height = 0;  // 2 m3 + the small-text line height
  int mouse_y = -1;    // where the pointer was over the list at the last hover, -1 none
  bool click_pending = false;
  uint16_t quest_under_mouse = 0xFFFF;  // the row under the pointer at the last draw
  int completed_mark = 0;               // the menu's check line
  bool was_resizing = false;            // the user's size drag was under way at the last draw
};

struct Npc_Window {
  int window_id = -1;
  int m3 = 3, m5 = 5, box = 12;  // round(3 s), round(5 s), round(12 s)
  float column_width = 0.0f;     // box + the widest name + 3 m3
  float row_height = 0.0f;       // max(small-text line height, box) + 2 m3
  int columns = NPC_MIN_COLUMNS;
  int rows = NPC_MIN_ROWS;
  int hover_cell = -1;
  size_t npc_count = 0;  // NPCs at the last sizing
  bool was_resizing = false;
};

List_Window& list_window();
Npc_Window& npc_window();

struct Grid {
  int columns;
  int rows;
};
// The NPC grid for a grid width in pixels: as many columns as fit (at least one), but never
// fewer than ten rows while the NPCs fit in ten.
Grid npc_grid(size_t npc_count, int grid_width, float column_width);

// The quests the list shows, in map order: every one, or those not completed while
// "hide_completed" is on.
std::vector<const Quest*> visible_quests();

// Create on first use, else show; the NPC list then scrolls to its top.
void open_quest_list_window();
void open_npc_list_window();
bool quest_list_window_shown();
bool npc_list_window_shown();
// The quest list scrolls to the quest (not for "all quests").
void scroll_to_quest(uint16_t id);
// Re-places and re-sizes both windows by the quest log window.
void place_filter_windows();

// The handlers, for the window manager and tests.
int draw_quest_list(ui_window* win);
int quest_list_click(ui_window* win, int x, int y, int flags);
int quest_list_hover(ui_window* win, int x, int y);
// The menu's pre-show step and a line's action (a check line's int is toggled by the menu
// before).
void quest_list_menu_opens();
bool quest_list_menu_action(int line);
int draw_npc_list(ui_window* win);
int npc_list_click(ui_window* win, int x, int y, int flags);
int npc_list_hover(ui_window* win, int x, int y);
int npc_list_key(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);

}  // namespace quest_log

void reset_quest_filter_windows();

// The three tabbed managed windows: statistics (Statistics, Knowledge, Counters, Session),
// help (Help, Skills, Encyclopedia, Rules) and the notepad and URL list. Each is a frame
// around a tab set whose tab windows their owners fill; the frame fits the largest tab, fits
// itself again after a scale or font change, and the tab each had selected is remembered from
// one run to the next. Main thread only.
#pragma once

#include <cstdint>

// The tab sets' widget ids.
constexpr uint32_t STATS_TABSET_ID = 16;
constexpr uint32_t HELP_TABSET_ID = 17;
constexpr uint32_t INFO_TABSET_ID = 18;

// The openers (the managed index is ignored): a window that exists is shown and raised
// (win_select's result); otherwise it is made with its tabs on the remembered tab (the
// selection's result: the tab, or -1 when the remembered tab does not exist, and the first
// stays selected).
int open_stats_window(int managed_index);
int open_help_window(int managed_index);
int open_info_window(int managed_index);
// Registers the three openers with the managed windows (start-up).
void register_tabbed_window_openers();

// What builds each tab in the tab window it is given, in tab order; the owners' functions,
// filled in at start-up. A missing one leaves its tab empty.
using tab_builder = void (*)(int tab_window_id);
extern tab_builder stats_tab_builders[4];  // Statistics, Knowledge, Counters, Session
extern tab_builder help_tab_builders[4];   // Help, Skills, Encyclopedia, Rules
extern tab_builder info_tab_builders[2];   // Notepad, URL list

// The selected tabs packed for the binary client state: statistics in bits 0-3, help in bits
// 4-7, notepad and URL list in bits 8-11. A live window's selection counts, else the
// remembered tab.
unsigned int pack_selected_tabs();
// Sets the remembered tabs from the 4-bit fields.
void unpack_selected_tabs(unsigned int packed);
// Write or read "selected_tab" in the three windows' client-state sections; a missing key
// keeps the current value.
void save_selected_tabs();
void load_selected_tabs();
// The remembered tab of managed window index (MW_STATS, MW_HELP or MW_INFO), else 0.
int remembered_tab(int managed_index);

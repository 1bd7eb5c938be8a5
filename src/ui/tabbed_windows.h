// The three tabbed managed windows (statistics, help, and the notepad and URL list) and the
// tab each had selected, remembered from one run to the next. Main thread only.
#pragma once

// The three remembered tabs packed for the binary client state: statistics in bits 0-3,
// help in bits 4-7, notepad and URL list in bits 8-11.
unsigned int pack_selected_tabs();
void unpack_selected_tabs(unsigned int packed);
// Write or read "selected_tab" in the three windows' client-state sections; a missing key
// keeps the current value.
void save_selected_tabs();
void load_selected_tabs();
// The remembered tab of managed window index (MW_STATS, MW_HELP or MW_INFO), else 0.
int remembered_tab(int managed_index);

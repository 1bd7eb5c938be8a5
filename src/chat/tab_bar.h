// The tab bar of the tabbed chat style: a small "Tab bar" window over the game window with one
// button per tab ("Options", "History", "All", then a tab per channel that has had text), whose
// current tab chooses the channel of the chat drawn over the game window. Tabs that received
// text while another was current turn yellow; a numbered channel's tab carries a close mark
// that leaves the channel. The "Options" tab opens the channel selection list, from which the
// player joins channels. Main thread only.
#pragma once

#include <cstdint>

struct text_line;

// The bar: created on first use, else shown.
void show_tab_bar();
// Hides the bar (the map window shows without it); show_tab_bar brings it back.
void hide_tab_bar();
// The bar's window id, -1 before it exists.
int tab_bar_window();
// x of the bar while the tabbed style shows it, else 10.
int get_tab_bar_x();
// Its y + height + 4 while the tabbed style shows it with chat output shown, else 1: where
// text and the input field start below it.
int get_tab_bar_bottom();
// y + height of the bar in the tabbed style, else 0.
int get_tab_bar_height_below();

int tab_bar_tab_count();
// The channel of a tab, 254 outside the tabs.
uint8_t tab_bar_tab_channel(int index);
int tab_bar_current_index();
// 1 while the tab is lit for text that arrived while another tab was current.
int tab_bar_tab_highlighted(int index);
// The channel of the current tab (255 "All" before the bar exists).
int tab_bar_current_channel();
// The tab showing that channel among the tabs from index 2 on, -1 none.
int tab_bar_find_channel(int channel);
// Adds a tab for the channel unless it has one; its index, or -1 when the bar is missing or
// all twelve tabs are in use (logged).
int tab_bar_add_tab(int channel);
// Removes the channel's tab; when it was current, "All" becomes current.
void tab_bar_remove_channel(int channel);
// The tabs of slots 5-7 follow their numbers (see chat_views_follow_slots).
void tab_bar_follow_slots(const int follow[3]);
// Makes a tab current as a click would (without the click's sound): the server is told of a
// numbered channel, which becomes the active one.
void tab_bar_select(int index);
void tab_bar_next();
void tab_bar_prev();
// Colours of the tabs from their state.
void tab_bar_update_colours();
// Style 1's share of chat_views_note_line.
void tab_bar_note_line(text_line* line);
// What a click on a tab does (left or right button): 1 when a tab took it.
int tab_bar_click_tab(int index, int x, int flags);

// The channel selection list: opened from the "Options" tab below the bar.
void open_channel_selection();
int channel_selection_window();
// The channel names grew: the list gets its scroll bar once more than ten names are known.
void channel_names_changed();

// The storage window.
#pragma once

// Its switches (0 or 1); kept between runs by the client state.
struct storage_switches {
  int autoclose;
  int auto_select;
  int sort_categories;
  int disable_filter;
  int sort_items;
};
extern storage_switches storage_window_switches;

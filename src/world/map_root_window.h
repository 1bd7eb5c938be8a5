// The "Map" root window (managed window "map"): it replaces the game window while the player
// looks at the current map, the continent around it or another map of that continent, walks
// by clicking on the map, places and deletes marks and filters them by text. The views
// themselves are drawn by ui/map_window; the marks are kept by world/map_marks. Main thread
// only.
#pragma once

#include <cstdint>

struct ui_window;

// Creates the window once, at (0, 0) with the given size, and returns its id (the existing
// one on later calls; -1 when it cannot be made).
int setup_map_window(int width, int height);

// 1 while the continent view is shown, 0 for the map view.
int map_window_shows_continent();

// The handlers installed on "Map".
int map_window_draw(ui_window* win);
// A left click in the view-switch square toggles the map and continent views. In the
// continent view a left click opens the continent's map under it. In the current map's view
// a left click walks there, a right click starts a mark at the cell (its text is then typed
// and Enter makes it) and ctrl with a right click deletes the nearest mark.
int map_window_click(ui_window* win, int x, int y, int flags);
// Enter makes the mark being placed and Escape drops it; "#K_MARKFILTER" starts a new filter
// text, which the typed keys then edit, and Escape ends the filter; "#K_MAP" goes back to the
// game window, the back-quote key or "#K_CONSOLE" to the console; other keys go to the input
// line.
int map_window_key(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
int map_window_hover(ui_window* win, int x, int y);
int map_window_on_show(ui_window* win);
int map_window_on_hide(ui_window* win);
int map_window_on_resize(ui_window* win, int width, int height);

// The minimap window (managed window 19): the current map's picture in a disc around your own
// position, turned with the camera when `rotate_minimap` is on, with actors and mines as
// points, the walk's goal and the server's marks as crosses and a compass ring over it. A
// click in the disc walks there through the path finder; the wheel, Page Up/Down and keypad
// plus/minus zoom in steps. The window draws its own tab and close box instead of a title bar.
// Main thread only; actors are read under the registry lock.
#pragma once

struct ui_window;

// Kept between runs by the client state.
struct minimap_state {
  float tiles_distance;  // view radius in height-map cells, 48 to 144 in steps of 8; 48 at start
  int open_on_start;     // 0 or 1
};
extern minimap_state minimap_settings;

// The minimap's drawing scale: the option `minimap_scale`, times the display's pixel scale
// unless that is turned off; its change handler keeps it.
extern float minimap_effective_scale;
// Makes the minimap window (managed window 19) on first use at its remembered position, else
// shows it; the index is the managed window's and is not used.
void show_minimap_window(int index);
// Makes show_minimap_window the opener of managed window 19 (its key, its icon and the HUD's
// open-at-start); called by start-up.
void register_minimap_window();
// (Re)loads the current map's picture and the compass; nothing while the window does not
// exist. Called by the map change.
void load_minimap_textures();

// The window's handlers.
int draw_minimap(ui_window* win);
int click_minimap(ui_window* win, int x, int y, int flags);
int hover_minimap(ui_window* win, int x, int y);
int key_minimap(ui_window* win, int x, int y, unsigned key, unsigned character, unsigned modifiers);
int rescale_minimap(ui_window* win);
int minimap_title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line);

// The view's side in pixels (effective scale x 256, cut to whole pixels) and the tab's half
// width, as the window was last made and laid out.
int minimap_view_size();
int minimap_tab_half_width();

// The cell a click at (a, b) walks to: (a, b) in view pixels from the view's bottom-left
// corner, S the view's side, z the view radius in cells, (px, py) your cell; turned back by
// the camera rotation (degrees) when rotate is set.
void minimap_click_cell(float a, float b, float S, float z, int px, int py, float rotation, int rotate, int* cx,
                        int* cy);
// 1 when a picture point q lies far enough inside the disc round m to be drawn: at least 15
// screen pixels from the edge of a view of side S (whole pixels) at picture scale f.
int minimap_point_inside(float qx, float qy, float mx, float my, int S, float f);

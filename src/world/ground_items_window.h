// The ground-items window (managed window "bags", index 2): the items of the opened bag in a
// grid of cells with a get-all cell right of it; clicks take, examine or drop items. Its
// contents are the bag table's (bags.h). Main thread only.
#pragma once

// Shows and raises the window, making it at its first opening; its scroll goes to the top.
void open_ground_items_window();

// The grid as laid out now, for the window's own tests and the pictures' placing.
struct ground_items_layout {
  int border, cell;           // pixels
  int items_per_row, grid_rows;
};
ground_items_layout ground_items_window_layout();
// The slot under a point of the window's content (scroll included), -1 none; -2 for the
// get-all cell.
int ground_items_slot_at(int x, int y);
// The item description that waits to be drawn under the window, "" none.
const char* ground_items_pending_description();

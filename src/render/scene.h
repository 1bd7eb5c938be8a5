// Drawing one frame and the scene's culling tree.
#pragma once

struct bbox_tree;

extern bbox_tree* main_bbox_tree;  // the scene's culling tree

bbox_tree* alloc_empty_bbox_tree();
void free_bbox_tree(bbox_tree* tree);
// Clears, draws all windows and swaps the window.
void render_one_frame();

// Drawing one frame and the scene's culling tree.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int shadows_on;
extern int use_shadow_mapping;
extern int shadow_map_size;
extern int no_adjust_shadows;
extern int clouds_shadows;
extern int render_fog;
extern int ati_click_workaround;
extern int use_old_clicker;
extern int use_new_selection;

struct bbox_tree;

extern bbox_tree* main_bbox_tree;  // the scene's culling tree

bbox_tree* alloc_empty_bbox_tree();
void free_bbox_tree(bbox_tree* tree);
// Clears, draws all windows and swaps the window.
void render_one_frame();

#include "render/shadows.h"

#include "render/bbox_tree.h"

// The light's matrices come with the shadows; what is already owed to the culling tree is
// that its shadow view no longer holds.
void update_sun_projection() {
  if (main_bbox_tree) main_bbox_tree->views[BBOX_SHADOW_VIEW].marked = 1;
}

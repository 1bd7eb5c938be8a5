// Shadows of the directional light.
#pragma once

// The light moved: its matrices are made again and the shadow view is culled again.
void update_sun_projection();

// The shadows of the 3D view. Until the shadow code draws them, the depth map is not made
// and the shadowed scene is the plain one (ground, 2D objects and the passes).
void render_shadow_depth_map();
// water: the water in view, 0 to 2.
void draw_shadowed_scene(int water);
void configure_shadow_texture_unit();

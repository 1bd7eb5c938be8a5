// Shadows of the directional light.
#pragma once

// The light moved: its matrices are made again and the shadow view is culled again.
void update_sun_projection();

// The shadows of the 3D view. Until the shadow code draws them, the depth map is not made
// and the shadowed scene is the plain one (water, ground, 2D objects and the passes).
void render_shadow_depth_map();
// water: the water in view, 0 to 2.
void draw_shadowed_scene(int water);
void configure_shadow_texture_unit();

// bias x sun projection x sun view, the water shader's "shadow_texgen_mat"; identity until the
// shadow map is made.
extern float shadow_texture_matrix[16];

// The shadow map's edge in pixels; the `shadow_map_size` handler keeps it.
extern int shadow_map_size_pixels;
// The shadow map's depth texture while no frame buffer object holds it, 0 none.
extern unsigned int shadow_depth_texture;
// Makes the shadow-map frame buffer with a depth texture of shadow_map_size_pixels.
void create_shadow_fbo();
// Frees the shadow-map frame buffer and its depth texture.
void release_shadow_fbo();

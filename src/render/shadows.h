// Shadows of the main light (the sun, or by night a lightning flash). With shadow mapping
// the casters are drawn from the light into a square depth texture that every textured pass
// of the scene then samples on a texture unit of its own; without it, a stencil pass marks
// where the casters, flattened onto the ground along the light, fall, and a dark quad is
// blended over the marked pixels. Main thread only; the GL names belong to this module.
#pragma once

// The light's orthographic box: half width, top, bottom, near and far.
struct sun_ortho_box_values {
  float half_width, top, bottom, near_plane, far_plane;
};
extern sun_ortho_box_values sun_ortho_box;  // 13, 10, -10, -30, 6 at start

// Column-major, as GL loads them.
extern float sun_projection_matrix[16];
extern float sun_view_matrix[16];
// bias x sun projection x sun view, the water shader's "shadow_texgen_mat"; identity until the
// light first moved.
extern float shadow_texture_matrix[16];
// Projects onto the ground plane z = 0 along the light: the stencil path flattens its casters
// with it.
extern float planar_shadow_matrix[16];

// The shadow map's edge in pixels; the `shadow_map_size` handler keeps it, and a size above
// what the driver can make is lowered here when the map is made.
extern int shadow_map_size_pixels;
// The frame buffer that holds the depth texture while frame buffers are used, 0 none.
extern unsigned int shadow_fbo;
// The shadow map's depth texture, 0 none.
extern unsigned int shadow_depth_texture;
// The target the shadow map is bound to (GL_TEXTURE_2D).
extern const unsigned int shadow_texture_target;

// Fills sun_ortho_box for the light's zenith angle a (radians) and the window's aspect.
void compute_sun_ortho_box(float angle);
// The light moved: with shadow mapping its matrices are made again, without it the planar
// matrix; the shadow view of the culling tree is marked for re-culling either way.
void update_sun_projection();

// (Re)makes the shadow frame buffer of shadow_map_size_pixels squared (the option handlers).
// A frame buffer the driver reports incomplete is deleted with one logged line, and the
// shadowed scene takes the stencil path until the buffer is made again.
void create_shadow_fbo();
// Deletes the frame buffer and its texture, and forgets an earlier failure.
void release_shadow_fbo();
// 1 while the shadowed scene draws with the shadow map (shadow mapping on and its frame
// buffer usable), 0 for the stencil path.
int shadow_map_in_use();

// Draws the casters of the shadow view from the light into the shadow map; only with shadow
// mapping. Call with the scene's camera placed.
void render_shadow_depth_map();
// The caster pass: polygon offset, the objects' shadow-casting types, then the actors.
void draw_shadow_casters();
// The visible items of one culling-tree type of the current view, drawn as casters.
void draw_type_as_caster(int type);
// Eye-linear texture generation on S, T, R and Q from the rows of shadow_texture_matrix, on
// the active unit and under the loaded model-view.
void bind_shadow_texgen();
// Texture generation off on S, T, R and Q of the active unit.
void turn_off_texture_coord_generation();
// On the shadow unit: the shadow map bound with its texture generation and combiner.
void setup_shadow_texture_unit();
// On the cloud-shadow unit: texturing off on dungeon maps or without cloud shadows, else the
// combiner that modulates the cloud shadows into what came before.
void configure_shadow_texture_unit();
// The ground, objects and actors with shadows; water: the water in view, 0 to 2 (drawn when
// not 0).
void draw_shadowed_scene(int water);

#include "render/sky.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/textures.h"
#include "render/camera.h"
#include "render/lights.h"
#include "world/tile_map.h"

// Per run: made by setup_sky_resources, freed by free_skybox.
sky_dome sky_colour_dome;
sky_dome cloud_dome;
cloud_dome_layers cloud_layers;
unit_sphere moon_sphere;

// Per run: the game date moves it, the light steps move the moons from it.
double moon_cycle_angle = 0.0;
float moon_directions[2][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
uint32_t last_outdoor_sky_draw = 0;
uint32_t last_underworld_sky_draw = 0;

namespace {

// The domes: 24 slices and 12 rings above the rim, normals lying flat at the rim, a rim of
// radius 500 seen 80 degrees from the top, one texture unit every 500 world units. The sky
// dome's first ring lies 3.5 degrees above the rim, the cloud dome's 2.
constexpr int DOME_SLICES = 24;
constexpr int DOME_STACKS = 12;
constexpr int DOME_NORMAL_ANGLE = 90;
constexpr float DOME_RADIUS = 500.0f;
constexpr float DOME_CAP_ANGLE = 80.0f;
constexpr float SKY_HORIZON_BAND = 3.5f;
constexpr float CLOUD_HORIZON_BAND = 2.0f;
constexpr float DOME_TEXTURE_SCALE = 1.0f;
constexpr int SPHERE_SLICES = 24;
constexpr int SPHERE_STACKS = 12;

// The same field at every start.
constexpr uint32_t STAR_SEED = 0;
constexpr int STAR_LIST_COUNT = 3;
constexpr int STARS_A_LIST = STAR_COUNT / STAR_LIST_COUNT;
// The moons turn one degree an hour of real time: a whole turn in 15 days.
constexpr uint32_t MOON_CYCLE_MS = 1296000000u;
constexpr double MS_A_DEGREE = 3600000.0;
// Drift of the cloud texture sets, texture units per ms of program clock.
constexpr double CLOUD_DRIFT = 2e-6;
constexpr double UNDERWORLD_CLOUD_DRIFT = 1e-5;
// The view distance from which the sky needs no lift: the dome's own radius.
constexpr float FULL_SKY_FAR_PLANE = 500.0f;

// Per run: made by setup_sky_resources.
texture_handle thick_clouds_texture = TEXTURE_NONE;
texture_handle thick_clouds_detail_texture = TEXTURE_NONE;
texture_handle moon_texture = TEXTURE_NONE;
texture_handle sun_texture = TEXTURE_NONE;
GLuint star_lists = 0;  // the first of STAR_LIST_COUNT display lists
bool resources_ready = false;

// Per frame or light step.
double moon_angle = 0.0;  // beta, degrees
float vertical_offset = 0.0f;

constexpr double radians_of(double d) { return d * M_PI / 180.0; }

// The minute of the day as an angle: the sky turns once a game day.
double sky_turn() { return light_minute + light_second / 60.0; }

void build_star_lists() {
  static float stars[STAR_COUNT][3];
  generate_star_field(STAR_SEED, stars);
  if (!star_lists) star_lists = glGenLists(STAR_LIST_COUNT);
  if (!star_lists) {
    LOG_ERROR("The sky's star lists could not be made");
    return;
  }
  // Three lists, so that three brightness levels cost three draw calls.
  for (int list = 0; list < STAR_LIST_COUNT; ++list) {
    glNewList(star_lists + list, GL_COMPILE);
    glBegin(GL_POINTS);
    for (int i = list * STARS_A_LIST; i < (list + 1) * STARS_A_LIST; ++i) glVertex3fv(stars[i]);
    glEnd();
    glEndList();
  }
}

const float* vertex_of(const sky_dome& dome, int v) { return &dome.vertices[static_cast<size_t>(v) * 3]; }

// The dome's triangles from the arrays given (the vertex array is the dome's own).
void draw_dome_arrays(const sky_dome& dome, const float* colours, const float* texture_coords) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, dome.vertices.data());
  if (colours) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, colours);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  if (texture_coords) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texture_coords);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDrawElements(GL_TRIANGLES, dome.triangle_count * 3, GL_UNSIGNED_INT, dome.indices.data());
}

// A layer drawn from a texture the definitions may leave as none: such a layer is left out
// (the definitions' load told of it once).
void draw_textured_layer(texture_handle texture, const float* colours, const float* texture_coords, float squash) {
  if (texture == TEXTURE_NONE) return;
  bind_texture_handle(texture);
  glPushMatrix();
  if (squash != 1.0f) glScalef(1.0f, 1.0f, squash);
  draw_dome_arrays(cloud_dome, colours, texture_coords);
  glPopMatrix();
}

// The ring-0 vertices of the sky dome in order, closed with the first again: (index, position).
// The skirt and the fog band hang from them down to a ring 10 % inside the rim and a tenth of
// the dome's height below the ground.
template <typename Emit>
void for_each_rim_vertex(Emit emit) {
  const sky_dome& d = sky_colour_dome;
  for (int j = 0; j <= d.slices; ++j) emit(j % d.slices, vertex_of(d, j % d.slices));
}

void draw_horizon_skirt() {
  const sky_dome& d = sky_colour_dome;
  glBegin(GL_QUAD_STRIP);
  for_each_rim_vertex([&](int v, const float* p) {
    glColor4fv(&d.colours[static_cast<size_t>(v) * 4]);
    glVertex3f(0.9f * p[0], 0.9f * p[1], -0.1f * d.height);
    glVertex3fv(p);
  });
  glEnd();
}

// Both moons lit by GL_LIGHT7 at the sun's position, so their lit side follows the main light.
void draw_moons(double mu) {
  GLfloat applied_diffuse[4];
  glGetLightfv(GL_LIGHT7, GL_DIFFUSE, applied_diffuse);
  const GLfloat moonlight[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat no_ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glLightfv(GL_LIGHT7, GL_DIFFUSE, moonlight);
  glPushMatrix();
  glRotated(mu, 0.0, -1.0, 0.0);
  glEnable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  bind_texture_handle(moon_texture);
  glMaterialfv(GL_FRONT, GL_AMBIENT, no_ambient);

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, moon_sphere.vertices.data());
  glNormalPointer(GL_FLOAT, 0, moon_sphere.vertices.data());
  glTexCoordPointer(2, GL_FLOAT, 0, moon_sphere.texture_coords.data());
  auto draw_sphere = [] {
    glDrawElements(GL_TRIANGLES, moon_sphere.triangle_count * 3, GL_UNSIGNED_INT, moon_sphere.indices.data());
  };
  const double beta = moon_angle;
  GLfloat diffuse[4] = {moon_colours[0][0], moon_colours[0][1], moon_colours[0][2], 1.0f};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glPushMatrix();
  glRotated(beta, 0.0, 1.0, 0.0);
  glTranslatef(0.0f, 0.0f, 450.0f);
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  glRotated(beta, 0.0, 0.0, 1.0);
  glScalef(20.0f, 20.0f, 20.0f);
  draw_sphere();
  glPopMatrix();

  diffuse[0] = moon_colours[1][0];
  diffuse[1] = moon_colours[1][1];
  diffuse[2] = moon_colours[1][2];
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glPushMatrix();
  glRotatef(20.0f, 0.0f, 0.0f, 1.0f);
  glRotated(10.0 * beta, 0.0, 1.0, 0.0);
  glTranslatef(0.0f, 0.0f, 480.0f);
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  glRotated(10.0 * beta, 0.0, 0.0, 1.0);
  glScalef(12.0f, 12.0f, 12.0f);
  draw_sphere();
  glPopMatrix();
  glDisableClientState(GL_NORMAL_ARRAY);

  glPopMatrix();
  glLightfv(GL_LIGHT7, GL_DIFFUSE, applied_diffuse);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
}

void draw_stars(double mu) {
  if (!star_lists) return;
  glPushMatrix();
  glPointSize(1.0f);
  glRotated(mu, 0.0, -1.0, 0.0);
  // The fainter lists at half and a quarter of the brightness.
  float brightness = star_alpha;
  for (int list = 0; list < STAR_LIST_COUNT; ++list, brightness *= 0.5f) {
    glColor4f(1.0f, 1.0f, 1.0f, brightness);
    glCallList(star_lists + list);
  }
  glPopMatrix();
}

// The clouds drift along u by the time since the last draw; the second set twice as fast.
void scroll_clouds(uint32_t last_draw, double drift, double first_factor, double second_factor) {
  const double shift = static_cast<double>(loop_time_ms - last_draw) * drift;
  scroll_texture_coords(cloud_dome.texture_coords.data(), cloud_dome.vertex_count, shift * first_factor);
  scroll_texture_coords(cloud_layers.second_texture_coords.data(), cloud_dome.vertex_count, shift * second_factor);
}

void draw_sun() {
  const float* p = sun_direction;
  if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) return;
  // Two axes across the direction, so that the quad faces the dome's centre.
  const float a[3] = {p[2], 0.0f, -p[0]};
  const float b[3] = {p[0] * p[1], -(p[0] * p[0] + p[2] * p[2]), p[1] * p[2]};
  auto corner = [&](float s, float t) {
    glVertex3f(p[0] + 0.08f * (s * a[0] + t * b[0]), p[1] + 0.08f * (s * a[1] + t * b[1]),
               p[2] + 0.08f * (s * a[2] + t * b[2]));
  };
  glColor4fv(sun_disc_colour);
  bind_texture_handle(sun_texture);
  glPushMatrix();
  glScalef(480.0f, 480.0f, 480.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  corner(1.0f, 1.0f);
  glTexCoord2f(1.0f, 0.0f);
  corner(-1.0f, 1.0f);
  glTexCoord2f(1.0f, 1.0f);
  corner(-1.0f, -1.0f);
  glTexCoord2f(0.0f, 1.0f);
  corner(1.0f, -1.0f);
  glEnd();
  glPopMatrix();
}

// The fog colour over the horizon, fading upwards to clear at the rim, and a floor of it under
// the whole sky.
void draw_horizon_fog() {
  const sky_dome& d = sky_colour_dome;
  const float clear_fog[4] = {sky_fog_colour[0], sky_fog_colour[1], sky_fog_colour[2], 0.0f};
  glBegin(GL_QUAD_STRIP);
  for_each_rim_vertex([&](int, const float* p) {
    glColor4fv(sky_fog_colour);
    glVertex3f(0.9f * p[0], 0.9f * p[1], -0.1f * d.height);
    glColor4fv(clear_fog);
    glVertex3fv(p);
  });
  glEnd();
  glColor4fv(sky_fog_colour);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0.0f, 0.0f, -d.height);
  for_each_rim_vertex([&](int, const float* p) { glVertex3f(0.9f * p[0], 0.9f * p[1], -0.1f * d.height); });
  glEnd();
}

// GL_LIGHT0 and the next `count` point-light slots; the slots after the four point lights
// belong to the effect engine and are never touched.
void switch_point_light_slots(int count, bool on) {
  const int last = std::min(count, BOUND_POINT_LIGHTS - 1);
  for (int k = 0; k <= last; ++k) {
    if (on)
      glEnable(static_cast<GLenum>(GL_LIGHT0 + k));
    else
      glDisable(static_cast<GLenum>(GL_LIGHT0 + k));
  }
}

void draw_outdoor_sky() {
  const double mu = sky_turn();
  const int lit_slots = enabled_point_light_count;
  switch_point_light_slots(std::max(lit_slots, 0), false);
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);

  draw_horizon_skirt();
  draw_dome_arrays(sky_colour_dome, sky_colour_dome.colours.data(), nullptr);

  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_COLOR, GL_ONE);
  if (sky_moons_shown()) draw_moons(mu);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_TEXTURE_2D);
  if (sky_stars_shown() && star_alpha > 0.0f) draw_stars(mu);

  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  const bool clouds = sky_clouds_shown();
  if (clouds) {
    scroll_clouds(last_outdoor_sky_draw, CLOUD_DRIFT, 1.0, 2.0);
    draw_textured_layer(sky_properties.clouds_texture, cloud_dome.colours.data(), cloud_dome.texture_coords.data(),
                        1.0f);
    draw_textured_layer(thick_clouds_texture, cloud_layers.rain_colours.data(),
                        cloud_layers.second_texture_coords.data(), 0.95f);
  }

  glBlendFunc(GL_SRC_COLOR, GL_ONE);
  if (sky_sun_shown()) draw_sun();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (clouds) {
    draw_textured_layer(sky_properties.clouds_detail_texture, cloud_layers.detail_colours.data(),
                        cloud_dome.texture_coords.data(), 0.98f);
    draw_textured_layer(thick_clouds_detail_texture, cloud_layers.detail_rain_colours.data(),
                        cloud_layers.second_texture_coords.data(), 0.93f);
  }

  glDisable(GL_TEXTURE_2D);
  draw_horizon_fog();

  glPopClientAttrib();
  glPopAttrib();
  set_default_gl_material();
  last_bound_texture = -1;
  if ((!sun_is_up || map_is_dungeon) && lit_slots >= 0) switch_point_light_slots(lit_slots, true);
  last_outdoor_sky_draw = loop_time_ms;
}

void draw_underworld_sky() {
  glTranslatef(0.0f, 0.0f, -40.0f);
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_BLEND);

  // The red clouds follow only the option: the definitions are not read underground.
  if (skybox_show_clouds) {
    scroll_clouds(last_underworld_sky_draw, UNDERWORLD_CLOUD_DRIFT, 2.0, 1.0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    bind_texture_handle(thick_clouds_detail_texture);
    glColor3f(0.8f, 0.0f, 0.0f);
    glPushMatrix();
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    draw_dome_arrays(cloud_dome, nullptr, cloud_layers.second_texture_coords.data());
    glPopMatrix();
    glColor3f(0.8f, 0.2f, 0.0f);
    draw_dome_arrays(cloud_dome, nullptr, cloud_dome.texture_coords.data());
    glDisable(GL_TEXTURE_2D);
  }

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  draw_dome_arrays(sky_colour_dome, sky_colour_dome.colours.data(), nullptr);
  // The skirt runs from the rim in to its image at w = 500, a 500th of the way out from the
  // centre, so the dome's colours close the floor under the horizon.
  const sky_dome& d = sky_colour_dome;
  glBegin(GL_QUAD_STRIP);
  for_each_rim_vertex([&](int v, const float* p) {
    glColor4fv(&d.colours[static_cast<size_t>(v) * 4]);
    glVertex4f(p[0], p[1], p[2], 500.0f);
    glVertex3fv(p);
  });
  glEnd();

  glPopClientAttrib();
  glPopAttrib();
  set_default_gl_material();
  last_bound_texture = -1;
  last_underworld_sky_draw = loop_time_ms;
}

}  // namespace

bool sky_resources_ready() { return resources_ready; }

void setup_sky_resources() {
  free_skybox();
  thick_clouds_texture = register_texture("textures/thick_clouds", TEXTURE_WORLD);
  thick_clouds_detail_texture = register_texture("textures/thick_clouds_detail", TEXTURE_WORLD);
  moon_texture = register_texture("textures/moonmap", TEXTURE_WORLD);
  sun_texture = register_texture("textures/BrightSun", TEXTURE_WORLD);
  build_star_lists();
  build_sky_dome(&sky_colour_dome, DOME_SLICES, DOME_STACKS, DOME_NORMAL_ANGLE, DOME_RADIUS, DOME_CAP_ANGLE,
                 SKY_HORIZON_BAND, DOME_TEXTURE_SCALE);
  build_sky_dome(&cloud_dome, DOME_SLICES, DOME_STACKS, DOME_NORMAL_ANGLE, DOME_RADIUS, DOME_CAP_ANGLE,
                 CLOUD_HORIZON_BAND, DOME_TEXTURE_SCALE);
  build_cloud_dome_layers(cloud_dome, &cloud_layers);
  build_unit_sphere(&moon_sphere, SPHERE_SLICES, SPHERE_STACKS);
  resources_ready = true;
}

void free_skybox() {
  resources_ready = false;
  free_sky_dome(&sky_colour_dome);
  free_sky_dome(&cloud_dome);
  free_cloud_dome_layers(&cloud_layers);
  free_unit_sphere(&moon_sphere);
}

void compute_sky_body_positions() {
  // The game date's angle plus a degree an hour of real time.
  moon_angle = moon_cycle_angle + static_cast<double>(loop_time_ms % MOON_CYCLE_MS) / MS_A_DEGREE;
  const double mu = sky_turn();
  const double first = radians_of(moon_angle - mu);
  moon_directions[0][0] = static_cast<float>(std::sin(first));
  moon_directions[0][1] = 0.0f;
  moon_directions[0][2] = static_cast<float>(std::cos(first));
  // (0, 0, 1) turned by 10 beta about y, 20 degrees about z and -mu about y: the chain that
  // places the second moon when it is drawn.
  const double spin = radians_of(10.0 * moon_angle);
  const double tilt = radians_of(20.0);
  const double turn = radians_of(-mu);
  double x = std::sin(spin), y = 0.0, z = std::cos(spin);
  const double tx = x * std::cos(tilt) - y * std::sin(tilt);
  y = x * std::sin(tilt) + y * std::cos(tilt);
  x = tx;
  moon_directions[1][0] = static_cast<float>(x * std::cos(turn) + z * std::sin(turn));
  moon_directions[1][1] = static_cast<float>(y);
  moon_directions[1][2] = static_cast<float>(-x * std::sin(turn) + z * std::cos(turn));
}

void update_sky_body_positions() {
  if (sky_mode == SKY_OUTDOOR) compute_sky_body_positions();
}

void compute_sky_vertical_offset() {
  vertical_offset = 0.0f;
  const float far = far_plane;
  if (!(far < FULL_SKY_FAR_PLANE)) return;
  const double dist = first_person_view ? 0.0 : camera_zoom_level;
  const double k = camera_distance;
  const double t = -camera_tilt * M_PI / 180.0;
  const double sin_t = std::sin(t);
  if (sin_t == 0.0) return;  // looking straight along the ground: no lift can be worked out
  const double y0 = dist * std::cos(t) * k - camera_z;
  const double l = far * sin_t + (far * std::cos(t) - y0) * std::cos(t) / sin_t;
  if (l == 0.0) return;
  const double offset = (dist * sin_t * k + l - FULL_SKY_FAR_PLANE) * y0 / l;
  if (std::isfinite(offset)) vertical_offset = static_cast<float>(offset);
}

float sky_vertical_offset() { return vertical_offset; }

void draw_sky_layer() {
  if (!resources_ready) return;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixd(far_projection_matrix);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The scene is moved by (camera x, y, z); taking x and y back keeps the sky over the camera.
  glTranslatef(-camera_x, -camera_y, 0.0f);
  if (sky_mode == SKY_OUTDOOR)
    draw_outdoor_sky();
  else if (sky_mode == SKY_UNDERWORLD)
    draw_underworld_sky();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void draw_lifted_sky_layer() {
  compute_sky_vertical_offset();
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, sky_vertical_offset());
  draw_sky_layer();
  glPopMatrix();
}

void enable_scene_fog() {
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, sky_fog_density);
  glFogfv(GL_FOG_COLOR, sky_fog_colour);
  glEnable(GL_FOG);
}

void sky_point_above(float dx, float dy, float out[3]) { dome_point_above(cloud_dome, dx, dy, out); }

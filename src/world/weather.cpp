/*
 * Blends up to MAX_WEATHER_AREAS fading areas into one weight per weather kind at the camera's
 * ground position, and drives haze, drops, rain sound and lightning from them.
 * setup_weather_system reads the definitions the rest relies on. update_weather then advances the
 * fades and publishes the weights, which the sound functions and precipitation_strength read. A
 * strike from start_lightning takes two paths: a flash that update_weather ends by time, and a
 * queued thunder that update_weather_sounds plays once its sound has travelled to the camera.
 */
#include "world/weather.h"

#include <GL/gl.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/main_loop.h"
#include "engine/logging.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "sound/sound_objects.h"
#include "ui/map_window.h"
#include "world/map.h"
#include "world/precipitation.h"
#include "xml/xmlhelper.h"

int show_weather = 1;

// Serves both as the diffuse light of a flash and as the vertex colour of the bolt, so a change
// here shows in both.
const float LIGHTNING_COLOUR[4] = {0.9f, 0.85f, 1.0f, 1.0f};
const float LIGHTNING_FLASH_AMBIENT[4] = {0.5f, 0.45f, 0.55f, 1.0f};

// Per run.
weather_definition weather_definitions[WEATHER_KINDS] = {};
// Only the first lightning_definition_count entries are in use; a flash refers to its entry by
// index.
lightning_definition lightning_definitions[MAX_LIGHTNING_DEFINITIONS] = {};
int lightning_definition_count = 0;
sound_cookie rain_sound = 0;
uint32_t last_weather_update = 0;
uint32_t last_weather_sound_check = 0;

// Per map.
weather_area weather_areas[MAX_WEATHER_AREAS] = {};
// Index 0 is clear weather. After each update the entries add up to 1, apart from rounding, and
// the initial value means fully clear.
float weather_weights[WEATHER_KINDS] = {1.0f};
lightning_flash_state lightning_flash = {};
pending_thunder pending_thunders[MAX_PENDING_THUNDERS] = {};
int pending_thunder_count = 0;

// Per frame.
float weather_colour[4] = {};

namespace {

constexpr int SOUND_CHECK_INTERVAL_MS = 200;
// A flash lasts FLASH_MIN_MS plus up to FLASH_SPREAD_MS - 1 more.
constexpr uint32_t FLASH_MIN_MS = 200;
constexpr int FLASH_SPREAD_MS = 200;
constexpr float FLASH_LIGHT_HEIGHT = 100.0f;
// The glow reaches 20 units around the strike (compared squared).
constexpr float GLOW_RADIUS_SQUARED = 400.0f;
// A fading area ends once its intensity is this low.
constexpr float AREA_END_INTENSITY = 0.001f;
constexpr float TEST_SNOW_RADIUS = 100.0f;
constexpr float TEST_SNOW_OFF_STRENGTH = 0.01f;

// Entry i names weather kind i + 1, so the order must follow the kind numbers, and the loop bound
// of 6 in weather_type_from_name must follow the length.
const char* const KIND_WORDS[] = {"rain", "snow", "hail", "sand", "dust", "lava"};

// Per run.
float weather_fog_density = 0.0f;
int test_snow_on = 0;
std::minstd_rand weather_random(1);

// The sound update reads the rain's weight and the rain sound's cookie on the fast timer's
// thread (gain_during_precipitation), so both are written and read atomically.
void store_weights(const float weights[WEATHER_KINDS]) {
  // Each float is stored whole, but the set is not: a reader on another thread may meet old and
  // new weights side by side. The reader there uses the rain weight alone, so it needs no matching
  // set.
  for (int k = 0; k < WEATHER_KINDS; ++k) {
    float w = weights[k];
    __atomic_store(&weather_weights[k], &w, __ATOMIC_RELAXED);
  }
}
void set_rain_sound(sound_cookie cookie) { __atomic_store_n(&rain_sound, cookie, __ATOMIC_RELAXED); }

void clear_weights() {
  float clear[WEATHER_KINDS] = {1.0f};
  store_weights(clear);
}

void free_all_areas() {
  for (weather_area& area : weather_areas) area = {};
}

// The camera's ground position: the point it is centred on.
float ground_x() { return -camera_x; }
float ground_y() { return -camera_y; }

// ---- "./weather.xml" ----

// A number element's text; empty is 0.
float element_number(const xmlNode* node) { return static_cast<float>(xml_node_float(node)); }

// Channels are written 0-255 and stored as 0-1, so r="51" becomes 0.2. A channel left out stays 0,
// alpha included. An unknown attribute makes the result false, yet the channels that were
// understood are still stored.
bool read_effect_colour(const xmlNode* node, weather_definition& d) {
  bool ok = true;
  float rgba[4] = {};
  xml_for_each_attribute(node, [&](const char* name, const char* value) {
    static const char* const CHANNELS[] = {"r", "g", "b", "a"};
    for (int k = 0; k < 4; ++k) {
      if (strcasecmp(name, CHANNELS[k]) == 0) {
        rgba[k] = static_cast<float>(std::atof(value));
        return;
      }
    }
    LOG_ERROR("unknown attribute for weather effect color: %s", name);
    ok = false;
  });
  for (int k = 0; k < 4; ++k) d.colour[k] = rgba[k] / 255.0f;
  return ok;
}

bool read_effect(const xmlNode* node) {
  bool ok = true;
  int id = -1;
  xml_for_each_attribute(node, [&](const char* name, const char* value) {
    if (strcasecmp(name, "id") == 0) {
      id = std::atoi(value);
    } else {
      LOG_ERROR("unknown attribute for effect: %s", name);
      ok = false;
    }
  });
  // Checked before any child is read, because id indexes the table. Kind 0 is refused so that
  // clear weather keeps its zeroed definition and adds no haze or colour in update_weather.
  if (id < 1 || id >= WEATHER_KINDS) {
    LOG_ERROR("wrong or missing id for weather effect");
    return false;
  }
  weather_definition& d = weather_definitions[id];
  xml_for_each_element(node, [&](const xmlNode* child) {
    const char* name = xml_element_name(child);
    if (strcasecmp(name, "sprites") == 0) {
      d.sprites = xml_node_bool(child);
    } else if (strcasecmp(name, "density") == 0) {
      d.density = element_number(child);
    } else if (strcasecmp(name, "size") == 0) {
      d.size = element_number(child);
    } else if (strcasecmp(name, "speed") == 0) {
      d.speed = element_number(child);
    } else if (strcasecmp(name, "wind_effect") == 0) {
      d.wind_effect = element_number(child);
    } else if (strcasecmp(name, "color") == 0) {
      // The call stands before "&& ok" so that an earlier error does not short-circuit it; the
      // rest of the file is still read after a mistake.
      ok = read_effect_colour(child, d) && ok;
    } else if (strcasecmp(name, "texture") == 0) {
      d.texture = register_data_file_texture(xml_element_text(child).c_str(), TEXTURE_WORLD);
    } else {
      LOG_ERROR("unknown node for weather effect: %s", name);
      ok = false;
    }
  });
  return ok;
}

bool read_lightning(const xmlNode* node) {
  // Elements beyond the table's size are passed over without counting as an error.
  if (lightning_definition_count >= MAX_LIGHTNING_DEFINITIONS) return true;
  // The slot is taken before the attributes are read, so a bolt with an unknown attribute still
  // counts and can be picked for a strike.
  lightning_definition& d = lightning_definitions[lightning_definition_count++];
  d = {TEXTURE_NONE, 0.0f, 0.0f, 0.0f, 0.0f};
  bool ok = true;
  xml_for_each_attribute(node, [&](const char* name, const char* value) {
    if (strcasecmp(name, "texture") == 0)
      d.texture = register_data_file_texture(value, TEXTURE_WORLD);
    else if (strcasecmp(name, "x1") == 0)
      d.x1 = static_cast<float>(std::atof(value));
    else if (strcasecmp(name, "y1") == 0)
      d.y1 = static_cast<float>(std::atof(value));
    else if (strcasecmp(name, "x2") == 0)
      d.x2 = static_cast<float>(std::atof(value));
    else if (strcasecmp(name, "y2") == 0)
      d.y2 = static_cast<float>(std::atof(value));
    else {
      LOG_ERROR("unknown attribute for lightning: %s", name);
      ok = false;
    }
  });
  return ok;
}

bool read_weather_root(const xmlNode* root) {
  bool ok = true;
  xml_for_each_element(root, [&](const xmlNode* node) {
    const char* name = xml_element_name(node);
    if (strcasecmp(name, "effect") == 0)
      ok = read_effect(node) && ok;
    else if (strcasecmp(name, "lightning") == 0)
      ok = read_lightning(node) && ok;
    else {
      LOG_ERROR("unknown element for weather: %s", name);
      ok = false;
    }
  });
  return ok;
}

// ---- Lightning ----

void end_flash() {
  // Cleared before the two calls below, so that whatever they ask through lightning_active or
  // lightning_glow_at already sees no flash.
  lightning_flash.active = 0;
  update_sun_projection();
  if (skybox_update_delay > 0) refresh_sky_colours();
}

// A map without a valid weather kind counts as rain in current_map_weather_kind, so lightning is
// allowed there too.
bool map_allows_lightning() {
  const int kind = current_map_weather_kind();
  return kind == WEATHER_KIND_RAIN || kind == WEATHER_KIND_HAIL;
}

// ---- Sounds ----

void follow_rain_with_sound() {
  // With sound off only the cookie is dropped. Once sound is back, the next check starts a new
  // rain sound if the rain weight is still above 0.
  if (!enable_sound) {
    set_rain_sound(0);
    return;
  }
  const float g = weather_weights[WEATHER_KIND_RAIN];
  if (g > 0.0f && !rain_sound) {
    // The server-sound call takes a whole-number gain, which would start the rain silent
    // until the next check; the real gain follows at once.
    set_rain_sound(start_server_sound(RAIN_SERVER_SOUND, 0, 0, static_cast<int>(g)));
    if (rain_sound) sound_source_set_gain(rain_sound, g);
  } else if (g > 0.0f) {
    sound_source_set_gain(rain_sound, g);
  } else if (rain_sound) {
    // Stopped before the cookie is cleared, since the cookie is what identifies the playing sound.
    stop_sound(rain_sound);
    set_rain_sound(0);
  }
}

// The distance is taken from where the camera is now, not where it was at the strike, so moving
// towards a strike brings its thunder forward. A strike at time 5000 whose distance divided by
// THUNDER_SOUND_SPEED is 1500 plays at the first check from 6500 on.
void play_arrived_thunders(uint32_t now) {
  const float gx = ground_x(), gy = ground_y();
  for (int i = 0; i < pending_thunder_count;) {
    const pending_thunder& t = pending_thunders[i];
    const float distance = std::hypot(t.x - gx, t.y - gy);
    // Compared as doubles because a float holds whole milliseconds exactly only up to 16777216,
    // under five hours, and because the sum cannot wrap as a 32-bit one could.
    if (static_cast<double>(now) < static_cast<double>(t.time) + distance / THUNDER_SOUND_SPEED) {
      ++i;
      continue;
    }
    // A thunder arriving while sound is off, or with a number outside the range, still leaves the
    // queue below, just silently.
    if (enable_sound && t.sound >= 0 && t.sound < THUNDER_SOUNDS)
      start_server_sound(FIRST_THUNDER_SERVER_SOUND + t.sound, 0, 0, 1);
    // The last entry fills the gap, so i stays put to examine it next. The queue therefore keeps
    // no order. t refers to this slot and must not be used after the assignment.
    pending_thunders[i] = pending_thunders[--pending_thunder_count];
  }
}

}  // namespace

// The generator yields 1 to 2147483646; subtracting 1 gives 0 to 2147483645, never negative, so
// the result can be reduced with % to an index.
int weather_rand() { return static_cast<int>(weather_random() - 1); }
void seed_weather_random(uint32_t seed) { weather_random.seed(seed); }

int weather_type_from_name(const char* word) {
  if (!word) return 0;
  for (int i = 0; i < 6; ++i)
    if (strcasecmp(word, KIND_WORDS[i]) == 0) return i + 1;
  return 0;
}

// The definitions are reset before the file is read because read_effect sets only the fields it
// finds. A result of 0 does not mean nothing was loaded: entries read before or after a faulty one
// stay in place.
int setup_weather_system() {
  clear_weights();
  clear_precipitation_drops();
  for (weather_definition& d : weather_definitions) d = {0, 0.0f, {}, 0.0f, 0.0f, 0.0f, TEXTURE_NONE};
  lightning_definition_count = 0;
  free_all_areas();
  setup_precipitation();
  return xml_read_definition_file(WEATHER_DEFS_FILE, "weather", "weather", "weather", read_weather_root);
}

// The rain sound is not touched here; with the rain weight back at 0, the next sound check stops
// it. The flash is dropped without the sun and sky updates that end_flash makes.
void clear_weather() {
  pending_thunder_count = 0;
  lightning_flash.active = 0;
  lightning_flash.end_time = 0;
  clear_weights();
  clear_precipitation_drops();
  free_all_areas();
}

void set_weather_area_target(int i, int kind, int seconds, float x, float y, float radius, float target) {
  // Both numbers are checked because the area indexes weather_areas and the kind later indexes the
  // weights. Kind 0 is accepted and frees the area at once, as the update and the blend skip it.
  if (i < 0 || i >= MAX_WEATHER_AREAS || kind < 0 || kind >= WEATHER_KINDS) {
    LOG_ERROR("weather area %d of kind %d refused: both must lie in 0-9", i, kind);
    return;
  }
  weather_area& area = weather_areas[i];
  if (!area.kind) area.intensity = 0.0f;
  // An area already in use fades on from its present intensity, even when its kind changes; a free
  // one starts from 0.
  const float current = area.kind ? area.intensity : 0.0f;
  area.kind = kind;
  area.x = x;
  area.y = y;
  area.radius = radius;
  // The extra millisecond keeps the division below from being by zero and lets a fade of 0 seconds
  // complete in the next update that has time to spend. Fading from 0 to 1 in 2 seconds gives 2001
  // ms at about 0.0005 per ms.
  area.remaining = seconds * 1000 + 1;
  area.rate = (target - current) / static_cast<float>(area.remaining);
}

void toggle_test_snow() {
  // Snow is switched off only if it was on and there is precipitation at the camera. After walking
  // out of the snow into clear weather, the next toggle therefore puts it around the camera again
  // instead of ending it.
  const float target = test_snow_on && precipitation_strength() > TEST_SNOW_OFF_STRENGTH ? 0.0f : 1.0f;
  test_snow_on = target > 0.0f;
  // Centred on the camera's ground position: the camera's own values are its negation, which
  // would put the snow at the mirror point of the map.
  set_weather_area_target(WEATHER_TEST_AREA, WEATHER_KIND_SNOW, 0, ground_x(), ground_y(), TEST_SNOW_RADIUS, target);
}

void update_weather() {
  const uint32_t now = loop_time_ms;
  // The unsigned subtraction gives the right interval even when the millisecond clock has wrapped
  // past zero between two updates.
  const int dt = static_cast<int>(now - last_weather_update);
  update_wind();
  if (lightning_flash.active && now > lightning_flash.end_time) end_flash();

  for (weather_area& area : weather_areas) {
    // An area whose fade is over keeps its intensity until it is given a new target or cleared.
    if (!area.kind || area.remaining <= 0) continue;
    if (area.remaining > dt) {
      area.intensity += area.rate * static_cast<float>(dt);
      area.remaining -= dt;
    } else {
      // The last step counts only the time that was left, so a slow frame does not overshoot: with
      // 10 ms remaining and a dt of 16, the rate is applied for 10 ms.
      area.intensity += area.rate * static_cast<float>(area.remaining);
      area.remaining = 0;
    }
    // Rounding can leave a finished fade-out slightly off 0, so a small threshold frees the area.
    // A fade down to 0.3, say, stays above it and keeps the area alive.
    if (area.rate < 0.0f) {
      if (area.intensity <= AREA_END_INTENSITY) {
        area.kind = 0;
        area.intensity = 0.0f;
      }
    } else if (area.intensity > 1.0f) {
      area.intensity = 1.0f;
    }
  }

  const float gx = ground_x(), gy = ground_y();
  // Summed in a local array and published afterwards, so the sound thread never sees the zeros and
  // partial sums that weather_weights_at writes on the way.
  float weights[WEATHER_KINDS];
  weather_weights_at(weights, gx, gy);
  store_weights(weights);
  weather_fog_density = 0.0f;
  for (float& c : weather_colour) c = 0.0f;
  for (int k = 0; k < WEATHER_KINDS; ++k) {
    const weather_definition& d = weather_definitions[k];
    weather_fog_density += d.density * weather_weights[k];
    for (int c = 0; c < 4; ++c) weather_colour[c] += d.colour[c] * weather_weights[k];
  }
  for (int k = 1; k < WEATHER_KINDS; ++k) update_precipitation_drops(k, dt, gx, gy, 0.0f);
  last_weather_update = now;
}

void weather_weights_at(float weights[WEATHER_KINDS], float x, float y) {
  for (int k = 0; k < WEATHER_KINDS; ++k) weights[k] = 0.0f;
  for (const weather_area& area : weather_areas) {
    if (!area.kind) continue;
    const double dx = static_cast<double>(x) - area.x, dy = static_cast<double>(y) - area.y;
    const double d2 = dx * dx + dy * dy;
    const double r2 = static_cast<double>(area.radius) * area.radius;
    // Intensity falls off with the squared distance: an area of intensity 0.8 and radius 100 gives
    // 0.8 * (1 - 0.25) = 0.6 at 50 units. The strict comparison also keeps a radius of 0 from
    // reaching the division.
    if (d2 < r2) weights[area.kind] += static_cast<float>(area.intensity * (1.0 - d2 / r2));
  }
  float sum = 0.0f;
  // Below a total of 1 the rest is clear weather: rain 0.6 and snow 0.2 leave 0.2. From 1 up the
  // kinds are scaled to share 1: rain 0.9 and snow 0.6 become 0.6 and 0.4, with nothing clear.
  for (int k = 1; k < WEATHER_KINDS; ++k) sum += weights[k];
  if (sum < 1.0f) {
    weights[0] = 1.0f - sum;
  } else {
    weights[0] = 0.0f;
    for (int k = 1; k < WEATHER_KINDS; ++k) weights[k] /= sum;
  }
}

void update_weather_sounds() {
  const uint32_t now = loop_time_ms;
  if (now - last_weather_sound_check < static_cast<uint32_t>(SOUND_CHECK_INTERVAL_MS)) return;
  last_weather_sound_check = now;
  follow_rain_with_sound();
  play_arrived_thunders(now);
}

// Other sounds lose up to half their gain in rain, while the rain sound itself is left alone. A
// gain of 0.8 at rain weight 0.5 becomes 0.8 * 0.75 = 0.6.
float gain_during_precipitation(sound_cookie handle, float gain) {
  float rain = 0.0f;
  __atomic_load(&weather_weights[WEATHER_KIND_RAIN], &rain, __ATOMIC_RELAXED);
  if (rain > 0.0f && handle != __atomic_load_n(&rain_sound, __ATOMIC_RELAXED)) return gain * (1.0f - 0.5f * rain);
  return gain;
}

int current_map_weather_kind() {
  if (current_map_index < 0 || current_map_index >= continent_map_count || !continent_maps) return WEATHER_KIND_RAIN;
  const int kind = continent_maps[current_map_index].weather_kind;
  return kind > 0 && kind < WEATHER_KINDS ? kind : WEATHER_KIND_RAIN;
}

float precipitation_strength() { return 1.0f - weather_weights[0]; }

void start_lightning(int sound, float x, float y) {
  // A refused strike gives neither flash nor thunder. The check for definitions also protects the
  // % below from a divisor of zero.
  if (!map_allows_lightning() || pending_thunder_count >= MAX_PENDING_THUNDERS || lightning_definition_count <= 0)
    return;
  const uint32_t now = loop_time_ms;
  pending_thunders[pending_thunder_count++] = {sound, x, y, now};
  // A strike during a flash replaces that flash, while the earlier thunder stays queued and still
  // plays.
  lightning_flash.definition = weather_rand() % lightning_definition_count;
  lightning_flash.position[0] = x;
  lightning_flash.position[1] = y;
  lightning_flash.position[2] = FLASH_LIGHT_HEIGHT;
  lightning_flash.position[3] = 1.0f;
  // At time 10000 a random value of 12345 leaves 145 after the %, so the flash ends after 10345.
  lightning_flash.end_time = now + FLASH_MIN_MS + static_cast<uint32_t>(weather_rand() % FLASH_SPREAD_MS);
  lightning_flash.active = 1;
  const float gx = ground_x(), gy = ground_y();
  float s[3];
  // sky_point_above is given the strike relative to the camera's ground position, so that position
  // is added back to get world coordinates.
  sky_point_above(x - gx, y - gy, s);
  lightning_flash.sky_point[0] = s[0] + gx;
  lightning_flash.sky_point[1] = s[1] + gy;
  lightning_flash.sky_point[2] = s[2];
  update_sun_projection();
  if (skybox_update_delay > 0) refresh_sky_colours();
}

int lightning_active() { return lightning_flash.active; }

// Without a flash, light 7 is left as it was. During one its ambient and diffuse colours are
// overwritten, and nothing here puts the former ones back.
void apply_lightning_light() {
  if (!lightning_flash.active) return;
  glLightfv(GL_LIGHT7, GL_AMBIENT, LIGHTNING_FLASH_AMBIENT);
  glLightfv(GL_LIGHT7, GL_DIFFUSE, LIGHTNING_COLOUR);
  set_sun_light_position(lightning_flash.position);
}

void draw_lightning_bolt() {
  // The index is checked again at draw time because setup_weather_system can empty the definition
  // list while a flash is still active.
  if (!lightning_flash.active || lightning_flash.definition < 0 ||
      lightning_flash.definition >= lightning_definition_count)
    return;
  const lightning_definition& d = lightning_definitions[lightning_flash.definition];
  const float* s = lightning_flash.sky_point;
  const float* strike = lightning_flash.position;
  // The bolt keeps its image's aspect over its height; a flat rectangle gives no bolt.
  const float height = d.y2 - d.y1;
  if (height == 0.0f) return;
  // w is half the width, as the quad reaches w to either side. A rectangle 0.25 wide and 1 high
  // with the sky point at height 80 gives w = 10: a bolt 20 wide and 80 high.
  const float w = (d.x2 - d.x1) * (s[2] * 0.5f) / height;
  // The width runs along a direction turned by minus the camera's rotation, so the bolt turns with
  // the camera instead of being seen edge-on.
  const float rho = -camera_rotation * static_cast<float>(M_PI) / 180.0f;
  const float dx = std::cos(rho) * w, dy = std::sin(rho) * w;

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixd(far_projection_matrix);
  glMatrixMode(GL_MODELVIEW);
  // Saves the enable flags only; the blend function is not among them and has to be set back by
  // hand after drawing.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // Additive blending: the bolt can only brighten what is behind it.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  bind_texture_handle(d.texture);
  glColor4fv(LIGHTNING_COLOUR);
  glBegin(GL_QUADS);
  glTexCoord2f(d.x1, d.y1);
  // The lower edge lies on the ground at the strike, not at the flash light's height, and the
  // upper edge at the sky point, so y1 is the image's ground end and y2 its sky end.
  glVertex3f(strike[0] - dx, strike[1] - dy, 0.0f);
  glTexCoord2f(d.x2, d.y1);
  glVertex3f(strike[0] + dx, strike[1] + dy, 0.0f);
  glTexCoord2f(d.x2, d.y2);
  glVertex3f(s[0] + dx, s[1] + dy, s[2]);
  glTexCoord2f(d.x1, d.y2);
  glVertex3f(s[0] - dx, s[1] - dy, s[2]);
  glEnd();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPopAttrib();
  // glPopMatrix works on the current matrix mode, so the projection stack must be selected again
  // before the pop.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

float current_weather_fog_density() { return weather_fog_density; }

// Working with squares avoids a root: 10 units from the strike q is 100 and the glow 0.75, and at
// 20 units it reaches 0.
float lightning_glow_at(float x, float y) {
  if (!lightning_flash.active) return 0.0f;
  const float dx = x - lightning_flash.position[0], dy = y - lightning_flash.position[1];
  const float q = dx * dx + dy * dy;
  return q <= GLOW_RADIUS_SQUARED ? 1.0f - q / GLOW_RADIUS_SQUARED : 0.0f;
}

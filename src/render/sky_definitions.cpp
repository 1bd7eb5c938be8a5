/*
 * Reads the sky's definition file into one colour table per channel, fills the minutes between the
 * keys, and picks the colours for the present sky mode. load_skybox_definitions drives it in a
 * fixed order: empty the tables and switches, parse, expand, move the sky bodies, refresh. The
 * parsing helpers write straight into sky_colour_tables, sky_properties and the light clock in
 * document order, so later elements overlay earlier ones, and a complaint makes them return false
 * without ending the walk. A negative alpha marks a minute without a key from the clearing until
 * the expansion. refresh_sky_colours relies on the mode stored by set_sky_mode and leaves the
 * tables unchanged, so it can run repeatedly between loads.
 */
#include "render/sky_definitions.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "net/dispatcher.h"
#include "render/lights.h"
#include "render/sky.h"
#include "render/sky_colours.h"
#include "xml/xmlhelper.h"

int skybox_show_sky = 1;
int skybox_show_clouds = 1;
int skybox_show_sun = 1;
int skybox_show_moons = 1;
int skybox_show_stars = 1;
int skybox_update_delay = 10;

// Per map change.
int sky_mode = SKY_NONE;

// Per load of the definitions.
float sky_colour_tables[SKY_TABLE_COUNT][SKY_DAY_MINUTES][4] = {};
sky_definition_properties sky_properties = {0, 0, 0, 0, TEXTURE_NONE, TEXTURE_NONE};
char sky_map_name[SKY_MAP_NAME_SIZE] = "";

// Per refresh.
float sky_fog_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float sky_fog_density = 0.01f;
float sky_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float current_light_ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
float current_light_diffuse[4] = {0.65f, 0.65f, 0.65f, 1.0f};
float sun_disc_colour[4] = {};
float star_alpha = 0.0f;
float moon_colours[2][3] = {};
float sky_weather_factor = 0.0f;

namespace {

// The position in this list is the table's index, so the order must match sky_table_index exactly;
// swapping two names would send one channel's keys into another's table.
const char* const TABLE_ELEMENTS[SKY_TABLE_COUNT] = {
    "clouds",
    "clouds_detail",
    "clouds_sunny",
    "clouds_detail_sunny",
    "clouds_rainy",
    "clouds_detail_rainy",
    "sky1",
    "sky2",
    "sky3",
    "sky4",
    "sky5",
    "sky1_sunny",
    "sky2_sunny",
    "sky3_sunny",
    "sky4_sunny",
    "sky5_sunny",
    "sun",
    "fog",
    "fog_sunny",
    "fog_rainy",
    "light_ambient",
    "light_diffuse",
    "light_ambient_rainy",
    "light_diffuse_rainy",
};

// Colours of the underworld's sky by ring of the sky dome (0-255), with their alpha; rings
// from UNDERWORLD_RINGS on and the top vertex take the last one.
struct underworld_ring {
  // r, g and b are divided by 255 when used, but a is already 0-1 and is copied as it is.
  float r, g, b, a;
};
constexpr int UNDERWORLD_RINGS = 4;
constexpr underworld_ring UNDERWORLD_COLOURS[UNDERWORLD_RINGS + 1] = {
    {230, 104, 11, 1.0f}, {230, 104, 11, 1.0f}, {201, 58, 13, 0.8f}, {83, 31, 23, 0.6f}, {33, 6, 16, 0.0f}};
// The fog of the skies without a definitions file: dungeons and the underworld.
constexpr float PLAIN_SKY_FOG_DENSITY = 0.01f;

// Alpha 0 counts as a key, so a fully transparent colour can be defined; only a negative alpha
// means empty.
bool has_key(const float entry[4]) { return entry[3] >= 0.0f; }

// Alpha is what marks an entry empty; the zeroed colour alone would look like a black key.
void clear_table(float table[SKY_DAY_MINUTES][4]) {
  for (int m = 0; m < SKY_DAY_MINUTES; ++m) {
    table[m][0] = table[m][1] = table[m][2] = 0.0f;
    table[m][3] = -1.0f;
  }
}

int table_of_element(const xmlNode* node) {
  for (int t = 0; t < SKY_TABLE_COUNT; ++t)
    if (xml_element_named(node, TABLE_ELEMENTS[t])) return t;
  return -1;
}

// One "color" key: 0-255 or 0-1 components, each scaled on its own.
bool read_colour_key(const xmlNode* node, float table[SKY_DAY_MINUTES][4]) {
  // Attributes may come in any order, so they are gathered first and the key is stored only once
  // its minute is known. Components left out stay 0, and alpha stays 1. An unknown attribute makes
  // the result false, but the key is still stored if its time is valid.
  bool ok = true;
  bool has_time = false;
  int minute = -1;
  float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  xml_for_each_attribute(node, [&](const char* name, const char* value) {
    static const char* const components[4] = {"r", "g", "b", "a"};
    int component = -1;
    for (int k = 0; k < 4; ++k)
      if (strcasecmp(name, components[k]) == 0) component = k;
    if (strcasecmp(name, "t") == 0) {
      has_time = true;
      minute = atoi(value);
    } else if (component >= 0) {
      colour[component] = static_cast<float>(atof(value));
    } else {
      LOG_ERROR("unknown attribute for color: %s", name);
      ok = false;
    }
  });
  // For example, 51 becomes 0.2, while 0.2 and 1 stay as they are.
  for (float& c : colour)
    if (c > 1.0f) c /= 255.0f;
  // The minute indexes the table, so anything outside 0-359 has to be turned away before the copy.
  if (!has_time || minute < 0 || minute >= SKY_DAY_MINUTES) {
    LOG_ERROR("the time attribute of the color doesn't exist or is wrong!");
    return false;
  }
  // A second key for the same minute replaces the first, which is how a map's element overrides
  // single keys of the general ones.
  std::memcpy(table[minute], colour, sizeof(colour));
  return ok;
}

bool read_colour_element(const xmlNode* node, float table[SKY_DAY_MINUTES][4]) {
  // An element with nothing inside, not even white space, is refused whole.
  if (!node->children) return false;
  bool ok = true;
  bool reset = false;
  xml_for_each_attribute(node, [&](const char* name, const char* value) {
    if (strcasecmp(name, "reset") == 0 || strcasecmp(name, "overwrite") == 0) {
      reset = xml_text_is_true(value);
    } else {
      LOG_ERROR("unknown attribute for element: %s", name);
      ok = false;
    }
  });
  // The reset comes before the children are read, so the element's own keys survive it. Without a
  // reset they are merged with the keys already in the table.
  if (reset) clear_table(table);
  xml_for_each_element(node, [&](const xmlNode* child) {
    if (xml_element_named(child, "color")) {
      // The call stands left of && so that it runs even when ok is already false; otherwise one
      // bad key would drop all the keys after it. The other readers here use the same order.
      ok = read_colour_key(child, table) && ok;
    } else {
      LOG_ERROR("unknown node for element: %s", xml_element_name(child));
      ok = false;
    }
  });
  return ok;
}

// A texture the definitions name; a name that could leave the data folder is refused (and
// logged by the name rule), leaving the texture none.
texture_handle definitions_texture(const char* name) {
  if (!file_name_is_legal(name)) return TEXTURE_NONE;
  return register_texture(name, TEXTURE_WORLD);
}

// The "show" attribute of "clouds", "sun", "moons" and "stars"; word names the element in the
// messages.
bool read_shown_part(const xmlNode* node, const char* word, int* shown) {
  bool ok = true;
  // The address of the switch tells which element is being read: only "clouds" accepts the two
  // texture attributes, and elsewhere they are reported as unknown.
  const bool clouds = shown == &sky_properties.clouds_shown;
  xml_for_each_attribute(node, [&](const char* name, const char* value) {
    if (strcasecmp(name, "show") == 0) {
      *shown = xml_text_is_true(value) ? 1 : 0;
    } else if (clouds && strcasecmp(name, "texture") == 0) {
      sky_properties.clouds_texture = definitions_texture(value);
    } else if (clouds && strcasecmp(name, "texture_detail") == 0) {
      sky_properties.clouds_detail_texture = definitions_texture(value);
    } else {
      LOG_ERROR("unknown attribute for %s: %s", word, name);
      ok = false;
    }
  });
  return ok;
}

// Puts the light's clock back on the game's time, which a freeze_time element may have replaced.
void take_game_clock() {
  light_minute = game_minute;
  light_second = game_second;
}

bool read_properties(const xmlNode* node) {
  bool ok = true;
  xml_for_each_element(node, [&](const xmlNode* child) {
    if (xml_element_named(child, "clouds")) {
      ok = read_shown_part(child, "clouds", &sky_properties.clouds_shown) && ok;
    } else if (xml_element_named(child, "sun")) {
      ok = read_shown_part(child, "sun", &sky_properties.sun_shown) && ok;
    } else if (xml_element_named(child, "moons")) {
      ok = read_shown_part(child, "moons", &sky_properties.moons_shown) && ok;
    } else if (xml_element_named(child, "stars")) {
      ok = read_shown_part(child, "stars", &sky_properties.stars_shown) && ok;
    } else if (xml_element_named(child, "freeze_time")) {
      // A minute from 0 to 359 stops the light's clock at the start of that minute. Any other
      // number, such as -1, releases it again, so a "map" element can undo a freeze set earlier in
      // the file.
      const int minute = xml_node_int(child);
      if (minute >= 0 && minute < SKY_DAY_MINUTES) {
        light_time_frozen = 1;
        light_minute = minute;
        light_second = 0;
      } else {
        light_time_frozen = 0;
        take_game_clock();
      }
    } else {
      LOG_ERROR("unknown node for properties: %s", xml_element_name(child));
      ok = false;
    }
  });
  return ok;
}

// The children of the root or of a "map" element that names the current map; a "map" inside
// a matching one is compared with an empty name.
bool apply_skybox_elements(const xmlNode* parent, const char* map_name) {
  // Handles the children in document order, so a matching "map" placed after the general elements
  // overrides them, while one placed before them can be overridden in turn.
  bool ok = true;
  xml_for_each_element(parent, [&](const xmlNode* child) {
    const int table = table_of_element(child);
    if (xml_element_named(child, "properties")) {
      ok = read_properties(child) && ok;
    } else if (table >= 0) {
      ok = read_colour_element(child, sky_colour_tables[table]) && ok;
    } else if (xml_element_named(child, "map")) {
      // Map names match without regard to case. Elements of other maps are skipped without a
      // message and don't count as failures.
      if (strcasecmp(xml_attr_string(child, "name"), map_name) == 0) ok = apply_skybox_elements(child, "") && ok;
    } else {
      LOG_ERROR("unknown element for skybox: %s", xml_element_name(child));
      ok = false;
    }
  });
  return ok;
}

// Compares with sky_map_name, so the load must set that name before it starts reading the file.
bool read_skybox_root(const xmlNode* root) { return apply_skybox_elements(root, sky_map_name); }

// Clouds the definitions show without a texture would draw nothing but a bind error every
// frame; the drawing leaves such a layer out, and it is told here once a load.
void report_missing_cloud_textures() {
  if (!sky_properties.clouds_shown) return;
  if (sky_properties.clouds_texture == TEXTURE_NONE)
    LOG_ERROR("The skybox definitions show clouds without a clouds texture: that layer is left out");
  if (sky_properties.clouds_detail_texture == TEXTURE_NONE)
    LOG_ERROR("The skybox definitions show clouds without a clouds detail texture: that layer is left out");
}

// Sets only the fog and the overall sky colour; the light, sun disc, star and moon values are left
// untouched.
void build_dungeon_sky_colours() {
  static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(sky_fog_colour, black, sizeof(black));
  std::memcpy(sky_colour, black, sizeof(black));
  sky_fog_density = PLAIN_SKY_FOG_DENSITY;
}

}  // namespace

const char* sky_table_element_name(int table) {
  return table >= 0 && table < SKY_TABLE_COUNT ? TABLE_ELEMENTS[table] : "";
}

bool sky_clouds_shown() { return skybox_show_clouds && sky_properties.clouds_shown; }
bool sky_sun_shown() { return skybox_show_sun && sky_properties.sun_shown; }
bool sky_moons_shown() { return skybox_show_moons && sky_properties.moons_shown; }
bool sky_stars_shown() { return skybox_show_stars && sky_properties.stars_shown; }

// Only stores the mode; the colours follow at the next refresh_sky_colours.
void set_sky_mode(int mode) { sky_mode = mode; }

// Walks from key to key round the day, filling each gap between key b and the next key e, until it
// is back at the first key. Filled minutes gain an alpha of 0 or more and so look like keys
// themselves, but they lie behind the search, which goes on from e.
bool interpolate_colour_keys(float table[SKY_DAY_MINUTES][4]) {
  int first = 0;
  while (first < SKY_DAY_MINUTES && !has_key(table[first])) ++first;
  if (first == SKY_DAY_MINUTES) return false;
  int b = first;
  do {
    // The search wraps past minute 359 and must end, since at worst it comes back to b, which has
    // a key.
    int e = (b + 1) % SKY_DAY_MINUTES;
    while (!has_key(table[e])) e = (e + 1) % SKY_DAY_MINUTES;
    // Adding the day's length keeps the difference positive across midnight: from a key at 350 to
    // one at 10 the span is (10 - 350 + 360) % 360 = 20.
    const int span = (e - b + SKY_DAY_MINUTES) % SKY_DAY_MINUTES;
    if (span == 0) {  // the only key: the whole day is that colour
      for (int c = 0; c < SKY_DAY_MINUTES; ++c)
        if (c != b) std::memcpy(table[c], table[b], sizeof(table[b]));
      return true;
    }
    for (int c = (b + 1) % SKY_DAY_MINUTES; c != e; c = (c + 1) % SKY_DAY_MINUTES) {
      // The share of the later key: with keys at 350 and 10, minute 0 is 10 minutes into a span of
      // 20, so g is 0.5 and both keys count equally.
      const float g = static_cast<float>((c - b + SKY_DAY_MINUTES) % SKY_DAY_MINUTES) / static_cast<float>(span);
      for (int k = 0; k < 4; ++k)
        table[c][k] = static_cast<float>(table[e][k] * g + static_cast<double>(table[b][k]) * (1.0 - g));
    }
    b = e;
  } while (b != first);
  return true;
}

void load_skybox_definitions(const char* map_file_path) {
  // Everything a former map set is undone first, including a frozen clock; otherwise its keys and
  // switches would mix with those read now.
  for (auto& table : sky_colour_tables) clear_table(table);
  sky_properties = {0, 0, 0, 0, TEXTURE_NONE, TEXTURE_NONE};
  light_time_frozen = 0;
  take_game_clock();
  if (map_file_path) {
    // Keeps what follows the last slash, so "maps/cave.elm" gives "cave.elm"; a path without a
    // slash is taken whole.
    const char* slash = strrchr(map_file_path, '/');
    strcpy_capped(sky_map_name, slash ? slash + 1 : map_file_path, sizeof(sky_map_name));
  }

  if (!xml_read_definition_file(SKYBOX_DEFS_FILE, "skybox", "skybox", "skybox", read_skybox_root))
    LOG_ERROR("Error while loading the skybox definitions.");
  report_missing_cloud_textures();

  // Expansion waits until the whole file is read: a table filled earlier would have no empty
  // minutes left, and keys added later would each change just their own minute instead of being
  // blended.
  for (int t = 0; t < SKY_TABLE_COUNT; ++t)
    if (!interpolate_colour_keys(sky_colour_tables[t]))
      LOG_ERROR("no color key defined for '%s' element!", TABLE_ELEMENTS[t]);

  // The outdoor colours depend on where the sun and moons stand, so the bodies are moved before
  // the refresh.
  if (sky_mode == SKY_OUTDOOR) update_sky_body_positions();
  refresh_sky_colours();
}

void build_underworld_sky_colours() {
  sky_dome& dome = sky_colour_dome;
  for (int v = 0; v < dome.vertex_count; ++v) {
    // Vertices are stored ring by ring, slices to a ring, so the division gives the ring: with 20
    // slices, vertex 45 is in ring 2. Rings of 4 and above share the last colour.
    const int ring = dome.slices > 0 ? v / dome.slices : 0;
    const underworld_ring& u = UNDERWORLD_COLOURS[ring < UNDERWORLD_RINGS ? ring : UNDERWORLD_RINGS];
    float* c = &dome.colours[static_cast<size_t>(v) * 4];
    c[0] = u.r / 255.0f;
    c[1] = u.g / 255.0f;
    c[2] = u.b / 255.0f;
    c[3] = u.a;
  }
  const underworld_ring& top = UNDERWORLD_COLOURS[UNDERWORLD_RINGS];
  sky_fog_colour[0] = top.r / 255.0f;
  sky_fog_colour[1] = top.g / 255.0f;
  sky_fog_colour[2] = top.b / 255.0f;
  // The last ring's own alpha is 0, so the fog colour gets 1 here, before it is copied to
  // sky_colour below.
  sky_fog_colour[3] = 1.0f;
  sky_fog_density = PLAIN_SKY_FOG_DENSITY;
  std::memcpy(sky_colour, sky_fog_colour, sizeof(sky_colour));
}

void refresh_sky_colours() {
  if (!sky_resources_ready()) return;
  switch (sky_mode) {
    case SKY_OUTDOOR:
      build_outdoor_sky_colours();
      break;
    case SKY_UNDERWORLD:
      build_underworld_sky_colours();
      break;
    // SKY_NONE and any unknown mode end up with the black dungeon colours.
    default:
      build_dungeon_sky_colours();
      break;
  }
}

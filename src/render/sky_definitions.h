// The sky's definitions and its colours by time of day: "skybox/skybox_defs.xml" gives, for
// each of 24 colour channels, colour keys at chosen game minutes, and switches clouds, sun,
// moons and stars on or off, names the two cloud textures and can freeze the time of day, for
// all maps or per map. Entering an outdoor map reads the file and expands every channel into a
// table of 360 colours, one a game minute; every refresh turns the tables into the colours the
// sky, the fog, the screen's clear, the water and the sun light use. Dungeons get no sky and
// maps named "underworld" a fixed red one. Main thread only.
#pragma once

#include "gfx/textures.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int skybox_show_sky;
extern int skybox_show_clouds;
extern int skybox_show_sun;
extern int skybox_show_moons;
extern int skybox_show_stars;
extern int skybox_update_delay;  // seconds between two sky and light updates; 0 = every frame

// What sky the current map has, chosen by the map change: none (a dungeon), the outdoor sky,
// or the underworld's.
constexpr int SKY_NONE = 0;
constexpr int SKY_OUTDOOR = 1;
constexpr int SKY_UNDERWORLD = 2;
extern int sky_mode;  // SKY_NONE at start; changes only on map change

constexpr const char* SKYBOX_DEFS_FILE = "skybox/skybox_defs.xml";
constexpr int SKY_DAY_MINUTES = 360;
constexpr int SKY_MAP_NAME_SIZE = 256;

// The 24 colour tables, in the order they are expanded.
enum sky_table_index : int {
  SKY_TABLE_CLOUDS,
  SKY_TABLE_CLOUDS_DETAIL,
  SKY_TABLE_CLOUDS_SUNNY,
  SKY_TABLE_CLOUDS_DETAIL_SUNNY,
  SKY_TABLE_CLOUDS_RAINY,
  SKY_TABLE_CLOUDS_DETAIL_RAINY,
  SKY_TABLE_SKY1,  // sky1-sky5 follow each other, as do their sunny forms
  SKY_TABLE_SKY2,
  SKY_TABLE_SKY3,
  SKY_TABLE_SKY4,
  SKY_TABLE_SKY5,
  SKY_TABLE_SKY1_SUNNY,
  SKY_TABLE_SKY2_SUNNY,
  SKY_TABLE_SKY3_SUNNY,
  SKY_TABLE_SKY4_SUNNY,
  SKY_TABLE_SKY5_SUNNY,
  SKY_TABLE_SUN,
  SKY_TABLE_FOG,
  SKY_TABLE_FOG_SUNNY,
  SKY_TABLE_FOG_RAINY,
  SKY_TABLE_LIGHT_AMBIENT,
  SKY_TABLE_LIGHT_DIFFUSE,
  SKY_TABLE_LIGHT_AMBIENT_RAINY,
  SKY_TABLE_LIGHT_DIFFUSE_RAINY,
  SKY_TABLE_COUNT
};
// The element that fills a table ("sky1", "fog_rainy", ...).
const char* sky_table_element_name(int table);

// Per outdoor map: entry m of a table is the colour (r, g, b, a) of game minute m. An entry
// with a negative alpha holds no key; after the expansion every entry of a table that had a
// key holds a colour. The fog tables' alpha is the fog density. Kept while dungeon and
// underworld maps are visited.
extern float sky_colour_tables[SKY_TABLE_COUNT][SKY_DAY_MINUTES][4];

// Per load of the definitions: what the file switches on and the textures it names.
struct sky_definition_properties {
  int clouds_shown;  // 0 at every load
  int sun_shown;
  int moons_shown;
  int stars_shown;
  texture_handle clouds_texture;         // TEXTURE_NONE at every load
  texture_handle clouds_detail_texture;  // TEXTURE_NONE at every load
};
extern sky_definition_properties sky_properties;
// The current map's file name after its last '/', for matching "map" elements.
extern char sky_map_name[SKY_MAP_NAME_SIZE];

// Each part shows when both its option and the definitions allow it.
bool sky_clouds_shown();
bool sky_sun_shown();
bool sky_moons_shown();
bool sky_stars_shown();

// ---- the values a refresh produces; until the first refresh they hold a plain daylight ----

extern float sky_fog_colour[4];  // also the screen's clear colour; alpha 1 after an outdoor refresh
extern float sky_fog_density;
extern float sky_colour[4];             // one colour for the whole sky (the water's reflection without sky)
extern float current_light_ambient[4];  // the sun light's colours, applied to GL_LIGHT7
extern float current_light_diffuse[4];
extern float sun_disc_colour[4];
extern float star_alpha;
extern float moon_colours[2][3];
extern float sky_weather_factor;

// Stores the sky mode; the map change calls it before it refreshes or loads.
void set_sky_mode(int mode);
// Loads and expands the definitions for the map (by its file path; null keeps the map name of
// the last load), then moves the sky bodies (outdoors) and refreshes the colours. Every
// failure is logged; what was read before it stays.
void load_skybox_definitions(const char* map_file_path);
// Recomputes every value of the current sky mode. Nothing happens before the sky's resources
// exist (setup_sky_resources), since the dome colours are part of what it fills.
void refresh_sky_colours();
// Expands the keys of one table over the whole day, blending between neighbouring keys and
// across midnight; false (the table untouched) when it holds no key.
bool interpolate_colour_keys(float table[SKY_DAY_MINUTES][4]);
// The fixed red sky of the underworld: the sky dome's colours by ring, the fog and sky colour.
void build_underworld_sky_colours();

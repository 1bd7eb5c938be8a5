// The demo data generator: writes every data file the client needs that no Debian package
// supplies. Each group of files has its own writer; nothing comes from another game's data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct actor_atlas_region;

namespace demo {

// Writes a text file below the data folder, creating its folders.
void write_text(const std::string& data_dir, const std::string& name, const std::string& content);

// An uncompressed DDS file, 32 bits a pixel, from rows of red, green, blue and alpha bytes
// (top row first); creates its folders.
void write_dds(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Smooth value noise in [0, 1) over a lattice of `frequency` cells a unit, the same for the
// same seed; with `tiling` the lattice repeats every unit, so a texture made of it over one
// unit tiles without a seam.
double value_noise(double x, double y, int frequency, int seed, bool tiling = false);
// 1 up to `core`, falling smoothly to 0 at `edge`: the soft rim of the pictures' shapes.
double falloff(double r, double core, double edge);

void write_startup_files(const std::string& data_dir);
// "Greetings.menu" and "channels.menu", the user menus the demo options switch on.
void write_user_menus(const std::string& data_dir);
void write_icon(const std::string& data_dir);
// "textures/font.dds" and the other bitmap font textures, drawn from DejaVu fonts.
void write_font_textures(const std::string& data_dir);
// The English string files and "named_colours.xml".
void write_string_files(const std::string& data_dir);
// The mouse pointer strip "textures/cursors.bmp", the window title-bar picture in
// "textures/gamebuttons.dds", the window shadow "textures/alphaborder.dds" and the
// harvestable and enterable object lists.
void write_interface_pictures(const std::string& data_dir);
// The HUD frame's texture (hud_pictures.cpp).
void write_hud_picture(const std::string& data_dir);
// The pre-game screens' pictures "textures/login_back.dds", "textures/console.dds" and
// "textures/login_menu.dds".
void write_login_pictures(const std::string& data_dir);
// Draws the login window's icons into the gamebuttons picture (size x size, RGBA).
void draw_login_icons(std::vector<uint8_t>& rgba, int size);
// Draws the icon bar's pictures into the gamebuttons picture (size x size, RGBA), and writes
// "main_icon_window.xml" (icon_bar_pictures.cpp).
void draw_icon_bar_pictures(std::vector<uint8_t>& rgba, int size);
void write_icon_window_files(const std::string& data_dir);
// "languages/langsel.xml", the rules of every language and the German string files.
void write_language_files(const std::string& data_dir);
// "sound/sound_config.xml", its Ogg Vorbis samples, a music loop and its playlist.
void write_sounds(const std::string& data_dir);
// "extentions.xml": the bits of the graphics report (extension_bits.cpp).
void write_extension_bits(const std::string& data_dir);
// "mirrors.lst" without a mirror (update_set.cpp).
void write_mirror_list(const std::string& data_dir);
// The update demo's mirror folder: "updates197/files.lst" and the files it lists.
void write_update_set(const std::string& folder);

// Ground tile numbers of the maps: 1-230 ground, 0 and 231-254 water (0, 231 and 232 reflect).
enum ground_tile : int {
  TILE_GRASS = 1,
  TILE_DARK_GRASS = 2,
  TILE_DIRT = 3,
  TILE_STONE = 4,
  TILE_SAND = 5,
  TILE_MEADOW = 6,
  TILE_PAVING = 7,
  TILE_REFLECTING_WATER = 231,
  TILE_WATER = 240,
  TILE_NONE = 255,
};

struct ground_rgb {
  int r, g, b;
};
// Base colour of a tile's texture (black for tiles without one); map pictures use it too.
ground_rgb ground_tile_colour(int tile);
// "3dobjects/tile<n>.bmp" for every tile number the maps use.
void write_ground_tiles(const std::string& data_dir);
// The maps of "maps/", their pictures and the map lists "mapinfo.lst" and "continfo.lst".
void write_maps(const std::string& data_dir);
// The 3D objects of "3dobjects/" and their textures: tree, house, bag, portal, well, mine, arrow,
// the missing-object stand-in and a cube in every vertex layout.
void write_3d_objects(const std::string& data_dir);
// The demo house's chimney stack and window sills, in the house's own (x, y, z) before its
// turn: the demo map puts chimney smoke on the stack's top and a candle on one sill.
constexpr float HOUSE_CHIMNEY_TOP[3] = {-0.8f, 0.7f, 4.9f};
constexpr float HOUSE_CHIMNEY_HALF_WIDTH = 0.25f;
constexpr float HOUSE_SILLS[3][3] = {{2.45f, 0.0f, 1.05f}, {-2.45f, 0.0f, 1.05f}, {0.0f, 2.45f, 1.05f}};
// "textures/eye_candy.dds" (the particle atlas) and "textures/eye_candy_burn.dds".
void write_effect_textures(const std::string& data_dir);
// The part pictures and masks of the equipped humans, "textures/actors/human_<part>.dds", and
// the custom pictures of the demo world's players in "custom/player/<name>/".
void write_actor_textures(const std::string& data_dir);
// The custom-looks update's picture below folder: Mira's shirt with golden checks, in
// "custom/player/mira/" (actor_textures.cpp).
void write_custom_look_update(const std::string& folder);
// The region of the composed actor atlas that a part's picture fills (or, for a base skin or
// a mask, lies under).
const actor_atlas_region& atlas_region_of(int part);
// The map window's legend "maps/legend.dds" and the parchment "textures/paper1.dds".
void write_map_window_pictures(const std::string& data_dir);
// The minimap's compass ring "textures/compass.dds".
void write_compass(const std::string& data_dir);
// The book windows' textures, the books, their pictures and "knowledge.xml" (books.cpp).
void write_books(const std::string& data_dir);
// "languages/en/knowledge.lst" (knowledge_list.cpp).
void write_knowledge_list(const std::string& data_dir);
// The NPC portraits "textures/portraits1.dds", 16 faces (portraits.cpp).
void write_portraits(const std::string& data_dir);
// "languages/en/achievements.xml" and its two icon sheets "textures/achievements<n>.dds"
// (achievements.cpp).
void write_achievements(const std::string& data_dir);
// The cal3d actor models of "actors/": a humanoid and a four-legged creature.
void write_actor_models(const std::string& data_dir);
// The older particle systems' pictures "textures/particle<n>.dds" and the ".part" files of
// "particles/" (particle_files.cpp).
void write_particle_files(const std::string& data_dir);
// The 2D objects' atlases and ".2d" definitions of "2dobjects/" (objects2d.cpp).
void write_2d_objects(const std::string& data_dir);
// The sky definitions "skybox/skybox_defs.xml" and the sky's textures: two cloud layers of two
// textures each, the moons' map and the sun disc (sky.cpp).
void write_sky(const std::string& data_dir);
// The demo items' pictures "textures/items1.dds" and the three item information files.
void write_item_files(const std::string& data_dir);

// "weather.xml" and the weather's textures: snow and hail sprites and two lightning bolts
// (weather.cpp).
void write_weather(const std::string& data_dir);
// The water shader sources under "shaders/".
void write_water_shaders(const std::string& data_dir);
// The actor skinning programs "shaders/anim*.vert" (actor_programs.cpp).
void write_actor_programs(const std::string& data_dir);
// "mines.xml": the demo world's one mine type, "3dobjects/mine1.o3d" (mines.cpp).
void write_mines(const std::string& data_dir);

// The invasion window's sample map, monster and command lists under "invasion_lists/".
void write_invasion_lists(const std::string& data_dir);

// The English encyclopedia under "languages/en/Encyclopedia/" and its picture
// "textures/encyclopedia.dds" (encyclopedia_pages.cpp).
void write_encyclopedia(const std::string& data_dir);

// "spells.xml" and the sigil, spell and effect icons "textures/sigils.dds" (spell_files.cpp).
void write_spell_files(const std::string& data_dir);

}  // namespace demo

// make_demo_data <data folder>: fills the bundle's data folder. make_demo_data --update-set
// <folder>: writes the update demo's mirror folder.
#include <cstdio>
#include <cstring>
#include <exception>

#include "demo_data.h"

// Runs one of two jobs, chosen by the command line, through writers in the demo namespace that are
// given nothing but the folder path. Bad usage returns 2, an exception from a writer is printed to
// stderr and returns 1, and success returns 0. The first exception ends the run: later writers are
// not called, and nothing here removes what earlier ones wrote.
int main(int argc, char** argv) {
  // argc counts the program name too, so this form needs 3. Testing it first keeps strcmp from
  // reading an argument that was not given. Three arguments with another first word fall through
  // to the usage text.
  if (argc == 3 && strcmp(argv[1], "--update-set") == 0) {
    try {
      demo::write_update_set(argv[2]);
    } catch (const std::exception& e) {
      fprintf(stderr, "make_demo_data: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    fprintf(stderr, "usage: %s <data folder> | --update-set <mirror folder>\n", argv[0]);
    return 2;
  }
  try {
    demo::write_startup_files(argv[1]);
    demo::write_icon(argv[1]);
    demo::write_font_textures(argv[1]);
    demo::write_string_files(argv[1]);
    demo::write_language_files(argv[1]);
    demo::write_login_pictures(argv[1]);
    demo::write_interface_pictures(argv[1]);
    demo::write_hud_picture(argv[1]);
    demo::write_sounds(argv[1]);
    demo::write_ground_tiles(argv[1]);
    demo::write_maps(argv[1]);
    demo::write_3d_objects(argv[1]);
    demo::write_effect_textures(argv[1]);
    demo::write_actor_textures(argv[1]);
    demo::write_map_window_pictures(argv[1]);
    demo::write_actor_models(argv[1]);
    demo::write_particle_files(argv[1]);
    demo::write_2d_objects(argv[1]);
    demo::write_sky(argv[1]);
    demo::write_item_files(argv[1]);
    demo::write_weather(argv[1]);
    demo::write_icon_window_files(argv[1]);
    demo::write_extension_bits(argv[1]);
    demo::write_water_shaders(argv[1]);
    demo::write_invasion_lists(argv[1]);
    demo::write_mines(argv[1]);
    demo::write_mirror_list(argv[1]);
    demo::write_encyclopedia(argv[1]);
    demo::write_compass(argv[1]);
    demo::write_actor_programs(argv[1]);
    demo::write_portraits(argv[1]);
    demo::write_achievements(argv[1]);
    demo::write_spell_files(argv[1]);
    demo::write_knowledge_list(argv[1]);
    demo::write_user_menus(argv[1]);
    demo::write_books(argv[1]);
  } catch (const std::exception& e) {
    fprintf(stderr, "make_demo_data: %s\n", e.what());
    return 1;
  }
  return 0;
}

#include "config/translations.h"

#include <cstring>

#include "config/string_utils.h"

char language[LANGUAGE_SIZE] = "en";
char fataldataerror_str[120];
char file_write_error_str[20];
char net_str[40];
char timer_fail_str[40];
char notfound_str[100];
char datadir_location_str[75];
char config_location_str[75];
char reg_error_str[15];
char cant_open_file[30];

namespace {

struct loading_text {
  const char* key;
  const char* english;
  char text[75];
};

// The "loading_msg" texts that start-up shows in the loading window.
loading_text loading_texts[] = {
    {"init_opengl", "Initializing OpenGL extensions", ""},
    {"init_random", "Generating random seed", ""},
    {"load_ignores", "Loading ignores", ""},
    {"load_filters", "Loading filters", ""},
    {"load_lists", "Loading lists", ""},
    {"load_cursors", "Loading cursors", ""},
    {"bld_glow", "Building glow table", ""},
    {"init_lists", "Initializing lists", ""},
    {"init_actor_defs", "Initializing actor definitions", ""},
    {"load_map_tiles", "Loading map tiles", ""},
    {"init_lights", "Initializing lights", ""},
    {"init_logs", "Initializing logs", ""},
    {"read_config", "Reading configuration", ""},
    {"init_weather", "Initializing weather", ""},
    {"init_audio", "Initializing audio", ""},
    {"load_icons", "Loading icons", ""},
    {"load_textures", "Loading textures", ""},
    {"init_network", "Initializing network", ""},
    {"init_timers", "Initializing timers", ""},
    {"load_encyc", "Loading Encyclopedia files", ""},
    {"init_display", "Initializing display stuff", ""},
    {"prep_op_win", "Preparing opening window", ""},
};

}  // namespace

const char* loading_message(const char* key) {
  for (const auto& t : loading_texts)
    if (strcmp(t.key, key) == 0) return t.text;
  return key;
}

void init_localised_strings() {
  strcpy_capped(fataldataerror_str,
                "Fatal error while loading data files. Either set the data_dir correctly or run from the data "
                "directory.",
                sizeof(fataldataerror_str));
  strcpy_capped(file_write_error_str, "Can't write to file", sizeof(file_write_error_str));
  strcpy_capped(net_str, "Couldn't initialize net", sizeof(net_str));
  strcpy_capped(timer_fail_str, "Couldn't initialize the timer", sizeof(timer_fail_str));
  strcpy_capped(notfound_str, "The rules.xml file was not found. You will have to redownload your game.",
                sizeof(notfound_str));
  strcpy_capped(datadir_location_str, "The location of the data files in use is %s", sizeof(datadir_location_str));
  strcpy_capped(config_location_str, "Your personal settings and logs will be saved in %s",
                sizeof(config_location_str));
  strcpy_capped(reg_error_str, "Error", sizeof(reg_error_str));
  strcpy_capped(cant_open_file, "Can't open file", sizeof(cant_open_file));
  for (auto& t : loading_texts) strcpy_capped(t.text, t.english, sizeof(t.text));
}

void add_option_strings(const char* name, char* label_buffer, const char* label, char* description_buffer,
                        const char* description) {
  (void)name;  // the key under which a language's "options.xml" finds the pair
  strcpy_capped(label_buffer, label, 51);
  strcpy_capped(description_buffer, description, 251);
}

void load_translation_files() {}

void free_translations() {}

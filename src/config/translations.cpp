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
char nosdl_str[50];
char nohwstencil_str[150];
char depth_str[150];
char glmode_str[50];
char win_principal_str[30];
char window_size_adjusted_str[50];
char extfound_str[100];
char extnouse_str[100];
char extnotfound_str[100];
char fbosupportedfromat_str[150];
char fboattachmenterror_str[100];
char fbomissingattachmenterror_str[100];
char fboformatserror_str[100];
char fbodrawbuffererror_str[100];
char fboreadbuffererror_str[100];
char fbounsupportedfromaterror_str[100];
char fbounknownerror_str[100];
char caches_str[30];
char cachei_str[20];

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
  strcpy_capped(nosdl_str, "Couldn't initialize SDL", sizeof(nosdl_str));
  strcpy_capped(nohwstencil_str,
                "Couldn't find a hardware accelerated stencil buffer.\nShadows are not available.",
                sizeof(nohwstencil_str));
  strcpy_capped(depth_str,
                "Hint: Try a 32 BPP resolution (if you are under XWindows, set your screen display to 24 or 32 bpp).",
                sizeof(depth_str));
  strcpy_capped(glmode_str, "Couldn't set GL mode", sizeof(glmode_str));
  strcpy_capped(win_principal_str, "Orvane", sizeof(win_principal_str));
  strcpy_capped(window_size_adjusted_str, "Window size adjusted to %s", sizeof(window_size_adjusted_str));
  strcpy_capped(extfound_str, "%s extension found, using it.", sizeof(extfound_str));
  strcpy_capped(extnouse_str, "%s extension found, NOT using it...", sizeof(extnouse_str));
  strcpy_capped(extnotfound_str, "Couldn't find the %s extension, not using it...", sizeof(extnotfound_str));
  strcpy_capped(fbosupportedfromat_str, "Frame buffer format: %s, depth bits: %d, stencil bits: %d is supported",
                sizeof(fbosupportedfromat_str));
  strcpy_capped(fboattachmenterror_str, "Framebuffer: attachment error", sizeof(fboattachmenterror_str));
  strcpy_capped(fbomissingattachmenterror_str, "Framebuffer: missing attachment",
                sizeof(fbomissingattachmenterror_str));
  strcpy_capped(fboformatserror_str, "Framebuffer: formats error", sizeof(fboformatserror_str));
  strcpy_capped(fbodrawbuffererror_str, "Framebuffer: draw buffer error", sizeof(fbodrawbuffererror_str));
  strcpy_capped(fboreadbuffererror_str, "Framebuffer: read buffer error", sizeof(fboreadbuffererror_str));
  strcpy_capped(fbounsupportedfromaterror_str, "Framebuffer: unsupported format error",
                sizeof(fbounsupportedfromaterror_str));
  strcpy_capped(fbounknownerror_str, "Framebuffer: unkown error %d", sizeof(fbounknownerror_str));
  strcpy_capped(caches_str, "Cache size", sizeof(caches_str));
  strcpy_capped(cachei_str, "items", sizeof(cachei_str));
  for (auto& t : loading_texts) strcpy_capped(t.text, t.english, sizeof(t.text));
}

void add_option_strings(const char* name, char* label_buffer, const char* label, char* description_buffer,
                        const char* description) {
  (void)name;  // the key under which a language's "options.xml" finds the pair
  strcpy_capped(label_buffer, label, 51);
  strcpy_capped(description_buffer, description, 251);
}

void format_localised(char* out, size_t size, const char* format, const char* const* args, int n) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!format) return;
  size_t used = 0;
  int next = 0;
  auto put = [&](char c) {
    if (used + 1 < size) out[used++] = c;
  };
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      put('%');
      ++p;
    } else if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
      const char* arg = next < n && args[next] ? args[next] : "";
      ++next;
      for (; *arg; ++arg) put(*arg);
      ++p;
    } else {
      put(*p);
    }
  }
  out[used] = '\0';
}

void load_translation_files() {}

void free_translations() {}

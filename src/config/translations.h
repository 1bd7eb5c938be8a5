// Localised strings: every text the client shows that does not come from the server lives
// in a fixed-size buffer owned by the module that shows it. Each buffer gets its built-in
// English text at start-up and is later overwritten from the language's string files.
// Main thread only.
#pragma once

#include <cstddef>

// The `language` option: the language folder name under "languages/".
constexpr int LANGUAGE_SIZE = 10;
extern char language[LANGUAGE_SIZE];

// Texts read by start-up and the core modules.
extern char fataldataerror_str[120];
extern char file_write_error_str[20];
extern char net_str[40];
extern char timer_fail_str[40];
extern char notfound_str[100];
extern char datadir_location_str[75];
extern char config_location_str[75];

// Texts of the game window, the GL extension report, frame buffers and the cache report.
extern char nosdl_str[50];
extern char nohwstencil_str[150];
extern char depth_str[150];
extern char glmode_str[50];
extern char win_principal_str[30];
extern char window_size_adjusted_str[50];
extern char extfound_str[100];
extern char extnouse_str[100];
extern char extnotfound_str[100];
extern char fbosupportedfromat_str[150];
extern char fboattachmenterror_str[100];
extern char fbomissingattachmenterror_str[100];
extern char fboformatserror_str[100];
extern char fbodrawbuffererror_str[100];
extern char fboreadbuffererror_str[100];
extern char fbounsupportedfromaterror_str[100];
extern char fbounknownerror_str[100];
extern char caches_str[30];
extern char cachei_str[20];

// Fills a localised format that came from a language file: each "%s" or "%d" takes the
// next of the n pre-rendered argument texts (an empty text once they run out), "%%" gives
// one percent sign, and any other "%" is copied as it stands, so a translated format can
// never read arguments that are not there. Cut to size - 1 characters.
void format_localised(char* out, size_t size, const char* format, const char* const* args, int n);

// The loading-window progress texts, by key ("init_opengl", "load_ignores", ...).
const char* loading_message(const char* key);

// Texts of the options file messages.
extern char reg_error_str[15];
extern char cant_open_file[30];

// Registers the English label and description of one option under its long name, copying
// them into the option's own buffers (label: 51 bytes, description: 251 bytes); a language's
// string files later overwrite both in place.
void add_option_strings(const char* name, char* label_buffer, const char* label, char* description_buffer,
                        const char* description);

void init_localised_strings();
void load_translation_files();
void free_translations();

// Localised strings: every text the client shows that does not come from the server lives in
// a fixed-size buffer of the module that shows it. At start-up each buffer is registered under
// a group and a key and gets its built-in English text; later the string files of the chosen
// language ("languages/<language>/strings/*.xml") replace the texts they name, one string at
// a time, so whatever a translation lacks stays English. Modules read their buffers directly;
// only the "tooltips" group is kept as a table after loading. ISO-8859-1 in memory, UTF-8 in
// the files. Main thread only.
//
// Buffers of modules that are not built yet are defined here, grouped by string file (see
// translate_strings.inc); a module that grows up takes its buffers over.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "xml/xml_types.h"

// The `language` option: the language folder name under "languages/".
constexpr int LANGUAGE_SIZE = 10;
extern char language[LANGUAGE_SIZE];

// Kind 1 buffer: a name and a description (sigils, option labels).
struct name_desc_string {
  char name[51];   // at most 50 characters
  char desc[251];  // at most 250 characters
};
// Kind 2 buffer: a name and a short name (statistics).
struct name_short_string {
  char name[21];      // at most 20 characters
  char shortname[7];  // at most 6 characters
};
static_assert(sizeof(name_desc_string) == 302 && sizeof(name_short_string) == 28);

#define ORVANE_TEXT(file, group, key, buffer, size, english) extern char buffer[size];
#define ORVANE_NAME_DESC(file, group, key, buffer, name, desc) extern name_desc_string buffer;
#define ORVANE_NAME_SHORT(file, group, key, buffer, name, shortname) extern name_short_string buffer;
#include "config/translate_strings.inc"
#undef ORVANE_TEXT
#undef ORVANE_NAME_DESC
#undef ORVANE_NAME_SHORT

enum string_kind : int { STRING_KIND_TEXT = 0, STRING_KIND_NAME_DESC = 1, STRING_KIND_NAME_SHORT = 2 };

struct string_entry {
  char key[64];
  void* buffer;   // the owner's buffer, not owned here
  int max_chars;  // kind 0: buffer size - 1
};

struct string_group {
  char name[64];
  int count;
  std::vector<string_entry> entries;
};

// A set of zero-filled groups with the given names, or null for an unknown kind; the caller
// frees it with free_string_group_set.
string_group* new_string_group_set(int kind, std::initializer_list<const char*> group_names);
void free_string_group_set(string_group* set);

// Register one string and copy its English text into the buffer (cut to the buffer).
void add_text_string(string_group* group, const char* key, char* buffer, const char* english, int size);
void add_name_desc_string(string_group* group, const char* key, name_desc_string* buffer, const char* name,
                          const char* desc);
void add_name_short_string(string_group* group, const char* key, name_short_string* buffer, const char* name,
                           const char* shortname);
// An option's label and description, translatable under its long name in "options.xml".
// Valid between init_localised_strings and load_translation_files; outside that window the
// English text is still copied, it just cannot be translated.
void add_option_strings(const char* option_name, name_desc_string* buffer, const char* label,
                        const char* description);

// Replaces the texts of the set's groups named by the root's children (names in any case).
// Kind 0 texts that are printf formats keep their English text, with a warning, when the
// translation's conversions differ; texts are cut to their buffers, never inside a conversion.
void apply_string_groups(const xmlNode* root, string_group* set, int group_count, int kind);
// Applies a parsed string file ("errors.xml", "stats.xml", ...) to the registered groups.
void apply_translation_document(const char* file_name, xmlDoc* doc);

// Creates the groups and registers every built-in string with its English text.
void init_localised_strings();
// Reads the language's string files (English files as fallback), keeps "tooltips" and frees
// the groups.
void load_translation_files();
// A kept text, or "Unknown string".
const char* find_group_string(const char* group_name, const char* key);
void free_translations();

// The loading-window progress text of a "loading_msg" key; an unknown key gives the key.
const char* loading_message(const char* key);

// Fills a localised format that came from a language file: each "%s", "%d" or "%i" takes the
// next of the n pre-rendered argument texts (an empty text once they run out), "%%" gives
// one percent sign, and any other "%" is copied as it stands, so a translated format can
// never read arguments that are not there. Cut to size - 1 characters.
void format_localised(char* out, size_t size, const char* format, const char* const* args, int n);

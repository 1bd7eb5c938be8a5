/*
 * Binds XML string files to text buffers owned elsewhere. init_localised_strings builds the groups
 * in `sets` and registers each built-in buffer with its English text; add_option_strings may add
 * option labels after that; load_translation_files then parses the files, matches element names to
 * groups and keys, and writes converted, cut texts straight into the buffers. It ends by copying
 * the tooltips group into `kept_groups` and freeing `sets`, so another load needs
 * init_localised_strings first. Both tables are plain globals without a lock.
 */
#include "config/translations.h"

#include <libxml/parser.h>
#include <libxml/xmlstring.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "config/string_utils.h"
#include "engine/logging.h"
#include "xml/xmlhelper.h"

char language[LANGUAGE_SIZE] = "en";

// Here the list expands to the buffer definitions. The same list is expanded again for
// registration and for loading_message, which is why the three macros are undefined after each
// include.
#define ORVANE_TEXT(file, group, key, buffer, size, english) char buffer[size];
#define ORVANE_NAME_DESC(file, group, key, buffer, name, desc) name_desc_string buffer;
#define ORVANE_NAME_SHORT(file, group, key, buffer, name, shortname) name_short_string buffer;
#include "config/translate_strings.inc"
#undef ORVANE_TEXT
#undef ORVANE_NAME_DESC
#undef ORVANE_NAME_SHORT

namespace {

// One set per string file, alive from init_localised_strings until load_translation_files.
// "stats.xml" fills two sets of different kinds.
enum set_id { SET_CONSOLE, SET_ERRORS, SET_HELP, SET_OPTIONS, SET_SPELLS, SET_STATS_EXTRA, SET_STATS, SET_TITLES, SET_COUNT };

struct string_set {
  string_group* groups;
  int count;
  int kind;
};
// Zero-initialised, so the free_string_groups call that opens the first init_localised_strings
// only deletes null pointers.
string_set sets[SET_COUNT];

// Holds its own copies of the names and keys, which lets it outlive the groups. The texts are only
// pointed at, so a lookup shows whatever the buffer contains now, and the buffers must outlive
// this table.
struct kept_group {
  std::string name;
  std::vector<std::pair<std::string, const char*>> entries;  // key, text buffer
};
// The groups kept after loading for find_group_string.
std::vector<kept_group> kept_groups;

// The string files in reading order and the sets each fills, in order.
struct string_file {
  const char* name;
  set_id first, second;  // second == SET_COUNT: one set only
};
const string_file string_files[] = {
    {"console.xml", SET_CONSOLE, SET_COUNT},       {"errors.xml", SET_ERRORS, SET_COUNT},
    {"help.xml", SET_HELP, SET_COUNT},             {"options.xml", SET_OPTIONS, SET_COUNT},
    {"spells.xml", SET_SPELLS, SET_COUNT},         {"stats.xml", SET_STATS_EXTRA, SET_STATS},
    {"titles.xml", SET_TITLES, SET_COUNT},
};

// These names serve twice: registration looks groups up by them, and they are the element names
// expected under a file's root. A registration that names a group not listed here still gets its
// English text but no entry, so no file can translate it.
void create_string_groups() {
  auto make = [](set_id id, int kind, std::initializer_list<const char*> names) {
    sets[id] = {new_string_group_set(kind, names), static_cast<int>(names.size()), kind};
  };
  make(SET_CONSOLE, STRING_KIND_TEXT, {"filter", "ignore", "misc", "loading_msg", "cmd"});
  make(SET_ERRORS, STRING_KIND_TEXT, {"actors", "load", "misc", "particles", "snd", "video", "rules"});
  make(SET_HELP, STRING_KIND_TEXT, {"afk", "misc", "new", "tooltips", "buddy"});
  make(SET_OPTIONS, STRING_KIND_NAME_DESC, {"options"});
  make(SET_SPELLS, STRING_KIND_NAME_DESC, {"sigils"});
  make(SET_STATS_EXTRA, STRING_KIND_TEXT, {"extra"});
  make(SET_STATS, STRING_KIND_NAME_SHORT, {"base", "cross", "misc", "nexus", "skills"});
  make(SET_TITLES, STRING_KIND_TEXT, {"titles"});
}

// Resetting each set to null and count 0 makes a second call harmless and makes later find_group
// calls return null instead of a dangling pointer.
void free_string_groups() {
  for (auto& s : sets) {
    free_string_group_set(s.groups);
    s = {};
  }
}

// `file` is the bare word from the string list, without ".xml". For "stats" the kind decides:
// plain texts belong to the extra set, name pairs to the other. Any word not tested here ends in
// the titles set.
set_id set_of_file(const char* file, int kind) {
  if (strcmp(file, "console") == 0) return SET_CONSOLE;
  if (strcmp(file, "errors") == 0) return SET_ERRORS;
  if (strcmp(file, "help") == 0) return SET_HELP;
  if (strcmp(file, "spells") == 0) return SET_SPELLS;
  if (strcmp(file, "stats") == 0) return kind == STRING_KIND_TEXT ? SET_STATS_EXTRA : SET_STATS;
  return SET_TITLES;
}

// Searches one set because a name such as "misc" occurs in several. The match is case-sensitive,
// unlike the matching of XML elements, and the pointer is valid until free_string_groups.
string_group* find_group(set_id id, const char* name) {
  for (int i = 0; i < sets[id].count; ++i)
    if (strcmp(sets[id].groups[i].name, name) == 0) return &sets[id].groups[i];
  return nullptr;
}

void register_builtin_strings() {
#define ORVANE_TEXT(file, group, key, buffer, size, english) \
  add_text_string(find_group(set_of_file(#file, STRING_KIND_TEXT), group), key, buffer, english, size);
#define ORVANE_NAME_DESC(file, group, key, buffer, name, desc) \
  add_name_desc_string(find_group(set_of_file(#file, STRING_KIND_NAME_DESC), group), key, &buffer, name, desc);
#define ORVANE_NAME_SHORT(file, group, key, buffer, name, shortname) \
  add_name_short_string(find_group(set_of_file(#file, STRING_KIND_NAME_SHORT), group), key, &buffer, name, shortname);
#include "config/translate_strings.inc"
#undef ORVANE_TEXT
#undef ORVANE_NAME_DESC
#undef ORVANE_NAME_SHORT
}

// A null group is accepted and ignored: the add_ functions still copy the English text, and the
// string just has no entry. Keys are cut to 63 characters, and an XML element must match the cut
// form.
void add_entry(string_group* group, const char* key, void* buffer, int max_chars) {
  if (!group) return;
  string_entry entry{};
  strcpy_capped(entry.key, key, sizeof(entry.key));
  entry.buffer = buffer;
  entry.max_chars = max_chars;
  group->entries.push_back(entry);
  group->count = static_cast<int>(group->entries.size());
}

// ---- printf conversions -------------------------------------------------------------------

// One conversion of a printf format: where it starts and ends in the text, and the kind of
// argument(s) it takes.
struct conversion {
  size_t start, end;  // [start, end)
};

// Walks a format's conversions. The signature lists the argument kinds in order ("*" for a
// width or precision argument, then the length modifier and 'i', 'f', 's', 'p' or 'n');
// signed and unsigned integers count as one kind, since they take the same argument. A
// conversion that printf would not read the way a plain one is (positional, unknown or cut
// off at the end) gives '?', which matches nothing but the same malformation.
std::string format_signature(const std::string& text, std::vector<conversion>* spans = nullptr) {
  // Example: "%-5.2f of %ld%%" gives "f,li,". Flags, width and precision digits are dropped
  // because they take no argument, and the comma closes each conversion.
  std::string sig;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    size_t start = i++;
    // "%%" takes no argument and adds nothing to the signature, but its span is recorded so that
    // safe_cut cannot leave a lone percent sign.
    if (i < text.size() && text[i] == '%') {
      if (spans) spans->push_back({start, i + 1});
      ++i;
      continue;
    }
    auto digits = [&] {
      while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
    };
    bool bad = false;
    // Looks ahead over the digits for a '$', then rewinds, because the same digits may be a zero
    // flag and a width: "%05d" is read again as flag 0 and width 5. "%1$s" gives "?,".
    size_t digit_start = i;
    digits();
    if (i < text.size() && text[i] == '$') bad = true;  // positional arguments
    i = digit_start;
    while (i < text.size() && strchr("-+ #0'", text[i])) ++i;
    // A '*' takes an int argument of its own, so "%*d" gives "*i," and does not match "%d".
    if (i < text.size() && text[i] == '*') {
      sig += '*';
      ++i;
    } else {
      digits();
    }
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (i < text.size() && text[i] == '*') {
        sig += '*';
        ++i;
      } else {
        digits();
      }
    }
    // The length modifier stays in the signature because it changes the argument's type: "%d"
    // gives "i," but "%lld" gives "lli,".
    size_t length_start = i;
    while (i < text.size() && strchr("hlLqjzt", text[i])) ++i;
    std::string length = text.substr(length_start, i - length_start);
    // Stays '?' when the text ends here, as in "50%". "50% off" is less obvious: the blank is a
    // flag and 'o' is octal, so it counts as an integer conversion, just as printf would read it.
    char kind = '?';
    if (i < text.size()) {
      char c = text[i++];
      if (strchr("diouxXc", c))
        kind = 'i';
      else if (strchr("eEfFgGaA", c))
        kind = 'f';
      else if (c == 's')
        kind = 's';
      else if (c == 'p')
        kind = 'p';
      else if (c == 'n')
        kind = 'n';
    }
    if (bad) kind = '?';
    sig += length + kind + ',';
    if (spans) spans->push_back({start, i});
  }
  return sig;
}

// The longest prefix of at most max_chars characters that ends outside every conversion.
size_t safe_cut(const std::string& text, size_t max_chars) {
  if (text.size() <= max_chars) return text.size();
  std::vector<conversion> spans;
  format_signature(text, &spans);
  // "Level %d" with a limit of 7 would end between '%' and 'd'; the span is 6 to 8, so the cut
  // moves back to 6. A limit equal to a span's start needs no move.
  for (const auto& s : spans)
    if (s.start < max_chars && max_chars < s.end) return s.start;
  return max_chars;
}

// Only names the string in log lines; both pointers are borrowed from the group and its entry.
struct apply_context {
  const char* group;
  const char* key;
};

// The UTF-8 text of a file as ISO-8859-1, cut to max_chars (never inside a conversion).
std::string file_text(const apply_context& at, const xmlChar* utf8, int max_chars) {
  std::string text;
  if (!xml_utf8_to_latin1(utf8 ? reinterpret_cast<const char*>(utf8) : "", -1, text))
    LOG_WARNING("String %s/%s is not valid UTF-8: it is left empty", at.group, at.key);
  // The limit applies after conversion, when one byte is one character, so an accented letter that
  // takes two bytes in the file counts once.
  size_t cut = safe_cut(text, static_cast<size_t>(max_chars));
  if (cut < text.size()) {
    LOG_WARNING("String %s/%s is longer than %d characters: cut to %zu", at.group, at.key, max_chars, cut);
    text.resize(cut);
  }
  return text;
}

void store_text(const apply_context& at, const string_entry& entry, const xmlChar* utf8) {
  // The cut comes before the comparison below. A translation that loses a conversion to the cut
  // therefore counts as different, and the English text stays.
  std::string text = file_text(at, utf8, entry.max_chars);
  auto* buffer = static_cast<char*>(entry.buffer);
  // The buffer holds the English text (or an earlier translation that passed this check): a
  // text used as a printf format must take exactly the same arguments.
  if (format_signature(text) != format_signature(buffer)) {
    LOG_WARNING("String %s/%s: the translation's conversions differ from the English text's; keeping \"%s\"",
                at.group, at.key, buffer);
    return;
  }
  strcpy_capped(buffer, text.c_str(), static_cast<size_t>(entry.max_chars) + 1);
}

// field_size includes the NUL, so a 51-byte name keeps 50 characters. Unlike store_text, no
// conversions are compared here.
void store_field(const apply_context& at, char* field, size_t field_size, const xmlChar* utf8) {
  std::string text = file_text(at, utf8, static_cast<int>(field_size - 1));
  strcpy_capped(field, text.c_str(), field_size);
}

bool name_is(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Only the first child's content is read, so text after a nested element or a comment is ignored.
// The result may be null, which file_text takes as an empty text.
const xmlChar* first_child_text(const xmlNode* element) {
  return element->children ? element->children->content : nullptr;
}

// Fills the two fields of a kind 1 or 2 entry from the key element's "name" and
// "desc"/"shortname" children; a missing child leaves its field alone.
void store_pair(const apply_context& at, const xmlNode* key_element, const char* second_name, char* first,
                size_t first_size, char* second, size_t second_size) {
  for (const xmlNode* n = key_element->children; n; n = n->next) {
    // An empty element is skipped and so leaves its field as it was. If a child is repeated, the
    // last one wins.
    if (!n->children) continue;
    if (name_is(n, "name"))
      store_field(at, first, first_size, first_child_text(n));
    else if (name_is(n, second_name))
      store_field(at, second, second_size, first_child_text(n));
  }
}

void apply_group(const xmlNode* group_element, const string_group& group, int kind) {
  for (const xmlNode* item = group_element->children; item; item = item->next) {
    // An element without content keeps the current text instead of blanking it.
    if (item->type != XML_ELEMENT_NODE || !item->children) continue;
    for (const string_entry& entry : group.entries) {
      if (!name_is(item, entry.key)) continue;
      apply_context at{group.name, entry.key};
      // entry.buffer is untyped, so `kind` must be the one the entry was registered with; it alone
      // picks the struct the pointer is cast to.
      if (kind == STRING_KIND_TEXT) {
        store_text(at, entry, first_child_text(item));
      } else if (kind == STRING_KIND_NAME_DESC) {
        auto* b = static_cast<name_desc_string*>(entry.buffer);
        store_pair(at, item, "desc", b->name, sizeof(b->name), b->desc, sizeof(b->desc));
      } else {
        auto* b = static_cast<name_short_string*>(entry.buffer);
        store_pair(at, item, "shortname", b->name, sizeof(b->name), b->shortname, sizeof(b->shortname));
      }
      break;
    }
  }
}

// A language name becomes part of a path: only plain folder names are allowed.
bool language_is_plain(const char* name) {
  // An empty name is refused too. Dots and slashes fail the test below, so ".." cannot lead out of
  // the languages folder.
  if (!name[0]) return false;
  for (const char* p = name; *p; ++p)
    if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
  return true;
}

xmlDoc* read_string_file(const char* path) {
  // XML_PARSE_NONET keeps libxml2 from fetching anything over the network. The caller frees the
  // returned document.
  xmlDoc* doc = xmlReadFile(path, nullptr, XML_PARSE_NONET);
  if (doc && !xmlDocGetRootElement(doc)) {
    LOG_ERROR("Fatal: couldn't find root element in %s\n", path);
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return doc;
}

xmlDoc* open_translation_file(const char* file_name) {
  const char* lang = language;
  if (!language_is_plain(lang)) {
    LOG_ERROR("Language \"%s\" is not a plain folder name: using English strings", lang);
    lang = "en";
  }
  char path[120];
  xmlDoc* doc = nullptr;
  // snprintf_capped returns the full size, 120, when the path was cut, so the comparison rejects a
  // truncated path. The English fallback works per file: a language that lacks only spells.xml
  // still supplies the others.
  if (snprintf_capped(path, sizeof(path), "languages/%s/strings/%s", lang, file_name) < static_cast<int>(sizeof(path)))
    doc = read_string_file(path);
  if (!doc && snprintf_capped(path, sizeof(path), "languages/en/strings/%s", file_name) < static_cast<int>(sizeof(path)))
    doc = read_string_file(path);
  if (!doc) LOG_ERROR("Could not read %s\n", file_name);
  return doc;
}

void keep_group(const string_group& group) {
  kept_group kept{group.name, {}};
  for (const auto& e : group.entries) kept.entries.emplace_back(e.key, static_cast<const char*>(e.buffer));
  kept_groups.push_back(std::move(kept));
}

}  // namespace

// The kind is checked but not stored in the set; the caller has to remember it and pass the same
// one to apply_string_groups.
string_group* new_string_group_set(int kind, std::initializer_list<const char*> group_names) {
  if (kind != STRING_KIND_TEXT && kind != STRING_KIND_NAME_DESC && kind != STRING_KIND_NAME_SHORT) return nullptr;
  auto* set = new string_group[group_names.size()]();
  size_t i = 0;
  for (const char* name : group_names) strcpy_capped(set[i++].name, name, sizeof(set[0].name));
  return set;
}

// Frees the groups and their entries, not the text buffers the entries point to. Null is fine.
void free_string_group_set(string_group* set) { delete[] set; }

void add_text_string(string_group* group, const char* key, char* buffer, const char* english, int size) {
  // The last byte is for the NUL, so a size of 2 is the least that leaves room for one character.
  ORVANE_ASSERT(size >= 2);
  add_entry(group, key, buffer, size - 1);
  strcpy_capped(buffer, english, static_cast<size_t>(size));
}

void add_name_desc_string(string_group* group, const char* key, name_desc_string* buffer, const char* name,
                          const char* desc) {
  // max_chars is 0 because pair entries do not use it: apply_group takes the limits from the sizes
  // of the struct's fields.
  add_entry(group, key, buffer, 0);
  snprintf_capped(buffer->name, sizeof(buffer->name), "%s", name);
  snprintf_capped(buffer->desc, sizeof(buffer->desc), "%s", desc);
}

void add_name_short_string(string_group* group, const char* key, name_short_string* buffer, const char* name,
                           const char* shortname) {
  add_entry(group, key, buffer, 0);
  strcpy_capped(buffer->name, name, sizeof(buffer->name));
  strcpy_capped(buffer->shortname, shortname, sizeof(buffer->shortname));
}

void add_option_strings(const char* option_name, name_desc_string* buffer, const char* label,
                        const char* description) {
  // The options set has a single group, so its array pointer is that group. Outside the loading
  // window it is null, which add_entry ignores.
  add_name_desc_string(sets[SET_OPTIONS].groups, option_name, buffer, label, description);
}

void apply_string_groups(const xmlNode* root, string_group* set, int group_count, int kind) {
  if (!root || !set) return;
  for (const xmlNode* child = root->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    for (int i = 0; i < group_count; ++i) {
      if (name_is(child, set[i].name)) {
        apply_group(child, set[i], kind);
        break;
      }
    }
  }
}

void apply_translation_document(const char* file_name, xmlDoc* doc) {
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root) return;
  for (const auto& f : string_files) {
    if (strcmp(f.name, file_name) != 0) continue;
    // Both sets of "stats.xml" are matched against the same root, each picking out its own group
    // names. The document still belongs to the caller.
    for (set_id id : {f.first, f.second}) {
      if (id == SET_COUNT) continue;
      apply_string_groups(root, sets[id].groups, sets[id].count, sets[id].kind);
    }
  }
}

// Calling this again starts over: new groups are built and the built-in buffers return to English.
// Option labels have to be registered anew, since their entries go with the old groups.
void init_localised_strings() {
  free_string_groups();
  create_string_groups();
  register_builtin_strings();
}

void load_translation_files() {
  for (const auto& f : string_files) {
    xmlDoc* doc = open_translation_file(f.name);
    if (!doc) continue;
    apply_translation_document(f.name, doc);
    xmlFreeDoc(doc);
  }
  // The order matters: the old table is cleared first so that tooltips are not listed twice, and
  // the group is copied before free_string_groups destroys it.
  free_translations();
  if (const string_group* tooltips = find_group(SET_HELP, "tooltips")) keep_group(*tooltips);
  free_string_groups();
}

// Both names are matched case-sensitively. The result points into the live buffer, so the caller
// must not free it.
const char* find_group_string(const char* group_name, const char* key) {
  if (!group_name || !key) return "Unknown string";
  for (const auto& g : kept_groups) {
    if (g.name != group_name) continue;
    for (const auto& [k, text] : g.entries)
      if (k == key) return text;
  }
  return "Unknown string";
}

void free_translations() { kept_groups.clear(); }

// Compares against the compiled-in list, not `sets`, so it keeps working after the groups are
// freed. The macro parameter is called key_word because `key` would replace the function's own
// argument. An unknown key returns the caller's pointer.
const char* loading_message(const char* key) {
#define ORVANE_TEXT(file, group, key_word, buffer, size, english) \
  if (strcmp(group, "loading_msg") == 0 && strcmp(key, key_word) == 0) return buffer;
#define ORVANE_NAME_DESC(file, group, key, buffer, name, desc)
#define ORVANE_NAME_SHORT(file, group, key, buffer, name, shortname)
#include "config/translate_strings.inc"
#undef ORVANE_TEXT
#undef ORVANE_NAME_DESC
#undef ORVANE_NAME_SHORT
  return key;
}

void format_localised(char* out, size_t size, const char* format, const char* const* args, int n) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!format) return;
  size_t used = 0;
  int next = 0;
  // Drops characters once size - 1 are stored, which leaves room for the final NUL: a size of 4
  // keeps 3.
  auto put = [&](char c) {
    if (used + 1 < size) out[used++] = c;
  };
  for (const char* p = format; *p; ++p) {
    // Reading p[1] is fine at the end of the text, where it is the NUL; a trailing '%' then
    // matches neither test and is copied.
    if (p[0] == '%' && p[1] == '%') {
      put('%');
      ++p;
    } else if (p[0] == '%' && (p[1] == 's' || p[1] == 'd' || p[1] == 'i')) {
      // "%s has %d" with the single argument "Bo" gives "Bo has ". Only the character right after
      // '%' is looked at, so "%5d" is copied unchanged and uses up no argument.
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

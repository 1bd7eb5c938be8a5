/*
 * Keeps a table of item names read from text and answers queries by unique id and image id. The
 * first query loads the files, names first, because the two completing files only fill in
 * equipment kinds and knowledge ids on records that already exist. A query scans the records in
 * file order and takes the first match. The last find and the last count are remembered, so
 * reading more text has to forget both. Loading is tried once until cleanup_item_info resets the
 * table.
 */
#include "items/item_info.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "windows/knowledge.h"

namespace {

constexpr const char* ITEM_INFO_FILE = "item_info.txt";
constexpr const char* ITEM_EXTRA_INFO_FILE = "item_extra_info.txt";
constexpr const char* ITEM_KNOWLEDGE_INFO_FILE = "item_knowledge_info.txt";
// The format version the first line of the two completing files must hold.
constexpr long ITEM_FILE_VERSION = 1;
// Unique ids are 16 bits on the wire; a file may write them signed or unsigned.
constexpr long LOWEST_UNIQUE_ID = -32768;
constexpr long HIGHEST_UNIQUE_ID = 65535;

struct item_info_record {
  int16_t unique_id;
  int image_id;
  int third;  // read and kept; nothing uses it
  std::string description;
  int equipment_kind;  // item_equipment_kind
  int knowledge_id;    // ITEM_INFO_NO_KNOWLEDGE for none
};

// A query and what it found.
struct query_key {
  int16_t unique_id;
  int image_id;
  bool operator==(const query_key&) const = default;
};

// The whole table, freed by cleanup_item_info (shutdown).
struct item_info_table {
  std::vector<item_info_record> records;  // in file order
  bool loaded = false;                    // loading was tried
  bool notices_shown = false;             // make_item_info_available told the player
  bool found_valid = false;               // the last find is kept below
  query_key found_key{};
  int found_index = -1;                   // -1: nothing matched
  bool count_valid = false;               // the last count is kept below
  query_key count_key{};
  int count_result = 0;
  std::string description;                // what get_item_description returned last
};
item_info_table table;

// A -1 in the query stands for "any", and the unique id is tested first: {-1, 27} matches by image
// alone, {300, -1} by unique id alone, and {-1, -1} only records whose image id is itself -1. Ids
// are cut to 16 bits before they get here, so a query for 65535 also arrives as -1.
bool record_matches(const item_info_record& record, query_key q) {
  if (q.unique_id == -1) return record.image_id == q.image_id;
  return record.unique_id == q.unique_id && (q.image_id == -1 || record.image_id == q.image_id);
}

int find_first(query_key q) {
  for (size_t n = 0; n < table.records.size(); ++n)
    if (record_matches(table.records[n], q)) return static_cast<int>(n);
  return -1;
}

// ---- reading ----

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number filling the whole field (blanks around it allowed) within [low, high].
bool parse_number(std::string_view field, long low, long high, long* out) {
  const std::string text(trimmed(field));
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long value = strtol(text.c_str(), &end, 10);
  // The end test rejects text such as "12x". The errno test matters where long has 32 bits: an
  // overflow is clamped to a value that would still pass the range check.
  if (errno != 0 || end != text.c_str() + text.size() || value < low || value > high) return false;
  *out = value;
  return true;
}

bool parse_int(std::string_view field, long* out) { return parse_number(field, INT32_MIN, INT32_MAX, out); }

// Folds both spellings of an id into one signed value: "40000" and "-25536" both give -25536, and
// "65535" gives -1.
bool parse_unique_id(std::string_view field, int16_t* out) {
  long value = 0;
  if (!parse_number(field, LOWEST_UNIQUE_ID, HIGHEST_UNIQUE_ID, &value)) return false;
  *out = static_cast<int16_t>(static_cast<uint16_t>(value));
  return true;
}

// Calls each(line) for every line of the text, without its line feed. A NUL ends its line:
// names are C texts everywhere they go, so a description after a NUL would be kept yet show
// as nothing.
template <typename Each>
void for_each_line(const char* text, size_t size, Each each) {
  std::string_view rest(text ? text : "", text ? size : 0);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    each(line.substr(0, line.find('\0')));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

// N bars give N + 1 fields, empty ones included, so an empty line is one empty field. The views
// point into the caller's text and must not outlive it.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t bar = line.find('|');
    fields.push_back(line.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    line.remove_prefix(bar + 1);
  }
}

// The shared frame of the completing files: the version line, then the fields of every line
// that is not a comment.
template <typename LineReader>
void read_versioned_file(const char* text, size_t size, const char* file_name, LineReader read_line) {
  bool first = true;
  bool refused = false;
  for_each_line(text, size, [&](std::string_view line) {
    if (refused) return;
    // The very first line has to be the version; even a comment or blank line before it gets the
    // file refused.
    if (first) {
      first = false;
      long version = 0;
      if (!parse_int(line, &version) || version != ITEM_FILE_VERSION) {
        // What a number-like first line says, so the log shows the version met.
        const std::string shown(trimmed(line));
        LOG_ERROR("invalid version number [%d] for [%s]\n", atoi(shown.c_str()), file_name);
        refused = true;
      }
      return;
    }
    // Only a # in the first column marks a comment. Blank lines pass on and are dropped by the
    // readers' field counts.
    if (!line.empty() && line.front() == '#') return;
    read_line(split_fields(line));
  });
  // A file without its version line is refused too, with the same line.
  if (first) LOG_ERROR("invalid version number [%d] for [%s]\n", 0, file_name);
}

// The result is the name's position plus 1 (HEAD 1, CLOAK 9), so the list must keep the order of
// item_equipment_kind. Case and surrounding blanks are ignored; an unknown name gives -1.
int kind_from_name(std::string_view name) {
  static const char* const names[] = {"HEAD",      "BODY",      "LEGS",       "FEET", "NECK",
                                      "RIGHT_HAND", "LEFT_HAND", "BOTH_HANDS", "CLOAK"};
  std::string upper(trimmed(name));
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  for (int n = 0; n < static_cast<int>(sizeof(names) / sizeof(names[0])); ++n)
    if (upper == names[n]) return n + 1;
  return -1;
}

// The fields are unique id, image id, kind and description, the last used only in the error
// message. Either id may be -1 for "any", and only the first matching record is completed. An
// unknown kind name leaves that record as it was.
void read_extra_line(const std::vector<std::string_view>& fields) {
  if (fields.size() != 4) return;
  int16_t unique_id = 0;
  long image_id = 0;
  if (!parse_unique_id(fields[0], &unique_id) || !parse_int(fields[1], &image_id)) return;
  const int index = find_first({unique_id, static_cast<int>(image_id)});
  if (index < 0) {
    const std::string kind(fields[2]), description(trimmed(fields[3]));
    LOG_ERROR("Unmatched item id=%d imageid=%d type=[%s] description=[%s]\n", static_cast<uint16_t>(unique_id),
              static_cast<int>(image_id), kind.c_str(), description.c_str());
    return;
  }
  const int kind = kind_from_name(fields[2]);
  if (kind > 0) table.records[static_cast<size_t>(index)].equipment_kind = kind;
}

// Here the knowledge id comes first. Unique ids are compared directly, so 65535 finds only a
// record stored as -1 instead of acting as "any". Only the first record with the id is changed;
// later duplicates keep their value, and a line without a match is dropped silently.
void read_knowledge_line(const std::vector<std::string_view>& fields) {
  if (fields.size() != 3) return;
  long knowledge_id = 0, unique_id = 0;
  if (!parse_int(fields[0], &knowledge_id) || !parse_int(fields[1], &unique_id)) return;
  if (unique_id < 0 || unique_id > HIGHEST_UNIQUE_ID) return;
  const int16_t wanted = static_cast<int16_t>(static_cast<uint16_t>(unique_id));
  for (item_info_record& record : table.records) {
    if (record.unique_id != wanted) continue;
    record.knowledge_id = static_cast<int>(knowledge_id);
    return;
  }
}

bool read_data_file(const char* name, std::string* out) {
  FILE* file = fopen_data_file(name, "rb");
  if (!file) return false;
  const int read = read_stream_whole(file, out);
  fclose(file);
  if (read < 0) LOG_ERROR("%s: read short", name);
  return true;
}

void load_item_info() {
  if (table.loaded) return;
  // Set before anything is opened, so a missing file is not looked for again on each query.
  table.loaded = true;
  std::string text;
  if (!read_data_file(ITEM_INFO_FILE, &text)) return;
  read_item_info_text(text.data(), text.size());
  // The completing files only make sense over the names.
  if (read_data_file(ITEM_EXTRA_INFO_FILE, &text))
    read_item_extra_info_text(text.data(), text.size(), ITEM_EXTRA_INFO_FILE);
  if (read_data_file(ITEM_KNOWLEDGE_INFO_FILE, &text))
    read_item_knowledge_info_text(text.data(), text.size(), ITEM_KNOWLEDGE_INFO_FILE);
}

// The first match of a query, through the one-entry cache; null when nothing matches.
const item_info_record* find_record(int unique_id, int image_id) {
  load_item_info();
  // Cut to 16 bits like the stored ids, so a query for 40000 finds the record kept as -25536.
  const query_key q{static_cast<int16_t>(unique_id), image_id};
  if (!table.found_valid || !(table.found_key == q)) {
    table.found_key = q;
    table.found_index = find_first(q);
    table.found_valid = true;
  }
  return table.found_index < 0 ? nullptr : &table.records[static_cast<size_t>(table.found_index)];
}

}  // namespace

// Appends without clearing, so reading the same text twice adds its records twice. Marking the
// table loaded keeps later queries from reading the files on top of this text.
void read_item_info_text(const char* text, size_t size) {
  table.loaded = true;
  forget_item_info_queries();
  for_each_line(text, size, [](std::string_view line) {
    const std::vector<std::string_view> fields = split_fields(line);
    // A bar inside the description makes a fifth field and so drops the whole line.
    if (fields.size() != 4) return;
    item_info_record record{0, 0, 0, std::string(trimmed(fields[3])), ITEM_KIND_NONE, ITEM_INFO_NO_KNOWLEDGE};
    long image_id = 0, third = 0;
    if (!parse_unique_id(fields[0], &record.unique_id) || !parse_int(fields[1], &image_id) ||
        !parse_int(fields[2], &third) || record.description.empty())
      return;
    record.image_id = static_cast<int>(image_id);
    record.third = static_cast<int>(third);
    table.records.push_back(std::move(record));
  });
}

// Completes records already present, so the names have to be read first; otherwise each
// well-formed line is logged as unmatched.
void read_item_extra_info_text(const char* text, size_t size, const char* file_name) {
  table.loaded = true;
  forget_item_info_queries();
  read_versioned_file(text, size, file_name, read_extra_line);
}

void read_item_knowledge_info_text(const char* text, size_t size, const char* file_name) {
  table.loaded = true;
  forget_item_info_queries();
  read_versioned_file(text, size, file_name, read_knowledge_line);
}

int item_info_available() {
  load_item_info();
  return table.records.empty() ? 0 : 1;
}

// Uses its own remembered entry, so finding and counting in turn do not push each other out.
int count_item_info_matches(int unique_id, int image_id) {
  load_item_info();
  const query_key q{static_cast<int16_t>(unique_id), image_id};
  if (table.count_valid && table.count_key == q) return table.count_result;
  int count = 0;
  for (const item_info_record& record : table.records)
    if (record_matches(record, q)) ++count;
  table.count_key = q;
  table.count_result = count;
  table.count_valid = true;
  return count;
}

// The text is rebuilt in one shared string, so the pointer holds only until the next call that
// finds a record. The book state is asked for on each call rather than stored with the record.
const char* get_item_description(int unique_id, int image_id) {
  const item_info_record* record = find_record(unique_id, image_id);
  if (!record) return "";
  table.description = record->description;
  if (record->knowledge_id < ITEM_INFO_NO_KNOWLEDGE) table.description += book_read_state(record->knowledge_id);
  return table.description.c_str();
}

// Points into the record itself, without the book state. It survives further queries, but not the
// adding of records or cleanup.
const char* get_item_name(int unique_id, int image_id) {
  const item_info_record* record = find_record(unique_id, image_id);
  return record ? record->description.c_str() : "";
}

int get_item_equipment_kind(int unique_id, int image_id) {
  const item_info_record* record = find_record(unique_id, image_id);
  return record ? record->equipment_kind : ITEM_KIND_NONE;
}

// A flag of 1 means "does not match": an empty or null search sets the flags to 0, and an item
// without a record gets 1 under any other search. With no records loaded the flags are left
// untouched.
void mark_items_not_matching(int* flags, const item_id_pair* items, int count, const char* search) {
  load_item_info();
  if (table.records.empty() || !flags || !items) return;
  const size_t search_length = search ? strlen(search) : 0;
  for (int n = 0; n < count; ++n) {
    if (search_length == 0) {
      flags[n] = 0;
      continue;
    }
    flags[n] = 1;
    const item_info_record* record = find_record(items[n].unique_id, items[n].image_id);
    if (record && find_substring_nocase(record->description.c_str(), record->description.size(), search, search_length))
      flags[n] = 0;
  }
}

void make_item_info_available() {
  load_item_info();
  if (table.notices_shown) return;
  table.notices_shown = true;
  if (table.records.empty()) {
    char line[256];
    snprintf_capped(line, sizeof(line), "%s: %s", item_info_load_failed_str, ITEM_INFO_FILE);
    add_coloured_text_line(0, CHAT_SERVER, line, -1);
  }
  if (!item_uid_enabled) add_coloured_text_line(0, CHAT_SERVER, item_uid_help_str, -1);
}

// Clearing the two flags is enough, since the old keys and results are not used without them. This
// is needed before records are added: a remembered miss or count could otherwise hide a new match.
void forget_item_info_queries() {
  table.found_valid = false;
  table.count_valid = false;
}

// Assigning a fresh table also clears the loaded mark, so the next query reads the files again.
// Texts handed out by get_item_name and get_item_description are no longer valid afterwards.
void cleanup_item_info() { table = item_info_table{}; }

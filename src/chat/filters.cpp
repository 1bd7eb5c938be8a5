// Word filters, the capitals filter and the storage listing; see the header.
#include "chat/filters.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chat/ignores.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"

int emote_filter = 1;
int summoning_filter = 0;
int mixed_message_filter = 0;
int use_global_filters = 1;
int caps_filter = 1;

namespace {

constexpr const char* LOCAL_FILTERS_FILE = "local_filters.txt";
constexpr const char* GLOBAL_FILTERS_FILE = "global_filters.txt";
constexpr const char* DEFAULT_REPLACEMENT = "smeg";
constexpr const char* STORAGE_HEADER = "Items you have in your storage:";
constexpr int STORAGE_HEADER_LENGTH = 31;
constexpr int STORAGE_FILTER_SIZE = 128;  // 127 characters
constexpr const char* NO_STORAGE_MATCH = "<none>";
constexpr int MESSAGE_COLOUR_OK = 3;
constexpr int MESSAGE_COLOUR_REFUSED = 0;
constexpr int LIST_COLOUR = 6;
constexpr int SERVER_CHANNEL = 3;

// Per run: filled at start-up, changed by the filter commands. Every word of every chat line
// is looked up, so the walks stop at filter_end, one past the highest entry in use, rather
// than at the table's end.
word_filter filters[MAX_FILTERS];
int filter_count = 0;
int filter_end = 0;

// Per connection: the last storage listing and whether one arrived; the filter is used by the
// next listing shown.
char storage_listing[STORAGE_LISTING_SIZE];
int storage_listing_length = 0;
bool storage_listing_received = false;
char storage_filter[STORAGE_FILTER_SIZE] = "";

// The C library's letter class and case folding, as strncasecmp folds, read once into tables:
// every byte of every chat line is asked, and the library's calls cost more than the lookups.
struct byte_classes {
  bool letter[256];
  unsigned char folded[256];
  byte_classes() {
    for (int b = 0; b < 256; ++b) {
      letter[b] = isalpha(b) != 0;
      folded[b] = static_cast<unsigned char>(tolower(b));
    }
  }
};
const byte_classes& classes() {
  static const byte_classes table;
  return table;
}

bool is_letter(char c) { return classes().letter[static_cast<unsigned char>(c)]; }
unsigned char fold(char c) { return classes().folded[static_cast<unsigned char>(c)]; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool entry_counts(const word_filter& f) { return f.word_length > 0 && (f.local || use_global_filters); }

// Splits a filter line into its word (blanks around it cut) and replacement (blanks after "="
// skipped; "smeg" without "="). False when the line holds no word.
bool parse_filter_line(const char* line, word_filter* out) {
  *out = word_filter{};
  while (is_blank(*line)) ++line;
  const char* equals = strchr(line, '=');
  size_t word_length = equals ? static_cast<size_t>(equals - line) : strlen(line);
  while (word_length > 0 && is_blank(line[word_length - 1])) --word_length;
  if (word_length == 0) return false;
  strncpy_capped(out->word, line, sizeof(out->word), word_length);
  out->word_length = static_cast<int>(strlen(out->word));
  if (equals) {
    const char* replacement = equals + 1;
    while (is_blank(*replacement)) ++replacement;
    strcpy_capped(out->replacement, replacement, sizeof(out->replacement));
  } else {
    strcpy_capped(out->replacement, DEFAULT_REPLACEMENT, sizeof(out->replacement));
  }
  out->replacement_length = static_cast<int>(strlen(out->replacement));
  const bool leading = out->word[0] == '*';
  const bool trailing = out->word_length > 1 && out->word[out->word_length - 1] == '*';
  out->wildcard = leading ? (trailing ? FILTER_WORD_PART : FILTER_WORD_END) : (trailing ? FILTER_WORD_START : FILTER_WHOLE_WORD);
  return true;
}

void log_save_failure() { LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, LOCAL_FILTERS_FILE, strerror(errno)); }

std::string filter_file_line(const word_filter& f) { return std::string(f.word) + " = " + f.replacement + "\n"; }

void append_local_filter(const word_filter& f) {
  char path[PATH_BUFFER_SIZE];
  const std::string line = filter_file_line(f);
  if (!config_dir_save_path(LOCAL_FILTERS_FILE, path) || append_user_file(path, line.data(), line.size()) != 0)
    log_save_failure();
}

void rewrite_local_filters() {
  char path[PATH_BUFFER_SIZE];
  std::string content;
  for (const word_filter& f : filters)
    if (f.word_length > 0 && f.local) content += filter_file_line(f);
  if (!config_dir_save_path(LOCAL_FILTERS_FILE, path) || save_user_file(path, content.data(), content.size()) != 0)
    log_save_failure();
}

int letter_run(const char* text, int length) {
  int n = 0;
  while (n < length && is_letter(text[n])) ++n;
  return n;
}

// One bit for each folded byte value modulo 32: a part between stars can only occur in a
// word that holds a byte for each of its bits.
uint32_t letter_bits(const char* text, int length) {
  uint32_t bits = 0;
  for (int i = 0; i < length; ++i) bits |= 1u << (fold(text[i]) & 31);
  return bits;
}

// The word the filters are asked about: its letters (run) and their keys.
struct filter_word {
  const char* text;
  int length;  // of the text from the word on
  int run;     // letters of the word
  unsigned char first;
  unsigned char last;
  uint32_t letters;
};

filter_word word_at(const char* text, int length) {
  const int run = letter_run(text, length);
  return {text, length, run, fold(text[0]), static_cast<unsigned char>(run > 0 ? fold(text[run - 1]) : 0),
          letter_bits(text, run)};
}

// Per run, beside each entry, small enough for the walk over every word: whether it counts,
// and what decides most words before the entry's own comparison. The whole word and the start
// compare their first letter first, the end its last letter, and the part between stars needs
// its letters in the word.
struct filter_key {
  unsigned char used;      // the entry holds a filter
  unsigned char local;     // as the entry's
  unsigned char wildcard;  // as the entry's
  unsigned char letter;    // folded; the first letter, or the last one for FILTER_WORD_END
  uint32_t letters;        // letter_bits of the part between the stars (FILTER_WORD_PART)
};
filter_key filter_keys[MAX_FILTERS];

// While every entry in use lies among the first 64 (as the lists players keep do), the
// entries a word can match are found by its letters at once, as bits in table order: those
// starting with its first letter, those ending with its last, and those with stars on both
// sides.
constexpr int LETTER_INDEXED_FILTERS = 64;
uint64_t entries_by_first[256];
uint64_t entries_by_last[256];
uint64_t part_entries = 0;

void set_filter_key(int index) {
  const word_filter& f = filters[index];
  filter_key& key = filter_keys[index];
  key = filter_key{};
  if (index < LETTER_INDEXED_FILTERS) {
    const uint64_t bit = uint64_t{1} << index;
    for (uint64_t* mask : {entries_by_first + 0, entries_by_last + 0})
      for (int b = 0; b < 256; ++b) mask[b] &= ~bit;
    part_entries &= ~bit;
  }
  if (f.word_length <= 0) return;
  key.used = 1;
  key.local = f.local;
  key.wildcard = f.wildcard;
  key.letter = fold(f.wildcard == FILTER_WORD_END ? f.word[f.word_length - 1] : f.word[0]);
  key.letters = f.wildcard == FILTER_WORD_PART && f.word_length > 2 ? letter_bits(f.word + 1, f.word_length - 2) : 0;
  if (index < LETTER_INDEXED_FILTERS) {
    const uint64_t bit = uint64_t{1} << index;
    if (f.wildcard == FILTER_WORD_PART)
      part_entries |= bit;
    else
      (f.wildcard == FILTER_WORD_END ? entries_by_last : entries_by_first)[key.letter] |= bit;
  }
}

// The key's part of entry_matches: false when the entry cannot match the word.
bool key_admits(const filter_key& key, const filter_word& w) {
  if (!key.used || !(key.local || use_global_filters)) return false;
  switch (key.wildcard) {
    case FILTER_WHOLE_WORD:
    case FILTER_WORD_START:
      return key.letter == w.first;
    case FILTER_WORD_END:
      return w.run > 0 && key.letter == w.last;
    case FILTER_WORD_PART:
      return (key.letters & ~w.letters) == 0;
    default:
      return true;
  }
}

bool entry_matches(const word_filter& f, const filter_word& w) {
  const int n = f.word_length;
  const char* text = w.text;
  const int run = w.run;
  switch (f.wildcard) {
    case FILTER_WHOLE_WORD:
      return n <= w.length && strncasecmp(text, f.word, static_cast<size_t>(n)) == 0 &&
             (n == w.length || !is_letter(text[n]));
    case FILTER_WORD_END:
      return n >= 2 && run >= n - 1 && strncasecmp(text + run - (n - 1), f.word + 1, static_cast<size_t>(n - 1)) == 0;
    case FILTER_WORD_START:
      return n - 1 <= w.length && strncasecmp(text, f.word, static_cast<size_t>(n - 1)) == 0;
    case FILTER_WORD_PART:
      // "**" has nothing between its stars; it would otherwise replace every word.
      if (n <= 2) return false;
      for (int i = 0; i + n - 2 <= run; ++i)
        if (fold(text[i]) == fold(f.word[1]) && strncasecmp(text + i, f.word + 1, static_cast<size_t>(n - 2)) == 0)
          return true;
      return false;
    default:
      return false;
  }
}

int match_word(const filter_word& w) {
  if (filter_end <= LETTER_INDEXED_FILTERS) {
    uint64_t candidates = entries_by_first[w.first] | entries_by_last[w.last] | part_entries;
    while (candidates) {
      const int i = std::countr_zero(candidates);
      candidates &= candidates - 1;
      if (key_admits(filter_keys[i], w) && entry_matches(filters[i], w)) return i;
    }
    return -1;
  }
  for (int i = 0; i < filter_end; ++i)
    if (key_admits(filter_keys[i], w) && entry_matches(filters[i], w)) return i;
  return -1;
}

void add_console_line(int colour, const char* text) { add_coloured_text_line(colour, SERVER_CHANNEL, text, -1); }

// "%s %s": the reason and what did not happen.
void refuse(const char* reason, const char* outcome) {
  char line[256];
  snprintf_capped(line, sizeof(line), "%s %s", reason, outcome);
  add_console_line(MESSAGE_COLOUR_REFUSED, line);
}

// The command's argument as a terminated copy: the blanks after the command word skipped.
std::string argument_of(const char* text, int length) {
  int start = 0;
  while (start < length && text[start] == ' ') ++start;
  int end = start;
  while (end < length && text[end] != '\0') ++end;
  return std::string(text + start, static_cast<size_t>(end - start));
}

// Lower-cases a shouted message, leaving the speaker's name (and any "[channel]" before it)
// as it is.
void apply_caps_filter(char* text, int n) {
  int i = 0;
  while (i < n && is_text_colour_code(text[i])) ++i;
  const bool bracketed = (i < n && text[i] == '[') || (i + 1 < n && text[i + 1] == '[');
  while (i < n && text[i] != ':' && (bracketed || text[i] != ' ')) ++i;
  while (i < n && (text[i] == ' ' || text[i] == ':' || is_text_colour_code(text[i]))) ++i;
  const int rest = n - i;
  if (rest >= 5 && looks_all_caps(text + i, rest))
    for (int k = i; k < n; ++k) text[k] = static_cast<char>(tolower(static_cast<unsigned char>(text[k])));
}

}  // namespace

void read_filter_files() {
  for (word_filter& f : filters) f = word_filter{};
  for (filter_key& key : filter_keys) key = filter_key{};
  std::fill(std::begin(entries_by_first), std::end(entries_by_first), 0);
  std::fill(std::begin(entries_by_last), std::end(entries_by_last), 0);
  part_entries = 0;
  filter_count = 0;
  filter_end = 0;
  load_filters_list(LOCAL_FILTERS_FILE, 1);
  if (use_global_filters) load_filters_list(GLOBAL_FILTERS_FILE, 0);
}

void load_filters_list(const char* name, int local) {
  FILE* file = fopen_in_config_dir(name, "rb");
  if (!file) return;
  std::string content;
  const int read = read_stream_whole(file, &content);
  fclose(file);
  if (read < 0) LOG_ERROR("%s read failed for file [%s]\n", "load_filters_list", name);
  if (read <= 0) return;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) end = content.size();
    if (end > start) {
      const std::string line = content.substr(start, std::min<size_t>(end - start, FILTER_LINE_MAX));
      if (add_filter(line.c_str(), local, 0) == -2) break;
    }
    start = end + 1;
  }
}

void reload_global_filters() {
  if (use_global_filters) load_filters_list(GLOBAL_FILTERS_FILE, 0);
}

int add_filter(const char* line, int local, int save) {
  word_filter entry;
  if (!line || !parse_filter_line(line, &entry)) return 0;
  int free_index = -1;
  for (int i = 0; i < filter_end; ++i) {
    if (filters[i].word_length > 0) {
      if (strcasecmp(filters[i].word, entry.word) == 0) return -1;
    } else if (free_index < 0) {
      free_index = i;
    }
  }
  if (free_index < 0) free_index = filter_end;
  if (free_index == MAX_FILTERS) return -2;
  entry.local = local ? 1 : 0;
  if (save) append_local_filter(entry);
  filters[free_index] = entry;
  set_filter_key(free_index);
  filter_end = std::max(filter_end, free_index + 1);
  ++filter_count;
  return 1;
}

int remove_filter(const char* word) {
  if (!word) return -1;
  for (int i = 0; i < filter_end; ++i) {
    word_filter& f = filters[i];
    if (f.word_length <= 0 || strcasecmp(f.word, word) != 0) continue;
    const bool local = f.local;
    f = word_filter{};
    set_filter_key(i);
    while (filter_end > 0 && filters[filter_end - 1].word_length <= 0) --filter_end;
    --filter_count;
    if (!local) return -1;
    rewrite_local_filters();
    return 1;
  }
  return -1;
}

int find_filter_match(const char* text, int length) {
  if (!text || length <= 0) return -1;
  return match_word(word_at(text, length));
}

int used_filter_count() { return filter_count; }
const word_filter* filter_at(int index) { return index >= 0 && index < MAX_FILTERS ? &filters[index] : nullptr; }

int apply_word_filters(char* text, int n, int size) {
  if (!text || size <= 0 || n <= 0) return n > 0 ? n : 0;
  if (n >= size) n = size - 1;

  if (n >= 1 + STORAGE_HEADER_LENGTH && strncasecmp(text + 1, STORAGE_HEADER, STORAGE_HEADER_LENGTH) == 0) {
    storage_listing_length = std::min(n, STORAGE_LISTING_SIZE - 1);
    memcpy(storage_listing, text, static_cast<size_t>(storage_listing_length));
    storage_listing[storage_listing_length] = '\0';
    storage_listing_received = true;
    if (storage_filter[0]) {
      // Only a listing with item lines after its first line has anything to filter.
      if (n > STORAGE_LISTING_PREFIX)
        n = STORAGE_LISTING_PREFIX +
            filter_storage_listing(text + STORAGE_LISTING_PREFIX, n - STORAGE_LISTING_PREFIX, size - STORAGE_LISTING_PREFIX);
      else
        storage_filter[0] = '\0';
    }
  }

  if (caps_filter) apply_caps_filter(text, n);

  if (filter_count > 0) {
    int i = 0;
    while (i < n) {
      if (!is_letter(text[i])) {
        ++i;
        continue;
      }
      const filter_word word = word_at(text + i, n - i);
      const int run = word.run;
      const int match = match_word(word);
      if (match < 0) {
        i += run;
        continue;
      }
      const word_filter& f = filters[match];
      const int replaced = f.wildcard == FILTER_WHOLE_WORD ? f.word_length : run;
      const int added = f.replacement_length;
      if (added != replaced) {
        const int new_length = n - replaced + added;
        if (new_length >= size - 1) break;
        memmove(text + i + added, text + i + replaced, static_cast<size_t>(n - i - replaced));
        n = new_length;
      }
      memcpy(text + i, f.replacement, static_cast<size_t>(added));
      i += added;
    }
  }
  if (n < size) text[n] = '\0';
  return n;
}

int filter_storage_listing(char* text, int n, int size) {
  const std::string wanted = storage_filter;
  storage_filter[0] = '\0';
  if (!text || size <= 0) return 0;
  if (n >= size) n = size - 1;
  int kept = 0;
  if (n > 0 && static_cast<int>(wanted.size()) < n) {
    // Kept lines move towards the start, so the write position never passes the read one.
    int start = 0;
    while (start < n) {
      int end = start;
      while (end < n && text[end] != '\n') ++end;
      const int line_length = end - start;
      if (find_substring_nocase(text + start, static_cast<size_t>(line_length), wanted.c_str(), wanted.size())) {
        memmove(text + kept, text + start, static_cast<size_t>(line_length));
        kept += line_length;
        text[kept++] = '\n';
      }
      start = end + 1;
    }
  }
  if (kept > 0) {
    text[--kept] = '\0';
    return kept;
  }
  const int none_length = static_cast<int>(strlen(NO_STORAGE_MATCH));
  strcpy_capped(text, NO_STORAGE_MATCH, static_cast<size_t>(size));
  return std::min(none_length, size - 1);
}

void forget_storage_listing() {
  storage_listing_received = false;
  storage_listing_length = 0;
  storage_listing[0] = '\0';
}

void set_storage_filter(const char* text) { strcpy_capped(storage_filter, text ? text : "", sizeof(storage_filter)); }

int list_filters(char*, int) {
  bool any = false;
  std::string text;
  text.reserve(20000);
  text += filter_cur_str;
  text += ":\n";
  for (const word_filter& f : filters) {
    if (!entry_counts(f)) continue;
    text += f.word;
    text += " = ";
    text += f.replacement;
    text += ", ";
    any = true;
  }
  if (filter_count == 0 || !any) {
    add_console_line(LIST_COLOUR, filter_none_str);
    return 1;
  }
  text.resize(text.size() - 2);
  add_console_line(LIST_COLOUR, text.c_str());
  return 1;
}

int console_filter(char* text, int length) {
  const std::string argument = argument_of(text, length);
  if (argument.size() > 254) {
    refuse(filter_toolong_str, notadd_str);
    return 1;
  }
  const int result = argument.size() < 3 ? 0 : add_filter(argument.c_str(), 1, save_ignores);
  char line[512];
  switch (result) {
    case 1:
      snprintf_capped(line, sizeof(line), filter_add_str, argument.c_str());
      add_console_line(MESSAGE_COLOUR_OK, line);
      break;
    case -1:
      snprintf_capped(line, sizeof(line), filter_already_str, argument.c_str());
      add_console_line(MESSAGE_COLOUR_REFUSED, line);
      break;
    case -2:
      add_console_line(MESSAGE_COLOUR_REFUSED, flistfull_str);
      break;
    default:  // shorter than 3, or no word before its "="
      refuse(filter_tooshort_str, notadd_str);
      break;
  }
  return 1;
}

int console_unfilter(char* text, int length) {
  std::string word = argument_of(text, length);
  while (!word.empty() && is_blank(word.back())) word.pop_back();
  if (word.size() > 62) {
    refuse(filter_toolong_str, filter_norem_str);
    return 1;
  }
  if (word.size() < 3) {
    refuse(filter_tooshort_str, filter_norem_str);
    return 1;
  }
  char line[256];
  const bool removed = remove_filter(word.c_str()) == 1;
  snprintf_capped(line, sizeof(line), removed ? filter_rem_str : filter_not_str, word.c_str());
  add_console_line(removed ? MESSAGE_COLOUR_OK : MESSAGE_COLOUR_REFUSED, line);
  return 1;
}

int console_storage(char* text, int length) {
  set_storage_filter(argument_of(text, length).c_str());
  if (!storage_listing_received) return 0;
  // The kept copy is shown as if it had just arrived, so the storage and word filters apply.
  std::vector<char> shown(STORAGE_LISTING_SIZE);
  memcpy(shown.data(), storage_listing, static_cast<size_t>(storage_listing_length));
  const int n = apply_word_filters(shown.data(), storage_listing_length, STORAGE_LISTING_SIZE);
  add_text_line(SERVER_CHANNEL, shown.data(), n);
  return 1;
}

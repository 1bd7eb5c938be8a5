// Word filters, the capitals filter and the copy of the last storage listing. Received text
// passes apply_word_filters last: the player's filter words (with '*' wildcards) are replaced,
// shouted chat is lower-cased, and a storage listing is kept so that "sto" can show and search
// it without asking the server. The filters come from "local_filters.txt" (the player's own,
// changed by the "filter" and "unfilter" commands) and "global_filters.txt". Main thread only.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int emote_filter;
extern int summoning_filter;
extern int mixed_message_filter;
extern int use_global_filters;
extern int caps_filter;

constexpr int MAX_FILTERS = 1000;
constexpr int FILTER_WORD_SIZE = 64;  // 63 characters, for the word and its replacement
// The most bytes of a filter-file line that count.
constexpr int FILTER_LINE_MAX = 127;
// The largest storage listing kept.
constexpr int STORAGE_LISTING_SIZE = 8192;
// The listing's first line: its colour byte, "Items you have in your storage:" and a line
// feed; the items follow.
constexpr int STORAGE_LISTING_PREFIX = 33;

// What the wildcards of a filter word ask for.
enum filter_wildcard : unsigned char {
  FILTER_WHOLE_WORD = 0,  // "darn"
  FILTER_WORD_END = 1,    // "*ing": words that end with the rest
  FILTER_WORD_START = 2,  // "darn*": words that begin with the rest
  FILTER_WORD_PART = 3,   // "*arn*": words that contain the part between
};

struct word_filter {
  char word[FILTER_WORD_SIZE];
  int word_length;  // 0: a free entry
  char replacement[FILTER_WORD_SIZE];
  int replacement_length;
  unsigned char wildcard;  // filter_wildcard
  unsigned char local;     // 1: from "local_filters.txt", 0: from the global list
};

// At start-up: forgets every filter, then reads the local list and, with
// `use_global_filters` on, the global list.
void read_filter_files();
// Reads one list (one filter line a line; missing or empty adds nothing); stops when the
// table is full.
void load_filters_list(const char* name, int local);
// The change handler's part of `use_global_filters`: switching it on loads the global list
// again (words already listed stay as they are); switching it off only hides global entries.
void reload_global_filters();

// Adds a filter line: a word, optionally "=" and its replacement ("smeg" without one).
// 1 added, -1 the word is listed already (any case), -2 the table is full, 0 the line holds
// no word. With save, the line is also appended to "local_filters.txt" (a failed save is
// logged; the filter stays for this run).
int add_filter(const char* line, int local, int save);
// -1 when no entry has the word (any case). A local entry is removed and "local_filters.txt"
// rewritten (1); a global entry is only switched off for the rest of the run (-1).
int remove_filter(const char* word);
// The first entry, in table order, that matches the word that begins text (a letter), or
// -1; only local entries count while `use_global_filters` is off.
int find_filter_match(const char* text, int length);
// The table, for listings and tests.
int used_filter_count();
const word_filter* filter_at(int index);

// Runs the storage copy, the capitals filter and the word filters over the line (changed in
// place, within buffer_size bytes, terminated when there is room) and returns its new length.
// A replacement that would not fit ends the filtering at that word.
int apply_word_filters(char* text, int length, int buffer_size);
// Keeps only the lines of the listing's items (text after the prefix) that hold the storage
// filter text (any case); "<none>" when none does. Clears the storage filter. The new length.
int filter_storage_listing(char* text, int length, int buffer_size);
// Forgets the copy of the last storage listing, so that "sto" asks the server again; on every
// connection.
void forget_storage_listing();
// The storage filter used by the next listing shown (at most 127 characters; "" for none).
void set_storage_filter(const char* text);

// Console handlers: "filters", "filter", "unfilter", and "sto"/"storage" (0 when no listing
// is kept yet, so the line goes to the server).
int list_filters(char* text, int length);
int console_filter(char* text, int length);
int console_unfilter(char* text, int length);
int console_storage(char* text, int length);

// The four per-character JSON files kept beside the binary ones when JSON user files are in
// use: the stored manufacture recipes, the quick-spells bar, the event counters and the chat
// channel colours. Each has one store object; the owning modules call the plain functions
// below with a full path they built themselves and fall back to their binary file when a read
// gives -1. A file that failed to parse is never overwritten in that run.
//
// Texts in the records are ISO-8859-1; the files hold UTF-8, so an accented recipe or counter
// name survives a save and a load. Numbers outside the range of the record's field count as
// missing (the field's "not set" value), never as a cut value. Main thread only; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "config/json_user_files.h"
#include "config/user_file_records.h"

namespace JSON_IO_Recipes {

class Recipes {
 public:
  // Reads and keeps the file: the number of recipes in it, 0 for an empty file (which leaves
  // the store not opened), -1 when it cannot be read or has no "recipes" array.
  int open(const char* path);
  // Fills at most count slots and the six current items from the kept file, then forgets it.
  // The index of the recipe marked current (0 when none), or -1 when nothing is open.
  int load(recipe_entry* recipes, size_t count, recipe_item* current);
  int save(const char* path, recipe_entry* recipes, size_t count, int selected, recipe_item* current);
  // A new run: no parse error, nothing open.
  void reset();

 private:
  json_store_state state_{false, "Recipes"};
  nlohmann::json doc_;  // between open and load only
  bool opened_ = false;
};

}  // namespace JSON_IO_Recipes

namespace JSON_IO_Quickspells {

class Quickspells {
 public:
  // The number of ids stored (array length, at most capacity); an element that is not an
  // integer gives -1. -1 when the file cannot be used.
  int load(const char* path, int* ids, size_t capacity);
  int save(const char* path, const uint16_t* ids, size_t count);
  void reset();

 private:
  json_store_state state_{false, "Quickspells"};
};

}  // namespace JSON_IO_Quickspells

namespace JSON_IO_Counters {

class Counters {
 public:
  // Appends the entries of each category whose object carries the caller's name at its
  // index; the caller clears counts and arrays first. The number of categories looked at
  // (file's and caller's, the smaller), or -1.
  int load(const char* path, const char** names, int* counts, size_t category_count, Counter** entries);
  int save(const char* path, const char** names, const int* counts, size_t category_count,
           const Counter** entries);
  void reset();

 private:
  json_store_state state_{false, "Counters"};
};

}  // namespace JSON_IO_Counters

namespace JSON_IO_Channel_Colours {

class Channel_Colours {
 public:
  // Entry i takes element i when that holds a channel and a colour of 0 or more; other
  // entries stay as they were. The smaller of the array length and the capacity, or -1.
  int load(const char* path, channel_colour* entries, size_t capacity);
  // Writes the entries that have a colour, in order.
  int save(const char* path, const channel_colour* entries, size_t count);
  void reset();

 private:
  json_store_state state_{false, "Channel Colours"};
};

}  // namespace JSON_IO_Channel_Colours

// The one store of each kind.
extern JSON_IO_Recipes::Recipes recipes_store;
extern JSON_IO_Quickspells::Quickspells quickspells_store;
extern JSON_IO_Counters::Counters counters_store;
extern JSON_IO_Channel_Colours::Channel_Colours channel_colours_store;

// Read recipes with json_recipes_open, size the slots by its count, then json_recipes_read.
int json_recipes_open(const char* path);
int json_recipes_read(recipe_entry* recipes, size_t count, recipe_item* current);
int json_recipes_write(const char* path, recipe_entry* recipes, size_t count, int selected, recipe_item* current);
int json_quickspells_read(const char* path, int* ids, size_t capacity);
int json_quickspells_write(const char* path, const uint16_t* ids, size_t count);
int json_counters_read(const char* path, const char** names, int* counts, size_t category_count,
                       Counter** entries);
int json_counters_write(const char* path, const char** names, const int* counts, size_t category_count,
                        const Counter** entries);
int json_channel_colours_read(const char* path, channel_colour* entries, size_t capacity);
int json_channel_colours_write(const char* path, const channel_colour* entries, size_t count);

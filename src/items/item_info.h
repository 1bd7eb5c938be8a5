// Item information: what the client knows of an item beyond its picture. "item_info.txt"
// names items by (unique id, image id), "item_extra_info.txt" adds the equipment kind of
// wearable items and "item_knowledge_info.txt" marks the books that teach a knowledge. Each
// file is looked for in the updates folder first, then in the data folder; all three are read
// once, on the first query of any kind, and kept until shutdown (a failed load is not
// retried). Item windows ask for descriptions under the mouse, the inventory for equipment
// kinds and names of used items, the storage for names to sort and filter by.
//
// A query (u, i) matches a record when u is -1 and the record's image id is i, or when the
// record's unique id is u and i is -1 or the record's image id; the first match in file order
// answers. The last found record and the last count are kept, so the repeated queries of a
// drawn window do not scan the table.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Equipment kinds (0 for items that are not worn).
enum item_equipment_kind : int {
  ITEM_KIND_NONE = 0,
  ITEM_KIND_HEAD = 1,
  ITEM_KIND_BODY = 2,
  ITEM_KIND_LEGS = 3,
  ITEM_KIND_FEET = 4,
  ITEM_KIND_NECK = 5,
  ITEM_KIND_RIGHT_HAND = 6,
  ITEM_KIND_LEFT_HAND = 7,
  ITEM_KIND_BOTH_HANDS = 8,
  ITEM_KIND_CLOAK = 9,
};

// The knowledge id of items that teach nothing.
constexpr int ITEM_INFO_NO_KNOWLEDGE = 1024;

// 1 when at least one record is loaded.
int item_info_available();
// How many records match: 0 none, 1 known exactly, more when the query is ambiguous.
int count_item_info_matches(int unique_id, int image_id);
// The first match's description followed, for a book, by its reading tag (" (read)",
// " (reading)" or " (unread)"); "" when nothing matches. The text stays valid until the next
// call.
const char* get_item_description(int unique_id, int image_id);
// The first match's description alone; "" when nothing matches.
const char* get_item_name(int unique_id, int image_id);
// The first match's equipment kind; ITEM_KIND_NONE when nothing matches.
int get_item_equipment_kind(int unique_id, int image_id);

// One item to be marked by mark_items_not_matching (a storage item).
struct item_id_pair {
  int16_t unique_id;  // -1 when the server sends none
  int image_id;
};
// flags[n] becomes 1 for each item whose description does not contain the search text (both
// compared in lower case) and 0 for the others; an item without a record stays marked; an
// empty search text clears every flag. Nothing changes while no record is loaded.
void mark_items_not_matching(int* flags, const item_id_pair* items, int count, const char* search);

// Loads the files when not yet tried and, once per run of the program, tells the player on
// the console when no record could be loaded or when the server sends no unique ids.
void make_item_info_available();

// The three readers over a whole file's bytes; the loader calls them in this order, and the
// two later ones complete the records the first one made. file_name goes into their errors.
// A reader that ran counts as the load: queries then read no file.
void read_item_info_text(const char* text, size_t size);
void read_item_extra_info_text(const char* text, size_t size, const char* file_name);
void read_item_knowledge_info_text(const char* text, size_t size, const char* file_name);

// Forgets the last found record and the last count, so that the next query scans the table
// (the readers do it, since new records change the answers).
void forget_item_info_queries();

// Frees the records and forgets the load, so that the next query loads the files again. The
// shutdown list has no step of its own for the table: it goes with the program's globals.
void cleanup_item_info();

// Item lists: named lists of items with quantities, kept to take those items out of storage
// one click each; the lists file and the cache of which storage category holds an item.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Item_Lists {

// The item id of an entry whose item has none.
constexpr uint16_t NO_ITEM_ID = 65535;
// The lists file's version this client reads and writes.
constexpr int LISTS_FILE_VERSION = 2;
// Item edits are saved this long after the last change.
constexpr uint32_t SAVE_DELAY_MS = 5000;

// One list; the three vectors always have the same length, one entry per item. An index
// outside the list is refused with a logged error (0 or NO_ITEM_ID read, nothing changed),
// so a stale index from the window never stops the program.
class List {
 public:
  const std::string& get_name() const { return name; }
  void set_name(const std::string& n) { name = n; }
  size_t get_num_items() const { return quantities.size(); }
  int get_image_id(size_t i) const;
  uint16_t get_item_id(size_t i) const;
  int get_quantity(size_t i) const;
  void set_quantity(size_t i, int quantity);
  void del(size_t i);
  // Adds to the entry of the same item (by item id, then an entry without id of the same
  // image; an item without id joins the first entry of its image), else inserts before
  // position (appends when position is beyond the list).
  void add(size_t position, int image_id, uint16_t item_id, int quantity);
  // Makes the list from the carried inventory slots; false when none holds anything.
  bool set_from_inventory(const std::string& name);
  // Reads one list from text at pos (advanced); false when no list could be read (at the end
  // of the text, or with the format error set).
  bool read(const std::string& text, size_t& pos);
  void write(std::string& out) const;
  bool has_format_error() const { return format_error; }

 private:
  std::string name;
  std::vector<int> image_ids;
  std::vector<uint16_t> item_ids;
  std::vector<int> quantities;
  bool format_error = false;
};

class List_Container {
 public:
  size_t size() const { return lists.size(); }
  bool valid_active_list() const { return active_list < lists.size(); }
  // The active list; callers check valid_active_list first (an empty list is given otherwise).
  const List& get_list() const;
  size_t get_active() const { return active_list; }
  void set_active(size_t index) { active_list = index; }
  const std::string& get_list_name(size_t index) const;
  // Makes a list of the inventory under the name, sorts, saves and activates it; false when
  // the inventory holds nothing.
  bool add_list(const std::string& name);
  void del(size_t list_index);
  void rename_active(const std::string& name);
  void add_item(size_t position, int image_id, uint16_t item_id, int quantity);
  void set_quantity(size_t item, int quantity);
  void del_item(size_t item);
  void find_next(const std::string& text);
  void load();
  void save();
  void save_if_due(bool force);
  void use_per_character();
  bool is_per_character() const { return per_character; }
  bool is_loaded() const { return loaded; }
  unsigned int get_initial() const { return initial_active; }
  void set_initial(unsigned int index) { initial_active = index; }
  const std::string& file_name() const { return filename; }

 private:
  void sort();
  std::vector<List> lists;
  size_t active_list = 0;
  unsigned int initial_active = 0;
  uint32_t last_mod_time = 0;  // item_lists_clock() ms of the last unsaved item edit; 0 none
  bool loaded = false;
  std::string filename = "item_lists.txt";
  bool per_character = false;
};

class Storage_Categories {
 public:
  void learn(int image_id, uint16_t item_id, int category);
  int lookup(int image_id, uint16_t item_id) const;
  void load();
  void save();
  bool is_loaded() const { return loaded; }

 private:
  std::map<int, int> by_image;
  std::map<uint16_t, int> by_item_id;
  bool loaded = false;
  bool changed = false;
};

// The one instance of each, made on first use.
List_Container& container();
Storage_Categories& categories();

// Parses a whole lists file (version line and the lists) into lists; the path names the file
// in messages. Returns false when the version is not this client's.
bool read_lists_text(const std::string& text, const char* path, std::vector<List>& lists);
// Parses a whole "item_categories.txt" into the maps through learn-like adds; reading stops at
// the first format error (with its messages), the entries read so far staying.
void read_categories_text(const std::string& text, std::map<int, int>& by_image,
                          std::map<uint16_t, int>& by_item_id);

}  // namespace Item_Lists

// The lists' clock, SDL ticks in ms; tests move it.
extern uint32_t (*item_lists_clock)();

void save_item_lists();

// The item list to activate: the active one once the lists are loaded, before that the
// initial index given at start-up by the client state.
unsigned int get_item_lists_active_index();
void set_item_lists_initial_index(unsigned int index);

// The item lists window's switches (0 or 1); kept between runs by the client state.
struct item_list_switch_set {
  int disable_find;
  int on_left;
};
extern item_list_switch_set item_list_switches;

// Opens the item lists window the first time, afterwards shows or hides it; placed beside the
// inventory window given.
void toggle_item_lists_window(int inventory_window_id);

// The storage tells where an item is stored: (image id, unique id) lies in the category with
// that id.
void update_item_category(int image_id, int unique_id, int category_id);
// The storage could not find the item a list asked for: the lists window shows the failure.
void flash_item_list_pick_failure();

// Item lists: the list model, the lists file ("item_lists.txt" or the per-character
// "item_lists_<login>.txt") and the storage-category cache ("item_categories.txt"), both in
// the per-server configuration folder. The three vectors of a list always have one entry per
// item; every index is checked where it is used, so a stale index from the window is logged and
// refused instead of stopping the program. Main thread only.
#include "items/item_lists.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "items/inventory.h"
#include "login/login.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"

// A replaceable function pointer instead of a direct SDL call, so the save delay and the window's
// timed displays, which all read this clock, can be driven by another time source.
uint32_t (*item_lists_clock)() = [] { return static_cast<uint32_t>(SDL_GetTicks()); };

item_list_switch_set item_list_switches = {0, 0};

namespace {

constexpr const char* SOURCE_NAME = "item_lists.cpp";
constexpr const char* SHARED_LISTS_FILE = "item_lists.txt";
constexpr const char* CATEGORIES_FILE = "item_categories.txt";
constexpr int ERROR_COLOUR = 7;

void console_error(const char* text) { add_coloured_text_line(ERROR_COLOUR, CHAT_SERVER, text, -1); }

// Logs "<source>: <text> [<detail>]" and shows the text in the console.
void report_file_error(const char* text, const std::string& detail) {
  LOG_ERROR("%s: %s [%s]\n", SOURCE_NAME, text, detail.c_str());
  console_error(text);
}

// The shared guard of the accessors here: it logs and returns false for an index at or past size,
// and the caller then returns its neutral value or leaves the data alone. An empty vector refuses
// index 0 too.
bool index_ok(size_t i, size_t size, const char* what) {
  if (i < size) return true;
  LOG_ERROR("%s: item list index %zu refused (%s, size %zu)\n", SOURCE_NAME, i, what, size);
  return false;
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string per_character_file_name() {
  const char* login = get_login_name_lower();
  // With no login name the result is "item_lists_.txt"; the null check keeps a null pointer out of
  // the string.
  return std::string("item_lists_") + (login ? lower(login) : std::string()) + ".txt";
}

// The whole file at path; false when it cannot be opened.
bool read_whole_file(const std::string& path, std::string& text) {
  // Binary mode leaves carriage returns in the text, and next_line drops them. The bytes are
  // appended, so callers hand in an empty string.
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  return true;
}

// The next line of text at pos (a carriage return before the line feed dropped); false at the
// end of the text.
bool next_line(const std::string& text, size_t& pos, std::string& line) {
  // A final line feed does not produce an extra empty line: for "ab\r\n" the first call gives "ab"
  // and moves pos to 4, the text's size, and the next call returns false.
  if (pos >= text.size()) return false;
  size_t end = text.find('\n', pos);
  if (end == std::string::npos) end = text.size();
  line.assign(text, pos, end - pos);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  pos = end < text.size() ? end + 1 : end;
  return true;
}

bool next_filled_line(const std::string& text, size_t& pos, std::string& line) {
  while (next_line(text, pos, line))
    if (!line.empty()) return true;
  return false;
}

// Reads decimal numbers from the line until the first token that is not one in [lo, hi].
std::vector<long> read_numbers(const std::string& line, long lo, long hi) {
  std::vector<long> numbers;
  const char* p = line.c_str();
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(p, &end, 10);
    // One bad token ends the reading, and the numbers before it are kept: "12 5x 7" gives only 12.
    // Callers notice the cut because the row then has fewer numbers than its partners or than its
    // declared count. The errno test catches values too large for long, which strtol would
    // otherwise return as its limit.
    if (end == p || errno == ERANGE || v < lo || v > hi || (*end && *end != ' ' && *end != '\t')) break;
    numbers.push_back(v);
    p = end;
  }
  return numbers;
}

bool save_text(const std::string& name, const std::string& text) {
  char path[PATH_BUFFER_SIZE];
  if (!config_dir_save_path(name.c_str(), path) || save_user_file(path, text.data(), text.size()) != 0) {
    report_file_error(item_list_save_error_str, std::string(server_config_dir()) + name);
    return false;
  }
  return true;
}

}  // namespace

namespace Item_Lists {

// ---- one list ----

int List::get_image_id(size_t i) const { return index_ok(i, image_ids.size(), "image id") ? image_ids[i] : 0; }
uint16_t List::get_item_id(size_t i) const {
  return index_ok(i, item_ids.size(), "item id") ? item_ids[i] : NO_ITEM_ID;
}
int List::get_quantity(size_t i) const { return index_ok(i, quantities.size(), "quantity") ? quantities[i] : 0; }

void List::set_quantity(size_t i, int quantity) {
  if (index_ok(i, quantities.size(), "set quantity")) quantities[i] = quantity;
}

// The same position is erased from all three vectors, which keeps them equally long. Items behind
// it move down by one, so indices held elsewhere for them no longer fit.
void List::del(size_t i) {
  if (!index_ok(i, quantities.size(), "delete")) return;
  image_ids.erase(image_ids.begin() + static_cast<long>(i));
  item_ids.erase(item_ids.begin() + static_cast<long>(i));
  quantities.erase(quantities.begin() + static_cast<long>(i));
}

void List::add(size_t position, int image_id, uint16_t item_id, int quantity) {
  play_named_sound("Drop Item");
  // The first pass covers the whole list before the second starts, so an entry with the same id
  // wins even if an entry without id stands earlier. With entries (image 5, no id) and (image 5,
  // id 40), adding id 40 raises the second one. An entry joined in the second pass keeps its
  // missing id.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < quantities.size(); ++i) {
      // Without an id the image decides; with one, its own entry first, then an entry of the
      // same image that was stored without id.
      const bool same = item_id == NO_ITEM_ID ? (pass == 0 && image_ids[i] == image_id)
                        : pass == 0           ? item_ids[i] == item_id
                                              : (item_ids[i] == NO_ITEM_ID && image_ids[i] == image_id);
      if (same) {
        quantities[i] += quantity;
        return;
      }
    }
  // Clamping lets callers pass any position; one past the end appends. The same offset is used for
  // all three inserts, so the vectors stay in step.
  const long at = static_cast<long>(std::min(position, quantities.size()));
  image_ids.insert(image_ids.begin() + at, image_id);
  item_ids.insert(item_ids.begin() + at, item_id);
  quantities.insert(quantities.begin() + at, quantity);
}

bool List::set_from_inventory(const std::string& new_name) {
  name = new_name;
  image_ids.clear();
  item_ids.clear();
  quantities.clear();
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot) {
    const inventory_item& item = inventory[slot];
    if (item.quantity <= 0) continue;
    // The slot's -1 for "no id" becomes 65535 here, which is NO_ITEM_ID. Such items are never
    // merged: two slots of them with the same image become two entries.
    const uint16_t id = static_cast<uint16_t>(item.unique_id);
    // One item spread over several slots is one entry holding all of it (the slots' sum).
    auto found = id == NO_ITEM_ID ? item_ids.end() : std::find(item_ids.begin(), item_ids.end(), id);
    if (found != item_ids.end()) {
      quantities[static_cast<size_t>(found - item_ids.begin())] += item.quantity;
      continue;
    }
    image_ids.push_back(item.image_id);
    item_ids.push_back(id);
    quantities.push_back(item.quantity);
  }
  return !quantities.empty();
}

// A list is four filled lines: name, image ids, quantities, item ids. Blank lines are skipped
// wherever they stand. False without the format error means the text held no further name, which
// is the normal end.
bool List::read(const std::string& text, size_t& pos) {
  format_error = false;
  image_ids.clear();
  item_ids.clear();
  quantities.clear();
  if (!next_filled_line(text, pos, name)) return false;
  std::string lines[3];
  for (std::string& line : lines)
    if (!next_filled_line(text, pos, line)) {
      LOG_ERROR("%s: %s [%s]\n", SOURCE_NAME, item_list_format_error_str, name.c_str());
      format_error = true;
      return false;
    }
  const std::vector<long> images = read_numbers(lines[0], INT32_MIN, INT32_MAX);
  const std::vector<long> counts = read_numbers(lines[1], INT32_MIN, INT32_MAX);
  const std::vector<long> ids = read_numbers(lines[2], 0, NO_ITEM_ID);
  // All three rows must have the same, nonzero length. The rows are parsed into locals first, so a
  // refused list leaves the vectors empty. For example, 3 images with the ids "7 70000 9" fail,
  // because 70000 is above NO_ITEM_ID and only one id is read.
  if (images.empty() || images.size() != counts.size() || images.size() != ids.size()) {
    LOG_ERROR("%s: %s name=[%s] #id=%zu #cnts=%zu #uid=%zu\n", SOURCE_NAME, item_list_format_error_str,
              name.c_str(), images.size(), counts.size(), ids.size());
    format_error = true;
    return false;
  }
  for (size_t i = 0; i < images.size(); ++i) {
    image_ids.push_back(static_cast<int>(images[i]));
    quantities.push_back(static_cast<int>(counts[i]));
    item_ids.push_back(static_cast<uint16_t>(ids[i]));
  }
  return true;
}

// The row order must match read: images, quantities, ids. One entry of image 5, quantity 20 and no
// id under the name "Ore" becomes "Ore", "5 ", "20 ", "65535 " and a blank line.
void List::write(std::string& out) const {
  out += name + "\n";
  for (int id : image_ids) out += std::to_string(id) + " ";
  out += "\n";
  for (int q : quantities) out += std::to_string(q) + " ";
  out += "\n";
  for (uint16_t id : item_ids) out += std::to_string(id) + " ";
  out += "\n\n";
}

bool read_lists_text(const std::string& text, const char* path, std::vector<List>& lists) {
  size_t pos = 0;
  std::string line;
  // The version has to be on the very first line; a blank first line gives no number and is
  // refused like a wrong version.
  next_line(text, pos, line);
  const std::vector<long> version = read_numbers(line, INT32_MIN, INT32_MAX);
  if (version.empty() || version[0] != LISTS_FILE_VERSION) {
    report_file_error(item_list_version_error_str, path);
    return false;
  }
  bool reported = false;
  // Each read moves pos forward even when it fails, so the loop ends. A list refused for its
  // numbers has already used up its four lines, and reading goes on with the next name. Trailing
  // blank lines end in a failed read without a format error, which is not reported.
  while (pos < text.size()) {
    List list;
    if (list.read(text, pos)) {
      lists.push_back(std::move(list));
    } else if (list.has_format_error() && !reported) {
      // One console line for the whole load; each bad list has its own log line.
      console_error(item_list_format_error_str);
      reported = true;
    }
  }
  return true;
}

// ---- the container ----

const List& List_Container::get_list() const {
  // The static empty list gives the returned reference something lasting to point at when the
  // active index is refused.
  static const List none;
  return index_ok(active_list, lists.size(), "active list") ? lists[active_list] : none;
}

const std::string& List_Container::get_list_name(size_t index) const {
  static const std::string none;
  return index_ok(index, lists.size(), "list name") ? lists[index].get_name() : none;
}

void List_Container::sort() {
  // Names are compared without regard to case, and the stable sort keeps names that are equal that
  // way in their earlier order. Sorting moves lists without touching active_list, so add_list and
  // rename_active look the list up again by name.
  std::stable_sort(lists.begin(), lists.end(),
                   [](const List& a, const List& b) { return lower(a.get_name()) < lower(b.get_name()); });
}

// The comparison is exact, including case. With duplicate names the first one answers, and the
// vector's size means the name was not found.
static size_t first_named(const std::vector<List>& lists, const std::string& name) {
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i].get_name() == name) return i;
  return lists.size();
}

bool List_Container::add_list(const std::string& name) {
  List list;
  if (!list.set_from_inventory(name)) return false;
  lists.push_back(std::move(list));
  sort();
  save();
  active_list = first_named(lists, name);
  return true;
}

void List_Container::del(size_t list_index) {
  if (!index_ok(list_index, lists.size(), "delete list")) return;
  lists.erase(lists.begin() + static_cast<long>(list_index));
  save();
  // Only an index left past the end is pulled back: deleting the last of three lists while index 2
  // is active makes 1 active. Once no list is left the index is 0, which valid_active_list reports
  // as invalid.
  if (active_list != 0 && active_list >= lists.size()) active_list = lists.empty() ? 0 : lists.size() - 1;
}

void List_Container::rename_active(const std::string& name) {
  if (!valid_active_list()) return;
  lists[active_list].set_name(name);
  sort();
  active_list = first_named(lists, name);
  save();
}

void List_Container::add_item(size_t position, int image_id, uint16_t item_id, int quantity) {
  if (!index_ok(active_list, lists.size(), "add item")) return;
  lists[active_list].add(position, image_id, item_id, quantity);
  // The time is raised to at least 1 because 0 means that nothing is waiting to be saved. Each
  // further edit restarts the delay.
  last_mod_time = std::max<uint32_t>(1, item_lists_clock());
}

void List_Container::set_quantity(size_t item, int quantity) {
  if (!index_ok(active_list, lists.size(), "set quantity")) return;
  lists[active_list].set_quantity(item, quantity);
  last_mod_time = std::max<uint32_t>(1, item_lists_clock());
}

void List_Container::del_item(size_t item) {
  if (!index_ok(active_list, lists.size(), "delete item")) return;
  lists[active_list].del(item);
  last_mod_time = std::max<uint32_t>(1, item_lists_clock());
}

void List_Container::find_next(const std::string& text) {
  if (text.empty() || lists.empty()) return;
  const std::string needle = lower(text);
  // The search begins behind the active list and tries that list last: with 3 lists and index 1
  // active the order is 2, 0, 1. Without a valid active list, starting from the last index makes
  // index 0 the first one tried.
  const size_t start = valid_active_list() ? active_list : lists.size() - 1;
  for (size_t step = 1; step <= lists.size(); ++step) {
    const size_t i = (start + step) % lists.size();
    if (lower(lists[i].get_name()).find(needle) != std::string::npos) {
      active_list = i;
      return;
    }
  }
}

void List_Container::load() {
  // Set before the file is opened, so a missing file still counts as loaded; otherwise save would
  // refuse to write the first list a player makes.
  loaded = true;
  lists.clear();
  const std::string own = per_character_file_name();
  // The per-character file is used only if it already exists; otherwise the shared one is read. A
  // file name built from the login is checked before it becomes part of a path.
  per_character = file_name_is_legal(own.c_str()) && exists_in_config_dir(own.c_str()) == 1;
  filename = per_character ? own : SHARED_LISTS_FILE;
  const std::string path = std::string(server_config_dir()) + filename;
  std::string text;
  if (!read_whole_file(path, text)) return;
  read_lists_text(text, path.c_str(), lists);
  sort();
  // An initial index past the loaded lists is ignored and active_list keeps its value.
  if (initial_active < lists.size()) active_list = initial_active;
}

void List_Container::save() {
  // Saved with no lists too: deleting the last list must stay deleted after a reload.
  if (!loaded) return;
  std::string text = std::to_string(LISTS_FILE_VERSION) + "\n\n";
  for (const List& list : lists) list.write(text);
  save_text(filename, text);
  last_mod_time = 0;
}

void List_Container::save_if_due(bool force) {
  if (last_mod_time == 0) return;
  // Unsigned subtraction stays correct when the millisecond counter wraps. The comparison is
  // strict: an edit at 1000 is saved by the first call from 6001 on, or at once when force is set.
  if (force || item_lists_clock() - last_mod_time > SAVE_DELAY_MS) save();
}

// Only the target name changes here. The lists in memory stay, and the next save writes them to
// the character's own file, which later loads then find and prefer.
void List_Container::use_per_character() {
  const std::string own = per_character_file_name();
  if (!file_name_is_legal(own.c_str())) return;
  per_character = true;
  filename = own;
}

List_Container& container() {
  static List_Container the_container;
  return the_container;
}

// ---- storage categories ----

void Storage_Categories::learn(int image_id, uint16_t item_id, int category) {
  // Loading first matters because load clears both maps; anything learnt before it would be lost.
  if (!loaded) load();
  // emplace leaves an existing entry alone, so the first category known for an id or image stays,
  // and changed is set only when something new was added.
  if (item_id != NO_ITEM_ID && by_item_id.emplace(item_id, category).second) changed = true;
  if (by_image.emplace(image_id, category).second) changed = true;
}

int Storage_Categories::lookup(int image_id, uint16_t item_id) const {
  // The id is the more exact key and is tried first. An id that is not known falls back to the
  // image, and -1 means neither is known. Nothing is loaded here, so before a load or a learn each
  // lookup gives -1.
  if (item_id != NO_ITEM_ID) {
    auto found = by_item_id.find(item_id);
    if (found != by_item_id.end()) return found->second;
  }
  auto found = by_image.find(image_id);
  return found != by_image.end() ? found->second : -1;
}

// Each block is a category line, a row of images and a row of ids, each row led by its count: "3",
// "2 10 11", "1 500" puts images 10 and 11 and id 500 into category 3. Assignment is used here, so
// an item listed twice gets the last category read.
void read_categories_text(const std::string& text, std::map<int, int>& by_image,
                          std::map<uint16_t, int>& by_item_id) {
  size_t pos = 0;
  std::string line;
  while (next_filled_line(text, pos, line)) {
    const std::vector<long> head = read_numbers(line, INT32_MIN, INT32_MAX);
    const int category = head.empty() ? -1 : static_cast<int>(head[0]);
    std::string image_line, id_line;
    // Plain next_line keeps the two rows in their places: an empty row is taken as a row and fails
    // the count check instead of being skipped in favour of the next block.
    next_line(text, pos, image_line);
    next_line(text, pos, id_line);
    const std::vector<long> images = read_numbers(image_line, INT32_MIN, INT32_MAX);
    const std::vector<long> ids = read_numbers(id_line, 0, INT32_MAX);
    // The first number of each line is its declared count; the ids follow it.
    const long image_count = images.empty() ? -1 : images[0];
    const long id_count = ids.empty() ? -1 : ids[0];
    const long image_actual = images.empty() ? 0 : static_cast<long>(images.size()) - 1;
    const long id_actual = ids.empty() ? 0 : static_cast<long>(ids.size()) - 1;
    bool ids_fit = true;
    // The row is read with the wide limit because its first number is a count. The ids behind it
    // are checked here, so that the cast to 16 bits below cannot change them.
    for (size_t i = 1; i < ids.size(); ++i) ids_fit = ids_fit && ids[i] <= NO_ITEM_ID;
    if (category < 0 || image_count != image_actual || id_count != id_actual || !ids_fit) {
      console_error(item_list_cat_format_error_str);
      LOG_ERROR("%s: %s cat=%d expected/actual image=%d/%d item %d/%d\n", SOURCE_NAME,
                item_list_cat_format_error_str, category, static_cast<int>(image_count),
                static_cast<int>(image_actual), static_cast<int>(id_count), static_cast<int>(id_actual));
      return;
    }
    for (size_t i = 1; i < images.size(); ++i) by_image[static_cast<int>(images[i])] = category;
    for (size_t i = 1; i < ids.size(); ++i) by_item_id[static_cast<uint16_t>(ids[i])] = category;
  }
}

void Storage_Categories::load() {
  loaded = true;
  by_image.clear();
  by_item_id.clear();
  std::string text;
  if (read_whole_file(std::string(server_config_dir()) + CATEGORIES_FILE, text))
    read_categories_text(text, by_image, by_item_id);
  changed = false;
}

void Storage_Categories::save() {
  if (!changed) return;
  // The maps go from item to category while the file goes from category to items, so the entries
  // are regrouped first. A category with images but no ids still gets its id row, "0 ", which the
  // reader needs.
  std::map<int, std::pair<std::vector<int>, std::vector<uint16_t>>> groups;
  for (const auto& [image, category] : by_image)
    if (category >= 0) groups[category].first.push_back(image);
  for (const auto& [id, category] : by_item_id)
    if (category >= 0) groups[category].second.push_back(id);
  std::string text;
  for (const auto& [category, group] : groups) {
    text += std::to_string(category) + "\n" + std::to_string(group.first.size()) + " ";
    for (int image : group.first) text += std::to_string(image) + " ";
    text += "\n" + std::to_string(group.second.size()) + " ";
    for (uint16_t id : group.second) text += std::to_string(id) + " ";
    text += "\n\n";
  }
  save_text(CATEGORIES_FILE, text);
  changed = false;
}

Storage_Categories& categories() {
  static Storage_Categories the_categories;
  return the_categories;
}

}  // namespace Item_Lists

void save_item_lists() {
  Item_Lists::container().save();
  Item_Lists::categories().save();
}

unsigned int get_item_lists_active_index() {
  const Item_Lists::List_Container& lists = Item_Lists::container();
  // Before the lists are loaded, the initial index is passed back unchanged, so a stored choice
  // survives a run in which the window was never opened.
  return lists.is_loaded() ? static_cast<unsigned int>(lists.get_active()) : lists.get_initial();
}
void set_item_lists_initial_index(unsigned int index) { Item_Lists::container().set_initial(index); }

void update_item_category(int image_id, int unique_id, int category_id) {
  // The cast turns a unique id of -1 into 65535, NO_ITEM_ID, so such an item is learnt by its
  // image alone.
  Item_Lists::categories().learn(image_id, static_cast<uint16_t>(unique_id), category_id);
}

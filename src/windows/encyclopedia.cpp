// The encyclopedia's pages, read with one layout cursor that runs on from element to element
// and from file to file (a category file may go on laying out the previous file's last page),
// the index traced from the links, and the title search. Pages only grow while loading and
// are dropped together by FreeXML. Main thread only.
#include "windows/encyclopedia.h"

#include <libxml/parser.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "xml/xmlhelper.h"

std::vector<enc_page> enc_pages;
std::vector<std::string> enc_categories;
std::vector<enc_index_entry> enc_index;
std::string enc_last_search;

namespace {

// Attribute numbers are held to this many units either way, so that no sum of cursor moves
// and sizes leaves the range of an int.
constexpr int LAYOUT_LIMIT = 1 << 20;
// The index grows in steps of this many entries.
constexpr size_t INDEX_GROWTH = 200;

constexpr const char* ROOT_PAGES[] = {"HelpPage", "newskills", "index"};
constexpr int INDEX_ROOT = 2;

// A link seen while loading: the index is built from these once the tab exists.
struct recorded_link {
  std::string target;
  std::string title;
  int page;
};

// Per run: the links waiting for the index build, and whether the build has run.
std::vector<recorded_link> recorded_links;
bool index_built = false;

struct named_colour {
  const char* name;
  float r, g, b;
};
constexpr float SILVER = 192.0f / 255.0f;
constexpr float HALF = 128.0f / 255.0f;
constexpr named_colour COLOUR_NAMES[] = {
    {"silver", SILVER, SILVER, SILVER}, {"grey", HALF, HALF, HALF}, {"maroon", HALF, 0, 0},
    {"green", 0, HALF, 0},              {"navy", 0, 0, HALF},       {"olive", HALF, HALF, 0},
    {"purple", HALF, 0, HALF},          {"teal", 0, HALF, HALF},    {"white", 1, 1, 1},
    {"black", 0, 0, 0},                 {"red", 1, 0, 0},           {"lime", 0, 1, 0},
    {"blue", 0, 0, 1},                  {"magenta", 1, 0, 1},       {"yellow", 1, 1, 0},
    {"cyan", 0, 1, 1},
};

// The loader's state, made fresh for each load and carried through every file.
struct layout_cursor {
  int x = 0, big_chars = 0, small_chars = 0, y = 0;
  bool big = false;
  float colour[3] = {1.0f, 1.0f, 1.0f};
  // The last text's advance, taken back by "nlkx".
  int last_length = 0;
  bool last_big = false;
  // What a link or picture leaves out is taken from the previous one.
  std::string link_title, link_target;
  float u = 0.0f, v = 0.0f, u_end = 1.0f, v_end = 1.0f;
  int x_len = 0, y_len = 0;
};

const char* attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* a = node->properties; a; a = a->next)
    if (a->name && strcasecmp(reinterpret_cast<const char*>(a->name), name) == 0)
      return a->children && a->children->content ? reinterpret_cast<const char*>(a->children->content) : "";
  return nullptr;
}

int to_int(const char* text) {
  if (!text) return 0;
  errno = 0;
  const long value = strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, -LAYOUT_LIMIT, LAYOUT_LIMIT));
}

float to_float(const char* text) {
  if (!text) return 0.0f;
  const float value = strtof(text, nullptr);
  if (value != value) return 0.0f;  // NaN
  return std::clamp(value, -static_cast<float>(LAYOUT_LIMIT), static_cast<float>(LAYOUT_LIMIT));
}

int int_attribute(const xmlNode* node, const char* name, int missing) {
  const char* text = attribute(node, name);
  return text ? to_int(text) : missing;
}

std::string latin1(const char* utf8) {
  std::string out;
  if (utf8) xml_utf8_to_latin1(utf8, -1, out);
  return out;
}

// An element's text: the content of its first child.
std::string text_of(const xmlNode* node) {
  const xmlNode* child = node->children;
  return latin1(child && child->content ? reinterpret_cast<const char*>(child->content) : nullptr);
}

bool named(const xmlNode* node, const char* name) {
  return node->name && strcasecmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

enc_page* current_page() { return enc_pages.empty() ? nullptr : &enc_pages.back(); }

void new_line(layout_cursor& c) { c.y += c.big ? ENC_BIG_LINE : ENC_SMALL_LINE; }

// "pos", and the placing attributes of links and pictures.
void place(layout_cursor& c, const xmlNode* node) {
  if (const char* x = attribute(node, "x")) {
    c.x = to_int(x);
    c.big_chars = c.small_chars = 0;
  }
  if (const char* y = attribute(node, "y")) c.y = to_int(y);
}

void add_text(layout_cursor& c, std::string text, const std::string* link) {
  const int length = static_cast<int>(text.size());
  if (enc_page* page = current_page()) {
    enc_text_item item{c.x, c.big_chars, c.small_chars, c.y, c.big ? 1 : 0, c.colour[0], c.colour[1], c.colour[2],
                       std::move(text), link ? *link : std::string(), link != nullptr};
    page->texts.push_back(std::move(item));
  }
  (c.big ? c.big_chars : c.small_chars) += length;
  c.last_length = length;
  c.last_big = c.big;
}

void read_link(layout_cursor& c, const xmlNode* node) {
  place(c, node);
  const char* title = attribute(node, "title");
  const char* target = attribute(node, "ref");
  if (title) c.link_title = latin1(title);
  if (target) c.link_target = latin1(target);
  if (title && target && current_page())
    recorded_links.push_back({c.link_target, c.link_title, enc_last_page()});
  add_text(c, c.link_title, &c.link_target);
}

void read_colour(layout_cursor& c, const xmlNode* node) {
  const char* r = attribute(node, "r");
  const char* g = attribute(node, "g");
  const char* b = attribute(node, "b");
  if (r || g || b) {
    c.colour[0] = to_float(r);
    c.colour[1] = to_float(g);
    c.colour[2] = to_float(b);
  }
  encyclopedia_colour_by_name(text_of(node).c_str(), c.colour);
}

// "image" gives its region and size in units; "simage" and "ddsimage" a tile of a square
// picture cut into tiles. A tile size that does not fit the picture is refused, since the
// tile count divides by it.
void read_image(layout_cursor& c, const xmlNode* node, bool tiled) {
  place(c, node);
  const char* name = attribute(node, "name");
  enc_image_item image{};
  int width = 0, height = 0;
  if (tiled) {
    const int image_size = int_attribute(node, "isize", 0);
    const int tile_size = int_attribute(node, "tsize", 0);
    if (tile_size <= 0 || image_size < tile_size) {
      LOG_ERROR("Encyclopedia picture \"%s\": tile size %d does not fit the picture size %d; left out",
                name ? name : "", tile_size, image_size);
      return;
    }
    const int tile = int_attribute(node, "tid", 0);
    const int per_row = image_size / tile_size;
    const float f = static_cast<float>(tile_size) / static_cast<float>(image_size);
    const float shown = to_float(attribute(node, "size")) / 100.0f * static_cast<float>(tile_size);
    width = height = static_cast<int>(std::clamp(shown, -static_cast<float>(LAYOUT_LIMIT),
                                                 static_cast<float>(LAYOUT_LIMIT)));
    image.u_start = static_cast<float>(tile % per_row) * f;
    image.v_start = static_cast<float>(tile / per_row) * f;
    image.u_end = image.u_start + f;
    image.v_end = image.v_start + f;
  } else {
    if (const char* u = attribute(node, "u")) c.u = to_float(u);
    if (const char* v = attribute(node, "v")) c.v = to_float(v);
    if (const char* u = attribute(node, "uend")) c.u_end = to_float(u);
    if (const char* v = attribute(node, "vend")) c.v_end = to_float(v);
    if (const char* w = attribute(node, "xlen")) c.x_len = to_int(w);
    if (const char* h = attribute(node, "ylen")) c.y_len = to_int(h);
    image.u_start = c.u, image.v_start = c.v, image.u_end = c.u_end, image.v_end = c.v_end;
    width = c.x_len;
    height = c.y_len;
  }
  image.texture = name ? register_data_file_texture(name, TEXTURE_UI) : TEXTURE_NONE;
  image.mouseover = int_attribute(node, "mouseover", 0) ? 1 : 0;
  enc_page* page = current_page();
  if (image.mouseover && page && !page->images.empty()) {
    const enc_image_item& before = page->images.back();
    image.x = before.x, image.big_chars = before.big_chars, image.small_chars = before.small_chars;
    image.x_end = before.x_end, image.big_chars_end = before.big_chars_end;
    image.small_chars_end = before.small_chars_end;
    image.y = before.y, image.y_end = before.y_end;
  } else {
    image.x = c.x, image.big_chars = c.big_chars, image.small_chars = c.small_chars;
    image.x_end = c.x + width, image.big_chars_end = c.big_chars, image.small_chars_end = c.small_chars;
    image.y = c.y;
    image.y_end = c.y + height;
  }
  if (int_attribute(node, "xposupdate", 1)) {
    c.x = image.x_end;
    c.big_chars = image.big_chars_end;
    c.small_chars = image.small_chars_end;
  }
  if (int_attribute(node, "yposupdate", 1)) c.y = image.y_end - (c.big ? ENC_BIG_LINE : ENC_SMALL_LINE);
  if (page) page->images.push_back(image);
}

// One element of a category file; false when the page limit ends the reading of its level.
bool read_element(layout_cursor& c, const xmlNode* node) {
  if (named(node, "Page")) {
    if (static_cast<int>(enc_pages.size()) >= ENC_MAX_PAGES - 1) {
      LOG_ERROR("Too many Enc Pages, limit of %d hit", ENC_MAX_PAGES);
      return false;
    }
    enc_pages.push_back(enc_page{latin1(attribute(node, "name")), {}, {}, 0});
    c.x = 2, c.big_chars = 0, c.small_chars = 0, c.y = 2;
  } else if (named(node, "Size")) {
    c.big = text_of(node) == "Big";
  } else if (named(node, "Color")) {
    read_colour(c, node);
  } else if (named(node, "Text")) {
    add_text(c, text_of(node), nullptr);
  } else if (named(node, "link")) {
    read_link(c, node);
  } else if (named(node, "nl")) {
    c.x = 2, c.big_chars = 0, c.small_chars = 0;
    new_line(c);
  } else if (named(node, "nlkx")) {
    new_line(c);
    int& chars = c.last_big ? c.big_chars : c.small_chars;
    chars = std::max(0, chars - c.last_length);
  } else if (named(node, "pos")) {
    place(c, node);
  } else if (named(node, "image")) {
    read_image(c, node, false);
  } else if (named(node, "simage") || named(node, "ddsimage")) {
    read_image(c, node, true);
  }
  if (enc_page* page = current_page()) page->height = std::max(page->height, c.y);
  return true;
}

// Every element in document order: each one, then its children, then its next siblings. An
// include's content counts as part of its level.
bool read_level(layout_cursor& c, const xmlNode* first) {
  for (const xmlNode* node = first; node; node = node->next) {
    if (node->type == XML_ENTITY_REF_NODE) {
      if (!read_level(c, node->children)) return false;
    } else if (node->type == XML_ELEMENT_NODE) {
      if (!read_element(c, node)) return false;
      read_level(c, node->children);
    }
  }
  return true;
}

xmlDoc* read_file(const char* path) { return xml_read_with_includes(path, "encyclopedia"); }

// The category's file in the chosen language, else in English; null when neither reads.
xmlDoc* open_category(const std::string& category, enc_document_reader reader) {
  for (const char* lang : {static_cast<const char*>(language), "en"}) {
    char path[256];
    snprintf_capped(path, sizeof(path), "languages/%s/Encyclopedia/%s.xml", lang, category.c_str());
    if (!file_name_is_legal(path)) return nullptr;
    if (xmlDoc* doc = reader(path)) return doc;
  }
  return nullptr;
}

// The "Category" elements anywhere in the index file, in document order. A category that
// cannot be read ends the categories of its level.
bool read_categories(layout_cursor& c, const xmlNode* first, enc_document_reader reader) {
  for (const xmlNode* node = first; node; node = node->next) {
    if (node->type == XML_ENTITY_REF_NODE) {
      if (!read_categories(c, node->children, reader)) return false;
      continue;
    }
    if (node->type != XML_ELEMENT_NODE) continue;
    if (named(node, "Category")) {
      const std::string category = text_of(node);
      enc_categories.push_back(category);
      xmlDoc* doc = open_category(category, reader);
      if (!doc) {
        LOG_ERROR("Encyclopedia category \"%s\" could not be read", category.c_str());
        return false;
      }
      read_level(c, xmlDocGetRootElement(doc));
      xmlFreeDoc(doc);
    }
    read_categories(c, node->children, reader);
  }
  return true;
}

bool is_root(const std::string& name, int root) { return strcasecmp(name.c_str(), ROOT_PAGES[root]) == 0; }

int root_of(const std::string& name) {
  for (int r = 0; r < 3; ++r)
    if (is_root(name, r)) return r;
  return -1;
}

// Names and titles match in any case; the index build hashes them as they stand rather than
// making lower-case copies of every link's texts.
struct nocase_hash {
  size_t operator()(std::string_view text) const {
    size_t h = 1469598103934665603ull;  // FNV-1a
    for (char ch : text) {
      h ^= static_cast<unsigned char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      h *= 1099511628211ull;
    }
    return h;
  }
};
struct nocase_equal {
  bool operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
  }
};

}  // namespace

void load_encyclopedia_index_from(const char* path, enc_document_reader reader) {
  xmlDoc* doc = path && reader ? reader(path) : nullptr;
  if (!doc) return;
  layout_cursor cursor;
  read_categories(cursor, xmlDocGetRootElement(doc), reader);
  xmlFreeDoc(doc);
  for (enc_page& page : enc_pages) page.height = page.height > ENC_VIEW_HEIGHT ? page.height - ENC_VIEW_HEIGHT : 0;
}

void load_encyclopedia_index(const char* path) { load_encyclopedia_index_from(path, read_file); }

void FreeXML() {
  enc_pages.clear();
  enc_pages.shrink_to_fit();
  enc_categories.clear();
  enc_index.clear();
  enc_index.shrink_to_fit();
  recorded_links.clear();
  recorded_links.shrink_to_fit();
  enc_last_search.clear();
  index_built = false;
}

int encyclopedia_recorded_links() { return static_cast<int>(recorded_links.size()); }

int build_encyclopedia_index() {
  if (enc_pages.size() < 2) {
    add_coloured_text_line(0, CHAT_SERVER, encyclerror_str, -1);
    return 0;
  }
  if (index_built) return 1;
  index_built = true;

  // Each page's root (-1 for none) and the page holding the first link to it (-1 for none), so
  // that a step of a trace is one array look-up.
  std::unordered_map<std::string_view, int, nocase_hash, nocase_equal> first_link_to;
  first_link_to.reserve(recorded_links.size());
  for (const recorded_link& link : recorded_links) first_link_to.try_emplace(link.target, link.page);
  std::vector<int> root_of_page(enc_pages.size()), linked_from(enc_pages.size());
  for (size_t i = 0; i < enc_pages.size(); ++i) {
    root_of_page[i] = root_of(enc_pages[i].name);
    const auto holder = first_link_to.find(enc_pages[i].name);
    linked_from[i] = holder == first_link_to.end() ? -1 : holder->second;
  }

  struct title_group {
    const std::string* title;
    std::array<const std::string*, ENC_MAX_TITLE_TARGETS> targets;  // first spellings, distinct in any case
    size_t count;
  };
  std::vector<title_group> groups;
  std::unordered_map<std::string_view, size_t, nocase_hash, nocase_equal> group_of;
  int index_page = -1;
  for (const recorded_link& link : recorded_links) {
    int page = link.page, root = -1;
    for (int step = 0; step < ENC_TRACE_STEPS && page >= 0; ++step) {
      root = root_of_page[static_cast<size_t>(page)];
      if (root >= 0) break;
      page = linked_from[static_cast<size_t>(page)];
    }
    if (root != INDEX_ROOT || page < 0) continue;
    if (index_page < 0) index_page = page;
    const auto [at, added] = group_of.try_emplace(link.title, groups.size());
    if (added) groups.push_back({&link.title, {}, 0});
    title_group& group = groups[at->second];
    if (group.count >= ENC_MAX_TITLE_TARGETS) continue;
    const auto same = [&](const std::string* seen) { return nocase_equal{}(*seen, link.target); };
    if (std::none_of(group.targets.begin(), group.targets.begin() + group.count, same))
      group.targets[group.count++] = &link.target;
  }
  size_t entries = 0;
  for (const title_group& group : groups) entries += group.count < ENC_MAX_TITLE_TARGETS ? group.count : 0;
  // The list grows in whole steps, all of them at once.
  enc_index.reserve((entries + INDEX_GROWTH - 1) / INDEX_GROWTH * INDEX_GROWTH);
  for (const title_group& group : groups) {
    if (group.count >= ENC_MAX_TITLE_TARGETS) continue;
    for (size_t i = 0; i < group.count; ++i) {
      const std::string& target = *group.targets[i];
      enc_index.push_back({target, group.count == 1 ? *group.title : *group.title + " (" + target + ")", index_page});
    }
  }
  recorded_links.clear();
  recorded_links.shrink_to_fit();
  return 1;
}

int find_encyclopedia_page(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < enc_pages.size(); ++i)
    if (strcasecmp(enc_pages[i].name.c_str(), name) == 0) return static_cast<int>(i);
  return -1;
}

bool encyclopedia_colour_by_name(const char* name, float rgb[3]) {
  if (!name) return false;
  for (const named_colour& c : COLOUR_NAMES)
    if (strcasecmp(c.name, name) == 0) {
      rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
      return true;
    }
  return false;
}

std::vector<int> search_encyclopedia_titles(const char* text) {
  std::vector<int> found;
  if (!text) return found;
  const size_t length = strlen(text);
  for (size_t i = 0; i < enc_index.size() && found.size() < ENC_MAX_SEARCH_RESULTS; ++i) {
    const std::string& title = enc_index[i].title;
    if (find_substring_nocase(title.c_str(), title.size(), text, length)) found.push_back(static_cast<int>(i));
  }
  return found;
}

bool encyclopedia_link_is_web(const std::string& target) {
  return begins_nocase(target.c_str(), "http://") || begins_nocase(target.c_str(), "https://");
}

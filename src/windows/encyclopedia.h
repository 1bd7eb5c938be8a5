// The encyclopedia's page store: pages of positioned, coloured text, links and images, read
// once at start-up from the language's "Encyclopedia" folder and laid out in a virtual grid
// (lines of 18 units for big text and 15 for small; x in elevenths of the widest character),
// the index of link titles traced from the three root pages, and the title search. The help
// window's Help, Skills and Encyclopedia tabs draw from it (encyclopedia_window.h).
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "gfx/textures.h"
#include "xml/xml_types.h"

// The page table's size; the loader stops one page short of it.
constexpr int ENC_MAX_PAGES = 1000;
// Virtual units of a line of big and of small text.
constexpr int ENC_BIG_LINE = 18;
constexpr int ENC_SMALL_LINE = 15;
// The height of the view that needs no scrolling; a page's scroll range is what lies below it.
constexpr int ENC_VIEW_HEIGHT = 310;
// Steps a link is traced towards a root page before it is left out of the index.
constexpr int ENC_TRACE_STEPS = 10;
// A title with this many distinct targets is too vague to index.
constexpr int ENC_MAX_TITLE_TARGETS = 10;
constexpr int ENC_MAX_SEARCH_RESULTS = 25;

// One text or link. x and the character counts place its left edge; y its top.
struct enc_text_item {
  int x;            // virtual units
  int big_chars;    // characters of big text to its left on the line
  int small_chars;  // characters of small text to its left on the line
  int y;            // virtual units
  int big;          // 1: big text
  float r, g, b;
  std::string text;  // ISO-8859-1
  std::string link;  // a page name or a web address
  bool is_link;
};

// One picture: its box in the virtual grid and the texture region it shows.
struct enc_image_item {
  int x, big_chars, small_chars;              // left edge
  int x_end, big_chars_end, small_chars_end;  // right edge
  texture_handle texture;
  int y, y_end;       // top and bottom, virtual units
  uint8_t mouseover;  // shown in place of the image before it while the mouse is over that one
  float u_start, v_start, u_end, v_end;
};

struct enc_page {
  std::string name;  // ISO-8859-1
  std::vector<enc_text_item> texts;
  std::vector<enc_image_item> images;
  int height;  // the largest layout y while loading; the scroll range afterwards
};

struct enc_index_entry {
  std::string target;  // the page name the links give
  std::string title;   // shown in the menus
  int root;            // page index of the root the links were traced to
};

// Per run: filled by the loader and the index build, emptied by FreeXML.
extern std::vector<enc_page> enc_pages;
extern std::vector<std::string> enc_categories;
extern std::vector<enc_index_entry> enc_index;
// The last text searched for ("" none).
extern std::string enc_last_search;

// The index of the last page, -1 before loading.
inline int enc_last_page() { return static_cast<int>(enc_pages.size()) - 1; }

// Reads the index file and every category file it names (each in the `language` option's
// folder, else in English's); nothing happens when the index cannot be read.
void load_encyclopedia_index(const char* path);
// The same with the documents coming from the reader (a parsed file, or null when there is
// none); the tests and the fuzz target hand their files in from memory.
using enc_document_reader = xmlDoc* (*)(const char* path);
void load_encyclopedia_index_from(const char* path, enc_document_reader reader);
// Frees pages, items, categories, the index, the recorded links and the search text.
void FreeXML();

// Builds the index from the links recorded while loading, once; the links are then dropped.
// 1 when at least two pages exist (the index may still be empty without an "index" page), else
// 0 with the failure in the console.
int build_encyclopedia_index();
// Links recorded while loading and not yet turned into the index.
int encyclopedia_recorded_links();

// The first page of that name (any case), -1 when none.
int find_encyclopedia_page(const char* name);
// Sets rgb from one of the sixteen colour names (any case); false leaves it unchanged.
bool encyclopedia_colour_by_name(const char* name, float rgb[3]);
// The index entries whose titles hold the text (any case), in index order, at most
// ENC_MAX_SEARCH_RESULTS.
std::vector<int> search_encyclopedia_titles(const char* text);
// True for an address of the web (http or https, any case) rather than a page name.
bool encyclopedia_link_is_web(const std::string& target);

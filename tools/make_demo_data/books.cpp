// The demo's books: the two-page book's cover "textures/book1.dds" (two parchment pages on
// brown leather), the pictures the books show
// ("textures/book_leaf.dds", "textures/book_tower.dds"), the six race books, two knowledge
// books and a letter under "languages/en/books/", and the knowledge books' index
// "knowledge.xml". Every book has titles, text over several pages and captioned pictures
// beside, across and below the text. The letter's sheet is the map window's parchment,
// "textures/paper1.dds".
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo_bookshelf.h"
#include "demo_data.h"
#include "demo_topics.h"

namespace demo {

namespace {

using picture = std::vector<uint8_t>;

void put(picture& rgba, int width, int x, int y, int r, int g, int b, int a) {
  uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(b);
  p[3] = static_cast<uint8_t>(a);
}

// Leather round two pages of parchment with a dark spine between them. Symmetric top to
// bottom, so either row order shows the same book.
void write_cover(const std::string& data_dir) {
  constexpr int W = 512, H = 256;
  picture rgba(static_cast<size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int edge_y = std::min(y, H - 1 - y), edge_x = std::min(x, W - 1 - x);
      const double grain = value_noise(x / 512.0, y / 256.0, 24, 5);
      const bool leather = edge_y < 12 || edge_x < 14;
      const bool spine = std::abs(x - W / 2) < 4;
      if (leather)
        put(rgba, W, x, y, static_cast<int>(95 + 30 * grain), static_cast<int>(55 + 20 * grain), 30, 255);
      else if (spine)
        put(rgba, W, x, y, 120, 90, 55, 255);
      else
        put(rgba, W, x, y, static_cast<int>(232 + 15 * grain), static_cast<int>(214 + 15 * grain),
            static_cast<int>(168 + 12 * grain), 255);
    }
  write_dds(data_dir + "/textures/book1.dds", W, H, rgba);
}

// A green leaf on nothing, and a grey tower under a blue sky.
void write_pictures(const std::string& data_dir) {
  constexpr int S = 128;
  picture leaf(static_cast<size_t>(S) * S * 4, 0), tower(static_cast<size_t>(S) * S * 4, 0);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const double u = (x + 0.5) / S - 0.5, v = (y + 0.5) / S - 0.5;
      // An ellipse turned 45 degrees, with a darker vein along its length.
      const double a = (u + v) / std::sqrt(2.0), b = (u - v) / std::sqrt(2.0);
      const double r = std::hypot(a / 0.46, b / 0.22);
      if (r < 1.0) {
        const bool vein = std::fabs(b) < 0.012;
        put(leaf, S, x, y, vein ? 30 : 60, vein ? 110 : 170, vein ? 20 : 50, 255);
      }
      const bool body = std::fabs(u) < 0.16 && v > -0.25;
      const bool battlement = std::fabs(u) < 0.22 && v > -0.33 && v <= -0.25 && static_cast<int>((u + 0.22) * 30) % 2 == 0;
      if (body || battlement)
        put(tower, S, x, y, 120, 120, 125, 255);
      else
        put(tower, S, x, y, 90, 150, 220, 255);
    }
  write_dds(data_dir + "/" + demo_books::LEAF_PICTURE, S, S, leaf);
  write_dds(data_dir + "/" + demo_books::TOWER_PICTURE, S, S, tower);
}

std::string paragraph(const std::string& topic, int n) {
  static const char* const sentences[] = {
      "The old keepers wrote down what they saw, and what they wrote is kept here.",
      "Every season brings its own work, and every work its own song.",
      "Those who listen to the wind learn where the rain will fall.",
      "The valley remembers those who tend it with patience and care.",
      "A careful hand and a quiet mind make lighter work of any task.",
  };
  std::string text = topic + ", part " + std::to_string(n + 1) + ". ";
  for (int i = 0; i < 4; ++i) text += std::string(sentences[(n + i) % 5]) + (i < 3 ? " " : "");
  return text;
}

std::string image(const char* source, int x, int y, int w, int h, const std::string& caption) {
  return "<image src=\"" + std::string(source) + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
         // The pictures' rows run top to bottom: v 0 is their top.
         "\" v_start=\"0\" v_end=\"1\">" + caption + "</image>";
}

// A two-page book: title, author, paragraphs and two captioned pictures, over several pages.
std::string two_page_book(const std::string& title, const std::string& author, const std::string& topic) {
  std::string book = "<book title=\"" + title + "\">\n<page><title>" + title + "</title><author>" + author +
                     "</author>";
  for (int i = 0; i < 3; ++i) book += "<text>" + paragraph(topic, i) + "</text>";
  book += "</page>\n<page>" +
          image(demo_books::LEAF_PICTURE, 130, 20, 70, 70, "A leaf of the valley, drawn by the keepers.");
  for (int i = 3; i < 7; ++i) book += "<text>" + paragraph(topic, i) + "</text>";
  book += "</page>\n<page>" + image(demo_books::TOWER_PICTURE, 60, 40, 90, 90,
                                    "The old tower on the wall, where the watch has stood for a hundred years.");
  for (int i = 7; i < 10; ++i) book += "<text>" + paragraph(topic, i) + "</text>";
  return book + "</page>\n</book>\n";
}

}  // namespace

void write_books(const std::string& data_dir) {
  write_cover(data_dir);
  write_pictures(data_dir);
  const struct {
    const char* file;
    const char* title;
  } races[] = {{"human", "Humans"}, {"dwarf", "Dwarves"}, {"elf", "Elves"},
               {"gnome", "Gnomes"}, {"morrek", "Morrek"}, {"skarven", "Skarven"}};
  for (const auto& r : races)
    write_text(data_dir, std::string("languages/en/books/races/") + r.file + ".xml",
               two_page_book(std::string("The ") + r.title, "The Keepers of the Valley",
                             std::string("Of the ") + r.title));
  std::string index = "<Knowledge_Books>\n";
  for (int id : demo_books::KNOWLEDGE_BOOKS) {
    const std::string topic = demo_knowledge::TOPICS[id];
    const std::string file = "books/knowledge" + std::to_string(id) + ".xml";
    write_text(data_dir, "languages/en/" + file, two_page_book(topic, "The Scholars of the Valley", topic));
    index += "  <Knowledge ID=\"" + std::to_string(id) + "\">" + file + "</Knowledge>\n";
  }
  write_text(data_dir, "knowledge.xml", index + "</Knowledge_Books>\n");
  write_text(data_dir, std::string("languages/en/") + demo_books::LETTER_FILE,
             "<book title=\"A Letter\">\n<page><title>Dear traveller,</title>"
             "<text>The herbs in this book grow by the lake. Pick them at dawn, when the dew is on them.</text>" +
                 image(demo_books::LEAF_PICTURE, 90, 110, 80, 80, "The herb you are looking for.") +
                 "<text>" + paragraph("A letter", 0) + "</text><text>" + paragraph("A letter", 1) +
                 "</text><author>Mira</author></page>\n</book>\n");
}

}  // namespace demo

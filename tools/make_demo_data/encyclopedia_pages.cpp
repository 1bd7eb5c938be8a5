// The English encyclopedia of the demo world: "languages/en/Encyclopedia/index.xml" naming two
// categories, "general.xml" (the index, the help window's "HelpPage" and "newskills" and the
// topics they lead to) and "world.xml" (places and creatures, and the old road, whose ninth
// mile is nine links from the index), and the picture "textures/encyclopedia.dds" the pages
// show whole and as tiles, with a mouse-over tile.
//
// The picture is 128 x 128 pixels in four 64 x 64 tiles: a red disc, a green diamond, a blue
// ring and a yellow square, each on a dark ground.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

// Twice TILE_SIZE, so that a pixel's tile number stays within 0 to 3. The page elements below
// repeat both sizes as literal text (isize 128, tsize 64), so a change here must be made there
// too.
constexpr int PICTURE_SIZE = 128;
constexpr int TILE_SIZE = 64;
// The closing page's text says "Nine miles" in words, so it has to be changed along with this
// number.
constexpr int ROAD_MILES = 9;

// Makes text fit for element content and for double-quoted attributes. It walks the input once and
// appends to a separate string, so an ampersand it has just written is not escaped again: "a<b &
// c" becomes "a&lt;b &amp; c". Apostrophes pass unchanged, so attributes built with it must keep
// double quotes. Text that is already escaped would come out escaped twice.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Builds one page's elements in reading order.
class page_writer {
 public:
  // Opens the Page element, which stays open until done() adds the closing tag. The page name is
  // also the string that link() targets are written with.
  explicit page_writer(const std::string& name) { xml_ = "  <Page name=\"" + escaped(name) + "\">\n"; }
  page_writer& big() { return add("<Size>Big</Size>"); }
  page_writer& small() { return add("<Size>Small</Size>"); }
  // The name goes in unescaped, so it must be a plain word.
  page_writer& colour(const std::string& name) { return add("<Color>" + name + "</Color>"); }
  // Two decimals a channel: (1.0, 0.5, 0.2) gives r="1.00" g="0.50" b="0.20", 35 characters in
  // all, well within the buffer.
  page_writer& rgb(double r, double g, double b) {
    char buffer[96];
    snprintf(buffer, sizeof(buffer), "<Color r=\"%.2f\" g=\"%.2f\" b=\"%.2f\"/>", r, g, b);
    return add(buffer);
  }
  // Spaces at either end are kept; sentences split for a change of colour rely on them.
  page_writer& text(const std::string& words) { return add("<Text>" + escaped(words) + "</Text>"); }
  page_writer& nl() { return add("<nl/>"); }
  page_writer& nlkx() { return add("<nlkx/>"); }
  page_writer& link(const std::string& title, const std::string& target) {
    return add("<link title=\"" + escaped(title) + "\" ref=\"" + escaped(target) + "\"/>");
  }
  page_writer& pos(int x, int y) { return add("<pos x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>"); }
  // Takes finished XML as it stands, for elements without a method of their own. The caller does
  // any escaping.
  page_writer& element(const std::string& raw) { return add(raw); }
  // Returns a new string and leaves the writer unchanged, so a chain that began on a temporary
  // writer can safely end here: the result does not refer to it.
  std::string done() const { return xml_ + "  </Page>\n"; }

 private:
  // Every element passes through here, which keeps one to a line in call order. Returning the
  // writer itself is what lets the calls be chained.
  page_writer& add(const std::string& element) {
    xml_ += "    " + element + "\n";
    return *this;
  }
  std::string xml_;
};

// A page's heading: big yellow words on their own line, then small white text.
page_writer titled(const std::string& name, const std::string& title) {
  // The size and colour elements come before the words they apply to. The last two set the body
  // style, so a page only names a colour where it departs from white.
  page_writer page(name);
  page.big().colour("yellow").text(title).nl().small().colour("white");
  return page;
}

// Links are plain strings that nothing here checks against page names: renaming a page means
// changing each link to it, in world_pages() as well. Several targets, such as "square",
// "creatures" and "road1", are pages of the other category.
std::string general_pages() {
  std::string xml;
  xml += titled("index", "Encyclopedia of the demo world")
             .text("Everything the demo world holds, one link away.")
             .nl()
             .nl()
             .colour("cyan")
             .link("Walking about", "walking")
             .nl()
             .link("Talking to people", "chat")
             .nl()
             .link("The windows", "windows")
             .nl()
             .link("The paved square", "square")
             .nl()
             .link("Creatures", "creatures")
             .nl()
             .link("The old road", "road1")
             .nl()
             .link("Your skills", "newskills")
             .nl()
             .link("The project's web page", "https://example.org/orvane")
             .nl()
             .nl()
             .colour("white")
             .text("The four signs of the world:")
             .nl()
             .element("<image name=\"textures/encyclopedia.dds\" u=\"0\" v=\"0\" uend=\"1\" vend=\"1\" "
                      "xlen=\"64\" ylen=\"64\" x=\"2\" xposupdate=\"0\"/>")
             .nl()
             .done();
  // The sentence with the blue word is three text elements with colour changes between them and no
  // line break, so the spaces around the word sit in its neighbours.
  xml += titled("HelpPage", "Help")
             .text("Welcome to the demo world. The pages here tell you how to play.")
             .nl()
             .text("Click a ")
             .colour("cyan")
             .text("blue word")
             .colour("white")
             .text(" to read its page.")
             .nl()
             .nl()
             .colour("cyan")
             .link("Walking about", "walking")
             .nl()
             .link("Talking to people", "chat")
             .nl()
             .link("The windows", "windows")
             .nl()
             .link("Back to the encyclopedia", "index")
             .done();
  xml += titled("newskills", "Skills")
             .text("You grow better at what you do. Two skills of the demo world:")
             .nl()
             .nl()
             .colour("cyan")
             .link("Attack", "attack")
             .nl()
             .link("Harvesting", "harvesting")
             .done();
  xml += titled("walking", "Walking about")
             .text("A left click on the ground walks you there; the wheel zooms the view.")
             .nl()
             .text("Insert and Delete turn you, Home steps forward.")
             .nl()
             .nl()
             .rgb(1.0, 0.5, 0.2)
             .text("Orange words are set by value, not by name.")
             .nl()
             .colour("cyan")
             .link("Back to help", "HelpPage")
             .done();
  xml += titled("chat", "Talking to people")
             .text("What you type in the input line is said aloud; #help lists the demo world's commands.")
             .nl()
             .colour("cyan")
             .link("Back to help", "HelpPage")
             .done();
  // Big text, then a line of small text under it, then more big text starting under the end
  // of the first big words.
  xml += titled("windows", "The windows")
             .big()
             .colour("lime")
             .text("Big words")
             .nlkx()
             .small()
             .colour("white")
             .text("small words under them")
             .nl()
             .text("Ctrl+H opens this help window; its tabs hold help, skills, the encyclopedia and the rules.")
             .nl()
             .text("In the Encyclopedia tab, press / to search the titles or right-click for bookmarks.")
             .nl()
             .colour("cyan")
             .link("Back to help", "HelpPage")
             .done();
  xml += titled("attack", "Attack")
             .text("Fighting raises it. Wolves roam west of the square.")
             .nl()
             .colour("cyan")
             .link("Creatures", "creatures")
             .done();
  xml += titled("harvesting", "Harvesting")
             .text("Gathering flowers and ore raises it.")
             .nl()
             .colour("teal")
             .text("Teal, as the encyclopedia names it.")
             .done();
  return xml;
}

std::string world_pages() {
  std::string xml;
  // A row of the four tiles, each with the next tile shown while the mouse is over it.
  page_writer square = titled("square", "The paved square");
  // Kept in a named variable because the loop adds to it; each call changes the page itself, so
  // the returned reference can be dropped.
  square.text("The heart of the demo map: a well, a house and a guard.").nl().nl();
  // Two elements a tile: the plain picture, then its mouse-over one with the following tile. The
  // remainder wraps the last round to the first, so tile 3 is paired with (3 + 1) % 4 = 0.
  for (int tile = 0; tile < 4; ++tile) {
    square.element("<simage name=\"textures/encyclopedia.dds\" isize=\"128\" tsize=\"64\" tid=\"" +
                   std::to_string(tile) + "\" size=\"50\" yposupdate=\"0\"/>");
    square.element("<simage name=\"textures/encyclopedia.dds\" isize=\"128\" tsize=\"64\" tid=\"" +
                   std::to_string((tile + 1) % 4) + "\" size=\"50\" mouseover=\"1\" yposupdate=\"0\"/>");
  }
  xml += square.nl().nl().nl().colour("silver").text("Move the mouse over a sign to turn it.").done();
  xml += titled("creatures", "Creatures")
             .text("The demo world has wolves and their leader.")
             .nl()
             .colour("cyan")
             .link("Wolves", "wolves")
             .done();
  xml += titled("wolves", "Wolves")
             .colour("grey")
             .text("Grey, quick and hungry.")
             .nl()
             .colour("cyan")
             .link("Creatures", "creatures")
             .done();
  // Builds a chain of pages, each linking to the next: road1 to road2 and so on, and road9 to
  // "roadsend". The index links to road1, so road9 is nine links away and the end page ten.
  for (int mile = 1; mile <= ROAD_MILES; ++mile) {
    page_writer road = titled("road" + std::to_string(mile), "The old road, mile " + std::to_string(mile));
    road.text("The road goes on.").nl().colour("cyan");
    if (mile < ROAD_MILES)
      road.link("Mile " + std::to_string(mile + 1), "road" + std::to_string(mile + 1));
    else
      road.link("The road's end", "roadsend");
    xml += road.done();
  }
  xml += titled("roadsend", "The road's end").text("Nine miles from the index, the road ends at the sea.").done();
  return xml;
}

// The pages are already marked up, so they are joined in without escaping.
std::string category_file(const std::string& pages) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<encyclopedia>\n" + pages + "</encyclopedia>\n";
}

// Four shapes on dark ground, one a tile.
std::vector<uint8_t> encyclopedia_picture() {
  std::vector<uint8_t> rgba(static_cast<size_t>(PICTURE_SIZE) * PICTURE_SIZE * 4);
  for (int y = 0; y < PICTURE_SIZE; ++y)
    for (int x = 0; x < PICTURE_SIZE; ++x) {
      // Tiles count along the rows: pixel (70, 10) is in tile 0 * 2 + 1 = 1, pixel (10, 70) in
      // tile 1 * 2 + 0 = 2.
      const int tile = (y / TILE_SIZE) * 2 + x / TILE_SIZE;
      // Distance from the tile's centre to the pixel's centre. The half pixel makes it run evenly
      // from -31.5 to 31.5, so the shapes come out symmetric.
      const double dx = (x % TILE_SIZE) - TILE_SIZE / 2.0 + 0.5, dy = (y % TILE_SIZE) - TILE_SIZE / 2.0 + 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      bool inside = false;
      uint8_t colour[3] = {0, 0, 0};
      // The commas separate whole assignments: the comparison alone sets the flag, and the colour
      // is set whether or not the pixel is inside. Each shape stops short of the tile's edge at
      // 32, leaving a rim of ground.
      switch (tile) {
        case 0: inside = r < 26, colour[0] = 230, colour[1] = 40, colour[2] = 40; break;
        // The sum of both distances makes the diamond: (19.5, 7.5) adds up to 27 and is inside,
        // (20.5, 7.5) reaches 28 and is not.
        case 1: inside = std::fabs(dx) + std::fabs(dy) < 28, colour[1] = 210, colour[0] = 40, colour[2] = 40; break;
        case 2: inside = r < 27 && r > 14, colour[2] = 230, colour[0] = 40, colour[1] = 60; break;
        // Tile 3. Offsets from -21.5 to 21.5 pass, a square 44 pixels wide.
        default: inside = std::fabs(dx) < 22 && std::fabs(dy) < 22, colour[0] = 230, colour[1] = 220, colour[2] = 30;
      }
      uint8_t* p = &rgba[(static_cast<size_t>(y) * PICTURE_SIZE + x) * 4];
      // Outside the shape all three channels are 24, a near-black grey; alpha is full everywhere.
      for (int c = 0; c < 3; ++c) p[c] = inside ? colour[c] : 24;
      p[3] = 255;
    }
  return rgba;
}

}  // namespace

// The category names in the index match the names of the two files written after it, without their
// ending. A further category needs both an entry and a file.
void write_encyclopedia(const std::string& data_dir) {
  write_text(data_dir, "languages/en/Encyclopedia/index.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!-- The demo encyclopedia's categories, read in this order. -->\n"
             "<index>\n  <Category>general</Category>\n  <Category>world</Category>\n</index>\n");
  write_text(data_dir, "languages/en/Encyclopedia/general.xml", category_file(general_pages()));
  write_text(data_dir, "languages/en/Encyclopedia/world.xml", category_file(world_pages()));
  write_dds(data_dir + "/textures/encyclopedia.dds", PICTURE_SIZE, PICTURE_SIZE, encyclopedia_picture());
}

}  // namespace demo

/*
 * Parses small XML texts into a colour container and compares the colours it then gives by name
 * and by index. The path is the same in the first three tests: text to libxml document, document
 * to container, then the defaults on top, so a name from the text is already there when its
 * default arrives. Lookups go from name to index to colour, with index 0 as the answer for a name
 * not found. The last test takes the global functions through a real file instead.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>

#include "io/io_test_support.h"
#include "ui/named_colours.h"
#include "xml/xmlhelper.h"

using OVGL_Colour::Colour_Container;

namespace {

// A container filled from the given file text, then topped up with the defaults.
struct Filled {
  Colour_Container c;
  explicit Filled(const std::string& xml) {
    // Without a recover option libxml returns null for text that is not well formed, so the
    // container is also handed a null document; xmlFreeDoc accepts null too.
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "named_colours.xml", nullptr, 0);
    c.load_xml_document(doc, "named_colours.xml");
    // Lookups come after this, so the container cannot keep pointers into the document.
    xmlFreeDoc(doc);
    c.add_defaults();
  }
  named_colour_rgba at(const char* name) const { return c.colour_at(c.index_of(name)); }
};

// Failures are reported at these shared lines, so the text passed in is what tells the cases
// apart.
void expect_colour(const named_colour_rgba& got, named_colour_rgba want, const char* what) {
  EXPECT_FLOAT_EQ(got.r, want.r) << what;
  EXPECT_FLOAT_EQ(got.g, want.g) << what;
  EXPECT_FLOAT_EQ(got.b, want.b) << what;
  EXPECT_FLOAT_EQ(got.a, want.a) << what;
}

}  // namespace

TEST(NamedColours, FileColoursWinOverDefaultsAndBadElementsAreSkipped) {
  Filled f(
      "<NAMED_COLOURS>"
      " <colour name='minimap.npc' r='1' g='0' b='0'/>"           // red instead of blue, alpha 1
      " <colour name='minimap.npc' r='0' g='1' b='0' a='0.5'/>"   // second definition: ignored
      " <Colour name='half' r=' 0.5x' g='0' b='0' a='0.25'/>"     // blanks and trailing junk
      " <colour name='bad' r='x' g='0' b='0'/>"                   // not a number
      " <colour name='minimap.pkable' r='0' g='-1' b='0'/>"        // negative: default stays
      " <colour name='nan' r='nan' g='0' b='0'/>"
      " <colour r='1' g='1' b='1'/>"                              // no name
      " <other name='x' r='1' g='1' b='1'/>"
      " <colour name='null' r='1' g='1' b='1'/>"
      "</NAMED_COLOURS>");
  expect_colour(f.at("minimap.npc"), {1, 0, 0, 1}, "file over default");
  expect_colour(f.at("half"), {0.5f, 0, 0, 0.25f}, "0.5x");
  EXPECT_EQ(f.c.index_of("bad"), 0u);
  EXPECT_EQ(f.c.index_of("nan"), 0u);
  EXPECT_EQ(f.c.index_of("x"), 0u);
  // The whole element is refused for its one negative component: the result is the default red,
  // not a mix with the file's r = 0.
  expect_colour(f.at("minimap.pkable"), {1, 0, 0, 1}, "default after a refused element");
  // "null" now names the file's white, while unknown names still give index 0, black.
  expect_colour(f.at("null"), {1, 1, 1, 1}, "null redefined");
  EXPECT_EQ(f.c.index_of("no.such.colour"), 0u);
  expect_colour(f.c.colour_at(0), {0, 0, 0, 1}, "index 0");
  expect_colour(f.c.colour_at(100000), {0, 0, 0, 1}, "foreign index");
}

TEST(NamedColours, DefaultsInTableOrder) {
  Filled f("<named_colours/>");
  struct row {
    const char* name;
    named_colour_rgba colour;
  };
  const row rows[] = {
      {"minimap.npc", {0, 0, 1, 1}},          {"minimap.buddy", {0, 0.9f, 1, 1}},
      {"minimap.mine", {0.15f, 0.65f, 0.45f, 1}}, {"global.mousehighlight", {0.5f, 0.5f, 1, 1}},
      {"buff.duration.background", {0.1f, 0.3f, 1, 0.7f}}, {"banner.food.zero", {1, 0.5f, 0, 0}},
  };
  for (const auto& r : rows) expect_colour(f.at(r.name), r.colour, r.name);
  // Index 0 is taken by the black fallback, so the first default gets 1; the empty root adds
  // nothing ahead of it.
  EXPECT_EQ(f.c.index_of("minimap.npc"), 1u);
  EXPECT_EQ(f.c.index_of("banner.food.zero"), 20u);
}

TEST(NamedColours, MalformedDocumentsLeaveOnlyDefaults) {
  for (const char* xml : {"<named_colours><colour", "<colours><colour name='a' r='1' g='1' b='1'/></colours>", ""}) {
    Filled f(xml);
    EXPECT_EQ(f.c.index_of("a"), 0u) << xml;
    expect_colour(f.at("minimap.npc"), {0, 0, 1, 1}, xml);
  }
}

// The global container reads "named_colours.xml" through the virtual file system.
class NamedColourFile : public io_test::FolderFixture {};

TEST_F(NamedColourFile, GlobalLookupsByName) {
  io_test::put(data + "named_colours.xml",
               "<named_colours><colour name='minimap.npc' r='1' g='0' b='0'/>"
               "<colour name='my.mark' r='0.2' g='0.4' b='0.6'/></named_colours>");
  // Has to precede the load, which opens the file through these callbacks.
  register_xml_input_callbacks();
  load_named_colours();
  float rgb[3];
  named_colour_rgb("minimap.npc", rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1);
  EXPECT_FLOAT_EQ(rgb[2], 0);
  named_colour_rgb("my.mark", rgb);
  EXPECT_FLOAT_EQ(rgb[1], 0.4f);
  // The file does not define this name, so the value shows that the global load adds the defaults
  // as well.
  named_colour_rgb("minimap.yourself", rgb);
  EXPECT_FLOAT_EQ(rgb[1], 1);
  named_colour_rgb("unknown", rgb);
  // The array still held a 1 from the lookup before, so a zero sum shows that an unknown name
  // overwrites it with black.
  EXPECT_FLOAT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
  EXPECT_EQ(find_named_colour("unknown"), 0u);
  EXPECT_NE(find_named_colour("my.mark"), 0u);
}

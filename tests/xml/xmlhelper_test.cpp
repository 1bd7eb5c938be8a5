/*
 * Checks the XML helper functions against small documents written inline as string literals,
 * parsed from memory through a fixture that frees them. The getter tests pin down what comes back
 * for odd text, a missing attribute or a null node, which differs from one function to the next.
 * The element-walking helpers, by contrast, must throw on null. The last test goes through
 * libxml's file reader instead, so its input callbacks have to be registered before anything is
 * opened.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <string>

#include "io/io_test_support.h"
#include "ui/extended_exception.h"
#include "xml/xmlhelper.h"

namespace {

// A document parsed from memory, freed with the fixture.
struct Doc {
  xmlDoc* doc;
  // A parse failure leaves doc null, and child() then dereferences a null root, so the text given
  // here must be well formed.
  explicit Doc(const std::string& text) : doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "t.xml", nullptr, 0)) {}
  ~Doc() { xmlFreeDoc(doc); }
  xmlNode* root() const { return xmlDocGetRootElement(doc); }
  // The first element child of the root with this name.
  xmlNode* child(const char* name) const {
    // Looks at direct children only and matches case exactly; among duplicates the first wins.
    for (xmlNode* n = root()->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(n->name), name) == 0) return n;
    return nullptr;
  }
};

}  // namespace

TEST(XmlGetters, NodeBoolIntFloat) {
  Doc d("<r><a>YES</a><b>True</b><c>1</c><d>on</d><e>2</e><f/><g>42x</g><h>2.5</h></r>");
  struct row {
    const char* name;
    int boolean;
    int integer;
  };
  // The two readings are independent: "YES" is true but 0 as a number, "2" is a number but not
  // true, "on" is neither, and "42x" gives its leading 42.
  const row rows[] = {{"a", 1, 0}, {"b", 1, 0}, {"c", 1, 1}, {"d", 0, 0}, {"e", 0, 2}, {"f", 0, 0}, {"g", 0, 42}};
  for (const auto& r : rows) {
    EXPECT_EQ(xml_node_bool(d.child(r.name)), r.boolean) << r.name;
    EXPECT_EQ(xml_node_int(d.child(r.name)), r.integer) << r.name;
  }
  EXPECT_DOUBLE_EQ(xml_node_float(d.child("h")), 2.5);
  EXPECT_EQ(xml_node_bool(nullptr), 0);
  EXPECT_EQ(xml_node_int(nullptr), 0);
  EXPECT_EQ(xml_node_float(nullptr), 0);
}

TEST(XmlGetters, AttributesByExactAndAnyCase) {
  Doc d("<r Size='12' w='3.5' kind='Torso' empty=''/>");
  // The attr getters ignore case while the prop getters do not, so "size" finds Size='12' in the
  // first and misses in the second. A missing integer attribute gives -1 from the former and 0
  // from the latter; the float getter returns the caller's fallback.
  EXPECT_EQ(xml_attr_int(d.root(), "size"), 12);
  EXPECT_EQ(xml_prop_int(d.root(), "size"), 0);
  EXPECT_EQ(xml_prop_int(d.root(), "Size"), 12);
  EXPECT_EQ(xml_attr_int(d.root(), "missing"), -1);
  EXPECT_FLOAT_EQ(xml_prop_float(d.root(), "w", 1.f), 3.5f);
  EXPECT_FLOAT_EQ(xml_prop_float(d.root(), "W", 7.f), 7.f);
  EXPECT_STREQ(xml_attr_string(d.root(), "KIND"), "Torso");
  EXPECT_STREQ(xml_attr_string(d.root(), "empty"), "");
  EXPECT_STREQ(xml_attr_string(d.root(), "none"), "");
  EXPECT_EQ(xml_attr_int(nullptr, "a"), 0);
  EXPECT_STREQ(xml_attr_string(nullptr, "a"), "");

  // The null name ends the table. "Torso" matches "torso" whatever the case and gives 1.
  const xml_name_value parts[] = {{"head", 0}, {"torso", 1}, {nullptr, 0}};
  EXPECT_EQ(xml_attr_lookup(d.root(), "kind", "part", parts), 1);
  EXPECT_EQ(xml_attr_lookup(d.root(), "w", "part", parts), -1);        // unknown word
  EXPECT_EQ(xml_attr_lookup(d.root(), "missing", "part", parts), -1);  // missing attribute
  EXPECT_EQ(find_value_by_name(parts, "HEAD", "part"), 0);
}

TEST(XmlGetters, CopyTextIntoBoundedBuffers) {
  Doc d("<r><name>Lantern</name><Empty></Empty><long>abcdefghij</long></r>");
  // Eight bytes hold seven characters and the terminator: "Lantern" just fits, and "abcdefghij" is
  // cut to "abcdefg".
  char buf[8] = "keep";
  xml_copy_child_text(buf, sizeof(buf), d.root(), "nothing");
  EXPECT_STREQ(buf, "keep");  // no such child: untouched
  xml_copy_child_text(buf, sizeof(buf), d.root(), "empty");
  EXPECT_STREQ(buf, "");
  xml_copy_child_text(buf, sizeof(buf), d.root(), "NAME");
  EXPECT_STREQ(buf, "Lantern");
  xml_copy_node_text(buf, sizeof(buf), d.child("long"));
  EXPECT_STREQ(buf, "abcdefg");
  char one[1] = {'x'};
  xml_copy_node_text(one, sizeof(one), d.child("long"));
  EXPECT_EQ(one[0], '\0');
  // Refilled so that an empty result proves a write: a null node clears the buffer, whereas a
  // missing child left it alone.
  strcpy(buf, "x");
  xml_copy_node_text(buf, sizeof(buf), nullptr);
  EXPECT_STREQ(buf, "");
  strcpy(buf, "x");
  xml_copy_child_text(buf, sizeof(buf), nullptr, "a");
  EXPECT_STREQ(buf, "");
}

TEST(XmlGetters, Utf8ToLatin1) {
  std::string out;
  // The literal is split before "e" because a hex escape would otherwise take it as another digit.
  EXPECT_TRUE(xml_utf8_to_latin1("Gr\xC3\xBC\xC3\x9F" "e", -1, out));
  EXPECT_EQ(out, "Gr\xFC\xDF" "e");
  // The length counts characters, not bytes: 3 covers G, r and the two-byte u-umlaut.
  EXPECT_TRUE(xml_utf8_to_latin1("Gr\xC3\xBC\xC3\x9F" "e", 3, out));
  EXPECT_EQ(out, "Gr\xFC");
  // "(" cannot follow the lead byte C3, so conversion fails and the earlier result is cleared.
  EXPECT_FALSE(xml_utf8_to_latin1("bad \xC3(", -1, out));
  EXPECT_EQ(out, "");
}

TEST(XmlHelpers, WalkElementsAndThrowOnNull) {
  Doc d("<r>text<!-- c --><a/>more<b><c/></b><!-- end --></r>");
  xmlNode* a = get_node_element_children(d.root());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(get_node_name(a), "a");
  xmlNode* b = get_next_element_node(a);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(node_name_equals(b, "b"));
  EXPECT_FALSE(node_name_equals(b, "B"));
  EXPECT_FALSE(node_name_equals(nullptr, "b"));
  // Only a comment follows b, and comments and text are skipped, so the walk ends in null.
  EXPECT_EQ(get_next_element_node(b), nullptr);
  EXPECT_EQ(get_node_element_children(get_node_element_children(b)), nullptr);

  struct row {
    const char* function;
    void (*call)();
  };
  const row rows[] = {
      {"get_next_element_node", [] { get_next_element_node(nullptr); }},
      {"get_node_element_children", [] { get_node_element_children(nullptr); }},
      {"get_node_name", [] { get_node_name(nullptr); }},
  };
  for (const auto& r : rows) {
    try {
      r.call();
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << r.function << " did not throw";
    } catch (const orvane::ExtendedException& e) {
      EXPECT_EQ(e.code(), 2);
      EXPECT_EQ(e.message(), "Node is zero");
      EXPECT_EQ(e.function(), r.function);
      EXPECT_EQ(e.file(), "xml/xmlhelper");
      EXPECT_NE(std::string(e.what()).find("item_not_found"), std::string::npos);
    }
  }
}

// The reader bound to the virtual file system finds a file that exists only packed in the
// updates folder.
class XmlInput : public io_test::FolderFixture {};

TEST_F(XmlInput, PackedFileInUpdatesIsParsedLikeAPlainFile) {
  register_xml_input_callbacks();
  io_test::put(updates + "colours/named.xml", "<named><c>updated</c></named>");
  // gzip replaces the plain file with its .gz, leaving only the packed copy to be found.
  io_test::run("gzip '" + updates + "colours/named.xml'");
  io_test::put(data + "plain.xml", "<plain>data</plain>");

  for (auto [name, text] : {std::pair{"colours/named.xml", "updated"}, std::pair{"plain.xml", "data"}}) {
    xmlDoc* doc = xmlReadFile(name, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr) << name;
    char buf[32];
    xmlNode* root = xmlDocGetRootElement(doc);
    // The first document keeps its text in a child element, the second directly in the root, whose
    // first child is then a text node.
    xmlNode* node = root->children && root->children->type == XML_ELEMENT_NODE ? root->children : root;
    xml_copy_node_text(buf, sizeof(buf), node);
    EXPECT_STREQ(buf, text);
    xmlFreeDoc(doc);
  }
  EXPECT_EQ(xmlReadFile("nowhere.xml", nullptr, XML_PARSE_NONET), nullptr);
}

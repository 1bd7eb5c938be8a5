// XML reading helpers. libxml2 parses every XML data file into a tree; this module binds
// libxml2's file input to the virtual file system, and gives the getters with which readers
// take texts, numbers, flags and attributes from nodes. The getters never fail: a missing
// node, attribute or text gives a default, and a null node or an unknown word is logged.
// The throwing helpers at the end serve the class-based code and throw
// orvane::ExtendedException. The text of an element is the content of its first child node.
// Main thread (and any thread that parses its own document).
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>

// Binds libxml2's file input to the virtual file system; called once by start-up before the
// first XML file is read.
void register_xml_input_callbacks();

// Parses a data file with entity substitution and without network access. Its external
// entities (includes) are read only when the name is a legal data file name that the virtual
// file system knows; any other (absolute, "..", another scheme, missing) is refused and logged
// as "<who>: Refused include '<name>'". Null when the file cannot be read or parsed.
xmlDoc* xml_read_with_includes(const char* path, const char* who);

// An attribute by exact name: its number, or the default (0 for the int form) when missing.
float xml_prop_float(const xmlNode* node, const char* attribute, float default_value);
int xml_prop_int(const xmlNode* node, const char* attribute);

// The element's text into dest (size >= 1, always terminated); none gives "".
void xml_copy_node_text(char* dest, size_t size, const xmlNode* element);
// The text of the first child element named child_name (any case); no such child leaves dest
// unchanged, a child without text gives "".
void xml_copy_child_text(char* dest, size_t size, const xmlNode* element, const char* child_name);
// 1 for the texts "yes", "true" and "1" in any case, else 0.
int xml_node_bool(const xmlNode* element);
// The same test on a text of its own (an attribute's value); null is false.
bool xml_text_is_true(const char* text);
int xml_node_int(const xmlNode* element);
double xml_node_float(const xmlNode* element);

// Attributes by name in any case: xml_attr_int gives -1 when missing; xml_attr_string gives
// the text inside the document (valid while it lives), "" when missing; xml_attr_lookup maps
// the text through a name table, -1 when missing or unknown.
struct xml_name_value {
  const char* name;  // null ends the table
  int value;
};
int xml_attr_int(const xmlNode* element, const char* attribute);
const char* xml_attr_string(const xmlNode* element, const char* attribute);
int xml_attr_lookup(const xmlNode* element, const char* attribute, const char* kind_word,
                    const xml_name_value* table);
// The value of the first entry named name (any case), or -1 with "Unknown <kind> "<name>"".
int find_value_by_name(const xml_name_value* table, const char* name, const char* kind_word);

// Converts UTF-8 text from a data file to the client's ISO-8859-1. At most max_chars
// characters are kept (max_chars < 0: all); a character without an ISO-8859-1 form becomes
// '?'. Invalid UTF-8 gives an empty text and false. (convert_utf8_to_latin1 into a string.)
bool xml_utf8_to_latin1(const char* utf8, int max_chars, std::string& out);

// The element's name ("" without one), and whether it is name in any case.
const char* xml_element_name(const xmlNode* node);
bool xml_element_named(const xmlNode* node, const char* name);
// The element's text as a string, up to 1023 bytes ("" without one).
std::string xml_element_text(const xmlNode* node);
// Visits the element children of node in order; an entity reference (an include) is read in
// place, as its content.
template <typename Visit>
void xml_for_each_element(const xmlNode* node, Visit visit) {
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (child->type == XML_ENTITY_REF_NODE)
      xml_for_each_element(child, visit);
    else if (child->type == XML_ELEMENT_NODE)
      visit(child);
  }
}
// Visits the attributes of an element in document order as (name, value); a value without
// text is "".
template <typename Visit>
void xml_for_each_attribute(const xmlNode* node, Visit visit) {
  for (const xmlAttr* a = node ? node->properties : nullptr; a; a = a->next) {
    const char* name = a->name ? reinterpret_cast<const char*>(a->name) : "";
    const char* value =
        a->children && a->children->content ? reinterpret_cast<const char*>(a->children->content) : "";
    visit(name, value);
  }
}
// Reads a definition file with its includes (who names the reader in refused-include lines)
// and hands its root to read_root when the root is root_name in any case. A file that cannot
// be read, has no root or the wrong one is logged as "Unable to read <kind> definition file
// <path>", "Unable to parse <kind> definition file <path>" or "Unknown key "<root>"
// ("<root_name>" expected).". 1 when read_root said the file read well, else 0.
int xml_read_definition_file(const char* path, const char* who, const char* kind, const char* root_name,
                             bool (*read_root)(const xmlNode* root));

// Throwing helpers: a null node throws item_not_found "Node is zero".
xmlNode* get_next_element_node(const xmlNode* node);
xmlNode* get_node_element_children(const xmlNode* node);
std::string get_node_name(const xmlNode* node);
// False for a null node.
bool node_name_equals(const xmlNode* node, const std::string& name);

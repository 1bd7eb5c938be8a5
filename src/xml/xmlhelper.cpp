/*
 * Loads XML documents with libxml2 through the virtual file system and reads names, text, numbers
 * and attributes from their nodes. register_xml_input_callbacks has to run before reads that
 * depend on that file system. xml_read_definition_file covers a whole load: it parses with
 * confined includes, checks the root's name, hands the root to a reader and frees the document.
 * Most value readers answer a null node with a log line and a fallback, whereas the
 * element-walking functions throw.
 */
#include "xml/xmlhelper.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlstring.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "ui/extended_exception.h"

namespace {

// libxml2 asks the most recently registered handlers first: every name the virtual file
// system knows is read through it (config folder, updates, zips, data folder, packed or
// not); other names fall through to libxml2's own handlers.
int xml_input_match(const char* name) { return vfs_exists_anywhere(name); }

// The returned handle becomes the context that libxml2 passes to the read and close handlers, so
// the file stays open until xml_input_close.
void* xml_input_open(const char* name) { return vfs_open_config_first(name); }

int xml_input_read(void* context, char* buffer, int length) {
  return static_cast<int>(vfs_read(static_cast<vfs_file*>(context), length, buffer));
}

int xml_input_close(void* context) {
  vfs_close(static_cast<vfs_file*>(context));
  return 1;
}

}  // namespace

namespace {

// The loader libxml2 had before a confined parse, and whose refusals are being logged.
xmlExternalEntityLoader default_entity_loader = nullptr;
const char* include_reader = "";

xmlParserInputPtr confined_entity_loader(const char* url, const char* id, xmlParserCtxtPtr context) {
  // The null test must come first, as the other checks read the string. The colon test turns away
  // anything with a URL scheme or drive letter, and the last one any name the virtual file system
  // lacks.
  if (!url || !file_name_is_legal(url) || strchr(url, ':') || !vfs_exists_anywhere(url)) {
    LOG_ERROR("%s: Refused include '%s'", include_reader, url ? url : "");
    return nullptr;
  }
  return default_entity_loader(url, id, context);
}

}  // namespace

xmlDoc* xml_read_with_includes(const char* path, const char* who) {
  // The entity loader is global to libxml2, so it is swapped for this one parse and put back
  // afterwards. Calls must not overlap or nest: an inner call would save confined_entity_loader as
  // the default, which would then call itself without end.
  default_entity_loader = xmlGetExternalEntityLoader();
  include_reader = who ? who : "";
  xmlSetExternalEntityLoader(confined_entity_loader);
  // NOENT puts the content of entities into the tree in place of reference nodes, so readers meet
  // included elements as ordinary children. NONET forbids network access. The caller owns the
  // document and frees it with xmlFreeDoc.
  xmlDoc* doc = xmlReadFile(path, nullptr, XML_PARSE_NOENT | XML_PARSE_NONET);
  xmlSetExternalEntityLoader(default_entity_loader);
  include_reader = "";
  return doc;
}

// A failure is only logged; later parses then run without these handlers.
void register_xml_input_callbacks() {
  if (xmlRegisterInputCallbacks(xml_input_match, xml_input_open, xml_input_read, xml_input_close) < 0)
    LOG_ERROR("Could not bind the XML reader to the virtual file system");
}

namespace {

// The text of an element: the content of its first child, null when it has none.
const char* node_text(const xmlNode* element) {
  // Only the first child counts: "<a>12<b/>34</a>" gives "12", and an element that begins with
  // another element gives null. The pointer belongs to the tree and dies with the document.
  if (!element->children || !element->children->content) return nullptr;
  return reinterpret_cast<const char*>(element->children->content);
}

// The first attribute whose name equals the given one in any case, or null.
const xmlAttr* find_attr_nocase(const xmlNode* element, const char* attribute) {
  for (const xmlAttr* a = element->properties; a; a = a->next)
    if (a->name && strcasecmp(reinterpret_cast<const char*>(a->name), attribute) == 0) return a;
  return nullptr;
}

// An attribute's text; absent text counts as empty.
const char* attr_text(const xmlAttr* a) {
  if (a->children && a->children->content) return reinterpret_cast<const char*>(a->children->content);
  return "";
}

// The name must match in case, unlike in the xml_attr functions. The default covers a null node or
// a missing attribute only; text that is present but not a number gives whatever convert makes of
// it, 0 with atof or atoi.
template <typename T, typename Convert>
T with_prop(const xmlNode* node, const char* attribute, T default_value, Convert convert) {
  if (!node) {
    LOG_ERROR("Node is null!");
    return default_value;
  }
  // xmlGetProp returns a copy, which is released below, so convert must return a value and not
  // keep the pointer.
  xmlChar* text = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute));
  if (!text) return default_value;
  T value = convert(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return value;
}

}  // namespace

float xml_prop_float(const xmlNode* node, const char* attribute, float default_value) {
  return with_prop<float>(node, attribute, default_value, [](const char* t) { return static_cast<float>(atof(t)); });
}

// A missing attribute gives 0 and cannot be told from a written "0"; xml_attr_int gives -1
// instead.
int xml_prop_int(const xmlNode* node, const char* attribute) {
  return with_prop<int>(node, attribute, 0, [](const char* t) { return atoi(t); });
}

// dest needs room for at least one byte, since a null element still writes the terminator. An
// element without text gives an empty string.
void xml_copy_node_text(char* dest, size_t size, const xmlNode* element) {
  if (!element) {
    LOG_ERROR("Node is null!");
    dest[0] = '\0';
    return;
  }
  const char* text = node_text(element);
  strcpy_capped(dest, text ? text : "", size);
}

// Looks at direct children only and takes the first match in any case. When none matches, dest is
// left untouched, so the caller must give it a value beforehand.
void xml_copy_child_text(char* dest, size_t size, const xmlNode* element, const char* child_name) {
  if (!element) {
    LOG_ERROR("Item is null!");
    dest[0] = '\0';
    return;
  }
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcasecmp(child->name, reinterpret_cast<const xmlChar*>(child_name)) == 0) {
      xml_copy_node_text(dest, size, child);
      return;
    }
  }
}

int xml_node_bool(const xmlNode* element) {
  if (!element) {
    LOG_ERROR("Node is null!");
    return 0;
  }
  return xml_text_is_true(node_text(element)) ? 1 : 0;
}

// The whole text must match: " yes" with a leading space or "01" is false.
bool xml_text_is_true(const char* text) {
  if (!text) return false;
  return strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0 || strcmp(text, "1") == 0;
}

int xml_node_int(const xmlNode* element) {
  if (!element) {
    LOG_ERROR("Node is null!");
    return 0;
  }
  // atoi reads the leading number and ignores the rest, so "12px" gives 12; text that does not
  // start with a number gives 0, the same as no text.
  const char* text = node_text(element);
  return text ? atoi(text) : 0;
}

double xml_node_float(const xmlNode* element) {
  if (!element) {
    LOG_ERROR("Node is null!");
    return 0;
  }
  const char* text = node_text(element);
  return text ? atof(text) : 0;
}

// Returns -1 for a missing attribute but 0 for a null element, and also 0 for an empty or
// non-numeric value.
int xml_attr_int(const xmlNode* element, const char* attribute) {
  if (!element) {
    LOG_ERROR("Node is null!");
    return 0;
  }
  const xmlAttr* a = find_attr_nocase(element, attribute);
  return a ? atoi(attr_text(a)) : -1;
}

// The result is never null. It points into the tree, so it must be copied if it is to outlive the
// document.
const char* xml_attr_string(const xmlNode* element, const char* attribute) {
  if (!element) {
    LOG_ERROR("Node is null!");
    return "";
  }
  const xmlAttr* a = find_attr_nocase(element, attribute);
  return a ? attr_text(a) : "";
}

// A missing attribute and a word not in the table both give -1 and are told apart only in the log.
// A null element gives 0, which may also be a valid table value.
int xml_attr_lookup(const xmlNode* element, const char* attribute, const char* kind_word,
                    const xml_name_value* table) {
  if (!element) {
    LOG_ERROR("Node is null!");
    return 0;
  }
  const xmlAttr* a = find_attr_nocase(element, attribute);
  if (!a) {
    LOG_ERROR("Unable to find property %s in node %s\n", attribute,
              element->name ? reinterpret_cast<const char*>(element->name) : "");
    return -1;
  }
  return find_value_by_name(table, attr_text(a), kind_word);
}

// The table ends at the entry whose name is null, so each table needs that entry. A null table
// behaves like an empty one.
int find_value_by_name(const xml_name_value* table, const char* name, const char* kind_word) {
  for (const xml_name_value* p = table; p && p->name; ++p)
    if (strcasecmp(p->name, name) == 0) return p->value;
  LOG_ERROR("Unknown %s \"%s\"\n", kind_word, name);
  return -1;
}

// The result tells whether the input was well-formed UTF-8, not whether the conversion worked: out
// may hold text although false is returned, or be empty although true is.
bool xml_utf8_to_latin1(const char* utf8, int max_chars, std::string& out) {
  out.clear();
  if (!utf8) return false;
  bool valid = xmlUTF8Strlen(reinterpret_cast<const xmlChar*>(utf8)) >= 0;
  char* text = nullptr;
  if (convert_utf8_to_latin1(&text, utf8, max_chars < 0 ? 0 : max_chars) >= 0 && text) out = text;
  // text is still null when nothing was allocated, which free accepts.
  free(text);
  return valid;
}

xmlNode* get_next_element_node(const xmlNode* node) {
  if (!node) throw orvane::ExtendedException(orvane::ExtendedException::ec_item_not_found, "Node is zero", nullptr,
                                             "xml/xmlhelper", "get_next_element_node", __LINE__);
  for (xmlNode* n = node->next; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

// Returns the first element child, not a list; get_next_element_node continues from there until
// null. Both step over the whitespace text and comments between elements.
xmlNode* get_node_element_children(const xmlNode* node) {
  if (!node) throw orvane::ExtendedException(orvane::ExtendedException::ec_item_not_found, "Node is zero", nullptr,
                                             "xml/xmlhelper", "get_node_element_children", __LINE__);
  for (xmlNode* n = node->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

// Gives an empty string instead of null, so the result can go straight into strcasecmp or a log
// line.
const char* xml_element_name(const xmlNode* node) {
  return node && node->name ? reinterpret_cast<const char*>(node->name) : "";
}

bool xml_element_named(const xmlNode* node, const char* name) { return strcasecmp(xml_element_name(node), name) == 0; }

// The text passes through a buffer of 1024 bytes with its terminator, so longer text does not come
// back whole.
std::string xml_element_text(const xmlNode* node) {
  char buffer[1024];
  xml_copy_node_text(buffer, sizeof(buffer), node);
  return buffer;
}

int xml_read_definition_file(const char* path, const char* who, const char* kind, const char* root_name,
                             bool (*read_root)(const xmlNode* root)) {
  xmlDoc* doc = xml_read_with_includes(path, who);
  if (!doc) {
    LOG_ERROR("Unable to read %s definition file %s", kind, path);
    return 0;
  }
  // Stays false when the root is missing or has the wrong name, so those cases return 0 but still
  // reach xmlFreeDoc.
  bool ok = false;
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    LOG_ERROR("Unable to parse %s definition file %s", kind, path);
  } else if (!xml_element_named(root, root_name)) {
    LOG_ERROR("Unknown key \"%s\" (\"%s\" expected).", xml_element_name(root), root_name);
  } else {
    ok = read_root(root);
  }
  // The tree ends here, so read_root must copy what it wants to keep; node and text pointers
  // become invalid.
  xmlFreeDoc(doc);
  return ok ? 1 : 0;
}

std::string get_node_name(const xmlNode* node) {
  if (!node) throw orvane::ExtendedException(orvane::ExtendedException::ec_item_not_found, "Node is zero", nullptr,
                                             "xml/xmlhelper", "get_node_name", __LINE__);
  return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

// Compares with case, unlike xml_element_named, and takes a null node as no match instead of
// throwing as get_node_name does.
bool node_name_equals(const xmlNode* node, const std::string& name) {
  if (!node || !node->name) return false;
  return name == reinterpret_cast<const char*>(node->name);
}

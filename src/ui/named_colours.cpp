/*
 * Keeps one process-wide list of named colours and hands them to drawing code by index or by name.
 * A map leads from a name to an index and a vector holds the colours at those indices, so a caller
 * can look a name up once and draw by index afterwards. load_named_colours must run the XML step
 * before the defaults, because the first definition of a name wins and the built-in table only
 * fills what is left. Lookups that fail end at entry 0, which the constructor puts in place before
 * anything else can be added.
 */
#include "ui/named_colours.h"

#include <GL/gl.h>
#include <libxml/parser.h>
#include <libxml/xmlstring.h>

#include <cstdlib>

#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "xml/xmlhelper.h"

namespace {

constexpr const char* NAMED_COLOURS_FILE = "named_colours.xml";
// Prefixes the log lines of load_xml_document, including when that is called directly with a
// document parsed elsewhere.
constexpr const char* LOAD_XML_NAME = "void OVGL_Colour::Colour_Container::load_xml()";

struct default_colour {
  const char* name;
  named_colour_rgba colour;
};

// In table order: what the file does not define.
const default_colour default_colours[] = {
    {"minimap.npc", {0, 0, 1, 1}},
    {"minimap.yourself", {0, 1, 0, 1}},
    {"minimap.pkable", {1, 0, 0, 1}},
    {"minimap.buddy", {0, 0.9f, 1, 1}},
    {"minimap.deadcreature", {0.8f, 0.8f, 0, 1}},
    {"minimap.creature", {1, 1, 0, 1}},
    {"minimap.mine", {0.15f, 0.65f, 0.45f, 1}},
    {"minimap.servermark", {0.33f, 0.6f, 1, 1}},
    {"minimap.otherplayer", {1, 1, 1, 1}},
    {"minimap.cross", {1, 0, 1, 1}},
    {"global.mousehighlight", {0.5f, 0.5f, 1, 1}},
    {"global.mouseselected", {0.4f, 0.8f, 1, 1}},
    {"buff.duration.background", {0.1f, 0.3f, 1, 0.7f}},
    {"popup.normaltext", {0.3f, 0.6f, 1, 1}},
    {"popup.optiontext", {0.6f, 0.3f, 1, 1}},
    {"popup.optiontextmouseover", {1, 1, 1, 1}},
    // The banners take only r, g and b.
    {"banner.mana.full", {0.4f, 0.4f, 1, 0}},
    {"banner.mana.zero", {0.7f, 0.7f, 1, 0}},
    {"banner.food.full", {1, 1, 0, 0}},
    {"banner.food.zero", {1, 0.5f, 0, 0}},
};

// An attribute read as a number: leading blanks skipped, anything after the number ignored;
// a value that does not start with a number leaves the component unchanged.
void read_component(const xmlNode* node, const char* attribute, float& component) {
  // xmlGetProp returns an allocated copy, or null when the attribute is absent. The copy has to
  // reach the xmlFree below whether or not the conversion succeeds.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute));
  if (!value) return;
  std::string text;
  if (xml_utf8_to_latin1(reinterpret_cast<const char*>(value), -1, text)) {
    char* end = nullptr;
    float f = strtof(text.c_str(), &end);
    if (end != text.c_str()) component = f;
  }
  xmlFree(value);
}

// A function-local static is built on first use, so the "null" entry exists before any lookup,
// whatever the order of static initialisation.
OVGL_Colour::Colour_Container& global_colours() {
  static OVGL_Colour::Colour_Container container;
  return container;
}

}  // namespace

namespace OVGL_Colour {

Colour_Container::Colour_Container() {
  colours_.push_back({0, 0, 0, 1});
  indices_["null"] = 0;
}

named_colour_index Colour_Container::index_of(const std::string& name) const {
  auto it = indices_.find(name);
  return it == indices_.end() ? 0 : it->second;
}

void Colour_Container::add_colour(const std::string& name, float r, float g, float b, float a) {
  // A nonzero index means the name is already defined, so the later colour is dropped.
  if (index_of(name) != 0) return;
  colours_.push_back({r, g, b, a});
  indices_[name] = colours_.size() - 1;
}

void Colour_Container::load_xml() {
  // Checked first so that an absent file stays silent; load_xml_document would log the null
  // document.
  if (!vfs_exists_anywhere(NAMED_COLOURS_FILE)) return;
  xmlDoc* doc = xmlReadFile(NAMED_COLOURS_FILE, nullptr, XML_PARSE_NONET);
  load_xml_document(doc, NAMED_COLOURS_FILE);
  if (doc) xmlFreeDoc(doc);
}

void Colour_Container::load_xml_document(xmlDoc* doc, const char* file_name) {
  if (!doc) {
    LOG_ERROR("%s : Can't open file [%s]\n", LOAD_XML_NAME, file_name);
    return;
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    LOG_ERROR("%s : Empty xml document\n", LOAD_XML_NAME);
    return;
  }
  if (xmlStrcasecmp(root->name, reinterpret_cast<const xmlChar*>("named_colours")) != 0) {
    LOG_ERROR("%s : no named_colours element\n", LOAD_XML_NAME);
    return;
  }
  // Text between the elements, such as line breaks, also appears as child nodes and is skipped.
  // Element names match in any letter case, attribute names only as written here.
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>("colour")) != 0)
      continue;
    xmlChar* raw_name = xmlGetProp(n, reinterpret_cast<const xmlChar*>("name"));
    if (!raw_name) continue;
    std::string name;
    bool readable = xml_utf8_to_latin1(reinterpret_cast<const char*>(raw_name), -1, name);
    xmlFree(raw_name);
    if (!readable) continue;
    // The -1 marks a component that was not given, while alpha may be left out. With r="0.5" and
    // g="0" but no b, b stays -1 and the whole colour is skipped.
    float r = -1, g = -1, b = -1, a = 1;
    read_component(n, "r", r);
    read_component(n, "g", g);
    read_component(n, "b", b);
    read_component(n, "a", a);
    // Written as "not below 0" so that a NaN is refused too.
    if (!(r >= 0) || !(g >= 0) || !(b >= 0) || !(a >= 0)) continue;
    add_colour(name, r, g, b, a);
  }
}

void Colour_Container::add_defaults() {
  for (const auto& d : default_colours) add_colour(d.name, d.colour.r, d.colour.g, d.colour.b, d.colour.a);
}

const named_colour_rgba& Colour_Container::colour_at(named_colour_index index) const {
  // The fallback to entry 0 needs no emptiness check, since the constructor's entry is never
  // removed.
  return index < colours_.size() ? colours_[index] : colours_[0];
}

}  // namespace OVGL_Colour

void load_named_colours() {
  global_colours().load_xml();
  global_colours().add_defaults();
}

// A null name is replaced first because a std::string must not be built from a null pointer.
named_colour_index find_named_colour(const char* name) { return global_colours().index_of(name ? name : ""); }

void gl_colour_by_index(named_colour_index index) {
  const named_colour_rgba& c = global_colours().colour_at(index);
  const GLfloat rgba[4] = {c.r, c.g, c.b, c.a};
  glColor4fv(rgba);
}

void gl_colour_by_name(const char* name) { gl_colour_by_index(find_named_colour(name)); }

void named_colour_rgb(const char* name, float rgb[3]) {
  const named_colour_rgba& c = global_colours().colour_at(find_named_colour(name));
  rgb[0] = c.r;
  rgb[1] = c.g;
  rgb[2] = c.b;
}

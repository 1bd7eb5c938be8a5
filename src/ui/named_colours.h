// Colours by name, so that markers, highlights, bars and popup texts can be recoloured by a
// data file. One process-wide container, filled once at start-up from "named_colours.xml" and
// then topped up with built-in defaults for every name the file did not define; read-only
// afterwards, so an index looked up once stays valid for the whole run. Index 0 is "null",
// opaque black, which every unknown name gives. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "xml/xml_types.h"

struct named_colour_rgba {
  float r, g, b, a;  // 0.0 to 1.0 by convention; larger values are kept as given
};

using named_colour_index = size_t;

namespace OVGL_Colour {

class Colour_Container {
 public:
  Colour_Container();
  // 0 when the name is not in the container.
  named_colour_index index_of(const std::string& name) const;
  // The first definition of a name wins.
  void add_colour(const std::string& name, float r, float g, float b, float a);
  // Reads "named_colours.xml" through the virtual file system; missing file: nothing happens.
  void load_xml();
  // Adds the colours of a parsed "named_colours.xml"; null or malformed documents are logged.
  void load_xml_document(xmlDoc* doc, const char* file_name);
  void add_defaults();
  // The colour at an index; an index the container never gave reads as "null".
  const named_colour_rgba& colour_at(named_colour_index index) const;

 private:
  std::map<std::string, named_colour_index> indices_;
  std::vector<named_colour_rgba> colours_;  // in the order of adding
};

}  // namespace OVGL_Colour

// The file's colours, then the defaults; called once by start-up.
void load_named_colours();
named_colour_index find_named_colour(const char* name);
// Set the current GL colour (glColor4fv); needs the GL context.
void gl_colour_by_index(named_colour_index index);
void gl_colour_by_name(const char* name);
// r, g and b of the named colour.
void named_colour_rgb(const char* name, float rgb[3]);

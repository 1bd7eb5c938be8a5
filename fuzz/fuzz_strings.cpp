// String files and "named_colours.xml" from arbitrary bytes: the parsed document is applied
// to every string file's groups (the built-in English texts are registered once) and read
// into a fresh colour container. Format checks, cutting and colour parsing must hold for any
// input that libxml2 accepts.
#include <libxml/parser.h>

#include <cstdint>

#include "config/translations.h"
#include "ui/named_colours.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    xmlInitParser();
    init_localised_strings();
    return true;
  }();
  (void)ready;
  xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(data), static_cast<int>(size), "fuzz.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  for (const char* file : {"console.xml", "errors.xml", "help.xml", "options.xml", "spells.xml", "stats.xml",
                           "titles.xml"})
    apply_translation_document(file, doc);
  OVGL_Colour::Colour_Container colours;
  colours.load_xml_document(doc, "named_colours.xml");
  colours.add_defaults();
  xmlFreeDoc(doc);
  return 0;
}

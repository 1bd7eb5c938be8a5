#include "xml/xmlhelper.h"

void register_xml_input_callbacks() {}

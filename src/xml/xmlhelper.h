// XML reading helpers bound to the virtual file system.
#pragma once

void register_xml_input_callbacks();

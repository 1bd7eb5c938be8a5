// "mines.xml": the mine types of the demo world. Type 1, the only one the demo world places,
// is the demo's own mine object (objects3d.cpp).
#include <string>

#include "demo_data.h"

namespace demo {

// The type the demo world's mines are of.
constexpr int DEMO_MINE_TYPE = 1;

void write_mines(const std::string& data_dir) {
  write_text(data_dir, "mines.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!-- The demo world's mine types: the type id, and the 3D object a placed mine shows. -->\n"
             "<mines>\n"
             "  <mine id=\"" + std::to_string(DEMO_MINE_TYPE) + "\">./3dobjects/mine1.o3d</mine>\n"
             "</mines>\n");
}

}  // namespace demo

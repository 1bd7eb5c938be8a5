// The sample files of the invasion window: the demo maps by number, the demo's creatures by
// the names invasion commands use, and one command list. scripts/run copies them into a
// player's own "invasion_lists/" folder when that folder does not exist yet.
#include "demo_data.h"

namespace demo {

void write_invasion_lists(const std::string& data_dir) {
  write_text(data_dir, "invasion_lists/maps.list",
             "# Map name || map number, as the demo world numbers its maps.\n"
             "Vallmere, the demo square||1\n"
             "Test field||2\n"
             "Test field with clusters||3\n"
             "New character isle||4\n");
  write_text(data_dir, "invasion_lists/monsters.list",
             "# Description || the name invasion commands use.\n"
             "Grey wolf||wolf\n"
             "Wolf pack leader||wolf_leader\n"
             "Townsman gone wild||townsman\n");
  write_text(data_dir, "invasion_lists/wolf_pack.txt",
             "Wolves round the square\n"
             "#invasion 200 192 1 wolf 3\n"
             "#invasion 184 200 1 wolf 2\n"
             "#invasion_cap 192 184 1 wolf_leader 1 20\n");
}

}  // namespace demo

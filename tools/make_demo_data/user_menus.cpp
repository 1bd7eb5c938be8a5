// The demo's user menus: two ".menu" files in the data folder, which the client shows in its
// "User Menus" bar ("Greetings" before "channels": the folder is read in byte order).
#include "demo_data.h"

namespace demo {

void write_user_menus(const std::string& data_dir) {
  write_text(data_dir, "Greetings.menu",
             "Greetings\n"
             "## Said in local chat: the demo world says it back.\n"
             "Hello||hello everyone\n"
             "Good day||good day to you all\n");
  write_text(data_dir, "channels.menu",
             "channels\n"
             "## Lines: a name, then the commands, separated by two bars; <text> asks for a value.\n"
             "\n"
             "||\n"
             "Hello||hello everyone\n"
             "Join||#jc <Channel number>\n"
             "Twice||one||two\n");
}

}  // namespace demo

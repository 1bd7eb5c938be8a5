// The files start-up reads before the first screen: the server list and the default options
// file (the rules come with the language files).
#include "demo_data.h"

namespace demo {

// Writes two fixed text files into the data folder, one of server profiles and one of option
// defaults. Nothing is computed: the neighbouring string literals join into a single text per
// file, so each line must carry its own newline or it would run into the next.
void write_startup_files(const std::string& data_dir) {
  // Columns follow the order given in the header line, and the description comes last because it
  // contains spaces. Each profile has its own port on the loopback address, so the local servers
  // can run side by side.
  write_text(data_dir, "servers.lst",
             "# Server profiles: id, folder, host, port, then crypt/plain and a description.\n"
             "main  main  127.0.0.1  2000  plain  Local demo server (scripts/launcher starts it)\n"
             "pk    pk    127.0.0.1  2001  plain  Local demo PK server (scripts/launcher starts it)\n"
             "test  test  127.0.0.1  2002  plain  Local demo test server (scripts/launcher starts it)\n"
             "demo  demo  127.0.0.1  2004  plain  The demo world (scripts/run starts its server)\n");

  // The space after "#" is what makes the opening lines remarks: "#name=" sets an option, so
  // closing that gap could turn prose into a setting.
  write_text(data_dir, "ov.ini",
             "# Orvane options: a line \"#name= value\" sets an option; a text value may be quoted.\n"
             "# Lines that do not start with \"#\" and a name are kept as they are. The client\n"
             "# rewrites the lines of options changed in game and appends options it did not find.\n"
             "\n"
             "#data_dir= \"./\"\n"
             "#language= \"en\"\n"
             "#username= \"\"\n"
             "#password= \"\"\n"
             "#write_ini_on_exit= 1\n"
             "\n"
             "#full_screen= 0\n"
             "#video_mode= 4\n"
             "#video_width= 640\n"
             "#video_height= 480\n"
             "#limit_fps= 0\n"
             "\n"
             "#windowed_chat= 1\n"
             "#log_chat= 2\n"
             "#enable_blood= 1\n"
             "#enable_sound= 1\n"
             "#enable_music= 1\n"
             "#autoupdate= 0\n"
             "#customupdate= 0\n"
             "\n"
             "#use_frame_buffer= 1\n"
             "#show_reflection= 1\n"
             "#water_shader_quality= 2\n"
             "\n"
             "#shadows_on= 1\n"
             "#use_shadow_mapping= 1\n"
             "#use_fancy_smoke= 1\n"
             "#use_harvesting_eye_candy= 1\n"
             "\n"
             "#always_pathfinding= 1\n"
             "\n"
             "#trade_log_mode= 3\n"
             "#enable_user_menus= 1\n");
}

}  // namespace demo

// The files start-up reads before the first screen: the server list, the default options
// file and the rules.
#include "demo_data.h"

namespace demo {

void write_startup_files(const std::string& data_dir) {
  write_text(data_dir, "servers.lst",
             "# Server profiles: id, folder, host, port, then crypt/plain and a description.\n"
             "main  main  127.0.0.1  2000  plain  Local demo server\n"
             "pk    pk    127.0.0.1  2001  plain  Local demo PK server\n"
             "test  test  127.0.0.1  2002  plain  Local demo test server\n");

  write_text(data_dir, "ov.ini",
             "# Orvane options. Lines are #name = value; the client rewrites changed options in place.\n"
             "#language = en\n"
             "#data_dir = ./\n");

  write_text(data_dir, "languages/en/rules.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<rules>\n"
             "  <title>Rules of the Orvane demo world</title>\n"
             "  <rule type=\"short\">\n"
             "    <short>Be kind to other players.</short>\n"
             "    <long>Insults, threats and harassment are not allowed in any channel.</long>\n"
             "  </rule>\n"
             "  <rule type=\"short\">\n"
             "    <short>One character at a time.</short>\n"
             "    <long>Do not play several characters at once to gain an advantage.</long>\n"
             "  </rule>\n"
             "</rules>\n");
}

}  // namespace demo

/*
 * Registers two arrival lines and two server commands with the world; the handlers answer with
 * notice lines and keep no state between calls.
 */
#include "test_server/demo_status.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_pm.h"
#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"
#include "test_server/test_server.h"

namespace test_server {

using namespace protocol;

void add_status_news(DemoWorld& world, FILE* log) {
  world.add_arrival([](Server& s) {
    s.send(RAW_TEXT, notice_line(SPECIAL_DAY_LINE));
    s.send(RAW_TEXT, private_message_line("Mira", MIRA_GREETING));
  });
  world.add_server_command("day", [](Server& s, const std::string&) { s.send(RAW_TEXT, notice_line(DAY_ANSWER)); });
  // The handler keeps the log pointer, so the stream must stay open for as long as the command can
  // run.
  world.add_server_command("jc", [log](Server& s, const std::string& argument) {
    if (log) {
      fprintf(log, "test_server: channel join: %s\n", argument.c_str());
      fflush(log);
    }
    s.send(RAW_TEXT, notice_line("You joined channel " + argument + "."));
  });
}

}  // namespace test_server

/*
 * Adds three demo words: two hand a fixed minute of the day to DemoTime, the third tells the
 * client to remove the square's campfire and says so in a notice.
 */
#include "test_server/demo_fires.h"

#include <string>
#include <vector>

#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

// The words capture this, and time_ is only a reference, so both objects must outlive the words'
// use.
DemoFires::DemoFires(DemoWorld& world, DemoTime& time) : time_(time) {
  world.add_demo_word("night", "deep night: the square's fires and torches glow in the dark",
                      [this](Server& s, const std::string&) { time_.set_time(s, std::to_string(NIGHT_MINUTE)); });
  world.add_demo_word("day", "noon again",
                      [this](Server& s, const std::string&) { time_.set_time(s, std::to_string(DAY_MINUTE)); });
  world.add_demo_word("douse", "puts out the campfire on the square (REMOVE_FIRE_AT)",
                      [this](Server& s, const std::string&) { douse(s); });
}

void DemoFires::douse(Server& server) {
  server.send(REMOVE_FIRE_AT, cell_payload(SQUARE_FIRE_X, SQUARE_FIRE_Y));
  server.send(RAW_TEXT, notice_line("The campfire on the square hisses and goes out."));
}

}  // namespace test_server

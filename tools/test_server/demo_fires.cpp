#include "test_server/demo_fires.h"

#include <string>
#include <vector>

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t REMOVE_FIRE_AT = 62;

void put_u16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

DemoFires::DemoFires(DemoWorld& world, DemoTime& time) : time_(time) {
  world.add_demo_word("night", "deep night: the square's fires and torches glow in the dark",
                      [this](Server& s, const std::string&) { time_.set_time(s, std::to_string(NIGHT_MINUTE)); });
  world.add_demo_word("day", "noon again",
                      [this](Server& s, const std::string&) { time_.set_time(s, std::to_string(DAY_MINUTE)); });
  world.add_demo_word("douse", "puts out the campfire on the square (REMOVE_FIRE_AT)",
                      [this](Server& s, const std::string&) { douse(s); });
}

void DemoFires::douse(Server& server) {
  std::vector<uint8_t> payload;
  put_u16(payload, SQUARE_FIRE_X);
  put_u16(payload, SQUARE_FIRE_Y);
  server.send(REMOVE_FIRE_AT, payload);
  server.send(RAW_TEXT, notice_line("The campfire on the square hisses and goes out."));
}

}  // namespace test_server

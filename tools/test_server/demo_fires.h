// The demo world's fires: "#demo night" and "#demo day" turn the clock to deep night or noon
// (through the time feature, so NEW_MINUTE and the clock line are its own), so that the
// square's fires and torches glow in the dark; "#demo douse" sends REMOVE_FIRE_AT for the
// campfire on the square, which the client puts out. The fires themselves are particle
// entries of the demo map (tools/make_demo_data/maps.cpp).
//
// Written from the protocol's tables. Threads: the words run on the server thread.
#pragma once

#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoFires {
 public:
  // The height-map cell of the square's campfire; the demo map puts "fire_big" at its centre.
  static constexpr int SQUARE_FIRE_X = 194;
  static constexpr int SQUARE_FIRE_Y = 186;
  // The minutes of the day the words turn the clock to.
  static constexpr int NIGHT_MINUTE = 300;
  static constexpr int DAY_MINUTE = 120;

  // Registers "#demo night", "#demo day" and "#demo douse" with the world.
  DemoFires(DemoWorld& world, DemoTime& time);

 private:
  void douse(Server& server);

  DemoTime& time_;
};

}  // namespace test_server

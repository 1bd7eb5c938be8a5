// The real client on its "demo" profile against the demo world, as the effects' program
// tests drive it: the 3D view clear of the HUD, the night that "#demo night" brings, and
// lines typed into the chat as a player types them.
#pragma once

#include <string>
#include <vector>

#include "support/demo_client.h"
#include "support/x_session.h"
#include "test_server/test_server.h"

namespace ec_test {

// The night ground: dark grey.
inline bool night_ground(int r, int g, int b) { return r + g + b < 200; }

class NightProgram : public orvane_test::DemoClientProgram {
 protected:
  using DemoClientProgram::DemoClientProgram;
  // The 3D view, clear of the HUD's right column and bottom bar.
  static constexpr int VIEW_W = WIDTH - 64, VIEW_H = HEIGHT - 80;
  // Most of the view is night ground once the night has fallen.
  static bool night(const orvane_test::screenshot& s) {
    return s.count(0, 0, VIEW_W, VIEW_H, night_ground) * 2 > VIEW_W * VIEW_H;
  }
  // Starts the client against the server (without the low-frame-rate switch, which a busy
  // machine would trip, and with any further options), logs in under the name and brings the
  // night; false when the log-in or the night fails.
  bool log_in_at_night(test_server::Server& server, const std::string& name,
                       const std::vector<std::string>& options = {}) {
    std::vector<std::string> all = {"--no_adjust_shadows=1"};
    all.insert(all.end(), options.begin(), options.end());
    start_client(server.port(), all);
    if (!log_in(server, name)) return false;
    say("#demo night");
    return night(capture_when(night, 60));
  }
  // Types the line with the pointer at (x, y) of the window, as said aloud, and sends it.
  void say(const std::string& line, int x = WIDTH / 2, int y = HEIGHT - 100) {
    move_to(x, y);
    type("'" + line + "'");
    key("Return");
  }
};

}  // namespace ec_test

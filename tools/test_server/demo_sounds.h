// The demo world's sounds: "#demo sound N" sends PLAY_SOUND with server sound N (0-9: rain,
// the teleports, the five thunders and the big fire of the demo data's sound configuration)
// at the guard's cell, so the client plays it only while you stand near the guard. A number
// outside 0-9 is sent as it is, for the client to refuse; no number, or one that is not a
// whole number in 16 bits, gets a red line.
//
// Written from the protocol's tables. Threads: the word runs on the server thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// The PLAY_SOUND payload: sound number, x and y, each signed 16-bit little-endian.
std::vector<uint8_t> play_sound_payload(int16_t number, int16_t x, int16_t y);

class DemoSounds {
 public:
  // Registers "#demo sound" with the world.
  explicit DemoSounds(DemoWorld& world);

 private:
  void play(Server& server, const std::string& argument);

  DemoWorld& world_;
};

}  // namespace test_server

// The demo world's music and crowd: "#demo music" sends PLAY_MUSIC for list 2 (the demo data's
// "music/2.pll"), so the client changes from the map's music to the list's loop and returns
// to the map's list at that list's end; "#demo crowd" brings five townsfolk around you
// (ADD_NEW_ENHANCED_ACTOR), enough for the client's crowd murmur, and the next "#demo crowd"
// sends them off again (REMOVE_ACTOR), after which the murmur fades.
//
// Written from the protocol's tables. Threads: the words run on the server thread; the lock
// guards whether the crowd stands around you.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// The PLAY_MUSIC payload: the list number, signed 16-bit little-endian.
std::vector<uint8_t> play_music_payload(int16_t list);

class DemoMusic {
 public:
  // The list "#demo music" asks for, and the townsfolk: how many and their first actor id.
  static constexpr int16_t DEMO_LIST = 2;
  static constexpr int CROWD_SIZE = 5;
  static constexpr int16_t FIRST_TOWNSFOLK_ID = 40;

  // Registers "#demo music" and "#demo crowd" with the world.
  explicit DemoMusic(DemoWorld& world);

 private:
  void toggle_crowd(Server& server);

  DemoWorld& world_;
  std::mutex lock_;
  bool crowd_here_ = false;  // under lock_
};

}  // namespace test_server

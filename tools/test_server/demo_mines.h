// The demo world's mines: as you arrive two mines of the demo's one mine type lie on the grass
// by the lake's south-west shore (GET_MINES_LIST), and "#demo mine" lays another one cell
// north of you (GET_NEW_MINE). The mine type and its object are the demo data's "mines.xml".
//
// Written from the protocol's tables, never from the client's code. Threads: the word runs on
// the server thread, the arrival on whichever thread the world's log-in runs; one lock guards
// the mine ids.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoMines {
 public:
  // The demo data's mine type.
  static constexpr int MINE_TYPE = 1;
  struct Mine {
    int x, y, id;
  };
  // The two mines by the lake, either side of the shore cell the path ends at.
  static constexpr Mine LAKE_MINES[] = {{237, 244, 0}, {244, 237, 1}};

  // Registers the arrival and "#demo mine" with the world.
  DemoMines(DemoWorld& world, Server& server);

  // The GET_MINES_LIST payload of the mines by the lake.
  static std::vector<uint8_t> lake_mines_payload();

 private:
  void lay_mine_near_you();

  DemoWorld& world_;
  Server& server_;

  // Guarded by lock_: the next mine id "#demo mine" gives.
  std::mutex lock_;
  int next_id_ = 2;
};

}  // namespace test_server

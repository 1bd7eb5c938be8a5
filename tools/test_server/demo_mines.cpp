/*
 * Sends the client its mines, a fixed list at each arrival and single ones on demand. Both
 * messages build their entries with put_mine, so a mine has the same layout in either. The two
 * paths share next_id_, which an arrival winds back and each laid mine advances. The handlers
 * capture this, so the object must outlive them.
 */
#include "test_server/demo_mines.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using protocol::put16;

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t GET_NEW_MINE = 81;
constexpr uint8_t GET_MINES_LIST = 82;
// The server's mine ids run to 199.
constexpr int MAX_MINE_ID = 199;

// Appends six bytes: two each for x and y, then one each for the id and the type. MAX_MINE_ID
// keeps the id within its byte.
void put_mine(std::vector<uint8_t>& bytes, int x, int y, int id) {
  put16(bytes, x);
  put16(bytes, y);
  bytes.push_back(static_cast<uint8_t>(id));
  bytes.push_back(static_cast<uint8_t>(DemoMines::MINE_TYPE));
}

}  // namespace

DemoMines::DemoMines(DemoWorld& world, Server& server) : world_(world), server_(server) {
  world.add_arrival([this](Server&) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Numbering restarts at 2, the first id the list leaves free, as the lake's mines hold 0 and
      // 1.
      next_id_ = static_cast<int>(std::size(LAKE_MINES));
    }
    server_.send(GET_MINES_LIST, lake_mines_payload());
  });
  world.add_demo_word("mine", "lays a mine one cell north of you",
                      [this](Server&, const std::string&) { lay_mine_near_you(); });
}

std::vector<uint8_t> DemoMines::lake_mines_payload() {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(std::size(LAKE_MINES))};
  for (const Mine& mine : LAKE_MINES) put_mine(payload, mine.x, mine.y, mine.id);
  return payload;
}

void DemoMines::lay_mine_near_you() {
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  std::lock_guard<std::mutex> guard(lock_);
  // Ids 2 to 199 allow 198 mines between arrivals; after that the word only answers with a refusal
  // and the counter stays put.
  if (next_id_ > MAX_MINE_ID) {
    server_.send(RAW_TEXT, refusal_line("No more mines can be laid."));
    return;
  }
  std::vector<uint8_t> payload;
  put_mine(payload, x, y + 1, next_id_++);
  server_.send(GET_NEW_MINE, payload);
  server_.send(RAW_TEXT, notice_line("A mine is laid one cell north of you. Mind your step."));
}

}  // namespace test_server

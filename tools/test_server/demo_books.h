// The demo world's books: using the book of herbs opens the local paper letter (READ_BOOK,
// source 0, the file the generator wrote); the guard's "Tell me a story" (and "#demo story")
// sends OPEN_BOOK of the story, a book the client does not hold, and REQUEST_BOOK_PAGES is
// answered with the story's next part (READ_BOOK, source 1): three parts, each with its text
// over several pages, the first with a captioned picture.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread; nothing here changes after construction.
#pragma once

#include <cstdint>
#include <vector>

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

constexpr uint8_t OPEN_BOOK = 64;
constexpr uint8_t READ_BOOK = 65;
constexpr uint8_t REQUEST_BOOK_PAGES = 43;

// READ_BOOK of the letter: source 0, paper, its id and file name.
std::vector<uint8_t> letter_payload();
// READ_BOOK of the story's part (0, 1 or 2): source 1, two pages, id, parts, title, items.
std::vector<uint8_t> story_part_payload(int part);
// OPEN_BOOK of the story.
std::vector<uint8_t> open_story_payload();

class DemoBooks {
 public:
  DemoBooks(DemoWorld& world, Server& server);
  DemoBooks(const DemoBooks&) = delete;
  DemoBooks& operator=(const DemoBooks&) = delete;

 private:
  void on_request(const Frame& frame);
  Server& server_;
};

}  // namespace test_server

/*
 * Builds the byte payloads for the demo world's two books and answers requests for more of the
 * story. The builders are free functions that only return bytes; DemoBooks ties them to the
 * server. The word "story" sends just the book's id, and a later page request carries a count that
 * picks the part to send back. No reading position is kept here, so a repeated request gets the
 * same part again.
 */
#include "test_server/demo_books.h"

#include <string>

#include "demo_bookshelf.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using protocol::get16;
using protocol::put16;

namespace {

constexpr uint8_t SOURCE_LOCAL = 0;
constexpr uint8_t SOURCE_SERVER = 1;
constexpr uint8_t KIND_PAPER = 1;
constexpr uint8_t KIND_TWO_PAGE = 0;
constexpr uint8_t ITEM_TITLE = 0, ITEM_AUTHOR = 1, ITEM_TEXT = 2, ITEM_IMAGE = 3;

void put_text(std::vector<uint8_t>& b, const std::string& text) {
  put16(b, static_cast<int>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
}

// The size counts the data alone, not the type and size before it: the 21 letters of the author
// line make an item of 24 bytes.
void put_item(std::vector<uint8_t>& b, uint8_t type, const std::vector<uint8_t>& data) {
  b.push_back(type);
  put16(b, static_cast<int>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
}

void put_text_item(std::vector<uint8_t>& b, uint8_t type, const std::string& text) {
  put_item(b, type, std::vector<uint8_t>(text.begin(), text.end()));
}

// Paragraphs of the story's part, numbered so that each reads apart from the others.
std::string story_paragraph(int part, int n) {
  static const char* const lines[] = {
      "The night was long, and the lamps on the wall burned low.",
      "Below, the valley slept under a thin white mist.",
      "The old guard walked his round and counted the towers as he went.",
      "Far off, a wolf called, and another answered it from the hills.",
      "He stopped by the gate, listened, and walked on again.",
  };
  std::string text = "Chapter " + std::to_string(part + 1) + ", verse " + std::to_string(n + 1) + ". ";
  for (int i = 0; i < 4; ++i) text += std::string(lines[(part + n + i) % 5]) + " ";
  return text;
}

}  // namespace

std::vector<uint8_t> letter_payload() {
  std::vector<uint8_t> b = {SOURCE_LOCAL, KIND_PAPER};
  put16(b, demo_books::LETTER_ID);
  const std::string file = demo_books::LETTER_FILE;
  // The file name has no length before it and runs to the payload's end, so nothing can follow it.
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

// The part is not checked here; on_request() keeps it below STORY_PARTS.
std::vector<uint8_t> story_part_payload(int part) {
  std::vector<uint8_t> b = {SOURCE_SERVER, KIND_TWO_PAGE};
  put16(b, demo_books::STORY_ID);
  b.push_back(demo_books::STORY_PARTS);
  put_text(b, demo_books::STORY_TITLE);
  if (part == 0) {
    put_text_item(b, ITEM_TITLE, demo_books::STORY_TITLE);
    put_text_item(b, ITEM_AUTHOR, "As the guard tells it");
  }
  for (int n = 0; n < 8; ++n) {
    put_text_item(b, ITEM_TEXT, story_paragraph(part, n));
    if (part == 0 && n == 2) {
      // Built in a buffer of its own because put_item() writes the size before the data.
      std::vector<uint8_t> image;
      put_text(image, demo_books::TOWER_PICTURE);
      put_text(image, "The tower on the wall, where the story begins.");
      for (int v : {60, 30, 90, 90}) put16(image, v);
      // u from 0 to 1, v from 0 (the picture's top row) to 1.
      image.insert(image.end(), {0, 1, 0, 1});
      put_item(b, ITEM_IMAGE, image);
    }
  }
  if (part == demo_books::STORY_PARTS - 1) put_text_item(b, ITEM_TEXT, "And so the night ended. The end.");
  return b;
}

std::vector<uint8_t> open_story_payload() {
  std::vector<uint8_t> b;
  put16(b, demo_books::STORY_ID);
  return b;
}

DemoBooks::DemoBooks(DemoWorld& world, Server& server) : server_(server) {
  server_.on(REQUEST_BOOK_PAGES, [this](Server&, const Frame& f) { on_request(f); });
  world.add_demo_word("story", "the guard's story opens in the book window, sent in three parts as you read",
                      [](Server& s, const std::string&) { s.send(OPEN_BOOK, open_story_payload()); });
}

void DemoBooks::on_request(const Frame& frame) {
  if (frame.payload.size() < 4) return;
  const int id = get16(frame.payload, 0);
  const int held = get16(frame.payload, 2);
  // The count held is also the index of the next part: with 2 held, part 2 goes out; once all are
  // held, there is no reply.
  if (id != demo_books::STORY_ID || held >= demo_books::STORY_PARTS) return;
  server_.send(READ_BOOK, story_part_payload(held));
}

}  // namespace test_server

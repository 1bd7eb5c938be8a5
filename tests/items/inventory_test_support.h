// What the inventory's tests share: a clock they move by hand, a fresh table and console, and
// the inventory text as the window would show it.
#pragma once

#include <cstdint>
#include <string>

#include "chat/text_buffer.h"
#include "items/inventory.h"
#include "support/test_support.h"

namespace inventory_test {

// The inventory's clock in these tests, ms.
inline uint32_t now = 0;
inline uint32_t clock() { return now; }

// Before each test: data reading, an empty console that writes no chat log, an empty table
// and the hand-moved clock at `start` ms.
inline void start(uint32_t start) {
  orvane_test::init_data_reading();
  init_text_buffer();
  log_chat = 0;
  reset_inventory();
  inventory_clock = clock;
  now = start;
}

// The inventory text without its colour byte, "" when empty.
inline std::string text_shown() { return inventory_text[0] ? std::string(inventory_text + 1) : ""; }

}  // namespace inventory_test

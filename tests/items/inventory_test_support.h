// What the inventory's tests share: a clock they move by hand, a fresh table and console, and
// the inventory text as the window would show it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "items/inventory.h"
#include "support/test_support.h"

namespace inventory_test {

// The inventory's clock in these tests, ms.
inline uint32_t now = 0;
inline uint32_t clock() { return now; }

// Binary user files (recipes, counters) unless a test asks for JSON: the choice fixed as an
// ini line fixes it, not left to the character's counters files. Needs the options registered.
inline void fix_binary_user_files() {
  reset_ini_file_for_tests();
  if (option_record* json = find_option("use_json_user_files_v1", INI_FILE_VAR)) json->set_from_text = 1;
  use_json_user_files_v1 = 0;
}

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

// Puts the process in UTC while it lives (a fixture member), so that local dates read the
// same on every machine; the zone it found comes back after.
class utc_time_zone {
 public:
  utc_time_zone() {
    const char* zone = getenv("TZ");
    had_zone_ = zone != nullptr;
    if (had_zone_) kept_zone_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~utc_time_zone() {
    if (had_zone_)
      setenv("TZ", kept_zone_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  utc_time_zone(const utc_time_zone&) = delete;
  utc_time_zone& operator=(const utc_time_zone&) = delete;

 private:
  bool had_zone_ = false;
  std::string kept_zone_;
};

// The inventory text without its colour byte, "" when empty.
inline std::string text_shown() { return inventory_text[0] ? std::string(inventory_text + 1) : ""; }

}  // namespace inventory_test

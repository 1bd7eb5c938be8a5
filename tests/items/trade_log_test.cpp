// The trade log without a server: the state from your acceptance to the next inventory, the
// record's text on the console and in "trade_<user>.log" with a clock the test sets, the
// modes, aborts, ambiguous items, a one-sided trade and a log file that cannot be opened.
#include "items/trade_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "items/item_info.h"
#include "login/login.h"
#include "support/test_support.h"

namespace {

// 2024-12-05 14:03:11 UTC.
constexpr time_t EXAMPLE_TIME = 1733407391;
time_t example_clock() { return EXAMPLE_TIME; }

// Iron Sword and Gold Coins known exactly; image 17 unknown; image 40 named twice.
const std::string ITEM_INFO =
    "1006|5|0|Iron Sword\n"
    "1001|0|0|Gold Coins\n"
    "-1|40|0|Blue Dye\n"
    "-1|40|0|Blue Paint\n";

trade_item item(int source, int image_id, int quantity, int unique_id) {
  return {source, image_id, quantity, static_cast<int16_t>(unique_id)};
}

struct sides {
  trade_item yours[TRADE_SLOT_COUNT] = {};
  trade_item partners[TRADE_SLOT_COUNT] = {};
};

// The example: ann gives a known sword and three of an unknown item, and gets 500 coins into
// storage.
sides example_sides() {
  sides s;
  s.yours[0] = item(TRADE_FROM_INVENTORY, 5, 1, 1006);
  s.yours[3] = item(TRADE_FROM_INVENTORY, 17, 3, -1);
  s.partners[2] = item(TRADE_FROM_STORAGE, 0, 500, 1001);
  return s;
}

const std::string EXAMPLE_RECORD =
    "Trade log (ann <--> bob) 2024-12-05 14:03:11\n"
    "   --> 1 Iron Sword\n"
    "   --> 3 image_id=17 id=65535\n"
    "   <-- 500 Gold Coins (s)\n";

class TradeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inventory_test::start(1000);
    destroy_trade_log();
    trade_log_clock = example_clock;
    kept_mode = trade_log_mode;
    cleanup_item_info();
    read_item_info_text(ITEM_INFO.data(), ITEM_INFO.size());
    item_uid_enabled = 1;
    set_login_name("ann");
    path = std::string(server_config_dir()) + "trade_ann.log";
    std::system(("rm -rf '" + path + "'").c_str());
  }
  void TearDown() override {
    destroy_trade_log();
    trade_log_clock = [] { return time(nullptr); };
    trade_log_mode = kept_mode;
    cleanup_item_info();
    set_login_name("");
    std::system(("rm -rf '" + path + "'").c_str());
    cleanup_text_buffers();
  }

  static void accept(const sides& s, const char* partner = "bob") {
    trade_log_accepted(partner, s.yours, s.partners, TRADE_SLOT_COUNT);
  }
  // A trade you accepted that the server closed, then the inventory that follows.
  static void complete(const sides& s) {
    accept(s);
    trade_log_closed();
    trade_log_write_if_done();
  }

  // Every console line since the start of the test, without its colour byte, with its colour.
  static std::vector<std::pair<int, std::string>> console() {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i <= last_text_line; ++i) {
      const text_line& line = text_buffer[i];
      if (!line.text || !line.text[0]) continue;
      out.push_back({static_cast<unsigned char>(line.text[0]) - 127, std::string(line.text + 1)});
    }
    return out;
  }
  // The console's trade records.
  static std::vector<std::string> records() {
    std::vector<std::string> out;
    for (const auto& [colour, text] : console())
      if (text.rfind("Trade log (", 0) == 0) {
        EXPECT_EQ(colour, 10);
        out.push_back(text);
      }
    return out;
  }
  std::string file() const {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? orvane_test::read_file(path) : "";
  }

  int kept_mode = 0;
  std::string path;
  inventory_test::utc_time_zone utc;
};

TEST_F(TradeLogTest, TheRecordMatchesTheExampleOnTheConsoleAndInTheFile) {
  trade_log_mode = 3;
  complete(example_sides());
  // The console line loses the last newline only.
  ASSERT_EQ(records(), std::vector<std::string>{EXAMPLE_RECORD.substr(0, EXAMPLE_RECORD.size() - 1)});
  EXPECT_EQ(file(), EXAMPLE_RECORD);
  EXPECT_EQ(trade_log_state(), 0);

  // A second trade is appended to the same file.
  complete(example_sides());
  EXPECT_EQ(file(), EXAMPLE_RECORD + EXAMPLE_RECORD);
}

struct ModeCase {
  int mode;
  bool console;
  bool file;
};

TEST_F(TradeLogTest, EachModeWritesWhereItSays) {
  const ModeCase cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    init_text_buffer();
    std::system(("rm -f '" + path + "'").c_str());
    trade_log_mode = c.mode;
    complete(example_sides());
    EXPECT_EQ(records().size(), c.console ? 1u : 0u);
    EXPECT_EQ(file(), c.file ? EXAMPLE_RECORD : "");
    EXPECT_EQ(trade_log_state(), 0) << "the state returns to 0 whatever the mode";
  }
}

TEST_F(TradeLogTest, OnlyATradeClosedAfterYourAcceptanceIsWritten) {
  trade_log_mode = 3;
  struct step_case {
    const char* what;
    void (*steps)(const sides&);
  };
  const step_case cases[] = {
      {"closed without acceptance", [](const sides&) { trade_log_closed(); }},
      {"accepted, not closed", [](const sides& s) { accept(s); }},
      {"the partner aborted after your acceptance",
       [](const sides& s) {
         accept(s);
         trade_log_closed();
         trade_log_aborted();
       }},
      {"closed twice: the second close returns to 0",
       [](const sides& s) {
         accept(s);
         trade_log_closed();
         trade_log_closed();
       }},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.what);
    c.steps(example_sides());
    trade_log_write_if_done();
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(file(), "");
    EXPECT_EQ(trade_log_state(), 0);
  }
}

TEST_F(TradeLogTest, StatesFollowTheTrade) {
  EXPECT_EQ(trade_log_state(), 0);
  accept(example_sides());
  EXPECT_EQ(trade_log_state(), 1);
  accept(example_sides());
  EXPECT_EQ(trade_log_state(), 1) << "each acceptance retakes the copies";
  trade_log_closed();
  EXPECT_EQ(trade_log_state(), 2);
  trade_log_aborted();
  EXPECT_EQ(trade_log_state(), 0);
}

TEST_F(TradeLogTest, TheCopiesAreTakenAtAcceptance) {
  trade_log_mode = 1;
  sides s = example_sides();
  accept(s);
  // Later changes of the tables do not reach the record.
  s.yours[0].quantity = 99;
  s.partners[2].quantity = 0;
  trade_log_closed();
  trade_log_write_if_done();
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0], EXAMPLE_RECORD.substr(0, EXAMPLE_RECORD.size() - 1));
}

TEST_F(TradeLogTest, AnAmbiguousItemIsLoggedByImageAndIdAndAOneSidedTradeByOneSide) {
  trade_log_mode = 3;
  // The record names you as typed; the file takes the name in lower case.
  set_login_name("Ann");
  sides s;
  s.partners[0] = item(TRADE_FROM_INVENTORY, 40, 2, -1);
  s.partners[5] = item(TRADE_FROM_INVENTORY, 5, 1, 1006);
  complete(s);
  const std::string record =
      "Trade log (Ann <--> bob) 2024-12-05 14:03:11\n"
      "   <-- 2 image_id=40 id=65535\n"
      "   <-- 1 Iron Sword\n";
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0], record.substr(0, record.size() - 1));
  EXPECT_EQ(file(), record);
}

TEST_F(TradeLogTest, AFileThatCannotBeOpenedCostsOnlyTheFileCopy) {
  trade_log_mode = 3;
  // A folder where the file should be: opening it for appending fails.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  orvane_test::LogWatch log;
  complete(example_sides());
  EXPECT_EQ(records().size(), 1u) << "the console copy is still written";
  const auto lines = console();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), (std::pair<int, std::string>{7, "Can't write to file " + path}));
  EXPECT_TRUE(log.has("Error: Can't write to file \"" + path + "\"")) << log.text();
  EXPECT_EQ(trade_log_state(), 0);
}

}  // namespace

// The inventory: the server's item messages on the table (slots past the table, cool-downs,
// use counting with its once-per-run notices, action marks), the requests byte for byte on a
// test server's wire, moving and equipping with the swap rules, the pending swap's completion
// and expiry, the inventory text and the fast timer's ageing of action marks beside the main
// thread.
#include "items/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/queue.h"
#include "io/ovpathwrapper.h"
#include "items/item_info.h"
#include "items/inventory_test_support.h"
#include "items/storage.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"

namespace {

using bytes = std::vector<uint8_t>;

// Items by (unique id, image id), each unique id its image id: two hats for the head, a hand
// for each side and both, and a herb whose image a second record shares.
const std::string ITEM_INFO =
    "0|0|1|Gold Coins\n1|1|1|Bread\n5|5|1|Sword\n6|6|1|Shield\n7|7|1|Axe\n8|8|1|Cap\n9|9|1|Hat\n"
    "10|10|1|Dagger\n11|11|1|Arrows\n20|20|1|Herb\n21|20|1|Other Herb\n";
// Hat and Dagger spell their kind in lower case, and the swap cases below still need them to count
// as a head item and a right-hand item. The herb has no row here, which makes it the item without
// a kind.
const std::string ITEM_EXTRA_INFO =
    "1\n5|5|RIGHT_HAND|Sword\n6|6|LEFT_HAND|Shield\n7|7|BOTH_HANDS|Axe\n8|8|HEAD|Cap\n9|9|head|Hat\n"
    "10|10|right_hand|Dagger\n11|11|RIGHT_HAND|Arrows\n";

// The values are the image ids of ITEM_INFO. Coins have image 0, so an empty slot has to be told
// by its quantity and not by its image.
enum : int { COINS = 0, BREAD = 1, SWORD = 5, SHIELD = 6, AXE = 7, CAP = 8, HAT = 9, DAGGER = 10, ARROWS = 11, HERB = 20 };
// Bits of the flags byte that ends the fixed part of an item record; put() turns the same bits
// into the table's fields.
constexpr int FLAG_USABLE = 8, FLAG_STACKABLE = 4;

// An item record in the current record size.
bytes record(int image, uint32_t quantity, int slot, int flags = 0, int unique_id = -1) {
  // Eight bytes, low byte first: image (2), quantity (4), slot (1), flags (1). A single sword for
  // slot 43 starts 5 0 1 0 0 0 43 0.
  bytes r = {static_cast<uint8_t>(image), static_cast<uint8_t>(image >> 8), static_cast<uint8_t>(quantity),
             static_cast<uint8_t>(quantity >> 8), static_cast<uint8_t>(quantity >> 16),
             static_cast<uint8_t>(quantity >> 24), static_cast<uint8_t>(slot), static_cast<uint8_t>(flags)};
  // With unique ids on, a record grows to ten bytes, and its reader steps through a list by that
  // size, so the switch must be the same when the record is built and when it is read. The default
  // of -1 goes out as 0xff 0xff, which is 65535.
  if (item_uid_enabled) {
    r.push_back(static_cast<uint8_t>(unique_id));
    r.push_back(static_cast<uint8_t>(unique_id >> 8));
  }
  return r;
}

// Puts an item into a slot without the server (its unique id is its image id).
void put(int slot, int image, int quantity = 1, int flags = 0) {
  // Writes only the fields below. Cool-downs, action marks and pending use requests stay as they
  // were, so a test can preset them, or must clear them itself between cases.
  inventory_item& item = inventory[slot];
  item.unique_id = static_cast<int16_t>(image);
  item.image_id = image;
  item.position = slot;
  item.quantity = quantity;
  item.is_stackable = (flags & FLAG_STACKABLE) ? 1 : 0;
  item.is_usable = (flags & FLAG_USABLE) ? 1 : 0;
}

// The fillers get images 100 and up, which ITEM_INFO does not list, so none of them passes for a
// stack of the item under test. Call this before placing the test's own items, since it overwrites
// every carried slot that is not named free.
void fill_carried_except(std::initializer_list<int> free) {
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot)
    if (std::find(free.begin(), free.end(), slot) == free.end()) put(slot, COINS + 100 + slot);
}

// An index of -1 means the console has no line yet. The text is taken by its stored length, not up
// to a terminating zero.
std::string newest_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

// Each test gets a fresh table, console and item lists and a real connection to a local test
// server. Server messages are handed straight to the inventory functions, while requests travel
// over the socket and are read back with sent() or relocations().
class Inventory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at 100000 ms and moves only by hand, so a cool-down with 3 s left must end
    // at exactly 103000.
    inventory_test::start(100000);
    item_uid_enabled = 1;
    // The switch and the drag variables are globals that the equip tests change, so they are put
    // back before each test.
    inventory_window_switches.allow_equip_swap = 0;
    dragged_slot = -1;
    dragged_storage_item = -1;
    cleanup_item_info();
    read_item_info_text(ITEM_INFO.data(), ITEM_INFO.size());
    read_item_extra_info_text(ITEM_EXTRA_INFO.data(), ITEM_EXTRA_INFO.size(), "item_extra_info.txt");
    // A fatal failure here keeps the test body from running, so no test works without its
    // connection; TearDown still runs.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  void TearDown() override {
    // The client's end is closed while the server is still alive: the server is a fixture member
    // and is destroyed only after TearDown.
    cleanup_tcp();
    cleanup_item_info();
    reset_inventory();
    cleanup_text_buffers();
  }

  // Every frame the client sent since the last call: a marker line is sent after them, so
  // that "nothing more" needs no waiting.
  std::vector<test_server::Frame> sent() {
    // The number makes each marker unique, so one left over from an earlier call cannot end this
    // one too soon.
    const std::string mark = "#mark " + std::to_string(++marks);
    bytes line = {RAW_TEXT};
    line.insert(line.end(), mark.begin(), mark.end());
    // The marker takes the same send path as the requests, and the stream keeps its order, so
    // whatever the client sent earlier arrives ahead of it.
    send_message_buffer(line.data(), static_cast<int>(line.size()));
    flush_send_buffer();
    std::vector<test_server::Frame> frames;
    for (;;) {
      // The timeout only bounds a broken run. It reports a failure and returns the frames that did
      // arrive, so the caller's own checks still run.
      auto frame = server.next_frame(5000);
      if (!frame) {
        ADD_FAILURE() << "the marker never came";
        break;
      }
      // The text is compared as well as the type, so a chat line the client really sent stays in
      // the result.
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == mark) break;
      frames.push_back(*frame);
    }
    return frames;
  }
  // The RELOCATE_INVENTORY_SLOT requests among them as (from, to) pairs.
  std::vector<std::pair<int, int>> relocations() {
    std::vector<std::pair<int, int>> moves;
    // Any other kind of request fails the test here, so a caller that compares the pairs also
    // proves that nothing else was sent.
    for (const auto& f : sent()) {
      EXPECT_EQ(f.type, RELOCATE_INVENTORY_SLOT);
      if (f.type == RELOCATE_INVENTORY_SLOT && f.payload.size() == 2) moves.emplace_back(f.payload[0], f.payload[1]);
    }
    return moves;
  }

  // The lambda changes just the log option and leaves the other defaults alone, so the server can
  // be built in a member initialiser.
  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  int marks = 0;
};

using Moves = std::vector<std::pair<int, int>>;

}  // namespace

// ---- the server's messages ----

TEST_F(Inventory, EntriesForSlotsPastTheTableAreIgnored) {
  // Slot 43 is the last of the table and 44 the first past it, so each call below tests the exact
  // edge.
  put(43, SWORD);
  inventory[43].cooldown_end = 5;
  // Two ten-byte records follow the count: 9 of image 1 for slot 44, then one sword for slot 43.
  // The first must be stepped over at its full length, or the second would be read from the wrong
  // place.
  fill_inventory_from_server(bytes{2, 1, 0, 9, 0, 0, 0, 44, 0, 1, 0, 5, 0, 1, 0, 0, 0, 43, 0, 5, 0}.data());
  EXPECT_EQ(inventory[43].quantity, 1) << "the record for slot 43 is taken";
  update_inventory_item(record(SWORD, 3, 44).data());
  update_inventory_item(record(SWORD, 3, 255).data());
  remove_inventory_item(44);
  remove_inventory_item(-1);
  // Entries are five bytes each. Slot 44 comes first on purpose: skipping it must not stop the
  // loop before slot 43 gets its 10 s.
  const bytes cooldowns = {44, 10, 0, 5, 0, 43, 10, 0, 5, 0};
  set_items_cooldown(cooldowns.data(), static_cast<int>(cooldowns.size()));
  EXPECT_EQ(inventory[43].cooldown_length, 10000u) << "the entry after the one past the table still counts";
  EXPECT_EQ(inventory[43].quantity, 1);
}

TEST_F(Inventory, CoolDownsFollowTheImageOfTheirSlot) {
  struct Case {
    const char* name;
    int old_quantity, old_image, new_image;
    bool keeps;
  } cases[] = {
      {"same image", 2, BREAD, BREAD, true},
      {"another image", 2, BREAD, COINS, false},
      {"an empty slot filled", 0, BREAD, BREAD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case goes through both messages, since the full list empties the table before it fills
    // it and a single record compares with the slot as it stands.
    for (int full = 0; full < 2; ++full) {
      put(7, c.old_image, c.old_quantity);
      inventory[7].cooldown_end = inventory_test::now + 3000;
      inventory[7].cooldown_length = 10000;
      if (full) {
        // A full inventory is a count byte followed by that many records, here just one.
        bytes list = {1};
        const bytes r = record(c.new_image, 1, 7);
        list.insert(list.end(), r.begin(), r.end());
        fill_inventory_from_server(list.data());
      } else {
        update_inventory_item(record(c.new_image, 1, 7).data());
      }
      // The whole inventory looks at the image alone: a slot it empties first keeps its time.
      const bool keeps = full ? c.old_image == c.new_image : c.keeps;
      // A slot without a cool-down has length 1 and end 0. The length is never 0 there because the
      // share still left is found by dividing by it.
      EXPECT_EQ(inventory[7].cooldown_length, keeps ? 10000u : 1u) << (full ? "full inventory" : "one slot");
      EXPECT_EQ(inventory[7].cooldown_end, keeps ? inventory_test::now + 3000 : 0u);
    }
  }
}

TEST_F(Inventory, CoolDownEntriesSetLengthAndEndFromTheClientsTick) {
  // The 9s in the first case show that the third and fifth bytes do not count. Read as high bytes
  // they would make the length 10 + 9 * 256 = 2314 s instead of 10 s.
  struct Case {
    const char* name;
    bytes payload;
    uint32_t length, end;  // of slot 4
  } cases[] = {
      {"3 of 10 s", {4, 10, 9, 3, 9}, 10000, 103000},
      {"a length of 0 stays 1 ms", {4, 0, 0, 2, 0}, 1, 102000},
      {"four bytes are no entry", {4, 10, 0, 3}, 1, 0},
      {"a second entry", {2, 5, 0, 5, 0, 4, 30, 0, 30, 0}, 30000, 130000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(9, BREAD);
    // A leftover end on a slot the message does not name: the message replaces all cool-downs, so
    // this one must go. For the same reason the four-byte case finds slot 4 back at 1 and 0 after
    // the case before it.
    inventory[9].cooldown_end = 1;
    set_items_cooldown(c.payload.data(), static_cast<int>(c.payload.size()));
    EXPECT_EQ(inventory[4].cooldown_length, c.length);
    EXPECT_EQ(inventory[4].cooldown_end, c.end);
    EXPECT_EQ(inventory[9].cooldown_end, 0u) << "a slot without an entry has no cool-down";
  }
  // What the item grids draw: 3 s of 10 left covers 30 % of the slot.
  const bytes three_of_ten = {4, 10, 0, 3, 0};
  set_items_cooldown(three_of_ten.data(), 5);
  const uint32_t left = inventory[4].cooldown_end - inventory_test::now;
  EXPECT_DOUBLE_EQ(static_cast<double>(left) / inventory[4].cooldown_length, 0.3);
}

// A use is settled only when the server reports a lower quantity than the table holds. In the
// second case 5 to 6 and 6 to 6 leave the request waiting, and 6 to 5 answers it.
TEST_F(Inventory, UsesAreCountedWhenTheQuantityFalls) {
  struct Step {
    int quantity;  // the server's new quantity for slot 1
    int pending;   // use requests still waiting afterwards
  };
  struct Case {
    const char* name;
    int uses;
    std::vector<Step> steps;
  } cases[] = {
      {"two uses, two drops", 2, {{4, 1}, {3, 0}}},
      {"a rise counts none", 1, {{6, 1}, {6, 1}, {5, 0}}},
      {"a drop without a use", 0, {{4, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // put() does not touch the pending requests, so each case relies on the one before it having
    // ended with none.
    put(1, BREAD, 5, FLAG_USABLE | FLAG_STACKABLE);
    for (int n = 0; n < c.uses; ++n) use_inventory_item(1);
    for (const Step& s : c.steps) {
      update_inventory_item(record(BREAD, static_cast<uint32_t>(s.quantity), 1, FLAG_USABLE, BREAD).data());
      EXPECT_EQ(use_requests_pending[1], s.pending) << "after quantity " << s.quantity;
    }
    EXPECT_EQ(use_request_time[1], 0u) << "no request left: no time";
    // Takes the use requests off the wire so that they do not pile up for the next case.
    sent();
  }
  EXPECT_EQ(last_text_line, -1) << "known items count without a line";
}

TEST_F(Inventory, UsesOfUnknownOrAmbiguousItemsAreToldOncePerRun) {
  // The herb's image 20 belongs to two records, so without a unique id it cannot be told which was
  // used. Image 99 is in no record at all. The -1 shows as 65535 in the message because the id is
  // printed unsigned.
  struct Case {
    const char* name;
    int unique_id, image;
    std::vector<std::string> lines;
  } cases[] = {
      {"ambiguous", -1, HERB,
       {"\x7f" "Cannot record item use in counters as item is not unique.",
        "\x7f" "Use #item_uid (set to 1) to enable unique item information."}},
      {"unknown", -1, 99, {"\x7f" "Cannot record item use in counters as problem with item:  id=65535 image_id=99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 2; ++round) {
      const int before = last_text_line;
      put(2, c.image, 3);
      // put() made the unique id equal to the image id, which would identify the herb, so it is
      // overwritten here.
      inventory[2].unique_id = static_cast<int16_t>(c.unique_id);
      mark_item_use_sent(2);
      // The fall from 3 to 2 with one request pending is what sets off the counting, and with it
      // the notice.
      update_inventory_item(record(c.image, 2, 2, 0, c.unique_id).data());
      EXPECT_EQ(use_requests_pending[2], 0) << "the use is answered either way";
      if (round == 1) {
        EXPECT_EQ(last_text_line, before) << "once per run";
        continue;
      }
      ASSERT_EQ(last_text_line, before + static_cast<int>(c.lines.size()));
      for (size_t n = 0; n < c.lines.size(); ++n) {
        const text_line& line = text_buffer[before + 1 + static_cast<int>(n)];
        EXPECT_EQ(std::string(line.text, line.length), c.lines[n]);
      }
    }
  }
}

TEST_F(Inventory, UseRequestsAreForgottenAfterASecond) {
  mark_item_use_sent(3);
  mark_item_use_sent(3);
  // Must neither write past the table nor disturb the two requests of slot 3.
  mark_item_use_sent(44);  // no such slot
  // The limit itself is still inside: at exactly ITEM_USE_REQUEST_MS both requests stay, and one
  // millisecond later both go together with their time.
  inventory_test::now += ITEM_USE_REQUEST_MS;
  expire_item_use_marks();
  EXPECT_EQ(use_requests_pending[3], 2) << "1000 ms old: kept";
  inventory_test::now += 1;
  expire_item_use_marks();
  EXPECT_EQ(use_requests_pending[3], 0);
  EXPECT_EQ(use_request_time[3], 0u);
}

TEST_F(Inventory, AnAnswerClearsTheActionMarkOfItsSlot) {
  struct Case {
    const char* name;
    bool removal;
  } cases[] = {{"a new record", false}, {"an emptied slot", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(1, BREAD, 5, FLAG_USABLE);
    put(2, COINS, 5);
    // Using one item with another marks both slots, though only the first has to be usable.
    use_inventory_items_together(1, 2);
    EXPECT_EQ(inventory[1].action_sent.load(), ITEM_ACTION_USE_WITH);
    EXPECT_EQ(inventory[2].action_sent.load(), ITEM_ACTION_USE_WITH);
    if (c.removal)
      remove_inventory_item(1);
    else
      update_inventory_item(record(BREAD, 4, 1).data());
    EXPECT_EQ(inventory[1].action_sent.load(), ITEM_ACTION_NONE);
    EXPECT_EQ(inventory[2].action_sent.load(), ITEM_ACTION_USE_WITH) << "the other slot waits for its own answer";
    // No answer for slot 2 ever comes in this test, so its mark is taken off by hand before the
    // next case.
    set_item_action_mark(2, ITEM_ACTION_NONE);
    sent();
  }
}

TEST_F(Inventory, ActionMarksAgeOutAfterTwoSeconds) {
  set_item_action_mark(5, ITEM_ACTION_USE);
  age_inventory_action_markers(1990);
  // Set after the first ageing, so slot 6 is only 10 ms old when slot 5 reaches 1990 + 10 = 2000
  // and loses its mark.
  set_item_action_mark(6, ITEM_ACTION_USE_WITH);
  EXPECT_EQ(inventory[5].action_age_ms.load(), 1990);
  age_inventory_action_markers(10);
  EXPECT_EQ(inventory[5].action_sent.load(), ITEM_ACTION_NONE) << "2000 ms: dropped";
  EXPECT_EQ(inventory[5].action_age_ms.load(), 0);
  EXPECT_EQ(inventory[6].action_sent.load(), ITEM_ACTION_USE_WITH);
  EXPECT_EQ(inventory[6].action_age_ms.load(), 10);
  EXPECT_EQ(inventory[7].action_age_ms.load(), 0) << "slots without a mark do not age";
}

// The fast timer ages the marks on its own thread while the main thread uses items and takes
// the server's answers; ThreadSanitizer watches the shared fields.
TEST_F(Inventory, TheTimerAgesMarksWhileTheMainThreadUsesItems) {
  // The stop flag is atomic because the timer thread reads it while the main thread writes it.
  std::atomic<bool> done{false};
  std::thread timer([&] {
    while (!done.load()) age_inventory_action_markers(20);
  });
  // Ten slots are used in turn, so the timer keeps meeting slots the main thread has just changed.
  // The use-with also marks the following slot, which gets no answer until its own round.
  for (int round = 0; round < 300; ++round) {
    const int slot = round % 10;
    put(slot, BREAD, 5, FLAG_USABLE);
    use_inventory_item(slot);
    update_inventory_item(record(BREAD, 4, slot).data());
    use_inventory_items_together(slot, (slot + 1) % 10);
    remove_inventory_item(slot);
    // Reading the frames now and then keeps 300 rounds of requests from piling up in the buffers.
    if (round % 50 == 0) sent();
  }
  done.store(true);
  // The timer has to be gone before the checks below, or it would still be changing marks while
  // they are read.
  timer.join();
  // One step of the full limit drops any mark still left, whatever its age, such as one from the
  // last use-with.
  age_inventory_action_markers(ITEM_ACTION_MARK_MS);
  for (const inventory_item& item : inventory) EXPECT_EQ(item.action_sent.load(), ITEM_ACTION_NONE);
  sent();
}

TEST_F(Inventory, TheInventoryTextKeepsItsColourAndCountsChanges) {
  set_inventory_text(7, "Cannot equip the item!");
  // The colour byte is 127 plus the colour number: 127 + 7 = 134, or 0x86. The literal is split
  // because the C of Cannot is a hex digit and would be read as part of the escape.
  EXPECT_EQ(std::string(inventory_text), "\x86" "Cannot equip the item!");
  EXPECT_EQ(inventory_text_serial, 1u);
  set_inventory_text(0, std::string(400, 'x').c_str());
  EXPECT_EQ(strlen(inventory_text), 299u) << "the colour byte and 298 characters";
  // An empty text stores no colour byte either, yet it still raises the serial, so clearing the
  // text counts as a change.
  set_inventory_text(3, "");
  EXPECT_EQ(inventory_text[0], '\0');
  EXPECT_EQ(inventory_text_serial, 3u);

  // 351 bytes with their own colour byte in front. The inventory text is cut to 299 as above,
  // while the console line is not cut.
  const std::string long_text = "\x85" + std::string(350, 'y');
  take_inventory_item_text(reinterpret_cast<const uint8_t*>(long_text.data()), static_cast<int>(long_text.size()));
  EXPECT_EQ(strlen(inventory_text), 299u);
  EXPECT_EQ(newest_line(), long_text) << "the console gets the whole text";
  EXPECT_EQ(inventory_text_serial, 4u);
}

// ---- requests ----

TEST_F(Inventory, RequestsCarryTheSlotsPositionByteForByte) {
  put(3, BREAD, 8, FLAG_USABLE);
  put(4, COINS, 20);
  // Differs from the index 3, so a request that sent the index instead of the stored position
  // would show up in the bytes.
  inventory[3].position = 13;  // what the server named the slot
  // Numbers go out low byte first: 70000 is 0x11170 and becomes 0x70 0x11 1 0. A relocation sends
  // its target as given, so only the source turns from 3 into 13. An empty frame means that
  // nothing may be sent.
  struct Case {
    const char* name;
    void (*act)();
    bytes frame;  // type, then payload
  } cases[] = {
      {"examine", [] { send_examine_inventory_slot(3); }, {EXAMINE_INVENTORY_SLOT, 13}},
      {"relocate", [] { send_relocate_inventory_slot(3, 10); }, {RELOCATE_INVENTORY_SLOT, 13, 10}},
      {"drop", [] { send_drop_from_inventory(3, 20); }, {DROP_FROM_INVENTORY, 13, 20, 0, 0, 0}},
      {"deposit all", [] { send_deposit_to_storage(3, 2147483647u); }, {DEPOSIT_TO_STORAGE, 13, 0xff, 0xff, 0xff, 0x7f}},
      {"withdraw", [] { send_withdraw_from_storage(0x1234, 70000); }, {WITHDRAW_FROM_STORAGE, 0x34, 0x12, 0x70, 0x11, 1, 0}},
      {"use", [] { use_inventory_item(3); }, {ACTIVATE_INVENTORY_SLOT, 13}},
      {"use with", [] { use_inventory_items_together(3, 4); }, {COMBINE_INVENTORY_SLOTS, 13, 4}},
      {"no such slot", [] { send_examine_inventory_slot(44); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    const auto frames = sent();
    if (c.frame.empty()) {
      EXPECT_TRUE(frames.empty());
      continue;
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, c.frame[0]);
    EXPECT_EQ(frames[0].payload, bytes(c.frame.begin() + 1, c.frame.end()));
  }
  // No server answer arrives during these cases, so the requests add up, and the mark of the later
  // use-with replaces that of the plain use.
  EXPECT_EQ(use_requests_pending[3], 2) << "the use and the use-with count for the first slot";
  EXPECT_EQ(use_requests_pending[4], 0);
  EXPECT_EQ(inventory[3].action_sent.load(), ITEM_ACTION_USE_WITH);
  EXPECT_EQ(inventory[4].action_sent.load(), ITEM_ACTION_USE_WITH);
}

TEST_F(Inventory, MovesGoToAnEmptyTargetOrAFreeCarriedSlot) {
  // A carried item moves only to an empty target. A worn item whose target is taken or skipped
  // goes to the first free carried slot instead, and with none free a stackable one may join its
  // stack, provided there is exactly one.
  struct Case {
    const char* name;
    void (*setup)();
    int from, to, skip;
    Moves moves;
    const char* text;  // the inventory text afterwards, "" none
  } cases[] = {
      {"carried to an empty slot", [] { put(3, HERB, 2); }, 3, 10, -1, {{3, 10}}, ""},
      {"carried onto an item", [] { put(3, HERB, 2); put(10, COINS, 2); }, 3, 10, -1, {}, ""},
      {"worn onto an item: the first free slot", [] { put(36, SWORD); put(0, COINS, 2); }, 36, 0, -1, {{36, 1}}, ""},
      {"worn onto the skipped slot", [] { put(36, SWORD); }, 36, 0, 0, {{36, 1}}, ""},
      {"worn to an empty slot", [] { put(36, SWORD); }, 36, 5, -1, {{36, 5}}, ""},
      {"worn stackable onto its one stack", [] { fill_carried_except({}); put(38, ARROWS, 9, FLAG_STACKABLE); put(12, ARROWS, 5, FLAG_STACKABLE); },
       38, 0, -1, {{38, 12}}, ""},
      {"worn stackable with two stacks", [] { fill_carried_except({}); put(38, ARROWS, 9, FLAG_STACKABLE); put(12, ARROWS, 5, FLAG_STACKABLE); put(20, ARROWS, 5, FLAG_STACKABLE); },
       38, 0, -1, {}, "Client can't choose between multiple stacks, make a free slot and let the server do it!"},
      {"worn stackable with no stack", [] { fill_carried_except({}); put(38, ARROWS, 9, FLAG_STACKABLE); },
       38, 0, -1, {}, "Client can't choose between multiple stacks, make a free slot and let the server do it!"},
      {"worn, not stackable, no free slot", [] { fill_carried_except({}); put(36, SWORD); }, 36, 0, -1, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_inventory();
    item_uid_enabled = 1;
    c.setup();
    // The skipped slot counts as taken even when it is empty: with 0 skipped, the sword from 36
    // goes to 1. A skip of -1 rules out nothing.
    const int result = move_inventory_item(c.from, c.to, c.skip);
    EXPECT_EQ(relocations(), c.moves);
    EXPECT_EQ(result, c.moves.empty() ? 0 : 1);
    EXPECT_EQ(inventory_test::text_shown(), c.text);
    if (c.text[0]) EXPECT_EQ(inventory_text[0], '\x86') << "in colour 7";
  }
}

TEST_F(Inventory, EquippingFollowsTheSwapRules) {
  // For the axe over sword and shield, slot 1 is promised to the shield, but the table still shows
  // it empty until the server answers, so the sword has to skip it and takes 2. The axe then goes
  // to 36, the slot freed last, and 2 is the slot held. With a single free slot the shield's move
  // has already gone out when the sword finds no room.
  struct Case {
    const char* name;
    bool swap;
    void (*setup)();
    int slot;
    Moves moves;
    bool refused;    // "alert1" and "Cannot equip the item!"
    int held;        // the pending swap's held slot, -1 none
    bool drag_ends;  // a swap that cannot be made leaves the drag
  } cases[] = {
      {"swap off: the first free equipment slot", false, [] { put(0, COINS, 5); put(3, HAT); put(36, SWORD); put(37, SHIELD); },
       3, {{3, 38}}, false, -1, true},
      {"swap off with a hat worn", false, [] { put(3, CAP); put(36, HAT); }, 3, {{3, 37}}, false, -1, true},
      {"a hat over a cap", true, [] { put(0, COINS, 5); put(3, HAT); put(38, CAP); }, 3, {{38, 1}, {3, 38}}, false, 1, true},
      {"two hands free the right and the left", true,
       [] { put(0, COINS, 5); put(3, AXE); put(36, SWORD); put(37, SHIELD); }, 3, {{37, 1}, {36, 2}, {3, 36}}, false, 2,
       true},
      {"two hands with one free carried slot", true,
       [] { fill_carried_except({1}); put(3, AXE); put(36, SWORD); put(37, SHIELD); }, 3, {{37, 1}}, true, -1, false},
      {"two hands over a left hand alone", true, [] { put(3, AXE); put(39, SHIELD); }, 3, {{39, 0}, {3, 39}}, false, 0,
       true},
      {"a right hand over two hands", true, [] { put(3, DAGGER); put(40, AXE); }, 3, {{40, 0}, {3, 40}}, false, 0, true},
      {"the worn item has nowhere to go", true, [] { fill_carried_except({}); put(3, HAT); put(38, CAP); }, 3, {}, true,
       -1, false},
      {"an item without a kind", true, [] { put(3, HERB); put(36, SWORD); }, 3, {{3, 37}}, false, -1, true},
      {"no free equipment slot", false, [] { put(3, HAT); for (int s = 36; s < 44; ++s) put(s, SWORD); }, 3, {}, false,
       -1, false},
      {"a worn item is not equipped again", true, [] { put(38, CAP); }, 38, {}, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_inventory();
    item_uid_enabled = 1;
    inventory_window_switches.allow_equip_swap = c.swap ? 1 : 0;
    c.setup();
    // Both drags are preset to values other than -1, so it shows whether the call ended them or
    // left them alone.
    dragged_slot = 3;
    dragged_storage_item = 4;
    equip_item_from_slot(c.slot);
    EXPECT_EQ(relocations(), c.moves);
    EXPECT_EQ(inventory_test::text_shown(), c.refused ? "Cannot equip the item!" : "");
    // Every slot is asked, so a hold on a wrong slot fails as well as a missing one.
    for (int slot = 0; slot < INVENTORY_SLOT_COUNT; ++slot)
      EXPECT_EQ(slot_held_for_equip_swap(slot), slot == c.held ? 1 : 0) << slot;
    EXPECT_EQ(dragged_slot, c.drag_ends ? -1 : 3);
    EXPECT_EQ(dragged_storage_item, c.drag_ends ? -1 : 4);
  }
}

TEST_F(Inventory, APendingSwapCompletesWhenTheNewItemsSlotEmpties) {
  inventory_window_switches.allow_equip_swap = 1;
  // Coins in slot 0 push the cap to slot 1, so the held slot cannot be mistaken for a zero left by
  // default.
  put(0, COINS, 5);
  put(3, HAT);
  put(38, CAP);
  equip_item_from_slot(3);
  ASSERT_EQ(relocations(), (Moves{{38, 1}, {3, 38}}));
  // The server's answers: the cap in slot 1, the hat worn, slot 3 empty.
  update_inventory_item(record(CAP, 1, 1, 0, CAP).data());
  // The hat now shows in its worn slot, but slot 3 has not been reported empty, so the swap must
  // go on waiting.
  update_inventory_item(record(HAT, 1, 38, 0, HAT).data());
  EXPECT_EQ(slot_held_for_equip_swap(1), 1);
  // A record with quantity 0 empties slot 3. Only now is there room for the cap, and the held slot
  // 1 is sent there.
  update_inventory_item(record(HAT, 0, 3, 0, HAT).data());
  EXPECT_EQ(relocations(), (Moves{{1, 3}})) << "the cap takes the hat's old place";
}

// Each case starts the same hat-over-cap swap and lets one event happen. A swap lasts through
// EQUIP_SWAP_MS itself and ends one millisecond later, or at once when a new text comes or the
// held item is gone.
TEST_F(Inventory, APendingSwapEnds) {
  struct Case {
    const char* name;
    void (*event)();
    bool ends;
  } cases[] = {
      {"2000 ms later", [] { inventory_test::now += EQUIP_SWAP_MS; }, false},
      {"2001 ms later", [] { inventory_test::now += EQUIP_SWAP_MS + 1; }, true},
      {"a new inventory text", [] { set_inventory_text(0, "Something else"); }, true},
      {"the held slot emptied", [] { remove_inventory_item(1); }, true},
      {"the new item's slot reported with the held slot empty",
       [] { inventory[1].quantity = 0; update_inventory_item(record(HAT, 0, 3, 0, HAT).data()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_inventory();
    item_uid_enabled = 1;
    inventory_window_switches.allow_equip_swap = 1;
    put(0, COINS, 5);
    put(3, HAT);
    put(38, CAP);
    equip_item_from_slot(3);
    // Stands in for the server's answer. The held slot has to contain the cap, so that the cases
    // which empty it have something to take away.
    put(1, CAP);  // where the server put the cap
    c.event();
    // Only the two timed cases need this call to decide. In the others it must not bring back a
    // swap that the event has ended.
    expire_pending_equip_swap();
    EXPECT_EQ(slot_held_for_equip_swap(1), c.ends ? 0 : 1);
    // The result is dropped on purpose: this empties the wire of the swap's requests before the
    // next case starts.
    relocations();
  }
}

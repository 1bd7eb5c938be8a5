// The trade window without a GL context, against the demo world's Mira: the start of a trade
// (her name, the storage flag, her potions, the windows it opens and hides), the server's
// slot messages and their limits, the requests of every click read byte for byte at the
// server (offers from the inventory and from storage in both id forms, withdrawals,
// examinations, the two-step accept and its withdrawal, the destinations), the close box's
// TRADE_LEAVE, and a whole trade that ends in the trade log.
#include "items/trade.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/events.h"
#include "gfx/gl_window.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "items/inventory_demo_fixture.h"
#include "items/inventory_window.h"
#include "items/storage.h"
#include "items/trade_log.h"
#include "login/login.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_trade.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

using inventory_test::InventoryDemo;
using bytes = std::vector<uint8_t>;
using test_server::DemoStorage;
using test_server::DemoTrade;
using namespace demo_items;

// 2024-12-05 14:03:11 UTC.
time_t fixed_clock() { return 1733407391; }

// Writes the low byte first and drops anything above 16 bits, so the unique id 1004 (0x03EC) goes
// out as EC 03.
void put16(bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// The same low-byte-first order over four bytes: shifts 0, 8, 16 and 24, so a quantity of 40
// becomes 40, 0, 0, 0.
void put32(bytes& b, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// GET_TRADE_OBJECT's payload with the unique id (read only while item ids are on).
bytes trade_object(int image_id, uint32_t quantity, int source, int slot, int side, int unique_id) {
  // Eleven bytes in a fixed order: image (2), quantity (4), source, slot, side, unique id (2). The
  // id is appended even when a case has item ids off, and such a case then expects -1 whatever was
  // sent.
  bytes b;
  put16(b, image_id);
  put32(b, quantity);
  b.push_back(static_cast<uint8_t>(source));
  b.push_back(static_cast<uint8_t>(slot));
  b.push_back(static_cast<uint8_t>(side));
  put16(b, unique_id);
  return b;
}

// Six bytes: quantity (4), slot, side. A removal carries neither image nor id, so slot and side
// alone decide which entry shrinks.
bytes removal(uint32_t quantity, int slot, int side) {
  bytes b;
  put32(b, quantity);
  b.push_back(static_cast<uint8_t>(slot));
  b.push_back(static_cast<uint8_t>(side));
  return b;
}

// Runs the client's trade code against a demo server that plays Mira. The trade slots, accept
// states, log settings and window table are globals shared by all tests, so SetUp resets them and
// TearDown puts back what it replaced. A typical test clicks, compares the recorded requests with
// expect_requests, then calls answers with the number of server messages that must arrive before
// the next check.
class TradeDemo : public InventoryDemo {
 protected:
  void SetUp() override {
    InventoryDemo::SetUp();
    // The table is emptied and the windows' own state reset before register_trade_window, so that
    // no window id from an earlier test is still in use when the trade window registers.
    empty_window_table();
    reset_inventory_window();
    reset_storage_window();
    reset_trade_window();
    // With every preset reset and preset 0 selected, a click offers or withdraws one item; the
    // payloads below rely on that quantity.
    for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) reset_quantity_preset(i);
    select_quantity_preset(0);
    assign_action_mode(ACTION_WALK);
    register_trade_window();
    kept_mode = trade_log_mode;
    destroy_trade_log();
    trade_log_clock = fixed_clock;
    // Both demo parts attach to the server before the log-in. The trade gets a raw pointer to the
    // storage, which therefore has to outlive it.
    storage = std::make_unique<DemoStorage>(*world, server, 192, 192);
    trade = std::make_unique<DemoTrade>(*world, server, storage.get(), 192, 192, 0);
    log_in();
    // Log-in traffic is thrown away in both directions, received messages by drain and recorded
    // requests by forget_requests, so each test starts with an empty request list.
    drain();
    forget_requests();
    // Lists the trade and storage messages that the receive helpers are to handle besides the
    // inventory ones. A test that waits for another type has to add it first, as the close box
    // test does with RAW_TEXT.
    also_dispatched = {GET_TRADE_OBJECT, GET_TRADE_ACCEPT, GET_TRADE_REJECT, GET_TRADE_EXIT, REMOVE_TRADE_OBJECT,
                       GET_YOUR_TRADEOBJECTS, GET_TRADE_PARTNER_NAME, STORAGE_ITEMS};
  }
  void TearDown() override {
    reset_trade_window();
    reset_storage_window();
    reset_inventory_window();
    win_free_all();
    ctxmenu_free_all();
    destroy_trade_log();
    trade_log_mode = kept_mode;
    // The fixed clock must not stay behind for other tests in the same program, so the real time
    // is put back.
    trade_log_clock = [] { return time(nullptr); };
    set_login_name("");
    InventoryDemo::TearDown();
    // The trade goes before the storage because it holds a plain pointer to it.
    trade.reset();
    storage.reset();
  }

  // Passes over whatever the log-in sent besides the inventory.
  void drain() {
    // Makes five attempts and empties the queue after each. Messages are freed without being
    // dispatched, so they change no client state. Popping hands over ownership of both blocks, and
    // the frame is freed first because its pointer lives in the message.
    for (int i = 0; i < 5; ++i) {
      get_connection().receive_step(queue, 50);
      while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
        free(message->frame);
        free(message);
      }
    }
  }
  // Requests wait in the send buffer until it is flushed; without the flush the server would see
  // nothing and the awaited messages would not come.
  void answers(size_t count) {
    flush_send_buffer();
    receive_items(count);
  }
  // A trade-mode click on Mira: her answer starts the trade (40, 41 and her offer, 35).
  void start_trade() {
    // The id travels as four bytes, low byte first, and only the lowest is filled in, so this
    // works for ids below 256.
    send(REQUEST_TRADE, {static_cast<uint8_t>(test_server::DemoWorld::MIRA_ID), 0, 0, 0});
    receive_items(3);
    forget_requests();
  }

  // Takes window coordinates and adds the window's screen position, so tests don't depend on where
  // the window stands. The ASSERT leaves only this helper: with no window the test records a
  // failure and carries on without the click.
  static void click_in(int x, int y, int flags = CLICK_FLAG_LEFT) {
    ui_window* win = win_get(trade_window_id());
    ASSERT_NE(win, nullptr);
    win_click(win->id, win->screen_x + x, win->screen_y + y, flags);
  }
  static const trade_layout& l() { return current_trade_layout(); }
  // Aims at the middle of a slot, four slots to a row. Slot 6 is column 2, row 1; with the layout
  // of scale 1 that is x = 10 + 66 + 16 = 92 and y = 30 + 33 + 16 = 79.
  static void click_your_slot(int slot, int flags = CLICK_FLAG_LEFT) {
    click_in(l().your_grid_left + (slot % 4) * l().cell + l().cell / 2,
             l().grid_top + (slot / 4) * l().cell + l().cell / 2, flags);
  }
  static void click_partner_slot(int slot, int flags = CLICK_FLAG_LEFT) {
    click_in(l().partner_grid_left + (slot % 4) * l().cell + l().cell / 2,
             l().grid_top + (slot / 4) * l().cell + l().cell / 2, flags);
  }
  static void click_accept(int flags = CLICK_FLAG_LEFT) {
    click_in(l().your_button_left + l().button_width / 2, (l().button_top + l().button_bottom) / 2, flags);
  }
  // A spot that is neither a slot nor a button, used for drops on the window and for the double
  // click.
  static void click_text_panel() { click_in(l().text_x + 5, l().text_y + 5); }

  // The console's trade records.
  static std::vector<std::string> records() {
    std::vector<std::string> out;
    for (int i = 0; i <= last_text_line; ++i) {
      const text_line& line = text_buffer[i];
      // The first byte of a console line is not part of the compared text. Checking that it is not
      // the terminator keeps text + 1 inside the string, and rfind from position 0 accepts only
      // lines that begin with the prefix.
      if (line.text && line.text[0] && std::string(line.text + 1).rfind("Trade log (", 0) == 0)
        out.push_back(line.text + 1);
    }
    return out;
  }

  // Pads the given destinations with zeros to one byte per slot: agree({2}) is a 2 followed by
  // fifteen zeros. A 1 stands for the inventory, a 2 for storage and a 0 for an empty partner
  // slot.
  static bytes agree(std::vector<uint8_t> destinations) {
    destinations.resize(TRADE_SLOT_COUNT, 0);
    return destinations;
  }

  // Declared before the trade, so that member destruction, which runs in reverse, also releases
  // the trade first.
  std::unique_ptr<DemoStorage> storage;
  std::unique_ptr<DemoTrade> trade;
  // With fixed_clock this pins the time in the log record to 14:03:11 whatever the machine's own
  // zone.
  inventory_test::utc_time_zone utc;
  int kept_mode = 0;
};

TEST_F(TradeDemo, ATradeClickOnMiraStartsATradeWithHerPotions) {
  // Windows that a trade puts away, and a leftover of an earlier trade.
  const int manufacture = win_create("Manufacture", -1, 0, 0, 0, 100, 100, WF_TITLE);
  const int magic = win_create("Magic", -1, 0, 0, 0, 100, 100, WF_TITLE);
  // The trade finds the windows to hide through the managed window ids, so the two plain windows
  // made here have to be entered under them.
  mwin_set_id(MW_MANU, manufacture);
  mwin_set_id(MW_SPELL, magic);
  win_show(manufacture);
  win_show(magic);
  // Slot, accept states and text start with values a fresh trade would not have; otherwise the
  // zeros checked below would prove nothing. The item's fields are source, image, quantity and
  // unique id.
  your_trade_items[5] = {TRADE_FROM_INVENTORY, 3, 7, 1004};
  your_accept_state = 2;
  partner_accept_state = 1;
  set_inventory_text(1, "kept");

  start_trade();
  EXPECT_STREQ(trade_partner_name, "Mira");
  EXPECT_EQ(partner_storage_available, 1);
  EXPECT_EQ(your_accept_state, 0);
  EXPECT_EQ(partner_accept_state, 0);
  for (int i = 0; i < TRADE_SLOT_COUNT; ++i) EXPECT_EQ(your_trade_items[i].quantity, 0) << i;
  const trade_item& potions = partner_trade_items[0];
  EXPECT_EQ(potions.quantity, 3);
  EXPECT_EQ(potions.image_id, ITEMS[POTION].image_id);
  EXPECT_EQ(potions.unique_id, ITEMS[POTION].unique_id);
  EXPECT_EQ(potions.source, TRADE_FROM_INVENTORY);
  // The trade's own copy of your inventory fills the table; the text stays.
  expect_slot(1, BREAD, 5);
  EXPECT_EQ(inventory_test::text_shown(), "kept");
  EXPECT_TRUE(win_is_shown(trade_window_id()));
  EXPECT_TRUE(win_is_shown(inventory_window_id()));
  EXPECT_GT(win_get(trade_window_id())->order, win_get(inventory_window_id())->order) << "the trade in front";
  EXPECT_FALSE(win_is_shown(manufacture));
  EXPECT_FALSE(win_is_shown(magic));
  EXPECT_EQ(trade_log_state(), 0) << "the start list is no trade's end";
  // With the trade window open, the manufacture window is refused.
  toggle_window_by_index(MW_MANU);
  EXPECT_FALSE(win_is_shown(manufacture));
}

// One slot is checked per case, after all objects and then all removals have been applied.
struct SlotCase {
  const char* what;
  int uid_mode;
  std::vector<bytes> objects;   // GET_TRADE_OBJECT payloads, in order
  std::vector<bytes> removals;  // then REMOVE_TRADE_OBJECT payloads
  // Picks the array to look at, 0 for yours and anything else for the partner's; it can differ
  // from the side byte sent, as in the case that sends 7 and looks at side 1.
  int side, slot;
  trade_item expected;
};

// The handlers are called directly with payloads, without the server. The out-of-range cases look
// where a wrapped index would land: 16 modulo 16 is slot 0, which must keep its empty state, and
// 200 modulo 16 is slot 8, which must keep its 10.
TEST_F(TradeDemo, SlotMessagesAddSubtractAndIgnoreSlotsAbove15) {
  const SlotCase cases[] = {
      {"two objects for one slot add up", 1,
       {trade_object(3, 4, 1, 2, 0, 1004), trade_object(3, 6, 1, 2, 0, 1004)}, {}, 0, 2, {1, 3, 10, 1004}},
      {"the partner's side, from storage", 1, {trade_object(12, 40, 2, 15, 1, 1015)}, {}, 1, 15, {2, 12, 40, 1015}},
      {"any side byte but 0 is the partner's", 1, {trade_object(1, 2, 1, 0, 7, 1002)}, {}, 1, 0, {1, 1, 2, 1002}},
      {"without item ids the id is -1", 0, {trade_object(3, 5, 1, 4, 0, 0)}, {}, 0, 4, {1, 3, 5, -1}},
      {"a removal subtracts", 1, {trade_object(3, 10, 1, 1, 0, 1004)}, {removal(4, 1, 0)}, 0, 1, {1, 3, 6, 1004}},
      {"slot 16 is ignored", 1, {trade_object(3, 10, 1, 16, 0, 1004)}, {removal(4, 16, 0)}, 0, 0, {1, 0, 0, -1}},
      {"a removal for slot 200 leaves the slots alone", 1, {trade_object(3, 10, 1, 8, 1, 1004)},
       {removal(4, 200, 1)}, 1, 8, {1, 3, 10, 1004}},
  };
  const int kept_uid = item_uid_enabled;
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Objects add to what a slot already holds, so without a reset one case's quantity would run
    // into the next.
    reset_trade_window();
    item_uid_enabled = c.uid_mode;
    for (const bytes& b : c.objects) set_trade_object(b.data());
    for (const bytes& b : c.removals) remove_trade_object(b.data());
    const trade_item& got = (c.side == 0 ? your_trade_items : partner_trade_items)[c.slot];
    EXPECT_EQ(got.source, c.expected.source);
    EXPECT_EQ(got.image_id, c.expected.image_id);
    EXPECT_EQ(got.quantity, c.expected.quantity);
    EXPECT_EQ(got.unique_id, c.expected.unique_id);
  }
  // The loop uses only EXPECT checks, so a failing case still reaches this line and the global
  // setting is restored.
  item_uid_enabled = kept_uid;
}

struct NameCase {
  const char* what;
  bytes payload;  // exactly as long as the frame says: a read past it shows under the sanitizer
  const char* name;
  int flag;
};

// The first payload byte is the storage flag and the rest is the name, which needs no terminator.
// The long case has 1 + 25 bytes, of which 19 characters are kept.
TEST_F(TradeDemo, ThePartnerNameIsReadWithinItsPayloadAndCutTo19) {
  const std::string long_name = "Abcdefghijklmnopqrstuvwxy";  // 25 characters
  bytes long_payload = {1};
  long_payload.insert(long_payload.end(), long_name.begin(), long_name.end());
  const NameCase cases[] = {
      {"a name of 25 characters keeps 19", long_payload, "Abcdefghijklmnopqrs", 1},
      {"an unterminated short name ends with the payload", {0, 'B', 'o', 'b'}, "Bob", 0},
      {"the flag alone gives no name", {1}, "", 1},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A previous name makes the flag-only case meaningful: the name must be emptied, not merely
    // left alone.
    strcpy(trade_partner_name, "old");
    // A vector may have spare room behind its last byte, which would hide a read that goes too
    // far; this array ends exactly with the payload.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[c.payload.size()]);
    std::copy(c.payload.begin(), c.payload.end(), exact.get());
    set_trade_partner_name(exact.get(), static_cast<int>(c.payload.size()));
    EXPECT_STREQ(trade_partner_name, c.name);
    EXPECT_EQ(partner_storage_available, c.flag);
  }
}

TEST_F(TradeDemo, InventoryOffersComeBackOnYourSideAndAreWithdrawnByAClick) {
  start_trade();
  // The bread (slot 1) dragged anywhere into the window: one is offered and the drag goes on.
  dragged_slot = 1;
  click_text_panel();
  // The payload is source 1 (inventory), inventory slot 1 and the quantity 1 in four bytes. Each
  // expect_requests also uses up what it compared, so the next check sees only newer requests.
  expect_requests({{TRADE_OFFER_ITEM, {1, 1, 1, 0, 0, 0}}});
  EXPECT_EQ(dragged_slot, 1);
  answers(1);
  // While something is dragged, a click on the partner's side is an offer too and not a click on
  // that slot.
  click_partner_slot(9);
  expect_requests({{TRADE_OFFER_ITEM, {1, 1, 1, 0, 0, 0}}});
  answers(1);
  EXPECT_EQ(your_trade_items[0].quantity, 2) << "the second offer adds to the first";
  EXPECT_EQ(your_trade_items[0].image_id, ITEMS[BREAD].image_id);

  // A right click ends the drag and nothing else.
  click_your_slot(0, CLICK_FLAG_RIGHT);
  EXPECT_EQ(dragged_slot, -1);
  expect_requests({});

  // A left click on your slot takes the current quantity back.
  click_your_slot(0);
  // A withdrawal names the trade slot, here 0, not the inventory slot 1 the bread came from; the
  // quantity follows in four bytes.
  expect_requests({{TRADE_WITHDRAW_ITEM, {0, 1, 0, 0, 0}}});
  answers(1);
  EXPECT_EQ(your_trade_items[0].quantity, 1);
  // An empty slot sends nothing.
  click_your_slot(6);
  expect_requests({});
}

struct StorageOfferCase {
  int storage_id;
  bytes payload;  // after the type byte
};

// The id is sent low byte first when it needs two bytes: 300 = 1 * 256 + 44 goes out as 44, 1. The
// byte after it is already the quantity, so only the message length tells the two forms apart.
TEST_F(TradeDemo, StorageOffersSendTheIdInOneByteBelow256AndTwoFromThere) {
  open_trade_window();
  select_quantity_preset(2);  // 10
  const StorageOfferCase cases[] = {
      {200, {2, 200, 10, 0, 0, 0}},
      {255, {2, 255, 10, 0, 0, 0}},
      {256, {2, 0, 1, 10, 0, 0, 0}},
      {300, {2, 44, 1, 10, 0, 0, 0}},
  };
  for (const StorageOfferCase& c : cases) {
    SCOPED_TRACE(c.storage_id);
    storage_items[0] = {c.storage_id, 3, 50, 1004};
    dragged_storage_item = 0;
    // Without the partner's storage flag the offer is refused before anything is sent. The drag
    // survives the refusal, since the second click offers the same item without setting it again.
    partner_storage_available = 0;
    click_in(l().your_grid_left + 5, l().grid_top + 5);
    expect_requests({});
    partner_storage_available = 1;
    click_in(l().your_grid_left + 5, l().grid_top + 5);
    expect_requests({{TRADE_OFFER_ITEM, c.payload}});
    // 7 bytes for a one-byte id, 8 for a two-byte one, with the type byte.
    EXPECT_EQ(1 + c.payload.size(), c.storage_id < 256 ? 7u : 8u);
  }
}

TEST_F(TradeDemo, AWholeTradeWithMiraEndsInTheTradeLog) {
  set_login_name("Tester");
  trade_log_mode = 3;
  const std::string log_path = std::string(server_config_dir()) + "trade_tester.log";
  // The file's whole content is compared at the end, so a record left by an earlier run must not
  // be there.
  std::system(("rm -f '" + log_path + "'").c_str());
  start_trade();
  dragged_slot = 1;
  click_text_panel();
  answers(1);
  click_your_slot(0, CLICK_FLAG_RIGHT);  // ends the drag
  forget_requests();

  // Her potions asked into storage: a click toggles the destination while the flag is set.
  click_partner_slot(0);
  EXPECT_EQ(partner_trade_items[0].source, TRADE_FROM_STORAGE);
  click_partner_slot(0);
  EXPECT_EQ(partner_trade_items[0].source, TRADE_FROM_INVENTORY);
  // The third toggle leaves the destination on storage, which the accept below sends as 2.
  // Toggling is purely local, hence the empty request list.
  click_partner_slot(0);
  expect_requests({});

  // The first accept: 16 destination bytes; she follows.
  click_accept();
  expect_requests({{TRADE_AGREE, agree({2})}});
  answers(2);
  EXPECT_EQ(your_accept_state, 1);
  EXPECT_EQ(partner_accept_state, 1);
  EXPECT_EQ(trade_log_state(), 1);

  // The second accept closes the trade: 38, then your inventory (19) and the potions in
  // storage (68).
  click_accept();
  expect_requests({{TRADE_AGREE, agree({2})}});
  answers(5);
  EXPECT_FALSE(win_is_shown(trade_window_id()));
  EXPECT_STREQ(trade_partner_name, "");
  EXPECT_EQ(partner_storage_available, 0);
  expect_slot(1, BREAD, 4);
  // The 3 potions received are included in the 5, so they were added to what the storage already
  // held.
  EXPECT_EQ(storage->stored(POTION), 5u);
  const std::string record =
      "Trade log (Tester <--> Mira) 2024-12-05 14:03:11\n"
      "   --> 1 Bread\n"
      "   <-- 3 Healing Potion (s)\n";
  // The console's entry lacks the final newline that the file's record has, so the last character
  // is cut off for this comparison.
  EXPECT_EQ(records(), std::vector<std::string>{record.substr(0, record.size() - 1)});
  EXPECT_EQ(orvane_test::read_file(log_path), record);
  std::system(("rm -f '" + log_path + "'").c_str());
}

struct AcceptCase {
  const char* what;
  int state;
  int flags;
  uint8_t request;
};

// The accept state is set by hand before each click, so no server answers are needed and the cases
// don't depend on each other. An agreement always carries 16 destination bytes, even with no
// partner items; a withdrawal carries none.
TEST_F(TradeDemo, TheAcceptButtonAgreesTwiceAndTheThirdClickDisagrees) {
  const AcceptCase cases[] = {
      {"not yet accepted", 0, CLICK_FLAG_LEFT, TRADE_AGREE},
      {"accepted once", 1, CLICK_FLAG_LEFT, TRADE_AGREE},
      {"the third click withdraws", 2, CLICK_FLAG_LEFT, TRADE_DISAGREE},
      {"a right click withdraws", 0, CLICK_FLAG_RIGHT, TRADE_DISAGREE},
  };
  open_trade_window();
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.what);
    your_accept_state = c.state;
    click_accept(c.flags);
    const auto sent = requests();
    // An ASSERT, because sent[0] below must exist.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, c.request);
    EXPECT_EQ(sent[0].payload.size(), c.request == TRADE_AGREE ? 16u : 0u);
  }
}

TEST_F(TradeDemo, WithoutTheStorageFlagDestinationsStayAsReceived) {
  open_trade_window();
  // Both objects go to the partner's side: slot 0 with source 1 and slot 3 with source 2. The
  // clicks must change neither, so the accept sends 1, 0, 0, 2 and then zeros.
  set_trade_object(trade_object(2, 3, 1, 0, 1, 1003).data());
  set_trade_object(trade_object(3, 5, 2, 3, 1, 1004).data());
  partner_storage_available = 0;
  click_partner_slot(3);
  click_partner_slot(0);
  EXPECT_EQ(partner_trade_items[3].source, TRADE_FROM_STORAGE);
  EXPECT_EQ(partner_trade_items[0].source, TRADE_FROM_INVENTORY);
  click_accept();
  expect_requests({{TRADE_AGREE, agree({1, 0, 0, 2})}});
}

TEST_F(TradeDemo, LookModeExaminesAndARightClickLeavesIt) {
  start_trade();
  // Placed only in the client's table; the server knows nothing of it, so the request for this
  // slot is checked but no answer to it is awaited.
  your_trade_items[2] = {TRADE_FROM_INVENTORY, 1, 3, 1002};
  // A right click on a slot examines it in any mode.
  click_partner_slot(0, CLICK_FLAG_RIGHT);
  // The payload is the slot and then the side, 0 for yours and 1 for the partner's.
  expect_requests({{EXAMINE_TRADE_SLOT, {0, 1}}});
  answers(1);
  EXPECT_EQ(inventory_test::text_shown(), "Healing Potion: A red potion that closes wounds.");

  assign_action_mode(ACTION_LOOK);
  click_your_slot(2);
  click_partner_slot(0);
  click_partner_slot(1);  // empty: nothing
  expect_requests({{EXAMINE_TRADE_SLOT, {2, 0}}, {EXAMINE_TRADE_SLOT, {0, 1}}});
  EXPECT_EQ(partner_trade_items[0].source, TRADE_FROM_INVENTORY) << "look mode does not toggle";
  // A right click with nothing dragged ends look mode, and that is all it does.
  click_your_slot(2, CLICK_FLAG_RIGHT);
  EXPECT_EQ(current_action_mode(), ACTION_WALK);
  expect_requests({});
}

TEST_F(TradeDemo, HoveringAnOccupiedSlotInLookModeShowsTheEye) {
  open_trade_window();
  ui_window* win = win_get(trade_window_id());
  ASSERT_NE(win, nullptr);
  auto hover = reinterpret_cast<win_hover_handler>(win_get_handler(win, WHK_HOVER));
  ASSERT_NE(hover, nullptr);
  partner_trade_items[5] = {TRADE_FROM_INVENTORY, 2, 3, 1003};
  // The middle of partner slot 5, column 1 and row 1. The handler is called directly and takes
  // window coordinates, so no screen position is added.
  const int x = l().partner_grid_left + l().cell + l().cell / 2, y = l().grid_top + l().cell + l().cell / 2;
  struct hover_case {
    int mode;
    int slot_quantity;
    int handled;
    int cursor;
  };
  const hover_case cases[] = {
      {ACTION_LOOK, 3, 1, CURSOR_EYE}, {ACTION_WALK, 3, 1, -1}, {ACTION_LOOK, 0, 0, -1}};
  for (const hover_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.slot_quantity));
    assign_action_mode(c.mode);
    partner_trade_items[5].quantity = c.slot_quantity;
    // Cleared to -1 before each call, so an eye left by an earlier case can't pass for a new one.
    // Walk mode over an occupied slot is still handled but leaves the cursor alone; an empty slot
    // is not handled.
    pending_cursor = -1;
    EXPECT_EQ(hover(win, x, y), c.handled);
    EXPECT_EQ(pending_cursor, c.cursor);
  }
}

TEST_F(TradeDemo, TheCloseBoxLeavesAndMirasAbortKeepsTheLogQuiet) {
  set_login_name("Tester");
  trade_log_mode = 3;
  start_trade();
  // One accept on each side brings the log to state 1, so the test shows that leaving drops a
  // trade already under way in the log.
  click_accept();
  answers(2);
  EXPECT_EQ(trade_log_state(), 1);

  ui_window* win = win_get(trade_window_id());
  ASSERT_NE(win, nullptr);
  // Her line comes as server text; the echoes of earlier chat go first.
  drain();
  also_dispatched.push_back(RAW_TEXT);
  // The close box sits in the top right corner; half its size in from both edges is its middle.
  win_click(win->id, win->screen_x + win->width - win->box_size / 2, win->screen_y + win->box_size / 2,
            CLICK_FLAG_LEFT);
  EXPECT_EQ(request(TRADE_LEAVE), bytes{});
  // The window is gone as soon as the box is clicked, before the server's answers are read.
  EXPECT_FALSE(win_is_shown(trade_window_id()));
  // Her line and the close.
  answers(2);
  EXPECT_FALSE(trade->trading());
  EXPECT_EQ(trade_log_state(), 0);
  // Asked to write after the abort, the log must produce nothing, because its state fell back to
  // 0.
  trade_log_write_if_done();
  EXPECT_TRUE(records().empty());
}

TEST_F(TradeDemo, ADoubleClickOnTheTextPanelClearsTheInventoryText) {
  open_trade_window();
  const int kept = disable_double_click;
  // The setting could switch the double click off, so it is cleared for the test and restored at
  // the end.
  disable_double_click = 0;
  set_inventory_text(1, "A message");
  click_text_panel();
  EXPECT_EQ(inventory_test::text_shown(), "A message") << "one click is not enough";
  click_text_panel();
  EXPECT_EQ(inventory_test::text_shown(), "");
  disable_double_click = kept;
}

TEST_F(TradeDemo, EndTradeClearsThePartnerAndHidesTheWindow) {
  open_trade_window();
  strcpy(trade_partner_name, "Mira");
  partner_storage_available = 1;
  // Both sides start at 2, so the zero sum below requires the call to reset them.
  your_accept_state = partner_accept_state = 2;
  end_trade();
  EXPECT_STREQ(trade_partner_name, "");
  EXPECT_EQ(partner_storage_available, 0);
  EXPECT_EQ(your_accept_state + partner_accept_state, 0);
  EXPECT_FALSE(win_is_shown(trade_window_id()));
}

struct LayoutCase {
  float scale;
  trade_layout expected;
};

// Needs no window or server, as the layout is computed from numbers alone. At scale 1.5 a cell is
// 49.5 rounded to 50, so the partner's grid starts at 15 + 4 * 50 + 50 = 265 and the width is 265
// + 200 + 15 = 480. The button top is 45 + 200 + 15 = 260.
TEST(TradeLayout, FollowsTheScale) {
  // {border, cell, your grid left, partner grid left, grid top, your button left, partner
  // button left, button width, button top, button bottom, text x, y, width, height, width, height}
  const LayoutCase cases[] = {
      {1.0f, {10, 33, 10, 175, 30, 43, 208, 66, 172, 190, 10, 195, 297, 56, 317, 261}},
      {1.5f, {15, 50, 15, 265, 45, 65, 315, 100, 260, 278, 15, 285, 450, 56, 480, 356}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.scale);
    // The second value scales with rounding, 20 to 30 at 1.5, and sets the grid top: 15 + 30 = 45.
    // The 18 and 14 stay the same at both scales, so the button height (18) and text height (4 *
    // 14 = 56) do too.
    const trade_layout got = compute_trade_layout({c.scale, static_cast<int>(20 * c.scale + 0.5f), 18, 14});
    const trade_layout& e = c.expected;
    EXPECT_EQ(got.border, e.border);
    EXPECT_EQ(got.cell, e.cell);
    EXPECT_EQ(got.your_grid_left, e.your_grid_left);
    EXPECT_EQ(got.partner_grid_left, e.partner_grid_left);
    EXPECT_EQ(got.grid_top, e.grid_top);
    EXPECT_EQ(got.your_button_left, e.your_button_left);
    EXPECT_EQ(got.partner_button_left, e.partner_button_left);
    EXPECT_EQ(got.button_width, e.button_width);
    EXPECT_EQ(got.button_top, e.button_top);
    EXPECT_EQ(got.button_bottom, e.button_bottom);
    EXPECT_EQ(got.text_x, e.text_x);
    EXPECT_EQ(got.text_y, e.text_y);
    EXPECT_EQ(got.text_width, e.text_width);
    EXPECT_EQ(got.text_height, e.text_height);
    EXPECT_EQ(got.width, e.width);
    EXPECT_EQ(got.height, e.height);
  }
}

}  // namespace

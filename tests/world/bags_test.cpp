// Ground bags and the ground-items window, with the demo data's bag object on a map of 64 x 64
// tiles and a loopback server that records what the client sends: the bag messages' edge
// cases, the tilt and turn of the digest rule, the bag sound on your own cell only, the
// auto-take of a get-all, and the window's clicks and their frames.
#include "world/bags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "core/events.h"
#include "core/md5.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "hud/action_modes.h"
#include "items/inventory.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "render/camera.h"
#include "test_server/test_server.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "world/ground_items_window.h"
#include "world/world_test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

// Bags are placed by cell, not by tile: the tests take x = MAP_TILES * 6 = 384 as outside the map
// and x = 300 as still inside.
constexpr int MAP_TILES = 64;
constexpr int YOUR_ID = 7;

// Low byte first, as the bag messages carry it: 300 becomes 44, 1.
void put16(bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low byte first as well: 70000 becomes 112, 17, 1, 0.
void put32(bytes& b, uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The id travels as a single byte, so out-of-range ids such as 200 and 250 can still be sent.
struct BagEntry {
  int x, y, id;
};
// One count byte, then five bytes an entry (x, y, id); three bags make 16 bytes.
bytes bags_list(const std::vector<BagEntry>& bags) {
  bytes b = {static_cast<uint8_t>(bags.size())};
  for (const BagEntry& e : bags) {
    put16(b, e.x);
    put16(b, e.y);
    b.push_back(static_cast<uint8_t>(e.id));
  }
  return b;
}

// Initialisers read image, quantity, position: {1, 5, 0} is five of image 1 in slot 0.
struct ItemEntry {
  int image, quantity, position;
};
// Seven bytes an entry after the count byte. A count of 0 or more replaces the true one, so a test
// can announce 51 items and send one.
bytes items_list(const std::vector<ItemEntry>& items, int count = -1) {
  bytes b = {static_cast<uint8_t>(count < 0 ? static_cast<int>(items.size()) : count)};
  for (const ItemEntry& e : items) {
    put16(b, e.image);
    put32(b, static_cast<uint32_t>(e.quantity));
    b.push_back(static_cast<uint8_t>(e.position));
  }
  return b;
}

// Time stands still unless a test advances it, which makes the get-all deadline exact to the
// millisecond.
uint32_t now_ms = 0;
uint32_t test_clock() { return now_ms; }

// The file name is copied into a string, so a record does not depend on the caller's pointer
// staying valid.
struct PlayedSound {
  std::string file;
  int x, y;
};
std::vector<PlayedSound> sounds;
void record_sound(const char* file, int x, int y) { sounds.push_back({file, x, y}); }

// What a frame the client sent is, as the tests compare it: its type and payload.
struct Sent {
  uint8_t type;
  bytes payload;
  // Vectors of frames are compared whole, so a missing, extra or reordered request fails the test.
  bool operator==(const Sent& o) const { return type == o.type && payload == o.payload; }
};
// GoogleTest prints mismatches through this. The casts to int matter because a uint8_t would be
// streamed as a character.
std::ostream& operator<<(std::ostream& out, const Sent& s) {
  out << "{" << int(s.type) << ":";
  for (uint8_t b : s.payload) out << " " << int(b);
  return out << "}";
}
// The expected request for one slot: the position byte, then the quantity in four bytes, so
// take(0, 5) has the payload 0 5 0 0 0.
Sent take(int position, uint32_t quantity) {
  bytes p = {static_cast<uint8_t>(position)};
  put32(p, quantity);
  return {TAKE_GROUND_ITEM, p};
}

// Bag handlers are called directly with hand-built messages, while their answers travel over a
// real loopback connection and are read back with sent(). Clock and sound are replaced by the
// test's own functions, and the globals the tests change are set in SetUp, since they outlive a
// single test.
class GroundBags : public world_test::MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    orvane_test::init_data_reading();
    map_width = map_height = MAP_TILES;
    reset_ground_bags();
    // Slots are global, so quantities left by an earlier test would otherwise count as items here.
    for (ground_item& item : ground_items) item = ground_item{};
    use_eye_candy = 0;
    ground_bags_clock = test_clock;
    ground_bag_sound = record_sound;
    sounds.clear();
    now_ms = 100000;
    inventory_window_switches.auto_get_all = 1;
    // Showing a bag's contents would otherwise open the inventory window too.
    item_window_on_drop = 0;
    dragged_slot = -1;
    current_quantity = 1;
    assign_action_mode(ACTION_WALK);
    // The server has to be listening before the client's connection is attached to it.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  void TearDown() override {
    cleanup_tcp();
    // With the window destroyed and its id back at -1, the next test starts as if the window had
    // never been made; ItemListsFillTheSlotsTheyName and the log-in test rely on that.
    const int id = mwin_get_id(MW_BAGS);
    if (win_get(id)) win_destroy(id);
    mwin_set_id(MW_BAGS, -1);
    destroy_all_actors();
    reset_ground_bags();
    destroy_all_3d_objects();
    map_width = map_height = 0;
    use_eye_candy = 1;
    item_window_on_drop = 1;
    dragged_slot = -1;
    MapFixture::TearDown();
  }

  // Replaces every actor by a single one, so a second call moves you. A cell is half a world unit,
  // hence the 0.5; the cell is also stored in tile_x and tile_y. The id is set before
  // refresh_your_actor so that the refresh can find the new record.
  static void stand_at(int x, int y) {
    destroy_all_actors();
    actor_record* you = create_actor_record(YOUR_ID, 0, x * 0.5, y * 0.5, 0.0, 0.0f, 1.0f);
    ASSERT_NE(you, nullptr);
    you->tile_x = x;
    you->tile_y = y;
    add_actor_to_registry(you, nullptr);
    your_actor_id = YOUR_ID;
    refresh_your_actor();
  }

  // The bag and item requests the client sent since the last call; a marker line ends them so
  // that "nothing more" needs no waiting (the clicks' activity reports are passed over).
  std::vector<Sent> sent() {
    // The number makes each marker unique, so a call cannot stop at the marker of an earlier one.
    const std::string mark = "#mark " + std::to_string(++marks);
    bytes line = {RAW_TEXT};
    line.insert(line.end(), mark.begin(), mark.end());
    send_message_buffer(line.data(), static_cast<int>(line.size()));
    // The marker and the requests before it must leave the send buffer before the wait below, or
    // the loop would run into its timeout.
    flush_send_buffer();
    std::vector<Sent> frames;
    for (;;) {
      auto frame = server.next_frame(5000);
      if (!frame) {
        ADD_FAILURE() << "the marker never came";
        break;
      }
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == mark) break;
      // The bag and item requests have neighbouring type numbers, from the drop to the closing of
      // a bag, so one range check picks them out.
      if (frame->type >= DROP_FROM_INVENTORY && frame->type <= CLOSE_GROUND_BAG)
        frames.push_back({frame->type, frame->payload});
    }
    return frames;
  }

  // Hands an item list straight to the handler, as if the server had just sent it; the window
  // opens as a side effect when the list is accepted.
  static void show(const std::vector<ItemEntry>& items) {
    const bytes b = items_list(items);
    show_ground_items(b.data(), b.size());
  }
  // Clicks the middle of a slot of the window (-2: the get-all cell).
  static void click_slot(int slot, int flags) {
    const ground_items_layout l = ground_items_window_layout();
    // Slots run row by row: with five to a row, slot 7 is column 2 of row 1. The get-all cell lies
    // just right of the first row, at column 5, row 0.
    const int column = slot < 0 ? l.items_per_row : slot % l.items_per_row, row = slot < 0 ? 0 : slot / l.items_per_row;
    const int x = l.border + column * l.cell + l.cell / 2, y = l.border + row * l.cell + l.cell / 2;
    // Checks that the hit test agrees with the layout before clicking. A failed assertion leaves
    // only this helper, not the calling test.
    ASSERT_EQ(ground_items_slot_at(x, y), slot);
    ui_window* win = win_get(mwin_get_id(MW_BAGS));
    ASSERT_NE(win, nullptr);
    // The window's own click handler is called directly, with coordinates relative to the window,
    // so no pointer or event loop is involved.
    auto handler = reinterpret_cast<win_click_handler>(win_get_handler(win, WHK_CLICK));
    handler(win, x, y, flags);
  }

  // The options are built in a lambda because the member is constructed before SetUp runs, and the
  // log must be off by then.
  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  int marks = 0;
};

// Id 5 is taken in the middle of the list, so both the entry before it and the one after it must
// arrive. The old bag keeps its object and its x of 30 instead of taking 12.
TEST_F(GroundBags, AListWithATakenIdLogsItAndStillAddsTheRest) {
  add_ground_bag(30, 40, 5);
  const int first_object = ground_bags[5].object_id;
  ASSERT_GE(first_object, 0);
  orvane_test::LogWatch log;
  const bytes list = bags_list({{10, 10, 4}, {12, 12, 5}, {14, 14, 6}});
  add_ground_bags_from_list(list.data(), list.size());
  EXPECT_TRUE(log.has("Oops, trying to add an existing bag! id=5"));
  EXPECT_GE(ground_bags[4].object_id, 0);
  EXPECT_GE(ground_bags[6].object_id, 0);
  EXPECT_EQ(ground_bags[5].object_id, first_object);
  EXPECT_EQ(ground_bags[5].x, 30);
}

struct ListCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from the other cases' names.
  const char* name;
  std::vector<BagEntry> entries;
  int count;  // the count byte, -1: the entries'
  const char* logged;  // "" none
  std::vector<int> placed;
};

// Joins the fixture's server and hooks with a table of cases, so each case gets a fresh SetUp and
// TearDown.
class BagLists : public GroundBags, public testing::WithParamInterface<ListCase> {};

TEST_P(BagLists, OnlyGoodEntriesArePlaced) {
  const ListCase& c = GetParam();
  bytes list = bags_list(c.entries);
  if (c.count >= 0) list[0] = static_cast<uint8_t>(c.count);
  orvane_test::LogWatch log;
  // The handler sees only the bytes the dispatcher checked, however many the count says.
  add_ground_bags_from_list(list.data(), list.size());
  // An empty text means the log is not checked, not that it must stay silent.
  if (c.logged[0]) EXPECT_TRUE(log.has(c.logged));
  std::vector<int> placed;
  // Ids are gathered in ascending order, so a case must list its placed ids that way too.
  for (int i = 0; i < MAX_GROUND_BAGS; ++i)
    if (ground_bags[i].object_id != -1) placed.push_back(i);
  EXPECT_EQ(placed, c.placed);
}

// In "empty" the count of 0 wins over the entry that follows it. Id 200 is one past the last valid
// id, 199. In "countPastTheBytes" nine bags are announced but only two are there, and both are
// placed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BagLists,
    testing::Values(ListCase{"empty", {{10, 10, 1}}, 0, "", {}},
                    ListCase{"idPast199", {{10, 10, 200}, {11, 11, 2}}, -1, "", {2}},
                    ListCase{"outsideTheMap", {{MAP_TILES * 6, 5, 1}, {5, 5, 3}}, -1, "A bag was located OUTSIDE the map!",
                             {3}},
                    ListCase{"countPastTheBytes", {{10, 10, 1}, {12, 12, 2}}, 9, "", {1, 2}}),
    [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

// Tilt and turn must depend only on the bag's cell, its id and the map's size, so that a bag looks
// the same after you leave the map and return.
TEST_F(GroundBags, ABagLiesTheSameWayForTheSameMapAfterAMapChange) {
  const BagEntry bags[] = {{20, 30, 0}, {21, 30, 1}, {20, 31, 0}, {300, 7, 199}};
  std::vector<std::pair<float, float>> first;
  for (const BagEntry& b : bags) {
    add_ground_bag(b.x, b.y, b.id);
    const object3d_instance* o = object3d_table[ground_bags[b.id].object_id];
    ASSERT_NE(o, nullptr);
    EXPECT_GE(o->rot_x, -30.0f);
    EXPECT_LE(o->rot_x, 30.0f);
    EXPECT_GE(o->rot_z, -180.0f);
    EXPECT_LE(o->rot_z, 180.0f);
    // The object stands in the middle of its cell: x = 20 gives 10.25.
    EXPECT_FLOAT_EQ(o->x, b.x * 0.5f + 0.25f);
    first.emplace_back(o->rot_x, o->rot_z);
    // Entries 0 and 2 share id 0, so each bag has to go before the next is placed.
    remove_ground_bag(b.id);
  }
  // Different places give different turns.
  EXPECT_NE(first[0], first[1]);
  // These two differ in y alone, which shows that y takes part by itself.
  EXPECT_NE(first[0], first[2]);
  // Clears bags and objects as a map change would; the second pass then uses the list message, so
  // both ways of placing a bag must agree.
  reset_ground_bags();
  destroy_all_3d_objects();
  for (size_t i = 0; i < std::size(bags); ++i) {
    const bytes list = bags_list({bags[i]});
    add_ground_bags_from_list(list.data(), list.size());
    const object3d_instance* o = object3d_table[ground_bags[bags[i].id].object_id];
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::make_pair(o->rot_x, o->rot_z), first[i]) << "bag " << i;
    remove_ground_bag(bags[i].id);
  }
  // Another map size is another text: the same bag turns otherwise.
  map_width = MAP_TILES + 1;
  add_ground_bag(20, 30, 0);
  const object3d_instance* o = object3d_table[ground_bags[0].object_id];
  EXPECT_NE(std::make_pair(o->rot_x, o->rot_z), first[0]);
}

// Cell, id and map size are written with six decimals and run together. After the cut only "64.0"
// is left of the map's height, and a digest of the full text would turn bags differently.
TEST_F(GroundBags, TheDigestIsThatOfTheTextCutTo39Characters) {
  // "20.00000030.0000000.00000064.00000064.000000" is 44 characters: the last five are cut.
  uint8_t digest[16], expected[16];
  bag_digest(20, 30, 0, digest);
  md5_state context;
  md5_begin(&context);
  const char* text = "20.00000030.0000000.00000064.00000064.0";
  md5_feed(&context, text, static_cast<uint32_t>(strlen(text)));
  md5_finish(&context, expected);
  EXPECT_EQ(0, memcmp(digest, expected, 16));
  const uint8_t zeros[16] = {};
  EXPECT_FLOAT_EQ(bag_tilt_from_md5(zeros), 30.0f);
  EXPECT_FLOAT_EQ(bag_rotation_from_md5(zeros), 0.0f);
}

struct SoundCase {
  const char* name;
  int you_x, you_y;
  bool sounds;
};

class BagSounds : public GroundBags, public testing::WithParamInterface<SoundCase> {};

// Adding and removing are both tried: on your cell they give two sounds in that order, elsewhere
// none.
TEST_P(BagSounds, OnlyABagOnYourOwnCellSounds) {
  const SoundCase& c = GetParam();
  // You must stand there before the bag is placed, because adding it already decides about the
  // first sound.
  stand_at(c.you_x, c.you_y);
  add_ground_bag(20, 30, 3);
  remove_ground_bag(3);
  if (c.sounds) {
    // Fatal, since the lines below index both records.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].file, "./particles/bag_in.part");
    EXPECT_EQ(sounds[1].file, "./particles/bag_out.part");
    EXPECT_EQ(sounds[0].x, 20);
    EXPECT_EQ(sounds[0].y, 30);
  } else {
    EXPECT_TRUE(sounds.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BagSounds,
                         testing::Values(SoundCase{"onTheBag", 20, 30, true}, SoundCase{"nextToIt", 21, 30, false},
                                         SoundCase{"farAway", 2, 2, false}),
                         [](const testing::TestParamInfo<SoundCase>& i) { return std::string(i.param.name); });

// Covers a cell outside the map, an id past the table on a valid cell, the removal of a bag that
// is not there, and the removal of an impossible id. The table must still be empty at the end.
TEST_F(GroundBags, BadBagMessagesAreLoggedAndChangeNothing) {
  orvane_test::LogWatch log;
  add_ground_bag(MAP_TILES * 6, 3, 1);
  EXPECT_TRUE(log.has("A bag was placed OUTSIDE the map!"));
  add_ground_bag(3, 3, 250);
  remove_ground_bag(1);
  EXPECT_TRUE(log.has("Oops, double-removal of bag!"));
  remove_ground_bag(250);
  for (const ground_bag& bag : ground_bags) EXPECT_EQ(bag.object_id, -1);
}

TEST_F(GroundBags, BagEffectsFollowTheEyeCandyOption) {
  use_eye_candy = 1;
  // The camera position is the negated world position: cell (20, 30) lies at (10, 15), so the
  // camera is centred on the bag.
  camera_x = -10.0f;
  camera_y = -15.0f;
  // Effects are counted against these starting values, so ones already present do not matter.
  const int appear = ec_bag_effect_count(false), vanish = ec_bag_effect_count(true);
  add_ground_bag(20, 30, 3);
  EXPECT_EQ(ec_bag_effect_count(false), appear + 1);
  remove_ground_bag(3);
  EXPECT_EQ(ec_bag_effect_count(true), vanish + 1);
  ec_destroy_all_effects();
  camera_x = camera_y = 0.0f;
}

struct NearestCase {
  const char* name;
  std::vector<BagEntry> bags;
  int x, y;
  float distance;
  int opened;  // bag id, -1 none
};

class NearestBag : public GroundBags, public testing::WithParamInterface<NearestCase> {};

// A bag must be strictly closer than the distance, and the return value tells whether a request
// went out.
TEST_P(NearestBag, OpensTheNearestCloserThanTheDistance) {
  const NearestCase& c = GetParam();
  for (const BagEntry& b : c.bags) add_ground_bag(b.x, b.y, b.id);
  sent();
  EXPECT_EQ(open_nearest_bag_near_tile(c.x, c.y, c.distance), c.opened >= 0 ? 1 : 0);
  const std::vector<Sent> expected =
      c.opened >= 0 ? std::vector<Sent>{{OPEN_GROUND_BAG, {static_cast<uint8_t>(c.opened)}}} : std::vector<Sent>{};
  EXPECT_EQ(sent(), expected);
}

// Distances are in cells: the next cell is 1 away and fails 0.8. In the tie both bags are 2 away
// and id 3 wins although it was added second. The last bag is 60 away and stays shut even with a
// limit of 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestBag,
    testing::Values(NearestCase{"ownCell", {{20, 20, 4}}, 20, 20, 0.8f, 4},
                    NearestCase{"nextCellIsTooFar", {{21, 20, 4}}, 20, 20, 0.8f, -1},
                    NearestCase{"nearestWins", {{25, 20, 1}, {22, 20, 9}}, 20, 20, 10.0f, 9},
                    NearestCase{"tieKeepsTheLowerId", {{22, 20, 9}, {18, 20, 3}}, 20, 20, 10.0f, 3},
                    NearestCase{"neverFiftyOff", {{80, 20, 2}}, 20, 20, 100.0f, -1}),
    [](const testing::TestParamInfo<NearestCase>& i) { return std::string(i.param.name); });

TEST_F(GroundBags, AClickOnABagObjectOpensThatBag) {
  add_ground_bag(20, 20, 4);
  add_ground_bag(30, 20, 8);
  sent();
  open_bag_by_object_id(ground_bags[8].object_id);
  // Free entries of the bag table also hold -1 as their object, so this must not be taken for a
  // match with one of them.
  open_bag_by_object_id(-1);
  EXPECT_EQ(sent(), (std::vector<Sent>{{OPEN_GROUND_BAG, {8}}}));
}

TEST_F(GroundBags, ItemListsFillTheSlotsTheyName) {
  // A leftover quantity, to show that even a refused list empties the slots.
  ground_items[3].quantity = 9;
  // Count 51: the slots empty and nothing else happens.
  bytes too_many = items_list({{1, 5, 0}}, 51);
  show_ground_items(too_many.data(), too_many.size());
  for (const ground_item& item : ground_items) EXPECT_EQ(item.quantity, 0);
  EXPECT_EQ(mwin_get_id(MW_BAGS), -1) << "no window for a count of 51";

  // Slots run from 0 to 49, so 49 is the last good position and 60 is skipped without losing the
  // entry after it.
  show({{1, 5, 0}, {2, 6, 60}, {4, 7, 49}});
  EXPECT_EQ(ground_items[0].quantity, 5);
  EXPECT_EQ(ground_items[0].image_id, 1);
  EXPECT_EQ(ground_items[0].unique_id, GROUND_ITEM_NO_UNIQUE_ID);
  EXPECT_EQ(ground_items[49].quantity, 7);
  int filled = 0;
  for (const ground_item& item : ground_items) filled += item.quantity != 0;
  EXPECT_EQ(filled, 2) << "position 60 alone is skipped";
  EXPECT_TRUE(win_is_shown(mwin_get_id(MW_BAGS)));

  // A single item comes without a count byte: image, quantity and position, seven bytes in all.
  bytes one;
  put16(one, 3);
  put32(one, 11);
  one.push_back(12);
  add_ground_item(one.data(), one.size());
  EXPECT_EQ(ground_items[12].quantity, 11);
  // Turns the same message into one for position 50, the first past the end; neither adding nor
  // removing there may touch a slot.
  one.back() = 50;
  add_ground_item(one.data(), one.size());
  remove_ground_item(0);
  remove_ground_item(50);
  EXPECT_EQ(ground_items[0].quantity, 0);
  hide_ground_items_window();
  EXPECT_FALSE(win_is_shown(mwin_get_id(MW_BAGS)));
  EXPECT_EQ(ground_items[49].quantity, 0);
}

struct AutoTakeCase {
  const char* name;
  int auto_get_all;
  uint32_t after_ms;
  bool takes;
};

class AutoTake : public GroundBags, public testing::WithParamInterface<AutoTakeCase> {};

// A get-all on a closed bag only opens it and notes the time; the takes follow when the item list
// arrives, if the option is on and less than 1000 ms have passed.
TEST_P(AutoTake, AGetAllTakesWhatArrivesWithin999Ms) {
  const AutoTakeCase& c = GetParam();
  inventory_window_switches.auto_get_all = c.auto_get_all;
  add_ground_bag(20, 30, 6);
  // A bag really lies at x = 0, so the silence below comes from the coordinate and not from a
  // missing bag.
  add_ground_bag(0, 30, 7);
  sent();
  get_all_from_bag_at_tile(0, 30);
  EXPECT_TRUE(sent().empty()) << "a cell with a 0 coordinate has no bag to get";
  get_all_from_bag_at_tile(20, 30);
  EXPECT_EQ(sent(), (std::vector<Sent>{{OPEN_GROUND_BAG, {6}}}));
  now_ms += c.after_ms;
  // Gaps between the slots show that only filled ones are asked for, and 70000 needs more than two
  // bytes of quantity.
  show({{1, 5, 0}, {2, 1, 3}, {3, 70000, 7}});
  const std::vector<Sent> taken = {take(0, 5), take(3, 1), take(7, 70000)};
  EXPECT_EQ(sent(), c.takes ? taken : std::vector<Sent>{});
  // The time is spent: the next list takes nothing by itself.
  show({{1, 5, 0}});
  EXPECT_TRUE(sent().empty());
  // With the window shown the get-all takes at once.
  get_all_from_bag_at_tile(20, 30);
  // Only slot 0 is asked for because the second list replaced the first. This holds with the
  // option off as well, since nothing has to be waited for.
  EXPECT_EQ(sent(), (std::vector<Sent>{take(0, 5)}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoTake,
                         testing::Values(AutoTakeCase{"atOnce", 1, 0, true}, AutoTakeCase{"at999", 1, 999, true},
                                         AutoTakeCase{"at1000", 1, 1000, false},
                                         AutoTakeCase{"optionOff", 0, 10, false}),
                         [](const testing::TestParamInfo<AutoTakeCase>& i) { return std::string(i.param.name); });

struct ClickCase {
  const char* name;
  int slot;  // -2 get-all
  int flags;
  int quantity;  // the selected quantity
  int dragged;   // the inventory slot picked up, -1 none
  int mode;
  std::vector<Sent> frames;
  int dragged_after;
  int mode_after;
};

class WindowClicks : public GroundBags, public testing::WithParamInterface<ClickCase> {};

// Slot 0 holds 20 and slot 1 holds 3; inventory slot 4 is filled for the cases that hold an item.
TEST_P(WindowClicks, SendWhatTheClickAsks) {
  const ClickCase& c = GetParam();
  inventory[4].position = 4;
  inventory[4].quantity = 10;
  show({{1, 20, 0}, {2, 3, 1}});
  // Discards whatever was sent so far, so that only the click's own frames are compared.
  sent();
  current_quantity = c.quantity;
  dragged_slot = c.dragged;
  assign_action_mode(c.mode);
  click_slot(c.slot, c.flags);
  EXPECT_EQ(sent(), c.frames);
  EXPECT_EQ(dragged_slot, c.dragged_after);
  EXPECT_EQ(current_action_mode(), c.mode_after);
}

// Mouse button and modifier key share one flags value, so a case can combine them with a bitwise
// or.
const int LEFT = CLICK_FLAG_LEFT, RIGHT = CLICK_FLAG_RIGHT, CTRL = KMOD_LCTRL;
bytes drop_payload(int slot, uint32_t quantity) {
  bytes p = {static_cast<uint8_t>(slot)};
  put32(p, quantity);
  return p;
}

// The selected quantity is capped by the stack: 5 asked of 3 takes 3. A right click first lets go
// of a held item, or else leaves look mode, and examines only when neither applies. After a drop
// the item stays held, so dragged_after is still 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowClicks,
    testing::Values(
        ClickCase{"takesTheSelectedQuantity", 0, LEFT, 5, -1, ACTION_WALK, {take(0, 5)}, -1, ACTION_WALK},
        ClickCase{"ctrlTakesTheStack", 0, LEFT | CTRL, 1, -1, ACTION_WALK, {take(0, 20)}, -1, ACTION_WALK},
        ClickCase{"moreThanThereIsTakesTheStack", 1, LEFT, 5, -1, ACTION_WALK, {take(1, 3)}, -1, ACTION_WALK},
        ClickCase{"rightClickExamines", 1, RIGHT, 1, -1, ACTION_WALK, {{EXAMINE_GROUND_ITEM, {1}}}, -1, ACTION_WALK},
        ClickCase{"lookModeExamines", 0, LEFT, 1, -1, ACTION_LOOK, {{EXAMINE_GROUND_ITEM, {0}}}, -1, ACTION_LOOK},
        ClickCase{"rightClickInLookModeWalks", 0, RIGHT, 1, -1, ACTION_LOOK, {}, -1, ACTION_WALK},
        ClickCase{"rightClickWhileHoldingOnlyReleases", 5, RIGHT, 1, 4, ACTION_WALK, {}, -1, ACTION_WALK},
        ClickCase{"heldItemDropsOnAnEmptyCell", 5, LEFT, 2, 4, ACTION_WALK,
                  {{DROP_FROM_INVENTORY, drop_payload(4, 2)}}, 4, ACTION_WALK},
        ClickCase{"emptyCellWithoutAnItem", 5, LEFT, 2, -1, ACTION_WALK, {}, -1, ACTION_WALK},
        ClickCase{"getAllTakesEverySlot", -2, LEFT, 1, -1, ACTION_WALK, {take(0, 20), take(1, 3)}, -1, ACTION_WALK}),
    [](const testing::TestParamInfo<ClickCase>& i) { return std::string(i.param.name); });

// The close handler sends a request without payload, hides the window and empties the slots.
TEST_F(GroundBags, ClosingTheWindowTellsTheServer) {
  show({{1, 20, 0}});
  sent();
  ui_window* win = win_get(mwin_get_id(MW_BAGS));
  ASSERT_NE(win, nullptr);
  win_call_plain(win, WHK_CLOSE, 0);
  EXPECT_EQ(sent(), (std::vector<Sent>{{CLOSE_GROUND_BAG, {}}}));
  EXPECT_FALSE(win_is_shown(win->id));
  EXPECT_EQ(ground_items[0].quantity, 0);
}

// Goes through the window's states: not yet made sends nothing, shown with a bag under you opens
// that bag, shown without one closes and hides, and made but hidden sends a close even with a bag
// under you.
TEST_F(GroundBags, ALogInReopensTheBagUnderYouOnlyWhileTheWindowIsShown) {
  reopen_bag_under_you();
  EXPECT_TRUE(sent().empty()) << "nothing while the window was never made";
  add_ground_bag(20, 30, 9);
  stand_at(20, 30);
  show({{1, 20, 0}});
  sent();
  reopen_bag_under_you();
  EXPECT_EQ(sent(), (std::vector<Sent>{{OPEN_GROUND_BAG, {9}}}));
  stand_at(21, 30);
  reopen_bag_under_you();
  EXPECT_EQ(sent(), (std::vector<Sent>{{CLOSE_GROUND_BAG, {}}}));
  EXPECT_FALSE(win_is_shown(mwin_get_id(MW_BAGS)));
  stand_at(20, 30);
  reopen_bag_under_you();
  EXPECT_EQ(sent(), (std::vector<Sent>{{CLOSE_GROUND_BAG, {}}})) << "a hidden window closes the bag";
}

struct ResizeCase {
  int width_cells;  // the window's width in cells, the get-all column included
  int rows;
  int items_per_row, grid_rows;
};

class WindowGrid : public GroundBags, public testing::WithParamInterface<ResizeCase> {};

// One column of the width belongs to the get-all cell; the rest, up to 13, hold items. The number
// of rows follows from the fifty slots and not from the window's height.
TEST_P(WindowGrid, TheGridFollowsTheWindowsWidth) {
  const ResizeCase& c = GetParam();
  show({{1, 20, 0}});
  ui_window* win = win_get(mwin_get_id(MW_BAGS));
  ASSERT_NE(win, nullptr);
  const ground_items_layout l = ground_items_window_layout();
  // The width counts one border and the height two, the same sums as for the default window.
  win_resize(win->id, c.width_cells * l.cell + l.border, c.rows * l.cell + 2 * l.border);
  const ground_items_layout after = ground_items_window_layout();
  EXPECT_EQ(after.items_per_row, c.items_per_row);
  EXPECT_EQ(after.grid_rows, c.grid_rows);
}

// Four cells wide leaves three columns, and 50 / 3 rounds up to 17 rows. Twenty-one cells would
// leave twenty columns but stop at 13, which needs 4 rows.
INSTANTIATE_TEST_SUITE_P(Cases, WindowGrid,
                         testing::Values(ResizeCase{6, 10, 5, 10}, ResizeCase{4, 10, 3, 17}, ResizeCase{3, 10, 2, 25},
                                         ResizeCase{11, 5, 10, 5}, ResizeCase{14, 4, 13, 4},
                                         ResizeCase{21, 4, 13, 4}));

TEST_F(GroundBags, TheDefaultWindowIsFiveCellsWideAndTenHigh) {
  // A grid that cannot be the default, so the 5 by 10 below must have been set when the window was
  // made.
  ground_bag_grid = {60, 5};
  show({{1, 20, 0}});
  const ui_window* win = win_get(mwin_get_id(MW_BAGS));
  ASSERT_NE(win, nullptr);
  const ground_items_layout l = ground_items_window_layout();
  EXPECT_EQ(win->width, 6 * l.cell + l.border);
  EXPECT_EQ(win->height, 10 * l.cell + 2 * l.border);
  EXPECT_EQ(ground_bag_grid.cols, 5);
  EXPECT_EQ(ground_bag_grid.rows, 10);
}

struct LabelCase {
  const char* label;
  const char* split;
};

// Works on text alone, so it needs neither the fixture nor the server.
class SplitLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(SplitLabel, ThreeCharactersALine) {
  // Exactly enough for two lines of three characters, the newline and the terminating zero.
  char out[8];
  split_label_two_lines(GetParam().label, out);
  EXPECT_STREQ(out, GetParam().split);
}

// Spaces at the break are dropped however many there are, a word without one is cut after three
// characters, and the newline is written even when the second line is empty.
INSTANTIATE_TEST_SUITE_P(Cases, SplitLabel,
                         testing::Values(LabelCase{"Get All", "Get\nAll"}, LabelCase{"Sto All", "Sto\nAll"},
                                         LabelCase{"Getall", "Get\nall"}, LabelCase{"Ge", "Ge\n"},
                                         LabelCase{"Get   Everything", "Get\nEve"}, LabelCase{"", "\n"}));

// Each texture holds 25 pictures, so id 30 belongs to index 1, emptied here, and 25 * 32 = 800
// would need index 32, one past the end. 65535 is the largest id a message can carry.
TEST(ItemPictures, AnImageIdPastTheLoadedTexturesBindsNothing) {
  const texture_handle saved = item_image_textures[1];
  item_image_textures[1] = TEXTURE_NONE;
  float uv[4];
  EXPECT_EQ(bind_item_picture(30, uv), 0) << "texture 2 was never loaded";
  EXPECT_EQ(bind_item_picture(25 * 32, uv), 0) << "past the 32 textures";
  EXPECT_EQ(bind_item_picture(65535, uv), 0);
  EXPECT_EQ(bind_item_picture(-1, uv), 0);
  // The checks above do not end the test when they fail, so the shared texture table is put back
  // either way.
  item_image_textures[1] = saved;
}

}  // namespace

// Actors from the server: every field of the add-actor message and its optional tails, frame
// codes and poses, names, mounts, the remove and kill-all messages, your actor's id, short
// frames refused, the walking test and your summoned creature. Frames go through the
// dispatcher from heap blocks of their exact size, so a read past a frame trips the address
// sanitizer.
#include "actors/actors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor_test_support.h"
#include "actors/actor_defs.h"
#include "actors/emotes.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/hash_table.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/textures.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "world/clusters.h"
#include "world/tile_map.h"

namespace {

using orvane_test::LogWatch;
using actor_test::bytes;
using actor_test::dispatch;
using actor_test::put16;

// An add-actor payload; scale and mount are appended when not negative (scale as its word).
struct add_actor {
  // The defaults make a valid message by themselves, so a test sets just the fields it is about.
  // The values are sent as they stand, without range checks: payload() masks or truncates each one
  // to its width on the wire.
  int id = 1;
  int tile_x = 10, tile_y = 20;
  uint32_t buffs = 0;  // bits 0-18
  int rot = 90;
  int type = 0;
  int frame = 0;
  int max_health = 100, cur_health = 80;
  int kind = 1;
  std::string name = "Rat";
  // The marker lies outside the 16-bit range because negative scale words are real input: -16384
  // is sent by one test and means a scale of -1.
  int scale_word = -100000;  // none
  // The mount travels as one unsigned byte, so 0 is a real mount type and only a negative value
  // leaves it out. It may follow the name without a scale word; the handler then takes the single
  // byte as the mount.
  int mount = -1;

  // The fixed part is 17 bytes: five words, two bytes, two words and one byte. The name starts at
  // offset 17 and the optional tail comes after its NUL. The short-frame test cuts at these
  // offsets, so a change of layout here must be carried over there.
  bytes payload() const {
    bytes b;
    put16(b, id);
    // The tile takes the low 11 bits and five buff bits the top. With tile_x 11 and all buffs set
    // the word is 11 | 0xF800 = 0xF80B. Buff bits 5 to 9 go into the tile_y word in the same way.
    put16(b, (tile_x & 0x7FF) | static_cast<int>((buffs & 0x1F) << 11));
    put16(b, (tile_y & 0x7FF) | static_cast<int>(((buffs >> 5) & 0x1F) << 11));
    // The last nine buff bits, 10 to 18, sit above seven bits left at zero. Buff 0x400 alone gives
    // the word 0x80, and all nine give 0xFF80.
    put16(b, static_cast<int>(((buffs >> 10) & 0x1FF) << 7));
    put16(b, rot);
    // A negative type wraps to its byte, -3 to 0xFD, and the handler is expected to read it back
    // as signed. The frame byte after it is unsigned, as the case with frame 255 needs.
    b.push_back(static_cast<uint8_t>(type));
    b.push_back(static_cast<uint8_t>(frame));
    put16(b, max_health);
    put16(b, cur_health);
    b.push_back(static_cast<uint8_t>(kind));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    if (scale_word != -100000) put16(b, scale_word);
    if (mount >= 0) b.push_back(static_cast<uint8_t>(mount));
    return b;
  }
};


void send(const add_actor& a) { dispatch(ADD_NEW_ACTOR, a.payload()); }

// A copy of the record of that id, or a record with actor_id -2 when there is none.
actor_record copy_of(int id) {
  // The record is copied while the registry token is held, so the checks can run after the release
  // without keeping the registry. It is a shallow copy: pointers such as cal_model or sit_pose
  // still lead to what the actor itself uses.
  actor_record copy{};
  copy.actor_id = -2;
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
  if (token) copy = *actor;
  release_actor_registry(token);
  return copy;
}

// This works for every id but -2, which copy_of uses to mean that there is no such actor; -2 would
// count as present even in an empty registry.
bool present(int id) { return copy_of(id).actor_id == id; }

int actor_count() {
  int count = 0;
  // A mount is a record of its own in the registry, so a rider with its mount counts as two. The
  // lambda captures nothing, since it is passed as a plain callback, and reaches the counter
  // through the data pointer.
  actor_registry_token token = acquire_actor_registry();
  registry_for_each_actor(token, [](actor_record*, void* data, actor_registry_token) { ++*static_cast<int*>(data); },
                          &count);
  release_actor_registry(token);
  return count;
}

// A loaded definition: its slot's own type equals its index.
void define_type(int type, int step_duration, float actor_scale = 1.0f, uint8_t ghost = 0) {
  // Clearing the slot first keeps nothing of an earlier definition. No core model is set, so
  // actors of these types come without a cal_model and the tests need no model files.
  // attachment_defs is separate and is not touched here.
  actors_defs[type] = actor_definition{};
  actors_defs[type].actor_type = type;
  actors_defs[type].step_duration = step_duration;
  actors_defs[type].actor_scale = actor_scale;
  actors_defs[type].ghost = ghost;
}

// Every test works on the same globals: the registry, your_actor_id, the clock, the definition
// tables, the emote table and the maps. The fixture empties the registry on both sides of a test,
// so that neither leftovers nor a failed assertion reach the next one.
class ActorsFromServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    destroy_all_actors();
    your_actor_id = -1;
    // The clock stands still unless a test moves it, which makes the time window of the summoning
    // tests exact to the millisecond.
    loop_time_ms = 100000;
  }
  void TearDown() override {
    // Actors go first, while the definitions and emotes that their records refer to are still in
    // place.
    destroy_all_actors();
    your_actor_id = -1;
    for (actor_definition& d : actors_defs) d = actor_definition{};
    for (auto& row : attachment_defs)
      for (attachment_def& a : row) a = attachment_def{};
    // Only the frame code test makes this table, so it is usually null here. Setting it back to
    // null keeps the next test from looking up emotes in a freed table.
    if (emote_table) destroy_hash_table(emote_table);
    emote_table = nullptr;
    free_cluster_map();
    free_tile_map();
  }
};

// Each field gets a value that a wrong width, sign or offset would change, so that a slip in the
// decoding shows in the field it hits.
TEST_F(ActorsFromServerTest, EveryFieldOfTheMessageReachesTheRecord) {
  // A 4 x 4 tile map, so that the actor's cell has a ground height and a cluster.
  map_width = map_height = 4;
  // Each map tile has 6 x 6 actor tiles, so 4 x 4 map tiles need 24 x 24 heights. They are stored
  // row by row: tile (11, 21) is at 21 * 24 + 11 = 515.
  height_map = static_cast<uint8_t*>(calloc(24 * 24, 1));
  height_map[21 * 24 + 11] = 21;  // 21 * 0.2 - 2.2 = 2.0
  std::vector<uint16_t> clusters(24 * 24, 0);
  clusters[21 * 24 + 11] = 7;
  // The loader is given no length, so the vector must hold one 16-bit value for each of the 24 x
  // 24 tiles of the map size set above.
  load_cluster_map(reinterpret_cast<const uint8_t*>(clusters.data()));
  define_type(5, 300, 1.0f, 1);

  add_actor a;
  a.id = -3;  // sign-extended
  a.tile_x = 11;
  a.tile_y = 21;
  a.buffs = 0x7FFFF;  // all 19 bits
  a.rot = -45;
  a.type = 5;
  a.frame = 15;
  // Above 32767 on purpose: read as a signed word, 65000 would come out as -536.
  a.max_health = 65000;
  a.cur_health = 1234;
  a.kind = -2;
  // The literal is split after the escape so that \x8f ends there whatever letter follows, as a
  // hex escape takes in all hex digits after it.
  a.name = "Gnoll \x8f" "Pack";
  send(a);

  const actor_record r = copy_of(-3);
  // A missing actor would make every check below fail on an empty record, so the test stops here
  // instead.
  ASSERT_EQ(r.actor_id, -3);
  EXPECT_EQ(r.actor_type, 5);
  EXPECT_EQ(r.tile_x, 11);
  EXPECT_EQ(r.tile_y, 21);
  EXPECT_EQ(r.server_tile_x, 11);
  EXPECT_EQ(r.server_tile_y, 21);
  // A tile is half a unit wide: 11 * 0.5 = 5.5, and 21 * 0.5 = 10.5 for y.
  EXPECT_DOUBLE_EQ(r.x, 5.5);
  EXPECT_DOUBLE_EQ(r.y, 10.5);
  EXPECT_NEAR(r.z, 2.0, 1e-5);
  EXPECT_EQ(r.cluster, 7);
  EXPECT_FLOAT_EQ(r.rot_z, -45.0f);
  EXPECT_EQ(r.server_heading, -45);
  EXPECT_EQ(r.buffs, 0x7FFFFu);
  EXPECT_EQ(r.step_ms, 150);  // bit 10 halves the step time
  EXPECT_EQ(r.max_health, 65000);
  EXPECT_EQ(r.cur_health, 1234);
  EXPECT_EQ(r.kind, -2);
  EXPECT_STREQ(r.name, "Gnoll \x8f" "Pack");
  EXPECT_EQ(r.ghost, 1);
  EXPECT_EQ(r.busy, 1);
  EXPECT_EQ(r.fighting, 1);
  EXPECT_EQ(r.dead, 0);
  EXPECT_FLOAT_EQ(r.scale, 1.0f);
  EXPECT_FLOAT_EQ(r.animation_scale, 1.0f);
  EXPECT_EQ(r.cur_anim.anim_index, -1);
  EXPECT_EQ(r.emote_cycle.anim_index, -1);
  EXPECT_EQ(r.idle_group_anims[15].anim_index, -1);
  EXPECT_EQ(r.last_range_attacker_id, -1);
  EXPECT_EQ(r.attached_actor_id, -1);
  // Frame 15 sets fighting alone; the separate server_fighting flag stays clear.
  EXPECT_EQ(r.server_fighting, 0);
  EXPECT_EQ(r.cal_model, nullptr);
  EXPECT_EQ(r.texture, TEXTURE_NONE);
}

TEST_F(ActorsFromServerTest, TheBuffBitsComeFromThreeWords) {
  struct buff_case {
    uint32_t buffs;
    int step_ms;
  };
  define_type(0, 250);
  // The first two cases fill the buff bits of the tile_x and tile_y words, the next two the first
  // bit and then all of the third word. The last two alternate bits across all three, so a shift
  // by one would show. Only values with bit 10 (0x400) halve the step: 0x15555 has it, 0x2AAAA
  // does not.
  for (const buff_case c : {buff_case{0x1F, 250}, {0x3E0, 250}, {0x400, 125}, {0x7FC00, 125}, {0x15555, 125}, {0x2AAAA, 250}}) {
    SCOPED_TRACE(c.buffs);
    add_actor a;
    a.buffs = c.buffs;
    // The id stays the same, so each message has to replace the record of the case before.
    send(a);
    EXPECT_EQ(copy_of(1).buffs, c.buffs);
    EXPECT_EQ(copy_of(1).step_ms, c.step_ms);
  }
}

TEST_F(ActorsFromServerTest, TheTailAfterTheNameGivesScaleAndMount) {
  struct tail_case {
    int scale_word;  // -100000: none
    int mount;       // -1: none
    float scale;
    bool has_mount;
  };
  define_type(0, 250);
  // The scale is the signed word divided by 16384: 8192 gives 0.5 and 32767 just under 2. No scale
  // word means 1.0, the same as 16384. The last case has both parts of the tail and takes mount
  // type 0, the one type defined here.
  const tail_case cases[] = {
      {-100000, -1, 1.0f, false}, {16384, -1, 1.0f, false}, {8192, -1, 0.5f, false},
      {-16384, -1, -1.0f, false}, {32767, 0, 32767.0f / 16384.0f, true},
  };
  for (const tail_case& c : cases) {
    SCOPED_TRACE(c.scale_word);
    destroy_all_actors();
    add_actor a;
    a.id = 9;
    a.scale_word = c.scale_word;
    a.mount = c.mount;
    send(a);
    EXPECT_FLOAT_EQ(copy_of(9).scale, c.scale);
    EXPECT_EQ(present(9 + MOUNT_ID_OFFSET), c.has_mount);
    EXPECT_EQ(actor_count(), c.has_mount ? 2 : 1);
  }
}

TEST_F(ActorsFromServerTest, FrameCodesGiveDeathSittingCombatAimAndPoses) {
  // Emote 101 stands in for sitting, 102 for walking; 103 has no pose.
  emote_table = alloc_hash_table(200, hash_key_identity, hash_keys_equal, nullptr);
  emote_def sit{}, walk{}, none{};
  sit.id = 101, sit.pose = EMOTE_SITTING;
  walk.id = 102, walk.pose = EMOTE_WALKING;
  none.id = 103, none.pose = EMOTE_NO_POSE;
  // The table is keyed by the emote id and holds pointers to these locals, so the checks below can
  // compare sit_pose and walk_pose by address.
  for (emote_def* e : {&sit, &walk, &none}) hash_table_insert(emote_table, static_cast<uint64_t>(e->id), e);

  struct frame_case {
    int frame;
    uint8_t dead, sitting, fighting, ranged;
    const emote_def* sit_pose;
    const emote_def* walk_pose;
    const char* logged;  // null: nothing about the frame
  };
  // Code 10 is logged as unknown and still sets the ranged stance. Codes 101 to 103 are found in
  // the emote table and 140 is not, which gives the pose message rather than the frame one.
  const frame_case cases[] = {
      {0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {2, 1, 0, 0, 0, nullptr, nullptr, nullptr},
      {3, 1, 0, 0, 0, nullptr, nullptr, nullptr},
      {14, 0, 1, 0, 0, nullptr, nullptr, nullptr},
      {15, 0, 0, 1, 0, nullptr, nullptr, nullptr},
      {13, 0, 0, 0, 0, nullptr, nullptr, "Unknown frame 13 - Frame13"},
      {10, 0, 0, 0, 1, nullptr, nullptr, "Unknown frame 10 - Frame10"},
      {38, 0, 0, 0, 0, nullptr, nullptr, "Unknown frame 38 - Frame38"},
      {255, 0, 0, 0, 0, nullptr, nullptr, "Unknown frame 255 - Frame255"},
      {101, 0, 1, 0, 0, &sit, nullptr, nullptr},
      {102, 0, 0, 0, 0, nullptr, &walk, nullptr},
      {103, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {140, 0, 0, 0, 0, nullptr, nullptr, "unknown pose 140"},
  };
  for (const frame_case& c : cases) {
    SCOPED_TRACE(c.frame);
    LogWatch log;
    add_actor a;
    a.frame = c.frame;
    // The name carries the code because the log line ends with it, and so each case logs a line of
    // its own.
    a.name = "Frame" + std::to_string(c.frame);
    send(a);
    const actor_record r = copy_of(1);
    ASSERT_EQ(r.actor_id, 1);
    EXPECT_EQ(r.dead, c.dead);
    EXPECT_EQ(r.sitting, c.sitting);
    EXPECT_EQ(r.fighting, c.fighting);
    EXPECT_EQ(r.ranged_stance, c.ranged);
    EXPECT_EQ(r.sit_pose, c.sit_pose);
    EXPECT_EQ(r.walk_pose, c.walk_pose);
    EXPECT_EQ(r.busy, 1);
    if (c.logged) {
      EXPECT_TRUE(log.has(c.logged)) << log.text();
    }
    // This covers the cases without an expected text too: they must log neither of the two
    // messages.
    EXPECT_EQ(log.has("Unknown frame") || log.has("unknown pose"), c.logged != nullptr) << log.text();
  }
}

TEST_F(ActorsFromServerTest, ActorTypesWithoutDefinitionAreLoggedAndNegativeOnesIgnored) {
  define_type(3, 250);
  struct type_case {
    int type;
    bool added;
    bool logged;
  };
  // Type 0 logs nothing although only type 3 is defined, because a cleared slot 0 already matches
  // its index. Type 7 is logged but still added; -3 has no slot at all and is refused.
  for (const type_case c : {type_case{0, true, false}, {3, true, false}, {7, true, true}, {-3, false, true}}) {
    SCOPED_TRACE(c.type);
    destroy_all_actors();
    LogWatch log;
    add_actor a;
    a.type = c.type;
    send(a);
    EXPECT_EQ(present(1), c.added);
    EXPECT_EQ(log.has("Illegal/missing actor definition " + std::to_string(c.type)), c.logged);
  }
}

TEST_F(ActorsFromServerTest, LongNamesAreLoggedAndCutTo29Characters) {
  struct name_case {
    size_t length;
    bool logged;
  };
  // 29 is the longest name kept whole and 30 the first one cut. An empty name is accepted without
  // a message.
  for (const name_case c : {name_case{29, false}, {30, true}, {40, true}, {0, false}}) {
    SCOPED_TRACE(c.length);
    LogWatch log;
    std::string name;
    // The running alphabet makes a name that was shifted or cut at the wrong place differ from the
    // expected one.
    for (size_t i = 0; i < c.length; ++i) name += static_cast<char>('a' + i % 26);
    add_actor a;
    a.name = name;
    send(a);
    EXPECT_EQ(std::string(copy_of(1).name), name.substr(0, 29));
    EXPECT_EQ(log.has("Bad actor name/length (0): " + name + "/" + std::to_string(c.length)), c.logged);
  }
}

TEST_F(ActorsFromServerTest, AMountTakesItsRidersPlaceAndSpeed) {
  define_type(4, 300, 2.0f);              // the rider's type
  define_type(20, 500, 1.0f, 1);          // a mount that carries its rider
  define_type(21, 600);                   // one that is carried
  // The table is indexed by mount type, then rider type: type 20 holds a rider of type 4. The
  // entry for type 21 stays clear, so there the rider is the holder.
  attachment_defs[20][4].is_holder = 1;
  struct mount_case {
    int mount;
    uint32_t buffs;
    int rider_step, mount_step;
  };
  // After the message the mount has the rider's step time in all four cases, even type 20 with its
  // own 500. The second value in each buff pair is a bit the mount must not take over.
  const mount_case cases[] = {
      {20, 0, 300, 300}, {20, 0x400 | 0x1, 150, 150}, {21, 0, 300, 300}, {21, 0x400 | 0x40000, 150, 150},
  };
  for (const mount_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mount) + " buffs " + std::to_string(c.buffs));
    destroy_all_actors();
    add_actor a;
    a.id = 30;
    a.type = 4;
    a.tile_x = 40;
    a.tile_y = 42;
    a.rot = 135;
    a.buffs = c.buffs;
    a.frame = 14;  // the rider sits
    a.max_health = 50;
    a.cur_health = 50;
    a.kind = 3;
    a.scale_word = 8192;
    a.mount = c.mount;
    // Taken before the message, so that the check counts just what this rider and mount add.
    const int obstructions = ec_actor_obstruction_count();
    send(a);
    EXPECT_EQ(ec_actor_obstruction_count(), obstructions + 2) << "particles keep out of rider and mount";
    const actor_record rider = copy_of(30);
    const actor_record mount = copy_of(30 + MOUNT_ID_OFFSET);
    ASSERT_EQ(mount.actor_id, 30 + MOUNT_ID_OFFSET);
    EXPECT_EQ(rider.attached_actor_id, mount.actor_id);
    EXPECT_EQ(mount.attached_actor_id, 30);
    EXPECT_EQ(mount.actor_type, c.mount);
    EXPECT_DOUBLE_EQ(mount.x, rider.x);
    EXPECT_DOUBLE_EQ(mount.y, rider.y);
    EXPECT_EQ(mount.tile_x, 40);
    EXPECT_EQ(mount.server_tile_y, 42);
    EXPECT_EQ(mount.server_heading, 135);
    EXPECT_FLOAT_EQ(mount.rot_z, 135.0f);
    EXPECT_FLOAT_EQ(mount.scale, 1.0f);  // the rider's 0.5 times its definition's 2.0
    // Of the rider's buffs only the speed bit is passed on: 0x400 | 0x1 leaves 0x400.
    EXPECT_EQ(mount.buffs, c.buffs & 0x400);
    EXPECT_EQ(mount.cur_health, 0);
    EXPECT_EQ(mount.max_health, 0);
    EXPECT_EQ(mount.kind, 0);
    EXPECT_EQ(mount.sitting, 0);
    EXPECT_EQ(mount.busy, 1);
    // Ghost comes from the mount's own definition, which is set for type 20 only.
    EXPECT_EQ(mount.ghost, c.mount == 20 ? 1 : 0);
    EXPECT_EQ(rider.step_ms, c.rider_step);
    EXPECT_EQ(mount.step_ms, c.mount_step);
  }
}

// The mount's own step time while it carries its rider, the rider's while it is carried;
// the speed buff halves the definition's time (the rider's already carries it).
TEST_F(ActorsFromServerTest, AMountsStepTimeDependsOnWhoCarriesWhom) {
  define_type(4, 300);
  define_type(20, 500);
  define_type(21, 600);
  attachment_defs[20][4].is_holder = 1;
  struct step_case {
    int mount;
    uint32_t buffs;
    int rider_step;
    int mount_step;
  };
  // With the buff, type 20 gets 500 / 2 = 250. Type 21 takes the rider's 150 as it is; halving it
  // again would give 75.
  for (const step_case c : {step_case{20, 0, 300, 500}, {20, 0x400, 150, 250}, {21, 0, 300, 300}, {21, 0x400, 150, 150}}) {
    SCOPED_TRACE(std::to_string(c.mount) + " buffs " + std::to_string(c.buffs));
    // These records are never put into the registry, so the test destroys both itself at the end
    // of each round.
    actor_record* rider = create_actor_record(8, 4, 1.0, 2.0, 0.0, 45.0f, 1.0f);
    rider->buffs = c.buffs;
    rider->step_ms = c.rider_step;
    actor_record* mount = add_attached_actor(rider, c.mount);
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->actor_id, 8 + MOUNT_ID_OFFSET);
    EXPECT_EQ(mount->step_ms, c.mount_step);
    EXPECT_EQ(mount->attached_actor_id, -1);  // linked only by the registry
    destroy_actor_record(mount);
    destroy_actor_record(rider);
  }
}

TEST_F(ActorsFromServerTest, AMountOfAnUnknownTypeIsRefusedAndTheRiderComesAlone) {
  define_type(4, 250);
  // Neither slot is defined, and 255 is the largest type the mount byte can carry. The refusal
  // must not cost the rider its place in the registry.
  for (int type : {9, 255}) {
    SCOPED_TRACE(type);
    destroy_all_actors();
    LogWatch log;
    add_actor a;
    a.id = 12;
    a.type = 4;
    a.mount = type;
    send(a);
    EXPECT_TRUE(present(12));
    EXPECT_EQ(copy_of(12).attached_actor_id, -1);
    EXPECT_EQ(actor_count(), 1);
    EXPECT_TRUE(log.has("unable to add an attached actor: illegal/missing actor definition " + std::to_string(type)));
  }
  // 256 and -1 do not fit the message's byte, so they can only be tried by calling the function
  // directly.
  actor_record* rider = create_actor_record(13, 4, 0, 0, 0, 0, 1);
  EXPECT_EQ(add_attached_actor(rider, 256), nullptr);
  EXPECT_EQ(add_attached_actor(rider, -1), nullptr);
  destroy_actor_record(rider);
}

TEST_F(ActorsFromServerTest, RemoveKillAllAndYouAreMessages) {
  define_type(0, 250);
  for (int id : {1, 2, -7}) {
    add_actor a;
    a.id = id;
    a.name = "Actor" + std::to_string(id);
    // Only actor 2 gets a mount, of type 0, which makes four records out of three messages.
    a.mount = id == 2 ? 0 : -1;
    send(a);
  }
  EXPECT_EQ(actor_count(), 4);

  // YOU_ARE: a signed id, before or after the record.
  dispatch(YOU_ARE, {0xF9, 0xFF});
  EXPECT_EQ(your_actor_id, -7);
  EXPECT_EQ(your_actor_exists(), 1);
  // The id is taken over although no such actor is there yet; your_actor_exists turns true only
  // once the record comes.
  dispatch(YOU_ARE, {40, 0});
  EXPECT_EQ(your_actor_exists(), 0);
  add_actor you;
  you.id = 40;
  you.tile_x = 6;
  you.tile_y = 8;
  send(you);
  int x = 0, y = 0;
  EXPECT_EQ(read_your_tile_position(&x, &y), 1);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 8);

  // A list of ids, an unknown one among them and an odd byte at the end; the rider takes its
  // mount along.
  dispatch(REMOVE_ACTOR, {2, 0, 99, 0, 0xF9, 0xFF, 1});
  // The payload reads as the ids 2, 99 and -7 with a single byte 1 left over. Actor 1 staying
  // shows that this byte is not taken for an id.
  EXPECT_FALSE(present(2));
  EXPECT_FALSE(present(2 + MOUNT_ID_OFFSET));
  EXPECT_FALSE(present(-7));
  EXPECT_TRUE(present(1));
  dispatch(REMOVE_ACTOR, {40, 0});
  // Your id is still 40 here; what is gone is the record behind it.
  EXPECT_EQ(your_actor_exists(), 0);
  EXPECT_EQ(actor_count(), 1);

  dispatch(KILL_ALL_ACTORS, {});
  EXPECT_EQ(actor_count(), 0);
}

TEST_F(ActorsFromServerTest, ShortFramesOfTheActorMessagesChangeNothing) {
  define_type(0, 250);
  add_actor a;
  a.id = 5;
  send(a);
  your_actor_id = -1;
  a.id = 6;
  bytes other = a.payload();

  // The full payload is 17 + 3 + 1 = 21 bytes; without its NUL it is 20, and the search for the
  // end of the name must stop there.
  const bytes no_nul(other.begin(), other.end() - 1);
  struct short_frame {
    uint8_t type;
    bytes payload;
    const char* logged;  // null: dropped silently
  };
  // The first frame has the whole fixed part but no byte of a name. The REMOVE_ACTOR one holds
  // only the low byte of an id, 5, which must not remove actor 5.
  const short_frame frames[] = {
      {ADD_NEW_ACTOR, bytes(other.begin(), other.begin() + 17), "CAUTION: Possibly forged ADD_NEW_ACTOR"},
      {ADD_NEW_ACTOR, no_nul, "CAUTION: Possibly forged ADD_NEW_ACTOR"},  // the name runs to the end
      {YOU_ARE, {6}, "CAUTION: Possibly forged"},
      {REMOVE_ACTOR, {5}, nullptr},
  };
  for (const short_frame& frame : frames) {
    SCOPED_TRACE(frame.payload.size());
    LogWatch log;
    dispatch(frame.type, frame.payload);
    EXPECT_FALSE(present(6));
    EXPECT_TRUE(present(5));
    EXPECT_EQ(your_actor_id, -1);
    if (frame.logged) {
      EXPECT_TRUE(log.has(frame.logged)) << log.text();
    }
    LOG_WARNING("----");  // the next case's line is written again, not folded into a repeat
  }

  // The handler checks on its own too, whoever calls it.
  LogWatch direct;
  for (size_t length : {size_t{0}, size_t{10}, size_t{17}, no_nul.size()}) {
    // Each block is as long as the length passed on, so a read past it is caught. Length 0 gets
    // one byte, to have a real block there too.
    std::unique_ptr<uint8_t[]> block(new uint8_t[length ? length : 1]);
    if (length) memcpy(block.get(), no_nul.data(), length);
    add_actor_from_server(block.get(), static_cast<int>(length));
  }
  add_actor_from_server(nullptr, 40);
  EXPECT_FALSE(present(6));
  EXPECT_EQ(actor_count(), 1);
  // At least one line rather than one per call, as repeated log lines may be folded together.
  EXPECT_GE(direct.count("Possibly forged ADD_NEW_ACTOR"), 1u);
}

TEST_F(ActorsFromServerTest, AnActorWalksWhileMovingOrWithAMoveNext) {
  actor_record* actor = create_actor_record(1, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(actor_walk_pending(nullptr), 0);
  EXPECT_EQ(actor_walk_pending(actor), 0);
  actor->moving = 1;
  EXPECT_EQ(actor_walk_pending(actor), 1);
  actor->moving = 0;
  struct next_case {
    int command;
    int walking;
  };
  // Commands 20 to 27 are the moves; 19 and 28 are the nearest values outside them.
  for (const next_case c : {next_case{19, 0}, {20, 1}, {23, 1}, {27, 1}, {28, 0}, {256, 0}}) {
    actor->queued_commands[0] = c.command;
    EXPECT_EQ(actor_walk_pending(actor), c.walking) << c.command;
  }
  actor->queued_commands[0] = 0;
  actor->queued_commands[1] = 20;  // only the next command counts
  EXPECT_EQ(actor_walk_pending(actor), 0);
  destroy_actor_record(actor);
}

TEST_F(ActorsFromServerTest, ACreatureAddedJustAfterTheSummonTextIsYours) {
  define_type(0, 250);
  your_actor_id = 50;
  add_actor you;
  you.id = 50;
  you.name = "Summoner \x8f" "GLD";
  // Your own actor has to be in the registry before the creatures come, because the guild part
  // after \x8f in its name is compared with theirs.
  send(you);

  struct summon_case {
    const char* noted;
    std::string creature;
    uint32_t after_ms;
    bool yours;
  };
  const summon_case cases[] = {
      {"Rat", "Rat \x8f" "GLD", 100, true},
      {"Rat", "Rat \x8f" "GLD", 250, true},
      {"Rat", "Rat \x8f" "GLD", 251, false},
      {"Rat", "Rat \x8f" "XYZ", 0, false},   // another guild's
      {"Rat", "Rat", 0, false},              // no guild part where yours has one
      {"Rat", "Rats \x8f" "GLD", 0, false},
      {"Brown Rabbit", "Brown Rabbit \x8f" "GLD", 0, true},  // names of eight letters and more
  };
  int id = 60;
  for (const summon_case& c : cases) {
    SCOPED_TRACE(c.creature + " after " + std::to_string(c.after_ms));
    // Each case starts from the same time, so after_ms is the full distance between text and
    // creature: 250 ms still counts, 251 does not.
    loop_time_ms = 200000;
    note_summoned_creature_name(c.noted);
    loop_time_ms += c.after_ms;
    add_actor creature;
    // A fresh id for each case keeps a creature accepted earlier from passing for this one in the
    // check below.
    creature.id = ++id;
    creature.name = c.creature;
    send(creature);
    EXPECT_EQ(last_summoned_actor_id() == id, c.yours);
  }

  // Forgotten once it is out of view.
  note_summoned_creature_name("Bat");
  add_actor bat;
  bat.id = 90;
  bat.name = "Bat \x8f" "GLD";
  send(bat);
  ASSERT_EQ(last_summoned_actor_id(), 90);
  dispatch(REMOVE_ACTOR, {90, 0});
  EXPECT_EQ(last_summoned_actor_id(), -1);
  // Well past the 250 ms window, and the text is not noted again, so the same name no longer makes
  // the creature yours.
  loop_time_ms += 1000;
  bat.id = 91;
  send(bat);  // long after the text
  EXPECT_EQ(last_summoned_actor_id(), -1);
}

TEST_F(ActorsFromServerTest, ASummonerWithATooLongNameFindsNoCreature) {
  define_type(0, 250);
  your_actor_id = 50;
  actor_record* you = create_actor_record(50, 0, 0, 0, 0, 0, 1);
  // The name is 30 characters long. An add-actor message would cut it to 29, so the record is
  // built directly; once registered, it is left to destroy_all_actors in TearDown.
  strcpy_capped(you->name, "A Very Long Summoner Name \x8f" "GLD", sizeof(you->name));
  add_actor_to_registry(you, nullptr);
  LogWatch log;
  note_summoned_creature_name("Rat");
  add_actor creature;
  creature.id = 61;
  creature.name = "Rat \x8f" "GLD";
  send(creature);
  // The creature would match by name and time; only your own name's length stands in the way.
  EXPECT_NE(last_summoned_actor_id(), 61);
  EXPECT_TRUE(log.has("invalid parameters"));
}

}  // namespace

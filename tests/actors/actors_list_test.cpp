// The actor registry: replacing records by id and by player name, your actor and the hovered
// actor across adds and removals, riders and mounts linked and removed together, the look-ups
// by name and by position, the lock's recursion and release, and a second thread reading
// while the main thread adds and removes (run under ThreadSanitizer too).
#include "actors/actors_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actors/actors.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "support/test_support.h"

namespace {

using orvane_test::LogWatch;

actor_record* make_actor(int id, const char* name = "", int kind = 0, int tile_x = 0, int tile_y = 0) {
  actor_record* actor = create_actor_record(id, 0, tile_x * 0.5, tile_y * 0.5, 0.0, 0.0f, 1.0f);
  strcpy_capped(actor->name, name, sizeof(actor->name));
  actor->kind = kind;
  actor->tile_x = tile_x;
  actor->tile_y = tile_y;
  return actor;
}

actor_record* find(int id) {
  actor_registry_token token = acquire_actor_registry();
  actor_record* actor = registry_actor_by_id(token, id);
  release_actor_registry(token);
  return actor;
}

std::vector<int> ids_in_map_order() {
  std::vector<int> ids;
  actor_registry_token token = acquire_actor_registry();
  registry_for_each_actor(
      token, [](actor_record* actor, void* data, actor_registry_token) {
        static_cast<std::vector<int>*>(data)->push_back(actor->actor_id);
      },
      &ids);
  release_actor_registry(token);
  return ids;
}

// True when another thread can take the registry lock now.
bool lock_is_free() {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> taken = done->get_future();
  // Detached: when the lock is wrongly held, the thread waits for it beyond this test.
  std::thread([done] {
    release_actor_registry(acquire_actor_registry());
    done->set_value();
  }).detach();
  return taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

class ActorRegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    destroy_all_actors();
    your_actor_id = -1;
  }
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
  }
};

TEST_F(ActorRegistryTest, AnIdAddedAgainReplacesTheOldRecordAndItsMount) {
  // A line of its own first: the log folds a line equal to the one before into a repeat, and
  // an earlier test may have ended on this very duplicate message.
  LOG_INFO("Replacing an actor by its id");
  LogWatch log;
  actor_record* old_rider = make_actor(4, "Old");
  add_actor_to_registry(old_rider, make_actor(4 + MOUNT_ID_OFFSET, "Horse"));
  ASSERT_NE(find(4 + MOUNT_ID_OFFSET), nullptr);

  actor_record* fresh = make_actor(4, "New");
  add_actor_to_registry(fresh, nullptr);
  EXPECT_EQ(find(4), fresh);
  EXPECT_EQ(find(4 + MOUNT_ID_OFFSET), nullptr);
  EXPECT_EQ(fresh->attached_actor_id, -1);
  EXPECT_EQ(ids_in_map_order().size(), 1u);
  EXPECT_TRUE(log.has("Duplicate actor ID"));
}

// Every record that leaves is destroyed once: its effect obstruction, made as a simple actor's
// record is, goes with it whichever way it leaves.
TEST_F(ActorRegistryTest, EveryLeavingRecordIsDestroyedOnce) {
  const int before = ec_actor_obstruction_count();
  const auto simple = [](int id, const char* name) {
    actor_record* actor = make_actor(id, name);
    ec_new_actor_obstruction(actor, 3.0f);
    return actor;
  };
  add_actor_to_registry(simple(1, "Rider"), simple(1 + MOUNT_ID_OFFSET, "Horse"));
  add_actor_to_registry(simple(2, "Walker"), nullptr);
  add_actor_to_registry(simple(3, "Sitter"), nullptr);
  EXPECT_EQ(ec_actor_obstruction_count(), before + 4);
  add_actor_to_registry(simple(1, "Rider again"), nullptr);  // the old rider and mount go
  EXPECT_EQ(ec_actor_obstruction_count(), before + 3);
  remove_actor_by_id(2);
  remove_actor_by_id(2);
  EXPECT_EQ(ec_actor_obstruction_count(), before + 2);
  destroy_all_actors();
  EXPECT_EQ(ec_actor_obstruction_count(), before);
}

TEST_F(ActorRegistryTest, APlayerSeenUnderANewIdReplacesTheRecordOfItsName) {
  struct name_case {
    int old_kind;
    bool new_enhanced;
    int new_kind;
    const char* old_name;
    bool replaced;
  };
  const name_case cases[] = {
      {3, true, 3, "ALICE", true},   // other letter case
      {5, true, 3, "alice", true},   // kind 5 is a player too
      {4, true, 3, "Alice", false},  // kind 4 is not
      {3, false, 3, "Alice", false},  // only enhanced records replace
      {3, true, 4, "Alice", false},   // only a new player record replaces
      {3, true, 3, "Alicia", false},  // another name
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(std::string(c.old_name) + " kind " + std::to_string(c.old_kind));
    destroy_all_actors();
    LogWatch log;
    add_actor_to_registry(make_actor(10, c.old_name, c.old_kind), make_actor(10 + MOUNT_ID_OFFSET));
    add_actor_to_registry(make_actor(11, "Bystander", 3), nullptr);
    actor_record* player = make_actor(12, "Alice", c.new_kind);
    player->is_enhanced = c.new_enhanced ? 1 : 0;
    add_actor_to_registry(player, nullptr);
    EXPECT_EQ(find(10) == nullptr, c.replaced);
    EXPECT_EQ(find(10 + MOUNT_ID_OFFSET) == nullptr, c.replaced);
    EXPECT_NE(find(11), nullptr);
    EXPECT_EQ(find(12), player);
    EXPECT_EQ(log.has("Duplicate actor name(12) = " + std::string(c.old_name) + " => Alice"), c.replaced);
  }
}

TEST_F(ActorRegistryTest, YourActorIsFoundWhicheverArrivesFirstTheIdOrTheRecord) {
  // The record first: YOU_ARE then refreshes the pointer.
  add_actor_to_registry(make_actor(5, "Me", 0, 10, 12), nullptr);
  EXPECT_EQ(your_actor_exists(), 0);
  your_actor_id = 5;
  EXPECT_EQ(your_actor_exists(), 0);
  refresh_your_actor();
  EXPECT_EQ(your_actor_exists(), 1);
  int x = -1, y = -1;
  EXPECT_EQ(read_your_tile_position(&x, &y), 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 12);

  // The id first: the add sets it.
  destroy_all_actors();
  EXPECT_EQ(your_actor_exists(), 0);
  x = y = -1;
  EXPECT_EQ(read_your_tile_position(&x, &y), 0);
  EXPECT_EQ(x, -1);
  add_actor_to_registry(make_actor(5, "Me"), nullptr);
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(you, registry_your_actor(token));
  EXPECT_EQ(you->actor_id, 5);
  EXPECT_EQ(your_actor_is_fighting(), 0);
  you->fighting = 1;
  EXPECT_EQ(your_actor_is_fighting(), 1);
  release_actor_registry(token);

  remove_actor_by_id(5);
  EXPECT_EQ(your_actor_exists(), 0);
  EXPECT_EQ(your_actor_is_fighting(), 0);
}

// Linked the two ways (the rider carries the mount in, or the mount is there first and the
// rider is attached to it), then removed through either of them.
TEST_F(ActorRegistryTest, ARiderAndItsMountComeAndGoTogetherInEitherOrder) {
  struct pair_case {
    bool mount_first;
    bool remove_mount;
  };
  for (const pair_case c : {pair_case{false, false}, {false, true}, {true, false}, {true, true}}) {
    SCOPED_TRACE(std::string(c.mount_first ? "mount first" : "rider first") +
                 (c.remove_mount ? ", mount removed" : ", rider removed"));
    destroy_all_actors();
    your_actor_id = 7;
    const int mount_id = 7 + MOUNT_ID_OFFSET;
    actor_record* rider = make_actor(7, "Rider");
    actor_record* mount = make_actor(mount_id, "Horse");
    if (c.mount_first) {
      add_actor_to_registry(mount, nullptr);
      actor_registry_token token = acquire_actor_registry();
      EXPECT_EQ(registry_attach_actor(token, mount_id, rider), 1);
      release_actor_registry(token);
    } else {
      add_actor_to_registry(rider, mount);
    }
    EXPECT_EQ(rider->attached_actor_id, mount_id);
    EXPECT_EQ(mount->attached_actor_id, 7);
    EXPECT_EQ(your_actor_exists(), 1);

    actor_record* actor = nullptr;
    actor_record* partner = nullptr;
    actor_registry_token token = acquire_registry_actor_and_attachment(mount_id, &actor, &partner);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(actor, mount);
    EXPECT_EQ(partner, rider);
    hovered_actor = c.remove_mount ? rider : mount;
    release_actor_registry(token);

    remove_actor_by_id(c.remove_mount ? mount_id : 7);
    EXPECT_EQ(find(7), nullptr);
    EXPECT_EQ(find(mount_id), nullptr);
    // Neither pointer is left on the partner that went along.
    EXPECT_EQ(your_actor_exists(), 0);
    EXPECT_EQ(hovered_actor_is_alive(), 0);
  }
}

TEST_F(ActorRegistryTest, EveryPairIsVisitedOnceWithItsPartner) {
  add_actor_to_registry(make_actor(1, "Rider"), make_actor(1 + MOUNT_ID_OFFSET, "Horse"));
  add_actor_to_registry(make_actor(2, "Walker"), nullptr);
  struct visit {
    int id;
    int partner;
  };
  std::vector<visit> visits;
  actor_registry_token token = acquire_actor_registry();
  registry_for_each_actor_pair(
      token,
      [](actor_record* actor, actor_record* attached, void* data, actor_registry_token inner) {
        // The lock is recursive: a visitor may look up again.
        EXPECT_EQ(registry_actor_by_id(inner, actor->actor_id), actor);
        static_cast<std::vector<visit>*>(data)->push_back({actor->actor_id, attached ? attached->actor_id : -1});
      },
      &visits);
  release_actor_registry(token);
  ASSERT_EQ(visits.size(), 3u);
  for (const visit& v : visits) {
    const int expected = v.id == 1 ? 1 + MOUNT_ID_OFFSET : v.id == 1 + MOUNT_ID_OFFSET ? 1 : -1;
    EXPECT_EQ(v.partner, expected) << v.id;
  }
}

TEST_F(ActorRegistryTest, AnAttachmentIsRefusedForAMissingOrAlreadyLinkedActor) {
  LogWatch log;
  add_actor_to_registry(make_actor(3, "Rider"), make_actor(3 + MOUNT_ID_OFFSET));
  actor_registry_token token = acquire_actor_registry();
  actor_record* stray = make_actor(9 + MOUNT_ID_OFFSET);
  EXPECT_EQ(registry_attach_actor(token, 9, stray), 0);
  EXPECT_EQ(registry_attach_actor(token, 3, stray), 0);
  EXPECT_EQ(stray->attached_actor_id, -1);
  EXPECT_EQ(registry_actor_by_id(token, 9 + MOUNT_ID_OFFSET), nullptr);
  release_actor_registry(token);
  destroy_actor_record(stray);  // still the caller's
  EXPECT_TRUE(log.has("unable to add an attached actor: actor with id 9 doesn't exist!"));
  EXPECT_TRUE(log.has("actor with ID 3 already has an attachment"));
}

TEST_F(ActorRegistryTest, ANameIsFoundInAnyCaseAloneOrBeforeAGuildTag) {
  const std::string long_name(255, 'q');
  add_actor_to_registry(make_actor(1, "Bobby"), nullptr);
  add_actor_to_registry(make_actor(2, "Bob \x8f" "GLD"), nullptr);
  add_actor_to_registry(make_actor(3, "Carol"), nullptr);
  add_actor_to_registry(make_actor(4, long_name.c_str()), nullptr);
  struct name_case {
    std::string text;
    int id;  // -1: nothing
  };
  const name_case cases[] = {
      {"bob", 2},  {"BOBBY", 1}, {"carol", 3}, {"car", -1}, {"Bob \x8f" "GLD", 2},
      {"", -1},    {"Dave", -1}, {long_name, 4}, {long_name + "q", -1},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE("\"" + c.text.substr(0, 20) + "\"");
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_name(c.text.c_str(), &actor);
    EXPECT_EQ(token != nullptr, c.id >= 0);
    EXPECT_EQ(actor ? actor->actor_id : -1, c.id);
    release_actor_registry(token);
  }
  EXPECT_TRUE(lock_is_free());
}

TEST_F(ActorRegistryTest, TheClosestActorNearACellSkipsMountsTheDeadAndOtherKinds) {
  your_actor_id = 1;
  add_actor_to_registry(make_actor(1, "Me", 3, 20, 20), nullptr);
  // Skipped although nearest: a mount, a dead creature, kinds 1 to 3.
  add_actor_to_registry(make_actor(2, "Rider", 4, 30, 30), make_actor(2 + MOUNT_ID_OFFSET, "Horse", 0, 22, 20));
  actor_record* dead = make_actor(3, "Dead", 0, 22, 20);
  dead->dead = 1;
  add_actor_to_registry(dead, nullptr);
  for (int kind = 1; kind <= 3; ++kind) add_actor_to_registry(make_actor(3 + kind, "Kind", kind, 22, 20), nullptr);
  add_actor_to_registry(make_actor(10, "Rat", 0, 23, 21), nullptr);

  int16_t x = 22, y = 20;
  EXPECT_EQ(find_closest_actor_near_tile(&x, &y, 3.0f), 10);
  EXPECT_EQ(x, 23);
  EXPECT_EQ(y, 21);

  // Out of reach: beyond the distance, or more than six world units (12 cells) from you.
  x = 22, y = 20;
  EXPECT_EQ(find_closest_actor_near_tile(&x, &y, 0.5f), -1);
  EXPECT_EQ(x, 22);
  add_actor_to_registry(make_actor(11, "Far", 0, 33, 20), nullptr);
  x = 33, y = 20;
  EXPECT_EQ(find_closest_actor_near_tile(&x, &y, 3.0f), -1);
  EXPECT_EQ(x, 33);
  x = 32, y = 20;  // exactly six units away
  EXPECT_EQ(find_closest_actor_near_tile(&x, &y, 3.0f), 11);

  // Of equal distances the record met first wins.
  destroy_all_actors();
  add_actor_to_registry(make_actor(20, "West", 0, 9, 10), nullptr);
  add_actor_to_registry(make_actor(21, "East", 0, 11, 10), nullptr);
  add_actor_to_registry(make_actor(22, "North", 0, 10, 11), nullptr);
  x = 10, y = 10;
  EXPECT_EQ(find_closest_actor_near_tile(&x, &y, 5.0f), ids_in_map_order().front());
}

TEST_F(ActorRegistryTest, CellsHoveringAndClearingAll) {
  add_actor_to_registry(make_actor(1, "A", 0, 4, 6), nullptr);
  actor_record* b = make_actor(2, "B", 0, 5, 6);
  add_actor_to_registry(b, nullptr);
  EXPECT_EQ(actor_on_cell(4, 6), 1);
  EXPECT_EQ(actor_on_cell(6, 4), 0);

  EXPECT_EQ(hovered_actor_is_alive(), 0);
  actor_registry_token token = acquire_actor_registry();
  hovered_actor = b;
  release_actor_registry(token);
  EXPECT_EQ(hovered_actor_is_alive(), 1);
  b->dead = 1;
  EXPECT_EQ(hovered_actor_is_alive(), 0);
  remove_actor_by_id(2);
  EXPECT_EQ(hovered_actor, nullptr);
  remove_actor_by_id(99);  // unknown: nothing

  your_actor_id = 1;
  refresh_your_actor();
  token = acquire_actor_registry();
  hovered_actor = registry_actor_by_id(token, 1);
  release_actor_registry(token);
  destroy_all_actors();
  EXPECT_EQ(hovered_actor, nullptr);
  EXPECT_EQ(your_actor_exists(), 0);
  EXPECT_TRUE(ids_in_map_order().empty());
  EXPECT_EQ(actor_on_cell(4, 6), 0);
}

TEST_F(ActorRegistryTest, TheLockIsTakenAgainOnOneThreadAndFreeOnceEveryTokenIsBack) {
  actor_record* you = nullptr;
  EXPECT_EQ(acquire_registry_your_actor(&you), nullptr);
  EXPECT_EQ(you, nullptr);
  actor_record* actor = nullptr;
  EXPECT_EQ(acquire_registry_actor_by_id(3, &actor), nullptr);
  EXPECT_EQ(acquire_registry_actor_and_attachment(3, &actor, &you), nullptr);
  EXPECT_TRUE(lock_is_free());

  actor_registry_token outer = acquire_actor_registry();
  actor_registry_token inner = acquire_actor_registry();
  EXPECT_NE(outer, inner);
  add_actor_to_registry(make_actor(3, "Nested"), nullptr);  // takes it a third time
  release_actor_registry(inner);
  EXPECT_NE(find(3), nullptr);
  release_actor_registry(outer);
  release_actor_registry(nullptr);
  EXPECT_TRUE(lock_is_free());
}

// The timer and sound threads read your actor and walk all actors while the main thread's
// messages add and remove them.
TEST_F(ActorRegistryTest, ASecondThreadReadsWhileActorsComeAndGo) {
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      actor_record* you = nullptr;
      if (actor_registry_token token = acquire_registry_your_actor(&you)) {
        volatile double x = you->x + you->y;
        (void)x;
        release_actor_registry(token);
      }
      int x = 0, y = 0;
      read_your_tile_position(&x, &y);
      actor_registry_token token = acquire_actor_registry();
      long sum = 0;
      registry_for_each_actor(
          token, [](actor_record* actor, void* data, actor_registry_token) { *static_cast<long*>(data) += actor->tile_x; },
          &sum);
      release_actor_registry(token);
      actor_on_cell(3, 3);
      reads.fetch_add(1);
    }
  });
  while (reads.load() == 0) std::this_thread::yield();
  your_actor_id = 1;
  // Both sides keep going until each has done a fair share while the other ran.
  for (int round = 0; round < 400 || reads.load() < 2000; ++round) {
    for (int id = 1; id <= 8; ++id) {
      actor_record* rider = make_actor(id, "Walker", 0, id, round % 50);
      add_actor_to_registry(rider, id % 2 ? make_actor(id + MOUNT_ID_OFFSET, "Horse", 0, id, 0) : nullptr);
    }
    actor_record* you = nullptr;
    if (actor_registry_token token = acquire_registry_your_actor(&you)) {
      you->x += 0.5;  // written by the main thread's movement
      release_actor_registry(token);
    }
    for (int id = 1; id <= 8; id += 2) remove_actor_by_id(round % 2 ? id : id + MOUNT_ID_OFFSET);
    if (round % 10 == 0) destroy_all_actors();
  }
  stop.store(true);
  reader.join();
}

}  // namespace

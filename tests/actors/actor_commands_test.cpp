// The actor command queue: the add step's edge cases as one table (long runs of walks, the
// full queue that gives up an emote or asks for every actor again, sit/stand compaction,
// combat cancellation, the mount's placeholders, purges), the cell and heading each code
// leads to, the range-action marks, and the deferred resynchronisation.
#include "actors/actor_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor_test_support.h"
#include "actors/actors.h"
#include "actors/emotes.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/hash_table.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"

namespace {

using orvane_test::LogWatch;
using codes = std::vector<int>;

// The parentheses matter: with braces the vector would hold the two numbers instead of count
// copies of code.
codes repeat(int code, int count) { return codes(static_cast<size_t>(count), code); }

codes join(std::initializer_list<codes> parts) {
  codes all;
  for (const codes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Slots behind the given codes are zeroed, so nothing of an earlier case survives in the record.
void fill(actor_record& actor, const codes& queue) {
  for (int i = 0; i < MAX_CMD_QUEUE; ++i) actor.queued_commands[i] = i < static_cast<int>(queue.size()) ? queue[i] : 0;
}

// The whole queue up to its last non-empty slot.
codes queue_of(const actor_record& actor) {
  // Only trailing zeros are cut. A hole between two codes stays in the result as a 0 and fails the
  // comparison, which catches a removal that does not close the gap.
  int end = MAX_CMD_QUEUE;
  while (end > 0 && actor.queued_commands[end - 1] == 0) --end;
  return codes(actor.queued_commands, actor.queued_commands + end);
}

// Comparing texts instead of vectors makes a failure print both queues as readable code lists.
std::string text_of(const codes& queue) {
  std::string text;
  for (int code : queue) text += std::to_string(code) + " ";
  return text;
}

// The rider and mount here are plain records that never enter the actor registry. Tests pass them
// straight to queue_actor_command, and a resync, which drops the registered actors, leaves them
// alone.
class ActorCommandsTest : public ::testing::Test {
 protected:
  // Tests look for localised texts such as resync_str and addcommand_str in the log and the
  // console, so these must be set before the first test.
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    init_text_buffer();
    // One test leaves the frame limit at its hidden-window value, which silences the resync;
    // clearing it here makes each test start with the window shown.
    current_frame_limit = limit_fps = 0;
    your_actor_id = -1;
    rider.actor_id = 5;
    // A mount carries its rider's id plus this offset.
    mount.actor_id = 5 + MOUNT_ID_OFFSET;
    strcpy(rider.name, "Rider");
    strcpy(mount.name, "Horse");
  }
  void TearDown() override {
    // A resync may still be pending, and that request outlives the fixture, so it is run off here.
    // It comes before the text buffers are cleaned up because it can print a console line.
    run_deferred_actor_resync();
    destroy_all_actors();
    cleanup_text_buffers();
  }
  // A line of its own, so that the next case's first log line is not folded into a repeat.
  static void separate(const char* name) { LOG_WARNING("---- %s", name); }

  actor_record rider{};
  actor_record mount{};
};

// Each row gives both queues before the add, the code, and what must be left. A row without a
// mount passes null and its mount columns are not compared. Codes in the mount's queue that read
// 256 are placeholders: they hold the slot of a rider code the mount does not play, so that both
// queues stay in step.
TEST_F(ActorCommandsTest, TheAddStepKeepsTheQueuesWithinTheirLimits) {
  // Thirty codes are the most a queue takes: they fill slots 0 to 29, and the last slot stays 0 as
  // the end mark.
  const codes thirty_walks = repeat(20, 30);
  // A full queue with two emotes; the newer one (slot 20) is the one to go.
  const codes full_with_emotes = join({repeat(20, 10), {105}, repeat(21, 9), {110}, repeat(22, 9)});
  // With 110 gone from slot 20, the nine 22s move down to slots 20-28 and the new 23 lands in slot
  // 29. The older emote 105 keeps slot 10.
  const codes without_newer_emote = join({repeat(20, 10), {105}, repeat(21, 9), repeat(22, 9), {23}});
  // A mix for the purge: 5, 46, 17, 51, 62 and 73 must go, while the walk 20 and the turns 38 and
  // 40 stay in their order.
  const codes fighting = {5, 20, 46, 17, 51, 62, 73, 38, 40};
  struct Case {
    const char* what;
    codes actor_before;
    bool with_mount;
    codes mount_before;
    int code;
    codes actor_after;
    codes mount_after;
    const char* logged;  // a text the add logs, or null
    bool resync;
  } cases[] = {
      {"a walk goes to the first empty slot", {20, 21}, false, {}, 22, {20, 21, 22}, {}, nullptr, false},
      {"thirty walks fill slots 0-29", repeat(20, 29), false, {}, 20, thirty_walks, {}, nullptr, false},
      {"the thirty-first walk finds no emote: every actor is asked for again", thirty_walks, false, {}, 20,
       thirty_walks, {}, "Too much commands in the queue for actor 5 (Rider) => resync!", true},
      {"a full queue gives up its newest emote, in both queues", full_with_emotes, true, full_with_emotes, 23,
       without_newer_emote, without_newer_emote, "Too much commands in the queue for actor 5 (Rider) => skip emotes!",
       false},
      {"an emote code is queued as it is", {}, true, {}, 120, {120}, {120}, nullptr, false},
      {"sit and stand at the head of 24 codes: the first goes", join({{13, 14}, repeat(20, 22)}), false, {}, 21,
       join({{14}, repeat(20, 22), {21}}), {}, nullptr, false},
      {"from slot 24 on a stand replaces the sit before it", join({repeat(20, 23), {13}}), false, {}, 14,
       join({repeat(20, 23), {14}}), {}, nullptr, false},
      {"before slot 24 sit and stand are both kept", {20, 13}, false, {}, 14, {20, 13, 14}, {}, nullptr, false},
      {"enter combat behind leave combat (turns between) cancels both, placeholders too", {19, 38, 40}, true,
       {256, 38, 40}, 18, {38, 40}, {38, 40}, nullptr, false},
      {"enter combat behind a walk stays", {19, 20}, true, {256, 20}, 18, {19, 20, 18}, {256, 20, 256}, nullptr, false},
      {"leave combat puts the placeholder into the mount's queue", {}, true, {}, 19, {19}, {256}, nullptr, false},
      {"so do the aim codes and fire", {52, 53}, true, {256, 256}, 55, {52, 53, 55}, {256, 256, 256}, nullptr, false},
      {"dying purges pain and every attack from both queues", fighting, true, fighting, 3, {20, 38, 40, 3},
       {20, 38, 40, 3}, nullptr, false},
      {"entering combat purges them too", {46, 68, 20}, false, {}, 18, {20, 18}, {}, nullptr, false},
      {"queues out of step that both took the code are only logged", repeat(20, 12), true, repeat(20, 10), 21,
       join({repeat(20, 12), {21}}), join({repeat(20, 10), {21}}), "Inconsistency between queues of attached actors",
       false},
      {"a code only the mount took cannot be caught up: resync", thirty_walks, true, repeat(20, 10), 21,
       thirty_walks, join({repeat(20, 10), {21}}), "Inconsistency between queues of attached actors", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    separate(c.what);
    // Both queues are refilled even for a row without a mount, so the records carry nothing over
    // from the row before.
    fill(rider, c.actor_before);
    fill(mount, c.mount_before);
    LogWatch log;
    queue_actor_command(&rider, c.with_mount ? &mount : nullptr, c.code);
    EXPECT_EQ(text_of(queue_of(rider)), text_of(c.actor_after));
    if (c.with_mount) {
      EXPECT_EQ(text_of(queue_of(mount)), text_of(c.mount_after));
    }
    EXPECT_EQ(rider.queued_commands[MAX_CMD_QUEUE - 1], 0) << "slot 30 is never filled";
    if (c.logged) {
      EXPECT_TRUE(log.has(c.logged)) << log.text();
    }
    // The add only requests the resync. It is run right after the check, since a request left
    // pending would make the next row's check fail.
    EXPECT_EQ(actor_resync_pending(), c.resync ? 1 : 0);
    run_deferred_actor_resync();
  }
}

// The server_* fields change when a code is queued, not when it is played, so they tell where the
// actor will be once its queue has run out. In both groups of moves the last digit times 45 is the
// heading: 23 and 33 give 135, one cell to +x and -y.
TEST_F(ActorCommandsTest, EachCodeLeadsToItsCellHeadingAndStance) {
  struct Case {
    int code;
    int dx, dy, heading;
  } moves[] = {
      {20, 0, 1, 0},   {21, 1, 1, 45},   {22, 1, 0, 90},   {23, 1, -1, 135}, {24, 0, -1, 180}, {25, -1, -1, 225},
      {26, -1, 0, 270}, {27, -1, 1, 315}, {30, 0, 1, 0},   {31, 1, 1, 45},   {32, 1, 0, 90},   {33, 1, -1, 135},
      {34, 0, -1, 180}, {35, -1, -1, 225}, {36, -1, 0, 270}, {37, -1, 1, 315},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.code);
    // The queue is emptied for each code, so no add can meet a full queue or a neighbour to cancel
    // with.
    fill(rider, {});
    rider.server_tile_x = rider.server_tile_y = 50;
    // 7 is no multiple of 45, so a code that forgets to set the heading is noticed.
    rider.server_heading = 7;
    queue_actor_command(&rider, nullptr, c.code);
    EXPECT_EQ(rider.server_tile_x, 50 + c.dx);
    EXPECT_EQ(rider.server_tile_y, 50 + c.dy);
    EXPECT_EQ(rider.server_heading, c.heading);
  }
  fill(rider, {});
  for (int code = 38; code <= 45; ++code) {
    queue_actor_command(&rider, nullptr, code);
    // Turns name an absolute heading, not a change: 40 is (40 - 38)·45 = 90 whatever came before.
    EXPECT_EQ(rider.server_heading, (code - 38) * 45);
  }
  queue_actor_command(&rider, nullptr, 18);
  EXPECT_EQ(rider.server_fighting, 1);
  queue_actor_command(&rider, nullptr, 19);
  EXPECT_EQ(rider.server_fighting, 0);
  queue_actor_command(&rider, nullptr, 18);
  EXPECT_EQ(rider.server_fighting, 1) << "a cancelled pair still ends in combat";
  // The 19 and the 18 after it cancelled each other; the 18 left at the end is the first one.
  EXPECT_EQ(text_of(queue_of(rider)), text_of({38, 39, 40, 41, 42, 43, 44, 45, 18}));

  // A full queue that gives up an emote tries the add again: the walk still moves once.
  fill(rider, join({repeat(20, 29), {101}}));
  rider.server_tile_x = rider.server_tile_y = 50;
  queue_actor_command(&rider, nullptr, 22);
  // The first try finds 30 codes and drops 101, the second one queues the walk. Moving the cell in
  // both tries would give 52.
  EXPECT_EQ(rider.server_tile_x, 51);
  EXPECT_EQ(rider.server_tile_y, 50);
}

// These codes describe a shot that is already listed, so they change the last entry of
// range_actions and take no slot in the command queue.
TEST_F(ActorCommandsTest, ReloadMissedAndCriticalMarkTheNewestRangeAction) {
  struct Case {
    int code;
    const char* logged;
  } cases[] = {
      {54, "Rider (5): unable to add a reload action, the queue is empty!"},
      {56, "Rider (5): unable to add a missed shot action, the queue is empty!"},
      {59, "Rider (5): unable to add a critical shot action, the queue is empty!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    separate(c.logged);
    // A zeroed record has no range actions, which is the case that must only log. The queue named
    // in the message is that list: the command queue is still empty below, where the code
    // succeeds.
    rider = actor_record{};
    rider.actor_id = 5;
    strcpy(rider.name, "Rider");
    LogWatch log;
    queue_actor_command(&rider, nullptr, c.code);
    EXPECT_TRUE(log.has(c.logged)) << log.text();
    EXPECT_TRUE(queue_of(rider).empty());

    rider.range_action_count = 2;
    // Both shots start as type 1, so a change to the wrong entry shows. On the newest, 56 must
    // give 0 and 59 must give 2, while 54 leaves the type and sets the reload mark.
    rider.range_actions[0].shot_type = rider.range_actions[1].shot_type = 1;
    queue_actor_command(&rider, nullptr, c.code);
    EXPECT_TRUE(queue_of(rider).empty()) << "never queued";
    EXPECT_EQ(rider.range_actions[1].reload, c.code == 54 ? 1 : 0);
    EXPECT_EQ(rider.range_actions[1].shot_type, c.code == 56 ? 0 : c.code == 59 ? 2 : 1);
    EXPECT_EQ(rider.range_actions[0].reload, 0) << "only the newest";
    EXPECT_EQ(rider.range_actions[0].shot_type, 1);
  }
}

// The full queue's records stay valid for the caller; the resync runs at the next pass of the
// main loop, and says so in the console unless the window is hidden.
TEST_F(ActorCommandsTest, AnOverflowDropsEveryActorOnlyWhenTheDeferredResyncRuns) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden window" : "shown window");
    separate(hidden ? "hidden" : "shown");
    // Set before the walks are queued, because the overflow line is already logged by the add and
    // not by the resync.
    current_frame_limit = hidden ? 3 : 0;
    add_actor_to_registry(create_actor_record(5, 0, 1, 1, 0, 0, 1.0f), nullptr);
    add_actor_to_registry(create_actor_record(6, 0, 2, 2, 0, 0, 1.0f), nullptr);
    LogWatch log;
    // Thirty walks fill the queue; the 31st and the 32nd both overflow, but must lead to one
    // request and one log line.
    for (int i = 0; i < 32; ++i) queue_command_for_actor_id(5, 20);
    EXPECT_EQ(actor_resync_pending(), 1);
    actor_record* actor = nullptr;
    // The record may be used only while the token is held, so it is released before the resync
    // destroys the actors.
    actor_registry_token token = acquire_registry_actor_by_id(5, &actor);
    ASSERT_NE(token, nullptr) << "still there until the resync runs";
    EXPECT_EQ(queue_of(*actor).size(), 30u);
    release_actor_registry(token);
    const int lines_before = last_text_line;

    run_deferred_actor_resync();
    EXPECT_EQ(actor_resync_pending(), 0);
    // A failed lookup returns a null token, so there is nothing to release here.
    EXPECT_EQ(acquire_registry_actor_by_id(5, &actor), nullptr);
    EXPECT_EQ(acquire_registry_actor_by_id(6, &actor), nullptr) << "every actor goes";
    if (hidden) {
      EXPECT_EQ(last_text_line, lines_before) << "silent while the window is hidden";
      EXPECT_FALSE(log.has("=> resync!"));
    } else {
      // An assertion that stops the test, because the next line reads the text at last_text_line
      // and would otherwise look at an unrelated line.
      ASSERT_EQ(last_text_line, lines_before + 1);
      EXPECT_NE(std::string(text_buffer[last_text_line].text).find(resync_str), std::string::npos);
      EXPECT_EQ(log.count("=> resync!"), 1u) << "logged once however often it overflowed";
      EXPECT_TRUE(log.has("30th command in the queue: 0"));
    }
  }
}

// ---- over the wire ----

// The scripted server's frames reach the queues as the main loop hands them over.
class ActorCommandFramesTest : public ActorCommandsTest {
 protected:
  void SetUp() override {
    ActorCommandsTest::SetUp();
    // A fatal assertion inside open() would only leave open() itself; the wrapper ends the set-up
    // too, so no test runs without a connection.
    ASSERT_NO_FATAL_FAILURE(wire.open());
  }
  void TearDown() override {
    wire.close();
    ActorCommandsTest::TearDown();
  }
  void receive_and_dispatch(size_t frames) { wire.receive_and_dispatch(frames); }

  // ADD_NEW_ACTOR of a plain actor standing at (10, 10).
  static codes add_actor_payload(int id) {
    // Numbers go low byte first: the id, then 10 and 10 for the cell. The values are kept as ints
    // and narrowed to bytes only in bytes_of.
    codes b = {id & 0xFF, id >> 8, 10, 0, 10, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 0};
    for (char c : std::string("Wolf")) b.push_back(c);
    // The zero ends the name.
    b.push_back(0);
    return b;
  }
  // Each value becomes one byte, so it must lie within 0-255; larger numbers have to be split by
  // the caller, as add_actor_payload does with the id.
  static std::vector<uint8_t> bytes_of(const codes& values) {
    return std::vector<uint8_t>(values.begin(), values.end());
  }

  actor_test::server_frames wire;
  // Refers into wire, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  test_server::Server& server = wire.server;
};

TEST_F(ActorCommandFramesTest, CommandAndEmoteFramesFillTheQueuesAndAnOverflowAsksForEveryActor) {
  emote_def bow{};
  bow.id = 105;
  emote_table = alloc_hash_table(16, hash_key_identity, hash_keys_equal, nullptr);
  // The table keeps the address of this local, as the check on emote_queue below shows, so the
  // table must be gone before the test returns.
  hash_table_insert(emote_table, 105, &bow);

  LogWatch log;
  server.send(ADD_NEW_ACTOR, bytes_of(add_actor_payload(5)));
  // Actor 5 walks north, turns east and waves; actor 99 is not in view. A trailing partial
  // record is left alone.
  server.send(ADD_ACTOR_COMMAND, bytes_of({5, 0, 20, 5, 0, 40, 99, 0, 21, 5, 0, 110, 5, 0}));
  // And bows.
  server.send(ACTOR_DO_EMOTE, bytes_of({5, 0, 105, 0, 5, 0}));
  receive_and_dispatch(3);
  EXPECT_TRUE(log.has(std::string(addcommand_str) + " 21 - 99")) << log.text();

  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(5, &actor);
  ASSERT_NE(token, nullptr);
  // The emote code 110 waits among the commands, while the bow from ACTOR_DO_EMOTE goes to
  // emote_queue and takes no slot here.
  EXPECT_EQ(text_of(queue_of(*actor)), text_of({20, 40, 110}));
  EXPECT_EQ(actor->server_tile_y, 11);
  EXPECT_EQ(actor->server_heading, 90);
  EXPECT_EQ(actor->emote_queue[0].emote, &bow);
  // The incomplete second record of the emote frame must not have queued anything.
  EXPECT_EQ(actor->emote_queue[1].active, 0);
  release_actor_registry(token);

  // Thirty more walks: 27 fill the queue, the next gives up the wave, the one after that finds
  // no emote: every actor is dropped and asked for again.
  codes walks;
  for (int i = 0; i < 30; ++i) walks.insert(walks.end(), {5, 0, 20});
  server.send(ADD_ACTOR_COMMAND, bytes_of(walks));
  // No explicit resync call is needed here: the dispatch also runs the deferred one, so the actor
  // is gone right after it.
  receive_and_dispatch(1);
  EXPECT_EQ(acquire_registry_actor_by_id(5, &actor), nullptr);
  auto resend = server.wait_for(RESEND_NEARBY_ACTORS, 5000);
  ASSERT_TRUE(resend);
  EXPECT_TRUE(resend->payload.empty());
  EXPECT_TRUE(log.has("=> skip emotes!"));
  EXPECT_TRUE(log.has("=> resync!"));
  destroy_hash_table(emote_table);
  // The table is global, so the pointer is cleared for later tests.
  emote_table = nullptr;
}

}  // namespace

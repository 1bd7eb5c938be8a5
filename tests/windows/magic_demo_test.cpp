// The magic of the demo world over a loopback connection: the demo data's "spells.xml" read as
// the start-up reads it, the sigils sent at log-in, and the casts answered by the world (the
// heal accepted with its effect and its duration, and ended once that has run out; the bolt
// asking for a target, an unknown set refused, a title query answered with the name), each
// message dispatched as the main loop would and each request read at the server byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "demo_spellbook.h"
#include "hud/action_modes.h"
#include "hud/quickspells.h"
#include "io/ovpathwrapper.h"
#include "items/counters.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/demo_sigils.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"
#include "windows/spells.h"

namespace {

using bytes = std::vector<uint8_t>;

bool magic_type(uint8_t type) {
  return type == GET_YOUR_SIGILS || type == SPELL_CAST || type == GET_ACTIVE_SPELL || type == SEND_BUFF_DURATION ||
         type == REMOVE_ACTIVE_SPELL;
}

class MagicDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    init_text_buffer();
    log_chat = 0;
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    reset_spells_state();
    clear_quickspells();
    forget_spell_names();
    assign_action_mode(ACTION_WALK);
    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server);
    // The effects' time on a clock the test moves.
    sigils = std::make_unique<test_server::DemoSigils>(*world, server, false, [this] {
      return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds.load());
    });
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
  }
  void TearDown() override {
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    server.stop();
    sigils.reset();
    world.reset();
    reset_spells_state();
    clear_quickspells();
    assign_action_mode(ACTION_WALK);
    strcpy_capped(data_dir, "./", sizeof(data_dir));
    cleanup_text_buffers();
  }

  void send(uint8_t type, const bytes& payload) {
    bytes message = {type};
    message.insert(message.end(), payload.begin(), payload.end());
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
  }
  // Dispatches the magic messages that arrive until one of `type` was dispatched; what they
  // send goes out at once.
  bool dispatch_until(uint8_t type) {
    for (int tries = 0; tries < 100; ++tries) {
      get_connection().receive_step(queue, 50);
      bool seen = false;
      while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
        const uint8_t t = message->frame[0];
        if (magic_type(t)) {
          dispatch_server_message(message->frame, message->length);
          flush_send_buffer();
          seen = seen || t == type;
        }
        free(message->frame);
        free(message);
      }
      if (seen) return true;
    }
    return false;
  }
  bytes request(uint8_t type) {
    flush_send_buffer();
    auto frame = server.wait_for(type, 5000);
    EXPECT_TRUE(frame) << "no request of type " << int(type);
    return frame ? frame->payload : bytes{};
  }
  void log_in() {
    const std::string login = "Tester secret";
    bytes payload(login.begin(), login.end());
    payload.push_back(0);
    send(LOGIN_REQUEST, payload);
    ASSERT_TRUE(dispatch_until(GET_YOUR_SIGILS));
  }
  void compose(std::initializer_list<int> sigils) {
    std::fill(std::begin(spell_in_progress), std::end(spell_in_progress), -1);
    int i = 0;
    for (int s : sigils) spell_in_progress[i++] = s;
  }

  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  std::unique_ptr<test_server::DemoWorld> world;
  std::atomic<int64_t> seconds{3600};
  std::unique_ptr<test_server::DemoSigils> sigils;
  sync_queue* queue = nullptr;
};

TEST_F(MagicDemoTest, DemoSpellsFileReads) {
  orvane_test::LogWatch log;
  ASSERT_EQ(read_spells_definitions(), 1);
  EXPECT_EQ(spells_count, demo_sigils::SPELL_COUNT);
  EXPECT_EQ(groups_count, demo_sigils::GROUP_COUNT);
  for (const demo_sigils::Spell& s : demo_sigils::SPELLS) {
    SCOPED_TRACE(s.name);
    const spell_info* info = find_spell_by_id(s.id);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, s.name);
    EXPECT_EQ(info->image, s.icon);
    EXPECT_EQ(info->buff, s.buff);
    EXPECT_NE(info->requirement_stat[0], nullptr) << "every demo skill name is known";
  }
  EXPECT_FALSE(log.has("No ")) << "the demo file lacks nothing: " << log.text();
}

TEST_F(MagicDemoTest, SigilsAtLogInAndTheWorldsAnswers) {
  ASSERT_EQ(read_spells_definitions(), 1);
  for (sigil_info& s : sigils_list) s.owned = 0;
  log_in();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(sigils_list[i].owned, (demo_sigils::OWNED_SIGILS >> i) & 1) << i;

  // The heal, chosen in the spell list: its two sigils go out in the spell's order.
  set_game_clock_synchronised();
  selected_spell = spell_index_by_id(1);
  ASSERT_EQ(select_spell_sigils(), 1);
  cast_spell_in_progress(1);
  EXPECT_EQ(request(CAST_SIGILS), (bytes{2, demo_sigils::RESTORE, demo_sigils::HEALTH}));
  ASSERT_TRUE(dispatch_until(GET_ACTIVE_SPELL));
  EXPECT_EQ(spell_cast_state, 1);
  EXPECT_EQ(active_spells[0].effect, 11);
  // The effect asks for its duration; the world's answer times the slot.
  EXPECT_EQ(request(QUERY_BUFF_TIME), (bytes{1, 0}));
  ASSERT_TRUE(dispatch_until(SEND_BUFF_DURATION));
  EXPECT_EQ(active_spells[0].duration, 120);
  // The counters asked for the accepted spell's name (slot 0 knew it already).
  EXPECT_EQ(request(QUERY_SPELL_TITLE), (bytes{1}));

  // The bolt wants a target.
  compose({demo_sigils::DESTROY, demo_sigils::FIRE, demo_sigils::MOVE});
  cast_spell_in_progress(0);
  EXPECT_EQ(request(CAST_SIGILS), (bytes{3, demo_sigils::DESTROY, demo_sigils::FIRE, demo_sigils::MOVE}));
  ASSERT_TRUE(dispatch_until(SPELL_CAST));
  EXPECT_EQ(spell_awaits_actor(), 1);
  EXPECT_EQ(current_action_mode(), ACTION_WAND);
  // Slot 0 took the bolt's id from the answer and asked for its title, which names it.
  EXPECT_EQ(request(QUERY_SPELL_TITLE), (bytes{3}));
  if (strcmp(quickspell_slot0()->name, "Fire Bolt") != 0) ASSERT_TRUE(dispatch_until(SPELL_CAST));
  EXPECT_STREQ(quickspell_slot0()->name, "Fire Bolt");

  // Any other set is an invalid spell.
  const int mark = last_text_line;
  compose({demo_sigils::MAGIC, demo_sigils::LIFE});
  cast_spell_in_progress(0);
  EXPECT_EQ(request(CAST_SIGILS), (bytes{2, demo_sigils::MAGIC, demo_sigils::LIFE}));
  ASSERT_TRUE(dispatch_until(SPELL_CAST));
  EXPECT_EQ(spell_cast_state, 0);
  ASSERT_GT(last_text_line, mark);
  EXPECT_STREQ(text_buffer[last_text_line].text + 1, "Invalid spell");
}

// The heal's effect lasts its 120 seconds: asked again half way, the world tells the time left;
// once it has run out, the world ends it and its icon goes.
TEST_F(MagicDemoTest, TheHealsEffectEndsWhenItsTimeHasRunOut) {
  ASSERT_EQ(read_spells_definitions(), 1);
  log_in();
  set_game_clock_synchronised();
  compose({demo_sigils::RESTORE, demo_sigils::HEALTH});
  cast_spell_in_progress(0);
  EXPECT_EQ(request(CAST_SIGILS), (bytes{2, demo_sigils::RESTORE, demo_sigils::HEALTH}));
  ASSERT_TRUE(dispatch_until(GET_ACTIVE_SPELL));
  EXPECT_EQ(request(QUERY_BUFF_TIME), (bytes{1, 0}));
  ASSERT_TRUE(dispatch_until(SEND_BUFF_DURATION));
  EXPECT_EQ(active_spells[0].duration, 120);

  seconds += 60;
  sigils->tick();
  request_buff_duration_for_effect(11);
  EXPECT_EQ(request(QUERY_BUFF_TIME), (bytes{1, 0}));
  ASSERT_TRUE(dispatch_until(SEND_BUFF_DURATION));
  EXPECT_EQ(active_spells[0].duration, 60) << "the time left";
  seconds += 59;
  sigils->tick();
  EXPECT_EQ(active_spells[0].effect, 11);
  seconds += 1;
  sigils->tick();
  ASSERT_TRUE(dispatch_until(REMOVE_ACTIVE_SPELL));
  EXPECT_EQ(active_spells[0].effect, -1) << "the icon goes";
}

TEST(MagicDemoAnswers, ByTheSetOfSigils) {
  using test_server::answer_cast;
  namespace mp = test_server::magic_protocol;
  struct answer_case {
    const char* name;
    bytes cast;
    std::vector<std::pair<uint8_t, bytes>> answers;
  } cases[] = {
      {"heal", {2, 23, 1}, {{mp::SPELL_CAST, {mp::CAST_ACCEPTED, 1, 26}}, {mp::GET_ACTIVE_SPELL, {mp::HEAL_SLOT, 11}}}},
      {"bolt in any order", {3, 18, 7, 10}, {{mp::SPELL_CAST, {mp::CAST_NEEDS_ACTOR, 3, 28}}}},
      {"cure", {2, 22, 24}, {{mp::SPELL_CAST, {mp::CAST_ACCEPTED, 2, 27}}}},
      {"unknown", {2, 0, 1}, {{mp::SPELL_CAST, {mp::CAST_INVALID}}}},
      {"one sigil", {1, 23}, {{mp::SPELL_CAST, {mp::CAST_INVALID}}}},
      {"count past the bytes", {4, 23, 1}, {{mp::SPELL_CAST, {mp::CAST_INVALID}}}},
      {"empty", {}, {{mp::SPELL_CAST, {mp::CAST_INVALID}}}},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = answer_cast(c.cast);
    ASSERT_EQ(got.size(), c.answers.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.answers[i].first);
      EXPECT_EQ(got[i].payload, c.answers[i].second);
    }
  }
  EXPECT_EQ(test_server::answer_buff_time({1, 0}).size(), 1u);
  EXPECT_TRUE(test_server::answer_buff_time({2, 0}).empty()) << "no demo spell gives that buff";
  EXPECT_TRUE(test_server::answer_buff_time({1}).empty());
}

}  // namespace

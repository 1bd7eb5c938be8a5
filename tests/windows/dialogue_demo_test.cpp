// The talking NPCs of the demo world over a loopback connection: touching the guard, the banker
// or the astrologer brings SEND_NPC_INFO, NPC_TEXT and NPC_OPTIONS_LIST, which the dispatcher
// hands to the dialogue; the replies the dialogue sends bring the guard's news, the banker's
// storage list and the astrologer's forecasts, one an answer, which open the Astrology window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/queue.h"
#include "items/storage.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "windows/window_fixture.h"
#include "test_server/demo_dialogue.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/astrology.h"
#include "windows/dialogues.h"

namespace {

using bytes = std::vector<uint8_t>;
using test_server::DemoDialogue;

// Runs client and test server in one process and stands in for the main loop: touch and choose
// send, pump reads and dispatches, and each test then checks the window globals the handlers
// filled. The three demo helpers refer to the server and to each other, so SetUp builds them in
// the order world, storage, dialogue and TearDown takes them down in reverse.
class DialogueDemo : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked about
    // here before going on.
    if (HasFatalFailure()) return;
    reset_dialogues();
    reset_astrology();
    reset_storage_window();
    kept_switches = storage_window_switches;
    // With every switch at 0 no reply leaves by itself; otherwise auto_select could answer the
    // banker before choose does.
    storage_window_switches = {0, 0, 0, 0, 0};
    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server);
    storage = std::make_unique<test_server::DemoStorage>(*world, server, 192, 192);
    dialogue = std::make_unique<DemoDialogue>(*world, server, storage.get(), 192, 192);
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
    const std::string login = "Talker secret";
    // The log-in is built by hand: the type byte, name and password parted by a blank, then a
    // closing NUL.
    bytes payload = {LOGIN_REQUEST};
    payload.insert(payload.end(), login.begin(), login.end());
    payload.push_back(0);
    send(payload);
    // The log-in's answers are passed over; the test dispatches only what it waits for.
    ASSERT_TRUE(pump({LOG_IN_OK}));
  }
  void TearDown() override {
    // The client's side closes first, then the server stops, and only then do the helpers that
    // hold a reference to it go.
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    server.stop();
    dialogue.reset();
    storage.reset();
    world.reset();
    reset_storage_window();
    reset_dialogues();
    reset_astrology();
    storage_window_switches = kept_switches;
    WindowFixture::TearDown();
  }

  static void send(const bytes& message) {
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
  }
  // Reads until frames of the wanted types arrived in that order, dispatching them (and, when
  // asked, the server lines on the way) as the main loop would; other frames are passed over.
  bool pump(std::vector<uint8_t> wanted, bool server_lines = false) {
    // Gives up after 200 receive steps, so a missing frame ends in a failed assertion and not in a
    // hang.
    for (int tries = 0; tries < 200 && !wanted.empty(); ++tries) {
      get_connection().receive_step(queue, 50);
      // Empties the whole queue even once the last wanted frame was found; frames that came along
      // with it are freed unseen, so a later pump can't wait for them.
      while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
        const uint8_t type = message->frame[0];
        // The length is checked before byte 3 is read, as a shorter frame has no such byte.
        const bool server_line = type == RAW_TEXT && message->length > 3 && message->frame[3] == 3;
        // Only the front of the list is compared: waiting for NPC_TEXT then NPC_OPTIONS_LIST, a
        // list that comes before the text is passed over and does not count.
        if (!wanted.empty() && type == wanted.front()) {
          wanted.erase(wanted.begin());
          if (type != LOG_IN_OK) dispatch_server_message(message->frame, message->length);
        } else if (server_line && server_lines) {
          dispatch_server_message(message->frame, message->length);
        }
        flush_send_buffer();
        // The frame is an allocation of its own and its pointer lies in the message, so it is
        // freed first.
        free(message->frame);
        free(message);
      }
    }
    return wanted.empty();
  }
  static void touch(int actor_id) {
    // The actor id goes low byte first: id 300 would be sent as 44, 1. Two zero bytes follow.
    send({INTERACT_WITH_ACTOR, static_cast<uint8_t>(actor_id), static_cast<uint8_t>(actor_id >> 8), 0, 0});
  }
  // Answers by slot, counted from 0, without hover or click; the slot must have been filled by a
  // list that pump dispatched.
  static void choose(int slot) {
    const npc_response chosen = npc_responses[slot];
    send_npc_reply(chosen);
    flush_send_buffer();
  }

  test_server::Server server{test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr}};
  std::unique_ptr<test_server::DemoWorld> world;
  std::unique_ptr<test_server::DemoStorage> storage;
  std::unique_ptr<DemoDialogue> dialogue;
  sync_queue* queue = nullptr;
  storage_switches kept_switches{};
};

TEST_F(DialogueDemo, TheGuardTalksAndAnswersHisSecondResponse) {
  touch(test_server::DemoWorld::GUARD_ID);
  ASSERT_TRUE(pump({SEND_NPC_INFO, NPC_TEXT, NPC_OPTIONS_LIST}));
  EXPECT_STREQ(npc_name, "Guard");
  EXPECT_EQ(npc_portrait, DemoDialogue::GUARD_PORTRAIT);
  EXPECT_NE(std::string(npc_text).find("Halt, traveller."), std::string::npos);
  ASSERT_TRUE(win_is_shown(dialogue_window_id()));
  ASSERT_TRUE(npc_responses[1].used);
  EXPECT_STREQ(npc_responses[1].text, "Any news?");
  EXPECT_STREQ(npc_responses[2].text, "Tell me a story");
  // The guard offers four answers, slots 0 to 3, so slot 4 must be free.
  EXPECT_FALSE(npc_responses[4].used);

  choose(1);
  auto frame = server.wait_for(NPC_REPLY, 5000);
  ASSERT_TRUE(frame);
  // The payload leaves out the type byte: NPC id 2, then the response id, two bytes each with the
  // low byte first.
  EXPECT_EQ(frame->payload, (bytes{2, 0, DemoDialogue::GUARD_NEWS, 0}));
  ASSERT_TRUE(pump({NPC_TEXT, NPC_OPTIONS_LIST}));
  EXPECT_NE(std::string(npc_text).find("wolf"), std::string::npos);
  EXPECT_TRUE(npc_history.active) << "the guard's list again keeps the history";
}

TEST_F(DialogueDemo, TheBankersOpenStorageBringsTheCategoryList) {
  touch(test_server::DemoStorage::BANKER_ID);
  ASSERT_TRUE(pump({SEND_NPC_INFO, NPC_TEXT, NPC_OPTIONS_LIST}));
  EXPECT_STREQ(npc_name, "Banker");
  ASSERT_STREQ(npc_responses[0].text, "Open storage");
  EXPECT_EQ(storage_category_count, 0) << "touching him no longer opens the storage";
  choose(0);
  ASSERT_TRUE(pump({STORAGE_LIST}));
  EXPECT_EQ(storage_category_count, 4);
  EXPECT_STREQ(storage_categories[0].name, "Weapons");
}

TEST_F(DialogueDemo, TheAstrologersFortuneOpensTheAstrologyWindow) {
  touch(DemoDialogue::ASTROLOGER_ID);
  ASSERT_TRUE(pump({SEND_NPC_INFO, NPC_TEXT, NPC_OPTIONS_LIST}));
  EXPECT_STREQ(npc_name, "Astrologer");
  EXPECT_EQ(npc_portrait, DemoDialogue::ASTROLOGER_PORTRAIT);
  // Remembered so that the loop at the end looks only at console lines added after this point.
  const int before = last_text_line;
  choose(0);
  // The forecast comes as a server line ahead of the awaited frames; without the true it would be
  // dropped and the window would never open.
  ASSERT_TRUE(pump({NPC_TEXT, NPC_OPTIONS_LIST}, true));
  ASSERT_NE(astrology_window_id(), -1);
  EXPECT_TRUE(win_is_shown(astrology_window_id()));
  EXPECT_EQ(astro_shown.mode, 1) << "the three-horizon forecast first";
  EXPECT_STREQ(astro_shown.title, "Make rare predictor");
  EXPECT_EQ(astro_shown.values[2], 800);
  // Asked again, the pair: one forecast an answer, each shown whole.
  choose(0);
  ASSERT_TRUE(pump({NPC_TEXT, NPC_OPTIONS_LIST}, true));
  EXPECT_EQ(astro_shown.mode, 0);
  EXPECT_STREQ(astro_shown.title, "Criticals indicator");
  EXPECT_EQ(astro_shown.values[0], 4);
  EXPECT_EQ(astro_shown.values[1], -6);
  // No forecast reached the console.
  for (int i = before + 1; i <= last_text_line; ++i)
    for (const char* forecast : {"Minutes", "To hit"})
      EXPECT_EQ(std::string(text_buffer[i].text).find(forecast), std::string::npos) << text_buffer[i].text;
}

TEST_F(DialogueDemo, OnlyTheThreeNpcsTalk) {
  // The wolf is touched first on purpose: had it answered, its SEND_NPC_INFO would be the first
  // one dispatched and npc_name would not be the astrologer's.
  touch(test_server::DemoWorld::WOLF_ID);
  touch(test_server::DemoDialogue::ASTROLOGER_ID);
  ASSERT_TRUE(pump({SEND_NPC_INFO}));
  EXPECT_STREQ(npc_name, "Astrologer") << "the wolf said nothing first";
}

}  // namespace

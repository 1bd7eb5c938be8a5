// The demo world's elder over a loopback connection: his touch brings two quest lines, which the
// dispatcher hands to the quest log; the client asks the two titles one after the other
// (ASK_QUEST_TITLE byte for byte as the server reads it), the answers name both quests, both
// lines stand in "quest_<name>.log" under the elder's name with their quest ids at the end, and
// "It is done" marks the first quest finished.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/queue.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/demo_dialogue.h"
#include "test_server/demo_quests.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"
#include "windows/dialogues.h"
#include "windows/questlog.h"
#include "windows/window_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;
using test_server::DemoQuests;

class QuestLogDemo : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    reset_dialogues();
    reset_questlog();
    log_path = std::string(server_config_dir()) + "quest_quester.log";
    std::remove(log_path.c_str());
    std::remove((std::string(server_config_dir()) + "quest_quester.list").c_str());
    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server);
    dialogue = std::make_unique<test_server::DemoDialogue>(*world, server, nullptr, 192, 192);
    quests = std::make_unique<DemoQuests>(*world, server, *dialogue, 192, 192);
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
    set_login_name("Quester");
    load_questlog();
  }
  void TearDown() override {
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    server.stop();
    quests.reset();
    dialogue.reset();
    world.reset();
    reset_questlog();
    reset_dialogues();
    WindowFixture::TearDown();
  }

  static void send(const bytes& message) {
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
  }
  // One read of the connection: its frames dispatched as the main loop does; the types seen.
  std::vector<uint8_t> step() {
    std::vector<uint8_t> types;
    get_connection().receive_step(queue, 50);
    while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
      types.push_back(message->frame[0]);
      dispatch_server_message(message->frame, message->length);
      flush_send_buffer();
      free(message->frame);
      free(message);
    }
    return types;
  }
  // Reads until frames of the wanted types came in that order (others between them too).
  bool pump(std::vector<uint8_t> wanted) {
    for (int tries = 0; tries < 200 && !wanted.empty(); ++tries)
      for (uint8_t type : step())
        if (!wanted.empty() && type == wanted.front()) wanted.erase(wanted.begin());
    return wanted.empty();
  }
  // Reads until done holds (the answers may come in one read with earlier frames).
  bool pump_until(const std::function<bool()>& done) {
    for (int tries = 0; tries < 200 && !done(); ++tries) step();
    return done();
  }

  test_server::Server server{test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr}};
  std::unique_ptr<test_server::DemoWorld> world;
  std::unique_ptr<test_server::DemoDialogue> dialogue;
  std::unique_ptr<DemoQuests> quests;
  sync_queue* queue = nullptr;
  std::string log_path;
};

TEST_F(QuestLogDemo, TheEldersQuestsAreAskedForLoggedAndFinished) {
  send({INTERACT_WITH_ACTOR, DemoQuests::ELDER_ID, 0, 0, 0});
  ASSERT_TRUE(pump({SEND_NPC_INFO, NEXT_NPC_MESSAGE_IS_QUEST, NPC_TEXT, NEXT_NPC_MESSAGE_IS_QUEST, NPC_TEXT,
                    NPC_OPTIONS_LIST}));
  EXPECT_STREQ(npc_name, "Elder");
  auto ask = server.wait_for(ASK_QUEST_TITLE, 5000);
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->payload, (bytes{12, 0}));
  EXPECT_EQ(test_server::encode_frame(ask->type, ask->payload), (bytes{ASK_QUEST_TITLE, 3, 0, 12, 0}));
  auto& list = quest_log::quest_list().quests;
  ASSERT_TRUE(pump_until([&] { return !list[12].title.empty(); }));
  EXPECT_EQ(list[12].title, DemoQuests::WOLF_TITLE);
  EXPECT_TRUE(list[13].title.empty()) << "asked only after the first came";
  ask = server.wait_for(ASK_QUEST_TITLE, 5000);
  ASSERT_TRUE(ask) << "the second title is asked once the first came";
  EXPECT_EQ(ask->payload, (bytes{13, 0}));
  ASSERT_TRUE(pump_until([&] { return !list[13].title.empty(); }));
  EXPECT_EQ(list[13].title, DemoQuests::BUCKET_TITLE);

  const std::string wolf_line = std::string("\x8a" "Elder: \x85") + DemoQuests::WOLF_WORDS + "<<12>>\n";
  const std::string bucket_line = std::string("\x8a" "Elder: \x85") + DemoQuests::BUCKET_WORDS + "<<13>>\n";
  EXPECT_EQ(orvane_test::read_file(log_path), wolf_line + bucket_line);

  send({NPC_REPLY, DemoQuests::ELDER_ID, 0, DemoQuests::ELDER_DONE, 0});
  ASSERT_TRUE(pump({QUEST_FINISHED, NPC_TEXT}));
  EXPECT_TRUE(list[12].completed);
  EXPECT_FALSE(list[13].completed);
  unload_questlog();
  EXPECT_EQ(orvane_test::read_file(std::string(server_config_dir()) + "quest_quester.list"),
            "12 1 The Wolf at the Well\n13 0 The Elder's Bucket\n");
}

}  // namespace

/*
 * Runs the elder's conversation by sending frames through the server. A touch and the demo word
 * both lead to talk(), which introduces him, gives both quests and lists his options; the dialogue
 * then passes the chosen option to on_reply(). Quest titles are asked for separately and answered
 * by a handler that needs no object. No quest progress is kept, so a reply depends only on the
 * option chosen.
 */
#include "test_server/demo_quests.h"

#include "test_server/demo_world_players.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using protocol::get16;
using protocol::put16;

// Message types, from the protocol's tables.
constexpr uint8_t NPC_TEXT = 30;
constexpr uint8_t NPC_OPTIONS_LIST = 31;
constexpr uint8_t SEND_NPC_INFO = 33;
constexpr uint8_t NEXT_NPC_MESSAGE_IS_QUEST = 92;
constexpr uint8_t HERE_IS_QUEST_ID = 93;
constexpr uint8_t QUEST_FINISHED = 94;
// From the client.
constexpr uint8_t ASK_QUEST_TITLE = 63;

constexpr uint8_t TEXT_COLOUR = 127 + 6;

std::vector<uint8_t> quest_id_payload(uint16_t id) {
  std::vector<uint8_t> payload;
  put16(payload, id);
  return payload;
}

std::vector<uint8_t> coloured(const std::string& text) {
  std::vector<uint8_t> payload = {TEXT_COLOUR};
  payload.insert(payload.end(), text.begin(), text.end());
  return payload;
}

const std::vector<DemoDialogue::Option>& elder_options() {
  static const std::vector<DemoDialogue::Option> options = {{"What troubles you?", DemoQuests::ELDER_ASK},
                                                            {"It is done", DemoQuests::ELDER_DONE},
                                                            {"Farewell.", DemoQuests::ELDER_FAREWELL}};
  return options;
}

}  // namespace

std::vector<uint8_t> DemoQuests::title_payload(uint16_t quest_id) {
  // The two known ids pick a title; any other leaves a null pointer, which must be caught before a
  // string is built from it.
  const char* title = quest_id == WOLF_QUEST ? WOLF_TITLE : quest_id == BUCKET_QUEST ? BUCKET_TITLE : nullptr;
  if (!title) return {};
  const std::string text = title;
  return std::vector<uint8_t>(text.begin(), text.end());
}

DemoQuests::DemoQuests(DemoWorld& world, Server& server, DemoDialogue& dialogue, int start_x, int start_y)
    : server_(server) {
  EquippedPlayer elder;
  elder.id = ELDER_ID;
  elder.x = start_x + ELDER_DX;
  elder.y = start_y + ELDER_DY;
  elder.heading = 90;
  elder.kind = protocol::KIND_NPC;
  elder.name = ELDER_NAME;
  world.add_player(elder);
  // These callbacks and the demo word hold this, so the object must stay alive while the dialogue
  // and the world can call them.
  dialogue.add_talker(ELDER_ID, [this] { talk(); }, [this](uint16_t response) { on_reply(response); });
  world.add_demo_word("quest", "the elder by the well gives you two quests; answer \"It is done\" to finish the first",
                      [this](Server&, const std::string&) { talk(); });
  server_.on(ASK_QUEST_TITLE, [](Server& s, const Frame& f) {
    // Fewer than two bytes hold no quest id, so such a query is dropped.
    if (f.payload.size() < 2) return;
    const std::vector<uint8_t> title = title_payload(static_cast<uint16_t>(get16(f.payload, 0)));
    if (!title.empty()) s.send(HERE_IS_QUEST_ID, title);
  });
}

void DemoQuests::talk() {
  server_.send(SEND_NPC_INFO, DemoDialogue::npc_info_payload(ELDER_NAME, ELDER_PORTRAIT));
  // The quest id has to go out right before the text it marks, so each id and its text must stay
  // together as a pair.
  server_.send(NEXT_NPC_MESSAGE_IS_QUEST, quest_id_payload(WOLF_QUEST));
  server_.send(NPC_TEXT, coloured(WOLF_WORDS));
  // His second quest is his words too: a line on the server-popup channel would go into the log
  // under no one's name.
  server_.send(NEXT_NPC_MESSAGE_IS_QUEST, quest_id_payload(BUCKET_QUEST));
  server_.send(NPC_TEXT, coloured(BUCKET_WORDS));
  server_.send(NPC_OPTIONS_LIST, DemoDialogue::options_payload(ELDER_ID, elder_options()));
}

void DemoQuests::on_reply(uint16_t response) {
  switch (response) {
    case ELDER_ASK:
      server_.send(NPC_TEXT, coloured("The wolf, the wolf! And my bucket, if you have the time."));
      server_.send(NPC_OPTIONS_LIST, DemoDialogue::options_payload(ELDER_ID, elder_options()));
      break;
    case ELDER_DONE:
      // Choosing this again sends the finish for quest 12 again, since nothing records that it is
      // done.
      server_.send(QUEST_FINISHED, quest_id_payload(WOLF_QUEST));
      server_.send(NPC_TEXT, coloured("The well is quiet again. Thank you, friend."));
      server_.send(NPC_OPTIONS_LIST, DemoDialogue::options_payload(ELDER_ID, elder_options()));
      break;
    // The farewell lands here too and gets no frame from this class.
    default:
      break;
  }
}

}  // namespace test_server

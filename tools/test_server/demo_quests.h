// The demo world's quest giver: an elder (an NPC) who stands by the well of the square. A touch
// of him, or "#demo quest", makes him talk: SEND_NPC_INFO, NEXT_NPC_MESSAGE_IS_QUEST 12 before
// his NPC_TEXT about the wolf, then NEXT_NPC_MESSAGE_IS_QUEST 13 before his NPC_TEXT about his
// bucket, and his NPC_OPTIONS_LIST. Two quests are thus new at once, so the client asks their
// titles one after the other; ASK_QUEST_TITLE is answered with HERE_IS_QUEST_ID ("The Wolf at the Well" for 12, "The Elder's Bucket" for 13; other ids get
// no answer). His "It is done" brings QUEST_FINISHED 12 and his thanks.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread; nothing changes after construction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_server/demo_dialogue.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoQuests {
 public:
  static constexpr int16_t ELDER_ID = 32;
  static constexpr const char* ELDER_NAME = "Elder";
  static constexpr uint8_t ELDER_PORTRAIT = 3;
  // Where he stands, in cells from your start: just south of the well.
  static constexpr int ELDER_DX = -2, ELDER_DY = 3;
  static constexpr uint16_t WOLF_QUEST = 12;
  static constexpr uint16_t BUCKET_QUEST = 13;
  static constexpr const char* WOLF_TITLE = "The Wolf at the Well";
  static constexpr const char* BUCKET_TITLE = "The Elder's Bucket";
  // What he says, without the colour byte in front.
  static constexpr const char* WOLF_WORDS =
      "A wolf drinks at our well every night. Drive it off and the square will thank you.";
  static constexpr const char* BUCKET_WORDS = "And if you pass the lake, my old bucket lies on its shore.";
  enum response : uint16_t { ELDER_ASK = 40, ELDER_DONE = 41, ELDER_FAREWELL = 42 };

  // Registers the elder with the world and the dialogue, ASK_QUEST_TITLE and "#demo quest".
  DemoQuests(DemoWorld& world, Server& server, DemoDialogue& dialogue, int start_x, int start_y);

  // The HERE_IS_QUEST_ID payload for a quest id; empty for a quest the world does not know.
  static std::vector<uint8_t> title_payload(uint16_t quest_id);

 private:
  void talk();
  void on_reply(uint16_t response);

  Server& server_;
};

}  // namespace test_server

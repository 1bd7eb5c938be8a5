// The demo world's talking NPCs: touching the guard, the banker or the astrologer (an NPC who
// stands north of the square, sent with the players at every log-in and resend) makes the NPC
// talk: SEND_NPC_INFO (name and portrait), NPC_TEXT and NPC_OPTIONS_LIST. The world answers
// NPC_REPLY as a game server does:
// - the guard's "Any news?" and "Who are you?" bring more text and his list again; his
//   "Tell me a story" opens the story book (demo_books.h), which the client asks for;
// - the banker's "Open storage" opens your storage (demo_storage.h) with its category list;
// - the astrologer's "My fortune?" sends a forecast as a server line: one quantity at three
//   horizons ("Make rare, 20 Minutes: 400, ...") the first time, a pair of quantities ("To hit:
//   4, To damage: -6") the next, and so on in turn. The client's Astrology window shows one
//   forecast at a time: each replaces the one before.
// "#demo talk <guard|banker|astrologer>" makes that NPC talk to you as a touch would.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread; the NPCs never change after construction, the forecasts told only there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoStorage;

class DemoDialogue {
 public:
  static constexpr int16_t ASTROLOGER_ID = 31;
  // Where the astrologer stands, in cells from your start.
  static constexpr int ASTROLOGER_DX = 1, ASTROLOGER_DY = 6;
  // The portraits of "textures/portraits1.dds" the NPCs show.
  static constexpr uint8_t GUARD_PORTRAIT = 1;
  static constexpr uint8_t BANKER_PORTRAIT = 5;
  static constexpr uint8_t ASTROLOGER_PORTRAIT = 10;
  // The response ids of the lists.
  enum response : uint16_t {
    GUARD_WHO = 1,
    GUARD_NEWS = 2,
    GUARD_FAREWELL = 3,
    GUARD_STORY = 4,
    BANKER_STORAGE = 10,
    BANKER_NOTHING = 11,
    ASTROLOGER_FORTUNE = 20,
    ASTROLOGER_GOODBYE = 21,
  };
  // The forecast lines of "My fortune?", without their colour byte: the first answer's, then
  // the second's.
  static constexpr const char* HORIZON_FORECAST = "Make rare, 20 Minutes: 400, 40 Minutes: -200, 60 Minutes: 800";
  static constexpr const char* PAIR_FORECAST = "To hit: 4, To damage: -6";

  // The SEND_NPC_INFO and NPC_OPTIONS_LIST payloads (tests build their own lists with these).
  static std::vector<uint8_t> npc_info_payload(const std::string& name, uint8_t portrait);
  struct Option {
    std::string text;
    uint16_t response_id;
  };
  static std::vector<uint8_t> options_payload(int16_t npc_id, const std::vector<Option>& options);

  // Registers the touches, the replies, the astrologer and "#demo talk"; storage may be null
  // (the banker then only talks).
  DemoDialogue(DemoWorld& world, Server& server, DemoStorage* storage, int start_x, int start_y);

  // Another feature's talking NPC: a touch of it runs touch, its NPC_REPLY runs reply with the
  // response id. Added before the server serves (the handlers read the list unlocked).
  using Touch = std::function<void()>;
  using Reply = std::function<void(uint16_t response)>;
  void add_talker(int16_t npc_id, Touch touch, Reply reply);

 private:
  struct Talker {
    int16_t id;
    Touch touch;
    Reply reply;
  };
  const Talker* talker_with_id(int id) const;

  void on_interact(const Frame& frame);
  void on_reply(const Frame& frame);
  // Sends an NPC's name, portrait, words and list; false for an actor that does not talk.
  bool talk(int16_t npc_id);

  DemoWorld& world_;
  Server& server_;
  DemoStorage* storage_;
  std::vector<Talker> talkers_;
  int fortunes_told_ = 0;  // on the server thread only
};

}  // namespace test_server

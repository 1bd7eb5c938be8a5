/*
 * Gives the square's NPCs their conversations from a fixed table, plus a list of talkers that
 * other features add. A touch reaches on_interact, which runs an added talker's touch or falls
 * back to talk, and talk sends the name, greeting and options from the table. The client's choice
 * comes back to on_reply, which again tries the added talkers first and otherwise answers by
 * response id. No conversation state is kept between messages: a reply carries the NPC and
 * response ids, and only the forecast count is remembered.
 */
#include "test_server/demo_dialogue.h"

#include <algorithm>
#include <cctype>

#include "test_server/demo_books.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_world_players.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using protocol::get16;
using protocol::get32;
using protocol::put16;

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t NPC_TEXT = 30;
constexpr uint8_t NPC_OPTIONS_LIST = 31;
constexpr uint8_t SEND_NPC_INFO = 33;
// From the client.
constexpr uint8_t NPC_REPLY = 29;
constexpr uint8_t INTERACT_WITH_ACTOR = 40;

constexpr size_t NPC_NAME_BYTES = 20;
constexpr uint8_t TEXT_COLOUR = 127 + 6;
constexpr uint8_t FORECAST_COLOUR = 127 + 2;

constexpr const char* GUARD_NAME = "Guard";
constexpr const char* ASTROLOGER_NAME = "Astrologer";

std::vector<uint8_t> npc_text(const std::string& text) {
  std::vector<uint8_t> payload = {TEXT_COLOUR};
  payload.insert(payload.end(), text.begin(), text.end());
  return payload;
}

struct Npc {
  int16_t id;
  const char* name;
  uint8_t portrait;
  const char* greeting;
  std::vector<DemoDialogue::Option> options;
};

// Built on first use and never changed, so the pointers that npc_with_id returns into it stay
// valid. A new entry here answers to a touch and to "#demo talk" with its name; its responses need
// cases in on_reply.
const std::vector<Npc>& npcs() {
  static const std::vector<Npc> list = {
      {DemoWorld::GUARD_ID, GUARD_NAME, DemoDialogue::GUARD_PORTRAIT,
       "Halt, traveller. The square is quiet today, and I mean to keep it so.",
       {{"Who are you?", DemoDialogue::GUARD_WHO},
        {"Any news?", DemoDialogue::GUARD_NEWS},
        {"Tell me a story", DemoDialogue::GUARD_STORY},
        {"Farewell.", DemoDialogue::GUARD_FAREWELL}}},
      {DemoStorage::BANKER_ID, DemoStorage::BANKER_NAME, DemoDialogue::BANKER_PORTRAIT,
       "Welcome to the bank. Your goods are safe with me.",
       {{"Open storage", DemoDialogue::BANKER_STORAGE}, {"Nothing, thanks.", DemoDialogue::BANKER_NOTHING}}},
      {DemoDialogue::ASTROLOGER_ID, ASTROLOGER_NAME, DemoDialogue::ASTROLOGER_PORTRAIT,
       "The stars turn, and I read them. Shall I read them for you?",
       {{"My fortune?", DemoDialogue::ASTROLOGER_FORTUNE}, {"Goodbye.", DemoDialogue::ASTROLOGER_GOODBYE}}},
  };
  return list;
}

const Npc* npc_with_id(int id) {
  for (const Npc& n : npcs())
    if (n.id == id) return &n;
  return nullptr;
}

}  // namespace

std::vector<uint8_t> DemoDialogue::npc_info_payload(const std::string& name, uint8_t portrait) {
  // The field is zero-filled first, so "Guard" takes 5 bytes and 15 zeros, with the portrait at
  // byte 20; a name over 20 bytes is cut so that it cannot run into the portrait.
  std::vector<uint8_t> payload(NPC_NAME_BYTES + 1, 0);
  std::copy_n(name.begin(), std::min(name.size(), NPC_NAME_BYTES), payload.begin());
  payload[NPC_NAME_BYTES] = portrait;
  return payload;
}

std::vector<uint8_t> DemoDialogue::options_payload(int16_t npc_id, const std::vector<Option>& options) {
  std::vector<uint8_t> payload;
  for (const Option& o : options) {
    // The length counts the closing zero: "Any news?" has 9 characters, so 10 is written, and the
    // whole record takes 16 bytes with its two ids.
    put16(payload, static_cast<int>(o.text.size()) + 1);
    payload.insert(payload.end(), o.text.begin(), o.text.end());
    payload.push_back(0);
    put16(payload, o.response_id);
    put16(payload, npc_id);
  }
  return payload;
}

// The handlers and the demo word capture this, so the object must stay alive as long as the server
// can call them.
DemoDialogue::DemoDialogue(DemoWorld& world, Server& server, DemoStorage* storage, int start_x, int start_y)
    : world_(world), server_(server), storage_(storage) {
  EquippedPlayer astrologer;
  astrologer.id = ASTROLOGER_ID;
  astrologer.x = start_x + ASTROLOGER_DX;
  astrologer.y = start_y + ASTROLOGER_DY;
  astrologer.heading = 180;
  astrologer.kind = protocol::KIND_NPC;
  astrologer.name = ASTROLOGER_NAME;
  world_.add_player(astrologer);
  world_.add_demo_word("talk", "the guard, the banker or the astrologer (the word after \"talk\") talks to you",
                       [this](Server& s, const std::string& argument) {
                         std::string who = argument;
                         // Both sides are lower-cased, so "Guard" and "GUARD" match; the unsigned
                         // char keeps std::tolower defined for bytes above 127. The whole argument
                         // is compared, so an empty one ends in the refusal.
                         std::transform(who.begin(), who.end(), who.begin(),
                                        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                         for (const Npc& n : npcs()) {
                           std::string name = n.name;
                           std::transform(name.begin(), name.end(), name.begin(),
                                          [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                           if (who == name) {
                             talk(n.id);
                             return;
                           }
                         }
                         s.send(RAW_TEXT, refusal_line("Talk to whom? The guard, the banker or the astrologer."));
                       });
  server_.on(INTERACT_WITH_ACTOR, [this](Server&, const Frame& f) { on_interact(f); });
  server_.on(NPC_REPLY, [this](Server&, const Frame& f) { on_reply(f); });
}

bool DemoDialogue::talk(int16_t npc_id) {
  const Npc* npc = npc_with_id(npc_id);
  if (!npc) return false;
  server_.send(SEND_NPC_INFO, npc_info_payload(npc->name, npc->portrait));
  server_.send(NPC_TEXT, npc_text(npc->greeting));
  server_.send(NPC_OPTIONS_LIST, options_payload(npc->id, npc->options));
  return true;
}

void DemoDialogue::add_talker(int16_t npc_id, Touch touch, Reply reply) {
  talkers_.push_back(Talker{npc_id, std::move(touch), std::move(reply)});
}

// The first match wins, so a second talker added under the same id is never run.
const DemoDialogue::Talker* DemoDialogue::talker_with_id(int id) const {
  for (const Talker& t : talkers_)
    if (t.id == id) return &t;
  return nullptr;
}

void DemoDialogue::on_interact(const Frame& frame) {
  if (frame.payload.size() < 4) return;
  const int16_t id = static_cast<int16_t>(get32(frame.payload, 0));
  // An added talker takes precedence over a table entry with the same id. For an actor in neither
  // list talk returns false and nothing is sent.
  if (const Talker* t = talker_with_id(id))
    t->touch();
  else
    talk(id);
}

void DemoDialogue::on_reply(const Frame& frame) {
  if (frame.payload.size() < 4) return;
  const int npc_id = get16(frame.payload, 0);
  const int response = get16(frame.payload, 2);
  if (const Talker* t = talker_with_id(npc_id)) {
    t->reply(static_cast<uint16_t>(response));
    return;
  }
  const Npc* npc = npc_with_id(npc_id);
  if (!npc) return;
  // The choice goes by response id alone, so the ids must stay distinct across all NPCs. Cases
  // that send the options again let the player go on asking.
  switch (response) {
    case GUARD_WHO:
      server_.send(NPC_TEXT, npc_text("I keep the peace of this square, and I have kept it for twenty years."));
      server_.send(NPC_OPTIONS_LIST, options_payload(npc->id, npc->options));
      break;
    case GUARD_NEWS:
      server_.send(NPC_TEXT, npc_text("A wolf prowls south of the square. Keep your sword at hand, and "
                                      "visit the astrologer north of here if you wish to know your luck."));
      server_.send(NPC_OPTIONS_LIST, options_payload(npc->id, npc->options));
      break;
    case GUARD_STORY:
      server_.send(NPC_TEXT, npc_text("Sit, then, and read how the long night went."));
      server_.send(OPEN_BOOK, open_story_payload());
      break;
    case BANKER_STORAGE:
      if (storage_) storage_->open_for_banker();
      break;
    case ASTROLOGER_FORTUNE:
      // The count before the increment picks the line: 0 gives the horizons, 1 the pair, 2 the
      // horizons again. It is not reset at log-out.
      server_.send(RAW_TEXT, server_line(FORECAST_COLOUR, fortunes_told_++ % 2 ? PAIR_FORECAST : HORIZON_FORECAST));
      server_.send(NPC_TEXT, npc_text("There: your fortune, as the stars tell it. Ask again, and they tell more."));
      server_.send(NPC_OPTIONS_LIST, options_payload(npc->id, npc->options));
      break;
    // The farewells (3, 11 and 21) and unknown ids end here with nothing sent.
    default:
      break;
  }
}

}  // namespace test_server

/*
 * Runs one research as a small state machine: a log-in or the demo word sets it going with no
 * steps counted, ticks count changes of cell, and the last step ends it and announces the result.
 * The flag, the step count and the last cell are shared between the handlers and the ticking
 * thread. Messages about the research are sent with the lock held, so their order matches the
 * order of the state changes.
 */
#include "test_server/demo_knowledge.h"

#include <cstdio>
#include <cstring>

#include "demo_topics.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_stats.h"

namespace test_server {

namespace {

constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ASK_OWN_POSITION = 15;
constexpr uint8_t QUERY_KNOWLEDGE_ENTRY = 41;
constexpr uint8_t SEND_PARTIAL_STATS = 49;
constexpr uint8_t GET_KNOWLEDGE_LIST = 55;
constexpr uint8_t GET_NEW_KNOWLEDGE = 56;
constexpr uint8_t GET_KNOWLEDGE_TEXT = 57;
// The stat ids of the research: the topic (1024 and above: none), the points done and all.
constexpr uint8_t STAT_RESEARCHING = 47;
constexpr uint8_t STAT_RESEARCH_COMPLETED = 65;
constexpr uint8_t STAT_RESEARCH_TOTAL = 66;
constexpr int NO_RESEARCH = 1024;
constexpr uint8_t INFO_COLOUR = 127 + 2;
constexpr const char* PLACE = "Demo Valley";

}  // namespace

// Adding 7 rounds up to whole bytes: 40 topics take 5 bytes, 41 would take 6. Bits fill from the
// lowest, so topic 10 is bit 2 of byte 1.
std::vector<uint8_t> known_topics_bits() {
  std::vector<uint8_t> bits((demo_knowledge::TOPIC_COUNT + 7) / 8, 0);
  for (int id = 0; id < demo_knowledge::TOPIC_COUNT; ++id)
    if (demo_knowledge::known_at_log_in(id)) bits[id / 8] |= static_cast<uint8_t>(1 << (id % 8));
  return bits;
}

// The figures are constants, so the reply stays the same however many cells have been walked.
std::string research_reply_text() {
  return std::string("You are researching ") + demo_knowledge::TOPICS[demo_knowledge::RESEARCHING] +
         ". Research points left: " + std::to_string(demo_knowledge::RESEARCH_LEFT) + "/" +
         std::to_string(demo_knowledge::RESEARCH_TOTAL) + ".";
}

// The handlers capture this object, so it must outlive their use by the world and the server. The
// ticker starts last, once everything is registered; without it the research advances only when
// the caller calls tick().
DemoKnowledge::DemoKnowledge(DemoWorld& world, Server& server, bool own_thread) : world_(world), server_(server) {
  world_.add_arrival([this](Server& s) { arrive(s); });
  world_.add_server_command("research", [this](Server& s, const std::string&) { answer_research(s); });
  world_.add_demo_word("knowledge", "your research starts again: the knowledge bar, #research and the Knowledge tab; "
                                    "a dozen cells of walking finish it",
                       [this](Server& s, const std::string&) { restart(s); });
  server_.on(QUERY_KNOWLEDGE_ENTRY, [](Server& s, const Frame& f) {
    if (f.payload.size() < 2) return;
    // Low byte first: 1, 2 is topic 513. Built from unsigned bytes, the id cannot be negative, so
    // the upper bound alone guards the table lookup.
    const int id = f.payload[0] | f.payload[1] << 8;
    const std::string name = id < demo_knowledge::TOPIC_COUNT ? demo_knowledge::TOPICS[id] : "An unknown topic";
    char text[256];
    // snprintf cuts the text to 255 characters and terminates it, so strlen stays inside the
    // buffer. The terminator itself is not sent.
    snprintf(text, sizeof(text), demo_knowledge::DESCRIPTION_FORMAT, name.c_str());
    s.send(GET_KNOWLEDGE_TEXT, std::vector<uint8_t>(text, text + strlen(text)));
  });
  server_.on(ASK_OWN_POSITION, [this](Server& s, const Frame&) {
    int x = 0, y = 0;
    world_.your_cell(&x, &y);
    s.send(RAW_TEXT, server_line(INFO_COLOUR, std::string("You are in ") + PLACE + " [" + std::to_string(x) + "," +
                                                  std::to_string(y) + "]"));
  });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoKnowledge::arrive(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  researching_ = true;
  steps_ = 0;
  // The arrival cell is the starting point, so merely appearing there does not count as a step.
  world_.your_cell(&last_x_, &last_y_);
  server.send(GET_KNOWLEDGE_LIST, known_topics_bits());
}

void DemoKnowledge::restart(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  researching_ = true;
  steps_ = 0;
  // With 40 of 100 points left, 60 are reported as done.
  const int done = demo_knowledge::RESEARCH_TOTAL - demo_knowledge::RESEARCH_LEFT;
  server.send(SEND_PARTIAL_STATS, single_stats({{STAT_RESEARCHING, demo_knowledge::RESEARCHING},
                                                {STAT_RESEARCH_COMPLETED, done},
                                                {STAT_RESEARCH_TOTAL, demo_knowledge::RESEARCH_TOTAL}}));
  server.send(RAW_TEXT, notice_line(std::string("You take up ") + demo_knowledge::TOPICS[demo_knowledge::RESEARCHING] +
                                    " again; walk a little to finish it."));
}

void DemoKnowledge::answer_research(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  if (researching_)
    server.send(RAW_TEXT, server_line(INFO_COLOUR, research_reply_text()));
  else
    server.send(RAW_TEXT, server_line(INFO_COLOUR, "You are not researching anything."));
}

void DemoKnowledge::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in() || !researching_) return;
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  // A tick compares only where you stand now with the last look, so it adds one step at most: two
  // cells crossed between looks count once, and a step out and back not at all.
  if (x == last_x_ && y == last_y_) return;
  last_x_ = x, last_y_ = y;
  if (++steps_ < demo_knowledge::STEPS_TO_FINISH) return;
  // Clearing the flag makes later ticks return early, so the topic is announced once for each
  // research.
  researching_ = false;
  // The topic id is two bytes, low byte first; the fixed 0 as high byte holds only for ids below
  // 256.
  server_.send(GET_NEW_KNOWLEDGE, {static_cast<uint8_t>(demo_knowledge::RESEARCHING), 0});
  server_.send(SEND_PARTIAL_STATS, single_stats({{STAT_RESEARCHING, NO_RESEARCH}, {STAT_RESEARCH_COMPLETED, 0},
                                                 {STAT_RESEARCH_TOTAL, 0}}));
  server_.send(RAW_TEXT, notice_line(std::string("You have learned ") +
                                     demo_knowledge::TOPICS[demo_knowledge::RESEARCHING] + "."));
}

}  // namespace test_server

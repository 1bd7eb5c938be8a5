// The demo world's knowledge and research: at each log-in the world tells which of the 40
// topics you know (GET_KNOWLEDGE_LIST), while the statistics block says you research one. The
// "#research" the client sends is answered with "You are researching <topic>. Research
// points left: 40/100."; QUERY_KNOWLEDGE_ENTRY gets the topic's description
// (GET_KNOWLEDGE_TEXT). After a dozen cells of walking the research ends: GET_NEW_KNOWLEDGE of
// the topic, then the statistics of no research. The position (ASK_OWN_POSITION) is answered
// with "You are in Demo Valley [x,y]". "#demo knowledge" starts the research again.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread, tick() on the feature's own thread (or the caller's, without it); all
// take the feature's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// The GET_KNOWLEDGE_LIST payload of the topics known at log-in: one bit per id.
std::vector<uint8_t> known_topics_bits();
// The server line that answers "#research" while the research is under way.
std::string research_reply_text();

class DemoKnowledge {
 public:
  // How often the feature's own thread looks where you stand.
  static constexpr int TICK_MS = 100;

  DemoKnowledge(DemoWorld& world, Server& server, bool own_thread = true);
  DemoKnowledge(const DemoKnowledge&) = delete;
  DemoKnowledge& operator=(const DemoKnowledge&) = delete;

  // Counts the cells you moved since the last look; ends the research once enough were walked.
  void tick();

 private:
  void arrive(Server& server);
  void restart(Server& server);
  void answer_research(Server& server);

  DemoWorld& world_;
  Server& server_;

  // Guarded by lock_.
  std::mutex lock_;
  bool researching_ = false;
  int steps_ = 0;
  int last_x_ = -1, last_y_ = -1;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server

/*
 * Runs two timed effects on the client. A "#demo" word sends its first frame at once and notes
 * when the next is due; tick() compares those times with the clock and sends what remains. The
 * words and tick() work on the same due times and take lock_ before touching them.
 */
#include "test_server/demo_glows.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_stats.h"

namespace test_server {

namespace {
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t SEND_PARTIAL_STATS = 49;
}  // namespace

DemoGlows::DemoGlows(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("levelup", "each of your thirteen skills reaches a new level and glows, one a second",
                       [this](Server& s, const std::string&) { level_up(s); });
  world_.add_demo_word("harvest", "you harvest for ten seconds (a shimmer on your hand with \"use_harvesting_eye_candy\")",
                       [this](Server& s, const std::string&) { harvest(s); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoGlows::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    // The array's size as index means that no level waits, so a row cut short by a log-out does
    // not go on at the next log-in once a tick has seen it.
    level_next_ = std::size(LEVEL_STATS);
    harvesting_ = false;
    return;
  }
  const auto now = clock_();
  while (level_next_ < std::size(LEVEL_STATS) && now >= level_due_) {
    server_.send(SEND_PARTIAL_STATS, single_stats({{LEVEL_STATS[level_next_], NEW_LEVEL}}));
    ++level_next_;
    // Counting on from the due time, not from now, keeps the row in step: with a level due at 1 s,
    // a tick at 3.2 s sends three and leaves the next for 4 s.
    level_due_ += LEVEL_INTERVAL;
  }
  if (harvesting_ && now >= harvest_end_) {
    harvesting_ = false;
    server_.send(RAW_TEXT, notice_line(HARVEST_STOP_LINE));
  }
}

void DemoGlows::level_up(Server& server) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The clock is read before the send: once the client has the frame, time may move on.
    level_due_ = clock_() + LEVEL_INTERVAL;
    level_next_ = 1;
    // The first level goes at once; a second "#demo levelup" starts the row again.
    server.send(SEND_PARTIAL_STATS, single_stats({{LEVEL_STATS[0], NEW_LEVEL}}));
  }
  server.send(RAW_TEXT, notice_line("Your thirteen skills rise a level, one a second."));
}

void DemoGlows::harvest(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  harvest_end_ = clock_() + HARVEST_LASTS;
  harvesting_ = true;
  server.send(RAW_TEXT, notice_line(HARVEST_START_LINE));
}

}  // namespace test_server

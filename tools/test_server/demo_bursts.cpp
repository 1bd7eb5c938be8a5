/*
 * Sends two rows of special-effect codes at a fixed pace. A demo word calls begin(), which sends
 * the row's first code and sets the time of the second; tick() sends the rest as they fall due.
 * The two rows run independently but share one lock.
 */
#include "test_server/demo_bursts.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_magic.h"

namespace test_server {

namespace {
constexpr uint8_t RAW_TEXT = 0;
}  // namespace

DemoBursts::DemoBursts(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("gather", "the harvesting bursts of codes 13 to 21 on you, one a second",
                       [this](Server& s, const std::string&) {
                         begin(s, harvest_, "Nine harvesting events burst around you, one a second.");
                       });
  world_.add_demo_word("mines", "the guard sets off the mines of codes 61 to 70, one every 1.5 seconds",
                       [this](Server& s, const std::string&) {
                         begin(s, mines_, "The guard sets off ten mines, one every second and a half.");
                       });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoBursts::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    harvest_.next = mines_.next = -1;
    return;
  }
  const auto now = clock_();
  send_due(harvest_, now);
  send_due(mines_, now);
}

void DemoBursts::send_due(Row& row, std::chrono::steady_clock::time_point now) {
  // A loop, so a late tick catches up: with codes due at 1, 2 and 3 seconds, a tick at 3.2 sends
  // all three.
  while (row.next >= 0 && now >= row.due) {
    server_.send(SEND_SPECIAL_EFFECT, special_effect_payload(static_cast<uint8_t>(row.next), row.actor_id));
    row.next = row.next < row.last ? row.next + 1 : -1;
    // Counts from the last due time, not from now, so late ticks do not stretch the pace.
    row.due += row.interval;
  }
}

void DemoBursts::begin(Server& server, Row& row, const char* notice) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The clock is read before the send: once the client has the frame, time may move on.
    row.due = clock_() + row.interval;
    row.next = row.first + 1;
    // Sent under the lock so that tick() cannot send the second code before the first.
    server.send(SEND_SPECIAL_EFFECT, special_effect_payload(row.first, row.actor_id));
  }
  server.send(RAW_TEXT, notice_line(notice));
}

}  // namespace test_server

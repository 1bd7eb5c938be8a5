#include "test_server/demo_time.h"

#include <cstdio>
#include <cstdlib>

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t NEW_MINUTE = 5;

constexpr int MINUTES_A_DAY = 360;

// The whole argument as a minute of the day; -1 for anything else.
int minute_of(const std::string& argument) {
  if (argument.empty() || argument.size() > 3) return -1;
  for (char c : argument)
    if (c < '0' || c > '9') return -1;
  const int minute = std::atoi(argument.c_str());
  return minute < MINUTES_A_DAY ? minute : -1;
}

}  // namespace

DemoTime::DemoTime(DemoWorld& world, Server& server, bool own_thread) : world_(world), server_(server) {
  world_.add_demo_word("time", "<minute 0-359> sets the time of day: 120 is noon, 300 deep night",
                       [this](Server& s, const std::string& argument) { set_time(s, argument); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoTime::send_minute(Server& server, int minute) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(minute & 0xFF), static_cast<uint8_t>(minute >> 8)};
  server.send(NEW_MINUTE, payload);
}

void DemoTime::tick() {
  // The world is asked under the feature's lock, so that a minute set meanwhile is never
  // followed by the minute read before it.
  std::lock_guard<std::mutex> guard(lock_);
  const bool logged_in = world_.logged_in();
  const int minute = world_.calendar().minute;
  if (!logged_in) {
    last_minute_ = -1;
    return;
  }
  // The log-in sent its own minute.
  if (last_minute_ < 0) last_minute_ = minute;
  if (minute == last_minute_) return;
  last_minute_ = minute;
  send_minute(server_, minute);
}

void DemoTime::set_time(Server& server, const std::string& argument) {
  const int minute = minute_of(argument);
  if (minute < 0) {
    server.send(RAW_TEXT, refusal_line("#demo time takes a minute of the day from 0 to 359, such as "
                                       "#demo time 300 for the night."));
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    world_.set_game_minute(minute);
    last_minute_ = minute;
    send_minute(server, minute);
  }
  char text[64];
  snprintf(text, sizeof(text), "The demo world's clock now stands at %02d:%02d.", minute / 60, minute % 60);
  server.send(RAW_TEXT, notice_line(text));
}

}  // namespace test_server

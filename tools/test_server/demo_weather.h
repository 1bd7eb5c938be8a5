// The demo world's weather, as a game server sends it: a shower of rain (START_RAIN, a
// THUNDER in the middle of it, STOP_RAIN) a minute after each log-in, and the words
// "#demo rain", "#demo snow" (the map-wide weather starts at full strength over five
// seconds), "#demo thunder" (a strike near the player; the demo map's weather word is rain,
// so the client flashes) and "#demo clear" (whatever falls stops over two seconds).
//
// Written from the protocol's tables (START_RAIN, STOP_RAIN, THUNDER), never from the
// client's code. Threads: tick() runs on the feature's own thread (or the caller's, without
// it); the words run on the server thread; both take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// Message types, from the protocol's tables.
constexpr uint8_t START_RAIN = 15;
constexpr uint8_t STOP_RAIN = 16;
constexpr uint8_t THUNDER = 17;
// The weather kinds the payloads name.
constexpr uint8_t WEATHER_RAIN = 1;
constexpr uint8_t WEATHER_SNOW = 2;

// The payloads: START_RAIN (seconds to full strength, intensity 0-255, kind), STOP_RAIN
// (seconds to stop, kind) and THUNDER (one byte the client does not read).
std::vector<uint8_t> start_rain_payload(uint8_t seconds, uint8_t intensity, uint8_t kind);
std::vector<uint8_t> stop_rain_payload(uint8_t seconds, uint8_t kind);
std::vector<uint8_t> thunder_payload();

class DemoWeather {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How often the feature's own thread looks at the clock.
  static constexpr int TICK_MS = 200;
  // The shower after each log-in: when it starts, when it thunders and when it stops.
  static constexpr std::chrono::seconds SHOWER_START{60};
  static constexpr std::chrono::seconds SHOWER_THUNDER{80};
  static constexpr std::chrono::seconds SHOWER_END{120};
  // Seconds the words' weather takes to come and to go.
  static constexpr uint8_t WORD_FADE_IN_SECONDS = 5;
  static constexpr uint8_t WORD_FADE_OUT_SECONDS = 2;

  // Registers the weather words with the world. With own_thread the feature ticks by itself;
  // without, the caller calls tick() (tests with a clock of their own).
  DemoWeather(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoWeather(const DemoWeather&) = delete;
  DemoWeather& operator=(const DemoWeather&) = delete;

  // Sends the shower's messages that fell due since the log-in; nothing while nobody is
  // logged in.
  void tick();

 private:
  void start(Server& server, uint8_t kind, const char* text);
  void clear(Server& server);
  void thunder(Server& server);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_.
  std::mutex lock_;
  bool seen_login_ = false;
  std::chrono::steady_clock::time_point login_at_;
  int shower_step_ = 0;  // 0 before the shower, 1 raining, 2 thundered, 3 over
  uint8_t falling_ = 0;  // the kind the client was last told falls; 0 for none
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server

#include "test_server/demo_weather.h"

namespace test_server {

namespace {

constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t FULL_INTENSITY = 255;
// The shower after log-in comes in over ten seconds and goes again over twenty.
constexpr uint8_t SHOWER_FADE_IN_SECONDS = 10;
constexpr uint8_t SHOWER_FADE_OUT_SECONDS = 20;
constexpr uint8_t SHOWER_INTENSITY = 200;

}  // namespace

std::vector<uint8_t> start_rain_payload(uint8_t seconds, uint8_t intensity, uint8_t kind) {
  return {seconds, intensity, kind};
}
std::vector<uint8_t> stop_rain_payload(uint8_t seconds, uint8_t kind) { return {seconds, kind}; }
std::vector<uint8_t> thunder_payload() { return {0}; }

DemoWeather::DemoWeather(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("rain", "lets rain fall on the map",
                       [this](Server& s, const std::string&) { start(s, WEATHER_RAIN, "Rain begins to fall."); });
  world_.add_demo_word("snow", "lets snow fall on the map",
                       [this](Server& s, const std::string&) { start(s, WEATHER_SNOW, "Snow begins to fall."); });
  world_.add_demo_word("thunder", "a lightning strike near you, and its thunder",
                       [this](Server& s, const std::string&) { thunder(s); });
  world_.add_demo_word("clear", "stops the rain or snow", [this](Server& s, const std::string&) { clear(s); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoWeather::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    seen_login_ = false;
    shower_step_ = 0;
    falling_ = 0;
    return;
  }
  const auto now = clock_();
  if (!seen_login_) {
    seen_login_ = true;
    login_at_ = now;
  }
  const auto since = now - login_at_;
  if (shower_step_ == 0 && since >= SHOWER_START) {
    shower_step_ = 1;
    falling_ = WEATHER_RAIN;
    server_.send(START_RAIN, start_rain_payload(SHOWER_FADE_IN_SECONDS, SHOWER_INTENSITY, WEATHER_RAIN));
  }
  if (shower_step_ == 1 && since >= SHOWER_THUNDER) {
    shower_step_ = 2;
    server_.send(THUNDER, thunder_payload());
  }
  if (shower_step_ == 2 && since >= SHOWER_END) {
    shower_step_ = 3;
    // A word may have changed what falls meanwhile; the shower ends only its own rain.
    if (falling_ == WEATHER_RAIN) {
      server_.send(STOP_RAIN, stop_rain_payload(SHOWER_FADE_OUT_SECONDS, WEATHER_RAIN));
      falling_ = 0;
    }
  }
}

void DemoWeather::start(Server& server, uint8_t kind, const char* text) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The map-wide weather is one area: the kind that fell before is replaced.
    falling_ = kind;
    server.send(START_RAIN, start_rain_payload(WORD_FADE_IN_SECONDS, FULL_INTENSITY, kind));
  }
  server.send(RAW_TEXT, notice_line(text));
}

void DemoWeather::clear(Server& server) {
  uint8_t kind = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    kind = falling_ ? falling_ : WEATHER_RAIN;
    falling_ = 0;
    // STOP_RAIN names the kind that fades, so snow fades as snow and does not turn to rain.
    server.send(STOP_RAIN, stop_rain_payload(WORD_FADE_OUT_SECONDS, kind));
  }
  server.send(RAW_TEXT, notice_line("The sky clears."));
}

void DemoWeather::thunder(Server& server) {
  server.send(THUNDER, thunder_payload());
  server.send(RAW_TEXT, notice_line("Lightning strikes nearby."));
}

}  // namespace test_server

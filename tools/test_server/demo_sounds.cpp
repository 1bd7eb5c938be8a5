/*
 * Parses the word's argument into a 16-bit number, looks up the guard's cell and sends both as one
 * PLAY_SOUND frame, or answers with a refusal line and no sound when the argument does not parse.
 */
#include "test_server/demo_sounds.h"

#include <cerrno>
#include <cstdlib>

#include "test_server/demo_commands.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t PLAY_SOUND = 14;

// The cast to unsigned keeps the bit pattern, so -2 becomes 0xFFFE and goes out as FE FF.
void put_i16(std::vector<uint8_t>& out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(bits & 0xFF));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

// A whole number of 16 bits, alone on the line; false for anything else.
bool parse_sound_number(const std::string& text, int16_t* number) {
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  // strtol gives 0 without an error for blank text, which would pass as sound 0.
  if (!*start) return false;
  char* end = nullptr;
  errno = 0;
  const long value = strtol(start, &end, 10);
  while (*end == ' ') ++end;
  // errno catches a value too large for long, *end catches text after the number, as in "5x".
  if (errno || *end || value < INT16_MIN || value > INT16_MAX) return false;
  *number = static_cast<int16_t>(value);
  return true;
}

}  // namespace

std::vector<uint8_t> play_sound_payload(int16_t number, int16_t x, int16_t y) {
  std::vector<uint8_t> payload;
  put_i16(payload, number);
  put_i16(payload, x);
  put_i16(payload, y);
  return payload;
}

DemoSounds::DemoSounds(DemoWorld& world) : world_(world) {
  world_.add_demo_word("sound", "plays server sound N (0-9) at the guard: heard only near him",
                       [this](Server& s, const std::string& argument) { play(s, argument); });
}

void DemoSounds::play(Server& server, const std::string& argument) {
  int16_t number = 0;
  if (!parse_sound_number(argument, &number)) {
    server.send(RAW_TEXT, refusal_line("Say which sound: #demo sound 0-9"));
    return;
  }
  int x = 0;
  int y = 0;
  world_.guard_cell(&x, &y);
  server.send(PLAY_SOUND, play_sound_payload(number, static_cast<int16_t>(x), static_cast<int16_t>(y)));
}

}  // namespace test_server

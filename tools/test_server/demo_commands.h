// The demo world's answers to what a new player types first: "#help" (the server's commands
// and its "#demo" words), the game time and date the client asks for when the player types
// "#time" and "#date", and a line for every other "#" word it does not know. Every answer is
// a server line (channel 3) in the server's own formats, so the client's handling of them
// shows: the "Game Time" line sets its game second, the "Game Date" line becomes its
// "Today is the ..." line.
//
// Written from the protocol's tables. Plain functions over values; no thread of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace test_server {

// A word the player types after "#demo" to reach a feature of the demo world, and what
// "#help" says of it.
struct DemoWord {
  std::string word;
  std::string description;
};

// The demo world's calendar: 360 game minutes a day, 30 days a month, 12 months a year; one
// game second passes each real second.
struct GameCalendar {
  int minute = 0;  // of the day, 0..359
  int second = 0;  // 0..59
  int day = 1;     // 1..30
  int month = 1;   // 1..12
  int year = 0;
};

// Where the calendar stands `elapsed` after it stood at `start` (whose second is taken as 0).
GameCalendar calendar_after(const GameCalendar& start, std::chrono::steady_clock::duration elapsed);

// The RAW_TEXT payloads (channel byte, colour byte, text) of the answers to ASK_GAME_TIME
// ("Game Time: hh:mm:ss", the game second at byte 18 of the text) and ASK_GAME_DATE
// ("Game Date: d-m-yyyy").
std::vector<uint8_t> game_time_line(const GameCalendar& now);
std::vector<uint8_t> game_date_line(const GameCalendar& now);

// Server lines (RAW_TEXT payloads on the server channel) for the demo world's features: a
// notice, and a refusal of what the player typed.
std::vector<uint8_t> notice_line(const std::string& text);
std::vector<uint8_t> refusal_line(const std::string& text);

// The server line, sent at log-in, that tells the client this server answers "#help" itself:
// from then on the client sends the typed "#help" on instead of opening its own help window.
std::vector<uint8_t> help_request_line();

// What happens to a typed line that starts with "#".
struct CommandAnswer {
  std::vector<std::vector<uint8_t>> lines;  // RAW_TEXT payloads to send, in order
  // For "#demo <word>" with a registered word: the word and the rest of the line; the caller
  // runs the feature. Empty otherwise.
  std::string demo_word;
  std::string demo_argument;
};

// The answer to one typed "#..." line: "#help" lists the commands and `words`; "#demo" with a
// registered word hands it back to run, any other "#demo" lists the words; the commands the
// client sends by itself ("#il", "#glow", "#save", "#research") are taken without a word;
// anything else gets a line saying the demo world does not know it.
CommandAnswer answer_command(const std::string& line, const std::vector<DemoWord>& words);

}  // namespace test_server

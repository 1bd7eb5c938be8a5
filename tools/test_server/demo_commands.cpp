#include "test_server/demo_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace test_server {

namespace {

// Server lines go on channel 3; colour byte 127 + index.
constexpr uint8_t CHAT_SERVER = 3;
constexpr uint8_t NOTICE_COLOUR = 127 + 3;  // the colour the client's server-line parser looks for
constexpr uint8_t REFUSAL_COLOUR = 127 + 0;
constexpr uint8_t WORD_COLOUR = 127 + 4;

constexpr int MINUTES_A_DAY = 360;
constexpr int DAYS_A_MONTH = 30;
constexpr int MONTHS_A_YEAR = 12;
// A typed word quoted back is cut to this many characters.
constexpr size_t LONGEST_QUOTED_WORD = 30;

// Text commands the client sends on its own (after log-in, for its glow probe, its periodic
// save, its research state): a server that knows them answers in its own way, the demo world
// takes them silently rather than tell the player of commands they never typed.
const char* const CLIENT_COMMANDS[] = {"#il", "#glow", "#save", "#research"};

std::vector<uint8_t> server_line(uint8_t colour, const std::string& text) {
  std::vector<uint8_t> line = {CHAT_SERVER, colour};
  line.insert(line.end(), text.begin(), text.end());
  return line;
}

// The text from `from` on without its leading blanks; "" when nothing else follows.
std::string after_blanks(const std::string& text, size_t from) {
  const size_t start = from >= text.size() ? std::string::npos : text.find_first_not_of(' ', from);
  return start == std::string::npos ? "" : text.substr(start);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What the player typed, fit to be shown back: printable ASCII, cut short.
std::string quoted(const std::string& word) {
  std::string out;
  for (unsigned char c : word)
    if (c >= 32 && c < 127 && out.size() < LONGEST_QUOTED_WORD) out.push_back(static_cast<char>(c));
  return out;
}

void list_words(CommandAnswer& answer, const std::vector<DemoWord>& words) {
  if (words.empty()) {
    answer.lines.push_back(server_line(NOTICE_COLOUR, "The demo world has no #demo words yet."));
    return;
  }
  answer.lines.push_back(server_line(NOTICE_COLOUR, "#demo <word> shows a feature of the demo world:"));
  for (const DemoWord& w : words)
    answer.lines.push_back(server_line(WORD_COLOUR, "  #demo " + w.word + " - " + w.description));
}

}  // namespace

GameCalendar calendar_after(const GameCalendar& start, std::chrono::steady_clock::duration elapsed) {
  const int64_t seconds = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  const int64_t minutes = start.minute + seconds / 60;
  const int64_t days = (start.day - 1) + minutes / MINUTES_A_DAY;
  const int64_t months = (start.month - 1) + days / DAYS_A_MONTH;
  GameCalendar now;
  now.second = static_cast<int>(seconds % 60);
  now.minute = static_cast<int>(minutes % MINUTES_A_DAY);
  now.day = static_cast<int>(days % DAYS_A_MONTH) + 1;
  now.month = static_cast<int>(months % MONTHS_A_YEAR) + 1;
  now.year = static_cast<int>(start.year + months / MONTHS_A_YEAR);
  return now;
}

std::vector<uint8_t> game_time_line(const GameCalendar& now) {
  char text[40];
  snprintf(text, sizeof(text), "Game Time: %02d:%02d:%02d", now.minute / 60, now.minute % 60, now.second);
  return server_line(NOTICE_COLOUR, text);
}

std::vector<uint8_t> game_date_line(const GameCalendar& now) {
  char text[40];
  snprintf(text, sizeof(text), "Game Date: %d-%d-%04d", now.day, now.month, now.year);
  return server_line(NOTICE_COLOUR, text);
}

std::vector<uint8_t> notice_line(const std::string& text) { return server_line(NOTICE_COLOUR, text); }

std::vector<uint8_t> refusal_line(const std::string& text) { return server_line(REFUSAL_COLOUR, text); }

std::vector<uint8_t> help_request_line() {
  return server_line(NOTICE_COLOUR, "#help request: this server answers #help with its commands.");
}

CommandAnswer answer_command(const std::string& line, const std::vector<DemoWord>& words) {
  CommandAnswer answer;
  const size_t blank = line.find(' ');
  const std::string command = lower(line.substr(0, blank));
  const std::string rest = blank == std::string::npos ? "" : after_blanks(line, blank);

  for (const char* own : CLIENT_COMMANDS)
    if (command == own) return answer;
  if (command == "#help") {
    answer.lines.push_back(server_line(NOTICE_COLOUR, "The demo world answers these commands:"));
    answer.lines.push_back(server_line(WORD_COLOUR, "  #help - this list"));
    answer.lines.push_back(server_line(WORD_COLOUR, "  #time - the game time"));
    answer.lines.push_back(server_line(WORD_COLOUR, "  #date - the game date"));
    list_words(answer, words);
    return answer;
  }
  if (command == "#demo") {
    const size_t end = rest.find(' ');
    const std::string word = lower(rest.substr(0, end));
    for (const DemoWord& w : words)
      if (lower(w.word) == word) {
        answer.demo_word = w.word;
        answer.demo_argument = end == std::string::npos ? "" : after_blanks(rest, end);
        return answer;
      }
    if (!word.empty())
      answer.lines.push_back(server_line(REFUSAL_COLOUR, "The demo world has no #demo word \"" + quoted(word) + "\"."));
    list_words(answer, words);
    return answer;
  }
  answer.lines.push_back(server_line(
      REFUSAL_COLOUR, "The demo world does not know the command " + quoted(command) + "; #help lists what it knows."));
  return answer;
}

}  // namespace test_server

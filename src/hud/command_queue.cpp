// Command lines and their queues: parsing "name || command || command" lines and commands
// with "<prompt>" parts, asking the prompts through the input popup and running one command
// per wait interval through the typed-line router. Main thread only.
#include "hud/command_queue.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "ui/windows.h"

// Per run: the one interval every queue keeps between two of its commands.
uint32_t command_wait_ms = DEFAULT_COMMAND_WAIT_MS;  // ms

uint32_t (*command_queue_ticks)() = SDL_GetTicks;
void (*command_queue_run_line)(char* text, int length) = process_typed_line;

void set_command_wait_ms(uint32_t ms) { command_wait_ms = ms <= DEFAULT_COMMAND_WAIT_MS ? DEFAULT_COMMAND_WAIT_MS : ms; }

namespace command_queue {

namespace {

// The popup takes at most what the input line takes, in a small box.
constexpr int PROMPT_MAX_LENGTH = 160;
constexpr int PROMPT_ROWS = 3;
constexpr int PROMPT_COLUMNS = 30;

// Console colours and channel of the queue's own lines.
constexpr int ERROR_COLOUR = 0;
constexpr int DEFAULT_COLOUR = 6;
constexpr int SERVER_CHANNEL = 3;

void say(int colour, const std::string& text) {
  add_coloured_text_line(colour, SERVER_CHANNEL, text.c_str(), static_cast<int>(text.size()));
}

// The callbacks are only ever installed with their queue as data; a null one is a
// programming error, not something a player can cause.
Queue* require_queue(void* data, const char* handler) {
  if (!data) {
    fprintf(stderr, "%s: command_queue: assertion \"q!=NULL\" failed\n", handler);
    abort();
  }
  return static_cast<Queue*>(data);
}

}  // namespace

Command::Command(const std::string& text) {
  size_t at = 0;
  for (;;) {
    const size_t open = text.find('<', at);
    if (open == std::string::npos) {
      if (at < text.size()) parts.push_back({false, text.substr(at)});
      break;
    }
    if (open > at) parts.push_back({false, text.substr(at, open - at)});
    const size_t close = text.find('>', open + 1);
    if (close == std::string::npos) {
      invalid = true;
      prompts = 0;
      parts.assign(1, part{false, text});
      return;
    }
    if (close > open + 1) {
      parts.push_back({true, text.substr(open + 1, close - open - 1)});
      ++prompts;
    }
    at = close + 1;
  }
  if (parts.empty()) invalid = true;
}

const std::string& Command::get_prompt(size_t i) const {
  static const std::string none;
  size_t seen = 0;
  for (const part& p : parts)
    if (p.prompt && seen++ == i) return p.text;
  return none;
}

std::string Command::with_answers(const std::vector<std::string>& answers) const {
  std::string out;
  size_t answer = 0;
  for (const part& p : parts) {
    if (!p.prompt) {
      out += p.text;
    } else {
      if (answer < answers.size()) out += answers[answer];
      ++answer;
    }
  }
  return out;
}

std::string Command::shown_text() const {
  std::string out;
  for (const part& p : parts) out += p.prompt ? "<" + p.text + ">" : p.text;
  return out;
}

void Command::run(const std::vector<std::string>& answers) const {
  if (invalid) {
    say(ERROR_COLOUR, um_invalid_command_str);
    return;
  }
  const std::string text = with_answers(answers);
  // The router may edit the line in place, so it gets a buffer of its own.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  command_queue_run_line(buffer.data(), static_cast<int>(text.size()));
}

void Command::echo() const {
  say(DEFAULT_COLOUR, shown_text());
  if (invalid) say(ERROR_COLOUR, um_invalid_command_str);
}

Line::Line(const std::string& text) {
  std::vector<std::string> pieces;
  size_t at = 0;
  for (;;) {
    const size_t separator = text.find("||", at);
    const size_t end = separator == std::string::npos ? text.size() : separator;
    if (end > at) pieces.push_back(text.substr(at, end - at));
    if (separator == std::string::npos) break;
    at = separator + 2;
  }
  if (pieces.empty()) {
    name = "--";
  } else if (pieces.size() == 1) {
    name = um_invalid_line_str;
  } else {
    name = pieces[0];
    for (size_t i = 1; i < pieces.size(); ++i) commands.emplace_back(pieces[i]);
  }
}

Queue::Queue() {
  ipu_setup(&prompt, -1, PROMPT_MAX_LENGTH, PROMPT_ROWS, PROMPT_COLUMNS, cancel_handler, input_handler);
  prompt.user_data = this;
}

Queue::~Queue() { ipu_release(&prompt); }

void Queue::add(const Line& line) {
  for (const Command& command : line.get_commands()) pending.push_back(command);
}

void Queue::process(bool show_only) {
  if (show_only) {
    while (!pending.empty()) {
      pending.front().echo();
      pending.pop_front();
    }
    return;
  }
  if (pending.empty()) return;
  // Unsigned on purpose: a tick count below the interval, or one that went backwards (the
  // counter wrapped), never waits.
  const uint32_t now = command_queue_ticks();
  if (last_run <= now && now - command_wait_ms < last_run) return;
  const Command& front = pending.front();
  if (answers.size() >= front.prompt_count()) {
    // Copied out first: the router may reach this queue again (a command that clears it).
    const Command command = front;
    const std::vector<std::string> given = answers;
    pending.pop_front();
    answers.clear();
    last_run = now;
    command.run(given);
    return;
  }
  if (!win_is_shown(prompt.popup_window)) {
    ipu_show(&prompt, front.get_prompt(answers.size()).c_str());
    ipu_center(&prompt);
  }
}

void Queue::clear() {
  pending.clear();
  answers.clear();
}

void Queue::close() {
  clear();
  if (win_get(prompt.popup_window)) win_hide(prompt.popup_window);
}

int Queue::input_handler(const char* text, void* data) {
  Queue* queue = require_queue(data, "input_handler");
  queue->answers.emplace_back(text ? text : "");
  return 1;
}

void Queue::cancel_handler(void* data) { require_queue(data, "cancel_handler")->clear(); }

}  // namespace command_queue

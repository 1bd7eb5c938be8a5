// Command lines and their queues: the lines that user menus and command icons hold, of the
// form "Menus Text || command || command", where a command may ask the player for parts of
// itself with "<prompt>". A queue runs its commands one at a time, at most one per wait
// interval, each exactly as if the player had typed it into the input line.
//
// Every owner keeps its own Queue; only the wait interval is shared. Main thread only (window
// handlers and the prompt popup's callbacks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "chat/input_popup.h"

namespace command_queue {

// One command: literal text and prompts in the order they stand. An invalid command keeps
// its whole text as one literal part and reports itself when its turn comes.
class Command {
 public:
  explicit Command(const std::string& text);
  bool is_invalid() const { return invalid; }
  // The answers the command needs before it can run.
  size_t prompt_count() const { return prompts; }
  // The text of prompt i (0 .. prompt_count() - 1).
  const std::string& get_prompt(size_t i) const;
  // The text handed on: the parts joined, prompt i replaced by answers[i].
  std::string with_answers(const std::vector<std::string>& answers) const;
  // The text shown by echo: the parts joined, prompts between angle brackets.
  std::string shown_text() const;
  // Runs the command through the typed-line router, or reports it invalid in the console.
  void run(const std::vector<std::string>& answers) const;
  // Writes the command to the console (and, when invalid, that it is) without running it.
  void echo() const;

 private:
  struct part {
    bool prompt;
    std::string text;
  };
  bool invalid = false;
  size_t prompts = 0;
  std::vector<part> parts;
};

// One command line: its name and its commands. Without any "||" the line is named by the
// localised "invalid line" text; without any part it is a separator ("--").
class Line {
 public:
  explicit Line(const std::string& text);
  const std::string& get_name() const { return name; }
  const std::vector<Command>& get_commands() const { return commands; }

 private:
  std::string name;
  std::vector<Command> commands;
};

// The commands waiting to run for one owner, and the popup that asks for their prompts. The
// popup keeps a pointer to its queue, so a queue never moves or copies.
class Queue {
 public:
  Queue();
  ~Queue();
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Appends copies of the line's commands; runs nothing.
  void add(const Line& line);
  // Called once a frame by the owner: with show_only every pending command is echoed and
  // dropped; otherwise at most one command runs, once the wait interval has passed and its
  // prompts are answered (the popup asks for the next one while it is not shown).
  void process(bool show_only);
  // Drops every pending command and every answer.
  void clear();
  // clear(), then hides the prompt popup.
  void close();

  size_t pending_count() const { return pending.size(); }
  size_t answer_count() const { return answers.size(); }
  // The prompt popup's window id, -1 before it was first shown.
  int prompt_window() const { return prompt.popup_window; }

 private:
  static int input_handler(const char* text, void* data);
  static void cancel_handler(void* data);

  std::deque<Command> pending;
  std::vector<std::string> answers;  // typed so far for the front command
  uint32_t last_run = 0;             // ticks, ms; 0 until a command ran
  text_input_popup prompt;
};

}  // namespace command_queue

// The least time between two commands of any queue, ms; 500 at start and never below.
constexpr uint32_t DEFAULT_COMMAND_WAIT_MS = 500;
extern uint32_t command_wait_ms;
// 500 for any value up to 500, else the value.
void set_command_wait_ms(uint32_t ms);

// The tick counter the queues read (SDL's, ms); tests put their own clock here.
extern uint32_t (*command_queue_ticks)();
// Where a command's finished text goes: the typed-line router; tests record it instead.
extern void (*command_queue_run_line)(char* text, int length);

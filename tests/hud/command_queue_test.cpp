// Command lines and their queue: parsing lines and commands (prompts, separators, invalid
// commands), running through the typed-line router on a tick the test moves, prompts asked
// through the input popup, cancel, the echo of "Show Commands" and the wait interval.
#include "hud/command_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/chat_fixture.h"
#include "chat/input_popup.h"
#include "chat/text_buffer.h"
#include "ui/windows.h"

using namespace chat_test;

namespace {

// What the router received, in order.
std::vector<std::string> routed;
// Takes the place of process_typed_line. The text comes with an explicit length, so the copy is
// made from that and outlives the call whatever becomes of the buffer.
void record_line(char* text, int length) { routed.emplace_back(text, static_cast<size_t>(length)); }

// The queue's clock in these tests. It moves only when a test assigns it, so waits are checked to
// the tick without sleeping.
uint32_t ticks = 0;
uint32_t test_ticks() { return ticks; }

// The text of a console line without its colour code.
std::string plain(const text_line& line) {
  // Built from the stored length rather than up to a terminator. Only one leading colour byte is
  // dropped; a colour code further in would stay and fail a comparison.
  std::string text(line.text, line.length);
  if (!text.empty() && is_text_colour_code(static_cast<unsigned char>(text[0]))) text.erase(0, 1);
  return text;
}

// The console lines added since a mark.
std::vector<std::string> lines_since(int mark) {
  std::vector<std::string> out;
  for (int i = mark; i != last_text_line;) {
    i = (i + 1) % TEXT_BUFFER_LINES;
    out.push_back(plain(text_buffer[i]));
  }
  return out;
}

class CommandQueueTest : public ChatTest {
 protected:
  // The clock, the router and the wait are globals, so each test sets them afresh after the chat
  // fixture is up. The wait given as 0 becomes 500 ms, and the clock starts far above it.
  void SetUp() override {
    ChatTest::SetUp();
    routed.clear();
    ticks = 100000;
    command_queue_ticks = test_ticks;
    command_queue_run_line = record_line;
    set_command_wait_ms(0);
  }
  // Puts the real clock and router back before the chat fixture goes, so that no later test runs
  // on the fakes.
  void TearDown() override {
    command_queue_ticks = SDL_GetTicks;
    command_queue_run_line = process_typed_line;
    set_command_wait_ms(0);
    ChatTest::TearDown();
  }

  // Answers the shown prompt as the popup does when the player types it and presses Return.
  static void answer(command_queue::Queue& queue, const char* text) {
    // The popup is reached through the queue's window id, and its callback gets the popup's own
    // user_data. A failed ASSERT here leaves only this helper, not the test that called it.
    text_input_popup* popup = ipu_from_window(win_get(queue.prompt_window()));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(win_is_shown(queue.prompt_window())) << "no prompt asked";
    popup->input_callback(text, popup->user_data);
    ipu_hide(popup);
  }
  // Unlike answer, this does not check that the prompt is shown; the test asserts that before
  // calling.
  static void cancel(command_queue::Queue& queue) {
    text_input_popup* popup = ipu_from_window(win_get(queue.prompt_window()));
    ASSERT_NE(popup, nullptr);
    popup->cancel_callback(popup->user_data);
    ipu_hide(popup);
  }
};

TEST_F(CommandQueueTest, LinesSplitAtDoubleBarsIntoANameAndCommands) {
  struct row {
    const char* line;
    const char* name;
    std::vector<std::string> shown;  // each command as echo writes it
    std::vector<size_t> prompts;
    std::vector<bool> invalid;
  };
  // A line splits at "||" and its first piece is the name, spaces kept. Empty pieces give no
  // command, so "Two" has two commands despite its four bars in a row. A closed "<...>" is a
  // prompt, an empty "<>" vanishes, and an unclosed "<" or a command left with no text is invalid.
  // Text without bars gets the error name; bars alone or an empty line get "--".
  const row rows[] = {
      {"Say || hello there", "Say ", {" hello there"}, {0}, {false}},
      {"Join||#jc <Channel number>", "Join", {"#jc <Channel number>"}, {1}, {false}},
      {"Ask||<Who> is here", "Ask", {"<Who> is here"}, {1}, {false}},
      {"Pair||<A><B>", "Pair", {"<A><B>"}, {2}, {false}},
      {"Gap||x <> y", "Gap", {"x  y"}, {0}, {false}},
      {"Bad||#jc <3", "Bad", {"#jc <3"}, {0}, {true}},
      {"Arrow||a > b", "Arrow", {"a > b"}, {0}, {false}},
      {"Nested||<a<b>", "Nested", {"<a<b>"}, {1}, {false}},
      {"Two||#jc 1||||#jc 2||", "Two", {"#jc 1", "#jc 2"}, {0, 0}, {false, false}},
      {"Only prompt gap||<>", "Only prompt gap", {""}, {0}, {true}},
      {"Just text", "<Error: invalid line>", {}, {}, {}},
      {"||", "--", {}, {}, {}},
      {"||||", "--", {}, {}, {}},
      {"", "--", {}, {}, {}},
  };
  for (const row& r : rows) {
    const command_queue::Line line(r.line);
    EXPECT_EQ(line.get_name(), r.name) << r.line;
    // Must stop the test on a mismatch, because the loop below indexes the commands by the
    // expected count.
    ASSERT_EQ(line.get_commands().size(), r.shown.size()) << r.line;
    for (size_t i = 0; i < r.shown.size(); ++i) {
      const command_queue::Command& c = line.get_commands()[i];
      EXPECT_EQ(c.shown_text(), r.shown[i]) << r.line;
      EXPECT_EQ(c.prompt_count(), r.prompts[i]) << r.line;
      EXPECT_EQ(c.is_invalid(), r.invalid[i]) << r.line;
    }
  }
}

TEST_F(CommandQueueTest, PromptsAreAskedInTurnAndTheAnswersTakeTheirPlaces) {
  struct row {
    const char* line;
    std::vector<std::string> answers;
    std::vector<std::string> labels;  // the prompts shown, in order
    const char* runs;
  };
  const row rows[] = {
      {"Say || hello there", {}, {}, " hello there"},
      {"Join||#jc <Channel number>", {"3"}, {"Channel number"}, "#jc 3"},
      {"Ask||<Who> is here", {"Bob"}, {"Who"}, "Bob is here"},
      {"Pair||<A><B>", {"1", "2"}, {"A", "B"}, "12"},
      {"Gap||x <> y", {}, {}, "x  y"},
  };
  for (const row& r : rows) {
    routed.clear();
    // Each row needs its own queue: the clock stands still in this test, and a queue that had just
    // run a command would still be waiting.
    command_queue::Queue queue;
    queue.add(command_queue::Line(r.line));
    for (size_t i = 0; i < r.answers.size(); ++i) {
      queue.process(false);
      EXPECT_TRUE(routed.empty()) << r.line << ": ran before prompt " << i << " was answered";
      text_input_popup* popup = ipu_from_window(win_get(queue.prompt_window()));
      ASSERT_NE(popup, nullptr) << r.line;
      const ui_window* win = win_get(queue.prompt_window());
      EXPECT_EQ(win->parent, -1) << "the prompt is centred on the screen";
      EXPECT_EQ(popup->max_length, 160);
      EXPECT_EQ(popup->rows, 3);
      EXPECT_EQ(popup->columns, 30);
      queue.process(false);  // asks once: the popup is shown already
      answer(queue, r.answers[i].c_str());
      EXPECT_EQ(queue.answer_count(), i + 1);
    }
    // With every prompt answered, the next call runs the command. For "Pair" the answers "1" and
    // "2" replace <A> and <B>, giving "12".
    queue.process(false);
    EXPECT_EQ(routed, std::vector<std::string>{r.runs}) << r.line;
    EXPECT_EQ(queue.pending_count(), 0u);
    EXPECT_EQ(queue.answer_count(), 0u) << "the answers went with their command";
  }
}

TEST_F(CommandQueueTest, AnInvalidCommandReportsItselfAndTheNextStillRuns) {
  command_queue::Queue queue;
  queue.add(command_queue::Line("Bad||#jc <3||#jc 4"));
  const int mark = last_text_line;
  queue.process(false);
  EXPECT_TRUE(routed.empty()) << "nothing is sent for an invalid command";
  EXPECT_EQ(lines_since(mark), std::vector<std::string>{"Invalid command text"});
  EXPECT_EQ(text_buffer[last_text_line].channel, 3);
  // Read from the raw buffer because plain() strips this byte. The cast matters where char is
  // signed: a code of 128 or more would otherwise compare as negative.
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[last_text_line].text[0]), TEXT_COLOUR_CODE_FIRST + 0);
  // A full default wait, so the second command is due whether or not the invalid one started a
  // wait.
  ticks += 500;
  queue.process(false);
  EXPECT_EQ(routed, std::vector<std::string>{"#jc 4"});
}

TEST_F(CommandQueueTest, OneCommandRunsPerWaitIntervalOnTheTickCounter) {
  struct row {
    uint32_t set;       // given to set_command_wait_ms
    uint32_t interval;  // the wait it gives
  };
  for (const row& r : {row{0, 500}, row{500, 500}, row{1200, 1200}}) {
    set_command_wait_ms(r.set);
    EXPECT_EQ(command_wait_ms, r.interval) << r.set;
    routed.clear();
    command_queue::Queue queue;
    queue.add(command_queue::Line("Three||one||two||three"));
    ticks = 100000;
    queue.process(false);
    EXPECT_EQ(routed.size(), 1u) << "the first runs at once";
    // With an interval of 500 the first command runs at 100000, nothing runs at 100499, the second
    // runs at 100500 and the third at 101000.
    ticks += r.interval - 1;
    queue.process(false);
    EXPECT_EQ(routed.size(), 1u) << "one tick early";
    ticks += 1;
    queue.process(false);
    EXPECT_EQ(routed.size(), 2u);
    queue.process(false);
    EXPECT_EQ(routed.size(), 2u) << "at most one a call and a wait";
    ticks += r.interval;
    queue.process(false);
    EXPECT_EQ(routed, (std::vector<std::string>{"one", "two", "three"}));
  }
}

TEST_F(CommandQueueTest, ATickCounterBelowTheWaitOrGoneBackwardsNeverWaits) {
  command_queue::Queue queue;
  queue.add(command_queue::Line("Low||a||b||c"));
  ticks = 10;  // just after start: below the wait
  queue.process(false);
  // Only 10 ticks after the first run, far less than the wait of 500, yet the second command runs.
  ticks = 20;
  queue.process(false);
  EXPECT_EQ(routed.size(), 2u) << "ticks below the wait never wait";
  ticks = 5;  // gone backwards (wrapped)
  queue.process(false);
  EXPECT_EQ(routed.size(), 3u);
}

TEST_F(CommandQueueTest, CancellingThePromptDropsEveryPendingCommand) {
  command_queue::Queue queue;
  queue.add(command_queue::Line("Join||#jc <Channel number>||#jc 9"));
  queue.add(command_queue::Line("Say||after"));
  queue.process(false);
  ASSERT_TRUE(win_is_shown(queue.prompt_window()));
  cancel(queue);
  EXPECT_EQ(queue.pending_count(), 0u);
  // Well past the wait, so an empty result means the commands are gone and not merely held back.
  ticks += 5000;
  queue.process(false);
  EXPECT_TRUE(routed.empty());
  EXPECT_FALSE(win_is_shown(queue.prompt_window()));

  // Close drops the commands and hides the prompt that was asking.
  queue.add(command_queue::Line("Join||#jc <Channel number>"));
  queue.process(false);
  ASSERT_TRUE(win_is_shown(queue.prompt_window()));
  queue.close();
  EXPECT_EQ(queue.pending_count(), 0u);
  EXPECT_FALSE(win_is_shown(queue.prompt_window()));
}

TEST_F(CommandQueueTest, ShowOnlyEchoesEveryPendingCommandAndRunsNone) {
  command_queue::Queue queue;
  queue.add(command_queue::Line("Mixed||#jc <Channel number>||hello there||#jc <3"));
  const int mark = last_text_line;
  // One call drains the queue without waiting between commands. Prompts are echoed in their
  // brackets, and the invalid command is echoed before its error, so three commands give four
  // lines.
  queue.process(true);
  EXPECT_TRUE(routed.empty());
  EXPECT_EQ(queue.pending_count(), 0u);
  EXPECT_EQ(lines_since(mark),
            (std::vector<std::string>{"#jc <Channel number>", "hello there", "#jc <3", "Invalid command text"}));
  EXPECT_FALSE(win_is_shown(queue.prompt_window())) << "nothing asked";
}

TEST_F(CommandQueueTest, RunsReachTheTypedLineRouter) {
  // The real router: a console command is handled in the client, never sent.
  command_queue_run_line = process_typed_line;
  // The router knows a console command by its registered name, so the list is loaded before the
  // line runs.
  register_console_commands("commands.lst");
  command_queue::Queue queue;
  queue.add(command_queue::Line("Wait||#user_menu_wait_time_ms <ms>"));
  queue.process(false);
  // The answer completes the line as "#user_menu_wait_time_ms 1500", whose handler changes the
  // global wait; TearDown resets it.
  answer(queue, "1500");
  queue.process(false);
  EXPECT_EQ(command_wait_ms, 1500u);
}

}  // namespace

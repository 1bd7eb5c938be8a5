// The router of typed lines and what reaches the server: every case is typed as the player
// would and the frame is read where the test server received it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/input_line.h"
#include "chat_fixture.h"
#include "hud/hud.h"

using namespace chat_test;

namespace {

class TypedLinesTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    register_console_commands("commands.lst");
  }
  void type(const std::string& line) {
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    process_typed_line(text.data(), static_cast<int>(line.size()));
  }
  // Types each line and reads the frame it became.
  struct typed_case {
    std::string typed;
    uint8_t type;
    std::string payload;
  };
  void expect_frames(const std::vector<typed_case>& cases) {
    for (const typed_case& c : cases) {
      SCOPED_TRACE(c.typed);
      loop_time_ms += 2000;
      type(c.typed);
      auto frame = sent();
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->type, c.type);
      EXPECT_EQ(frame->payload, text_bytes(c.payload));
    }
  }
};

int handler_calls = 0;
std::string handler_argument;
int taking_handler(char* text, int length) {
  ++handler_calls;
  handler_argument.assign(text, static_cast<size_t>(length));
  return 1;
}
int declining_handler(char* text, int length) {
  ++handler_calls;
  handler_argument.assign(text, static_cast<size_t>(length));
  return 0;
}

}  // namespace

TEST_F(TypedLinesTest, EachKindOfLineGoesOutAsItsFrame) {
  expect_frames({
      {"hello there", RAW_TEXT, "hello there"},
      {"@hi channel", RAW_TEXT, "@hi channel"},
      // Only the blanks between the name and the text collapse.
      {"/Bob    hello   there", PRIVATE_TEXT, "Bob hello   there"},
      {"/Bob", PRIVATE_TEXT, "Bob"},
      {"/Bob   ", PRIVATE_TEXT, "Bob   "},
      // An option line that names no option is chat, '%' and all.
      {"%no_such_option 3", RAW_TEXT, "%no_such_option 3"},
      {"%", RAW_TEXT, "%"},
      {"#gm hello guild", RAW_TEXT, "#gm hello guild"},
      {"#  gm spaced", RAW_TEXT, "#  gm spaced"},
      {"#123 words", RAW_TEXT, "#123 words"},  // three digits are no alias number
      // Capitals: more than four characters are lowered, four stay.
      {"HELLO THERE", RAW_TEXT, "hello there"},
      {"HEY!", RAW_TEXT, "HEY!"},
      {"/BOB SHOUTS LOUD", PRIVATE_TEXT, "bob shouts loud"},
      // Soft and hard line breaks never travel.
      {"two\rwrapped\nparts", RAW_TEXT, "twowrappedparts"},
      {std::string(160, 'a'), RAW_TEXT, std::string(160, 'a')},
  });
}

TEST_F(TypedLinesTest, LinesThatStayInTheClient) {
  // A known option takes the line, with or without an acceptable value.
  show_fps = 0;
  type("%show_fps 1");
  EXPECT_EQ(show_fps, 1);
  type("%show_fps maybe");
  expect_nothing_sent("option lines");

  // A lone command character and one followed by a lone '@' send nothing.
  type("#");
  type("#@");
  type("#   ");
  expect_nothing_sent("empty commands");

  // 161 characters are refused with a console line.
  type(std::string(161, 'b'));
  EXPECT_EQ(newest_line(), "\x86" "Command string too long");
  expect_nothing_sent("an over-long line");
}

TEST_F(TypedLinesTest, CommandsWithHandlersRunInTheClientOrPassTheLineOn) {
  add_console_command("testlocal", taking_handler);
  add_console_command("testsend", declining_handler);
  add_console_command("calc", taking_handler);

  // A command word must end at a blank or the end: calcx is not calc.
  handler_calls = 0;
  type("#calcx 1+1");
  EXPECT_EQ(handler_calls, 0);
  auto calcx = sent();
  ASSERT_TRUE(calcx);
  EXPECT_EQ(calcx->payload, text_bytes("#calcx 1+1"));
  type("#CALC 2+3");
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(handler_argument, " 2+3");

  handler_calls = 0;
  type("#TESTLOCAL  with args");
  EXPECT_EQ(handler_calls, 1) << "names compare in any case";
  EXPECT_EQ(handler_argument, "  with args") << "the handler gets the text after the word";
  type("#testlocal");
  EXPECT_EQ(handler_calls, 2);
  EXPECT_EQ(handler_argument, "");
  expect_nothing_sent("handled commands");

  type("#testsend 42");
  EXPECT_EQ(handler_calls, 3);
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, RAW_TEXT);
  EXPECT_EQ(frame->payload, text_bytes("#testsend 42")) << "a declining handler sends the whole line";

  // A second registration of a name in another case replaces the handler.
  add_console_command("TestSend", taking_handler);
  type("#testsend 43");
  EXPECT_EQ(handler_calls, 4);
  expect_nothing_sent("the replaced handler takes the line");
}

TEST_F(TypedLinesTest, LocalisedPrefixesAreTheirPlainCharacters) {
  const std::string saved_cmd = char_cmd_str, saved_at = char_at_str, saved_slash = char_slash_str;
  strcpy_capped(char_cmd_str, "!", sizeof(char_cmd_str));
  strcpy_capped(char_at_str, "$", sizeof(char_at_str));
  strcpy_capped(char_slash_str, "\\", sizeof(char_slash_str));
  add_console_command("testlocal", taking_handler);
  handler_calls = 0;

  type("!testlocal x");
  EXPECT_EQ(handler_calls, 1);
  expect_frames({
      {"!unknown word", RAW_TEXT, "#unknown word"},
      {"$to the channel", RAW_TEXT, "@to the channel"},
      {"\\Bob hi", PRIVATE_TEXT, "Bob hi"},
  });
  strcpy_capped(char_cmd_str, saved_cmd.c_str(), sizeof(char_cmd_str));
  strcpy_capped(char_at_str, saved_at.c_str(), sizeof(char_at_str));
  strcpy_capped(char_slash_str, saved_slash.c_str(), sizeof(char_slash_str));
}

TEST_F(TypedLinesTest, ASentLineCarriesAtMost254BytesAndEndsAtAZeroByte) {
  std::string long_line(300, 'x');
  send_chat_line(long_line.data(), static_cast<int>(long_line.size()));
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, text_bytes(std::string(254, 'x')));

  char with_zero[] = "before\0after";
  loop_time_ms += 2000;
  send_chat_line(with_zero, static_cast<int>(sizeof(with_zero) - 1));
  frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, text_bytes("before"));
}

// Text aliases: binding as typed, "alias.ini" and its escapes, and expansion with parameters,
// read where the test server receives the line an alias became.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/input_line.h"
#include "chat_fixture.h"

using namespace chat_test;

namespace {

// The tests type lines into the client as a player would and read the outcome in three places: the
// alias table through `alias_text`, the newest console line, and the frame the test server
// receives. Texts that need exact bytes are bound directly with `bind_alias`, and the reading
// tests go through "alias.ini" in the test server's configuration directory. Within a test the
// steps build on each other, because the bindings made by one typed line stay for the next.
std::string config_path(const char* name) { return std::string(server_config_dir()) + name; }

// A negative length means unbound, while a bound empty alias has length 0 and gives "". The string
// is built from the length, so no byte of the text is taken for its end.
std::string bound_text(int index) {
  const char* text = nullptr;
  const int n = alias_text(index, &text);
  return n < 0 ? "<unbound>" : std::string(text, static_cast<size_t>(n));
}

class AliasesTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    register_console_commands("commands.lst");
  }
  // The clock moves on two seconds before each line, so that no two lines are typed at the same
  // loop time. The text is copied because `process_typed_line` takes a writable buffer; the
  // closing NUL is not part of the length passed.
  void type(const std::string& line) {
    loop_time_ms += 2000;
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    process_typed_line(text.data(), static_cast<int>(line.size()));
  }
  // Takes one frame from the server, so calls must follow the order of sending. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  void expect_sent(const std::string& payload) {
    auto frame = sent();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, RAW_TEXT);
    EXPECT_EQ(frame->payload, text_bytes(payload));
  }
};

}  // namespace

TEST_F(AliasesTest, BindingAsTyped) {
  // The colour byte and "Alias" are separate literals because a hex escape takes in every hex
  // digit after it, and 'A' is one.
  struct Case {
    std::string typed, shown;
  } cases[] = {
      {"#alias 5 hello there", "\x80" "Alias 5 bound as 'hello there'"},
      {"#alias 05   again", "\x80" "Alias 5 rebound as 'again'"},
      {"#alias", "\x80" "Invalid syntax."},
      {"#alias   ", "\x80" "Alias 0 bound as ''"},  // only blanks: alias 0, empty
      {"#alias 99 x", "\x80" "Alias 99 bound as 'x'"},
      {"#unalias 99", "\x80" "Alias 99 unbound"},
      {"#unalias 99", "\x80" "Alias 99 is not bound"},
      {"#unalias", "\x80" "Alias 0 unbound"},  // no argument: alias 0
      {"#alias 12" + std::string(1, '\t') + "tabbed", "\x80" "Alias 12 bound as 'tabbed'"},
  };
  // The order of the cases matters: 5 is rebound because the first case bound it, and the second
  // "#unalias 99" fails because the first one succeeded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    type(c.typed);
    EXPECT_EQ(newest_line(), c.shown);
  }
  // No valid number: nothing is printed.
  const std::string before = newest_line();
  type("#alias 123 x");
  type("#alias 5x y");
  EXPECT_EQ(newest_line(), before);
  // "5x" is refused as a whole: were its leading 5 accepted, alias 5 would no longer be "again".
  EXPECT_EQ(bound_text(5), "again");

  // 128 bytes bind; 129 are refused and the alias stays as it was.
  type("#alias 7 " + std::string(128, 'a'));
  EXPECT_EQ(bound_text(7), std::string(128, 'a'));
  type("#alias 7 " + std::string(129, 'b'));
  EXPECT_EQ(newest_line(), "\x7f" "Alias 7 too large (129 exceeds max len of 128).");
  EXPECT_EQ(bound_text(7), std::string(128, 'a'));

  type("#aliases");
  std::vector<std::string> listed;
  // The last four lines are the heading and the three aliases left, 5, 7 and 12; 0 and 99 were
  // unbound above.
  for (int i = last_text_line - 3; i <= last_text_line; ++i)
    listed.emplace_back(text_buffer[i].text, text_buffer[i].length);
  EXPECT_EQ(listed, (std::vector<std::string>{"\x82List of current text aliases:", "\x80#5 again",
                                               "\x80#7 " + std::string(128, 'a'), "\x80#12 tabbed"}));
  expect_nothing_sent("binding and listing");
}

TEST_F(AliasesTest, EscapedTextsSurviveTheFile) {
  const std::string odd = std::string("back\\slash caf") + "\xe9" + "\x01" + "$" + "\x7f";
  ASSERT_EQ(bind_alias(3, odd.data(), static_cast<int>(odd.size())), 0);
  ASSERT_EQ(bind_alias(1, "plain", 5), 0);
  ASSERT_EQ(bind_alias(4, "", 0), 0);
  // 128 bytes that all need escapes: a line of over 500 characters.
  const std::string high(128, '\xff');
  ASSERT_EQ(bind_alias(9, high.data(), static_cast<int>(high.size())), 0);
  std::string escaped_high;
  // Byte 0xff is 377 in octal, so each byte takes four characters and the text 128 * 4 = 512.
  for (int i = 0; i < 128; ++i) escaped_high += "\\377";
  // The file is in order of number, although 3 was bound before 1. A backslash is doubled, 0xe9
  // becomes \351 and 1 becomes \001, while '$' and 0x7f are written as they are. An empty alias
  // keeps its number and blank.
  EXPECT_EQ(orvane_test::read_file(config_path("alias.ini")),
            "1 plain\n3 back\\\\slash caf\\351\\001$\x7f\n4 \n9 " + escaped_high + "\n");

  load_alias_ini();
  EXPECT_EQ(bound_text(3), odd);
  EXPECT_EQ(bound_text(1), "plain");
  EXPECT_EQ(bound_text(4), "");
  EXPECT_EQ(bound_text(9), high);
  EXPECT_EQ(bound_text(2), "<unbound>");

  // Unbinding leaves the file alone: after a restart the alias is back, unless another binding
  // rewrote the file in between.
  type("#unalias 1");
  load_alias_ini();
  EXPECT_EQ(bound_text(1), "plain");
  type("#unalias 1");
  // This binding writes the file anew from the table, which no longer holds alias 1, so the next
  // reading cannot bring it back.
  type("#alias 2 two");
  load_alias_ini();
  EXPECT_EQ(bound_text(1), "<unbound>");
  EXPECT_EQ(bound_text(2), "two");
}

TEST_F(AliasesTest, ABadLineEndsTheReading) {
  struct Case {
    std::string file;
    std::vector<std::string> expected;  // aliases 0 to 2
  } cases[] = {
      {"0 zero\r\n\n1 one\n2 two", {"zero", "one", "two"}},
      {"0 zero\n1 bad\\q\n2 two\n", {"zero", "<unbound>", "<unbound>"}},
      {"0 zero\n1 bad\\389\n2 two\n", {"zero", "<unbound>", "<unbound>"}},  // 8 is no octal digit
      {"0 zero\n1 short\\12\n2 two\n", {"zero", "<unbound>", "<unbound>"}},
      {"0 zero\n100 x\n2 two\n", {"zero", "<unbound>", "<unbound>"}},
      {"0 zero\nx1 y\n2 two\n", {"zero", "<unbound>", "<unbound>"}},
      {"1 \\101\\102\\\\\n", {"<unbound>", "AB\\", "<unbound>"}},
  };
  // Each reading replaces the whole table: the first case binds 1 and 2, and the second expects
  // them unbound. Lines before the bad one count. In the last case octal 101 and 102 are 65 and
  // 66, "AB".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    orvane_test::write_file(config_path("alias.ini"), c.file);
    load_alias_ini();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bound_text(i), c.expected[static_cast<size_t>(i)]) << i;
  }
}

TEST_F(AliasesTest, ExpansionWithParameters) {
  // Parameters count from $0, so this alias swaps its first two words.
  type("#alias 1 $1 $0");
  type("#alias 2 cost $$5 $");
  type("#alias 3 bad $x");
  type("#alias 4 /$0 \"$1\"");
  type("#alias 5 #ignore $0");

  type("#1 first second");
  expect_sent("second first");
  type("#1   \"two words\" last");
  expect_sent("last two words");
  type("#2");
  expect_sent("cost $5 ");  // a '$' at the very end is dropped
  type("#4 Bob hello");
  auto frame = sent();
  ASSERT_TRUE(frame);
  // The expanded line is treated like a typed one: its leading '/' makes it a private message and
  // is not in the payload.
  EXPECT_EQ(frame->type, PRIVATE_TEXT);
  EXPECT_EQ(frame->payload, text_bytes("Bob \"hello\"")) << "quotes in the alias's own text stay";

  // One word fills $0 but leaves $1 without a value, which has another message than no words at
  // all. In "# 8" the blank before the number is skipped.
  struct Refusal {
    std::string typed, shown;
  } refusals[] = {
      {"#1 only", "\x80Text alias requires more parameters than given"},
      {"#1", "\x80Text alias requires parameters, but none given"},
      {"#3", "\x80Invalid sequence found"},
      {"#7 words", "\x80Invalid alias #7"},
      {"# 8", "\x80Invalid alias #8"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.typed);
    type(r.typed);
    EXPECT_EQ(newest_line(), r.shown);
  }
  expect_nothing_sent("refused expansions");

  // An expansion runs local commands too.
  type("#5 Troll");
  EXPECT_EQ(ignore_is_listed("Troll"), 1);

  // Three digits are no alias number: the command table goes on, and the server gets it.
  type("#123 words");
  expect_sent("#123 words");
}

// Aliases 1 and 2 lead to each other, 3 leads to itself, and 4 is outside the circle but leads
// into it by 4, 2, 1, 2.
TEST_F(AliasesTest, ExpansionsThatLeadBackAreRefused) {
  type("#alias 1 #2");
  type("#alias 2 #1 again");
  type("#alias 3 #3");
  type("#alias 4 #2");

  for (const char* typed : {"#1", "#3", "#4"}) {
    SCOPED_TRACE(typed);
    type(typed);
    EXPECT_EQ(newest_line(), "\x86" "Error, you have infinitely recursive aliases");
  }
  expect_nothing_sent("recursive aliases");

  // The guard ends with the expansion: the same alias expands again afterwards.
  type("#alias 3 done");
  type("#3");
  expect_sent("done");
  // One alias may use another: 6 becomes "#3", which becomes "done". Only a way back is refused.
  type("#alias 6 #3");
  type("#6");
  expect_sent("done");
}

TEST_F(AliasesTest, AnExpansionIsALineOfTheUsualLength) {
  type("#alias 1 $0$0");
  // The limit applies to the expanded text, not to the typed line: 79 characters doubled are 158
  // and pass, 80 doubled are 160 and are refused.
  type("#1 " + std::string(79, 'a'));
  expect_sent(std::string(158, 'a'));
  type("#1 " + std::string(80, 'a'));
  EXPECT_EQ(newest_line(), "\x86" "Command string too long");
  expect_nothing_sent("an expansion of 160 characters");
}

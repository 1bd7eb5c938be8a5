// The away log: filing per sender, the one automatic answer, local mentions, the idle check,
// the summary and its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actors.h"
#include "chat/afk.h"
#include "chat/chat_fixture.h"
#include "chat/urls.h"

using chat_test::bytes;
using chat_test::newest_line;
using chat_test::text_bytes;

namespace {

// Each test starts from an empty message log and URL list, a fixed answer text and a fixed clock,
// then calls the chat functions directly. Results are read back from three places: the log through
// pm_log() and pm_log_total(), the text buffer, and the frames that sent() hands over. The away
// state, clock and log are globals, so set-up and tear-down both clear them.
class AwayTest : public chat_test::ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    free_pm_log();
    destroy_url_list();
    strcpy(afk_message, "gone fishing");
    // Five minutes in milliseconds, 300000, the same unit as loop_time_ms.
    auto_away_time = 5 * 60 * 1000;
    you_sit = 1;  // no sit-down message in the way
    // The log stamps lines with the game time: 75 minutes is 1 hour 15, hence the "<1:15>" in the
    // expected texts.
    game_minute = 75;
    loop_time_ms = 1000000;
  }
  void TearDown() override {
    // Some tests end while away; without this the next one would start in that state.
    away_state = 0;
    free_pm_log();
    destroy_url_list();
    you_sit = 0;
    ConnectedChatTest::TearDown();
  }

  // For CHAT_PERSONAL the sender comes from last_pm_partner, not from the text, so the name must
  // be set before the message is stored.
  void private_message_from(const char* sender, const char* text) {
    strcpy(last_pm_partner, sender);
    store_away_message(text, CHAT_PERSONAL);
  }

  // The lines added to the text buffer since the given newest index.
  static std::vector<std::string> lines_since(int first) {
    // Skips each line's first byte, as newest_line().substr(1) does elsewhere. Nothing added since
    // gives an empty vector.
    std::vector<std::string> lines;
    for (int i = first + 1; i <= last_text_line; ++i)
      lines.emplace_back(text_buffer[i].text + 1, text_buffer[i].length - 1);
    return lines;
  }
};

TEST_F(AwayTest, TwoPrivateMessagesFromOneSenderGetOneAnswer) {
  private_message_from("Bob", "\x88[PM from Bob: hello]");
  private_message_from("Bob", "\x88[PM from Bob: still there?]");
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, PRIVATE_TEXT);
  // The payload is the sender's name, a blank and afk_message; the type byte is held apart in
  // frame->type.
  EXPECT_EQ(frame->payload, text_bytes("Bob gone fishing"));
  expect_nothing_sent("the second message is not answered");

  ASSERT_EQ(pm_log().size(), 1u);
  EXPECT_EQ(pm_log()[0].message_count, 2);
  EXPECT_EQ(pm_log()[0].messages[0], "<1:15> Bob: \x88[PM from Bob: hello]");
  EXPECT_EQ(pm_log_total(), 2);
}

TEST_F(AwayTest, SendersMatchWithoutLetterCase) {
  struct {
    const char* sender;
    size_t entries_after;
  } cases[] = {{"Bob", 1}, {"bOB", 1}, {"Bobby", 2}, {"BOBBY", 2}, {"Al", 3}};
  // The log carries over from case to case, so the counts add up: "bOB" joins Bob's entry, while
  // "Bobby" shares only the beginning and opens a second.
  for (const auto& c : cases) {
    private_message_from(c.sender, "hi");
    EXPECT_EQ(pm_log().size(), c.entries_after) << c.sender;
  }
  // The entry keeps the spelling that came first.
  EXPECT_EQ(pm_log()[0].name, "Bob");
  EXPECT_EQ(pm_log()[0].message_count, 2);
}

TEST_F(AwayTest, LocalLinesAreFiledUnderTheirSpeaker) {
  afk_message[0] = '\0';  // storing goes on without answers
  store_away_message("Carol: hey tester", CHAT_LOCAL);
  store_away_message("nospacehere", CHAT_LOCAL);
  ASSERT_EQ(pm_log().size(), 2u);
  EXPECT_EQ(pm_log()[0].name, "Carol");
  EXPECT_EQ(pm_log()[0].messages[0], "<1:15> Carol: hey tester");
  // No blank: no speaker to tell, but the line is kept.
  EXPECT_EQ(pm_log()[1].name, "");
  EXPECT_EQ(pm_log()[1].messages[0], "<1:15> : nospacehere");
}

TEST_F(AwayTest, LocalSpeakersAreAnsweredOncePerAwayPeriod) {
  // The second argument is the text's length in bytes, 17 here.
  send_away_reply("Carol: hey tester", 17, CHAT_LOCAL);
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, text_bytes("Carol gone fishing"));
  send_away_reply("Carol: tester?", 14, CHAT_LOCAL);
  send_away_reply("X: one letter", 13, CHAT_LOCAL);
  expect_nothing_sent("Carol was answered; a one-letter speaker is not");
}

TEST_F(AwayTest, TheAnswerIsCutTo159Bytes) {
  memset(afk_message, 'z', sizeof(afk_message) - 1);
  afk_message[sizeof(afk_message) - 1] = '\0';
  private_message_from("Bob", "hi");
  auto frame = sent();
  ASSERT_TRUE(frame);
  // "Bob " takes 4 of the 158 bytes, leaving 154 for the z's.
  EXPECT_EQ(frame->payload.size(), 158u);  // 159 with the type byte
}

TEST_F(AwayTest, MentionsOfTheLoginName) {
  struct {
    const char* line;
    int allow;
    int expected;
  } cases[] = {
      {"Bob: hi tester, how are you", 0, 1},
      {"Bob: hi TESTER!", 0, 1},
      {"Bob:tester", 0, 0},  // straight after the colon, no blank before it
      {"Bob: hi tester", 0, 1},
      {"Bob: hi testers", 0, 0},
      {"Bob: hitester now", 0, 0},
      {"Bob: hi \x85tester", 0, 1},
      {"#Bob: hi tester", 0, 0},
      {"#Bob: hi tester", 1, 1},
      {"[Bob: hi tester", 0, 0},
      {"tester here: hello", 0, 0},  // the speaker's own part is skipped
  };
  // The name must stand as a word of its own after the speaker's part, in either letter case. The
  // third field lets lines starting with '#' count.
  for (const auto& c : cases)
    EXPECT_EQ(text_mentions_own_name(c.line, static_cast<int>(strlen(c.line)), c.allow), c.expected) << c.line;
  // At 15 + 190 = 205 bytes the line is not searched successfully, although the name stands in it
  // as a whole word.
  const std::string long_line = "Bob: hi tester " + std::string(190, 'x');
  EXPECT_EQ(text_mentions_own_name(long_line.c_str(), static_cast<int>(long_line.size()), 0), 0);
}

TEST_F(AwayTest, GoingAwayTwiceEmptiesTheFirstPeriodsLog) {
  enter_away_mode();
  private_message_from("Bob", "hi");
  leave_away_mode();
  EXPECT_EQ(pm_log().size(), 1u) << "the log stays for msg after the return";
  // The log is emptied on going away, not on coming back.
  enter_away_mode();
  EXPECT_TRUE(pm_log().empty());
  EXPECT_EQ(pm_log_total(), 0);
}

TEST_F(AwayTest, GoingAwaySitsDownUnlessSitting) {
  // Undoes the fixture's sitting state, so that the sit-down message is sent.
  you_sit = 0;
  enter_away_mode();
  EXPECT_EQ(newest_line().substr(1), "Going AFK");
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, SET_SITTING);
  EXPECT_EQ(frame->payload, bytes{1});
  EXPECT_EQ(away_state, 1);
}

TEST_F(AwayTest, TheSummaryOnReturn) {
  enter_away_mode();
  private_message_from("Bob", "hi");
  private_message_from("Bob", "hi again");
  private_message_from("Eve", "psst");
  find_urls_in_text("see http://example.org", 22);
  // Taken after the messages are stored, so only what leave_away_mode() prints is compared.
  const int before = last_text_line;
  leave_away_mode();
  const std::vector<std::string> expected = {
      "Not AFK any more",
      "You have 3 new messages from the following people: ",
      "#:          Names:         Messages:",
      " 1:              Bob          2",
      " 2:              Eve          1",
      "To print the messages from the different people type #msg <number> or #msg all to view them all",
      "URL seen while AFK: 1",
  };
  EXPECT_EQ(lines_since(before), expected);
  EXPECT_EQ(away_state, 0);

  const int listed = last_text_line;
  // The index counts from 0 while the summary counts from 1, so 1 is Eve, listed as 2. Index 2 is
  // past the end and prints nothing; with all three messages from print_pm_log_all() that makes 1
  // + 0 + 3 = 4 lines.
  print_pm_log_person(1);
  EXPECT_EQ(lines_since(listed), std::vector<std::string>{"<1:15> Eve: psst"});
  print_pm_log_person(2);
  print_pm_log_all();
  EXPECT_EQ(lines_since(listed).size(), 4u);
}

TEST_F(AwayTest, TheIdleCheck) {
  last_activity_time = loop_time_ms;
  // One millisecond beyond the allowed idle time.
  loop_time_ms += auto_away_time + 1;
  check_auto_away();
  EXPECT_EQ(away_state, 1);
  last_activity_time = loop_time_ms;  // a key
  check_auto_away();
  EXPECT_EQ(away_state, 0);
  EXPECT_EQ(newest_line().substr(1), "Not AFK any more");

  // Without an idle time the check neither enters nor leaves; the key still does.
  auto_away_time = 0;
  // Ten idle minutes would be plenty under the old setting, but 0 switches the check off.
  loop_time_ms += 10 * 60 * 1000;
  check_auto_away();
  EXPECT_EQ(away_state, 0);
  toggle_away_mode();
  check_auto_away();
  EXPECT_EQ(away_state, 1);
}

TEST_F(AwayTest, TheLogIsBounded) {
  afk_message[0] = '\0';
  // Past the limit the count goes on rising while the kept texts stop at PM_LOG_MESSAGES_MAX.
  for (int i = 0; i < PM_LOG_MESSAGES_MAX + 5; ++i) private_message_from("Bob", "spam");
  EXPECT_EQ(pm_log_total(), PM_LOG_MESSAGES_MAX + 5);
  EXPECT_EQ(pm_log()[0].message_count, PM_LOG_MESSAGES_MAX + 5);
  EXPECT_EQ(pm_log()[0].messages.size(), static_cast<size_t>(PM_LOG_MESSAGES_MAX));

  free_pm_log();
  // The last three senders get no entry, yet their messages still count in the total.
  for (int i = 0; i < PM_LOG_SENDERS_MAX + 3; ++i) private_message_from(("p" + std::to_string(i)).c_str(), "hi");
  EXPECT_EQ(pm_log().size(), static_cast<size_t>(PM_LOG_SENDERS_MAX));
  EXPECT_EQ(pm_log_total(), PM_LOG_SENDERS_MAX + 3);
}

}  // namespace

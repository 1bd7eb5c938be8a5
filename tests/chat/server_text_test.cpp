// Server text: lines arrive as RAW_TEXT frames through the dispatcher, as from the server,
// and each ends up in the console as it came, changed, or hidden; what the lines act on in
// the client, and what the client sends back, is checked beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "actors/emotes.h"
#include "chat/emotes_window.h"
#include "chat/input_line.h"
#include "chat_fixture.h"
#include "items/counters.h"
#include "items/inventory.h"

using namespace chat_test;

namespace {

// A colour byte is 127 plus the colour number: 127 + 3 = 130 = 0x82, and 127 + 6 = 133 = 0x85.
constexpr char SERVER[] = "\x82";  // colour 3, the server's own lines
constexpr char LOCAL[] = "\x85";   // colour 6, local chat

// Builds the frame by hand: a type byte, a two-byte length with the low byte first, the channel,
// then the text without a closing null. The length counts the type byte but not itself. For "hi",
// payload is 3 (channel and two letters), the length field holds 4 and the whole frame is 6 bytes.
// The block has exactly that size, so the text ends on its last byte.
void dispatch_text(int channel, const std::string& text) {
  const size_t payload = text.size() + 1;
  std::unique_ptr<uint8_t[]> frame(new uint8_t[payload + 3]);
  frame[0] = RAW_TEXT;
  frame[1] = static_cast<uint8_t>((payload + 1) & 0xFF);
  frame[2] = static_cast<uint8_t>((payload + 1) >> 8);
  frame[3] = static_cast<uint8_t>(channel);
  memcpy(frame.get() + 4, text.data(), text.size());
  dispatch_server_message(frame.get(), static_cast<uint32_t>(payload + 3));
}

enum where { SHOWN, HIDDEN };

class ServerTextTest : public ConnectedChatTest {
 protected:
  // Dispatches the line and tells whether it reached the buffer, and as what.
  where arrive(int channel, const std::string& text, std::string* shown_as = nullptr) {
    // Both snapshots are taken before the dispatch. The index tells even when the new line repeats
    // the newest one, and the text tells when the index stays put. SHOWN therefore means that some
    // line was added, not that it was this one: a date line that is replaced by the client's own
    // sentence counts as SHOWN, which is why callers can look at shown_as. It is left untouched
    // for HIDDEN.
    const int before = last_text_line;
    const std::string newest = newest_line();
    dispatch_text(channel, text);
    if (last_text_line == before && newest_line() == newest) return HIDDEN;
    if (shown_as) *shown_as = newest_line();
    return SHOWN;
  }
  void expect_sent(uint8_t type, const bytes& payload) {
    auto frame = sent();
    // A failed ASSERT leaves only this helper, not the calling test; it is here so that an absent
    // frame is not dereferenced below.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, type);
    EXPECT_EQ(frame->payload, payload);
  }
};

}  // namespace

TEST_F(ServerTextTest, WhereEachServerLineEndsUp) {
  struct Case {
    int channel;
    std::string text;
    where expected;
    std::string shown;  // "" : shown as it came
  } cases[] = {
      {3, std::string(SERVER) + "You started to harvest roses.", SHOWN, ""},
      // The date line itself is hidden; the client says the date in its own words.
      {3, std::string(SERVER) + "Game Date: 05/03/0123", SHOWN,
       "\x82Today is the 5th day in the month of Calmira, the year 0123, Age of the Orvanes"},
      {3, std::string(SERVER) + "Game Date: 31/03/0123", SHOWN, ""},  // day 31 is no date
      {3, std::string(SERVER) + "Game Date: none", HIDDEN, ""},
      {3, std::string(SERVER) + "Game Time: 12:34:56", SHOWN, ""},
      {3, std::string(SERVER) + "Glow on!", SHOWN, ""},  // no probe running
      {3, std::string(SERVER) + "Today is a special day: Kite day", SHOWN, ""},
      {3, std::string(SERVER) + "You killed Rat", SHOWN, ""},
      {3, std::string(SERVER) + "Send Item UIDs 1", SHOWN, ""},
      {3, std::string(SERVER) + "You are in Town [12,34]", SHOWN, ""},  // nobody asked
      {3, std::string(SERVER) + "You'd need a pair of binoculars to read the book from here - get closer!", HIDDEN,
       ""},  // no book window asked for a page
      {3, std::string(SERVER) + "#help request from Bob: where is the bank?", SHOWN, ""},
      {1, "\x87[PM from Bob: hi", SHOWN, ""},
      {1, "\x87[PM to Bob: hello", SHOWN, ""},  // the echo of your own message
      {8, "\x87[Mod PM from Mod: behave", SHOWN, ""},
      {0, std::string(LOCAL) + "(*) Tester summoned a rat", SHOWN, ""},
      {0, std::string(LOCAL) + "Bob: hello all", SHOWN, ""},
  };
  // The rows run in order against one client, so what they set adds up and is checked after the
  // loop. Inserting or moving a row can change those later values.
  for (const Case& c : cases) {
    // All rows share the same two checks, so a failure names its row only through this trace.
    SCOPED_TRACE(c.text);
    std::string shown;
    EXPECT_EQ(arrive(c.channel, c.text, &shown), c.expected);
    if (c.expected == SHOWN) {
      EXPECT_EQ(shown, c.shown.empty() ? c.text : c.shown);
    }
  }
  // What the lines did.
  EXPECT_STREQ(harvested_item_name(), "roses");
  // The seconds of "Game Time: 12:34:56".
  EXPECT_EQ(game_second, 56);
  EXPECT_TRUE(game_clock_synchronised());
  EXPECT_EQ(glow_state(), 1);
  EXPECT_EQ(special_day_active(), 1);
  EXPECT_EQ(item_uid_enabled, 1);
  EXPECT_EQ(help_command_enabled, 0);
  EXPECT_EQ(unread_pm_count(), 2) << "the two received messages; the echo is not unread";
  reset_unread_pm_count();
  EXPECT_EQ(unread_pm_count(), 0);

  // The closing counterparts of lines in the table: each is shown like its opening line and takes
  // back the state that one set.
  EXPECT_EQ(arrive(3, std::string(SERVER) + "Day ends: Kite day"), SHOWN);
  EXPECT_EQ(special_day_active(), 0);
  EXPECT_EQ(arrive(3, std::string(SERVER) + "You stopped harvesting."), SHOWN);
  EXPECT_EQ(harvesting_in_progress(), 0);
  EXPECT_EQ(arrive(3, std::string(SERVER) + "Send Item UIDs 0"), SHOWN);
  EXPECT_EQ(item_uid_enabled, 0);

  // The table has the same kind of summoning line shown; with the filter on it is hidden.
  summoning_filter = 1;
  EXPECT_EQ(arrive(0, std::string(LOCAL) + "(*) Tester summoned a bear"), HIDDEN);
}

TEST_F(ServerTextTest, TheGameDateIsSaidInTheCalendarsWords) {
  orvane_test::LogWatch log;
  std::string shown;
  // The date line is replaced by another sentence, so the tests here look at the newest line
  // instead of asking whether this one arrived.
  dispatch_text(3, std::string(SERVER) + "Game Date: 21/12/0007");
  EXPECT_EQ(newest_line(), "\x82Today is the 21st day in the month of Lumeth, the year 0007, Age of the Orvanes");
  // The answer keeps the date as the server wrote it, day first and with the zeros of the year,
  // not the calendar sentence.
  EXPECT_STREQ(request_game_date(nullptr), "21/12/0007");
  dispatch_text(3, std::string(SERVER) + "Game Date: 2/1/9999");
  EXPECT_EQ(newest_line(), "\x82Today is the 2nd day in the month of Aurelan, the year 9999, Age of the Orvanes");
  // The year 9999 above is still accepted and 10000 is not. Error 2 is logged for a date that has
  // its three numbers but one out of range, error 1 for text that holds no date.
  dispatch_text(3, std::string(SERVER) + "Game Date: 13/1/10000");
  EXPECT_TRUE(log.has("error (2) parsing date string: \x82Game Date: 13/1/10000"));
  dispatch_text(3, std::string(SERVER) + "Game Date: never");
  EXPECT_TRUE(log.has("error (1) parsing date string: \x82Game Date: never"));
}

TEST_F(ServerTextTest, RepeatedNoticesShowOnceInFiveSeconds) {
  const std::string storage = std::string(SERVER) + "You cannot access the storage from here!";
  const std::string quiver = std::string(SERVER) + "You need to equip a quiver first!";
  // Set first, so that the refusal below has a harvest to end.
  set_harvesting_flag();
  EXPECT_EQ(arrive(3, storage), SHOWN);
  EXPECT_EQ(harvesting_in_progress(), 0) << "a refused action ends the harvest";
  loop_time_ms += 4000;
  EXPECT_EQ(arrive(3, storage), HIDDEN);
  EXPECT_EQ(arrive(3, quiver), SHOWN) << "each notice keeps its own time";
  reset_storage_notice();
  EXPECT_EQ(arrive(3, storage), SHOWN) << "a storage click lets the next one show";
  // Counted from the last line shown, 4999 ms is still too early and 5000 ms is enough. The line
  // hidden at 4999 ms does not start the wait again, or the one a millisecond later would be
  // hidden too.
  loop_time_ms += 4999;
  EXPECT_EQ(arrive(3, storage), HIDDEN);
  loop_time_ms += 1;
  EXPECT_EQ(arrive(3, storage), SHOWN);
}

TEST_F(ServerTextTest, TheGlowProbeLearnsTheStateAndHidesBothReplies) {
  // The probe works by toggling: the first #glow reveals the state by changing it, the second
  // changes it back. The call returns 1 while the probe is busy and 0 once it is done, and it has
  // to be called repeatedly to move the probe on.
  EXPECT_EQ(glow_indicator_refresh(), 1);
  expect_sent(RAW_TEXT, text_bytes("#glow"));
  EXPECT_EQ(arrive(3, std::string(SERVER) + "Glow on!"), HIDDEN);
  EXPECT_EQ(glow_state(), 1);

  loop_time_ms += 1500;
  EXPECT_EQ(glow_indicator_refresh(), 1);
  // Pushes out anything still queued, so that the silence checked next means no command was issued
  // rather than one waiting in the client.
  flush_send_buffer();
  EXPECT_FALSE(server.next_frame(200)) << "1500 ms after the first reply is not yet the time";
  loop_time_ms += 1;
  EXPECT_EQ(glow_indicator_refresh(), 1);
  expect_sent(RAW_TEXT, text_bytes("#glow"));
  EXPECT_EQ(arrive(3, std::string(SERVER) + "Glow off!"), HIDDEN);
  EXPECT_EQ(glow_state(), 0) << "the state it was in before the probe";
  EXPECT_EQ(glow_indicator_refresh(), 0) << "finished";

  // Later replies are the player's own and are shown.
  EXPECT_EQ(arrive(3, std::string(SERVER) + "Glow on!"), SHOWN);
  EXPECT_EQ(glow_state(), 1);

  // After a new log-in the probe runs again; without the perk its answer is hidden and the
  // indicator stays busy.
  reset_glow_probe();
  loop_time_ms += 5000;
  EXPECT_EQ(glow_indicator_refresh(), 1);
  expect_sent(RAW_TEXT, text_bytes("#glow"));
  // A refusal means there was no toggle to undo, so no second #glow follows. It is also the only
  // reply the probe hides here; the same words arriving later are shown.
  EXPECT_EQ(arrive(3, std::string(SERVER) + "You need the I glow in the dark perk in order to use this."), HIDDEN);
  loop_time_ms += 5000;
  EXPECT_EQ(glow_indicator_refresh(), 1);
  expect_nothing_sent("no retry without the perk");
  EXPECT_EQ(arrive(3, std::string(SERVER) + "You need the I glow in the dark perk in order to use this."), SHOWN);
}

TEST_F(ServerTextTest, ThePositionAnswerIsSharedInChatWhenAskedFor) {
  // With the mode at 2 the answer is taken out of the console, its place and coordinates are sent
  // on as a chat line, and the mode drops to 0. That drop is what lets the second answer through.
  location_request_mode = 2;
  EXPECT_EQ(arrive(3, std::string(SERVER) + "You are in Town [12,34]"), HIDDEN);
  expect_sent(RAW_TEXT, text_bytes("@My Position: Town [12,34]"));
  EXPECT_EQ(location_request_mode, 0);
  EXPECT_EQ(arrive(3, std::string(SERVER) + "You are in Town [12,35]"), SHOWN) << "only the one answer";
}

TEST_F(ServerTextTest, LocalChatBeforeYourActorIsKnownIsShown) {
  // An emote table with the word "wave".
  emote_def wave{};
  wave.id = 7;
  emote_command command{};
  strcpy_capped(command.command, "wave", sizeof(command.command));
  command.emote = &wave;
  emote_commands = alloc_hash_table(16, hash_string_key, string_keys_equal, nullptr);
  hash_table_insert(emote_commands, text_key(command.command), &command);

  EXPECT_EQ(match_emote_word("wave", 0), 1);
  EXPECT_EQ(match_emote_word("bow", 0), 0);

  orvane_test::LogWatch log;
  // The text is a known emote word, yet the line stays visible because no actor is found for the
  // speaker; the miss is only logged.
  EXPECT_EQ(arrive(0, std::string(LOCAL) + "Tester: wave"), SHOWN);
  EXPECT_TRUE(log.has("Unable to find actor who just said local text?? name: Tester"));
  // Lines whose speaker cannot be told are never taken for emotes.
  EXPECT_EQ(local_text_is_only_emotes((std::string(LOCAL) + "an_overly_long_speaker_name: wave").c_str()), 0);
  // No colon, so there is no speaker part at all. The line before has a valid emote word, so its 0
  // comes from the 27-character name.
  EXPECT_EQ(local_text_is_only_emotes((std::string(LOCAL) + "nobody").c_str()), 0);

  // The table was given addresses of locals of this test. It is destroyed and the global pointer
  // cleared before they go out of scope, or a later lookup would read dead stack memory.
  destroy_hash_table(emote_commands);
  emote_commands = nullptr;
}

TEST_F(ServerTextTest, EmotesGoOutAtMostOnceASecond) {
  send_emote(7);
  expect_sent(PERFORM_EMOTE, {7});
  // Exactly 1000 ms after the first emote is still too soon, 1001 ms is not. The next frame after
  // 7 is 9, so emote 8 is dropped, not queued for later, and the dropped attempt does not restart
  // the wait.
  loop_time_ms += 1000;
  send_emote(8);
  loop_time_ms += 1;
  send_emote(9);
  expect_sent(PERFORM_EMOTE, {9});
}

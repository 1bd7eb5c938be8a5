// The quest log's model and files: the log line parser's cases, the quest list's title
// requests (one at a time, dropped after 5 s by a clock the test moves), finished quests,
// duplicates, the filter, finding and copying, and the two files byte for byte after a session,
// including the former "quest.log", a second character in the same run and a failed save.
// Requests go to a recorder; no window or server is needed.
#include "windows/questlog.h"

#include <gtest/gtest.h>
#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "support/test_support.h"
#include "windows/dialogues.h"
#include "windows/window_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;
using namespace quest_log;

// The requests in the order they were sent, one byte string each. Tests compare the whole list, so
// a request too many fails as surely as a missing one.
std::vector<bytes> sent;
// Copies the bytes, because the caller's buffer need not outlive the call, and returns the full
// length as a sender that took everything would.
long record_send(const uint8_t* b, int length) {
  sent.emplace_back(b, b + length);
  return length;
}
// SetUp does not put this back, so a test can rely on the time it adds but not on the starting
// value.
uint32_t now_ms = 100000;
uint32_t test_clock() { return now_ms; }

// The type and the quest id; the connection adds the length.
bytes ask_title(uint16_t id) { return {63, static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)}; }

// Byte 138, a name, ": ", a colour code and words: a line as the client writes it.
std::string npc_line(const std::string& npc, const std::string& words) { return "\x8a" + npc + ": \x85" + words; }

// Joins the wrapped lines with nothing between them. The result equals the unwrapped text only if
// wrapping keeps the blank at which it breaks a line.
std::string joined(const Quest_Entry& e) {
  std::string text;
  for (const std::string& line : e.lines) text += line;
  return text;
}

// A negative last_text_line means that nothing was written yet, which reads as an empty string.
std::string last_console_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

// The name is appended without a separator, so server_config_dir() has to end in one.
std::string config_file(const std::string& name) { return std::string(server_config_dir()) + name; }

// A file that cannot be opened gives "<missing>", which tells an absent file from an empty one.
std::string read_all(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
  fclose(f);
  return text;
}

// Binary mode keeps carriage returns and line feeds as given. The ASSERT leaves only this helper,
// so after a failed open the calling test runs on.
void write_all(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Each test starts with an empty model, no files and no options set. SetUp logs nobody in: a test
// that needs files calls log_in() itself, after writing any file that the log-in should find.
class QuestLog : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be checked
    // before going on here.
    if (HasFatalFailure()) return;
    reset_questlog();
    questlog_send = record_send;
    questlog_clock = test_clock;
    sent.clear();
    npc_name[0] = '\0';
    set_quest_log_option_bits(0);
    remove_files();
  }
  void TearDown() override {
    reset_questlog();
    // A former "quest.log" left behind would be copied into the next test's log-in.
    remove_files();
    // The other tests of the program talk to a server through the real sender.
    questlog_send = send_message_buffer;
    // With the test clock left in place, time would stand still for later tests and their title
    // requests would never run out.
    questlog_clock = SDL_GetTicks;
    npc_name[0] = '\0';
    WindowFixture::TearDown();
  }
  // Covers the two characters the tests log in as and the former log; a test with another
  // character has to add its files here. On POSIX, remove() also takes an empty directory, such as
  // a failed run of the save test may leave.
  static void remove_files() {
    for (const char* name : {"quest_quester.list", "quest_quester.log", "quest_other.list", "quest_other.log",
                             "quest.log"})
      std::remove(config_file(name).c_str());
  }
  // Logs in as name: the files of that character are read.
  static void log_in(const char* name) {
    // The name goes first because loading takes the file names from it: "Quester" reads
    // quest_quester.list and quest_quester.log.
    set_login_name(name);
    load_questlog();
  }
  // Plays an NPC speaking: the name goes into npc_name and the line holds just a colour code and
  // the words, so the model has to put the name in front itself. An id set before with
  // set_next_quest_entry_id() is used up by this line.
  static void say(const std::string& npc, const std::string& words) {
    snprintf(npc_name, sizeof(npc_name), "%s", npc.c_str());
    const std::string text = "\x85" + words;
    add_questlog_line(text.c_str(), static_cast<int>(text.size()));
  }
};

// text is the entry's lines joined again, without the quest id. marks_modified tells whether
// parsing sets the log's modified flag; in the cases below just the lines that begin with '<' do.
struct parse_case {
  const char* what;
  std::string line;
  std::string npc;
  uint16_t quest;
  std::string text;
  bool marks_modified;
};

TEST_F(QuestLog, ParsesLogLines) {
  const std::string fourteen = "Abcdefghijklmn", fifteen = "Abcdefghijklmno";
  // A line whose name cannot be read is kept whole as the words of the speaker "----". An id at
  // the end counts only if it is digits that fit 16 bits: 70000 is above 65535 and stays text. In
  // the last case a line feed becomes a blank unless a blank stands before it, and the carriage
  // return goes: "one\ntwo \nthree\r\n" gives "one two three ".
  const parse_case cases[] = {
      {"an old-format id in front", "<12>" + npc_line("Elder", "Go"), "Elder", 12, npc_line("Elder", "Go"), true},
      {"an id in front without digits", "<x>" + npc_line("Elder", "Go"), "Elder", 0, npc_line("Elder", "Go"), true},
      {"a '<' without '>'", "<12" + npc_line("Elder", "Go"), "----", ALL_QUESTS, "\x8a----: <12" + npc_line("Elder", "Go"),
       true},
      {"an id at the end", npc_line("Elder", "Go<<7>>"), "Elder", 7, npc_line("Elder", "Go"), false},
      {"letters in the id kept as text", npc_line("Elder", "Go<<12a>>"), "Elder", ALL_QUESTS,
       npc_line("Elder", "Go<<12a>>"), false},
      {"an empty id kept as text", npc_line("Elder", "Go<<>>"), "Elder", ALL_QUESTS, npc_line("Elder", "Go<<>>"), false},
      {"an id no quest number holds kept as text", npc_line("Elder", "Go<<70000>>"), "Elder", ALL_QUESTS,
       npc_line("Elder", "Go<<70000>>"), false},
      {"no byte 138", "Just words", "----", ALL_QUESTS, "\x8a----: Just words", false},
      {"no colour code after the name", "\x8a" "Elder: Go", "----", ALL_QUESTS, "\x8a----: \x8a" "Elder: Go", false},
      {"a 14-byte name", npc_line(fourteen, "Hi"), fourteen, ALL_QUESTS, npc_line(fourteen, "Hi"), false},
      {"a 15-byte name", npc_line(fifteen, "Hi"), "----", ALL_QUESTS, "\x8a----: " + npc_line(fifteen, "Hi"), false},
      {"line ends and carriage returns", npc_line("Elder", "one\ntwo \nthree\r\n"), "Elder", ALL_QUESTS,
       npc_line("Elder", "one two three "), false},
  };
  for (const parse_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh log for each case, so that modified starts false and shows what this one line did.
    Entries log;
    const Quest_Entry e = log.parse_line(c.line);
    EXPECT_EQ(e.npc, c.npc);
    EXPECT_EQ(e.quest_id, c.quest);
    EXPECT_EQ(joined(e), c.text);
    EXPECT_EQ(log.modified, c.marks_modified);
    EXPECT_EQ(e.prefix, c.npc + ":");
    // The checksum adds the bytes of the text, with byte 138 and the colour code but without the
    // id, modulo 65536. For the elder's "Go" that is 138 + 492 + 90 + 133 + 182 = 1035.
    uint16_t sum = 0;
    // Read as unsigned so that byte 0x8a adds 138; as a signed char it would add -118 and give
    // another sum.
    for (unsigned char b : c.text) sum = static_cast<uint16_t>(sum + b);
    EXPECT_EQ(e.checksum, sum);
    EXPECT_TRUE(filter().npcs[c.npc]) << "the speaker is selected in the NPC filter";
  }
  // The old format is written back with the id at the end.
  Entries log;
  EXPECT_EQ(Entries::file_line(log.parse_line("<12>" + npc_line("Elder", "Go"))), npc_line("Elder", "Go") + "<<12>>\n");
  // The quest list is shared by the cases above although each had its own log: 7 comes from the
  // "Go<<7>>" case, while 12 was read only in front of a line.
  EXPECT_TRUE(quest_list().quests.count(7)) << "an id at the end lists its quest";
  EXPECT_FALSE(quest_list().quests.count(12)) << "an id in front only marks the entry";
}

TEST_F(QuestLog, WrapsLongEntriesKeepingTheBlankOfEachBreak) {
  Entries log;
  log.wrap_width = 200;
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  const Quest_Entry e = log.make_entry("Elder", words);
  // With three lines or more, the first one ends at a break. The words themselves end in a blank,
  // so on an unwrapped entry the check of lines[0] would prove nothing.
  ASSERT_GT(e.lines.size(), 2u);
  EXPECT_EQ(joined(e), "\x8a" "Elder: " + words) << "the text put back together";
  EXPECT_EQ(e.lines[0].back(), ' ');
  // No glyph fits into one pixel; the wrapping still has to come to an end and lose nothing.
  log.wrap_width = 1;
  Quest_Entry narrow = log.make_entry("Elder", "x");
  EXPECT_EQ(joined(narrow), "\x8a" "Elder: x") << "a width below one glyph keeps the text";
}

// An answer carries only the title and no quest id, so it is given to the request at the front of
// the queue. That is why a second request must not go out before the first is answered or dropped.
TEST_F(QuestLog, TitlesAreAskedOneAtATimeAndDroppedAfterFiveSeconds) {
  Quest_List& list = quest_list();
  list.add_quest(12);
  list.add_quest(13);
  list.add_quest(12);
  list.add_quest(ALL_QUESTS);
  // The repeated 12 and ALL_QUESTS add no request, so the queue holds 12, which is sent, and 13,
  // which waits.
  ASSERT_EQ(sent, (std::vector<bytes>{ask_title(12)})) << "the second waits for the first answer";
  EXPECT_EQ(list.requests.size(), 2u);

  set_quest_title("The Wolf at the Well\nsecond line", 40);
  EXPECT_EQ(list.quests[12].title, "The Wolf at the Well") << "a title ends at a line end";
  ASSERT_EQ(sent, (std::vector<bytes>{ask_title(12), ask_title(13)}));

  // 13 is never answered: kept at 5 s, dropped after; the next draw sends the next request.
  list.add_quest(14);
  // 13 went out when the title of 12 came in, at the present time, so this call finds it zero
  // milliseconds old and must leave it alone.
  list.service_title_requests();
  now_ms += TITLE_REQUEST_TIMEOUT_MS;
  list.service_title_requests();
  EXPECT_EQ(list.requests.front().id, 13);
  // The limit itself still counts as in time: at exactly TITLE_REQUEST_TIMEOUT_MS the request
  // stays, and one millisecond more drops it.
  now_ms += 1;
  list.service_title_requests();
  ASSERT_EQ(list.requests.front().id, 14);
  // The call that drops 13 sends nothing, so two requests are still on record; 14 goes out with
  // the following call.
  EXPECT_EQ(sent.size(), 2u);
  list.service_title_requests();
  EXPECT_EQ(sent.back(), ask_title(14));

  // The explicit length of 11 (4 + 1 + 6) carries the zero byte and what follows it into the
  // string; without it the text would end at "Ring".
  const std::string title("Ring\0hidden", 11);
  set_quest_title(title.data(), static_cast<int>(title.size()));
  EXPECT_EQ(list.quests[14].title, "Ring") << "a title ends at a zero byte";
  EXPECT_TRUE(list.quests[13].title.empty());

  testing::internal::CaptureStderr();
  // The queue is empty by now, so there is no quest this title could belong to. It is reported on
  // stderr and otherwise ignored.
  set_quest_title("Stray", 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Received title [Stray] but not requested\n");
}

TEST_F(QuestLog, ATitleForAQuestNoLongerListedWaitsForItsTimeout) {
  Quest_List& list = quest_list();
  list.add_quest(5);
  // Takes the quest out while its request is still waiting, so the title finds a request but no
  // quest to be stored in. The request must neither bring the quest back nor be settled by the
  // title.
  list.quests.erase(5);
  set_quest_title("Lost", 4);
  ASSERT_EQ(list.requests.size(), 1u);
  now_ms += TITLE_REQUEST_TIMEOUT_MS + 1;
  list.service_title_requests();
  EXPECT_TRUE(list.requests.empty());
}

// A quest can be reported finished before any line named it. It is then listed like a new one,
// with its title request. ALL_QUESTS is the id of the "Show all quests" row, not of a quest, and
// is ignored.
TEST_F(QuestLog, AFinishedQuestNotListedIsAddedCompletedAndItsTitleAsked) {
  set_quest_finished(40);
  ASSERT_TRUE(quest_list().quests.count(40));
  EXPECT_TRUE(quest_list().quests[40].completed);
  EXPECT_EQ(sent, (std::vector<bytes>{ask_title(40)}));
  set_quest_finished(ALL_QUESTS);
  EXPECT_FALSE(quest_list().quests.count(ALL_QUESTS));

  // The shown count follows "hide completed".
  log_in("Quester");
  quest_list().add_quest(41);
  EXPECT_EQ(quest_list().shown_count, 3) << "all quests, 40 and 41";
  // Bit value 2 is "hide completed". Of the three rows, 40 is completed and drops out, which
  // leaves "Show all quests" and 41.
  set_quest_log_option_bits(2);
  EXPECT_EQ(quest_list().shown_count, 2);
}

TEST_F(QuestLog, DuplicatesAreMarkedDeletedKeepingTheFirst) {
  // Copies an NPC says again are dropped as they come; a log of an earlier version holds them.
  std::string earlier;
  for (const char* words : {"Bring wood", "Find the ring", "Bring wood", "Bring wood"})
    earlier += npc_line("Elder", std::string(words) + "\n");
  // The duplicates go in through the file because say() would drop them before they became
  // entries.
  write_all(config_file("quest_quester.log"), earlier + npc_line("Smith", "Bring wood\n"));
  log_in("Quester");
  Entries& log = entries();
  ASSERT_EQ(log.entries.size(), 5u);
  // Cleared so that the check further down sees what delete_duplicates() sets, not something left
  // from loading.
  log.modified = false;
  EXPECT_EQ(log.delete_duplicates(), 2);
  // Entries 2 and 3 repeat entry 0. Entry 4 has the same words but another speaker, so it counts
  // as unique: 5 - 2 = 3.
  const bool deleted[] = {false, false, true, true, false};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(log.entries[i].deleted, deleted[i]) << i;
  EXPECT_EQ(log.entries[2].prefix, "(Deleted)");
  EXPECT_TRUE(log.modified);
  EXPECT_EQ(last_console_line(), "\x82...unique entries: 3, deleted duplicates: 2.");

  // Deleted entries neither match nor copy their words, and are not written.
  EXPECT_FALSE(Entries::matches(log.entries[2], ""));
  EXPECT_EQ(Entries::plain_text(log.entries[2]), "(Deleted)\n");
  // As the log is marked modified, unloading writes it anew from the entries that are not deleted.
  unload_questlog();
  EXPECT_EQ(read_all(config_file("quest_quester.log")),
            npc_line("Elder", "Bring wood\n") + npc_line("Elder", "Find the ring\n") + npc_line("Smith", "Bring wood\n"));
}

TEST_F(QuestLog, FindsAndCopiesWithoutColourCodes) {
  Entries log;
  // Narrow enough to break the sentence, so that the queries run on an entry of several lines.
  log.wrap_width = 150;
  const Quest_Entry e = log.make_entry("Elder", "\x85The WOLF drinks at the well every single night");
  ASSERT_GT(e.lines.size(), 1u);
  struct {
    const char* query;
    bool found;
  } const cases[] = {{"wolf", true}, {"elder: the", true}, {"", true}, {"bear", false}, {"\x85The", false}};
  for (const auto& c : cases) EXPECT_EQ(Entries::matches(e, c.query), c.found) << c.query;
  const std::string copied = Entries::plain_text(e);
  EXPECT_EQ(copied.back(), '\n');
  EXPECT_EQ(copied.find('\x8a'), std::string::npos);
  EXPECT_EQ(copied.substr(0, 10), "Elder: The");
}

TEST_F(QuestLog, TheFilterFollowsNewLinesAndKeepsItsTopEntry) {
  log_in("Quester");
  say("Elder", "one");
  set_next_quest_entry_id(12);
  say("Elder", "two");
  say("Smith", "three");
  Filter& f = filter();

  f.mode = Filter::ONE_QUEST;
  f.selected_quest = 12;
  // The argument is an entry index, top_entry a position in shown. Entry 2 is filtered out and
  // only entry 1, before it, is shown, so top_entry becomes 1, one past the last position; code
  // that reads shown[top_entry] has to allow for that.
  f.refilter(2);
  EXPECT_EQ(f.shown, (std::vector<size_t>{1}));
  EXPECT_EQ(f.top_entry, 1) << "the entry after the one kept is the next shown";

  set_next_quest_entry_id(13);
  say("Elder", "four");
  EXPECT_EQ(f.selected_quest, 13) << "a new line switches the filter to its quest";
  EXPECT_EQ(f.shown, (std::vector<size_t>{3}));
  // The id 13 was used up by "four", so this line belongs to no quest. In ONE_QUEST mode the
  // selection ALL_QUESTS lets each of the five entries through.
  say("Elder", "five");
  EXPECT_EQ(f.selected_quest, ALL_QUESTS) << "a line without a quest shows every entry";
  EXPECT_EQ(f.shown.size(), 5u);

  f.mode = Filter::SELECTED_NPCS;
  f.npcs["Elder"] = false;
  f.refilter(0);
  EXPECT_EQ(f.shown, (std::vector<size_t>{2}));
  f.mode = Filter::SELECTED_ENTRIES;
  // These are indices into the whole log, not into shown. Entry 4 then stands at position 1 of
  // shown, which is the top_entry expected below.
  f.selected_entries = {0, 4};
  f.refilter(4);
  EXPECT_EQ(f.shown, (std::vector<size_t>{0, 4}));
  EXPECT_EQ(f.top_entry, 1);
  f.show_all(0);
  EXPECT_EQ(f.shown.size(), 5u);
  EXPECT_TRUE(f.npcs["Elder"]);
}

// A line is dropped only if speaker, words and quest all equal those of an entry that is not
// deleted. The six calls before the count keep three: without a quest, for quest 12, and the
// smith's.
TEST_F(QuestLog, AnNpcLineIdenticalToAKeptEntryIsDropped) {
  log_in("Quester");
  const std::string pelts = "Bring ten pelts.";
  say("Elder", pelts);
  say("Elder", pelts);
  set_next_quest_entry_id(12);
  say("Elder", pelts);  // the same words for a quest: an entry of its own
  set_next_quest_entry_id(12);
  say("Elder", pelts);
  // If the dropped line left 12 pending, the smith's line below would be filed under that quest.
  EXPECT_FALSE(waiting_for_questlog_entry()) << "a dropped line still takes the quest it was sent for";
  say("Smith", pelts);
  ASSERT_EQ(entries().entries.size(), 3u);
  EXPECT_EQ(read_all(config_file("quest_quester.log")),
            npc_line("Elder", pelts + "\n") + npc_line("Elder", pelts + "<<12>>\n") + npc_line("Smith", pelts + "\n"));
  // A deleted entry is kept no more: its words make a new entry.
  entries().entries[0].deleted = true;
  say("Elder", pelts);
  EXPECT_EQ(entries().entries.size(), 4u);
}

TEST_F(QuestLog, NpcLinesStopAtTheSessionsLimits) {
  struct limit_case {
    const char* what;
    size_t words;   // bytes of each line's words
    size_t lines;   // lines said
    size_t kept;    // entries they make
  };
  // A file line is byte 138, "Elder: ", a colour code, the words and a line feed.
  const size_t long_line = 8000 + 10;
  // The frame around the words is 1 + 7 + 1 + 1 = 10 bytes. The division rounds down because a
  // line that would pass the byte limit is dropped whole, not cut.
  const limit_case cases[] = {
      {"short lines stop at the entries' limit", 20, QUEST_LOG_SESSION_ENTRIES + 50, QUEST_LOG_SESSION_ENTRIES},
      {"long lines stop at the file's limit", 8000, 200, QUEST_LOG_SESSION_BYTES / long_line},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_questlog();
    remove_files();
    // An entry from before the session shows that the limits count only new lines: it comes on top
    // of the kept ones.
    write_all(config_file("quest_quester.log"), npc_line("Elder", "An entry of an earlier session.\n"));
    orvane_test::LogWatch log;
    log_in("Quester");
    for (size_t i = 0; i < c.lines; ++i) {
      // The number in front makes each line different; equal lines would be dropped as duplicates
      // and never reach a limit. Filling with 'w' gives the exact length: "0 " and 18 letters make
      // 20 bytes.
      std::string words = std::to_string(i) + " ";
      words += std::string(c.words - words.size(), 'w');
      say("Elder", words);
    }
    EXPECT_EQ(entries().entries.size(), 1 + c.kept) << "the earlier session's entry and the lines kept";
    struct stat st {};
    ASSERT_EQ(stat(config_file("quest_quester.log").c_str(), &st), 0);
    // The 64 bytes leave room for the earlier session's line, which takes 41.
    EXPECT_LE(static_cast<size_t>(st.st_size), 64 + QUEST_LOG_SESSION_BYTES);
    // One message for the session, however many lines are turned away after it.
    EXPECT_EQ(log.count("further NPC lines are not kept"), 1u);
  }
  // The next session takes lines again.
  reset_questlog();
  log_in("Quester");
  const size_t before = entries().entries.size();
  say("Elder", "A new day.");
  EXPECT_EQ(entries().entries.size(), before + 1);
}

TEST_F(QuestLog, ASessionWritesBothFilesByteForByte) {
  log_in("Quester");
  EXPECT_EQ(quest_list().quests.begin()->second.title, "Show all quests");
  set_next_quest_entry_id(12);
  say("Elder", "Drive off the wolf.");
  EXPECT_FALSE(waiting_for_questlog_entry());
  set_quest_title("The Wolf at the Well", 20);
  say("Elder", "Thank you.");
  set_quest_finished(3);
  // Appended as they came; the list only at the save.
  EXPECT_EQ(read_all(config_file("quest_quester.log")),
            npc_line("Elder", "Drive off the wolf.<<12>>\n") + npc_line("Elder", "Thank you.\n"));
  EXPECT_EQ(read_all(config_file("quest_quester.list")), "<missing>");
  unload_questlog();
  // Each line is the id, the completed flag and the title. Quest 3 has no title yet, so its line
  // ends in a blank; it comes before 12 although it was added later. The "Show all quests" row is
  // not written.
  EXPECT_EQ(read_all(config_file("quest_quester.list")), "3 1 \n12 0 The Wolf at the Well\n");
  EXPECT_EQ(read_all(config_file("quest_quester.log")),
            npc_line("Elder", "Drive off the wolf.<<12>>\n") + npc_line("Elder", "Thank you.\n"))
      << "new lines alone do not rewrite the log";

  // The next run reads them back: 3 has no title and is asked for again.
  reset_questlog();
  sent.clear();
  log_in("Quester");
  ASSERT_EQ(entries().entries.size(), 2u);
  EXPECT_EQ(entries().entries[0].quest_id, 12);
  EXPECT_EQ(joined(entries().entries[0]), npc_line("Elder", "Drive off the wolf."));
  EXPECT_TRUE(quest_list().quests[3].completed);
  EXPECT_EQ(quest_list().quests[12].title, "The Wolf at the Well");
  EXPECT_EQ(sent, (std::vector<bytes>{ask_title(3)}));
  // Reading must not mark anything modified, or a session without changes would rewrite the files.
  EXPECT_FALSE(quest_list().modified);
  EXPECT_FALSE(entries().modified);
}

TEST_F(QuestLog, TheListReaderSkipsBadLinesAndKeepsTheFirstOfAnId) {
  Quest_List list;
  // Left are 7 with its title trimmed, 8 despite the blank in front, and 9, whose missing flag
  // reads as not completed. The line without a number, the second 7, 65536 as too large and 65535
  // as the id of all quests are skipped.
  list.read("7 1   Seven  \r\nx 0 Bad\n7 0 Again\n\n 8 0\n65536 0 Too big\n65535 0 All\n9 Nine\n");
  ASSERT_EQ(list.quests.size(), 3u);
  EXPECT_EQ(list.quests[7].title, "Seven");
  EXPECT_TRUE(list.quests[7].completed);
  EXPECT_TRUE(list.quests[8].title.empty());
  EXPECT_EQ(list.quests[9].title, "Nine");
  EXPECT_FALSE(list.quests[9].completed);
  EXPECT_EQ(sent, (std::vector<bytes>{ask_title(8)}));
}

TEST_F(QuestLog, TheFormerLogIsReadAndCopiedToTheCharactersFile) {
  // The character has no log of its own here, which is when the former one is read. The blank line
  // between the two makes no entry.
  write_all(config_file("quest.log"), "<3>" + npc_line("Old", "ancient words") + "\n\n" + "plain\n");
  log_in("Quester");
  ASSERT_EQ(entries().entries.size(), 2u);
  const std::string copy = npc_line("Old", "ancient words<<3>>\n") + "\x8a----: plain\n";
  EXPECT_EQ(read_all(config_file("quest_quester.log")), copy);
  EXPECT_EQ(read_all(config_file("quest.log")).substr(0, 3), "<3>") << "the former file is left as it was";
  EXPECT_TRUE(entries().modified) << "its old-format line";
  unload_questlog();
  EXPECT_EQ(read_all(config_file("quest_quester.log")), copy);
}

TEST_F(QuestLog, AnotherCharacterInTheSameRunKeepsEachOnesFiles) {
  log_in("Quester");
  say("Elder", "For the first.");
  set_quest_finished(4);
  log_in("Quester");
  EXPECT_EQ(read_all(config_file("quest_quester.list")), "4 1 \n") << "the same character's log-in saves";

  set_quest_finished(5);
  // log_in() sets the new login name before loading, so the model has to save under the name it
  // was loaded with and not ask for the current one.
  log_in("Other");
  EXPECT_EQ(read_all(config_file("quest_quester.list")), "4 1 \n5 1 \n") << "written under the old name";
  EXPECT_TRUE(entries().entries.empty()) << "the new character starts from its own files";
  EXPECT_FALSE(quest_list().quests.count(4));
  say("Elder", "For the second.");
  unload_questlog();
  EXPECT_EQ(read_all(config_file("quest_other.log")), npc_line("Elder", "For the second.\n"));
  EXPECT_EQ(read_all(config_file("quest_quester.log")), npc_line("Elder", "For the first.\n"));
  EXPECT_EQ(read_all(config_file("quest_other.list")), "<missing>") << "nothing changed in its list";
}

TEST_F(QuestLog, AFailedSaveIsReportedAndRetried) {
  log_in("Quester");
  const std::string list = config_file("quest_quester.list");
  const std::string log = config_file("quest_quester.log");
  // A directory in the file's place makes opening for writing fail whatever rights the user has.
  ASSERT_EQ(mkdir(list.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
  set_quest_finished(6);
  say("Elder", "Lost at first.");
  EXPECT_EQ(last_console_line(), "\x86" "Can't write to file " + log);
  unload_questlog();
  EXPECT_EQ(last_console_line(), "\x86" "Can't write to file " + list);
  EXPECT_TRUE(quest_list().modified);
  EXPECT_TRUE(entries().modified);
  rmdir(list.c_str());
  rmdir(log.c_str());
  // The failed unload kept the entries, the list and both modified flags, so calling it again
  // writes what was lost.
  unload_questlog();
  EXPECT_EQ(read_all(list), "6 1 \n");
  EXPECT_EQ(read_all(log), npc_line("Elder", "Lost at first.\n"));
}

TEST_F(QuestLog, PopupLinesAndLinesBeforeALogInAreKeptInMemory) {
  // No character yet: nothing is written, the entry waits for the first save.
  const std::string text = npc_line("Tom", "Quest words");
  // npc_name is empty here; the speaker has to come from the name that the line itself carries
  // after byte 138.
  add_questlog_line(text.c_str(), static_cast<int>(text.size()));
  ASSERT_EQ(entries().entries.size(), 1u);
  EXPECT_EQ(entries().entries[0].npc, "Tom");
  EXPECT_TRUE(entries().modified);
}

TEST_F(QuestLog, MissingWindowOptionsReadOff) {
  // Sets the bits first, so that a result of 0 shows that loading cleared them.
  set_quest_log_option_bits(7);
  load_quest_log_options("quest_log_test_absent");
  EXPECT_EQ(get_quest_log_option_bits(), 0u);
}

}  // namespace

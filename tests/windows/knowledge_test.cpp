// Knowledge and research without a window: reading the list (names cut to 39 characters and
// converted, the 1024-entry limit, a missing file), the server's three messages, the one
// "#research" a full stats block sends and its hidden reply, the rate and its estimate (also
// without Will and Reasoning), the reading tags, the list's scroll maximum and the tab's layout.
#include "windows/knowledge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "windows/stats.h"

namespace {

std::vector<std::string> chat_sent;
std::vector<std::vector<uint8_t>> messages_sent;  // kept from the network
void record_chat(char* text, int length) { chat_sent.emplace_back(text, static_cast<size_t>(length)); }
long record_message(const uint8_t* bytes, int length) {
  messages_sent.emplace_back(bytes, bytes + length);
  return length;
}

std::string newest_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

class Knowledge : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    init_text_buffer();
    log_chat = 0;
    player_stats = player_stats_record{};
    player_stats.researching = NO_RESEARCH;
    reset_research_state();
    saved_chat = knowledge_chat;
    saved_send = knowledge_send;
    knowledge_chat = record_chat;
    knowledge_send = record_message;
    chat_sent.clear();
    messages_sent.clear();
    data = orvane_test::make_scratch_dir("knowledge_data") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
  }
  void TearDown() override {
    cleanup_text_buffers();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
    knowledge_chat = saved_chat;
    knowledge_send = saved_send;
    reset_research_state();
    player_stats = player_stats_record{};
    player_stats.researching = NO_RESEARCH;
    for (knowledge_entry& k : knowledge_list) k = knowledge_entry{};
    knowledge_count = 0;
  }
  void (*saved_chat)(char*, int) = nullptr;
  long (*saved_send)(const uint8_t*, int) = nullptr;
  void write_list(const std::string& text) {
    ASSERT_EQ(std::system(("mkdir -p '" + data + "languages/en'").c_str()), 0);
    std::ofstream(data + "languages/en/knowledge.lst", std::ios::binary) << text;
  }
  // A research under way: completed of total points, with this mind.
  void researching(int id, int completed, int total, int will, int reasoning) {
    player_stats.researching = static_cast<uint16_t>(id);
    player_stats.research_completed = completed;
    player_stats.research_total = total;
    player_stats.wil.cur = static_cast<int16_t>(will);
    player_stats.rea.cur = static_cast<int16_t>(reasoning);
  }
  std::string eta() {
    char text[64];
    format_research_eta(text, sizeof(text));
    return text;
  }
  std::string data;
};

TEST_F(Knowledge, TheListReadsOneNameALineAndStopsAt1024Entries) {
  std::string text = "Herbology\r\nSm\xc3\xa9lting\n" + std::string(60, 'x') + "\n";
  for (int i = 3; i < 1030; ++i) text += "Topic " + std::to_string(i) + "\n";
  write_list(text);
  load_knowledge_list();
  EXPECT_EQ(knowledge_count, KNOWLEDGE_LIST_SIZE);
  EXPECT_STREQ(knowledge_list[0].name, "Herbology");
  EXPECT_STREQ(knowledge_list[1].name, "Sm\xe9lting");  // ISO-8859-1
  EXPECT_EQ(std::string(knowledge_list[2].name), std::string(39, 'x'));
  EXPECT_STREQ(knowledge_list[1023].name, "Topic 1023");

  // A missing file leaves the list empty.
  ASSERT_EQ(std::system(("rm -f '" + data + "languages/en/knowledge.lst'").c_str()), 0);
  load_knowledge_list();
  EXPECT_EQ(knowledge_count, 0);
  EXPECT_STREQ(knowledge_list[0].name, "");
}

TEST_F(Knowledge, ServerMessagesSetWhatThePlayerKnows) {
  knowledge_list[3].present = 1;
  const uint8_t bits[2] = {0x05, 0x80};  // ids 0, 2 and 15
  set_knowledge_bits(2, bits);
  for (int id = 0; id < 20; ++id) EXPECT_EQ(knowledge_list[id].present, id == 0 || id == 2 || id == 15) << id;
  // More than 128 bytes are not read past the list.
  std::vector<uint8_t> many(300, 0xff);
  set_knowledge_bits(static_cast<int>(many.size()), many.data());
  EXPECT_EQ(knowledge_list[1023].present, 1);
  set_knowledge_bits(0, nullptr);
  add_knowledge(1023);
  add_knowledge(1024);
  add_knowledge(-1);
  EXPECT_EQ(knowledge_list[1023].present, 1);

  struct Tag {
    int id;
    const char* tag;
  } tags[] = {{1023, " (read)"}, {5, " (reading)"}, {6, " (unread)"}, {1024, ""}, {-3, ""}};
  player_stats.researching = 5;
  for (const Tag& t : tags) EXPECT_STREQ(book_read_state(t.id), t.tag) << t.id;
}

TEST_F(Knowledge, AFullStatsBlockSendsOneResearchAndItsReplyIsHidden) {
  researching(4, 10, 100, 10, 10);
  after_full_stats();
  ASSERT_EQ(chat_sent, std::vector<std::string>{"#research"});
  // The server channel's handler hands the reply over; it is taken and not shown.
  EXPECT_EQ(parse_research_reply("You are researching Herbology. Research points left: 40/100."), 1);
  EXPECT_EQ(player_stats.research_total, 100);
  EXPECT_EQ(player_stats.research_completed, 60);
  EXPECT_FLOAT_EQ(research_fraction(), 0.6f);
  // One that nobody awaits is shown.
  EXPECT_EQ(parse_research_reply("You are researching Herbology. Research points left: 30/100."), 0);
  EXPECT_EQ(player_stats.research_completed, 60);

  // Without a research nothing is sent.
  chat_sent.clear();
  player_stats.researching = NO_RESEARCH;
  after_full_stats();
  EXPECT_TRUE(chat_sent.empty());
  EXPECT_EQ(parse_research_reply("You are researching nothing. Research points left: 1/2."), 0);
}

TEST_F(Knowledge, RepliesThatDoNotParseKeepThePointsAndStillTakeTheLine) {
  const char* lines[] = {
      "You are researching X.",                                        // no points
      "You are researching X. Research points left: 500/100.",         // more left than the total
      "You are researching X. Research points left: 1/99999999999.",   // beyond an int
      "You are researching X. Research points left: 12 100.",          // no slash
  };
  for (const char* line : lines) {
    researching(4, 7, 50, 10, 10);
    after_full_stats();
    EXPECT_EQ(parse_research_reply(line), 1) << line;
    EXPECT_EQ(player_stats.research_completed, 7) << line;
    EXPECT_EQ(player_stats.research_total, 50) << line;
  }
}

TEST_F(Knowledge, TheEstimateFollowsTheRateAndRestartsWhenResearchFalls) {
  researching(4, 0, 100, 10, 10);
  update_research_rate();  // no points seen: 2 / (10 + 10) minutes a point
  EXPECT_EQ(eta(), "ETA: 10 minutes");
  player_stats.research_completed = 4;
  update_research_rate();
  player_stats.research_completed = 6;
  update_research_rate();  // 2 points since the last: half a minute a point
  EXPECT_EQ(eta(), "ETA: 47 minutes");
  player_stats.research_completed = 98;
  EXPECT_EQ(eta(), "ETA: 1 minute");
  player_stats.research_completed = 99;
  EXPECT_EQ(eta(), "Less than a minute");
  player_stats.research_completed = 100;
  EXPECT_EQ(eta(), "COMPLETED");
  // A falling value (a new research) restarts from Will and Reasoning: 2 / 40 a point.
  player_stats.wil.cur = 20;
  player_stats.rea.cur = 20;
  player_stats.research_completed = 3;
  update_research_rate();
  EXPECT_EQ(eta(), "ETA: 5 minutes");
}

TEST_F(Knowledge, WithoutWillAndReasoningThereIsNoEstimate) {
  researching(4, 0, 100, 0, 0);
  update_research_rate();
  EXPECT_EQ(eta(), "");
  // The first gain gives one.
  player_stats.research_completed = 10;
  update_research_rate();
  player_stats.research_completed = 12;
  update_research_rate();
  EXPECT_EQ(eta(), "ETA: 44 minutes");
  // Total 0: no share, and nothing divides by it.
  researching(4, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(research_fraction(), 0.0f);
  float uncapped = -1.0f;
  researching(4, 150, 100, 1, 1);
  EXPECT_FLOAT_EQ(research_fraction(&uncapped), 1.0f);
  EXPECT_FLOAT_EQ(uncapped, 1.5f);
}

TEST_F(Knowledge, AResearchTheListDoesNotNameIsAnnouncedOnce) {
  write_list("A\nB\n");
  load_knowledge_list();
  player_stats.researching = 7;
  refresh_research_display();
  EXPECT_EQ(newest_line().substr(1), unknown_book_l_str);
  const int lines = last_text_line;
  refresh_research_display();
  EXPECT_EQ(last_text_line, lines);
  player_stats.researching = 1;  // named: no line
  refresh_research_display();
  EXPECT_EQ(last_text_line, lines);
}

TEST_F(Knowledge, TheListScrollsTwoEntriesARowSixteenRowsShown) {
  struct Case {
    int count, maximum;
  } cases[] = {{0, 0}, {32, 0}, {33, 1}, {34, 1}, {35, 2}, {40, 4}, {1024, 496}};
  for (const Case& c : cases) EXPECT_EQ(knowledge_scroll_maximum(c.count), c.maximum) << c.count;
}

TEST_F(Knowledge, TheTabLaysOutListDescriptionBarAndBook) {
  // A 10-pixel widest character, 16-pixel lines, 120-pixel names, scale 1, a 60 x 13 label.
  const knowledge_tab_layout l = compute_knowledge_tab_layout(10, 16, 120, 1.0f, 60, 13);
  EXPECT_EQ(l.e, 5);
  EXPECT_EQ(l.row, 14);
  EXPECT_EQ(l.list_bottom, 10 + 16 * 14);
  EXPECT_EQ(l.description_bottom, 16 * 14 + 5 * 16 + 20);
  EXPECT_EQ(l.width, 2 * (10 + 120 + 5));
  EXPECT_EQ(l.height, 10 + 16 + l.description_bottom);
  EXPECT_EQ(l.bar_x0, l.width - 140);
  EXPECT_EQ(l.bar_x1, l.width - 15);
  // The bar is centred in the room below the description.
  EXPECT_EQ(l.bar_y0 - l.description_bottom, l.height - l.bar_y1);
  // The book and its label share a centre line and sit between the two lines across the tab.
  EXPECT_EQ(l.book_side, 50);
  EXPECT_EQ(l.book_x + l.book_side / 2, l.label_x + 60 / 2);
  EXPECT_EQ(l.book_y, l.label_y + 13);
  EXPECT_GE(l.label_y, l.list_bottom);
  EXPECT_LE(l.book_y + l.book_side, l.description_bottom);
}

}  // namespace

// Knowledge.
#pragma once

#include <cstdint>

// The statistics window hands its Knowledge tab window to this; the tab is built in it
// (nothing yet: the tab stays empty).
void init_knowledge_tab(int window_id);

void load_knowledge_list();

// After every HERE_YOUR_STATS: asks for the research state, or updates the research rate.
void after_full_stats();
void update_research_rate();
// The research shown (knowledge window and misc window) follows the statistics: after a full
// stats block and the single stats of the research.
void refresh_research_display();
// GET_KNOWLEDGE_LIST: one bit per knowledge id, least significant first.
void set_knowledge_bits(int length, const uint8_t* bits);
// GET_NEW_KNOWLEDGE; ids above 1023 are ignored.
void add_knowledge(int id);
// GET_KNOWLEDGE_TEXT: the description of the entry asked for.
void set_knowledge_text(const char* text, int length);
// The reading tag of a knowledge book for item descriptions: " (read)" when the knowledge is
// known, " (reading)" while it is researched, else " (unread)"; "" for ids outside the list.
const char* book_read_state(int id);
// A "You are researching " line: 1 when the knowledge window was waiting for it (the line is
// then not shown), else 0.
int parse_research_reply(const char* text);

// The knowledge list: one entry per knowledge id, the first knowledge_count read from the
// knowledge file.
constexpr int KNOWLEDGE_LIST_SIZE = 1024;
struct knowledge_entry {
  uint8_t present;     // non-zero when the player has read it
  uint8_t mouse_over;
  char name[40];       // 39 characters
  uint8_t has_book;
};
static_assert(sizeof(knowledge_entry) == 43);
extern knowledge_entry knowledge_list[KNOWLEDGE_LIST_SIZE];
extern int knowledge_count;

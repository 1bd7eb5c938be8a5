#include "windows/knowledge.h"

#include "config/translations.h"
#include "windows/stats.h"

knowledge_entry knowledge_list[KNOWLEDGE_LIST_SIZE];
int knowledge_count = 0;

void init_knowledge_tab(int) {}
void load_knowledge_list() {}

// Research and the knowledge list come with the knowledge window.
void after_full_stats() {}
void update_research_rate() {}
void refresh_research_display() {}
void set_knowledge_bits(int, const uint8_t*) {}
void add_knowledge(int) {}
void set_knowledge_text(const char*, int) {}

// Until the knowledge window asks for the research state, no line is waited for.
int parse_research_reply(const char*) { return 0; }

const char* book_read_state(int id) {
  // Ids come from data files, so a negative one must not index the list either.
  if (id < 0 || id >= KNOWLEDGE_LIST_SIZE) return "";
  if (knowledge_list[id].present) return read_book_tag_str;
  if (id == player_stats.researching) return reading_book_tag_str;
  return unread_book_tag_str;
}

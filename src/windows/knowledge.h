// Knowledge and research: the list of knowledge entries read from "knowledge.lst", which of
// them the player has, the research in progress with its rate and time estimate, and the
// "Knowledge" tab of the statistics window (two columns of entries, the clicked entry's
// description, the research bar and the button of the entry's book).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// The statistics window hands its Knowledge tab window to this; the tab is built in it.
void init_knowledge_tab(int window_id);

// Start-up: reads the knowledge names, one a line, of the chosen language (else English).
// Lines past the list's size are dropped with a logged error.
void load_knowledge_list();

// After every HERE_YOUR_STATS: while researching, sends one "#research" and waits for its
// reply; otherwise updates the research rate.
void after_full_stats();
// After every single-stat message and after a "#research" reply: restarts the estimate from
// Will and Reasoning when the completed points fell (or none were seen), else takes the
// points gained since the last update as the rate.
void update_research_rate();
// The research shown (knowledge tab and misc window) follows the statistics: after a full
// stats block and the single stats of the research. Announces a research the list does not
// name.
void refresh_research_display();
// GET_KNOWLEDGE_LIST: one bit per knowledge id, least significant first; at most 128 bytes.
void set_knowledge_bits(int length, const uint8_t* bits);
// GET_NEW_KNOWLEDGE; ids above 1023 are ignored.
void add_knowledge(int id);
// GET_KNOWLEDGE_TEXT: the description of the entry asked for (at most 400 bytes kept).
void set_knowledge_text(const char* text, int length);
// The reading tag of a knowledge book for item descriptions: " (read)" when the knowledge is
// known, " (reading)" while it is researched, else " (unread)"; "" for ids outside the list.
const char* book_read_state(int id);
// A "You are researching " line: 1 when a "#research" reply was awaited (the line is then not
// shown), else 0. The points after "Research points left:" ("left/total.") become the
// research state; a line that does not parse still updates the rate.
int parse_research_reply(const char* text);

// 1 while a knowledge id is researched.
int is_researching();
// completed / total capped at 1, 0 when total is 0; the uncapped value in *uncapped when given.
float research_fraction(float* uncapped = nullptr);
// The research completion estimate: "COMPLETED", "ETA: %i minute(s)" or "Less than a minute";
// an empty text while no estimate can be made (Will and Reasoning both 0).
void format_research_eta(char* buffer, size_t size);

// The scroll maximum of the tab's list: two entries a row, 16 rows shown; never below 0.
int knowledge_scroll_maximum(int count);

// The tab's measures from the small font's widest character and line height, the widest
// entry name, the window's scale and the "Read Book" label's width and height.
struct knowledge_tab_layout {
  int e;           // half the widest character: the margins
  int h;           // line height
  int row;         // row step
  int list_bottom;         // L
  int description_bottom;  // D
  int bar_x0, bar_y0, bar_x1, bar_y1;
  int book_side;
  int book_x, book_y;    // top left of the book image
  int label_x, label_y;  // top left of its label
  int width, height;
};
knowledge_tab_layout compute_knowledge_tab_layout(int widest_char, int line_height, int widest_name, float scale,
                                                  int label_width, int label_height);

// How the knowledge part sends: a message (type byte first) and a typed chat line; tests put
// their own in.
extern long (*knowledge_send)(const uint8_t* bytes, int length);
extern void (*knowledge_chat)(char* text, int length);
// Back to no research seen, no reply awaited and nothing selected (a new log-in; tests).
void reset_research_state();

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

// The quest log: every quest-related line an NPC said to the character, kept as entries that
// the quest log window filters, and the list of the quests those lines belong to with their
// titles (asked of the server one at a time) and completed marks. Both are kept per character
// in the per-server configuration folder: "quest_<name>.log" grows by one line per entry and
// is rewritten only after edits; "quest_<name>.list" is rewritten when the list changed.
// One Quest_List, one Entries and one Filter serve the whole process. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

void unload_questlog();

// The quest log's three switches in a client-state section: "no_auto_open",
// "hide_completed" and "list_left_of_entries"; a missing key reads as off.
void save_quest_log_options(const char* section);
void load_quest_log_options(const char* section);
// The same switches as bits 0, 1 and 2 for the binary client state.
unsigned int get_quest_log_option_bits();
void set_quest_log_option_bits(unsigned int bits);

// Reads the quest list and log of the character after log-in. A later log-in of the same
// character in the run writes instead; one of another character first writes the old
// character's files, then reads the new one's.
void load_questlog();
// NPC text that becomes a quest-log entry (up to length bytes or a zero byte). A line
// identical to an entry kept (not deleted: the same text and quest) is dropped; so are the
// lines past QUEST_LOG_SESSION_ENTRIES entries or QUEST_LOG_SESSION_BYTES bytes of the file
// since the character's log was loaded (logged once).
void add_questlog_line(const char* text, int length);
// NEXT_NPC_MESSAGE_IS_QUEST: the next NPC text belongs to this quest.
void set_next_quest_entry_id(int quest_id);
// True while a quest entry is awaited.
bool waiting_for_questlog_entry();
// When a connection is made.
void clear_waiting_for_questlog_entry();
// HERE_IS_QUEST_ID: the title of the oldest quest asked for (at most 254 bytes, up to a zero
// byte or a line end).
void set_quest_title(const char* text, int length);
// QUEST_FINISHED.
void set_quest_finished(int quest_id);

// Sends ASK_QUEST_TITLE; the connection's sender, a recorder in tests.
extern long (*questlog_send)(const uint8_t* bytes, int length);
// Milliseconds of the SDL tick counter; a clock the tests move.
extern uint32_t (*questlog_clock)();

namespace quest_log {

// The quest list's "all quests" entry; never a real quest, and "no quest" for an entry.
constexpr uint16_t ALL_QUESTS = 0xFFFF;
// A title request unanswered this long after it was sent is dropped.
constexpr uint32_t TITLE_REQUEST_TIMEOUT_MS = 5000;
constexpr size_t QUEST_TITLE_MAX = 254;
// Byte 138 and a name of at most 14 bytes come before the ": " of a log line.
constexpr size_t NPC_NAME_MAX = 14;
constexpr unsigned char NPC_NAME_COLOUR = 138;
constexpr unsigned char USER_TEXT_COLOUR = 133;
constexpr unsigned char DELETED_COLOUR = 140;
// Entries wrap to this width and zoom until the quest log window sizes itself.
constexpr int DEFAULT_WRAP_WIDTH = 640;
// What NPC lines may add to a character's log in one session: entries kept in memory and
// bytes appended to the file. A player's session brings a few dozen quest lines; a server
// sending quest lines without end would otherwise grow both without bound.
constexpr size_t QUEST_LOG_SESSION_ENTRIES = 2000;
constexpr size_t QUEST_LOG_SESSION_BYTES = 1024 * 1024;

struct Quest {
  uint16_t id = ALL_QUESTS;
  bool completed = false;
  std::string title;  // empty until the server sends it
};

// 0xFFFF first, then the others in ascending order.
struct Quest_Order {
  bool operator()(uint16_t a, uint16_t b) const { return a != b && (a == ALL_QUESTS || (b != ALL_QUESTS && a < b)); }
};

struct Title_Request {
  uint16_t id = ALL_QUESTS;
  uint32_t time_sent = 0;  // questlog_clock ms
  bool sent = false;
};

class Quest_List {
 public:
  // Lists the quest (not completed, no title) and asks for its title; nothing for 0xFFFF or
  // a listed one.
  void add_quest(uint16_t id);
  void set_completed(uint16_t id, bool value);
  // The answer to the oldest title request.
  void title_received(const std::string& text);
  // On every draw of the quest log window: sends the oldest request when not yet sent, drops
  // it when unanswered after 5 s.
  void service_title_requests();
  // Adds the quests of a ".list" file's contents (never over a listed id); those without a
  // title are asked for.
  void read(const std::string& contents);
  // The ".list" file's contents.
  std::string contents() const;
  // Loads the file at path (a missing or unreadable file is empty) after the "all quests"
  // entry; clears modified.
  void load(const std::string& path);
  // Rewrites the file when modified; false (with the console and log lines) when it cannot.
  bool write();
  void recompute_shown_count();

  std::map<uint16_t, Quest, Quest_Order> quests;
  std::deque<Title_Request> requests;
  std::string file_path;
  bool modified = false;
  int shown_count = 0;

 private:
  void request_title(uint16_t id);
  void send_oldest_request();
};

struct Quest_Entry {
  bool deleted = false;
  std::vector<std::string> lines;  // the entry text as wrapped for display
  std::string npc;
  std::string prefix;  // "(Deleted)" or npc + ":"
  uint16_t quest_id = ALL_QUESTS;
  uint16_t checksum = 0;  // 16-bit sum of the entry text's bytes
};

class Entries {
 public:
  // One line of a log file (not empty) as an entry; a leading "<id>" marks the log modified.
  Quest_Entry parse_line(const std::string& line);
  Quest_Entry make_entry(const std::string& npc, const std::string& text);
  void finish_entry(Quest_Entry& entry, std::string text);
  void wrap(Quest_Entry& entry) const;
  // The entry's line in the log file, line feed ended.
  static std::string file_line(const Quest_Entry& entry);
  // Appends one entry's line; false (with the console and log lines) when the file cannot
  // be written.
  bool append_to_file(const Quest_Entry& entry) const;
  // Reads the log at path, or "quest.log" at fallback_path copied to path when path does not
  // open.
  void load(const std::string& path, const std::string& fallback_path);
  // Rewrites the file with every entry not deleted when modified; false when it cannot.
  bool write();
  // Marks later copies of an entry deleted; the number deleted.
  int delete_duplicates();
  // Whether an entry not deleted has the same text and quest as entry.
  bool holds_copy_of(const Quest_Entry& entry) const;
  static bool matches(const Quest_Entry& entry, const std::string& query);
  static std::string plain_text(const Quest_Entry& entry);
  // The entry's prefix from its name and deleted mark.
  static void set_prefix(Quest_Entry& entry);

  std::vector<Quest_Entry> entries;
  std::string file_path;
  bool modified = false;
  uint16_t pending_quest_id = ALL_QUESTS;
  int wrap_width = DEFAULT_WRAP_WIDTH;  // pixels
  float wrap_zoom = 1.0f;
  // What NPC lines added since the log was loaded, against the session limits.
  size_t session_entries = 0;
  size_t session_bytes = 0;  // of their file lines
  bool session_limit_logged = false;
};

class Filter {
 public:
  enum Mode : int { ALL = 0, ONE_QUEST = 1, SELECTED_NPCS = 2, SELECTED_ENTRIES = 3 };
  // Rebuilds the shown entries; the window's top entry stays on the entry at keep (or the
  // next one shown, or the last one), and the window's scrollbar follows.
  void refilter(size_t keep);
  void show_all(size_t keep);
  void select_npc(const std::string& name);

  int mode = ALL;
  uint16_t selected_quest = ALL_QUESTS;
  std::set<size_t> selected_entries;
  std::map<std::string, bool> npcs;
  std::vector<size_t> shown;
  int top_entry = 0;  // shown entries before the one kept by the last refilter
};

// The window switches "no_auto_open", "hide_completed" and "list_left_of_entries" (ints used
// as bools, bound to the quest list window's menu lines).
struct Options {
  int no_auto_open = 0;
  int hide_completed = 0;
  int list_left_of_entries = 0;
};

// The process-wide model.
Options& options();
Quest_List& quest_list();
Entries& entries();
Filter& filter();

}  // namespace quest_log

// Test support: forgets the model, the loaded character and the pending quest.
void reset_questlog();

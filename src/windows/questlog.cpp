// The quest log's model and files. Invariants: the quest list holds the "all quests" entry
// from the first log-in on and no file is touched before it; entries are addressed by index
// and never removed in a run (deleting only marks them); a modified flag stays set until the
// file it stands for was written whole, so a failed save is retried by the next one. The
// quest log window only calls the operations here. Main thread only.
#include "windows/questlog.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/client_state.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/icon_window.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "windows/dialogues.h"
#include "windows/questlog_window.h"

long (*questlog_send)(const uint8_t* bytes, int length) = send_message_buffer;
uint32_t (*questlog_clock)() = SDL_GetTicks;

namespace {

constexpr int FAILURE_COLOUR = 7;
constexpr int NOTICE_COLOUR = 3;
// The quest-log icon flashes this many times for a new entry.
constexpr int NEW_ENTRY_FLASHES = 5;
// The duplicate report is formatted into at most this many characters.
constexpr size_t DUPLICATE_REPORT_SIZE = 80;
constexpr const char* FORMER_LOG_NAME = "quest.log";
constexpr const char* NO_NPC = "----";

// Per log-in: whose files the model stands for ("" before the first log-in).
std::string loaded_name;

bool is_colour(unsigned char b) { return is_text_colour_code(b); }

// "Can't write to file <path>" on the console and in the error log.
void report_write_failure(const std::string& path) {
  const std::string line = std::string(file_write_error_str) + " " + path;
  add_coloured_text_line(FAILURE_COLOUR, CHAT_SERVER, line.c_str(), static_cast<int>(line.size()));
  LOG_ERROR("%s: %s \"%s\"\n", error_str, file_write_error_str, path.c_str());
}

// Writes bytes to path in mode; false when the file does not open or the bytes do not all
// reach the disk.
bool write_file(const std::string& path, const char* mode, const std::string& bytes) {
  FILE* file = path.empty() ? nullptr : fopen(path.c_str(), mode);
  if (!file) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

bool read_file(const std::string& path, std::string* out) {
  FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
  if (!file) return false;
  // An empty or unreadable file still counts as there: only a file that does not open
  // sends the log to its former name.
  out->clear();
  if (read_stream_whole(file, out) < 0) LOG_ERROR("Quest log file '%s' read short", path.c_str());
  fclose(file);
  return true;
}

// The path of a file of the per-server configuration folder; "" for a name the folder
// refuses (a login name that is no legal file name).
std::string config_path(const std::string& name) {
  char path[PATH_BUFFER_SIZE];
  if (!config_dir_save_path(name.c_str(), path)) {
    LOG_ERROR("Refused quest log file name \"%s\"", name.c_str());
    return "";
  }
  return path;
}

// Leading decimal digits as a quest id; false for none or a number no u16 holds.
bool read_quest_id(const std::string& text, size_t* at, uint16_t* id) {
  size_t i = *at;
  uint32_t value = 0;
  while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    if (value > 0xFFFF) return false;
    ++i;
  }
  if (i == *at) return false;
  *at = i;
  *id = static_cast<uint16_t>(value);
  return true;
}

std::string without_colour_codes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!is_colour(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// The bytes up to length, a zero byte or, when cut_at_line_end, a line end.
std::string text_of(const char* text, int length, size_t limit, bool cut_at_line_end) {
  std::string out;
  for (int i = 0; text && i < length && out.size() < limit; ++i) {
    const char c = text[i];
    if (c == '\0' || (cut_at_line_end && (c == '\n' || c == '\r'))) break;
    out.push_back(c);
  }
  return out;
}

}  // namespace

namespace quest_log {

// ---- the quest list ----

void Quest_List::add_quest(uint16_t id) {
  if (id == ALL_QUESTS || quests.count(id)) return;
  quests[id] = Quest{id, false, ""};
  modified = true;
  request_title(id);
  recompute_shown_count();
}

void Quest_List::request_title(uint16_t id) {
  requests.push_back(Title_Request{id, 0, false});
  if (requests.size() == 1) send_oldest_request();
}

void Quest_List::send_oldest_request() {
  Title_Request& r = requests.front();
  const uint8_t message[] = {ASK_QUEST_TITLE, static_cast<uint8_t>(r.id & 0xFF), static_cast<uint8_t>(r.id >> 8)};
  questlog_send(message, sizeof(message));
  r.time_sent = questlog_clock();
  r.sent = true;
}

void Quest_List::set_completed(uint16_t id, bool value) {
  if (id == ALL_QUESTS) return;
  add_quest(id);
  quests[id].completed = value;
  recompute_shown_count();
  modified = true;
}

void Quest_List::title_received(const std::string& text) {
  if (requests.empty()) {
    // Logged as well as printed: a server answering what was never asked is worth finding later.
    fprintf(stderr, "Received title [%s] but not requested\n", text.c_str());
    LOG_WARNING("Received title [%s] but not requested", text.c_str());
    return;
  }
  auto quest = quests.find(requests.front().id);
  if (quest == quests.end()) return;
  quest->second.title = text;
  requests.pop_front();
  modified = true;
  if (!requests.empty()) send_oldest_request();
}

void Quest_List::service_title_requests() {
  if (requests.empty()) return;
  Title_Request& r = requests.front();
  if (!r.sent)
    send_oldest_request();
  else if (questlog_clock() - r.time_sent > TITLE_REQUEST_TIMEOUT_MS)
    requests.pop_front();
}

void Quest_List::recompute_shown_count() {
  shown_count = 0;
  for (const auto& [id, quest] : quests) shown_count += !(options().hide_completed && quest.completed);
}

void Quest_List::read(const std::string& contents) {
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    const std::string line = contents.substr(start, end - start);
    start = end + 1;
    size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    uint16_t id = ALL_QUESTS;
    if (!read_quest_id(line, &at, &id) || id == ALL_QUESTS || quests.count(id)) continue;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    bool completed = false;
    if (at < line.size() && (line[at] == '0' || line[at] == '1')) completed = line[at++] == '1';
    const size_t first = line.find_first_not_of(" \t\r", at);
    const size_t last = line.find_last_not_of(" \t\r");
    const std::string title = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    quests[id] = Quest{id, completed, title};
    if (title.empty()) request_title(id);
  }
}

std::string Quest_List::contents() const {
  std::string out;
  for (const auto& [id, quest] : quests)
    if (id != ALL_QUESTS)
      out += std::to_string(id) + (quest.completed ? " 1 " : " 0 ") + quest.title + "\n";
  return out;
}

void Quest_List::load(const std::string& path) {
  quests[ALL_QUESTS] = Quest{ALL_QUESTS, false, questlist_showall_str};
  file_path = path;
  std::string text;
  if (read_file(path, &text)) read(text);
  modified = false;
  recompute_shown_count();
}

bool Quest_List::write() {
  if (!modified) return true;
  if (!write_file(file_path, "w", contents())) {
    report_write_failure(file_path);
    return false;
  }
  modified = false;
  return true;
}

// ---- the entries ----

Quest_Entry Entries::parse_line(const std::string& original) {
  std::string line = original;
  uint16_t id = ALL_QUESTS;
  if (!line.empty() && line[0] == '<') {
    const size_t close = line.find('>', 1);
    if (close != std::string::npos) {
      size_t at = 1;
      uint16_t read = 0;
      id = read_quest_id(line.substr(0, close), &at, &read) ? read : 0;
      line.erase(0, close + 1);
    }
    // Rewritten whole in the current format at the next save.
    modified = true;
  }
  Quest_Entry entry;
  entry.quest_id = id;
  const std::string name_end = ": ";
  const size_t colon = line.find(name_end);
  const bool named = !line.empty() && static_cast<unsigned char>(line[0]) == NPC_NAME_COLOUR &&
                     colon != std::string::npos && colon <= NPC_NAME_MAX + 1 && colon + 2 < line.size() &&
                     is_colour(static_cast<unsigned char>(line[colon + 2]));
  if (named) {
    entry.npc = line.substr(1, colon - 1);
    finish_entry(entry, line);
  } else {
    entry.npc = NO_NPC;
    finish_entry(entry, std::string(1, static_cast<char>(NPC_NAME_COLOUR)) + NO_NPC + name_end + line);
  }
  return entry;
}

Quest_Entry Entries::make_entry(const std::string& npc, const std::string& text) {
  Quest_Entry entry;
  entry.npc = npc;
  finish_entry(entry, std::string(1, static_cast<char>(NPC_NAME_COLOUR)) + npc + ": " + text);
  return entry;
}

void Entries::finish_entry(Quest_Entry& entry, std::string text) {
  std::string flat;
  flat.reserve(text.size());
  bool after_blank = true;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (!after_blank) flat.push_back(' ');
      after_blank = true;
      continue;
    }
    flat.push_back(c);
    after_blank = c == ' ';
  }
  const size_t n = flat.size();
  if (n >= 2 && flat.compare(n - 2, 2, ">>") == 0) {
    const size_t open = flat.find("<<");
    size_t at = open + 2;
    uint16_t id = ALL_QUESTS;
    if (open != std::string::npos && open + 2 < n - 2 && read_quest_id(flat, &at, &id) && at == n - 2) {
      entry.quest_id = id;
      quest_list().add_quest(id);
      flat.erase(open);
    }
  }
  uint16_t sum = 0;
  for (unsigned char c : flat) sum = static_cast<uint16_t>(sum + c);
  entry.checksum = sum;
  entry.lines.clear();
  entry.lines.push_back(std::move(flat));
  wrap(entry);
  set_prefix(entry);
  filter().select_npc(entry.npc);
}

void Entries::wrap(Quest_Entry& entry) const {
  const std::string text = entry.lines.size() == 1 ? std::move(entry.lines[0]) : joined(entry.lines);
  TextStyle style;
  style.width_limit = wrap_width;
  style.zoom = wrap_zoom;
  const WrapResult r = FontRegistry::instance().wrap_text(FONT_CATEGORY_UI, reinterpret_cast<const unsigned char*>(text.data()),
                                                          text.size(), style, -1, nullptr);
  entry.lines.clear();
  // A width narrower than one glyph wraps nothing: the text stays one line rather than vanish.
  const std::string& wrapped = r.text.empty() ? text : r.text;
  size_t start = 0;
  for (size_t cut = wrapped.find('\r'); cut != std::string::npos; cut = wrapped.find('\r', start)) {
    entry.lines.push_back(wrapped.substr(start, cut - start));
    start = cut + 1;
  }
  entry.lines.push_back(wrapped.substr(start));
}

void Entries::set_prefix(Quest_Entry& entry) { entry.prefix = entry.deleted ? questlog_deleted_str : entry.npc + ":"; }

std::string Entries::file_line(const Quest_Entry& entry) {
  std::string line = joined(entry.lines);
  if (entry.quest_id != ALL_QUESTS) line += "<<" + std::to_string(entry.quest_id) + ">>";
  return line + "\n";
}

bool Entries::append_to_file(const Quest_Entry& entry) const {
  if (write_file(file_path, "ab", file_line(entry))) return true;
  report_write_failure(file_path);
  return false;
}

void Entries::load(const std::string& path, const std::string& fallback_path) {
  file_path = path;
  std::string text;
  FILE* copy = nullptr;
  if (!read_file(path, &text) && read_file(fallback_path, &text) && !path.empty()) copy = fopen(path.c_str(), "wb");
  bool copied = copy != nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      entries.push_back(parse_line(text.substr(start, end - start)));
      if (copy) {
        const std::string line = file_line(entries.back());
        copied = fwrite(line.data(), 1, line.size(), copy) == line.size() && copied;
      }
    }
    start = end + 1;
  }
  if (copy) {
    copied = fclose(copy) == 0 && copied;
    // A copy cut short is made whole by the next save.
    if (!copied) {
      report_write_failure(path);
      modified = true;
    }
  }
  LOG_DEBUG("Read questlog from file '%s'", path.c_str());
  filter().refilter(entries.empty() ? 0 : entries.size() - 1);
}

bool Entries::write() {
  if (!modified) return true;
  std::string text;
  for (const Quest_Entry& e : entries)
    if (!e.deleted) text += file_line(e);
  if (!write_file(file_path, "wb", text)) {
    report_write_failure(file_path);
    return false;
  }
  modified = false;
  LOG_DEBUG("Wrote questlog to file '%s'", file_path.c_str());
  return true;
}

int Entries::delete_duplicates() {
  add_coloured_text_line(NOTICE_COLOUR, CHAT_SERVER, questlog_deldupe_start_str, -1);
  std::multimap<uint16_t, std::string> kept;
  int deleted = 0;
  for (Quest_Entry& e : entries) {
    if (e.deleted) continue;
    std::string text = joined(e.lines);
    const auto range = kept.equal_range(e.checksum);
    const bool copy = std::any_of(range.first, range.second, [&](const auto& k) { return k.second == text; });
    if (copy) {
      e.deleted = true;
      set_prefix(e);
      modified = true;
      ++deleted;
    } else {
      kept.emplace(e.checksum, std::move(text));
    }
  }
  char report[DUPLICATE_REPORT_SIZE];
  snprintf(report, sizeof(report), questlog_deldupe_end_str, static_cast<int>(kept.size()), deleted);
  add_coloured_text_line(NOTICE_COLOUR, CHAT_SERVER, report, -1);
  return deleted;
}

bool Entries::holds_copy_of(const Quest_Entry& entry) const {
  std::string text;  // joined only for an entry of the same checksum
  for (const Quest_Entry& e : entries) {
    if (e.deleted || e.checksum != entry.checksum || e.quest_id != entry.quest_id) continue;
    if (text.empty()) text = joined(entry.lines);
    if (joined(e.lines) == text) return true;
  }
  return false;
}

bool Entries::matches(const Quest_Entry& entry, const std::string& query) {
  if (entry.deleted) return false;
  std::string text;
  for (const std::string& line : entry.lines) text += line + " ";
  return lower(without_colour_codes(text)).find(lower(query)) != std::string::npos;
}

std::string Entries::plain_text(const Quest_Entry& entry) {
  // A deleted entry reads as its mark alone, whose colour code goes like every other.
  if (entry.deleted) return without_colour_codes(questlog_deleted_str) + "\n";
  std::string text;
  for (const std::string& line : entry.lines) {
    for (char c : line)
      if (!is_colour(static_cast<unsigned char>(c))) text.push_back(c);
    text.push_back(' ');
  }
  text.back() = '\n';
  return text;
}

// ---- the filter ----

void Filter::refilter(size_t keep) {
  const std::vector<Quest_Entry>& all = entries().entries;
  shown.clear();
  top_entry = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const Quest_Entry& e = all[i];
    bool take = true;
    if (mode == ONE_QUEST)
      take = selected_quest == ALL_QUESTS || e.quest_id == selected_quest;
    else if (mode == SELECTED_NPCS)
      take = npcs.count(e.npc) && npcs[e.npc];
    else if (mode == SELECTED_ENTRIES)
      take = selected_entries.count(i) != 0;
    if (!take) continue;
    if (i < keep) ++top_entry;
    shown.push_back(i);
  }
  set_top(top_entry);
}

void Filter::show_all(size_t keep) {
  mode = ALL;
  for (auto& [name, selected] : npcs) selected = true;
  selected_quest = ALL_QUESTS;
  refilter(keep);
}

void Filter::select_npc(const std::string& name) { npcs[name] = true; }

// Made on first use and kept until exit; the switches are per run, kept by the client state.
Options& options() {
  static Options o;
  return o;
}

Quest_List& quest_list() {
  static Quest_List list;
  return list;
}

Entries& entries() {
  static Entries log;
  return log;
}

Filter& filter() {
  static Filter f;
  return f;
}

}  // namespace quest_log

using namespace quest_log;

void save_quest_log_options(const char* section) {
  client_state_write_bool(section, "no_auto_open", options().no_auto_open);
  client_state_write_bool(section, "hide_completed", options().hide_completed);
  client_state_write_bool(section, "list_left_of_entries", options().list_left_of_entries);
}

void load_quest_log_options(const char* section) {
  options().no_auto_open = client_state_read_bool(section, "no_auto_open", 0);
  options().hide_completed = client_state_read_bool(section, "hide_completed", 0);
  options().list_left_of_entries = client_state_read_bool(section, "list_left_of_entries", 0);
  quest_list().recompute_shown_count();
}

unsigned int get_quest_log_option_bits() {
  return static_cast<unsigned int>(options().no_auto_open != 0) |
         static_cast<unsigned int>(options().hide_completed != 0) << 1 |
         static_cast<unsigned int>(options().list_left_of_entries != 0) << 2;
}

void set_quest_log_option_bits(unsigned int bits) {
  options().no_auto_open = bits & 1;
  options().hide_completed = (bits >> 1) & 1;
  options().list_left_of_entries = (bits >> 2) & 1;
  quest_list().recompute_shown_count();
}

void unload_questlog() {
  if (loaded_name.empty()) return;
  entries().write();
  quest_list().write();
}

void load_questlog() {
  const std::string name = get_login_name_lower();
  if (!loaded_name.empty() && loaded_name != name) {
    // Another character in the same run: the first one's state goes to its own files before
    // the new one's are read, never into them.
    unload_questlog();
    const uint16_t pending = entries().pending_quest_id;
    quest_list() = Quest_List();
    entries() = Entries();
    entries().pending_quest_id = pending;
    filter() = Filter();
  }
  if (loaded_name == name) {
    unload_questlog();
    return;
  }
  loaded_name = name;
  quest_list().load(config_path("quest_" + name + ".list"));
  entries().load(config_path("quest_" + name + ".log"), config_path(FORMER_LOG_NAME));
}

void add_questlog_line(const char* text, int length) {
  Entries& log = entries();
  const std::string words = text_of(text, length, static_cast<size_t>(std::max(length, 0)), false);
  Quest_Entry made = npc_name[0] ? log.make_entry(npc_name, words) : log.parse_line(words);
  if (log.pending_quest_id != ALL_QUESTS) {
    made.quest_id = log.pending_quest_id;
    log.pending_quest_id = ALL_QUESTS;
  }
  // An NPC saying the same again adds nothing new to read.
  if (log.holds_copy_of(made)) return;
  const size_t line_bytes = Entries::file_line(made).size();
  if (log.session_entries >= QUEST_LOG_SESSION_ENTRIES || log.session_bytes + line_bytes > QUEST_LOG_SESSION_BYTES) {
    if (!log.session_limit_logged)
      LOG_ERROR("The quest log took %zu entries (%zu bytes) this session; further NPC lines are not kept",
                log.session_entries, log.session_bytes);
    log.session_limit_logged = true;
    return;
  }
  ++log.session_entries;
  log.session_bytes += line_bytes;
  log.entries.push_back(std::move(made));
  Quest_Entry& entry = log.entries.back();
  Filter& f = filter();
  if (f.mode == Filter::ONE_QUEST && f.selected_quest != ALL_QUESTS) f.selected_quest = entry.quest_id;
  f.refilter(log.entries.size() - 1);
  if (loaded_name.empty()) {
    // Before the first log-in there is no file yet: the entry waits for the first save.
    log.modified = true;
    return;
  }
  if (log.append_to_file(entry))
    flash_icon_by_name(quest_str, NEW_ENTRY_FLASHES);
  else
    log.modified = true;  // the next save writes the whole log, this entry with it
}

void set_next_quest_entry_id(int quest_id) {
  entries().pending_quest_id = static_cast<uint16_t>(quest_id);
  quest_list().add_quest(static_cast<uint16_t>(quest_id));
}

bool waiting_for_questlog_entry() { return entries().pending_quest_id != ALL_QUESTS; }

void clear_waiting_for_questlog_entry() { entries().pending_quest_id = ALL_QUESTS; }

void set_quest_title(const char* text, int length) {
  quest_list().title_received(text_of(text, length, QUEST_TITLE_MAX, true));
}

void set_quest_finished(int quest_id) { quest_list().set_completed(static_cast<uint16_t>(quest_id), true); }

void reset_questlog() {
  quest_list() = Quest_List();
  entries() = Entries();
  filter() = Filter();
  loaded_name.clear();
}

// The away log. Senders are matched without regard to letter case, so "Bob" and "bob" are one
// sender and get one answer. The log is bounded in senders and in kept messages: past the
// bounds a message still counts in the total that the summary reports. Speakers answered
// without being filed (local mentions while local chat is not kept, trade requests) are
// remembered apart, so that they too are answered once per away period. Main thread only.
#include "chat/afk.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "actors/actors.h"
#include "chat/ignores.h"
#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"

int auto_afk_time = 5;
char afk_message[160];
int afk_local = 0;
int afk_snd_warning = 0;

uint32_t last_activity_time = 0;
uint32_t auto_away_time = 0;
time_t last_auto_save_time = 0;

int away_state = 0;

namespace {

constexpr int TEXT_MAX = 511;
constexpr int SENDER_MAX = 31;
constexpr int REPLY_MAX = 159;  // bytes of the whole message, type byte included
constexpr int MENTION_LENGTH_MAX = 198;
constexpr int LOGIN_COMPARED_MAX = 20;
constexpr int NOTICE_COLOUR = 3;
constexpr int MESSAGE_COLOUR = 4;
constexpr int SUMMARY_COLOUR = 10;
constexpr int NAMES_COLUMN = 12;
constexpr int MESSAGES_COLUMN = 27;

// Per away period: the log, the speakers answered outside it, and whether the bounds were
// reported.
std::vector<pm_log_entry> entries;
int total = 0;
int kept = 0;  // messages stored in the entries
std::vector<std::string> answered_apart;
bool full_reported = false;

bool is_private(int channel) { return channel == CHAT_PERSONAL || channel == CHAT_MODPM; }

pm_log_entry* find_entry(const std::string& name) {
  for (pm_log_entry& e : entries)
    if (strcasecmp(e.name.c_str(), name.c_str()) == 0) return &e;
  return nullptr;
}

bool answered_already(const std::string& name) {
  if (find_entry(name)) return true;
  return std::any_of(answered_apart.begin(), answered_apart.end(),
                     [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) == 0; });
}

void report_full_once() {
  if (full_reported) return;
  full_reported = true;
  LOG_WARNING("The away log is full: further messages are counted, not kept");
}

void send_reply_to(const char* recipient) {
  char message[REPLY_MAX + 1];
  const int n = snprintf(message, sizeof(message), "%c%s %s", PRIVATE_TEXT, recipient, afk_message);
  send_message_buffer(reinterpret_cast<const uint8_t*>(message), std::min(n, REPLY_MAX));
}

// The speaker at the start of a line: the characters before the first blank or ":" (or a
// character the font cannot draw). Empty when fewer than 2 are found.
std::string speaker_of(const char* text, int length) {
  int n = 0;
  while (n < length && n < SENDER_MAX && text[n] && text[n] != ' ' && text[n] != ':' &&
         font_char_printable(static_cast<unsigned char>(text[n])))
    ++n;
  return n < 2 ? std::string() : std::string(text, static_cast<size_t>(n));
}

void say(int colour, const char* text) { add_coloured_text_line(colour, CHAT_SERVER, text, -1); }

void print_entry(const pm_log_entry& e) {
  for (const std::string& m : e.messages) say(MESSAGE_COLOUR, m.c_str());
}

// "#:" at column 0, the names title with ":" at column 12 and the messages title with ":"
// at column 27; a long translated title pushes the next one along rather than over it.
std::string summary_header() {
  std::string line = "#:";
  line.resize(NAMES_COLUMN, ' ');
  line += names_str;
  line += ':';
  line.resize(std::max<size_t>(line.size() + 1, MESSAGES_COLUMN), ' ');
  line += messages_str;
  line += ':';
  return line;
}

void print_summary() {
  say(NOTICE_COLOUR, afk_not_str);
  if (!entries.empty() && total > 0) {
    char line[160];
    snprintf(line, sizeof(line), afk_back_str, total);
    say(SUMMARY_COLOUR, line);
    say(SUMMARY_COLOUR, summary_header().c_str());
    int number = 1;
    for (const pm_log_entry& e : entries) {
      snprintf(line, sizeof(line), "%2d: %16s         %2d", number++, e.name.c_str(), e.message_count);
      say(SUMMARY_COLOUR, line);
    }
    say(SUMMARY_COLOUR, afk_help_str);
  }
  const int urls = urls_seen_since_afk();
  if (urls > 0) {
    char line[160];
    snprintf(line, sizeof(line), "%s %d", afk_url_str, urls);
    say(SUMMARY_COLOUR, line);
  }
}

}  // namespace

const std::vector<pm_log_entry>& pm_log() { return entries; }
int pm_log_total() { return total; }

void free_pm_log() {
  entries.clear();
  entries.shrink_to_fit();
  total = 0;
  kept = 0;
}

void store_away_message(const char* text, int channel) {
  if (!text) return;
  const std::string line(text, strnlen(text, TEXT_MAX));
  std::string sender, message;
  if (is_private(channel)) {
    sender = last_pm_partner;
    message = line;
  } else {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) {
      message = line;  // no speaker to tell: kept under an unnamed sender
    } else {
      sender = line.substr(0, blank > 0 ? blank - 1 : 0);
      message = line.substr(blank + 1);
    }
  }
  if (sender.size() > SENDER_MAX) sender.resize(SENDER_MAX);

  ++total;
  pm_log_entry* entry = find_entry(sender);
  if (!entry) {
    if (static_cast<int>(entries.size()) >= PM_LOG_SENDERS_MAX) {
      report_full_once();
      return;
    }
    if (is_private(channel))
      send_away_reply(nullptr, 0, channel);
    else
      send_away_reply(line.c_str(), static_cast<int>(line.size()), channel);
    entries.push_back(pm_log_entry{0, sender, {}});
    entry = &entries.back();
  }
  ++entry->message_count;
  if (kept >= PM_LOG_MESSAGES_MAX) {
    report_full_once();
    return;
  }
  char formatted[TEXT_MAX + 1];
  snprintf(formatted, sizeof(formatted), "<%1d:%02d> %s: %s", game_minute / 60, game_minute % 60, sender.c_str(),
           message.c_str());
  entry->messages.emplace_back(formatted);
  ++kept;
}

void send_away_reply(const char* text, int length, int channel) {
  if (!afk_message[0]) return;
  if (is_private(channel)) {
    send_reply_to(last_pm_partner);
    return;
  }
  if (!text) return;
  const std::string speaker = speaker_of(text, length);
  if (speaker.empty() || answered_already(speaker)) return;
  send_reply_to(speaker.c_str());
  if (static_cast<int>(answered_apart.size()) < PM_LOG_SENDERS_MAX) answered_apart.push_back(speaker);
}

int text_mentions_own_name(const char* text, int length, int allow) {
  if (!text || length < 0 || length > MENTION_LENGTH_MAX) return 0;
  if (!allow && length > 0 && (text[0] == '#' || text[0] == '[')) return 0;
  const char* login = get_login_name_lower();
  const int name_length = std::min(static_cast<int>(strlen(login)), LOGIN_COMPARED_MAX);
  if (name_length == 0) return 0;
  std::string lower(text, static_cast<size_t>(length));
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  int i = 0;
  while (i < length && lower[i] != ':' && lower[i] != '\0' && font_char_printable(static_cast<unsigned char>(lower[i])))
    ++i;
  for (; i < length; ++i) {
    const auto c = static_cast<unsigned char>(lower[i]);
    if (c != ' ' && c != 127 && !(c >= 128 && c <= TEXT_COLOUR_CODE_LAST)) continue;
    const int start = i + 1;
    if (start + name_length > length || strncmp(lower.c_str() + start, login, static_cast<size_t>(name_length)) != 0)
      continue;
    const int after = start + name_length;
    if (after == length || lower[after] == ' ' || !isalpha(static_cast<unsigned char>(lower[after]))) return 1;
  }
  return 0;
}

void check_auto_away() {
  if (connection_is_down() || auto_away_time == 0) return;
  if (loop_time_ms - last_activity_time > auto_away_time) {
    if (!away_state) enter_away_mode();
  } else if (away_state) {
    leave_away_mode();
  }
}

void enter_away_mode() {
  if (!entries.empty()) free_pm_log();
  answered_apart.clear();
  full_reported = false;
  say(NOTICE_COLOUR, going_str);
  if (!you_sit) {
    const uint8_t sit_down[2] = {SET_SITTING, 1};
    send_message_buffer(sit_down, sizeof(sit_down));
  }
  ++away_state;
  mark_urls_at_afk();
}

void leave_away_mode() {
  print_summary();
  away_state = 0;
}

void toggle_away_mode() {
  if (away_state) {
    leave_away_mode();
    return;
  }
  enter_away_mode();
  last_activity_time = loop_time_ms - auto_away_time;
}

void print_pm_log_person(int index) {
  if (index >= 0 && index < static_cast<int>(entries.size())) print_entry(entries[static_cast<size_t>(index)]);
}

void print_pm_log_all() {
  for (const pm_log_entry& e : entries) print_entry(e);
}

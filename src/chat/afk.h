// Away from the keyboard: the activity time stamps, the away state and the log of the
// messages that arrive while away, filed per sender, each sender answered once with the away
// message. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int auto_afk_time;
extern char afk_message[160];
extern int afk_local;
extern int afk_snd_warning;

extern uint32_t last_activity_time;  // SDL ticks, ms
extern uint32_t auto_away_time;  // ms; 0 = off
extern time_t last_auto_save_time;  // seconds since the epoch

// The log keeps at most this many senders and messages; past either, messages are counted in
// the total but not kept (a flood while away cannot exhaust memory).
constexpr int PM_LOG_SENDERS_MAX = 100;
constexpr int PM_LOG_MESSAGES_MAX = 1000;

// One sender of the log, in the order of their first message.
struct pm_log_entry {
  int message_count;
  std::string name;                   // as the first message gave it
  std::vector<std::string> messages;  // "<h:mm> sender: message"
};
const std::vector<pm_log_entry>& pm_log();
// Every message counted while away, kept or not.
int pm_log_total();
// Empties the log (shutdown, and the start of each away period).
void free_pm_log();

// Non-zero while the player is away from the keyboard.
extern int away_state;
// Files one line received while away: channels 1 and 8 under the last private-message
// partner, local chat under its speaker (a line without a blank under an unnamed sender). A
// sender's first message sends the automatic answer.
void store_away_message(const char* text, int channel);
// Sends the away message once to the sender of the line: the last private-message partner
// for channels 1 and 8, else the speaker at the start of the text (its name ends at the first
// blank or ":"). Nothing without an away message, or for a speaker answered already.
void send_away_reply(const char* text, int length, int channel);
// 1 when a local chat line (without its colour byte) names the player.
int text_mentions_own_name(const char* text, int length, int allow);
// Enters or leaves away mode by the time since the last user action (the frame's periodic
// tasks).
void check_auto_away();

// Goes away from the keyboard (empties the log, says so, sits down), and comes back (says
// so, with the summary of the log).
void enter_away_mode();
void leave_away_mode();
// The away key and command: comes back when away; else goes away, counting as idle since the
// automatic away time, so that the automatic return waits for the next key.
void toggle_away_mode();
// Console "msg": the messages kept while away, of the sender with that index (0-based) or
// of every sender.
void print_pm_log_person(int index);
void print_pm_log_all();

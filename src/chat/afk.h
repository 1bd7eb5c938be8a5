// Away-from-keyboard handling: activity time stamps and the message log.
#pragma once

#include <cstdint>
#include <ctime>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int auto_afk_time;
extern char afk_message[160];
extern int afk_local;
extern int afk_snd_warning;

extern uint32_t last_activity_time;  // SDL ticks, ms
extern uint32_t auto_away_time;  // ms; 0 = off
extern time_t last_auto_save_time;  // seconds since the epoch

void free_pm_log();

// Non-zero while the player is away from the keyboard.
extern int away_state;
// Files one line received while away: channels 1 and 8 under the last private-message
// partner, local chat under its speaker.
void store_away_message(const char* text, int channel);
// Sends the away message once to the sender of the line.
void send_away_reply(const char* text, int length, int channel);
// 1 when a local chat line (without its colour byte) names the player.
int text_mentions_own_name(const char* text, int length, int allow);
// Enters or leaves away mode by the time since the last user action (the frame's periodic
// tasks).
void check_auto_away();

// Goes away from the keyboard, and comes back.
void enter_away_mode();
void leave_away_mode();
// The away key and command: comes back when away; else goes away, counting as idle since the
// automatic away time, so that the automatic return waits for the next key.
void toggle_away_mode();
// Console "msg": the messages kept while away, of the sender with that index (0-based) or
// of every sender.
void print_pm_log_person(int index);
void print_pm_log_all();

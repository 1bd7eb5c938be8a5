#include "chat/afk.h"

#include "core/main_loop.h"

int auto_afk_time = 5;
char afk_message[160];
int afk_local = 0;
int afk_snd_warning = 0;

uint32_t last_activity_time = 0;
uint32_t auto_away_time = 0;
time_t last_auto_save_time = 0;

void free_pm_log() {}

int away_state = 0;

// The message log, the replies and the name test come with the away-from-keyboard code.
void store_away_message(const char*, int) {}
void send_away_reply(const char*, int, int) {}
int text_mentions_own_name(const char*, int, int) { return 0; }
// Away mode comes with the away-from-keyboard log.
void check_auto_away() {}

// The notices, the sitting down and the summary come with the away-from-keyboard log.
void enter_away_mode() { away_state = 1; }
void leave_away_mode() { away_state = 0; }

void toggle_away_mode() {
  if (away_state) {
    leave_away_mode();
    return;
  }
  enter_away_mode();
  last_activity_time = loop_time_ms - auto_away_time;
}
// No message is kept until the away-from-keyboard log keeps them.
void print_pm_log_person(int) {}
void print_pm_log_all() {}

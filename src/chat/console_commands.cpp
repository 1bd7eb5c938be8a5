#include "chat/console_commands.h"

#include "chat/aliases.h"
#include "chat/command_table.h"
#include "chat/filters.h"
#include "chat/ignores.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "net/dispatcher.h"

namespace {

// The warnings' colour index.
constexpr int TIME_WARNING_COLOUR = 5;

void warn(const char* format, int minutes) {
  char line[128];
  snprintf_capped(line, sizeof(line), format, minutes);
  add_coloured_text_line(TIME_WARNING_COLOUR, 3, line, -1);
}

// One command word: a fixed word, or the buffer of a localised one (read when the table is
// built, after the language's strings were loaded).
struct builtin_command {
  const char* word;
  console_handler handler;
};

// The words in the order they are registered. Words without a handler yet are the client's
// own commands whose handlers come with the console-commands issue; until then their lines
// go to the server like any other command.
const builtin_command builtin_commands[] = {
    {"emotes", nullptr},
    {"marker_color", nullptr},
    {"calc", nullptr},
    {"cls", nullptr},
    {markpos_str, nullptr},
    {mark_str, nullptr},
    {unmark_str, nullptr},
    {cmd_stats_str, nullptr},
    {"ping", nullptr},
    {"update", nullptr},
    {"update_status", nullptr},
    {time_str, nullptr},
    {date_str, nullptr},
    {"quit", nullptr},
    {"exit", nullptr},
    {exit_str, nullptr},
    {"mem", nullptr},
    {"cache", nullptr},
    {"ver", nullptr},
    {"vers", nullptr},
    {ignores_str, console_list_ignores},
    {ignore_str, console_ignore},
    {filters_str, list_filters},
    {filter_str, console_filter},
    {unignore_str, console_unignore},
    {unfilter_str, console_unfilter},
    {glinfo_str, nullptr},
    {knowledge_short_str, nullptr},
    {knowledge_str, nullptr},
    {"log conn data", nullptr},
    {msg_str, nullptr},
    {afk_str, nullptr},
    {"jc", nullptr},
    {"lc", nullptr},
    {"channel_colors", nullptr},
    {help_cmd_str, nullptr},
    {"sto", console_storage},
    {"storage", console_storage},
    {"accept_buddy", nullptr},
    {"current_song", nullptr},
    {"find", nullptr},
    {"save", nullptr},
    {"url", nullptr},
    {session_counters_str, nullptr},
    {"exp", nullptr},
    {"alias", console_alias},
    {"unalias", console_unalias},
    {"aliases", console_list_aliases},
    {"ckdata", nullptr},
    {reload_icons_str, nullptr},
    {open_url_str, nullptr},
    {show_spell_str, nullptr},
    {cast_spell_str, nullptr},
    {keypress_str, nullptr},
    {user_menu_wait_time_ms_str, nullptr},
    {relogin_str, nullptr},
    {cmd_disconnect_str, nullptr},
    {disco_str, nullptr},
    {"q", nullptr},
    {nullptr, nullptr},  // the lower-cased localised "Quantity"
    {"change_pass", nullptr},
    {"reset_res", nullptr},
    {"set_res", nullptr},
    {"save_res", nullptr},
    {"show_res", nullptr},
    {"#", nullptr},
    {"?", nullptr},
    {"set_default_fonts", nullptr},
    {summon_attack_str, nullptr},
    {summon_attack_short_str, nullptr},
    {"invasion_win", nullptr},
    {"iwin", nullptr},
    {"stop_invasion_seq", nullptr},
    {"istop", nullptr},
};

}  // namespace

int help_command_enabled = 1;

void register_builtin_console_commands() {
  char quantity_word[sizeof(quantity_str)];
  strcpy_capped(quantity_word, quantity_str, sizeof(quantity_word));
  lowercase_in_place(quantity_word);
  for (const builtin_command& c : builtin_commands) add_console_command(c.word ? c.word : quantity_word, c.handler);
}

// The command help is read on first use by "#" and "?", which come with the console-commands
// issue; nothing is held until then.
void free_command_help() {}

void announce_game_minute() {
  const int m = game_minute;
  if (m % 60 == 0) write_hourly_log_stamp();
  if (time_warning_hour >= 0 && (time_warning_hour + m) % 60 == 0) warn(time_warn_hour_str, time_warning_hour);
  // A game day has 360 minutes: sunrise falls at minute 30 and sunset at minute 210. A
  // warning that reaches past midnight warns of the next day's sunrise.
  if (time_warning_sun >= 0 && (time_warning_sun + m) % 180 == 30)
    warn((time_warning_sun + m) % 360 == 30 ? time_warn_sunrise_str : time_warn_sunset_str, time_warning_sun);
  if (time_warning_day >= 0 && (time_warning_day + m) % 360 == 0) warn(time_warn_day_str, time_warning_day);
}

// The automatic save comes with the console commands.
void check_auto_save() {}

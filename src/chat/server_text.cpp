/*
 * Takes one line of server text at a time, acts on what it says and decides whether it is shown.
 * process_server_text is the way in: a result of 0 drops the line, and otherwise it passes on what
 * the word filters return. Server notices, local chat and the remaining channels each take their
 * own branch, and the lines that survive share the ignore check, away handling, URL search and
 * filters. The branches leave their results in the variables at the top (glow state and probe,
 * special day, unread messages, harvest name, repeated notices), which the small functions at the
 * end read, set and reset.
 */
#include "chat/server_text.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "actors/actors.h"
#include "actors/emotes.h"
#include "chat/afk.h"
#include "chat/buddy.h"
#include "chat/console_commands.h"
#include "chat/emotes_window.h"
#include "chat/filters.h"
#include "chat/ignores.h"
#include "chat/input_line.h"
#include "chat/save_local.h"
#include "chat/server_message_window.h"
#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/counters.h"
#include "items/inventory.h"
#include "items/trade_log.h"
#include "login/login.h"
#include "login/passmngr.h"
#include "net/dispatcher.h"
#include "render/lights.h"
#include "render/sky.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/clipboard.h"
#include "windows/achievements.h"
#include "windows/books.h"
#include "windows/knowledge.h"
#include "windows/astrology.h"
#include "windows/spells.h"
#include "world/highlight.h"

namespace {

constexpr unsigned char SERVER_COLOUR_BYTE = 130;  // colour 3: the server's own lines
constexpr unsigned char LOCAL_CHAT_COLOUR_BYTE = 133;
constexpr uint32_t REPEATED_NOTICE_MS = 5000;
constexpr uint32_t GLOW_RETRY_MS = 1500;
constexpr int HARVEST_NAME_SIZE = 32;     // 31 characters
constexpr int SPEAKER_NAME_LIMIT = 20;    // a speaker's name ends within 20 bytes
constexpr int EMOTE_WORD_LIMIT = 20;
constexpr int PM_ECHO_NAME_OFFSET = 8;    // colour byte and "[PM to "
constexpr int PM_ECHO_NAME_MAX = 15;
// Largest index the blank after a buddy's name may have in the line. The colour byte takes index
// 0, so a name has at most 31 bytes.
constexpr int BUDDY_NAME_END_MAX = 32;

// The game world's calendar.
const char* const month_names[12] = {"Aurelan", "Brisca", "Calmira", "Dovena",  "Embris",  "Felwyn",
                                     "Gorath",  "Halcyra", "Istrel", "Jorvane", "Kestrin", "Lumeth"};

// Per log-in: the glow probe. Per run: the glow state.
int glow_on = 0;
// The value 3 means that nothing has been sent yet; glow_indicator_refresh sets it and turns it
// into 2 within the same call.
int probe_pending = 0;        // probe commands whose replies are still to be hidden, 0-3
// Set by the last hidden reply, or by a glow reply that arrives with no probe pending. While it is
// 0, glow_indicator_refresh returns 1.
int probe_finished = 0;
uint32_t probe_retry_time = 0;  // loop_time_ms of the reply that asks for the second send; 0 none
int probe_started = 0;

// Per connection.
int special_day = 0;

// Until the HUD resets it.
int unread_pms = 0;

// Per run: the harvest in progress.
char harvest_name[HARVEST_NAME_SIZE] = "";

// Per run: notices that are shown at most once in 5 s.
struct repeated_notice {
  const char* text;
  int shown;
  uint32_t time;  // loop_time_ms when last shown
};
// The order matters: STORAGE_NOTICE is an index into this table, so a new entry placed before the
// storage text must move it too.
repeated_notice repeated_notices[] = {
    {"Can't do, your target is already fighting with someone else,", 0, 0},
    {"You need to equip a quiver first!", 0, 0},
    {"You cannot access the storage from here!", 0, 0},
};
constexpr int STORAGE_NOTICE = 2;

bool contains_nocase(const char* text, int length, const char* pattern) {
  return find_substring_nocase(text, static_cast<size_t>(length), pattern, strlen(pattern)) != nullptr;
}

// Gives send_chat_line a local, writable copy cut to TYPED_LINE_MAX bytes, so literals such as
// "#glow" can be passed in.
void send_typed(const char* line) {
  char text[TYPED_LINE_MAX + 1];
  strcpy_capped(text, line, sizeof(text));
  send_chat_line(text, static_cast<int>(strlen(text)));
}

// 11, 12 and 13 take "th" although they end in 1, 2 and 3: 21 gives "st", but 11 falls through to
// the last return.
const char* ordinal_suffix(int n) {
  if (n % 10 == 1 && n % 100 != 11) return "st";
  if (n % 10 == 2 && n % 100 != 12) return "nd";
  if (n % 10 == 3 && n % 100 != 13) return "rd";
  return "th";
}

// The "Game Date" line: -1 to drop the line, 1 to go on with it.
int handle_game_date(const char* text, int length) {
  // The date starts at the first digit, so the words in front of it may vary; only the first 100
  // bytes are searched.
  const char* digit = nullptr;
  for (int i = 0; i < length && i < 100; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digit = text + i;
      break;
    }
  }
  if (!digit) {
    LOG_ERROR("error (1) parsing date string: %s", text);
    return -1;
  }
  unsigned short day = 0, month = 0, year = 0;
  // The starred conversions skip runs of "-" or "/" and are not counted, so 3 means day, month and
  // year were all read. The range check on month also protects the month_names index below:
  // "5/3/27" becomes "5th", "Calmira" and 27.
  if (sscanf(digit, "%hu%*[-/]%hu%*[-/]%hu", &day, &month, &year) == 3 && day >= 1 && day <= 30 && month >= 1 &&
      month <= 12 && year <= 9999) {
    // The readable line is added only when store_game_date returns 0; the moon angle below is set
    // for each valid date.
    if (store_game_date(digit) == 0) {
      char ordinal[8];
      char line[256];
      snprintf_capped(ordinal, sizeof(ordinal), "%d%s", day, ordinal_suffix(day));
      snprintf_capped(line, sizeof(line), date_format_str, ordinal, month_names[month - 1], static_cast<int>(year));
      add_coloured_text_line(3, CHAT_SERVER, line, -1);
    }
    // Two months make one turn of the moons' cycle.
    const int cycle_day = month % 2 == 1 ? day + 30 : day;
    // A day has 360 game minutes, so 60 days make 21600 minutes, or 360 degrees. Day 16 of month 1
    // at minute 0 is cycle day 46: (46 x 360 - 360) x 360 / 21600 = 270 degrees. The subtracted
    // part is one degree per 3600000 ms of loop time, wrapped after a full turn, so the stored
    // angle is relative to loop time zero.
    moon_cycle_angle = (cycle_day * 360.0 + game_minute - 360.0) * 360.0 / 21600.0 -
                       static_cast<double>(loop_time_ms % 1296000000u) / 3600000.0;
    update_sky_body_positions();
    // The raw line is dropped because the formatted one was added above. A date that fails the
    // checks returns 1 instead and is shown as it came.
    return -1;
  }
  LOG_ERROR("error (2) parsing date string: %s", text);
  return 1;
}

// The "Game Time" line: the game second stands at byte 18 ("Game Time: hh:mm:ss").
void handle_game_time(const char* text, int length) {
  // A line too short to hold the seconds counts as second 0, and the clamp keeps odd values within
  // 0 to 59.
  int second = length > 18 ? atoi(text + 18) : 0;
  game_second = static_cast<uint16_t>(std::clamp(second, 0, 59));
  set_game_clock_synchronised();
  // Restarts the one-second tick from this moment, so that the next second is a full second away
  // from the one the server just gave.
  next_second_tick = loop_time_ms + 1000;
  interpolate_light_for_game_second();
}

// A "Glow on!" or "Glow off!" reply: true when it answered the probe (the line is hidden).
bool glow_reply(int state) {
  // The state is taken from hidden replies as well, so after a probe it holds what the last reply
  // said.
  glow_on = state;
  if (probe_pending == 0) {
    probe_finished = 1;
    return false;
  }
  // The test sees the count before the decrement. With 2 pending, the first reply leaves 1 and
  // schedules the second send; with 1 pending, the reply ends the probe.
  if (probe_pending-- == 1) {
    probe_finished = 1;
  } else {
    // 0 means that no send is due, so a loop time of exactly 0 is stored as 1.
    probe_retry_time = loop_time_ms ? loop_time_ms : 1;
  }
  return true;
}

// One of the repeated notices: true to drop the line.
bool repeated_notice_seen(repeated_notice& notice) {
  clear_harvesting_flag();
  int x = 0, y = 0;
  if (read_your_tile_position(&x, &y)) mark_tile_highlight(x, y, 5);
  // The time is not renewed for a dropped notice, so a steady stream still shows one every 5 s:
  // shown at 1000, dropped at 4000, shown again at 6000. The unsigned subtraction stays right when
  // the loop time wraps.
  if (notice.shown && loop_time_ms - notice.time < REPEATED_NOTICE_MS) return true;
  notice.shown = 1;
  notice.time = loop_time_ms;
  return false;
}

// The server notices (channel 3) in their order; the first that matches acts. Returns true
// to drop the line.
bool act_on_server_notice(char* text, int length) {
  const char* rest = text + 1;
  const int rest_length = length - 1;
  if (begins_nocase(rest, "You started to harvest ")) {
    // The opening words take 23 bytes and the last byte of the line is left off. "You started to
    // harvest Lilacs." has 30 bytes, so n is 6 and the name is "Lilacs". The clamp covers an empty
    // name and one longer than the buffer.
    const int n = std::clamp(rest_length - 23 - 1, 0, HARVEST_NAME_SIZE - 1);
    memcpy(harvest_name, rest + 23, static_cast<size_t>(n));
    harvest_name[n] = '\0';
    set_harvesting_flag();
    return false;
  }
  static const char* const harvest_stops[] = {"You stopped harvesting.", "You can't harvest while fighting (duh)!",
                                              "You can't do that while trading!", "You can't harvest here",
                                              "You lack the knowledge of "};
  for (const char* stop : harvest_stops) {
    if (begins_nocase(rest, stop)) {
      clear_harvesting_flag();
      return false;
    }
  }
  if ((begins_nocase(rest, "You need to wear ") || begins_nocase(rest, "You need to have a ")) &&
      contains_nocase(rest, rest_length, "order to harvest")) {
    clear_harvesting_flag();
    return false;
  }
  if (begins_nocase(rest, "Great, you changed your password!")) {
    // The password change itself is confirmed by the server at this point; a zero result from the
    // password manager only adds its error line, and the notice is still shown.
    if (!passmngr_confirm_change_pass()) add_coloured_text_line(0, CHAT_SERVER, passmngr_error_str, -1);
    return false;
  }
  if (begins_nocase(rest, "Glow on!")) return glow_reply(1);
  if (begins_nocase(rest, "Glow off!")) return glow_reply(0);
  if (begins_nocase(rest, "You need the I glow in the dark perk in order to use this.")) {
    // A refusal ends the probe without finishing it, so glow_indicator_refresh goes on returning
    // 1. The line is hidden only if the probe, not the player, caused it.
    probe_finished = 0;
    if (probe_pending > 0) {
      probe_pending = 0;
      return true;
    }
    return false;
  }
  if (count_kill_or_death_text(rest)) return false;
  if (begins_nocase(rest, "You found ") && contains_nocase(rest, rest_length, " coins.")) {
    // "You found " fills bytes 1 to 10 after the colour byte, so the number starts at byte 11.
    count_harvested(atoi(text + 11));
    return false;
  }
  if (begins_nocase(rest, "Send Item UIDs ")) {
    if (length > 16 && (text[16] == '0' || text[16] == '1')) item_uid_enabled = text[16] - '0';
    printf("item_uid_enabled=%d\n", item_uid_enabled);
    return false;
  }
  // Acts only while a location request is waiting: mode 2 sends the place as a chat line, mode 1
  // copies the notice to the clipboard. Clearing the mode makes one request consume one reply;
  // with no request the line goes on to the tests below.
  if (begins_nocase(rest, "You are in ") && (location_request_mode == 1 || location_request_mode == 2)) {
    if (location_request_mode == 2) {
      char line[TYPED_LINE_MAX + 1];
      snprintf_capped(line, sizeof(line), "@My Position: %s", rest + 11);
      send_typed(line);
    } else {
      put_text_on_clipboard(rest);
    }
    location_request_mode = 0;
    return true;
  }
  if (begins_nocase(rest, "You see: ")) {
    achievements_requested(text + 10, length - 10);
    return false;
  }
  if (begins_nocase(rest, "You just got food poisoned!") ||
      begins_nocase(rest, "Oh well, no invisibility, but we got poisoned.")) {
    count_food_poisoning();
    return false;
  }
  // Searched for anywhere in the line, since other words may stand before the phrase.
  if (contains_nocase(rest, rest_length, "aborted the trade.") ||
      contains_nocase(rest, rest_length, "Trade session failed")) {
    trade_log_aborted();
    return false;
  }
  if (contains_nocase(rest, rest_length, "You have been saved!")) {
    last_local_save_time = local_save_clock();
    return false;
  }
  if (contains_nocase(rest, rest_length, "Day ends:") || contains_nocase(rest, rest_length, "This day was removed by ")) {
    clear_special_day();
    return false;
  }
  if (contains_nocase(rest, rest_length, "Today is a special day:")) {
    set_special_day();
    return false;
  }
  if (contains_nocase(rest, rest_length,
                      "You'd need a pair of binoculars to read the book from here - get closer!")) {
    // The notice answers a page the book window asked for; without that window it is stale.
    return !book_window_is_shown();
  }
  if (begins_nocase(rest, "You are researching ")) return parse_research_reply(rest) != 0;
  if (begins_nocase(rest, "Your buddy list is now empty.")) {
    empty_buddy_list();
    return false;
  }
  if (begins_nocase(rest, "You are too far away! Get closer!")) return walk_to_attacked_target() != 0;
  for (repeated_notice& notice : repeated_notices)
    if (begins_nocase(rest, notice.text)) return repeated_notice_seen(notice);
  return false;
}

// Local chat: true to drop the line.
bool act_on_local_chat(const char* text, int length) {
  const char* rest = text + 1;
  // Must run even when emotes are not filtered, because this call also sends the emotes among your
  // own words.
  if (local_text_is_only_emotes(text)) return true;
  const char* login = get_login_name();
  const size_t login_length = login ? strlen(login) : 0;
  // Only a line that starts with your login name can count for your harvest. The words " found a "
  // must follow directly, so a longer name that begins with yours does not match.
  if (harvesting_in_progress() && login_length > 0 && strncasecmp(rest, login, login_length) == 0) {
    const char* after = rest + login_length;
    if (begins_nocase(after, " found a ")) {
      const char* found = after + 9;
      // A bag of gold counts by the number after the 21 bytes of this phrase: "getting 12" adds
      // 12. Another find adds 1, unless the line says it could not be carried.
      if (begins_nocase(found, "bag of gold, getting ")) {
        count_harvested(atoi(found + 21));
      } else if (!contains_nocase(text, length, " could not carry ")) {
        count_harvested(1);
      }
    }
  } else if (strncmp(rest, "(*) ", 4) == 0) {
    count_summon_text(text + 5);
    // The summon has been counted by now, so filtering hides the line without losing the count;
    // count_event_text is then not reached.
    if (summoning_filter) return true;
  }
  count_event_text(rest);
  return false;
}

// The server's echo of a private message you sent: a warning when its addressee is ignored.
int handle_pm_echo(char* text, int length, int buffer_size) {
  char name[PM_ECHO_NAME_MAX + 1];
  int n = 0;
  // Stops at the colon, at 15 bytes or at the end of the line: "[PM to Bob: hi" after the colour
  // byte gives "Bob".
  for (int i = PM_ECHO_NAME_OFFSET; i < length && n < PM_ECHO_NAME_MAX && text[i] != ':'; ++i) name[n++] = text[i];
  name[n] = '\0';
  if (n > 0 && ignore_is_listed(name)) {
    char warning[64];
    snprintf_capped(warning, sizeof(warning), warn_currently_ignoring_str, name);
    add_coloured_text_line(7, CHAT_SERVER, warning, -1);
  }
  // The warning does not hold the echo back: it goes through the URL search and filters like other
  // lines, but skips the ignore check, unread count and away handling.
  find_urls_in_text(text, length);
  return apply_word_filters(text, length, buffer_size);
}

// Your actor's player name: its name without leading colour bytes, up to a blank or a colour
// byte (a guild tag follows there). False while you have no actor.
bool your_player_name(char* out, size_t size) {
  actor_record* you = nullptr;
  // The name is copied out between the acquire and the release, so callers keep no pointer into
  // the actor record.
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!you) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(you->name);
  while (*p && is_text_colour_code(*p)) ++p;
  size_t n = 0;
  while (p[n] && p[n] != ' ' && !is_text_colour_code(p[n]) && n + 1 < size) {
    out[n] = static_cast<char>(p[n]);
    ++n;
  }
  out[n] = '\0';
  release_actor_registry(token);
  return true;
}

}  // namespace

// The order of steps matters: notices and chat are acted on first, ignored speakers are then
// dropped before they can raise the unread count or trigger an away reply, and the filters come
// last. The text is edited in place, and buffer_size must be the true size of the buffer.
int process_server_text(char* text, int length, int buffer_size, int channel) {
  if (!text || length <= 0 || buffer_size <= 0) return 0;
  // Keeps one byte for the terminator; the prefix tests and searches below rely on the text ending
  // in a NUL.
  if (length >= buffer_size) length = buffer_size - 1;
  text[length] = '\0';
  const unsigned char first = static_cast<unsigned char>(text[0]);

  // A help request on the server channel: the player asked for help there, the help window
  // stops opening.
  {
    // Leading colour codes are skipped, and "#" must be the first byte after them. The channel is
    // not looked at here.
    int skip = 0;
    while (skip < length && is_text_colour_code(static_cast<unsigned char>(text[skip]))) ++skip;
    const char* after = text + skip;
    if (length - skip >= static_cast<int>(strlen(help_rq_str)) && after[0] == '#' &&
        (begins_nocase(after, help_rq_str) || begins_nocase(after, "#mod chat")))
      help_command_enabled = 0;
  }

  // Both clock lines are recognised by colour byte and wording, whatever the channel. A time line,
  // and a date line that was not dropped, continue through the steps below.
  if (first == SERVER_COLOUR_BYTE && begins_nocase(text + 1, "Game Date")) {
    if (handle_game_date(text, length) < 0) return 0;
  } else if (first == SERVER_COLOUR_BYTE && begins_nocase(text + 1, "Game Time")) {
    handle_game_time(text, length);
  }

  char* rest = text + 1;
  bool server_notice = false;
  if (channel == CHAT_SERVER) {
    if (act_on_server_notice(text, length)) return 0;
    count_event_text(rest);
    if (parse_astrology_text(text)) return 0;
    server_notice = true;
  } else if (channel == CHAT_LOCAL) {
    if (act_on_local_chat(text, length)) return 0;
  } else {
    count_event_text(rest);
    if (channel == CHAT_MODPM && strncmp(rest, "[Mod PM from", 12) == 0) post_server_message(text);
    bool echo = false;
    if (channel == CHAT_PERSONAL) {
      const size_t n = strlen(pm_from_str);
      // On the two private channels, a line that does not begin with the "from" wording is taken
      // as the echo of your own message. The length check comes first, so a line shorter than that
      // wording is not an echo.
      echo = length >= static_cast<int>(n) && strncmp(rest, pm_from_str, n) != 0;
    } else if (channel == CHAT_MODPM) {
      const size_t n = strlen(mod_pm_from_str);
      echo = length >= static_cast<int>(n) && strncmp(rest, mod_pm_from_str, n) != 0;
    }
    if (echo) return handle_pm_echo(text, length, buffer_size);
  }

  if (ignore_screen_line(text, length, channel)) return 0;
  if (channel == CHAT_PERSONAL || channel == CHAT_MODPM) ++unread_pms;

  if (away_state) {
    if (channel == CHAT_PERSONAL || channel == CHAT_MODPM) {
      store_away_message(text, channel);
      if (afk_snd_warning) play_afk_message_sound();
    } else if (channel == CHAT_LOCAL && first == LOCAL_CHAT_COLOUR_BYTE &&
               text_mentions_own_name(rest, length - 1, 0)) {
      // With afk_local set, a mention of your name is stored for later; without it, the speaker
      // gets an away reply at once.
      if (afk_local) {
        store_away_message(rest, CHAT_LOCAL);
        if (afk_snd_warning) play_afk_message_sound();
      } else {
        send_away_reply(rest, length - 1, CHAT_LOCAL);
      }
    } else if (server_notice) {
      // Skips the name that starts at byte 1. For "Bob wants to trade with you" end stops at 4,
      // where the 15 bytes of " wants to trade" are compared; at least one more byte must follow
      // them.
      int end = 1;
      while (end < length && text[end] != ' ' && text[end] != ':' && !is_text_colour_code(static_cast<unsigned char>(text[end])))
        ++end;
      if (end < length - 15 && begins_nocase(text + end, " wants to trade")) {
        send_away_reply(rest, length - 1, CHAT_SERVER);
        if (afk_snd_warning) play_afk_message_sound();
      }
    }
  }

  find_urls_in_text(text, length);

  if (server_notice && first == SERVER_COLOUR_BYTE) {
    const char* blank = static_cast<const char*>(memchr(text + 1, ' ', static_cast<size_t>(length - 1)));
    const size_t accept_length = strlen(msg_accept_buddy_str);
    // The comparison starts at the blank itself, so msg_accept_buddy_str has to begin with one.
    // The length test is needed because an empty string would match every notice.
    if (blank && blank - text <= BUDDY_NAME_END_MAX && accept_length > 0 &&
        strncmp(blank, msg_accept_buddy_str, accept_length) == 0) {
      char name[BUDDY_NAME_END_MAX + 1];
      // Leaves out the colour byte: with the blank at index 4 the name has 3 bytes. The limit of
      // 32 checked above keeps it and its terminator inside the buffer.
      const int n = static_cast<int>(blank - text) - 1;
      memcpy(name, text + 1, static_cast<size_t>(n));
      name[n] = '\0';
      queue_buddy_request(name);
    }
  }

  // Filtering comes last so that the tests above compare the server's wording before words are
  // replaced.
  return apply_word_filters(text, length, buffer_size);
}

// Lets the next storage notice through even if the last one was shown less than 5 s ago.
void reset_storage_notice() { repeated_notices[STORAGE_NOTICE].shown = 0; }

int glow_state() { return glow_on; }

// Runs the probe a step per call and needs to be called repeatedly. The first call sends "#glow"
// and leaves 2 replies to hide; more than 1500 ms after the first reply a later call sends it
// again, and the second reply ends the probe. Returns 1 while the probe is unfinished, else 0.
int glow_indicator_refresh() {
  if (!probe_started) {
    probe_pending = 3;
    probe_started = 1;
  }
  if (probe_pending == 3) {
    send_typed("#glow");
    probe_finished = 0;
    probe_pending = 2;
  } else if (probe_retry_time != 0 && loop_time_ms - probe_retry_time > GLOW_RETRY_MS) {
    send_typed("#glow");
    probe_retry_time = 0;
  }
  return probe_finished == 0;
}

// The next glow_indicator_refresh starts a new probe; the last known glow state stays until a
// reply changes it.
void reset_glow_probe() { probe_started = 0; }

int special_day_active() { return special_day; }
void set_special_day() { special_day = 1; }
void clear_special_day() { special_day = 0; }

int unread_pm_count() { return unread_pms; }
void reset_unread_pm_count() { unread_pms = 0; }

void play_afk_message_sound() {
  const sound_type_index sound = find_sound_type_by_name("AFK Message");
  if (sound >= 0) play_sound_object(sound, 0, 0, 1);
}

// Returns 1 for a known emote command even if it has no emote attached; the emote is sent only
// when the speaker is you.
int match_emote_word(const char* word, int speaker_is_you) {
  const emote_command* command = find_emote_command(word);
  if (!command) return 0;
  if (speaker_is_you && command->emote) send_emote(command->emote->id);
  return 1;
}

// Splits the words after the speaker's name at blanks and looks each one up. It is more than a
// test: the emotes in your own lines are sent from here. The result is emote_filter when no word
// fails, else 0, so with the filter off the emotes are sent and the line is still shown.
int local_text_is_only_emotes(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p && is_text_colour_code(static_cast<unsigned char>(*p))) ++p;
  int name_length = 0;
  while (name_length < SPEAKER_NAME_LIMIT && p[name_length] && p[name_length] != ':' && p[name_length] != ' ')
    ++name_length;
  // Only a name that ends, at a colon or a blank, within 20 bytes names a speaker.
  if (name_length > SPEAKER_NAME_LIMIT - 1 || (p[name_length] != ':' && p[name_length] != ' ')) return 0;
  // Holds the longest accepted name, 19 bytes, and its terminator.
  char speaker[SPEAKER_NAME_LIMIT];
  memcpy(speaker, p, static_cast<size_t>(name_length));
  speaker[name_length] = '\0';

  char you[256];
  if (!your_player_name(you, sizeof(you))) {
    // Before your own actor is known the line cannot be judged: it is shown.
    LOG_ERROR("Unable to find actor who just said local text?? name: %s", speaker);
    return 0;
  }
  // Ignores case, so a difference in capitals between the line and the actor's name does not
  // matter.
  const int speaker_is_you = strcasecmp(you, speaker) == 0;

  bool every_word_an_emote = true;
  char word[EMOTE_WORD_LIMIT + 1];
  int word_length = 0;
  bool word_too_long = false;
  // Closes the word collected so far. Empty words, as between two blanks, are skipped and do not
  // count against the line; a word of more than 20 bytes is no emote and is not looked up.
  auto end_word = [&]() {
    if (word_too_long) {
      every_word_an_emote = false;
    } else if (word_length > 0 && (every_word_an_emote || speaker_is_you)) {
      // Once a word is no emote the line is shown; only your own words still send theirs.
      word[word_length] = '\0';
      if (!match_emote_word(word, speaker_is_you)) every_word_an_emote = false;
    }
    word_length = 0;
    word_too_long = false;
  };
  for (const char* q = p + name_length + 1; *q; ++q) {
    const unsigned char c = static_cast<unsigned char>(*q);
    if (c == ' ') {
      // Colour codes are left out without ending a word, so a word with a colour change inside it
      // is looked up whole.
      end_word();
    } else if (!is_text_colour_code(c)) {
      if (word_length < EMOTE_WORD_LIMIT) word[word_length++] = static_cast<char>(c);
      else word_too_long = true;
    }
  }
  // The last word has no blank after it and must be closed here.
  end_word();
  return every_word_an_emote ? emote_filter : 0;
}

const char* harvested_item_name() { return harvest_name; }

void reset_server_text_state() {
  glow_on = 0;
  probe_pending = 0;
  probe_finished = 0;
  probe_retry_time = 0;
  probe_started = 0;
  special_day = 0;
  unread_pms = 0;
  harvest_name[0] = '\0';
  // Clearing shown is enough, since the stored time is read only when shown is set.
  for (repeated_notice& notice : repeated_notices) notice.shown = 0;
}

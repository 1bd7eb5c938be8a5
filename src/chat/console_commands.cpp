/*
 * Handlers for words typed after the command character, and the table that binds them.
 * register_builtin_console_commands hands that table to the command table; a handler then gets the
 * text after its word, acts on another module or sends a message, and prints into the chat text.
 * Its return value decides whether the typed line also goes to the server, so some handlers do
 * local work and still return 0. The command help and the summoning mode are kept between calls,
 * the mode changed both by its command and by note_summon_attack_reply. Game-minute warnings and
 * the automatic save stand apart.
 */
#include "chat/console_commands.h"

#include <SDL.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors_list.h"
#include "actors/emotes.h"
#include "chat/afk.h"
#include "chat/aliases.h"
#include "chat/buddy.h"
#include "chat/calculator.h"
#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/command_table.h"
#include "chat/console.h"
#include "chat/filters.h"
#include "chat/ignores.h"
#include "chat/input_line.h"
#include "chat/save_local.h"
#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/option_handlers.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/key_bindings.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "hud/command_queue.h"
#include "hud/user_menus.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/counters.h"
#include "items/inventory.h"
#include "login/passmngr.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "net/updater.h"
#include "sound/sound_streams.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/tabbed_windows.h"
#include "windows/invasion.h"
#include "windows/knowledge.h"
#include "windows/spells.h"
#include "windows/stats.h"
#include "world/map_marks.h"
#include "world/tile_map.h"

namespace {

// ---- console output ----

void say(int colour, const char* text) { add_coloured_text_line(colour, 3, text, -1); }

void sayf(int colour, const char* format, ...) ORVANE_PRINTF(2, 3);
// Formats twice: the first pass has no buffer and only measures, the second writes into a buffer
// of that size, so a long line such as the GL extension list is not cut here. The measuring pass
// uses up its argument list, hence the copy.
void sayf(int colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    va_end(args);
    return;
  }
  std::vector<char> line(static_cast<size_t>(needed) + 1);
  vsnprintf(line.data(), line.size(), format, args);
  va_end(args);
  say(colour, line.data());
}

// The handler's text after the command word, from its first argument and without trailing
// blanks, as a string of its own (the typed line is at most 160 characters).
std::string argument_of(char* text, int length) {
  if (!text || length <= 0) return "";
  std::string whole(text, strnlen(text, static_cast<size_t>(length)));
  // skip_to_argument takes a writable pointer, so it gets a copy: the typed line must stay as it
  // was for handlers that return 0, because it is then sent whole. The text " home  " gives
  // "home".
  std::vector<char> copy(whole.begin(), whole.end());
  copy.push_back('\0');
  std::string argument = skip_to_argument(copy.data());
  while (!argument.empty() && isspace(static_cast<unsigned char>(argument.back()))) argument.pop_back();
  return argument;
}

// The text after the word as typed, leading blank and all.
std::string text_after_word(const char* text, int length) {
  return text && length > 0 ? std::string(text, strnlen(text, static_cast<size_t>(length))) : std::string();
}

void send_type_only(uint8_t type) { send_message_buffer(&type, 1); }

// ---- the time warnings ----

// The warnings' colour index.
constexpr int TIME_WARNING_COLOUR = 5;

void warn(const char* format, int minutes) {
  char line[128];
  snprintf_capped(line, sizeof(line), format, minutes);
  add_coloured_text_line(TIME_WARNING_COLOUR, 3, line, -1);
}

// ---- the commands ----

int command_emotes(char*, int) {
  say(1, "EMOTES");
  say(1, "--------------------");
  if (!emote_commands) return 1;
  hash_table_iter_begin(emote_commands);
  while (hash_entry* entry = hash_table_iter_next(emote_commands)) {
    const emote_command* command = static_cast<const emote_command*>(entry->value);
    if (command) say(1, command->command);
  }
  return 1;
}

int command_marker_color(char* text, int length) {
  const std::string argument = argument_of(text, length);
  struct named_colour {
    const char* name;
    int r, g, b;
  };
  static const named_colour named[] = {{"red", 255, 0, 0},     {"blue", 0, 0, 255},    {"green", 0, 255, 0},
                                       {"yellow", 255, 255, 0}, {"cyan", 0, 255, 255}, {"magenta", 255, 0, 255},
                                       {"white", 255, 255, 255}};
  int r, g, b;
  // r, g and b are set only when all three numbers were read, so the count must be tested first.
  // "300 0 0" fails the range and matches no name, so the colour stays and the old one is
  // reported.
  if (sscanf(argument.c_str(), "%d %d %d", &r, &g, &b) == 3 && r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 &&
      b <= 255) {
    mark_colour = mark_rgb{r, g, b};
  } else {
    for (const named_colour& c : named)
      if (strcasecmp(argument.c_str(), c.name) == 0) mark_colour = mark_rgb{c.r, c.g, c.b};
  }
  sayf(1, "Current marker color is (RGB): %d %d %d", mark_colour.r, mark_colour.g, mark_colour.b);
  return 1;
}

// Indexed by the calculator's error code; the test for a code above 0 keeps the null first entry
// out of use.
const char* const calc_error_formats[] = {
    nullptr,
    "%s = Syntax error",
    "%s = Divide by zero",
    "%s = Memory error",
    "%s = Bad argument for L",
    "%s = Bad argument for X",
    "%s = Bad argument for E",
    "%s = Bad argument for N",
    "%s = Bad argument for Z",
    "%s = Bad argument for Q",
};

int command_calc(char* text, int length) {
  const std::string typed = text_after_word(text, length);
  int error = CALC_OK;
  const double value = calc_evaluate(argument_of(text, length).c_str(), &error);
  // A whole value prints without decimals and the others with two: 3 as "3", 3.5 as "3.50". The
  // sum is echoed as typed, with its leading blank.
  if (error == CALC_OK)
    sayf(1, value == std::floor(value) ? "%s = %.0lf" : "%s = %.2lf", typed.c_str(), value);
  else if (error > 0 && error < static_cast<int>(sizeof(calc_error_formats) / sizeof(calc_error_formats[0])))
    sayf(1, calc_error_formats[error], typed.c_str());
  return 1;
}

int command_cls(char*, int) {
  clear_text_buffer();
  return 1;
}

int command_markpos(char* text, int length) {
  const std::string argument = argument_of(text, length);
  int x, y;
  const char* name = nullptr;
  // x and y hold values only when both were read; otherwise name stays null, which leads to the
  // usage text. "10,20 old well" gives 10, 20 and "old well"; "10,20" alone has no name and also
  // shows the usage.
  if (sscanf(argument.c_str(), "%d,%d", &x, &y) == 2) {
    name = strchr(argument.c_str(), ' ');
    if (name) {
      while (*name == ' ') ++name;
      if (!*name) name = nullptr;
    }
  }
  if (!name) {
    say(7, cmd_markpos_str);
    return 1;
  }
  if (add_map_mark_at(x, y, name))
    sayf(1, location_info_str, x, y, name);
  else
    sayf(7, invalid_location_str, x, y);
  return 1;
}

int command_mark_here(char* text, int length) { return command_mark(text, length); }

int command_unmark(char* text, int length) {
  const std::string argument = argument_of(text, length);
  remove_map_mark_by_text(argument.c_str(), static_cast<int>(argument.size()), 1);
  return 1;
}

int command_server_stats(char*, int) {
  send_type_only(QUERY_SERVER_STATUS);
  return 1;
}

int command_ping(char*, int) {
  const uint32_t ticks = SDL_GetTicks();
  // The tick count goes out lowest byte first whatever the host's byte order: 0x01020304 becomes
  // 04 03 02 01 after the type byte.
  const uint8_t message[5] = {LATENCY_PROBE, static_cast<uint8_t>(ticks), static_cast<uint8_t>(ticks >> 8),
                              static_cast<uint8_t>(ticks >> 16), static_cast<uint8_t>(ticks >> 24)};
  send_message_buffer(message, sizeof(message));
  return 1;
}

int command_time(char*, int) {
  send_type_only(ASK_GAME_TIME);
  return 1;
}

int command_date(char*, int) {
  send_type_only(ASK_GAME_DATE);
  return 1;
}

int command_quit(char*, int) {
  quit_requested = 1;
  return 1;
}

int command_cache(char*, int) {
  cache_print_usage(cache_system);
  return 1;
}

int command_version(char*, int) {
  char version[256];
  format_client_version(version, sizeof(version));
  say(3, version);
  return 1;
}

int command_glinfo(char*, int) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // The renderer serves as the probe: when it is null the other strings are not asked for. Those
  // are replaced by an empty text when null, since %s must not get a null pointer.
  if (!renderer) {
    log_pending_gl_errors(__FILE__, __LINE__);
    LOG_ERROR("glGetString() returned NULL for GL_RENDERER=0x%x", GL_RENDERER);
    say(7, "Error getting glinfo");
    return 1;
  }
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  sayf(7, "%s: %s", card_str, renderer);
  sayf(16, "%s: %s", vendor_str, vendor ? vendor : "");
  sayf(9, "%s: %s", opengl_str, version ? version : "");
  const char* context = get_gl_context_description();
  sayf(9, "%s: %s", context_str, context ? context : "");
  char* extensions = collect_gl_extension_names();
  sayf(6, "%s: %s", ext_str, extensions ? extensions : "");
  free(extensions);
  return 1;
}

// The knowledge option words compare over their first two characters when those tell them
// apart ("-r", "-u", "-t"), else whole.
size_t knowledge_option_length(const char* word) {
  // Two characters are enough only if each word begins with '-' and the second characters all
  // differ: "-read", "-unread" and "-total" give 2. If two of them shared that character, each of
  // the three words would have to be typed whole.
  const char* words[] = {kp_read_str, kp_unread_str, kp_total_str};
  bool short_form = true;
  for (const char* w : words)
    if (strlen(w) < 2 || w[0] != '-') short_form = false;
  if (short_form && (kp_read_str[1] == kp_unread_str[1] || kp_read_str[1] == kp_total_str[1] ||
                     kp_unread_str[1] == kp_total_str[1]))
    short_form = false;
  return short_form ? 2 : strlen(word);
}

bool begins_with_option(const std::string& argument, const char* word) {
  const size_t n = knowledge_option_length(word);
  // An empty word would match every argument, so a length of 0 is refused.
  return n > 0 && argument.size() >= n && strncasecmp(argument.c_str(), word, n) == 0;
}

int command_knowledge(char* text, int length) {
  std::string search = argument_of(text, length);
  const bool no_argument = search.empty();
  bool show_read = true, show_unread = true, total_only = false;
  const bool read_word = begins_with_option(search, kp_read_str);
  const bool unread_word = !read_word && begins_with_option(search, kp_unread_str);
  const bool total_word = !read_word && !unread_word && begins_with_option(search, kp_total_str);
  // At most one option word is taken. "-u fire" sets only show_unread; the blank is found at index
  // 2, three characters are erased, and "fire" is left as the search text.
  if (read_word || unread_word || total_word) {
    show_read = read_word;
    show_unread = unread_word;
    total_only = total_word;
    // The option word and the blanks after it leave the search text.
    size_t end = search.find(' ');
    if (end == std::string::npos) end = search.size();
    while (end < search.size() && search[end] == ' ') ++end;
    search.erase(0, end);
  }
  if (!total_only) say(10, knowledge_command_str);

  int read_matches = 0, matches = 0;
  for (int i = 0; i < KNOWLEDGE_LIST_SIZE; ++i) {
    const knowledge_entry& entry = knowledge_list[i];
    const size_t name_length = strnlen(entry.name, sizeof(entry.name));
    if (name_length == 0) continue;
    if (!search.empty() && !find_substring_nocase(entry.name, name_length, search.c_str(), search.size())) continue;
    // Counted before the display filter, so the closing totals cover every entry that matches the
    // search, listed or not.
    ++matches;
    const bool is_read = entry.present != 0;
    if (is_read) ++read_matches;
    if (total_only || (is_read ? !show_read : !show_unread)) continue;
    const bool researching = i == player_stats.researching;
    std::string shown(entry.name, name_length);
    const size_t line_feed = shown.find('\n');
    if (line_feed != std::string::npos) shown.resize(line_feed);
    if (shown.size() > 90) shown.resize(90);
    // The tag is added after the cuts at the line feed and at 90 characters, so a long name cannot
    // push it off.
    if (!is_read && researching) shown += reading_book_tag_str;
    say(is_read ? (researching ? 10 : 6) : (researching ? 3 : 13), shown.c_str());
  }
  sayf(6, book_count_str, read_matches, matches);
  if (no_argument) say(6, "Use -(t)otal -(r)ead or -(u)nread to select output");
  return 1;
}

int command_log_conn_data(char*, int) {
  const int on = !__atomic_load_n(&log_connection_data, __ATOMIC_RELAXED);
  __atomic_store_n(&log_connection_data, on, __ATOMIC_RELAXED);
  if (on) say(6, "Logging raw connection data");
  return 1;
}

int command_msg(char* text, int length) {
  const std::string argument = argument_of(text, length);
  if (strncasecmp(argument.c_str(), "all", 3) == 0) {
    print_pm_log_all();
  } else if (!argument.empty() && isdigit(static_cast<unsigned char>(argument[0]))) {
    // Typed numbers start at 1 and the index passed on at 0: "3" asks for 2. An argument that is
    // neither "all" nor a number prints nothing here and still counts as handled.
    print_pm_log_person(atoi(argument.c_str()) - 1);
  }
  return 1;
}

int command_afk(char* text, int length) {
  const std::string argument = argument_of(text, length);
  // The message changes only on the way into away mode; coming back, or going away without a text,
  // keeps the stored one. It is set before the toggle, so that the new text is in place when the
  // mode changes.
  if (!away_state && !argument.empty()) strcpy_capped(afk_message, argument.c_str(), sizeof(afk_message));
  toggle_away_mode();
  return 1;
}

int command_help(char*, int) {
  // While the option is off, 0 lets the typed line go to the server instead.
  if (!help_command_enabled) return 0;
  toggle_window_on_tab(MW_HELP, HELP_TABSET_ID, remembered_tab(MW_HELP));
  return 1;
}

int command_accept_buddy(char* text, int length) {
  buddy_request_forget(argument_of(text, length).c_str());
  // The request is only forgotten locally; 0 passes the whole line on, as the server still has to
  // get the acceptance.
  return 0;
}

int command_save(char*, int) {
  save_local_date();
  say(3, fullsave_str);
  // The local save is done by now; 0 makes the server get the typed line as well.
  return 0;
}

int command_session_counters(char* text, int length) {
  list_session_counters(argument_of(text, length).c_str());
  return 1;
}

// ---- ckdata ----

constexpr int MD5_HEX_LENGTH = 32;

int command_ckdata(char* text, int length) {
  if (!current_map_file_name[0]) {
    say(0, "Invalid current map");
    return 1;
  }
  const std::string argument = argument_of(text, length);
  std::string expected, file_name;
  // The first blank tells the forms apart: no argument takes the current map; a blank at index 32,
  // right after a checksum's worth of digits, splits checksum and file name; anything else is a
  // file name as a whole, even with blanks in it.
  const size_t blank = argument.find(' ');
  if (argument.empty()) {
    file_name = current_map_file_name;
  } else if (blank == static_cast<size_t>(MD5_HEX_LENGTH)) {
    expected = argument.substr(0, blank);
    const size_t name_start = argument.find_first_not_of(' ', blank);
    if (name_start != std::string::npos) file_name = argument.substr(name_start);
  } else {
    file_name = argument;
  }

  uint8_t digest[16];
  if (file_name.empty() || !vfs_exists(file_name.c_str()) || !MD5Digest(file_name.c_str(), digest)) {
    say(7, "ckdata: invalid file or command syntax.");
    say(0, "Show current map (ovm): #ckdata");
    say(0, "Show specified file:    #ckdata file_name");
    say(0, "Check specified file:   #ckdata expected_checksum file_name");
    return 1;
  }
  char hex[MD5_HEX_LENGTH + 1];
  // Each call writes two digits and a terminator that the next call overwrites; the last
  // terminator lands at index 32, the extra byte. A byte of 10 gives "0a".
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  // Without a checksum the printed line is itself a valid command: typed later, it checks the file
  // against the checksum shown now.
  if (expected.empty())
    sayf(6, "#ckdata %s %s", hex, file_name.c_str());
  else if (strcasecmp(expected.c_str(), hex) == 0)
    say(10, "ckdata: File matches expected checksum");
  else
    say(7, "ckdata: File does not match expected checksum");
  return 1;
}

int command_open_url(char* text, int length) {
  const std::string argument = argument_of(text, length);
  if (!argument.empty()) open_url_in_browser(argument.c_str());
  return 1;
}

// ---- cast_spell ----

constexpr int SPELL_MESSAGE_MAX = 30;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text before the first "27" is dropped, then pairs of hex digits become bytes, with blanks
// allowed between pairs but not inside one: "27 03 0a" gives 0x27, 0x03 and 0x0a. One bad pair, a
// lone last digit or a 31st byte rejects the whole text, and no part of it is sent.
int command_cast_spell(char* text, int length) {
  const std::string argument = argument_of(text, length);
  const size_t start = argument.find("27");
  uint8_t message[SPELL_MESSAGE_MAX];
  int count = 0;
  bool valid = start != std::string::npos;
  for (size_t i = valid ? start : argument.size(); valid && i < argument.size();) {
    if (argument[i] == ' ') {
      ++i;
      continue;
    }
    const int high = hex_value(argument[i]);
    const int low = i + 1 < argument.size() ? hex_value(argument[i + 1]) : -1;
    if (high < 0 || low < 0 || count >= SPELL_MESSAGE_MAX) {
      valid = false;
      break;
    }
    message[count++] = static_cast<uint8_t>(high << 4 | low);
    i += 2;
  }
  if (!valid || count == 0) {
    say(7, invalid_spell_string_str);
    return 1;
  }
  send_and_remember_spell(message, count);
  return 1;
}

int command_keypress(char* text, int length) {
  const key_binding key = get_key_value(argument_of(text, length).c_str());
  if (key.key_code != 0) press_game_window_key(key);
  return 1;
}

int command_user_menu_wait(char* text, int length) {
  const std::string argument = argument_of(text, length);
  // A negative or unreadable number counts as 0 (the least wait) rather than wrapping to a
  // wait of weeks.
  const long long ms = argument.empty() ? 0 : strtoll(argument.c_str(), nullptr, 10);
  // The upper cap keeps a large number from wrapping in the narrower type: 5000000000 becomes
  // 4294967295, where a plain cast would give 705032704.
  set_command_wait_ms(ms <= 0 ? 0 : ms >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms));
  return 1;
}

int command_relogin(char*, int) {
  begin_connection_test();
  return 1;
}

int command_disconnect(char*, int) {
  // The local data is saved and the player told before the connection closes.
  save_local_date();
  say(3, localsaveonly_str);
  close_server_connection("Using #disconnect");
  return 1;
}

int command_quantity(char* text, int length) {
  const std::string argument = argument_of(text, length);
  int error = CALC_OK;
  const double value = calc_evaluate(argument.c_str(), &error);
  // Written as a negated range so that a value that is not a number fails too. The range keeps the
  // cast to int defined: 2147483647.5 is still accepted and cut to 2147483647.
  if (error != CALC_OK || !(value >= 1.0 && value < 2147483648.0)) {
    say(0, "Invalid command text");
    return 1;
  }
  const int whole = static_cast<int>(value);
  set_custom_quantity(whole);
  // A dropped fraction is shown to the player: 2.75 prints as "2.75 -> 2", cut and not rounded.
  if (value == whole)
    sayf(3, "%s: %s = %d", quantity_str, argument.c_str(), whole);
  else
    sayf(3, "%s: %s = %.2lf -> %d", quantity_str, argument.c_str(), value, whole);
  return 1;
}

int command_change_pass(char* text, int length) {
  // Accepted text goes on to the server with the typed line; refused text stays in the client and
  // the format is explained.
  if (passmngr_check_change_pass(argument_of(text, length).c_str())) return 0;
  say(0, wrongpass_str);
  say(0, password_format_str);
  return 1;
}

int command_reset_res(char*, int) {
  reset_video_options();
  say(2, reset_res_str);
  return 1;
}

int command_set_res(char* text, int length) {
  int width = 0, height = 0;
  if (sscanf(argument_of(text, length).c_str(), "%d %d", &width, &height) == 2 && width > 0 && height > 0) {
    resize_game_window(width, height);
    say(2, set_res_str);
  } else {
    say(0, "Invalid command text");
  }
  return 1;
}

int command_save_res(char*, int) {
  store_window_size_in_video_options();
  say(2, save_res_str);
  return 1;
}

int command_show_res(char*, int) {
  sayf(2, "%s %dx%d", show_res_str, window_width, window_height);
  return 1;
}

int command_set_default_fonts_word(char*, int) {
  command_set_default_fonts();
  return 1;
}

// ---- command help ----

struct command_help_entry {
  std::string command, arguments, description;
};
// Per run: read on first use, freed at exit.
std::vector<command_help_entry> help_entries;
// Kept apart from help_entries being empty, so that a missing file is tried and logged once, not
// at every help command.
bool command_help_read = false;

constexpr const char* COMMAND_HELP_FILE = "commands_help.txt";
constexpr const char* HELP_SEPARATOR = " ## ";

void load_command_help() {
  if (command_help_read) return;
  command_help_read = true;
  FILE* file = fopen_localized(COMMAND_HELP_FILE, "r");
  if (!file) {
    LOG_ERROR("%s [%s]\n", file_str, COMMAND_HELP_FILE);
    return;
  }
  char line[1024];
  while (fgets(line, sizeof(line), file)) {
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    // A line reads command, arguments and description with the separator between them: "calc ##
    // expression ## Works out a sum" gives three parts. The arguments may be empty, but a line
    // without a command or a description, or shorter than 13 characters, is logged and skipped.
    const char* first = n >= 13 ? strstr(line, HELP_SEPARATOR) : nullptr;
    const char* second = first ? strstr(first + strlen(HELP_SEPARATOR), HELP_SEPARATOR) : nullptr;
    if (!first || !second || first == line || second[strlen(HELP_SEPARATOR)] == '\0') {
      LOG_ERROR("Invalid command help line [%s]\n", line);
      continue;
    }
    const char* arguments = first + strlen(HELP_SEPARATOR);
    // The cast makes both ends of the range const char*, since the string constructor takes a pair
    // of the same type.
    help_entries.push_back(command_help_entry{std::string(static_cast<const char*>(line), first), std::string(arguments, second),
                                              std::string(second + strlen(HELP_SEPARATOR))});
  }
  fclose(file);
}

int command_command_help(char* text, int length) {
  const std::string argument = argument_of(text, length);
  if (argument.empty()) {
    say(3, commands_help_description_help_str);
    say(3, commands_help_search_help_str);
    std::string names;
    // The names come from the live command table, not from the help file, so this list works even
    // when the file is missing.
    for (int i = 0; i < console_command_count(); ++i) {
      const console_command* c = console_command_at(i);
      if (invasion_command_hidden(c->name)) continue;
      if (!names.empty()) names += "  .  ";
      names += c->name;
    }
    say(6, names.c_str());
    return 1;
  }
  load_command_help();
  if (help_entries.empty()) {
    say(0, commands_help_not_loaded_str);
    return 1;
  }
  for (const command_help_entry& entry : help_entries) {
    // Compared exactly: upper and lower case matter here, unlike in the command search.
    if (entry.command != argument) continue;
    sayf(3, "%s: #%s %s", commands_help_prefix_str, entry.command.c_str(), entry.arguments.c_str());
    say(6, entry.description.c_str());
    return 1;
  }
  sayf(0, "%s [%s]", commands_help_not_recognsed_str, argument.c_str());
  return 1;
}

bool contains_nocase(const std::string& text, const std::string& pattern) {
  return find_substring_nocase(text.c_str(), text.size(), pattern.c_str(), pattern.size()) != nullptr;
}

int command_command_search(char* text, int length) {
  const std::string argument = argument_of(text, length);
  if (argument.empty()) return 1;
  load_command_help();
  sayf(3, "%s <%s> :-", commands_search_prefix_str, argument.c_str());
  for (const command_help_entry& entry : help_entries) {
    // An entry is printed once, however many of its three parts match; when no help was loaded
    // only the heading appears.
    if (contains_nocase(entry.description, argument) || contains_nocase(entry.command, argument) ||
        contains_nocase(entry.arguments, argument))
      sayf(6, "%s %s - %s", entry.command.c_str(), entry.arguments.c_str(), entry.description.c_str());
  }
  return 1;
}

// ---- summoning attack mode ----

struct summon_attack_row {
  char letter;
  uint8_t code;  // sent to the server
  const char* name;
};
// The order is that of the letters, not of the codes: 'a' has code 1 and 'b' code 0.
// ATTACK_AT_WILL_ROW and NO_ATTACK_ROW are row numbers and must not be sent as codes. A new row
// also needs the fixed count of 6 changed in the loops over this table.
const summon_attack_row summon_attack_rows[] = {
    {'a', 1, no_attack_str},
    {'b', 0, attack_my_opponent_str},
    {'c', 2, do_not_attack_my_opponent_str},
    {'d', 3, attack_only_summoned_str},
    {'e', 4, do_not_attack_summoned_str},
    {'f', 5, attack_at_will_str},
};
constexpr int ATTACK_AT_WILL_ROW = 5;
constexpr int NO_ATTACK_ROW = 0;

// Per run: -1 before any mode is known, 1 for "Attack at will", 0 for any other mode.
int summon_attack_state = -1;

int command_summon_attack(char* text, int length) {
  const std::string argument = argument_of(text, length);
  int row = -1;
  if (argument.empty()) {
    // Without an argument the command toggles: from "attack at will" to no attack, and from
    // anything else, the unknown state included, to "attack at will".
    row = summon_attack_state == 1 ? NO_ATTACK_ROW : ATTACK_AT_WILL_ROW;
  } else if (argument.size() == 1) {
    for (int i = 0; i < 6; ++i)
      if (tolower(static_cast<unsigned char>(argument[0])) == summon_attack_rows[i].letter) row = i;
  }
  if (row < 0) {
    say(3, summon_attack_help_str);
    for (const summon_attack_row& r : summon_attack_rows) sayf(3, "  %c - %s", r.letter, r.name);
    return 1;
  }
  // The same five-byte form that note_summon_attack_reply recognises: four fixed bytes, then the
  // row's code.
  const uint8_t message[5] = {POPUP_ANSWER, 0, 0, 1, summon_attack_rows[row].code};
  send_message_buffer(message, sizeof(message));
  sayf(3, "%s %s", summon_attack_set_mode_str, summon_attack_rows[row].name);
  // The state is set at once, without waiting for an answer from the server.
  summon_attack_state = row == ATTACK_AT_WILL_ROW ? 1 : 0;
  return 1;
}

// One command word: a fixed word, or the buffer of a localised one (read when the table is
// built, after the language's strings were loaded).
struct builtin_command {
  const char* word;
  console_handler handler;
};

// The words in the order they are registered. The word filters, ignore lists, storage
// listing and aliases bring their handlers from their own modules.
const builtin_command builtin_commands[] = {
    {"emotes", command_emotes},
    {"marker_color", command_marker_color},
    {"calc", command_calc},
    {"cls", command_cls},
    {markpos_str, command_markpos},
    {mark_str, command_mark_here},
    {unmark_str, command_unmark},
    {cmd_stats_str, command_server_stats},
    {"ping", command_ping},
    {"update", command_custom_update},
    {"update_status", command_update_status},
    {time_str, command_time},
    {date_str, command_date},
    {"quit", command_quit},
    {"exit", command_quit},
    {exit_str, command_quit},
    {"mem", command_cache},
    {"cache", command_cache},
    {"ver", command_version},
    {"vers", command_version},
    {ignores_str, console_list_ignores},
    {ignore_str, console_ignore},
    {filters_str, list_filters},
    {filter_str, console_filter},
    {unignore_str, console_unignore},
    {unfilter_str, console_unfilter},
    {glinfo_str, command_glinfo},
    {knowledge_short_str, command_knowledge},
    {knowledge_str, command_knowledge},
    {"log conn data", command_log_conn_data},
    {msg_str, command_msg},
    {afk_str, command_afk},
    {"jc", command_join_leave},
    {"lc", command_join_leave},
    {"channel_colors", list_channel_colours},
    {help_cmd_str, command_help},
    {"sto", console_storage},
    {"storage", console_storage},
    {"accept_buddy", command_accept_buddy},
    {"current_song", command_current_song},
    {"find", find_in_console},
    {"save", command_save},
    {"url", console_url},
    {session_counters_str, command_session_counters},
    {"exp", command_exp},
    {"alias", console_alias},
    {"unalias", console_unalias},
    {"aliases", console_list_aliases},
    {"ckdata", command_ckdata},
    {reload_icons_str, command_reload_icons},
    {open_url_str, command_open_url},
    {show_spell_str, command_show_spell},
    {cast_spell_str, command_cast_spell},
    {keypress_str, command_keypress},
    {user_menu_wait_time_ms_str, command_user_menu_wait},
    {relogin_str, command_relogin},
    {cmd_disconnect_str, command_disconnect},
    {disco_str, command_disconnect},
    {"q", command_quantity},
    {nullptr, command_quantity},  // the lower-cased localised "Quantity"
    {"change_pass", command_change_pass},
    {"reset_res", command_reset_res},
    {"set_res", command_set_res},
    {"save_res", command_save_res},
    {"show_res", command_show_res},
    {"#", command_command_help},
    {"?", command_command_search},
    {"set_default_fonts", command_set_default_fonts_word},
    {summon_attack_str, command_summon_attack},
    {summon_attack_short_str, command_summon_attack},
    {"invasion_win", command_invasion_window},
    {"iwin", command_invasion_window},
    {"stop_invasion_seq", command_stop_invasion_sequence},
    {"istop", command_stop_invasion_sequence},
};

}  // namespace

int help_command_enabled = 1;

void register_builtin_console_commands() {
  // The lower-cased word lives only in this local buffer, which is enough because the command
  // table keeps each name in an array of its own.
  char quantity_word[sizeof(quantity_str)];
  strcpy_capped(quantity_word, quantity_str, sizeof(quantity_word));
  lowercase_in_place(quantity_word);
  // When a localised word equals one registered earlier, add_console_command replaces the handler,
  // so the later row wins.
  for (const builtin_command& c : builtin_commands) add_console_command(c.word ? c.word : quantity_word, c.handler);
}

void free_command_help() {
  help_entries.clear();
  help_entries.shrink_to_fit();
  // Clearing the flag along with the entries lets a later help command read the file again.
  command_help_read = false;
}

// Looks only at the current minute, so a second call within the same minute would print the
// warnings again. Each setting is the notice in game minutes, and a negative one turns its warning
// off. With a sun setting of 40, minute 350 gives 390, which leaves 30 when divided by 180 and by
// 360: sunrise.
void announce_game_minute() {
  const int m = game_minute;
  if (m % 60 == 0) write_hourly_log_stamp();
  // With a setting of 5 this comes at minutes 55, 115 and so on, where minute plus setting is a
  // multiple of 60.
  if (time_warning_hour >= 0 && (time_warning_hour + m) % 60 == 0) warn(time_warn_hour_str, time_warning_hour);
  // A game day has 360 minutes: sunrise falls at minute 30 and sunset at minute 210. A
  // warning that reaches past midnight warns of the next day's sunrise.
  if (time_warning_sun >= 0 && (time_warning_sun + m) % 180 == 30)
    warn((time_warning_sun + m) % 360 == 30 ? time_warn_sunrise_str : time_warn_sunset_str, time_warning_sun);
  if (time_warning_day >= 0 && (time_warning_day + m) % 360 == 0) warn(time_warn_day_str, time_warning_day);
}

void check_auto_save() {
  const time_t now = local_save_clock();
  if (last_local_save_time == 0) return;  // no log-in on this connection yet
  // While the connection is down or a fight goes on, the save is put off and not skipped: the time
  // of the last save stays, so the first check after that saves at once.
  if (now - last_local_save_time < AUTO_SAVE_INTERVAL_S || connection_is_down() || your_actor_is_fighting()) return;
  last_local_save_time = now;
  save_local_date();
  say(3, fullsave_str);
  // Goes straight to the server, since the local save and its message are already done and
  // command_save would repeat them. The length leaves out the terminator.
  char line[] = "#save";
  send_chat_line(line, static_cast<int>(sizeof(line) - 1));
}

int summon_attack_is_at_will() { return summon_attack_state == 1; }
int summon_attack_not_set() { return summon_attack_state < 0; }

void note_summon_attack_reply(const uint8_t* message, int length) {
  // The length is tested before any byte is read. A message that differs in one of the first four
  // bytes leaves the state alone.
  if (!message || length != 5 || message[0] != POPUP_ANSWER || message[1] != 0 || message[2] != 0 || message[3] != 1)
    return;
  // Looked up by code, because codes and row numbers differ: code 5 sets the state to 1, codes 0
  // to 4 set it to 0, and a code in no row changes nothing.
  for (int i = 0; i < 6; ++i)
    if (summon_attack_rows[i].code == message[4]) summon_attack_state = i == ATTACK_AT_WILL_ROW ? 1 : 0;
}

// After this the command without an argument chooses "attack at will" again.
void reset_summon_attack_state() { summon_attack_state = -1; }

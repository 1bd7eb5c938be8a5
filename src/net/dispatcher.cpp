/*
 * Turns one framed server message into calls on the modules that hold the game's state, through a
 * table indexed by the frame's type byte. dispatch_server_message looks up the row, refuses a
 * payload shorter than the row's least length, wraps the rest in a reader and runs the handler,
 * whose verdict decides between counting the message, logging a warning and dropping it quietly.
 * Handlers check their own counts and variable parts, then pass values or the raw payload on. The
 * game date is cached here too: on_new_minute marks it stale when the day turns, request_game_date
 * asks the server once, and store_game_date fills the cache and calls whoever waits. Handlers
 * change shared globals without a lock, so they belong on the main thread.
 */
#include "net/dispatcher.h"

#include <SDL.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "actors/actors.h"
#include "actors/new_actors.h"
#include "chat/buddy.h"
#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/console_commands.h"
#include "chat/filters.h"
#include "chat/save_local.h"
#include "chat/server_message_window.h"
#include "chat/server_popup.h"
#include "chat/server_text.h"
#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/quickspells.h"
#include "items/counters.h"
#include "items/inventory.h"
#include "items/manufacture.h"
#include "items/storage.h"
#include "items/trade.h"
#include "items/trade_log.h"
#include "login/login.h"
#include "login/newchar.h"
#include "login/passmngr.h"
#include "login/rules.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "net/server_profiles.h"
#include "net/video_info.h"
#include "render/camera.h"
#include "render/lights.h"
#include "sound/sound.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/achievements.h"
#include "windows/books.h"
#include "windows/dialogues.h"
#include "windows/invasion.h"
#include "windows/knowledge.h"
#include "windows/questlog.h"
#include "windows/spells.h"
#include "windows/stats.h"
#include "world/bags.h"
#include "world/map.h"
#include "world/map_marks.h"
#include "world/mines.h"
#include "world/missiles.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world/special_effects.h"
#include "world/tile_map.h"
#include "world/weather.h"

int time_warning_hour = -1;
int time_warning_sun = -1;
int time_warning_day = -1;

// The minute of the game day, 0 to 359. Other threads read it, so each write here is an atomic
// store, and a new writer has to keep to that and to the range.
uint16_t game_minute = 0;

namespace {

constexpr size_t FRAME_HEADER_SIZE = 3;  // type byte and the uint16 length field
constexpr size_t SERVER_TEXT_SIZE = 8192;
constexpr size_t GAME_DATE_SIZE = 20;  // 19 characters
// 21600 seconds, from the same 360-minute day that on_new_minute wraps at; the two have to change
// together, or game_seconds_since goes wrong across midnight.
constexpr int GAME_DAY_SECONDS = 360 * 60;
// Where the version notices send the player.
constexpr const char* CLIENT_DOWNLOAD_PAGE = "https://www.orvane.net/download/";
// The client's version, as CLIENT_VERSION tells it to the server.
constexpr int VERSION_MAJOR = 1;
constexpr int VERSION_MINOR = 9;
constexpr int VERSION_RELEASE = 7;

// The console's index among the managed windows; managed_window_shown turns it into a window id
// through mwin_get_id.
constexpr int MW_CONSOLE = 22;

// Per run: the game clock's minute bookkeeping and the game-date cache. Reset only by
// reset_dispatcher_state.
int previous_minute = -1;
// True from the first NEW_MINUTE, or from set_game_clock_synchronised, until
// reset_dispatcher_state.
bool clock_synchronised = false;
char game_date[GAME_DATE_SIZE] = "<unset>";
// The cached date is stale: set when the minute falls back, cleared by store_game_date. While it
// is set, request_game_date returns null instead of yesterday's date.
bool date_refresh_due = false;
// Keeps repeated requests from sending ASK_GAME_DATE again while one is unanswered.
bool date_request_sent = false;
// A single slot: a later non-null callback replaces one still waiting, and the replaced one is not
// called.
game_date_callback waiting_date_callback = nullptr;
// Indexed by type byte. Frames that were refused, dropped or of an unlisted type are not counted.
std::array<uint32_t, 256> handled_counts{};

// ---- the table's vocabulary ----

// How a frame shorter than its type's least payload is reported.
enum class short_frame : uint8_t {
  warn,     // "CAUTION: Possibly forged NAME packet received."
  silent,   // dropped without a line
  invalid,  // "CAUTION: Possibly forged/invalid NAME packet received."
};

// What a handler made of a frame that passed the table's length check. Every handler reads
// all it needs before it acts, so a refused frame changes nothing.
enum class verdict : uint8_t {
  handled,
  forged,        // too short for what its content needs: reported as a short frame is
  forged_count,  // a count inside it needs more bytes than there are: "CAUTION(2)"
  dropped,       // too short, and its type drops short frames silently
};

// A handler's view of one frame. The bytes are borrowed from the caller of
// dispatch_server_message, so nothing may keep a pointer into them past the call. Reading moves
// payload.pos but leaves payload.data at the payload's start: a handler that has read a count and
// then passes payload.data hands over the count as well, while rest_of gives only what follows it.
struct server_message {
  const uint8_t* frame;  // type, length field, payload
  size_t frame_length;
  byte_reader payload;   // over the payload only
};

using message_handler = verdict (*)(server_message& m);

// One row of the table. least_payload counts payload bytes without the three header bytes, so a
// handler may read that many bytes before it makes any check of its own.
struct server_message_type {
  uint8_t type;
  const char* name;
  uint16_t least_payload;
  short_frame when_short;
  message_handler handle;
};

// ---- helpers ----

// The payload from the reader's position to its end, and its length.
const uint8_t* rest_of(const byte_reader& r) { return r.data + r.pos; }
int rest_length(const byte_reader& r) { return static_cast<int>(reader_remaining(r)); }

// The byte range that on_npc_text takes for a text colour code; both ends, 127 and 154, belong to
// it.
bool is_colour_byte(uint8_t c) { return c >= 127 && c <= 154; }

// Sends a message without payload. The one byte passed is the type itself, so the frame on the
// wire is three bytes with a length field of 1.
void send_plain(uint8_t type) { send_message_buffer(&type, 1); }

// Sends text as if it were typed, without its terminating NUL. The text has to fit behind the type
// byte, so 63 bytes at most; "#il" goes out as a 4-byte message.
void send_text_command(const char* text) {
  uint8_t message[64];
  const size_t n = strlen(text);
  message[0] = RAW_TEXT;
  memcpy(message + 1, text, n);
  send_message_buffer(message, static_cast<int>(n + 1));
}

// Copies up to n bytes of text into a buffer of `size` bytes, stopping at the first NUL;
// always terminated. Returns the length copied.
size_t copy_text(char* out, size_t size, const uint8_t* text, size_t n) {
  // Without this, size - 1 below would wrap to a huge value and the cap would not hold; not even a
  // terminator fits in a buffer of 0 bytes.
  if (size == 0) return 0;
  const void* nul = memchr(text, 0, n);
  if (nul) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
  if (n > size - 1) n = size - 1;
  memcpy(out, text, n);
  out[n] = '\0';
  return n;
}

bool managed_window_shown(int index) { return win_is_shown(mwin_get_id(index)) == 1; }

// The record size of item lists: 10 bytes while the server sends item ids, else 8.
size_t item_record_size() { return item_uid_enabled ? 10 : 8; }

// ---- handlers, by type ----

verdict on_raw_text(server_message& m) {
  // Static to keep 8 KB off the stack. process_server_text gets the buffer's full size because it
  // works on the text in place, so the handler must not be entered again while it runs.
  static char text[SERVER_TEXT_SIZE];
  const int channel = reader_u8(m.payload);
  int length = static_cast<int>(copy_text(text, sizeof(text), rest_of(m.payload), reader_remaining(m.payload)));

  if (channel == 4) enable_invasion_commands();
  // Channel 255 skips process_server_text: the text goes to the server message window or, without
  // that option, to the chat as it came.
  if (channel == 255) {
    if (serverpopup)
      post_server_message(text);
    else
      add_text_line(255, text, length);
    // A quest log entry from this channel has no NPC speaking, so npc_name reads "<None>" for the
    // one call and then gets its speaker back. The copy has to be taken before the name is
    // overwritten.
    if (waiting_for_questlog_entry()) {
      char speaker[sizeof(npc_name)];
      strcpy_capped(speaker, npc_name, sizeof(speaker));
      strcpy_capped(npc_name, "<None>", sizeof(npc_name));
      add_questlog_line(text, length);
      strcpy_capped(npc_name, speaker, sizeof(npc_name));
    }
    return verdict::handled;
  }
  // The processing may change the text's length. A result of 0 or less means that nothing is left
  // to show.
  length = process_server_text(text, length, static_cast<int>(sizeof(text)), channel);
  if (length > 0) add_text_line(channel, text, length);
  return verdict::handled;
}

// The add-actor messages carry a NUL-terminated name at a fixed offset; the actor code reads
// up to that NUL, so it must lie inside the payload.
bool name_ends_inside(const byte_reader& payload, size_t name_offset) {
  // The size test comes first because the subtraction behind it would wrap for a shorter payload.
  // With offset 17 and a payload of 18 bytes, the frame passes only if its last byte is the NUL,
  // which is an empty name.
  return payload.size > name_offset && memchr(payload.data + name_offset, 0, payload.size - name_offset) != nullptr;
}

verdict on_add_new_actor(server_message& m) {
  if (!name_ends_inside(m.payload, 17)) return verdict::forged;
  add_actor_from_server(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_add_new_enhanced_actor(server_message& m) {
  // The name begins at byte 28 and the table asks for 30 bytes, so the shortest accepted frame has
  // two bytes for the name and its NUL.
  if (!name_ends_inside(m.payload, 28)) return verdict::forged;
  add_enhanced_actor_from_server(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_add_actor_command(server_message& m) {
  // One frame can carry several commands of 3 bytes each, queued in the order they came. A rest of
  // one or two bytes is ignored: 7 bytes give two commands.
  while (reader_remaining(m.payload) >= 3) {
    const int actor_id = reader_i16_le(m.payload);
    const uint8_t command = reader_u8(m.payload);
    queue_command_for_actor_id(actor_id, command);
  }
  return verdict::handled;
}

verdict on_you_are(server_message& m) {
  // Set before the refresh, which has to find your actor by the new id.
  your_actor_id = reader_i16_le(m.payload);
  refresh_your_actor();
  return verdict::handled;
}

// Listed in the table so that a short frame is still reported and a good one counted; the content
// is not used.
verdict on_sync_clock(server_message&) { return verdict::handled; }

verdict on_new_minute(server_message& m) {
  // The value is read signed and the remainder keeps its sign: 725 becomes 5, and -1 stays -1
  // until the next step makes it 359.
  int minute = reader_i16_le(m.payload) % 360;
  // The light tables are indexed by minutes 0-359: a negative remainder counts back from the
  // end of the day.
  if (minute < 0) minute += 360;
  // The sound thread and the sound update read the minute on their own threads.
  __atomic_store_n(&game_minute, static_cast<uint16_t>(minute), __ATOMIC_RELAXED);
  game_second = 0;
  clock_synchronised = true;
  // The seconds restart with the minute, so the next one is due a full second after this main-loop
  // pass, whatever was left of the old second.
  next_second_tick = loop_time_ms + 1000;
  // A minute lower than the last one, such as 0 after 359, means that a new day has begun and the
  // cached date is old. previous_minute starts at -1, so the first message after a start or reset
  // does not trigger this. The comparison has to come before previous_minute is overwritten.
  if (minute < previous_minute) date_refresh_due = true;
  previous_minute = minute;
  // The light and the announcement work from the new minute, so they follow the store above.
  apply_light_for_game_minute();
  announce_game_minute();
  return verdict::handled;
}

verdict on_remove_actor(server_message& m) {
  while (reader_remaining(m.payload) >= 2) remove_actor_by_id(reader_i16_le(m.payload));
  return verdict::handled;
}

// Brings the map's name to a path that starts with "./": "maps/a" becomes "./maps/a", and a name
// that already has the prefix is taken as it is. The name needs no NUL in the frame, since
// copy_text ends it, and one too long for the buffer is cut.
verdict on_change_map(server_message& m) {
  char path[1024];
  const uint8_t* name = m.payload.data;
  const size_t n = m.payload.size;
  if (n >= 2 && name[0] == '.' && name[1] == '/') {
    copy_text(path, sizeof(path), name, n);
  } else {
    path[0] = '.';
    path[1] = '/';
    // The two prefix bytes come off the capacity, so the terminator still lands inside path.
    copy_text(path + 2, sizeof(path) - 2, name, n);
  }
  enter_new_map(path);
  return verdict::handled;
}

verdict on_kill_all_actors(server_message&) {
  destroy_all_actors();
  return verdict::handled;
}

verdict on_get_teleporters_list(server_message& m) {
  const size_t count = reader_u16_le(m.payload);
  // Five bytes for each entry behind the 16-bit count: a count of 3 needs 15 more bytes. The
  // callee gets the payload from its start, count included.
  if (reader_remaining(m.payload) < 5 * count) return verdict::forged_count;
  add_teleporters_from_list(m.payload.data, m.payload.size);
  return verdict::handled;
}

verdict on_pong(server_message& m) {
  const uint32_t sent = reader_u32_le(m.payload);
  // Ends the running connection test before anything is printed, so that poll_connection_test does
  // not close a connection that has just answered.
  end_connection_test();
  char line[160];
  // The PONG carries a tick value to measure from. The subtraction is unsigned, so it stays right
  // when the tick counter wraps: sent at 4294967290 and answered at 10 gives 16 ms.
  snprintf_capped(line, sizeof(line), "%s: %i ms", latency_str, static_cast<int>(SDL_GetTicks() - sent));
  add_coloured_text_line(3, 3, line, -1);
  return verdict::handled;
}

// Both directions of a teleport differ only in the particle file; x and y are tile coordinates.
verdict on_teleport(server_message& m, const char* particles) {
  const int x = reader_i16_le(m.payload);
  const int y = reader_i16_le(m.payload);
  spawn_particle_system_at_tile(particles, x, y, 1);
  return verdict::handled;
}
verdict on_teleport_in(server_message& m) { return on_teleport(m, "./particles/teleport_in.part"); }
verdict on_teleport_out(server_message& m) { return on_teleport(m, "./particles/teleport_out.part"); }

verdict on_play_sound(server_message& m) {
  const int sound = reader_i16_le(m.payload);
  const int x = reader_i16_le(m.payload);
  const int y = reader_i16_le(m.payload);
  if (enable_sound) start_server_sound(sound, x, y, 1);
  return verdict::handled;
}

// The map-wide weather of the server messages fills area 0 around the map's centre.
float map_centre_x() { return static_cast<float>(map_width) * 1.5f; }
float map_centre_y() { return static_cast<float>(map_height) * 1.5f; }

verdict on_start_rain(server_message& m) {
  const size_t n = m.payload.size;
  const int seconds = reader_u8(m.payload);
  // A frame of one byte asks for full strength. Otherwise the second byte maps 0 to 255 onto 0.1
  // to 1.0, so that even 0 leaves a light rain: 128 gives about 0.55.
  const float intensity = n == 1 ? 1.0f : static_cast<float>(reader_u8(m.payload)) / 255.0f * 0.9f + 0.1f;
  // A missing third byte reads as 255, which the next line treats like any other value above 9:
  // the weather kind of the current map is used.
  const int kind_byte = n >= 3 ? reader_u8(m.payload) : 255;
  const int kind = kind_byte <= 9 ? kind_byte : current_map_weather_kind();
  // The option is tested after all reads, so the frame is consumed the same way whether weather is
  // shown or not.
  if (show_weather) set_weather_area_target(0, kind, seconds, map_centre_x(), map_centre_y(), 100000.0f, intensity);
  return verdict::handled;
}

verdict on_stop_rain(server_message& m) {
  const size_t n = m.payload.size;
  const int seconds = reader_u8(m.payload);
  const int kind_byte = n >= 2 ? reader_u8(m.payload) : 255;
  const int kind = kind_byte <= 9 ? kind_byte : current_map_weather_kind();
  // An intensity of 0 over the given seconds. This does not depend on show_weather, so rain that
  // started before the option was switched off still ends.
  set_weather_area_target(0, kind, seconds, map_centre_x(), map_centre_y(), 100000.0f, 0.0f);
  return verdict::handled;
}

verdict on_thunder(server_message&) {
  if (!show_weather) return verdict::handled;
  // Five draws in this order: the sound, then each axis' distance and side; from the
  // weather's own source, which a test can seed.
  const int r1 = weather_rand(), r2 = weather_rand(), r3 = weather_rand(), r4 = weather_rand(), r5 = weather_rand();
  const float sign_x = (r3 & 1) ? 1.0f : -1.0f;
  const float sign_y = (r5 & 1) ? 1.0f : -1.0f;
  // Each axis lies 50 to 150 units off to one side, then shifted by the camera: r2 = 7 with an odd
  // r3 gives 57 - camera_x. The gap below 50 keeps a strike from landing at the centre.
  const float x = static_cast<float>(r2 % 101 + 50) * sign_x - camera_x;
  const float y = static_cast<float>(r4 % 101 + 50) * sign_y - camera_y;
  start_lightning(r1 % 5, x, y);
  return verdict::handled;
}

verdict on_here_your_stats(server_message& m) {
  parse_full_stats(m.payload.data, static_cast<int>(m.payload.size));
  after_full_stats();
  return verdict::handled;
}

verdict on_here_your_inventory(server_message& m) {
  const size_t count = reader_u8(m.payload);
  const size_t rest = reader_remaining(m.payload);
  // The server does not say whether items carry ids, so the size of the records tells: 3 items in
  // 24 bytes have none, 3 items in 30 bytes have them. An empty inventory proves nothing and
  // leaves the flag alone. The flag then sets the record size for later item and trade messages.
  if (count != 0) {
    if (rest == count * 8)
      item_uid_enabled = 0;
    else if (rest == count * 10)
      item_uid_enabled = 1;
  }
  // Exact, unlike the other lists: a size that fits neither record form is refused here. In that
  // case the flag above was not touched either, so a refused frame leaves no trace.
  if (rest != count * item_record_size()) return verdict::forged_count;
  inventory_text[0] = '\0';
  inventory_text_serial = 0;
  // Passed from the count byte on, although the reader already stands behind it.
  fill_inventory_from_server(m.payload.data);
  trade_log_write_if_done();
  return verdict::handled;
}

verdict on_inventory_item_text(server_message& m) {
  take_inventory_item_text(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_get_new_inventory_item(server_message& m) {
  const size_t record = item_record_size();
  // The table only asks for the 8 bytes of the short form. With item ids on, a frame of 8 or 9
  // bytes ends here, as silently as a shorter one. Behind this check, each whole record is applied
  // and an incomplete last one is ignored.
  if (m.payload.size < record) return verdict::dropped;
  while (reader_remaining(m.payload) >= record) update_inventory_item(reader_take(m.payload, record));
  return verdict::handled;
}

verdict on_remove_item_from_inventory(server_message& m) {
  while (reader_remaining(m.payload) > 0) remove_inventory_item(reader_u8(m.payload));
  return verdict::handled;
}

verdict on_here_your_ground_items(server_message& m) {
  const size_t count = reader_u8(m.payload);
  if (reader_remaining(m.payload) < 7 * count) return verdict::forged_count;
  // Exactly the count byte and the counted records are passed on, so bytes behind them do not
  // reach the window: 2 items make 15 bytes. Ground items take 7 bytes whether item ids are on or
  // not.
  show_ground_items(m.payload.data, 1 + 7 * count);
  return verdict::handled;
}

verdict on_get_new_ground_item(server_message& m) {
  add_ground_item(m.payload.data, m.payload.size);
  return verdict::handled;
}

verdict on_remove_item_from_ground(server_message& m) {
  remove_ground_item(reader_u8(m.payload));
  return verdict::handled;
}

verdict on_close_bag(server_message&) {
  hide_ground_items_window();
  return verdict::handled;
}

verdict on_get_new_bag(server_message& m) {
  const int x = reader_u16_le(m.payload);
  const int y = reader_u16_le(m.payload);
  const int bag = reader_u8(m.payload);
  add_ground_bag(x, y, bag);
  return verdict::handled;
}

verdict on_get_bags_list(server_message& m) {
  const size_t count = reader_u8(m.payload);
  if (reader_remaining(m.payload) < 5 * count) return verdict::forged_count;
  // Cut to the count byte and its records, as for the ground items: 4 bags make 21 bytes.
  add_ground_bags_from_list(m.payload.data, 1 + 5 * count);
  return verdict::handled;
}

verdict on_destroy_bag(server_message& m) {
  remove_ground_bag(reader_u8(m.payload));
  return verdict::handled;
}

verdict on_npc_text(server_message& m) {
  const char* text = reinterpret_cast<const char*>(m.payload.data);
  const int length = static_cast<int>(m.payload.size);
  display_npc_text(text, length);
  // Two colour codes in a row mark a text for the quest log; the first is the marker and is
  // skipped, the second stays as the line's colour. Other text is logged only while an entry is
  // awaited. The table's least payload of 2 is what allows both bytes to be looked at.
  if (is_colour_byte(m.payload.data[0]) && is_colour_byte(m.payload.data[1]))
    add_questlog_line(text + 1, length - 1);
  else if (waiting_for_questlog_entry())
    add_questlog_line(text, length);
  return verdict::handled;
}

verdict on_npc_options_list(server_message& m) {
  // The length is passed as payload plus one, the way the frame's length field counts it: a
  // payload of 40 bytes is passed as 41.
  receive_npc_options_list(m.payload.data, static_cast<int>(m.payload.size) + 1);
  return verdict::handled;
}

verdict on_send_npc_info(server_message& m) {
  // The name is a fixed field of 20 bytes, padded or full, so the portrait is found at byte 20
  // whatever the name's length. copy_text ends a name that fills the field.
  copy_text(npc_name, NPC_NAME_SIZE, reader_take(m.payload, 20), 20);
  npc_portrait = reader_u8(m.payload);
  return verdict::handled;
}

verdict on_get_trade_object(server_message& m) {
  // One byte more than an item record in either form. The table has already checked for 9, so this
  // matters when item ids are on.
  if (m.payload.size < (item_uid_enabled ? 11u : 9u)) return verdict::forged;
  set_trade_object(m.payload.data);
  return verdict::handled;
}

verdict on_get_trade_accept(server_message& m) {
  // A non-zero byte means the partner, zero means you. An accept moves that side's state up by one
  // instead of setting it, so a second accept is told apart from the first; a reject takes the
  // same side back to 0.
  if (reader_u8(m.payload))
    ++partner_accept_state;
  else
    ++your_accept_state;
  return verdict::handled;
}

verdict on_get_trade_reject(server_message& m) {
  if (reader_u8(m.payload))
    partner_accept_state = 0;
  else
    your_accept_state = 0;
  return verdict::handled;
}

verdict on_get_trade_exit(server_message&) {
  end_trade();
  trade_log_closed();
  return verdict::handled;
}

verdict on_remove_trade_object(server_message& m) {
  remove_trade_object(m.payload.data);
  return verdict::handled;
}

verdict on_get_your_tradeobjects(server_message& m) {
  const size_t count = reader_u8(m.payload);
  // The record size follows the flag that the last non-empty inventory settled: 4 items with ids
  // need 40 bytes. Bytes beyond that are tolerated here.
  if (reader_remaining(m.payload) < count * item_record_size()) return verdict::forged_count;
  start_trade_with_items(m.payload.data);
  return verdict::handled;
}

verdict on_get_trade_partner_name(server_message& m) {
  set_trade_partner_name(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_get_your_sigils(server_message& m) {
  const uint32_t low = reader_u32_le(m.payload);
  // Servers may send 32 or 64 sigil bits. With less than 8 bytes the upper half counts as unknown
  // sigils, not as a short frame.
  const uint32_t high = m.payload.size >= 8 ? reader_u32_le(m.payload) : 0;
  set_known_sigils(low, high);
  return verdict::handled;
}

verdict on_spell_item_text(server_message& m) {
  show_spell_item_text(reinterpret_cast<const char*>(m.payload.data), static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_get_active_spell(server_message& m) {
  const int slot = reader_u8(m.payload);
  const int effect = reader_u8(m.payload);
  set_active_spell(slot, effect);
  return verdict::handled;
}

verdict on_get_active_spell_list(server_message& m) {
  set_active_spell_list(reader_take(m.payload, 10));
  return verdict::handled;
}

verdict on_remove_active_spell(server_message& m) {
  remove_active_spell(reader_u8(m.payload));
  return verdict::handled;
}

// Every whole record of 4 bytes: actor id u16, then a u16 value (an amount, an emote).
verdict for_each_actor_pair(server_message& m, void (*apply)(int actor_id, int value)) {
  // A frame holds as many pairs as fit; one to three bytes left at the end are ignored.
  while (reader_remaining(m.payload) >= 4) {
    const int actor_id = reader_u16_le(m.payload);
    const int value = reader_u16_le(m.payload);
    apply(actor_id, value);
  }
  return verdict::handled;
}
verdict on_get_actor_damage(server_message& m) { return for_each_actor_pair(m, actor_damaged); }
verdict on_get_actor_heal(server_message& m) { return for_each_actor_pair(m, actor_healed); }

verdict on_send_partial_stats(server_message& m) {
  while (reader_remaining(m.payload) >= 5) {
    const int stat = reader_u8(m.payload);
    const int value = reader_i32_le(m.payload);
    set_single_stat(stat, value);
  }
  // Once, after every stat of the frame is in place, so the rate is not worked out from a
  // half-updated set. It also runs for an empty payload, which the table allows.
  update_research_rate();
  return verdict::handled;
}

// Accepted and counted, with no effect on the screen.
verdict on_spawn_bag_particles(server_message&) { return verdict::handled; }

// Actor ids are kept as the add messages give them, sign-extended from 16 bits; the wear
// messages' ids are read the same way, so that ids from 32768 on find their actors too.
verdict on_actor_wear_item(server_message& m) {
  const int actor_id = reader_i16_le(m.payload);
  const int part = reader_u8(m.payload);
  const int item = reader_u8(m.payload);
  actor_wear_item(actor_id, part, item);
  return verdict::handled;
}

verdict on_actor_unwear_item(server_message& m) {
  const int actor_id = reader_i16_le(m.payload);
  const int part = reader_u8(m.payload);
  take_off_actor_item_by_id(actor_id, part);
  return verdict::handled;
}

verdict on_play_music(server_message& m) {
  const int list = reader_i16_le(m.payload);
  if (enable_music) read_server_music_list(list);
  return verdict::handled;
}

verdict on_get_knowledge_list(server_message& m) {
  set_knowledge_bits(static_cast<int>(m.payload.size), m.payload.data);
  return verdict::handled;
}

verdict on_get_new_knowledge(server_message& m) {
  add_knowledge(reader_u16_le(m.payload));
  return verdict::handled;
}

verdict on_get_knowledge_text(server_message& m) {
  set_knowledge_text(reinterpret_cast<const char*>(m.payload.data), static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_npc_say_overtext(server_message& m) {
  char text[1024];
  const int actor_id = reader_u16_le(m.payload);
  // Cut to 1023 characters and ended here, because the bubble takes a C string and the frame need
  // not hold a NUL.
  copy_text(text, sizeof(text), rest_of(m.payload), reader_remaining(m.payload));
  set_bubble_by_actor_id(actor_id, text);
  return verdict::handled;
}

verdict on_buddy_event(server_message& m) {
  const int event = reader_u8(m.payload);
  // Event 0 has the name directly behind the event byte, event 1 has a type byte in between. Other
  // events are counted as handled and change nothing.
  if (event == 0) {
    buddy_remove(reinterpret_cast<const char*>(rest_of(m.payload)), rest_length(m.payload));
  } else if (event == 1) {
    const int type = reader_u8(m.payload);
    buddy_add_or_update(reinterpret_cast<const char*>(rest_of(m.payload)), type, rest_length(m.payload));
  }
  return verdict::handled;
}

// The frame goes back as it came, its first byte serving as the new message's type. Since the old
// length bytes become payload, the answer is framed once more: a received frame of 5 bytes sends a
// payload of 4 and takes 7 bytes on the wire.
verdict on_probe_echo(server_message& m) {
  // The reply carries the received frame's length bytes and payload, byte for byte.
  send_message_buffer(m.frame, static_cast<int>(m.frame_length));
  return verdict::handled;
}

verdict on_fire_particles(server_message& m) {
  const int x = reader_u16_le(m.payload);
  const int y = reader_u16_le(m.payload);
  const int kind = reader_u16_le(m.payload);
  place_fire_particles_at_tile(kind, x, y, 0.0f);
  return verdict::handled;
}

verdict on_remove_fire_at(server_message& m) {
  const int x = reader_u16_le(m.payload);
  const int y = reader_u16_le(m.payload);
  remove_fire_at_tile(x, y);
  return verdict::handled;
}

// Leaves the game view for character creation. The windows and the HUD go first and the map is
// marked as not loaded. The connection is opened last because connecting blocks, and by then the
// new screen is set up.
void enter_new_character_road() {
  hide_every_root_window();
  hud_windows_off();
  map_loaded = 0;
  rules_accept_countdown = 0;
  enter_new_character_screen();
  // Looked at after enter_new_character_screen; a negative id means that there is no window to
  // show.
  if (newchar_root_window_id >= 0) win_show(newchar_root_window_id);
  open_server_connection();
}

// Kinds 1 and 2 show the rules, 3 starts character creation, and other kinds do nothing. The table
// asks for 2 bytes, so kind 3 also needs a byte behind it, though it is not read.
verdict on_display_client_window(server_message& m) {
  const int kind = reader_u8(m.payload);
  if (kind == 1 || kind == 2) {
    // A rules request of kind 2 names its countdown (2 bytes) and the next window (1 byte).
    if (kind == 2 && reader_remaining(m.payload) < 3) return verdict::forged;
    show_rules_from_server(kind, rest_of(m.payload), rest_length(m.payload));
  } else if (kind == 3) {
    enter_new_character_road();
  }
  return verdict::handled;
}

verdict on_open_book(server_message& m) {
  show_book_by_id(reader_u16_le(m.payload));
  return verdict::handled;
}

verdict on_read_book(server_message& m) {
  handle_read_book(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_close_book(server_message& m) {
  close_book_if_shown(reader_u16_le(m.payload));
  return verdict::handled;
}

verdict on_storage_list(server_message& m) {
  set_storage_categories(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_storage_items(server_message& m) {
  set_storage_items(m.payload.data, static_cast<int>(m.payload.size));
  trade_log_write_if_done();
  return verdict::handled;
}

verdict on_storage_text(server_message& m) {
  show_storage_text(reinterpret_cast<const char*>(m.payload.data), static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_spell_cast(server_message& m) {
  // Looked at without moving the reader, since the whole payload is handed on below.
  const int subtype = m.payload.data[0];
  // "Failed" (2) and "invalid" (3) carry nothing more; a spell name (6) has the spell's id in
  // byte 1; every other result also notes the spell as the last one cast, with its id in
  // byte 1 and its picture in byte 2.
  size_t needed = 3;
  if (subtype == 2 || subtype == 3) needed = 1;
  if (subtype == 6) needed = 2;
  if (m.payload.size < needed) return verdict::forged_count;
  handle_spell_cast(m.payload.data, static_cast<int>(m.payload.size));
  // Subtype 1 passed the check with 3 bytes, so the spell's id in byte 1 is there.
  if (subtype == 1) count_spell_cast(m.payload.data[1]);
  return verdict::handled;
}

verdict on_get_active_channels(server_message& m) {
  const int active = reader_u8(m.payload);
  // Zeroed, so slots the frame does not fill read as no channel. Numbers beyond
  // JOINED_CHANNEL_COUNT are left unread.
  uint32_t numbers[JOINED_CHANNEL_COUNT] = {};
  int count = 0;
  while (count < JOINED_CHANNEL_COUNT && reader_remaining(m.payload) >= 4) numbers[count++] = reader_u32_le(m.payload);
  receive_active_channels(active, numbers, count);
  return verdict::handled;
}

verdict on_map_flags(server_message& m) {
  map_flags = reader_u32_le(m.payload);
  return verdict::handled;
}

verdict on_get_actor_health(server_message& m) {
  const int actor_id = reader_u16_le(m.payload);
  const int value = reader_i16_le(m.payload);
  set_actor_health_value(actor_id, value);
  return verdict::handled;
}

verdict on_get_3d_obj_list(server_message& m) {
  const int count = reader_u8(m.payload);
  // The count and the number of bytes behind it go on together. on_get_3d_obj uses the same
  // function with a count of 1 and no count byte in its payload.
  add_3d_objects_from_server(count, rest_of(m.payload), rest_length(m.payload));
  return verdict::handled;
}

verdict on_get_3d_obj(server_message& m) {
  add_3d_objects_from_server(1, m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_remove_3d_obj(server_message& m) {
  remove_3d_object_by_server(reader_u16_le(m.payload));
  return verdict::handled;
}

verdict on_get_items_cooldown(server_message& m) {
  set_items_cooldown(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

verdict on_send_buffs(server_message& m) {
  const int actor_id = reader_u16_le(m.payload);
  const uint32_t buffs = reader_u32_le(m.payload);
  set_actor_buffs(actor_id, buffs);
  return verdict::handled;
}

verdict on_send_special_effect(server_message& m) {
  const int code = reader_u8(m.payload);
  // Effects between two actors name the target; summons name the tile they appear on.
  size_t needed = 3;
  if (code == 0 || code == 1 || code == 2 || code == 8 || code == 10 || code == 11) needed = 5;
  if (code >= 25 && code <= 60) needed = 7;
  if (m.payload.size < needed) return verdict::forged_count;
  const int caster = reader_i16_le(m.payload);
  // Values that this code does not require may still be present and are then passed on; absent
  // ones read as 0.
  const int second = reader_remaining(m.payload) >= 2 ? reader_i16_le(m.payload) : 0;
  const int third = reader_remaining(m.payload) >= 2 ? reader_i16_le(m.payload) : 0;
  // The option is tested last, so malformed effects are reported even when effects are switched
  // off.
  if (special_effects) handle_send_special_effect(code, caster, second, third);
  return verdict::handled;
}

verdict on_remove_mine(server_message& m) {
  remove_ground_mine(reader_u8(m.payload));
  return verdict::handled;
}

verdict on_get_new_mine(server_message& m) {
  const int x = reader_u16_le(m.payload);
  const int y = reader_u16_le(m.payload);
  const int mine = reader_u8(m.payload);
  const int type = reader_u8(m.payload);
  add_ground_mine(x, y, mine, type);
  return verdict::handled;
}

verdict on_get_mines_list(server_message& m) {
  const size_t count = reader_u8(m.payload);
  if (reader_remaining(m.payload) < 6 * count) return verdict::forged_count;
  // The count byte and 6 bytes for each mine: 3 mines make 19 bytes, and anything behind them is
  // cut off.
  add_ground_mines_from_list(m.payload.data, 1 + 6 * count);
  return verdict::handled;
}

verdict on_display_popup(server_message& m) {
  popup_create_from_network(m.payload.data, static_cast<int>(m.payload.size));
  return verdict::handled;
}

// Three little-endian floats, 12 bytes. With the 2-byte actor id this makes the 14 bytes that the
// table demands of the missile messages carrying a point.
void read_point(byte_reader& r, float point[3]) {
  for (int i = 0; i < 3; ++i) point[i] = reader_f32_le(r);
}

// Actor id u16, target actor id i16.
verdict missile_at_actor(server_message& m, void (*act)(int actor_id, int target_id)) {
  const int actor_id = reader_u16_le(m.payload);
  const int target_id = reader_i16_le(m.payload);
  act(actor_id, target_id);
  return verdict::handled;
}
// Actor id i16, then the point.
verdict missile_at_point(server_message& m, void (*act)(int actor_id, const float point[3])) {
  float point[3];
  const int actor_id = reader_i16_le(m.payload);
  read_point(m.payload, point);
  act(actor_id, point);
  return verdict::handled;
}
verdict on_missile_aim_a_at_b(server_message& m) { return missile_at_actor(m, missiles_aim_at_b); }
verdict on_missile_aim_a_at_xyz(server_message& m) { return missile_at_point(m, missiles_aim_at_xyz); }
verdict on_missile_fire_a_to_b(server_message& m) { return missile_at_actor(m, missiles_fire_a_to_b); }
verdict on_missile_fire_a_to_xyz(server_message& m) { return missile_at_point(m, missiles_fire_a_to_xyz); }

verdict on_missile_fire_xyz_to_b(server_message& m) {
  float point[3];
  const int target_id = reader_i16_le(m.payload);
  read_point(m.payload, point);
  missiles_fire_xyz_to_b(point, target_id);
  return verdict::handled;
}

verdict on_actor_do_emote(server_message& m) { return for_each_actor_pair(m, queue_actor_emote); }

verdict on_send_map_marker(server_message& m) {
  // Zeroed, so the map name and the text are valid empty strings even if no characters arrive for
  // them.
  server_mark mark{};
  mark.id = reader_i16_le(m.payload);
  mark.x = reader_i16_le(m.payload);
  mark.y = reader_i16_le(m.payload);
  // The map name up to its NUL, then the text; a later NUL starts the text again.
  char* field = mark.map_name;
  size_t capacity = sizeof(mark.map_name);
  size_t length = 0;
  // The payload "a", NUL, "b" gives the map name "a" and the text "b". The string is ended again
  // after each character, so it is complete wherever the payload stops.
  while (reader_remaining(m.payload) > 0) {
    const char c = static_cast<char>(reader_u8(m.payload));
    if (c == '\0') {
      field = mark.text;
      capacity = sizeof(mark.text);
      length = 0;
      field[0] = '\0';
      continue;
    }
    // One byte stays free for the terminator. Characters that do not fit are skipped, but reading
    // goes on so that the NUL behind an overlong map name is still found.
    if (length + 1 < capacity) {
      field[length++] = c;
      field[length] = '\0';
    }
  }
  add_server_mark(mark);
  return verdict::handled;
}

verdict on_remove_map_marker(server_message& m) {
  remove_server_mark(reader_i16_le(m.payload));
  return verdict::handled;
}

verdict on_next_npc_message_is_quest(server_message& m) {
  // Only notes the id; the text of the entry comes with a later message.
  set_next_quest_entry_id(reader_u16_le(m.payload));
  return verdict::handled;
}

verdict on_here_is_quest_id(server_message& m) {
  // Titles are cut to 255 bytes; the length goes along because the payload need not end in a NUL.
  const int length = m.payload.size > 255 ? 255 : static_cast<int>(m.payload.size);
  set_quest_title(reinterpret_cast<const char*>(m.payload.data), length);
  return verdict::handled;
}

verdict on_quest_finished(server_message& m) {
  set_quest_finished(reader_u16_le(m.payload));
  return verdict::handled;
}

verdict on_send_achievements(server_message& m) {
  // Sized by the payload: a frame handed over whole may be longer than any the network
  // thread cuts.
  std::vector<uint32_t> words;
  words.reserve(reader_remaining(m.payload) / 4);
  while (reader_remaining(m.payload) >= 4) words.push_back(reader_u32_le(m.payload));
  store_achievements_bitmap(words.data(), static_cast<int>(words.size()));
  return verdict::handled;
}

verdict on_send_buff_duration(server_message& m) {
  handle_buff_duration(reader_u8(m.payload));
  return verdict::handled;
}

// Shared by showing and changing map objects: a kind byte, one value that holds for the whole
// frame, then the objects. Kind 1 goes to the 3D function, kind 0 to the 2D one, and other kinds
// are ignored.
verdict on_map_objects(server_message& m, void (*objects_3d)(int, const uint8_t*, int),
                           void (*objects_2d)(int, const uint8_t*, int)) {
  const int kind = reader_u8(m.payload);
  const int value = reader_u8(m.payload);
  if (kind == 1)
    objects_3d(value, rest_of(m.payload), rest_length(m.payload));
  else if (kind == 0)
    objects_2d(value, rest_of(m.payload), rest_length(m.payload));
  return verdict::handled;
}
verdict on_map_set_objects(server_message& m) {
  return on_map_objects(m, set_3d_objects_shown, set_2d_objects_shown);
}
verdict on_map_state_objects(server_message& m) {
  return on_map_objects(m, set_3d_objects_state, set_2d_objects_state);
}

verdict on_lets_encrypt(server_message& m) {
  // Any non-zero byte counts as agreement. The network thread queues nothing behind this answer
  // until the switch to TLS, so no later plain-text frame is handled after it.
  handle_lets_encrypt_reply(reader_u8(m.payload) != 0);
  return verdict::handled;
}

void print_version_notice(const char* notice) {
  add_coloured_text_line(0, 3, notice, -1);
  add_coloured_text_line(0, 3, CLIENT_DOWNLOAD_PAGE, -1);
}
verdict on_client_update_available(server_message&) {
  print_version_notice(newver_str);
  return verdict::handled;
}
verdict on_client_version_unsupported(server_message&) {
  print_version_notice(notsup_str);
  return verdict::handled;
}

verdict on_character_needs_redefine(server_message&) {
  set_login_error(redefine_str, static_cast<int>(strlen(redefine_str)), 0);
  return verdict::handled;
}

verdict on_character_does_not_exist(server_message&) {
  set_login_error(noexist_str, static_cast<int>(strlen(noexist_str)), 1);
  return verdict::handled;
}

// Moves the client from the login screen into the game. It runs again after each automatic log-in,
// so every step has to cope with windows already gone and data already loaded.
verdict on_log_in_ok(server_message&) {
  if (login_root_window_id >= 0) {
    win_destroy(login_root_window_id);
    // Without this, the next log-in would destroy a window id that no longer exists.
    login_root_window_id = -1;
  }
  destroy_newchar_windows();
  // With the console open the game window stays hidden, so that a reconnect does not pull the
  // player out of the console.
  if (game_root_window_id >= 0 && !managed_window_shown(MW_CONSOLE)) win_show(game_root_window_id);

  char title[256];
  snprintf_capped(title, sizeof(title), "(%s on %s) %s", get_login_name(), get_server_profile_id(), w_principal_str);
  set_game_window_title(title);
  if (enable_music) switch_music_on();

  // The login is stored before the character's own data is loaded: options, quickspells, recipes,
  // map marks, quest log, counters and channel colours.
  passmngr_save_current_login();
  options_mark_logged_in();
  load_character_options_json();
  load_quickspells();
  load_recipes();
  load_server_marks();
  load_questlog();
  load_counters();
  load_channel_colors();
  send_video_info();
  reset_glow_probe();
  reopen_bag_under_you();

  // From now on a reconnect logs in by itself; on_log_in_not_ok switches this off again.
  set_relogin_on_connect(1);
  // Starts the local save period at the log-in, so that a time from before it does not count.
  last_local_save_time = local_save_clock();

  // The cached date may still be "<unset>" or from an earlier session. This request goes out
  // directly, without touching date_request_sent, since no refresh needs to be due.
  send_plain(ASK_GAME_DATE);
  send_plain(ASK_GAME_TIME);
  send_text_command("#il");
  return verdict::handled;
}

verdict on_log_in_not_ok(server_message& m) {
  // Otherwise the same refused name and password would be sent again with each reconnect.
  set_relogin_on_connect(0);
  set_login_error(reinterpret_cast<const char*>(m.payload.data), static_cast<int>(m.payload.size), 1);
  return verdict::handled;
}

verdict on_create_char_ok(server_message&) {
  new_character_accepted();
  return verdict::handled;
}

verdict on_create_char_not_ok(server_message& m) {
  new_character_refused(reinterpret_cast<const char*>(m.payload.data), static_cast<int>(m.payload.size));
  return verdict::handled;
}

// ---- the table ----

#define SERVER_MESSAGE(type, least_payload, when_short, handler) \
  server_message_type { type, #type, least_payload, short_frame::when_short, handler }

// Every type the client acts on: its least payload in bytes, what a shorter frame gets, and
// its handler. Handlers check what their content needs beyond the least payload (counts,
// kinds, item records). Types not listed are ignored without a line.
constexpr server_message_type server_message_types[] = {
    SERVER_MESSAGE(RAW_TEXT, 2, warn, on_raw_text),
    // 17 fixed bytes and at least the name's NUL.
    SERVER_MESSAGE(ADD_NEW_ACTOR, 18, warn, on_add_new_actor),
    SERVER_MESSAGE(ADD_ACTOR_COMMAND, 3, silent, on_add_actor_command),
    SERVER_MESSAGE(YOU_ARE, 2, warn, on_you_are),
    SERVER_MESSAGE(SYNC_CLOCK, 4, warn, on_sync_clock),
    SERVER_MESSAGE(NEW_MINUTE, 2, warn, on_new_minute),
    SERVER_MESSAGE(REMOVE_ACTOR, 2, silent, on_remove_actor),
    SERVER_MESSAGE(CHANGE_MAP, 2, warn, on_change_map),
    SERVER_MESSAGE(KILL_ALL_ACTORS, 0, warn, on_kill_all_actors),
    SERVER_MESSAGE(GET_TELEPORTERS_LIST, 2, warn, on_get_teleporters_list),
    SERVER_MESSAGE(PONG, 4, warn, on_pong),
    SERVER_MESSAGE(TELEPORT_IN, 4, warn, on_teleport_in),
    SERVER_MESSAGE(TELEPORT_OUT, 4, warn, on_teleport_out),
    SERVER_MESSAGE(PLAY_SOUND, 6, warn, on_play_sound),
    SERVER_MESSAGE(START_RAIN, 1, warn, on_start_rain),
    SERVER_MESSAGE(STOP_RAIN, 1, warn, on_stop_rain),
    SERVER_MESSAGE(THUNDER, 1, warn, on_thunder),
    SERVER_MESSAGE(HERE_YOUR_STATS, 225, warn, on_here_your_stats),
    SERVER_MESSAGE(HERE_YOUR_INVENTORY, 1, warn, on_here_your_inventory),
    SERVER_MESSAGE(INVENTORY_ITEM_TEXT, 1, warn, on_inventory_item_text),
    SERVER_MESSAGE(GET_NEW_INVENTORY_ITEM, 8, silent, on_get_new_inventory_item),
    SERVER_MESSAGE(REMOVE_ITEM_FROM_INVENTORY, 1, silent, on_remove_item_from_inventory),
    SERVER_MESSAGE(HERE_YOUR_GROUND_ITEMS, 1, warn, on_here_your_ground_items),
    // Image id, quantity and bag position.
    SERVER_MESSAGE(GET_NEW_GROUND_ITEM, 7, warn, on_get_new_ground_item),
    SERVER_MESSAGE(REMOVE_ITEM_FROM_GROUND, 1, warn, on_remove_item_from_ground),
    SERVER_MESSAGE(CLOSE_BAG, 0, warn, on_close_bag),
    SERVER_MESSAGE(GET_NEW_BAG, 5, warn, on_get_new_bag),
    SERVER_MESSAGE(GET_BAGS_LIST, 1, warn, on_get_bags_list),
    SERVER_MESSAGE(DESTROY_BAG, 1, silent, on_destroy_bag),
    SERVER_MESSAGE(NPC_TEXT, 2, warn, on_npc_text),
    SERVER_MESSAGE(NPC_OPTIONS_LIST, 0, warn, on_npc_options_list),
    SERVER_MESSAGE(SEND_NPC_INFO, 21, warn, on_send_npc_info),
    SERVER_MESSAGE(GET_TRADE_OBJECT, 9, warn, on_get_trade_object),
    SERVER_MESSAGE(GET_TRADE_ACCEPT, 1, warn, on_get_trade_accept),
    SERVER_MESSAGE(GET_TRADE_REJECT, 1, warn, on_get_trade_reject),
    SERVER_MESSAGE(GET_TRADE_EXIT, 0, warn, on_get_trade_exit),
    SERVER_MESSAGE(REMOVE_TRADE_OBJECT, 6, warn, on_remove_trade_object),
    SERVER_MESSAGE(GET_YOUR_TRADEOBJECTS, 1, warn, on_get_your_tradeobjects),
    SERVER_MESSAGE(GET_TRADE_PARTNER_NAME, 1, silent, on_get_trade_partner_name),
    SERVER_MESSAGE(GET_YOUR_SIGILS, 4, warn, on_get_your_sigils),
    SERVER_MESSAGE(SPELL_ITEM_TEXT, 1, warn, on_spell_item_text),
    SERVER_MESSAGE(GET_ACTIVE_SPELL, 2, warn, on_get_active_spell),
    SERVER_MESSAGE(GET_ACTIVE_SPELL_LIST, 10, warn, on_get_active_spell_list),
    SERVER_MESSAGE(REMOVE_ACTIVE_SPELL, 1, warn, on_remove_active_spell),
    SERVER_MESSAGE(GET_ACTOR_DAMAGE, 4, silent, on_get_actor_damage),
    SERVER_MESSAGE(GET_ACTOR_HEAL, 4, silent, on_get_actor_heal),
    SERVER_MESSAGE(SEND_PARTIAL_STATS, 0, warn, on_send_partial_stats),
    SERVER_MESSAGE(SPAWN_BAG_PARTICLES, 4, warn, on_spawn_bag_particles),
    SERVER_MESSAGE(ADD_NEW_ENHANCED_ACTOR, 30, warn, on_add_new_enhanced_actor),
    SERVER_MESSAGE(ACTOR_WEAR_ITEM, 4, warn, on_actor_wear_item),
    SERVER_MESSAGE(ACTOR_UNWEAR_ITEM, 3, warn, on_actor_unwear_item),
    SERVER_MESSAGE(PLAY_MUSIC, 2, warn, on_play_music),
    SERVER_MESSAGE(GET_KNOWLEDGE_LIST, 0, warn, on_get_knowledge_list),
    SERVER_MESSAGE(GET_NEW_KNOWLEDGE, 2, warn, on_get_new_knowledge),
    SERVER_MESSAGE(GET_KNOWLEDGE_TEXT, 1, warn, on_get_knowledge_text),
    SERVER_MESSAGE(NPC_SAY_OVERTEXT, 3, warn, on_npc_say_overtext),
    SERVER_MESSAGE(BUDDY_EVENT, 3, warn, on_buddy_event),
    SERVER_MESSAGE(PROBE_ECHO, 0, warn, on_probe_echo),
    SERVER_MESSAGE(FIRE_PARTICLES, 6, warn, on_fire_particles),
    SERVER_MESSAGE(REMOVE_FIRE_AT, 4, warn, on_remove_fire_at),
    SERVER_MESSAGE(DISPLAY_CLIENT_WINDOW, 2, warn, on_display_client_window),
    SERVER_MESSAGE(OPEN_BOOK, 2, warn, on_open_book),
    SERVER_MESSAGE(READ_BOOK, 5, warn, on_read_book),
    SERVER_MESSAGE(CLOSE_BOOK, 2, warn, on_close_book),
    SERVER_MESSAGE(STORAGE_LIST, 2, warn, on_storage_list),
    SERVER_MESSAGE(STORAGE_ITEMS, 2, warn, on_storage_items),
    SERVER_MESSAGE(STORAGE_TEXT, 3, warn, on_storage_text),
    SERVER_MESSAGE(SPELL_CAST, 1, warn, on_spell_cast),
    SERVER_MESSAGE(GET_ACTIVE_CHANNELS, 1, warn, on_get_active_channels),
    SERVER_MESSAGE(MAP_FLAGS, 4, warn, on_map_flags),
    SERVER_MESSAGE(GET_ACTOR_HEALTH, 4, warn, on_get_actor_health),
    SERVER_MESSAGE(GET_3D_OBJ_LIST, 1, warn, on_get_3d_obj_list),
    SERVER_MESSAGE(GET_3D_OBJ, 0, warn, on_get_3d_obj),
    SERVER_MESSAGE(REMOVE_3D_OBJ, 2, warn, on_remove_3d_obj),
    SERVER_MESSAGE(GET_ITEMS_COOLDOWN, 1, warn, on_get_items_cooldown),
    SERVER_MESSAGE(SEND_BUFFS, 6, warn, on_send_buffs),
    SERVER_MESSAGE(SEND_SPECIAL_EFFECT, 3, warn, on_send_special_effect),
    SERVER_MESSAGE(REMOVE_MINE, 1, silent, on_remove_mine),
    SERVER_MESSAGE(GET_NEW_MINE, 6, warn, on_get_new_mine),
    SERVER_MESSAGE(GET_MINES_LIST, 1, warn, on_get_mines_list),
    SERVER_MESSAGE(DISPLAY_POPUP, 6, warn, on_display_popup),
    SERVER_MESSAGE(MISSILE_AIM_A_AT_B, 4, silent, on_missile_aim_a_at_b),
    SERVER_MESSAGE(MISSILE_AIM_A_AT_XYZ, 14, silent, on_missile_aim_a_at_xyz),
    SERVER_MESSAGE(MISSILE_FIRE_A_TO_B, 4, silent, on_missile_fire_a_to_b),
    SERVER_MESSAGE(MISSILE_FIRE_A_TO_XYZ, 14, silent, on_missile_fire_a_to_xyz),
    SERVER_MESSAGE(MISSILE_FIRE_XYZ_TO_B, 14, silent, on_missile_fire_xyz_to_b),
    SERVER_MESSAGE(ACTOR_DO_EMOTE, 4, silent, on_actor_do_emote),
    SERVER_MESSAGE(SEND_MAP_MARKER, 8, warn, on_send_map_marker),
    SERVER_MESSAGE(REMOVE_MAP_MARKER, 2, warn, on_remove_map_marker),
    SERVER_MESSAGE(NEXT_NPC_MESSAGE_IS_QUEST, 2, warn, on_next_npc_message_is_quest),
    SERVER_MESSAGE(HERE_IS_QUEST_ID, 1, warn, on_here_is_quest_id),
    SERVER_MESSAGE(QUEST_FINISHED, 2, warn, on_quest_finished),
    SERVER_MESSAGE(SEND_ACHIEVEMENTS, 4, warn, on_send_achievements),
    SERVER_MESSAGE(SEND_BUFF_DURATION, 1, invalid, on_send_buff_duration),
    SERVER_MESSAGE(MAP_SET_OBJECTS, 2, warn, on_map_set_objects),
    SERVER_MESSAGE(MAP_STATE_OBJECTS, 6, warn, on_map_state_objects),
    SERVER_MESSAGE(LETS_ENCRYPT, 1, invalid, on_lets_encrypt),
    SERVER_MESSAGE(CLIENT_UPDATE_AVAILABLE, 0, warn, on_client_update_available),
    SERVER_MESSAGE(CLIENT_VERSION_UNSUPPORTED, 0, warn, on_client_version_unsupported),
    SERVER_MESSAGE(CHARACTER_NEEDS_REDEFINE, 0, warn, on_character_needs_redefine),
    SERVER_MESSAGE(CHARACTER_DOES_NOT_EXIST, 0, warn, on_character_does_not_exist),
    SERVER_MESSAGE(LOG_IN_OK, 0, warn, on_log_in_ok),
    SERVER_MESSAGE(LOG_IN_NOT_OK, 2, warn, on_log_in_not_ok),
    SERVER_MESSAGE(CREATE_CHAR_OK, 0, warn, on_create_char_ok),
    SERVER_MESSAGE(CREATE_CHAR_NOT_OK, 2, warn, on_create_char_not_ok),
};

#undef SERVER_MESSAGE

// The table by type byte; null for types the client ignores.
constexpr std::array<const server_message_type*, 256> index_by_type() {
  // Starts with null for all 256 types, so the table needs rows only for what the client handles.
  // If a type were listed twice, the later row would win without a warning.
  std::array<const server_message_type*, 256> index{};
  for (const server_message_type& entry : server_message_types) index[entry.type] = &entry;
  return index;
}
// Built at compile time, so a lookup costs one array access and the table is ready before any
// frame can arrive.
constexpr std::array<const server_message_type*, 256> message_table = index_by_type();

// Logs by the row's own setting; rows marked silent match neither branch and log nothing.
void report_short_frame(const server_message_type& entry) {
  if (entry.when_short == short_frame::invalid)
    LOG_WARNING("CAUTION: Possibly forged/invalid %s packet received.\n", entry.name);
  else if (entry.when_short == short_frame::warn)
    LOG_WARNING("CAUTION: Possibly forged %s packet received.\n", entry.name);
}

}  // namespace

// Handles one complete frame: type byte, two length bytes, payload. The length argument decides
// how much is read; the length field inside the frame is not looked at. The frame has to stay
// valid until the call returns and is not freed here.
void dispatch_server_message(const uint8_t* frame, uint32_t length) {
  // Less than a full header. Letting it through would make the subtraction below wrap to a huge
  // payload length.
  if (!frame || length <= 2) {
    LOG_WARNING("CAUTION: Possibly forged packet received.\n");
    return;
  }
  const server_message_type* entry = message_table[frame[0]];
  if (!entry) return;
  // A frame of 5 bytes has a payload of 2: enough for YOU_ARE, too short for PONG, which asks for
  // 4.
  const size_t payload_length = length - FRAME_HEADER_SIZE;
  if (payload_length < entry->least_payload) {
    report_short_frame(*entry);
    return;
  }
  server_message m{frame, length, make_byte_reader(frame + FRAME_HEADER_SIZE, payload_length)};
  // A new verdict needs its own case here, or its frames would be neither counted nor reported.
  switch (entry->handle(m)) {
    case verdict::handled:
      ++handled_counts[entry->type];
      break;
    case verdict::forged:
      report_short_frame(*entry);
      break;
    case verdict::forged_count:
      LOG_WARNING("CAUTION(2): Possibly forged %s packet received.\n", entry->name);
      break;
    case verdict::dropped:
      break;
  }
}

// How many frames of the type were fully handled since the start or the last
// reset_dispatcher_state.
uint32_t server_messages_handled(uint8_t type) { return handled_counts[type]; }

// game_version_str is itself the format, so whatever text it holds has to take three ints and then
// a string, in this order. The string is the day this file was compiled.
void format_client_version(char* buffer, size_t size) {
  snprintf_capped(buffer, size, game_version_str, VERSION_MAJOR, VERSION_MINOR, VERSION_RELEASE,
                  " (" __DATE__ ")");
}

bool game_clock_synchronised() { return clock_synchronised; }

void set_game_clock_synchronised() { clock_synchronised = true; }

// Seconds since the start of the game day: minute 2 and second 5 give 125.
int game_time_in_seconds() { return game_minute * 60 + game_second; }

// Allows for one midnight in between: from 21500 to 100 is 200 seconds. The clock holds no day, so
// a span of a full day or more loses its whole days.
int game_seconds_since(int start) {
  const int now = game_time_in_seconds();
  return now >= start ? now - start : now - start + GAME_DAY_SECONDS;
}

// Returns the cached date and calls the callback at once, or returns null while a refresh is due
// and calls it when store_game_date runs. The pointer is to a buffer that the next stored date
// overwrites, so it should be copied if kept.
const char* request_game_date(game_date_callback callback) {
  if (date_refresh_due) {
    // Asking with a null callback leaves one that is already waiting in place.
    if (callback) waiting_date_callback = callback;
    if (!date_request_sent) {
      send_plain(ASK_GAME_DATE);
      date_request_sent = true;
    }
    return nullptr;
  }
  if (callback) callback(game_date);
  return game_date;
}

// Takes a date from the server, asked for or not; null is stored as an empty string. Returns 1
// when it answered a due refresh, else 0, so the caller can tell the two apart.
int store_game_date(const char* text) {
  strcpy_capped(game_date, text ? text : "", sizeof(game_date));
  if (waiting_date_callback) {
    game_date_callback callback = waiting_date_callback;
    // The slot is emptied before the call, so a callback that registers anew from inside is not
    // wiped afterwards.
    waiting_date_callback = nullptr;
    callback(game_date);
  }
  if (!date_refresh_due) return 0;
  // Both flags fall together: the date is current, and the next turn of the day may send a request
  // again.
  date_refresh_due = false;
  date_request_sent = false;
  return 1;
}

// Puts back the values this code starts with. Without a previous minute, the next NEW_MINUTE does
// not count as a new day. A waiting date callback is forgotten, not called.
void reset_dispatcher_state() {
  previous_minute = -1;
  clock_synchronised = false;
  strcpy_capped(game_date, "<unset>", sizeof(game_date));
  date_refresh_due = false;
  date_request_sent = false;
  waiting_date_callback = nullptr;
  handled_counts.fill(0);
  __atomic_store_n(&game_minute, static_cast<uint16_t>(0), __ATOMIC_RELAXED);
}

// The client state: everything about the player's screen that survives a restart without
// being an option (window positions, camera, overhead bars, quantity presets, watched skills
// and per-window switches), kept per server profile either as "client_state.json", a
// two-level JSON document (section, then name, then value), or as "ov.cfg", the older fixed
// 292-byte binary record. Reads see the file loaded at start-up; writes go to a separate
// document that is saved, so a value written during a run is read back only after the next
// start. Main thread only; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "config/json_user_files.h"

namespace JSON_IO_Client_State {

class Client_State {
 public:
  // 0 when the file was read and parsed, or was empty; -1 when it could not be opened or did
  // not parse (a parse failure blocks every later save of the run).
  int load(const char* path);
  // Writes the written document; 0, or -1 when refused or the file cannot be written.
  int save(const char* path);

  int read_int(const char* section, const char* name, int default_value) const;
  unsigned int read_uint(const char* section, const char* name, unsigned int default_value) const;
  float read_float(const char* section, const char* name, float default_value) const;
  int read_bool(const char* section, const char* name, int default_value) const;
  void write_int(const char* section, const char* name, int value);
  void write_uint(const char* section, const char* name, unsigned int value);
  void write_float(const char* section, const char* name, float value);
  void write_bool(const char* section, const char* name, int value);
  void erase(const char* section, const char* name);

  // A new run: no flag, both documents empty.
  void reset();
  const nlohmann::json& saved_document() const { return saved_; }

 private:
  const nlohmann::json* find(const char* section, const char* name) const;
  nlohmann::json& slot(const char* section, const char* name);

  json_store_state state_{false, "Client State"};
  nlohmann::json loaded_;  // read by the readers only
  nlohmann::json saved_;   // changed by the writers and the eraser only; what save writes
};

}  // namespace JSON_IO_Client_State

// The one store.
extern JSON_IO_Client_State::Client_State client_state_store;

int client_state_load_file(const char* path);
int client_state_save_file(const char* path);
// A value is missing, and the default is returned, when the loaded document is not an
// object, has no object member named after the section, or the section has no member of the
// name. Numbers and booleans convert as casts would (a fraction is cut toward zero, values
// beyond the target's range saturate); the boolean reader takes only booleans. A value of
// another kind counts as missing.
int client_state_read_int(const char* section, const char* name, int default_value);
unsigned int client_state_read_uint(const char* section, const char* name, unsigned int default_value);
float client_state_read_float(const char* section, const char* name, float default_value);
// 1 or 0; a missing value gives the default reduced to 0 or 1.
int client_state_read_bool(const char* section, const char* name, int default_value);
// Writers create the section when needed and set or replace the value.
void client_state_write_int(const char* section, const char* name, int value);
void client_state_write_uint(const char* section, const char* name, unsigned int value);
void client_state_write_float(const char* section, const char* name, float value);
void client_state_write_bool(const char* section, const char* name, int value);
// Removes the name from the section of the written document when both exist.
void client_state_erase(const char* section, const char* name);

// Gathers every value from its owner and saves it in the form in use: "client_state.json"
// when JSON user files are in use, else "ov.cfg". The first step of saving local data.
void store_client_state();
// The start-up step that reads the saved state back and hands every value to its owner.
void restore_client_state();

// --- The binary record "ov.cfg": 73 little-endian 32-bit fields, no padding ---

constexpr size_t CLIENT_STATE_RECORD_SIZE = 292;
constexpr uint32_t CLIENT_STATE_RECORD_VERSION = 7;

struct record_window_position {
  int32_t x, y;
};

struct client_state_record {
  uint32_t version;                 // 0: always 7
  record_window_position invent;    // 4
  uint32_t bags_x_and_cols;         // 12: low 16 bits window x, high 16 bits grid columns
  uint32_t bags_y_and_rows;         // 16: low 16 bits window y, high 16 bits grid rows
  record_window_position manu;      // 20
  record_window_position trade;     // 28
  record_window_position opts;      // 36
  record_window_position stats;     // 44
  record_window_position spell;     // 52
  record_window_position dialogue;  // 60
  record_window_position help;      // 68
  record_window_position quickbar;  // 76
  uint32_t quickbar_flags;          // 84: bits 0-7 orientation, bits 8-15 draggable
  uint32_t indicators_flags;        // 88
  uint32_t rules_accepted;          // 92
  int32_t quantities[6];            // 96: 0 keeps the preset
  record_window_position storage;   // 120
  record_window_position buddy;     // 128
  uint32_t selected_quantity;       // 136
  uint32_t overhead_flags;          // 140: health bar, ether bar, names, health, ether numbers
  uint32_t item_list;               // 144
  uint32_t indicators_position;     // 148: y in bits 16-31, x in bits 0-15
  record_window_position quest;     // 152
  record_window_position minimap;   // 160
  int32_t minimap_distance;         // 168: tiles, cut toward zero
  uint32_t selected_tabs;           // 172
  float camera_x, camera_y, camera_z;  // 176: degrees
  float camera_zoom;                // 188
  record_window_position astro;     // 192
  record_window_position info;      // 200
  uint32_t have_language;           // 208
  uint32_t switches;                // 212: one bit each, see client_state_switch
  uint32_t user_menus_flags;        // 216
  record_window_position user_menus;  // 220
  uint32_t spell_start_mini;        // 228
  record_window_position emotewin;  // 232
  int32_t watched_stats[5];         // 240
  uint32_t counters_floating;       // 260
  uint32_t quest_log_bits;          // 264
  record_window_position range;     // 268
  uint32_t quickspells_position;    // 276: y in bits 16-31, x in bits 0-15
  uint32_t quickspells_flags;       // 280: bit 0 vertical, bit 1 movable
  record_window_position chat;      // 284
};

// What a read of a given number of bytes restores: everything (292), everything but the
// chat window position (284), and without the two quick-spells fields as well (276); any
// other size nothing.
enum client_state_record_extent : int {
  RECORD_UNUSABLE = 0,
  RECORD_WITHOUT_QUICKSPELLS = 276,
  RECORD_WITHOUT_CHAT = 284,
  RECORD_WHOLE = 292,
};

// Decodes the bytes read from "ov.cfg" (fields beyond them are zero) and gives the extent
// their number allows. The version is the caller's to check.
client_state_record_extent client_state_record_decode(const uint8_t* bytes, size_t size, client_state_record* out);
// The 292 bytes of a record.
void client_state_record_encode(const client_state_record& record, uint8_t out[CLIENT_STATE_RECORD_SIZE]);

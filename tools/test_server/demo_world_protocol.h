// The demo world's share of the protocol: the message types its files send and answer, the
// few codes they use, and little-endian numbers. Written from the protocol's tables; shared by
// the demo world's files only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_server::protocol {

// Message types from the server.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ADD_NEW_ACTOR = 1;
constexpr uint8_t REMOVE_ACTOR = 6;
constexpr uint8_t ACTOR_COMMANDS = 2;
constexpr uint8_t YOU_ARE = 3;
constexpr uint8_t NEW_MINUTE = 5;
constexpr uint8_t CHANGE_MAP = 7;
constexpr uint8_t KILL_ALL_ACTORS = 9;
constexpr uint8_t PONG = 11;
constexpr uint8_t ADD_NEW_ENHANCED_ACTOR = 51;
constexpr uint8_t ACTOR_WEAR_ITEM = 52;
constexpr uint8_t ACTOR_UNWEAR_ITEM = 53;
constexpr uint8_t NPC_SAY_OVERTEXT = 58;
constexpr uint8_t GET_TELEPORTERS_LIST = 10;
constexpr uint8_t TELEPORT_IN = 12;
constexpr uint8_t TELEPORT_OUT = 13;
constexpr uint8_t FIRE_PARTICLES = 61;
constexpr uint8_t REMOVE_FIRE_AT = 62;
constexpr uint8_t LOG_IN_OK = 250;
constexpr uint8_t CREATE_CHAR_OK = 252;
constexpr uint8_t CREATE_CHAR_NOT_OK = 253;
// From the client.
constexpr uint8_t WALK_TO_TILE = 1;
constexpr uint8_t RESEND_NEARBY_ACTORS = 8;
constexpr uint8_t LATENCY_PROBE = 13;
constexpr uint8_t LOGIN_REQUEST = 140;
constexpr uint8_t CREATE_CHARACTER_REQUEST = 141;
constexpr uint8_t ASK_GAME_DATE = 230;
constexpr uint8_t ASK_GAME_TIME = 231;

constexpr uint8_t CHAT_LOCAL = 0;
// Local chat is drawn in text colour 6 (colour byte 127 + 6).
constexpr uint8_t LOCAL_CHAT_COLOUR = 133;
// A colour code byte is 127 + the text colour's index.
constexpr uint8_t FIRST_COLOUR_CODE = 127;
// Frame code 4: standing idle; kinds: 1 player, 2 non-player character, 0 creature.
constexpr uint8_t FRAME_IDLE = 4;
constexpr int8_t KIND_PLAYER = 1;
constexpr int8_t KIND_NPC = 2;
constexpr int8_t KIND_CREATURE = 0;
// Walking one cell: command 20 + the direction, 0 north (+y) turning clockwise by 45 degrees.
constexpr uint8_t WALK_COMMAND = 20;

inline void put16(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

inline int get16(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
inline uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

inline void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A map cell: x and y.
inline std::vector<uint8_t> cell_payload(int x, int y) {
  std::vector<uint8_t> bytes;
  put16(bytes, x);
  put16(bytes, y);
  return bytes;
}

// A RAW_TEXT payload of local chat.
inline std::vector<uint8_t> local_chat(const std::string& text) {
  std::vector<uint8_t> line = {CHAT_LOCAL};
  line.insert(line.end(), text.begin(), text.end());
  return line;
}

}  // namespace test_server::protocol

/*
 * Turns sit, stand and turn requests into commands for the player's own actor and sends them from
 * within the handler. A request with an unexpected payload size, or one that comes while the
 * player's name is empty, is dropped without an answer. The key list is plain text with no link to
 * the handlers, so a key that changes must be edited in the table by hand.
 */
#include "test_server/demo_keys.h"

#include "test_server/demo_commands.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ACTOR_COMMANDS = 2;
// From the client.
constexpr uint8_t SET_SITTING = 7;  // one byte: 1 sit down, 0 stand up
constexpr uint8_t ROTATE_ACTOR_LEFT = 11;
constexpr uint8_t ROTATE_ACTOR_RIGHT = 12;

constexpr uint8_t HEADING_COLOUR = 127 + 3;
constexpr uint8_t KEY_COLOUR = 127 + 4;

// What each key does, as the demo world's player sees it.
const char* const KEYS[][2] = {
    {"Alt+S", "sit down, and again to stand up"},
    {"Insert, Delete", "turn left, turn right"},
    {"Home", "one step forward"},
    {"Left, Right (Shift: finer)", "turn the camera"},
    {"Up, Down, Page Up, Page Down", "tilt and zoom the camera"},
    {"Tab, Ctrl+F", "the map, the map with its mark filter"},
    {"F1 or `", "the console"},
    {"Ctrl+A, Ctrl+K, Ctrl+Z, Ctrl+T", "statistics, knowledge, session, ranging"},
    {"Ctrl+H, Ctrl+E, F5", "help, encyclopedia, rules"},
    {"Ctrl+N, Ctrl+F2", "notepad, URL list"},
    {"Ctrl+W, Ctrl+L, Ctrl+U", "walk, look, use"},
    {"Alt+G, Alt+F, Alt+E", "grab mode, first person, extended camera"},
    {"Alt+N, Alt+B, Alt+H, Alt+O", "names, health numbers, health bars, speech bubbles"},
    {"Alt+D", "hide the open windows, and again to bring them back"},
    {"F6", "the HUD's strips off and on"},
    {"F8, F9 (Shift: off)", "snow over you, a fire at your feet"},
    {"Ctrl+Up, Ctrl+Down", "the lines you typed before"},
};

bool logged_in(DemoWorld& world) { return !world.player_name().empty(); }

}  // namespace

// The id goes low byte first, then the command: id 300 with command 13 gives 44, 1, 13. The
// unsigned copy keeps the bit pattern of a negative id, so -2 starts with 254, 255.
std::vector<uint8_t> actor_command_payload(int16_t actor_id, uint8_t command) {
  const auto id = static_cast<uint16_t>(actor_id);
  return {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8), command};
}

std::vector<std::vector<uint8_t>> key_list_lines() {
  std::vector<std::vector<uint8_t>> lines = {server_line(HEADING_COLOUR, "Keys to try in the game window:")};
  for (const auto& key : KEYS) lines.push_back(server_line(KEY_COLOUR, std::string("  ") + key[0] + ": " + key[1]));
  return lines;
}

void add_key_answers(DemoWorld& world, Server& server) {
  // The size test must come before payload[0] is read. Any byte other than 0 sits the actor down,
  // not only 1.
  server.on(SET_SITTING, [&world](Server& s, const Frame& frame) {
    if (frame.payload.size() != 1 || !logged_in(world)) return;
    const uint8_t command = frame.payload[0] ? SIT_DOWN_COMMAND : STAND_UP_COMMAND;
    s.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::YOUR_ID, command));
  });
  // Each pair gets its own handler with its own copy of the command, since the loop's variables
  // are gone when a frame arrives. The capture is spelled command = command because C++17 does not
  // let a lambda capture a structured binding by its plain name.
  for (const auto& [type, command] : {std::pair{ROTATE_ACTOR_LEFT, TURN_LEFT_COMMAND},
                                     std::pair{ROTATE_ACTOR_RIGHT, TURN_RIGHT_COMMAND}})
    server.on(type, [&world, command = command](Server& s, const Frame& frame) {
      if (!frame.payload.empty() || !logged_in(world)) return;
      s.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::YOUR_ID, command));
    });
  world.add_demo_word("keys", "the keys of the game window", [](Server& s, const std::string&) {
    for (const auto& line : key_list_lines()) s.send(RAW_TEXT, line);
  });
}

}  // namespace test_server

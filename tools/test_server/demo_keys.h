// The demo world's answers to the game window's keys that reach the server: sitting down and
// standing up (SET_SITTING) come back as your actor's sit-down and stand-up commands, and the
// turn keys (ROTATE_ACTOR_LEFT, ROTATE_ACTOR_RIGHT) as its turn commands, as a server would
// confirm them; "#demo keys" lists the keys to try in the game window.
//
// Written from the protocol's tables. The answers run on the server thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_server {

class DemoWorld;
class Server;

// The actor commands of the answers.
constexpr uint8_t SIT_DOWN_COMMAND = 13;
constexpr uint8_t STAND_UP_COMMAND = 14;
constexpr uint8_t TURN_LEFT_COMMAND = 15;
constexpr uint8_t TURN_RIGHT_COMMAND = 16;

// The ACTOR_COMMANDS payload of one command for one actor.
std::vector<uint8_t> actor_command_payload(int16_t actor_id, uint8_t command);
// The lines of "#demo keys" (RAW_TEXT payloads on the server channel).
std::vector<std::vector<uint8_t>> key_list_lines();
// Registers the answers on the server and the word "keys" with the world.
void add_key_answers(DemoWorld& world, Server& server);

}  // namespace test_server

// The demo world's achievements: a look at Mira (EXAMINE_ACTOR with her id, sent when the
// player clicks her with the eye pointer) is answered as a server answers a look at a player,
// with her achievements as a SEND_ACHIEVEMENTS bitmap of three words (65 achievements: 0 to 64,
// a page of sixty and a second of five in the client's window) and the server line
// "You see: Mira the Brave", which makes the client open the window. "#demo achievements"
// walks you up to her and says what to do.
//
// Written from the protocol's tables. Runs on the server thread.
#pragma once

#include <cstdint>
#include <vector>

namespace test_server {

class DemoWorld;
class Server;

// What the look at Mira answers.
constexpr const char* MIRA_LOOK_LINE = "You see: Mira the Brave";
const std::vector<uint32_t>& mira_achievement_words();

// Registers the word "achievements" and the EXAMINE_ACTOR answer; start_x and start_y are your
// start cell.
void add_achievements_demo(DemoWorld& world, Server& server, int start_x, int start_y);

}  // namespace test_server

// The demo world's other player who writes to you: "#demo pm" makes Sylva send you two
// private messages a moment apart (RAW_TEXT on the personal channel, as a server forwards
// them), so that the away log and its one automatic answer can be tried. Every PRIVATE_TEXT
// the client sends is logged ("private message to <name>: <text>") and, when it is for Sylva,
// answered with a line that she read it.
//
// Written from the protocol's tables. Runs on the server thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_server {

class DemoWorld;
class Server;

// The player who writes, and what she writes.
constexpr const char* PM_SENDER = "Sylva";
constexpr const char* PM_FIRST = "Are you there?";
constexpr const char* PM_SECOND = "I'll wait by the fountain.";

// The RAW_TEXT payload of a private message from `sender` as the client receives it.
std::vector<uint8_t> private_message_line(const std::string& sender, const std::string& text);

// Registers the word "pm" and the PRIVATE_TEXT answer; lines go to `log` (null: nowhere).
void add_private_messages(DemoWorld& world, Server& server, FILE* log = stderr);

}  // namespace test_server

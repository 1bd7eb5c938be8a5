// The demo world's news for the status indicators and the user menus: at every log-in a
// server line that today is a special day and a private message from Mira, so that the
// indicators' "S" lights and their "M" counts; the server command "#day" (the "S" indicator's
// click) answered with a server line about the day; and "#jc <number>" (the demo's user menu
// line "Join") answered with a server line that you joined that channel.
//
// Written from the protocol's tables. Runs on the server thread.
#pragma once

#include <cstdio>

namespace test_server {

class DemoWorld;
class Server;

constexpr const char* SPECIAL_DAY_LINE = "Today is a special day: Day of the Lanterns";
constexpr const char* DAY_ANSWER = "Day of the Lanterns: the townsfolk light lanterns along the roads until midnight.";
constexpr const char* MIRA_GREETING = "Good morning! The lanterns go up tonight.";

// Registers the log-in lines and the "#day" and "#jc" answers; "#jc" is logged to `log`
// ("channel join: <argument>"; null: nowhere).
void add_status_news(DemoWorld& world, FILE* log = stderr);

}  // namespace test_server

// The demo world's buddy list, as a game server keeps it: at each log-in BUDDY_EVENT brings two
// buddies, Mira online (green) and Tobin offline; a few seconds later Elwen asks to add you
// (the server's buddy-request line); a minute after the log-in Tobin logs on. The server
// commands the client sends for the list ("#add_buddy", "#change_buddy", "#del_buddy",
// "#accept_buddy") get the matching BUDDY_EVENT, and the words "#demo buddy_on",
// "#demo buddy_off" (Tobin logs on or off) and "#demo buddy_request" (another player asks)
// show the rest. It also logs the two reports of this part of the client: the graphics
// driver's GPU_REPORT and each PERFORM_EMOTE, which it answers with the emote on your actor.
//
// Written from the protocol's tables. Threads: tick() runs on the feature's own thread (or the
// caller's, without it); commands and words run on the server thread; all take the lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// Message types, from the protocol's tables.
constexpr uint8_t BUDDY_EVENT = 59;
constexpr uint8_t GPU_REPORT = 49;
constexpr uint8_t PERFORM_EMOTE = 70;
constexpr uint8_t ACTOR_DO_EMOTE = 89;
// BUDDY_EVENT's events and the offline type.
constexpr uint8_t BUDDY_REMOVE = 0;
constexpr uint8_t BUDDY_ADD_OR_UPDATE = 1;
constexpr uint8_t BUDDY_OFFLINE = 254;

// The payloads: BUDDY_EVENT 1 (event, type, name) and 0 (event, name), names unterminated.
std::vector<uint8_t> buddy_added_payload(uint8_t type, const std::string& name);
std::vector<uint8_t> buddy_removed_payload(const std::string& name);
// The server's line that a player asks to add you, as the client recognises it.
std::vector<uint8_t> buddy_request_line(const std::string& name);
// What a GPU_REPORT says, in one line for the log; "" for a payload that is not 32 bytes.
std::string describe_gpu_report(const std::vector<uint8_t>& payload);

class DemoBuddies {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 200;
  static constexpr const char* ONLINE_BUDDY = "Mira";
  static constexpr uint8_t ONLINE_COLOUR = 2;  // green
  static constexpr const char* OFFLINE_BUDDY = "Tobin";
  static constexpr const char* REQUESTER = "Elwen";
  static constexpr const char* SECOND_REQUESTER = "Brannoc";
  static constexpr std::chrono::seconds REQUEST_AFTER{5};
  static constexpr std::chrono::seconds LOG_ON_AFTER{60};
  // Players the world knows to be online: buddies added by name are online when they are.
  static bool online_player(const std::string& name);

  // Registers the commands and words. With own_thread the feature ticks by itself; without,
  // the caller calls tick(). Reports are logged to `log` (null: nowhere).
  DemoBuddies(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now,
              FILE* log = stderr);
  DemoBuddies(const DemoBuddies&) = delete;
  DemoBuddies& operator=(const DemoBuddies&) = delete;

  // Sends what fell due since the log-in: the list at once, the request, Tobin's log-on.
  void tick();
  // The list as the server holds it: name -> type.
  std::map<std::string, uint8_t> buddies();

 private:
  void send_list();
  void add(Server& server, const std::string& argument);
  void change(Server& server, const std::string& argument);
  void remove(Server& server, const std::string& argument);
  void accept(Server& server, const std::string& argument);
  void set_offline_buddy(Server& server, bool online);
  void request(Server& server, const std::string& name);
  void on_gpu_report(const Frame& frame);
  void on_emote(Server& server, const Frame& frame);
  // The buddy's name as held (any case), or "" when it is no buddy; lock_ held.
  std::string held_name(const std::string& name);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;
  FILE* log_;

  std::mutex lock_;
  bool seen_login_ = false;
  std::chrono::steady_clock::time_point login_at_;
  int step_ = 0;  // 0 list due, 1 request due, 2 log-on due, 3 done
  std::map<std::string, uint8_t> buddies_;
  std::vector<std::string> requests_;  // players whose request waits
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server

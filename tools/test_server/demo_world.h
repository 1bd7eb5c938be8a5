// The demo world: a small game that the test server plays for one client at a time. It takes
// any name and password, answers the log-in, tells the client who it is, sends it to the demo
// map with your actor and a few others, walks your actor one cell at a time towards the cell
// of each walk request with the move commands of the actor-command message, lets the guard
// greet you over his head, echoes chat as local chat, answers latency probes and sends the
// actors again, where they now stand, when the client asks for them. It answers the game
// time and date and the typed "#" commands (demo_commands.h); each feature of the demo world
// that the player reaches by "#demo <word>" registers its word with add_demo_word.
//
// Written from the protocol's message tables, never from the client's code. Threads: the
// handlers run on the server thread; one walker thread of its own sends the steps. Every
// public call may come from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_server/demo_commands.h"
#include "test_server/demo_popups.h"
#include "test_server/test_server.h"

namespace test_server {

// The add-actor payload: id, cell (11 bits each, no buffs), heading, type, frame code,
// health, kind, then the NUL-terminated name.
std::vector<uint8_t> add_actor_payload(int16_t id, int x, int y, int16_t heading, int8_t type, uint8_t frame,
                                       uint16_t max_health, uint16_t cur_health, int8_t kind, const std::string& name);

class DemoWorld {
 public:
  struct Options {
    std::string map = "./maps/demo.ovm";
    int map_cells_x = 384;  // the map's height-map cells, 6 per tile
    int map_cells_y = 384;
    int start_x = 192;  // where your actor appears (cells)
    int start_y = 192;
    int step_ms = 250;      // one cell per step
    int16_t minute = 120;   // the game minute sent at log-in (noon)
    int day = 12, month = 4, year = 19;  // the game date at log-in
    // From a log-in to the notice on the server-message channel; -1: no notice (the played
    // world sends it, see main.cpp; tests that look at the screen do without).
    int notice_delay_ms = -1;
    // The world's clock: game seconds pass with its seconds from the log-in on.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
  };
  // Runs a "#demo" feature with the rest of the typed line; on the server thread.
  using DemoWordHandler = std::function<void(Server&, const std::string& argument)>;
  // Sends what a feature puts into the world as the player arrives; on the server thread.
  using ArrivalHandler = std::function<void(Server&)>;
  // The actor ids of the demo world.
  static constexpr int16_t YOUR_ID = 1;
  static constexpr int16_t GUARD_ID = 2;
  static constexpr int16_t WOLF_ID = 3;
  // Their actor types: the demo data's townsman (a plain humanoid) and wolf.
  static constexpr int8_t TOWNSMAN_TYPE = 70;
  static constexpr int8_t WOLF_TYPE = 60;
  // Where the guard and the wolf stand, in cells from your start.
  static constexpr int GUARD_DX = 8, GUARD_DY = 2;
  static constexpr int WOLF_DX = -6, WOLF_DY = 10;
  // What the guard says over his head when you arrive.
  static constexpr const char* GUARD_GREETING = "Welcome, traveller!";

  DemoWorld(Server& server, Options options);
  explicit DemoWorld(Server& server) : DemoWorld(server, Options{}) {}
  ~DemoWorld();
  DemoWorld(const DemoWorld&) = delete;
  DemoWorld& operator=(const DemoWorld&) = delete;

  // Your actor's cell as the server holds it.
  void your_cell(int* x, int* y);
  // The name of the last log-in, empty before one.
  std::string player_name();
  // Makes "#demo <word>" (any case) run the feature, and "#help" list it with the description.
  void add_demo_word(const std::string& word, const std::string& description, DemoWordHandler run);
  // Runs after every log-in's answers (the map, your actor and the others are sent), in the
  // order added.
  void add_arrival(ArrivalHandler arrive);
  // Whether a player is logged in, and the game calendar now (the log-in's noon until then).
  bool logged_in();
  GameCalendar calendar();
  // Sets the game clock to the start of that minute of today (0-359); the date stays.
  void set_game_minute(int minute);

 private:
  void on_login(const Frame& frame);
  void on_create_character(const Frame& frame);
  void on_walk(const Frame& frame);
  void on_text(const Frame& frame);
  void on_probe(const Frame& frame);
  void on_resend();
  void on_command(const std::string& line);
  // The game calendar now, from where the clock was last set.
  GameCalendar calendar_now();
  // Where the game clock stands at a log-in (the options' minute and date); lock_ held.
  void start_clock_at_login();
  // Adds your actor, the guard and the wolf at their places; lock_ held.
  void send_actors();
  void walker();

  Server& server_;
  Options options_;

  // Guarded by lock_: the world of the logged-in player.
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool logged_in_ = false;
  std::string name_;
  int x_ = 0, y_ = 0;               // your cell
  int heading_ = 0;                  // your heading in degrees, from your last step
  int target_x_ = 0, target_y_ = 0;  // where you walk to
  // The game clock: where it stood when it was last set (the log-in's noon, or a minute set
  // since), and when that was by options_.clock.
  GameCalendar clock_start_;
  std::chrono::steady_clock::time_point clock_set_at_;
  std::vector<DemoWord> words_;                       // in the order added
  std::map<std::string, DemoWordHandler> word_handlers_;  // by word as added
  std::vector<ArrivalHandler> arrivals_;                  // in the order added
  std::thread walker_;
  // The features of "#demo" words, each in a file of its own.
  std::unique_ptr<DemoPopups> popups_;
};

}  // namespace test_server

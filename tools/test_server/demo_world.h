// The demo world: a small game that the test server plays for one client at a time. It takes
// any name and password, answers the log-in, tells the client who it is, sends it to the demo
// map with your actor and a few others, walks your actor one cell at a time towards the cell
// of each walk request with the move commands of the actor-command message, lets the guard
// greet you over his head, echoes chat as local chat, answers latency probes and sends the
// actors again, where they now stand, when the client asks for them. It answers the game
// time and date and the typed "#" commands (demo_commands.h); each feature of the demo world
// that the player reaches by "#demo <word>" registers its word with add_demo_word.
//
// You are an equipped human with a sword, a shield and a guild tag; another player, Mira of
// another guild, stands beside you in helmet and cape and takes her helmet off and puts it on
// again every few seconds (demo_world_players.h). Each feature lives in a file of its own:
// demo_world.cpp (log-in, resend, probes), demo_world_actors.cpp (who is sent),
// demo_world_walk.cpp (walking), demo_world_chat.cpp (chat, "#" commands, game time),
// demo_world_players.cpp (equipped players, "#demo wear").
//
// Written from the protocol's message tables, never from the client's code. Threads: the
// handlers run on the server thread; a walker thread of its own sends the steps (and tells
// your statistics, demo_stats.h, of each cell) and another dresses Mira. Every public call may come from any thread.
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
#include "test_server/demo_ground.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_popups.h"
#include "test_server/demo_stats.h"
#include "test_server/demo_world_players.h"
#include "test_server/test_server.h"

namespace test_server {

// The add-actor payload: id, cell (11 bits each, no buffs), heading, type, frame code,
// health, kind, then the NUL-terminated name.
std::vector<uint8_t> add_actor_payload(int16_t id, int x, int y, int16_t heading, int8_t type, uint8_t frame,
                                       uint16_t max_health, uint16_t cur_health, int8_t kind, const std::string& name);

class DemoNewCharacters;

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
    // Mira takes her helmet off, or puts it on again, this often (ms); 0 never.
    int mira_helmet_ms = 3000;
    // How often the wolf bites you while you stand next to it.
    int bite_interval_ms = 2000;
    // The map file whose ground the walks keep to (demo_ground.h); empty: walks go straight
    // through houses and water alike.
    std::string ground_map;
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
  // The loopback address the greeting names, so that the client's URL list has one to open.
  static constexpr const char* NEWS_ADDRESS = "http://127.0.0.1:2080/news";
  // Your guild tag and its colour (text colour 16, gold); what you wear at log-in.
  static constexpr const char* YOUR_GUILD = "ORV";
  static constexpr uint8_t YOUR_GUILD_COLOUR = 16;
  static PlayerLook your_starting_look();
  // Mira: another player, of another guild, left of you and a little further off, wearing
  // her helmet at log-in.
  static constexpr int16_t MIRA_ID = 4;
  static constexpr int MIRA_DX = -4, MIRA_DY = 1;
  static EquippedPlayer mira(const Options& options);

  DemoWorld(Server& server, Options options);
  explicit DemoWorld(Server& server) : DemoWorld(server, Options{}) {}
  ~DemoWorld();
  DemoWorld(const DemoWorld&) = delete;
  DemoWorld& operator=(const DemoWorld&) = delete;

  // Your actor's cell as the server holds it, and where your last walk was headed (kept when
  // a step is refused short of it).
  void your_cell(int* x, int* y);
  void your_goal(int* x, int* y);
  // The cell the guard stands on.
  void guard_cell(int* x, int* y) const;
  // The name of the last log-in, empty before one.
  std::string player_name();
  // Makes "#demo <word>" (any case) run the feature, and "#help" list it with the description.
  void add_demo_word(const std::string& word, const std::string& description, DemoWordHandler run);
  // Makes a server command the client sends as text ("#<word> <argument>", the word in any
  // case) run the feature instead of the answer for unknown commands.
  void add_server_command(const std::string& word, DemoWordHandler run);
  // Another equipped player in view: sent at every log-in and resend, and at once while
  // someone is logged in. A player of the same id is replaced.
  void add_player(const EquippedPlayer& player);
  // What you wear now, and the part numbers of a player in view (false when none has the id).
  PlayerLook your_look();
  bool player_look(int16_t id, PlayerLook* look);
  // Runs after every log-in's answers (the map, your actor and the others are sent), in the
  // order added.
  void add_arrival(ArrivalHandler arrive);
  // Whether a player is logged in, and the game calendar now (the log-in's noon until then).
  bool logged_in();
  GameCalendar calendar();
  // Sets the game clock to the start of that minute of today (0-359); the date stays.
  void set_game_minute(int minute);
  // Sets where you walk to, as a WALK_TO_TILE from the client does; cells off the map and
  // walks while nobody is logged in are refused. With the ground of a map a near target is
  // reached round what stands in the way, and a far one straight on until a step is refused.
  void walk_to(int x, int y);
  // Takes you to the cell from wherever you stand, as a word that promises a place does: with
  // the ground of a map along a path round whatever stands in the way, however far; a cell no
  // path reaches is walked to as walk_to does.
  void lead_to(int x, int y);
  // Waits until you stand still: at the goal, stopped short of it, or logged out. False when
  // you still walk after timeout_ms.
  bool wait_until_standing(int timeout_ms);
  // The guard's one bow: a feature takes it for a volley and lays it down after the last shot
  // or a log-out. The client keeps one aim queue for each actor, and two volleys of the guard
  // interleaved there would fire out of aim. False while a volley holds it.
  bool take_guard_bow(const void* volley);
  void lay_down_guard_bow(const void* volley);
  // Your inventory, for features that put items into it or take dropped ones.
  DemoInventory& inventory() { return *inventory_; }
  // Your statistics, for features that give experience.
  DemoStats& stats() { return *stats_; }

 private:
  void on_login(const Frame& frame);
  void on_create_character(const Frame& frame);
  void on_walk(const Frame& frame);
  // Sets the goal and the cells of the way there; lock_ held.
  void set_goal_locked(int x, int y, std::vector<std::pair<int, int>> route);
  void on_text(const Frame& frame);
  void on_probe(const Frame& frame);
  void on_resend();
  void on_command(const std::string& line);
  // The game calendar now, from where the clock was last set.
  GameCalendar calendar_now();
  // Where the game clock stands at a log-in (the options' minute and date); lock_ held.
  void start_clock_at_login();
  // Adds your actor, the guard, the wolf and the other players at their places; lock_ held.
  void send_actors();
  void walker();
  // "#demo wear <part> <item>" and "#demo wear <part> off" dress you.
  void on_wear(const std::string& argument);
  // Every mira_helmet_ms Mira takes her helmet off or puts it on again.
  void dress_mira();

  Server& server_;
  Options options_;
  DemoGround ground_;  // loaded once by the constructor, read-only after

  // Guarded by lock_: the world of the logged-in player.
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable stepped_;  // after each step and each stop of the walker
  bool stopping_ = false;
  bool logged_in_ = false;
  std::string name_;
  int x_ = 0, y_ = 0;               // your cell
  int heading_ = 0;                  // your heading in degrees, from your last step
  int target_x_ = 0, target_y_ = 0;  // where you walk to; where you stand once a step is refused
  int goal_x_ = 0, goal_y_ = 0;      // where the last walk was headed
  std::vector<std::pair<int, int>> route_;  // the cells left of a routed walk, next first
  const void* guard_bow_ = nullptr;          // the volley that holds it
  // The game clock: where it stood when it was last set (the log-in's noon, or a minute set
  // since), and when that was by options_.clock.
  GameCalendar clock_start_;
  std::chrono::steady_clock::time_point clock_set_at_;
  std::vector<DemoWord> words_;                       // in the order added
  std::map<std::string, DemoWordHandler> word_handlers_;  // by word as added
  std::map<std::string, DemoWordHandler> command_handlers_;  // by lower-case word, without "#"
  PlayerLook your_look_;                  // what you wear
  std::vector<EquippedPlayer> players_;   // the other equipped players, Mira first
  std::vector<ArrivalHandler> arrivals_;                  // in the order added
  std::thread walker_;
  std::condition_variable dressing_wake_;  // wakes dress_mira only to stop
  std::thread dresser_;
  // The features of "#demo" words, each in a file of its own.
  std::unique_ptr<DemoPopups> popups_;
  std::unique_ptr<DemoStats> stats_;
  std::unique_ptr<DemoInventory> inventory_;
  // The answers to new characters and the names they took.
  std::unique_ptr<DemoNewCharacters> new_characters_;
};

}  // namespace test_server

// The demo world's core: its handlers and threads, the log-in, the game clock, the resend of the
// actors and the latency probes. The features live in files of their own (demo_world_*.cpp,
// demo_popups.cpp, demo_time.cpp).
#include "test_server/demo_world.h"

#include <cstdio>

#include <chrono>
#include <cstring>

#include "test_server/demo_item_window.h"
#include "test_server/demo_new_characters.h"
#include "test_server/demo_manufacture.h"
#include "test_server/demo_quickbar.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

namespace {

// In bytes. A longer name is cut to this length at log-in rather than refused.
constexpr size_t LONGEST_NAME = 15;

}  // namespace

// The order matters: first the state, then the features, then the handlers that use them, and the
// threads last. on_create_character(), for one, uses new_characters_ without a null check. The
// features get a world still under construction, so they can use only what is set up above their
// own line.
DemoWorld::DemoWorld(Server& server, Options options) : server_(server), options_(std::move(options)) {
  std::string error;
  if (!options_.ground_map.empty() && !ground_.load(options_.ground_map, &error))
    fprintf(stderr, "demo world: walks go straight: %s\n", error.c_str());
  // Gives calendar() a starting point before the first log-in. No lock is needed yet, as neither
  // the handlers nor the threads exist.
  start_clock_at_login();
  your_look_ = your_starting_look();
  players_.push_back(mira(options_));
  // Before the handlers: a log-in may arrive as soon as they are in place.
  popups_ = std::make_unique<DemoPopups>(*this, server_, std::chrono::milliseconds(options_.notice_delay_ms));
  stats_ = std::make_unique<DemoStats>(*this, server_, std::chrono::milliseconds(options_.bite_interval_ms));
  inventory_ = std::make_unique<DemoInventory>(*this, server_, YOUR_ID, options_.clock);
  add_item_window_words(*this, *inventory_);
  add_quickbar_words(*this, *inventory_);
  new_characters_ = std::make_unique<DemoNewCharacters>(server_);
  add_manufacture(*this, server_, *inventory_, *stats_);
  // on_login() takes lock_ and has released it when it returns. The arrival handlers are then
  // copied under the lock, so an add_arrival() from another thread cannot change the list while it
  // is being run.
  server_.on(LOGIN_REQUEST, [this](Server& server, const Frame& f) {
    on_login(f);
    std::vector<ArrivalHandler> arrivals;
    {
      std::lock_guard<std::mutex> guard(lock_);
      arrivals = arrivals_;
    }
    // Outside the lock: a feature may ask the world where things are.
    for (const ArrivalHandler& arrive : arrivals) arrive(server);
  });
  server_.on(CREATE_CHARACTER_REQUEST, [this](Server&, const Frame& f) { on_create_character(f); });
  server_.on(WALK_TO_TILE, [this](Server&, const Frame& f) { on_walk(f); });
  server_.on(RAW_TEXT, [this](Server&, const Frame& f) { on_text(f); });
  server_.on(LATENCY_PROBE, [this](Server&, const Frame& f) { on_probe(f); });
  server_.on(RESEND_NEARBY_ACTORS, [this](Server&, const Frame&) { on_resend(); });
  server_.on(ASK_GAME_TIME, [this](Server&, const Frame&) { server_.send(RAW_TEXT, game_time_line(calendar_now())); });
  server_.on(ASK_GAME_DATE, [this](Server&, const Frame&) { server_.send(RAW_TEXT, game_date_line(calendar_now())); });
  add_demo_word("wear", "puts an item on you: #demo wear <part> <number>, or takes it off: #demo wear <part> off",
                [this](Server&, const std::string& argument) { on_wear(argument); });
  walker_ = std::thread([this] { walker(); });
  dresser_ = std::thread([this] { dress_mira(); });
}

DemoWorld::~DemoWorld() {
  // The server's thread runs the handlers of the world and its parts: it ends before they go.
  server_.stop();
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set under lock_, so that a thread which checks the flag under the same lock before it waits
    // cannot miss the wake-up that follows.
    stopping_ = true;
  }
  wake_.notify_all();
  dressing_wake_.notify_all();
  // Both joins come after the lock is released, since the threads may need it to see the flag.
  // Destroying a std::thread that was not joined would end the program.
  walker_.join();
  dresser_.join();
}

// Both coordinates are read under one lock, so they belong to the same moment and never mix two
// steps.
void DemoWorld::your_cell(int* x, int* y) {
  std::lock_guard<std::mutex> guard(lock_);
  *x = x_;
  *y = y_;
}

void DemoWorld::your_goal(int* x, int* y) {
  std::lock_guard<std::mutex> guard(lock_);
  *x = goal_x_;
  *y = goal_y_;
}

// Needs no lock, as it uses only the options. With the default start of 192, 192 the guard stands
// at 200, 194.
void DemoWorld::guard_cell(int* x, int* y) const {
  *x = options_.start_x + GUARD_DX;
  *y = options_.start_y + GUARD_DY;
}

std::string DemoWorld::player_name() {
  std::lock_guard<std::mutex> guard(lock_);
  return name_;
}

// A word added twice is listed twice, but the later handler replaces the earlier one.
void DemoWorld::add_demo_word(const std::string& word, const std::string& description, DemoWordHandler run) {
  std::lock_guard<std::mutex> guard(lock_);
  words_.push_back({word, description});
  word_handlers_[word] = std::move(run);
}

void DemoWorld::add_arrival(ArrivalHandler arrive) {
  std::lock_guard<std::mutex> guard(lock_);
  arrivals_.push_back(std::move(arrive));
}

// Stores a pair: what the calendar showed and the real time at which it showed it. calendar_now()
// works out the rest from the time passed since, so no thread has to advance the clock.
void DemoWorld::start_clock_at_login() {
  clock_start_ = GameCalendar{};
  clock_start_.minute = options_.minute;
  clock_start_.day = options_.day;
  clock_start_.month = options_.month;
  clock_start_.year = options_.year;
  clock_set_at_ = options_.clock();
}

// Takes lock_ itself, so code that already holds it must not call this: a std::mutex cannot be
// taken twice by one thread.
GameCalendar DemoWorld::calendar_now() {
  std::lock_guard<std::mutex> guard(lock_);
  return calendar_after(clock_start_, options_.clock() - clock_set_at_);
}

bool DemoWorld::logged_in() {
  std::lock_guard<std::mutex> guard(lock_);
  return logged_in_;
}

GameCalendar DemoWorld::calendar() { return calendar_now(); }

// First brings the calendar forward to now, so that days passed since the log-in are kept, then
// overwrites minute and second. Set to 300 some 90 seconds after a log-in at minute 120, the clock
// goes from 121:30 to 300:00. clock_set_at_ has to move along, or those 90 seconds would be
// counted again.
void DemoWorld::set_game_minute(int minute) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto now = options_.clock();
  clock_start_ = calendar_after(clock_start_, now - clock_set_at_);
  clock_start_.minute = minute;
  clock_start_.second = 0;
  clock_set_at_ = now;
}

// Accepts anyone, as the password is never looked at. lock_ is held from the change of state to
// the last call, so other threads see either the old world or the complete new one. The features'
// logged_in() calls at the end run under it too and must not call world methods that lock.
void DemoWorld::on_login(const Frame& frame) {
  // "name password\0": the name is everything before the first blank.
  const auto& p = frame.payload;
  // For "Anna secret" end stops at 4, which gives "Anna". An empty payload, or one that starts
  // with a blank, leaves the name empty, and "Visitor" stands in.
  size_t end = 0;
  while (end < p.size() && p[end] != ' ' && p[end] != 0) ++end;
  std::string name(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(end));
  if (name.size() > LONGEST_NAME) name.resize(LONGEST_NAME);
  if (name.empty()) name = "Visitor";

  std::lock_guard<std::mutex> guard(lock_);
  name_ = name;
  x_ = target_x_ = goal_x_ = options_.start_x;
  y_ = target_y_ = goal_y_ = options_.start_y;
  logged_in_ = true;
  start_clock_at_login();  // the client's clock starts at the minute sent below

  server_.send(LOG_IN_OK);
  std::vector<uint8_t> you;
  put16(you, YOUR_ID);
  server_.send(YOU_ARE, you);
  server_.send(CHANGE_MAP, std::vector<uint8_t>(options_.map.begin(), options_.map.end()));
  std::vector<uint8_t> minute;
  put16(minute, options_.minute);
  server_.send(NEW_MINUTE, minute);
  // Must come before send_actors(), or it would remove the actors just added.
  server_.send(KILL_ALL_ACTORS);
  // send_actors() puts heading_ into your actor's message, so it is reset first.
  heading_ = 0;
  send_actors();
  server_.send(RAW_TEXT, local_chat(std::string(1, static_cast<char>(LOCAL_CHAT_COLOUR)) +
                                    "Welcome to the demo world, " + name + "! News: " + NEWS_ADDRESS));
  std::vector<uint8_t> said;
  // The speaker's id comes first, then the text without a terminating zero.
  put16(said, GUARD_ID);
  said.insert(said.end(), GUARD_GREETING, GUARD_GREETING + strlen(GUARD_GREETING));
  server_.send(NPC_SAY_OVERTEXT, said);
  server_.send(RAW_TEXT, help_request_line());
  if (popups_) popups_->logged_in();
  // Passes your cell and the wolf's, by default 186, 202.
  if (stats_) stats_->logged_in(x_, y_, options_.start_x + WOLF_DX, options_.start_y + WOLF_DY);
  if (inventory_) inventory_->logged_in();
}

// An empty answer leaves your look as it was. on_login() does not reset the look, so a new one
// lasts through later log-ins.
void DemoWorld::on_create_character(const Frame& frame) {
  const std::optional<PlayerLook> look = new_characters_->answer(frame);
  if (!look) return;
  // The log-in that the client sends next shows the character as it was made.
  std::lock_guard<std::mutex> guard(lock_);
  your_look_ = *look;
}

void DemoWorld::on_resend() {
  std::lock_guard<std::mutex> guard(lock_);
  if (logged_in_) send_actors();
}

// The pointer only identifies the volley and is never followed. It must not be null, which stands
// for a free bow. The call does not wait, and it refuses even the volley that already holds the
// bow.
bool DemoWorld::take_guard_bow(const void* volley) {
  std::lock_guard<std::mutex> guard(lock_);
  if (guard_bow_) return false;
  guard_bow_ = volley;
  return true;
}

// A call from a volley that does not hold the bow changes nothing, so a late one cannot free
// another's.
void DemoWorld::lay_down_guard_bow(const void* volley) {
  std::lock_guard<std::mutex> guard(lock_);
  if (guard_bow_ == volley) guard_bow_ = nullptr;
}

// The payload goes back unchanged, whether or not anyone is logged in.
void DemoWorld::on_probe(const Frame& frame) { server_.send(PONG, frame.payload); }

}  // namespace test_server

#include "test_server/demo_world.h"

#include <chrono>
#include <cstring>

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ADD_NEW_ACTOR = 1;
constexpr uint8_t ACTOR_COMMANDS = 2;
constexpr uint8_t YOU_ARE = 3;
constexpr uint8_t NEW_MINUTE = 5;
constexpr uint8_t CHANGE_MAP = 7;
constexpr uint8_t KILL_ALL_ACTORS = 9;
constexpr uint8_t PONG = 11;
constexpr uint8_t NPC_SAY_OVERTEXT = 58;
constexpr uint8_t LOG_IN_OK = 250;
constexpr uint8_t CREATE_CHAR_OK = 252;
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
// Frame code 4: standing idle; kinds: 1 player, 2 non-player character, 0 creature.
constexpr uint8_t FRAME_IDLE = 4;
constexpr int8_t KIND_PLAYER = 1;
constexpr int8_t KIND_NPC = 2;
constexpr int8_t KIND_CREATURE = 0;
constexpr size_t LONGEST_NAME = 15;
// Walking one cell: command 20 + the direction, 0 north (+y) turning clockwise by 45 degrees.
constexpr uint8_t WALK_COMMAND = 20;

void put16(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

int get16(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

int sign(int v) { return (v > 0) - (v < 0); }

// The direction of a step (dx, dy each -1, 0 or 1, not both 0): 0 is +y, 2 is +x.
int direction_of(int dx, int dy) {
  static const int table[3][3] = {{5, 6, 7}, {4, 0, 0}, {3, 2, 1}};
  return table[dx + 1][dy + 1];
}

std::vector<uint8_t> local_chat(const std::string& text) {
  std::vector<uint8_t> line = {CHAT_LOCAL};
  line.insert(line.end(), text.begin(), text.end());
  return line;
}

}  // namespace

std::vector<uint8_t> add_actor_payload(int16_t id, int x, int y, int16_t heading, int8_t type, uint8_t frame,
                                       uint16_t max_health, uint16_t cur_health, int8_t kind, const std::string& name) {
  std::vector<uint8_t> bytes;
  put16(bytes, id);
  put16(bytes, x & 0x7FF);
  put16(bytes, y & 0x7FF);
  put16(bytes, 0);  // no buffs
  put16(bytes, heading);
  bytes.push_back(static_cast<uint8_t>(type));
  bytes.push_back(frame);
  put16(bytes, max_health);
  put16(bytes, cur_health);
  bytes.push_back(static_cast<uint8_t>(kind));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

DemoWorld::DemoWorld(Server& server, Options options) : server_(server), options_(std::move(options)) {
  start_clock_at_login();
  // Before the handlers: a log-in may arrive as soon as they are in place.
  popups_ = std::make_unique<DemoPopups>(*this, server_, std::chrono::milliseconds(options_.notice_delay_ms));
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
  walker_ = std::thread([this] { walker(); });
}

DemoWorld::~DemoWorld() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  walker_.join();
}

void DemoWorld::your_cell(int* x, int* y) {
  std::lock_guard<std::mutex> guard(lock_);
  *x = x_;
  *y = y_;
}

std::string DemoWorld::player_name() {
  std::lock_guard<std::mutex> guard(lock_);
  return name_;
}

void DemoWorld::add_demo_word(const std::string& word, const std::string& description, DemoWordHandler run) {
  std::lock_guard<std::mutex> guard(lock_);
  words_.push_back({word, description});
  word_handlers_[word] = std::move(run);
}

void DemoWorld::add_arrival(ArrivalHandler arrive) {
  std::lock_guard<std::mutex> guard(lock_);
  arrivals_.push_back(std::move(arrive));
}

void DemoWorld::start_clock_at_login() {
  clock_start_ = GameCalendar{};
  clock_start_.minute = options_.minute;
  clock_start_.day = options_.day;
  clock_start_.month = options_.month;
  clock_start_.year = options_.year;
  clock_set_at_ = options_.clock();
}

GameCalendar DemoWorld::calendar_now() {
  std::lock_guard<std::mutex> guard(lock_);
  return calendar_after(clock_start_, options_.clock() - clock_set_at_);
}

bool DemoWorld::logged_in() {
  std::lock_guard<std::mutex> guard(lock_);
  return logged_in_;
}

GameCalendar DemoWorld::calendar() { return calendar_now(); }

void DemoWorld::set_game_minute(int minute) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto now = options_.clock();
  clock_start_ = calendar_after(clock_start_, now - clock_set_at_);
  clock_start_.minute = minute;
  clock_start_.second = 0;
  clock_set_at_ = now;
}

void DemoWorld::on_login(const Frame& frame) {
  // "name password\0": the name is everything before the first blank.
  const auto& p = frame.payload;
  size_t end = 0;
  while (end < p.size() && p[end] != ' ' && p[end] != 0) ++end;
  std::string name(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(end));
  if (name.size() > LONGEST_NAME) name.resize(LONGEST_NAME);
  if (name.empty()) name = "Visitor";

  std::lock_guard<std::mutex> guard(lock_);
  name_ = name;
  x_ = target_x_ = options_.start_x;
  y_ = target_y_ = options_.start_y;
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
  server_.send(KILL_ALL_ACTORS);
  heading_ = 0;
  send_actors();
  server_.send(RAW_TEXT, local_chat(std::string(1, static_cast<char>(LOCAL_CHAT_COLOUR)) +
                                    "Welcome to the demo world, " + name + "!"));
  std::vector<uint8_t> said;
  put16(said, GUARD_ID);
  said.insert(said.end(), GUARD_GREETING, GUARD_GREETING + strlen(GUARD_GREETING));
  server_.send(NPC_SAY_OVERTEXT, said);
  server_.send(RAW_TEXT, help_request_line());
  if (popups_) popups_->logged_in();
}

void DemoWorld::send_actors() {
  server_.send(ADD_NEW_ACTOR, add_actor_payload(YOUR_ID, x_, y_, static_cast<int16_t>(heading_), TOWNSMAN_TYPE,
                                                FRAME_IDLE, 60, 60, KIND_PLAYER, name_));
  server_.send(ADD_NEW_ACTOR, add_actor_payload(GUARD_ID, options_.start_x + GUARD_DX, options_.start_y + GUARD_DY,
                                                270, TOWNSMAN_TYPE, FRAME_IDLE, 100, 100, KIND_NPC, "Guard"));
  server_.send(ADD_NEW_ACTOR, add_actor_payload(WOLF_ID, options_.start_x + WOLF_DX, options_.start_y + WOLF_DY, 90,
                                                WOLF_TYPE, FRAME_IDLE, 40, 40, KIND_CREATURE, "Wolf"));
}

void DemoWorld::on_create_character(const Frame&) { server_.send(CREATE_CHAR_OK); }

void DemoWorld::on_resend() {
  std::lock_guard<std::mutex> guard(lock_);
  if (logged_in_) send_actors();
}

void DemoWorld::on_walk(const Frame& frame) {
  if (frame.payload.size() < 4) return;
  const int x = get16(frame.payload, 0);
  const int y = get16(frame.payload, 2);
  // Cells off the map are refused, as a server would.
  if (x >= options_.map_cells_x || y >= options_.map_cells_y) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!logged_in_) return;
    target_x_ = x;
    target_y_ = y;
  }
  wake_.notify_all();
}

void DemoWorld::on_text(const Frame& frame) {
  const auto& p = frame.payload;
  if (p.empty()) return;
  std::string said;
  for (uint8_t b : p)
    if (b >= 32) said.push_back(static_cast<char>(b));
  if (p[0] == '#') {
    on_command(said);
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_) return;
  // The speaker's name and the words each start with a colour code, so that a client can
  // tell who speaks.
  const std::string colour(1, static_cast<char>(LOCAL_CHAT_COLOUR));
  std::string text = colour + name_ + ": " + colour + said;
  if (text.size() > 250) text.resize(250);
  server_.send(RAW_TEXT, local_chat(text));
}

void DemoWorld::on_command(const std::string& line) {
  std::vector<DemoWord> words;
  {
    std::lock_guard<std::mutex> guard(lock_);
    words = words_;
  }
  const CommandAnswer answer = answer_command(line, words);
  for (const auto& text : answer.lines) server_.send(RAW_TEXT, text);
  if (answer.demo_word.empty()) return;
  DemoWordHandler run;
  {
    std::lock_guard<std::mutex> guard(lock_);
    run = word_handlers_[answer.demo_word];
  }
  // Outside the lock: a feature may call back into the world.
  if (run) run(server_, answer.demo_argument);
}

void DemoWorld::on_probe(const Frame& frame) { server_.send(PONG, frame.payload); }

void DemoWorld::walker() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_) {
    if (!logged_in_ || (x_ == target_x_ && y_ == target_y_)) {
      wake_.wait(guard);
      continue;
    }
    wake_.wait_for(guard, std::chrono::milliseconds(options_.step_ms));
    if (stopping_ || !logged_in_ || (x_ == target_x_ && y_ == target_y_)) continue;
    const int dx = sign(target_x_ - x_);
    const int dy = sign(target_y_ - y_);
    x_ += dx;
    y_ += dy;
    heading_ = direction_of(dx, dy) * 45;
    std::vector<uint8_t> step;
    put16(step, YOUR_ID);
    step.push_back(static_cast<uint8_t>(WALK_COMMAND + direction_of(dx, dy)));
    server_.send(ACTOR_COMMANDS, step);
    if (!server_.connected()) logged_in_ = false;
  }
}

}  // namespace test_server

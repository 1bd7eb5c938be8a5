/*
 * Keeps the buddy list on the server's side and plays a short script after each log-in. Commands
 * and demo words change buddies_ and requests_ under lock_ and answer with a BUDDY_EVENT, a chat
 * line or both. tick() shares that state and moves step_ forward as time passes; a log-out sets
 * the script back to its start. A buddy's type is either a colour from 0 to 4 or BUDDY_OFFLINE, so
 * one byte carries both colour and presence. The GPU report and emote handlers touch none of this
 * state.
 */
#include "test_server/demo_buddies.h"

#include <strings.h>

#include <cstdlib>

#include "test_server/demo_commands.h"

namespace test_server {

namespace {

constexpr uint8_t RAW_TEXT = 0;
constexpr size_t GPU_REPORT_SIZE = 32;
constexpr int BUDDY_COLOURS = 5;
constexpr size_t LONGEST_NAME = 31;
// The text after the name in the server's request line.
constexpr const char* REQUEST_TEXT = " wants to add you on his/her buddy list";

// Low byte first: 300 (0x012C) goes out as 2C 01.
void put_u16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The first word of a command's argument, cut to a player name's length.
std::string first_word(const std::string& text) {
  // Without a blank, find() gives npos and substr() takes the whole text; a text that starts with
  // a blank gives "".
  std::string word = text.substr(0, text.find(' '));
  if (word.size() > LONGEST_NAME) word.resize(LONGEST_NAME);
  return word;
}

}  // namespace

std::vector<uint8_t> buddy_added_payload(uint8_t type, const std::string& name) {
  std::vector<uint8_t> p = {BUDDY_ADD_OR_UPDATE, type};
  p.insert(p.end(), name.begin(), name.end());
  return p;
}

std::vector<uint8_t> buddy_removed_payload(const std::string& name) {
  std::vector<uint8_t> p = {BUDDY_REMOVE};
  p.insert(p.end(), name.begin(), name.end());
  return p;
}

std::vector<uint8_t> buddy_request_line(const std::string& name) { return notice_line(name + REQUEST_TEXT); }

std::string describe_gpu_report(const std::vector<uint8_t>& p) {
  // The fixed indices below, up to p[19], rely on this size check.
  if (p.size() != GPU_REPORT_SIZE) return "";
  std::string bits;
  // The 96 extension bits lie in bytes 8 to 19, lowest bit first: bit 10 is mask 4 of byte 9.
  for (int bit = 0; bit < 96; ++bit)
    if (p[8 + bit / 8] & (1 << (bit % 8))) bits += (bits.empty() ? "" : ",") + std::to_string(bit);
  char line[256];
  // snprintf() cuts the line to the buffer, so a very long list of bits loses its end.
  snprintf(line, sizeof(line),
           "GPU_REPORT: vendor %d, GL version %d, textures up to 2^%d, %d texture units, %d vertex and %d fragment "
           "uniform components, extension bits {%s}",
           p[0], p[1], p[2], p[3], p[4] | (p[5] << 8), p[6] | (p[7] << 8), bits.c_str());
  return line;
}

bool DemoBuddies::online_player(const std::string& name) {
  for (const char* known : {ONLINE_BUDDY, REQUESTER, SECOND_REQUESTER})
    if (strcasecmp(name.c_str(), known) == 0) return true;
  return false;
}

DemoBuddies::DemoBuddies(DemoWorld& world, Server& server, bool own_thread, Clock clock, FILE* log)
    : world_(world), server_(server), clock_(std::move(clock)), log_(log) {
  world_.add_server_command("add_buddy", [this](Server& s, const std::string& a) { add(s, a); });
  world_.add_server_command("change_buddy", [this](Server& s, const std::string& a) { change(s, a); });
  world_.add_server_command("del_buddy", [this](Server& s, const std::string& a) { remove(s, a); });
  world_.add_server_command("accept_buddy", [this](Server& s, const std::string& a) { accept(s, a); });
  world_.add_demo_word("buddy_on", "your buddy Tobin logs on",
                       [this](Server& s, const std::string&) { set_offline_buddy(s, true); });
  world_.add_demo_word("buddy_off", "your buddy Tobin logs off",
                       [this](Server& s, const std::string&) { set_offline_buddy(s, false); });
  world_.add_demo_word("buddy_request", "Brannoc asks to add you to his buddy list",
                       [this](Server& s, const std::string&) { request(s, SECOND_REQUESTER); });
  server_.on(GPU_REPORT, [this](Server&, const Frame& f) { on_gpu_report(f); });
  server_.on(PERFORM_EMOTE, [this](Server& s, const Frame& f) { on_emote(s, f); });
  // Started last, when the commands and handlers are in place, because tick() may run on the other
  // thread from here on.
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

std::map<std::string, uint8_t> DemoBuddies::buddies() {
  std::lock_guard<std::mutex> guard(lock_);
  // Returns a copy made under the lock, so the caller can read it while the list goes on changing.
  return buddies_;
}

void DemoBuddies::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    seen_login_ = false;
    step_ = 0;
    return;
  }
  const auto now = clock_();
  if (!seen_login_) {
    seen_login_ = true;
    // The delays count from the first tick that sees the log-in, not from the log-in itself.
    login_at_ = now;
  }
  const auto since = now - login_at_;
  if (step_ == 0) {
    step_ = 1;
    // Each log-in starts from the world's own two buddies; the client empties its list at
    // every connection and takes the server's again.
    buddies_ = {{ONLINE_BUDDY, ONLINE_COLOUR}, {OFFLINE_BUDDY, BUDDY_OFFLINE}};
    requests_.clear();
    send_list();
  }
  // The steps are separate ifs, so one late tick can do several in order: if step_ is still 1
  // after 61 seconds, the request and the log-on both go out now.
  if (step_ == 1 && since >= REQUEST_AFTER) {
    step_ = 2;
    requests_.push_back(REQUESTER);
    server_.send(RAW_TEXT, buddy_request_line(REQUESTER));
  }
  if (step_ == 2 && since >= LOG_ON_AFTER) {
    step_ = 3;
    // Tobin may have been removed or already set online by a command or word. count() comes first
    // because operator[] would put him back on the list.
    if (buddies_.count(OFFLINE_BUDDY) && buddies_[OFFLINE_BUDDY] == BUDDY_OFFLINE) {
      buddies_[OFFLINE_BUDDY] = 0;
      server_.send(BUDDY_EVENT, buddy_added_payload(0, OFFLINE_BUDDY));
    }
  }
}

// The caller holds lock_. The map's order decides the order sent: Mira, then Tobin.
void DemoBuddies::send_list() {
  for (const auto& [name, type] : buddies_) server_.send(BUDDY_EVENT, buddy_added_payload(type, name));
}

// The map's keys are case-sensitive, so this scans for a match in any case and returns the
// spelling held, which callers then use as the key. "" can stand for no match because add()
// refuses empty names.
std::string DemoBuddies::held_name(const std::string& name) {
  for (const auto& entry : buddies_)
    if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return entry.first;
  return "";
}

void DemoBuddies::add(Server& server, const std::string& argument) {
  const std::string name = first_word(argument);
  if (name.empty()) {
    server.send(RAW_TEXT, refusal_line("Whom do you want to add? #add_buddy <name>"));
    return;
  }
  // One lock covers both the check and the insert, so no other change to the list can come between
  // them.
  std::lock_guard<std::mutex> guard(lock_);
  if (!held_name(name).empty()) {
    server.send(RAW_TEXT, refusal_line(name + " is on your buddy list already."));
    return;
  }
  const uint8_t type = online_player(name) ? 0 : BUDDY_OFFLINE;
  buddies_[name] = type;
  server.send(BUDDY_EVENT, buddy_added_payload(type, name));
  server.send(RAW_TEXT, notice_line(name + " was added to your buddy list."));
}

void DemoBuddies::change(Server& server, const std::string& argument) {
  const std::string name = first_word(argument);
  const size_t blank = argument.find(' ');
  // A missing colour becomes -1, which the range check below refuses along with unknown buddies.
  const int colour = blank == std::string::npos ? -1 : atoi(argument.c_str() + blank + 1);
  std::lock_guard<std::mutex> guard(lock_);
  const std::string held = held_name(name);
  if (held.empty() || colour < 0 || colour >= BUDDY_COLOURS) {
    server.send(RAW_TEXT, refusal_line("#change_buddy <buddy> <colour 0-4>"));
    return;
  }
  // An offline buddy keeps its grey until it logs on.
  if (buddies_[held] == BUDDY_OFFLINE) return;
  buddies_[held] = static_cast<uint8_t>(colour);
  server.send(BUDDY_EVENT, buddy_added_payload(static_cast<uint8_t>(colour), held));
}

void DemoBuddies::remove(Server& server, const std::string& argument) {
  std::lock_guard<std::mutex> guard(lock_);
  // held is a copy of the key, so it is still good for the two messages after the erase.
  const std::string held = held_name(first_word(argument));
  if (held.empty()) {
    server.send(RAW_TEXT, refusal_line(first_word(argument) + " is not on your buddy list."));
    return;
  }
  buddies_.erase(held);
  server.send(BUDDY_EVENT, buddy_removed_payload(held));
  server.send(RAW_TEXT, notice_line(held + " was removed from your buddy list."));
}

void DemoBuddies::accept(Server& server, const std::string& argument) {
  const std::string name = first_word(argument);
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = requests_.begin(); it != requests_.end(); ++it) {
    if (strcasecmp(it->c_str(), name.c_str()) != 0) continue;
    // Erasing makes the iterator invalid, so the loop must end here. Only one waiting request is
    // taken, and the buddy list itself does not change.
    requests_.erase(it);
    server.send(RAW_TEXT, notice_line("You accepted " + name + "'s buddy request."));
    return;
  }
  server.send(RAW_TEXT, refusal_line(name + " has not asked to add you."));
}

void DemoBuddies::set_offline_buddy(Server& server, bool online) {
  std::lock_guard<std::mutex> guard(lock_);
  const uint8_t type = online ? 0 : BUDDY_OFFLINE;
  // Writes the entry whether or not it exists: the word puts Tobin back after a removal, and
  // logging on sets his colour to 0.
  buddies_[OFFLINE_BUDDY] = type;
  server.send(BUDDY_EVENT, buddy_added_payload(type, OFFLINE_BUDDY));
}

void DemoBuddies::request(Server& server, const std::string& name) {
  {
    // The request is stored before its line goes out, so that a quick #accept_buddy finds it. The
    // lock is let go before the send. Names are not compared, so a player who asks twice waits
    // twice.
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(name);
  }
  server.send(RAW_TEXT, buddy_request_line(name));
}

void DemoBuddies::on_gpu_report(const Frame& frame) {
  const std::string line = describe_gpu_report(frame.payload);
  if (!log_) return;
  // An empty line means the payload had the wrong size, so the log gives that size instead.
  if (line.empty())
    fprintf(log_, "demo world: a GPU_REPORT of %zu bytes instead of %zu\n", frame.payload.size(), GPU_REPORT_SIZE);
  else
    fprintf(log_, "demo world: %s\n", line.c_str());
  fflush(log_);
}

void DemoBuddies::on_emote(Server& server, const Frame& frame) {
  if (frame.payload.size() != 1) return;
  const int emote = frame.payload[0];
  if (log_) {
    fprintf(log_, "demo world: PERFORM_EMOTE %d\n", emote);
    fflush(log_);
  }
  // Comes after the logging, so an emote sent before log-in is logged but gets no answer.
  if (!world_.logged_in()) return;
  // Every player in view sees the emote on your actor, you too.
  std::vector<uint8_t> payload;
  put_u16(payload, DemoWorld::YOUR_ID);
  put_u16(payload, emote);
  server.send(ACTOR_DO_EMOTE, payload);
}

}  // namespace test_server

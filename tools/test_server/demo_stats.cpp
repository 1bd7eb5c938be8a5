/*
 * Keeps one character's statistics and reports changes to them as frames: the full block at log-in
 * or on request, short id-and-value records for gains, losses and bites. logged_in() starts the
 * state afresh, and until it has run the other calls send nothing. Steps count towards attack
 * experience and also wake the biter thread, which works out from the shared positions whether a
 * bite is due. Character, positions and flags are shared under lock_, and frames are sent while it
 * is held, so they leave in the order of the changes they report.
 */
#include "test_server/demo_stats.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"
#include "test_server/test_server.h"

namespace test_server {

namespace {

using protocol::put16;

// Message types, from the protocol's tables.
constexpr uint8_t HERE_YOUR_STATS = 18;
constexpr uint8_t GET_ACTOR_DAMAGE = 47;
constexpr uint8_t SEND_PARTIAL_STATS = 49;

constexpr size_t FULL_BLOCK_SIZE = 230;
// What "#demo train" gives each of its skills, and what "#demo drain" spends.
constexpr uint32_t TRAINING_GAIN = 10;
constexpr int DRAINED_MANA = 5;
constexpr int DRAINED_ACTION_POINTS = 2;

// Per skill of DemoCharacter::skills: the stat ids of its level (cur, then base), its
// experience and its next-level experience.
struct SkillIds {
  uint8_t cur, base, exp, next;
};
// Rows follow DemoCharacter::skills, not the ids: row 4 is attack with level ids 34 and 35, row 5
// defense with 32 and 33.
constexpr SkillIds SKILL_IDS[13] = {
    {24, 25, 49, 50}, {26, 27, 51, 52}, {28, 29, 53, 54}, {30, 31, 55, 56}, {34, 35, 59, 60},
    {32, 33, 57, 58}, {36, 37, 61, 62}, {38, 39, 63, 64}, {69, 70, 67, 68}, {73, 74, 71, 72},
    {77, 78, 75, 76}, {85, 86, 83, 84}, {81, 82, 79, 80},
};
constexpr int OVERALL = 3;
// The skills "#demo train" raises.
constexpr int TRAINED[] = {DEMO_ATTACK, DEMO_DEFENSE, 1, 2, DEMO_MAGIC};

// Lowest byte first: 300 goes out as 2C 01 00 00.
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// The server sends the current value first.
void put_pair(std::vector<uint8_t>& b, const DemoCharacter::Pair& p) {
  put16(b, p.cur);
  put16(b, p.base);
}

void put_skill_exp(std::vector<uint8_t>& b, const DemoCharacter::Skill& s) {
  put32(b, s.exp);
  put32(b, s.next);
}

DemoCharacter::Skill skill(int level, uint32_t exp) {
  return {{static_cast<int16_t>(level), static_cast<int16_t>(level)}, exp, demo_next_level_exp(level)};
}

}  // namespace

// With n = level + 1, level 0 needs 100 and level 7 needs 20 * 512 + 640 = 10880. This is a
// running total, not an amount per level: gain() compares it with exp, which is not reset when a
// level is crossed.
uint32_t demo_next_level_exp(int level) {
  const uint32_t n = static_cast<uint32_t>(level + 1);
  return 20 * n * n * n + 80 * n;
}

DemoCharacter demo_character() {
  DemoCharacter c{};
  const DemoCharacter::Pair attributes[6] = {{9, 8}, {8, 8}, {6, 6}, {5, 7}, {7, 7}, {10, 9}};
  const DemoCharacter::Pair nexus[6] = {{2, 2}, {1, 1}, {3, 3}, {1, 1}, {0, 0}, {1, 1}};
  for (int i = 0; i < 6; ++i) {
    c.attributes[i] = attributes[i];
    c.nexus[i] = nexus[i];
  }
  // Each skill at a level of its own, some way into it. Attack's next level is two walks of
  // ten cells away: the first walk shows the gain, the second the new level.
  const int levels[13] = {4, 9, 2, 12, 7, 6, 3, 1, 5, 10, 0, 11, 8};
  for (int i = 0; i < 13; ++i) {
    const uint32_t from = demo_next_level_exp(levels[i] - 1), to = demo_next_level_exp(levels[i]);
    // i + 2 runs from 2 to 14 sixteenths, so exp stays below the next threshold. Skill 0 at level
    // 4 lies between 1600 and 2900: 1600 + 1300 * 2 / 16 = 1762.
    c.skills[i] = skill(levels[i], levels[i] == 0 ? 0 : from + (to - from) * (i + 2) / 16);
  }
  // 10880 - 40 = 10840 at level 7; two gains of 25 give 10865, then 10890, which is past the
  // threshold.
  c.skills[DEMO_ATTACK].exp = c.skills[DEMO_ATTACK].next - 40;
  c.carry = {42, 160};
  c.material = {52, 60};
  c.ethereal = {31, 40};
  c.action = {8, 10};
  c.food = 36;
  c.researching = 12;
  c.research_completed = 45;
  c.research_total = 90;
  return c;
}

// The block has no field tags, so the order and width of the pushes are the format; the numbers at
// the line ends are byte offsets. The first eight skills have their levels at 48 and their
// experience at 98, while the last five keep both together in 12 bytes each.
std::vector<uint8_t> full_stats_block(const DemoCharacter& c) {
  std::vector<uint8_t> b;
  b.reserve(FULL_BLOCK_SIZE);
  for (const auto& p : c.attributes) put_pair(b, p);             // 0
  for (const auto& p : c.nexus) put_pair(b, p);                  // 24
  for (int i = 0; i < 8; ++i) put_pair(b, c.skills[i].level);    // 48
  put_pair(b, c.carry);                                          // 80
  put_pair(b, c.material);                                       // 84
  put_pair(b, c.ethereal);                                       // 88
  b.push_back(static_cast<uint8_t>(c.food));                     // 92
  b.push_back(0);                                                // 93, not read
  put16(b, c.research_completed);                                // 94
  put16(b, 0);                                                   // 96, not read
  for (int i = 0; i < 8; ++i) put_skill_exp(b, c.skills[i]);     // 98
  put16(b, c.researching);                                       // 162
  put16(b, c.research_total);                                    // 164
  for (int i = 8; i < 13; ++i) {                                 // 166, 178, 190, 202, 214
    put_pair(b, c.skills[i].level);
    put_skill_exp(b, c.skills[i]);
  }
  put_pair(b, c.action);  // 226
  return b;
}

// Five bytes a record, with no count in front.
std::vector<uint8_t> single_stats(const std::vector<std::pair<uint8_t, int32_t>>& records) {
  std::vector<uint8_t> b;
  for (const auto& [id, value] : records) {
    b.push_back(id);
    put32(b, static_cast<uint32_t>(value));
  }
  return b;
}

DemoStats::DemoStats(DemoWorld& world, Server& server, std::chrono::milliseconds bite_interval)
    : server_(server), bite_interval_(bite_interval) {
  world.add_demo_word("stats", "your statistics block again, as at log-in (the Statistics tab shows it)",
                      [this](Server&, const std::string&) { resend_block(); });
  world.add_demo_word("train", "experience in five skills at once: the gains rise over you one after another",
                      [this](Server&, const std::string&) { train(); });
  world.add_demo_word("drain", "spends mana and action points: the losses sink below your name",
                      [this](Server&, const std::string&) { drain(); });
  // Started last, so the thread finds the members ready; it waits until a log-in puts you beside
  // the wolf.
  biter_ = std::thread([this] { biter(); });
}

void DemoStats::resend_block() {
  std::lock_guard<std::mutex> guard(lock_);
  if (logged_in_) server_.send(HERE_YOUR_STATS, full_stats_block(character_));
}

void DemoStats::train() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_) return;
  std::vector<std::pair<uint8_t, int32_t>> records;
  // Overall gains 10 along with each of the five, 50 in all, so its records appear five times with
  // a growing total.
  for (int trained : TRAINED) gain(trained, TRAINING_GAIN, &records);
  server_.send(SEND_PARTIAL_STATS, single_stats(records));
}

void DemoStats::gain_skill(int skill_index, uint32_t amount) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_ || skill_index < 0 || skill_index >= 13) return;
  std::vector<std::pair<uint8_t, int32_t>> records;
  gain(skill_index, amount, &records);
  server_.send(SEND_PARTIAL_STATS, single_stats(records));
}

// Spent points come back in full once too few are left to spend.
void DemoStats::drain() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_) return;
  DemoCharacter::Pair& mana = character_.ethereal;
  DemoCharacter::Pair& action = character_.action;
  // Mana 31 falls by 5 a time to 1 in six uses, and the seventh sets it to its base of 40.
  auto spend = [](DemoCharacter::Pair& p, int n) { p.cur = static_cast<int16_t>(p.cur >= n ? p.cur - n : p.base); };
  spend(mana, DRAINED_MANA);
  spend(action, DRAINED_ACTION_POINTS);
  server_.send(SEND_PARTIAL_STATS, single_stats({{STAT_ETHEREAL_POINTS, mana.cur}, {STAT_ACTION_POINTS, action.cur}}));
}

DemoStats::~DemoStats() {
  {
    // Released before the join: the biter needs lock_ to leave its wait and see stopping_.
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  biter_.join();
}

void DemoStats::logged_in(int your_x, int your_y, int wolf_x, int wolf_y) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    logged_in_ = true;
    character_ = demo_character();
    x_ = your_x, y_ = your_y;
    wolf_x_ = wolf_x, wolf_y_ = wolf_y;
    cells_walked_ = 0;
    server_.send(HERE_YOUR_STATS, full_stats_block(character_));
  }
  wake_.notify_all();
}

void DemoStats::stepped(int x, int y) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!logged_in_) return;
    x_ = x, y_ = y;
    // The count runs on after a gain, so cells 10, 20 and 30 each pay once.
    if (++cells_walked_ % CELLS_PER_GAIN == 0) {
      std::vector<std::pair<uint8_t, int32_t>> records;
      gain(DEMO_ATTACK, ATTACK_GAIN, &records);
      server_.send(SEND_PARTIAL_STATS, single_stats(records));
    }
  }
  // A step next to the wolf starts its bites.
  wake_.notify_all();
}

// Adds the records of a gain in a skill, and of the same gain in overall: the experience, and
// when a level is crossed the new level and the experience of the next; lock_ held.
void DemoStats::gain(int skill_index, uint32_t amount, std::vector<std::pair<uint8_t, int32_t>>* records) {
  // For a gain in overall itself the break below ends the loop after one pass, so it is not added
  // twice.
  for (int index : {skill_index, OVERALL}) {
    DemoCharacter::Skill& s = character_.skills[index];
    const SkillIds& ids = SKILL_IDS[index];
    s.exp += amount;
    records->push_back({ids.exp, static_cast<int32_t>(s.exp)});
    if (s.exp >= s.next) {
      ++s.level.base;
      ++s.level.cur;
      s.next = demo_next_level_exp(s.level.base);
      records->push_back({ids.cur, s.level.cur});
      records->push_back({ids.base, s.level.base});
    }
    records->push_back({ids.next, static_cast<int32_t>(s.next)});
    if (index == OVERALL) break;
  }
}

// Diagonal cells count, the wolf's own does not: with the wolf at (10, 10), (11, 9) is beside it
// and (12, 10) is not.
bool DemoStats::next_to_wolf() const {
  return logged_in_ && std::abs(x_ - wolf_x_) <= 1 && std::abs(y_ - wolf_y_) <= 1 && (x_ != wolf_x_ || y_ != wolf_y_);
}

// Sleeps without a limit while you are not beside the wolf, and until due otherwise. Both waits
// release lock_, and a wake goes back to the top to look at the state again, so a spurious wake or
// a step away causes no bite.
void DemoStats::biter() {
  std::unique_lock<std::mutex> guard(lock_);
  std::optional<std::chrono::steady_clock::time_point> due;
  while (!stopping_) {
    if (!next_to_wolf()) {
      // Leaving the wolf forgets the deadline, so coming back means waiting a whole interval
      // again.
      due.reset();
      wake_.wait(guard);
      continue;
    }
    // The first bite comes an interval after you arrive; steps beside the wolf do not hurry it.
    const auto now = std::chrono::steady_clock::now();
    if (!due) due = now + bite_interval_;
    if (now < *due) {
      wake_.wait_until(guard, *due);
      continue;
    }
    // Moved on before the health check: otherwise low health would leave due in the past and the
    // loop would spin with lock_ held.
    due = now + bite_interval_;
    // Health 52 falls to 1 after 17 bites and stays there, so a bite cannot bring it to zero.
    if (character_.material.cur <= BITE_DAMAGE) continue;
    character_.material.cur = static_cast<int16_t>(character_.material.cur - BITE_DAMAGE);
    std::vector<uint8_t> damage;
    put16(damage, DemoWorld::YOUR_ID);
    put16(damage, BITE_DAMAGE);
    server_.send(GET_ACTOR_DAMAGE, damage);
    server_.send(SEND_PARTIAL_STATS, single_stats({{STAT_MATERIAL_POINTS, character_.material.cur}}));
    // With the client gone, the next pass waits without a deadline until a log-in sets the flag
    // again.
    if (!server_.connected()) logged_in_ = false;
  }
}

}  // namespace test_server

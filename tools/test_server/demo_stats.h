// The demo world's statistics of your character. At each log-in the world sends the whole
// block (HERE_YOUR_STATS, 230 bytes with the action points): attributes, nexus, thirteen
// skills each at a level and experience of its own, health, mana, food, load and a research
// half done. Every 10 cells you walk give 25 attack experience (SEND_PARTIAL_STATS with the
// experience and next-level records); crossing a level also sends the new level and the
// experience of the one after it. While you stand next to the wolf it bites you every
// bite interval: GET_ACTOR_DAMAGE for your actor, then your health as a single stat.
// "#demo stats" sends the block again, "#demo train" a gain in five skills at once, "#demo
// drain" spends mana and action points.
//
// Written from the protocol's tables (the block's offsets, the stat ids), never from the
// client's code. Threads: the world calls in from its handlers and its walker; one thread of
// its own lets the wolf bite. Every public call may come from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace test_server {

class DemoWorld;
class Server;

// The stat ids of SEND_PARTIAL_STATS that the demo world sends.
constexpr uint8_t STAT_ATTACK_LEVEL = 35;
constexpr uint8_t STAT_MATERIAL_POINTS = 42;
constexpr uint8_t STAT_ETHEREAL_POINTS = 44;
constexpr uint8_t STAT_ATTACK_EXP = 59;
constexpr uint8_t STAT_ATTACK_EXP_NEXT = 60;
constexpr uint8_t STAT_ACTION_POINTS = 87;

// Walking this many cells gives ATTACK_GAIN attack experience.
constexpr int CELLS_PER_GAIN = 10;
constexpr int ATTACK_GAIN = 25;
// What a bite takes; the wolf leaves you alone at this much health or less.
constexpr int BITE_DAMAGE = 3;

// The character the world plays: values in the block's order of fields.
struct DemoCharacter {
  struct Pair {
    int16_t cur, base;
  };
  struct Skill {
    Pair level;
    uint32_t exp, next;
  };
  Pair attributes[6];  // physique, coordination, reasoning, will, instinct, vitality
  Pair nexus[6];       // human, animal, vegetal, inorganic, artificial, magic
  // Manufacturing, harvesting, alchemy, overall, attack, defense, magic, potion, summoning,
  // crafting, engineering, tailoring, ranging.
  Skill skills[13];
  Pair carry, material, ethereal, action;
  int8_t food;
  int16_t research_completed, research_total;
  uint16_t researching;
};
// The skills' places in DemoCharacter::skills.
enum DemoSkill : int {
  DEMO_MANUFACTURING = 0, DEMO_ATTACK = 4, DEMO_DEFENSE = 5, DEMO_MAGIC = 6, DEMO_POTION = 7, DEMO_RANGING = 12
};

// The character of every new log-in.
DemoCharacter demo_character();
// The 230-byte HERE_YOUR_STATS payload of a character.
std::vector<uint8_t> full_stats_block(const DemoCharacter& c);
// The experience a skill needs for the level after `level`.
uint32_t demo_next_level_exp(int level);
// SEND_PARTIAL_STATS records: stat id, then the value as a signed 32-bit number.
std::vector<uint8_t> single_stats(const std::vector<std::pair<uint8_t, int32_t>>& records);

class DemoStats {
 public:
  // bite_interval: how often the wolf bites while you stand next to it.
  DemoStats(DemoWorld& world, Server& server, std::chrono::milliseconds bite_interval);
  ~DemoStats();
  DemoStats(const DemoStats&) = delete;
  DemoStats& operator=(const DemoStats&) = delete;

  // A log-in: the character starts afresh at your cell, the wolf stands at its cell; the
  // block goes out.
  void logged_in(int your_x, int your_y, int wolf_x, int wolf_y);
  // You stepped onto a cell.
  void stepped(int x, int y);
  // Experience in one skill (and overall) while someone is logged in, sent at once.
  void gain_skill(int skill, uint32_t amount);

 private:
  void resend_block();
  void train();
  void drain();
  void gain(int skill, uint32_t amount, std::vector<std::pair<uint8_t, int32_t>>* records);
  bool next_to_wolf() const;  // lock_ held
  void biter();

  Server& server_;
  std::chrono::milliseconds bite_interval_;

  // Guarded by lock_: the character of the log-in and where you and the wolf stand.
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool logged_in_ = false;
  DemoCharacter character_{};
  int x_ = 0, y_ = 0;
  int wolf_x_ = 0, wolf_y_ = 0;
  int cells_walked_ = 0;
  std::thread biter_;
};

}  // namespace test_server

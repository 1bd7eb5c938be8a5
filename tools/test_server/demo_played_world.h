// The demo world as the player meets it: the world of demo_world.h with every feature of this
// folder added in the order "#demo" lists their words. "test_server --demo-world" plays one, and
// tests build one to see what the player gets: each word once, each walk arriving.
//
// Threads: as each feature says; built and destroyed on one thread, after the server started.
#pragma once

#include <cstdio>
#include <memory>

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoArchery;
class DemoArrows;
class DemoBags;
class DemoBooks;
class DemoBuddies;
class DemoBursts;
class DemoCounters;
class DemoDialogue;
class DemoFight;
class DemoFires;
class DemoGlows;
class DemoInvasion;
class DemoKnowledge;
class DemoMagic;
class DemoMines;
class DemoMusic;
class DemoQuests;
class DemoSigils;
class DemoSounds;
class DemoSpells;
class DemoStorage;
class DemoSummons;
class DemoTime;
class DemoTrade;
class DemoWeapons;
class DemoWeather;

class PlayedWorld {
 public:
  // log: where the features that keep a record of what the client asked (private messages,
  // channel joins, the buddy list's reports) write it, as the server logs its frames; null:
  // nowhere.
  PlayedWorld(Server& server, const DemoWorld::Options& options, FILE* log);
  // Stops the server first: its thread runs the handlers of every feature.
  ~PlayedWorld();
  PlayedWorld(const PlayedWorld&) = delete;
  PlayedWorld& operator=(const PlayedWorld&) = delete;

  DemoWorld& world() { return *world_; }

 private:
  Server& server_;
  // In the order built; they go in the opposite order, the world last.
  std::unique_ptr<DemoWorld> world_;
  std::unique_ptr<DemoTime> time_;
  std::unique_ptr<DemoWeather> weather_;
  std::unique_ptr<DemoFires> fires_;
  std::unique_ptr<DemoBuddies> buddies_;
  std::unique_ptr<DemoMagic> magic_;
  std::unique_ptr<DemoSpells> spells_;
  std::unique_ptr<DemoSounds> sounds_;
  std::unique_ptr<DemoBags> bags_;
  std::unique_ptr<DemoMines> mines_;
  std::unique_ptr<DemoFight> fight_;
  std::unique_ptr<DemoMusic> music_;
  std::unique_ptr<DemoStorage> storage_;
  std::unique_ptr<DemoBursts> bursts_;
  std::unique_ptr<DemoKnowledge> knowledge_;
  std::unique_ptr<DemoBooks> books_;
  std::unique_ptr<DemoArchery> archery_;
  std::unique_ptr<DemoSummons> summons_;
  std::unique_ptr<DemoWeapons> weapons_;
  std::unique_ptr<DemoArrows> arrows_;
  std::unique_ptr<DemoTrade> trade_;
  std::unique_ptr<DemoDialogue> dialogue_;
  std::unique_ptr<DemoGlows> glows_;
  std::unique_ptr<DemoSigils> sigils_;
  std::unique_ptr<DemoQuests> quests_;
  std::unique_ptr<DemoCounters> counters_;
  std::unique_ptr<DemoInvasion> invasion_;
};

}  // namespace test_server

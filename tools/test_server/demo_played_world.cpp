#include "test_server/demo_played_world.h"

#include "test_server/demo_achievements.h"
#include "test_server/demo_archery.h"
#include "test_server/demo_arrows.h"
#include "test_server/demo_bags.h"
#include "test_server/demo_books.h"
#include "test_server/demo_buddies.h"
#include "test_server/demo_bursts.h"
#include "test_server/demo_chimneys.h"
#include "test_server/demo_codes.h"
#include "test_server/demo_counters.h"
#include "test_server/demo_dialogue.h"
#include "test_server/demo_fight.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_glows.h"
#include "test_server/demo_invasion.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_knowledge.h"
#include "test_server/demo_lake.h"
#include "test_server/demo_looks.h"
#include "test_server/demo_magic.h"
#include "test_server/demo_mines.h"
#include "test_server/demo_minimap.h"
#include "test_server/demo_music.h"
#include "test_server/demo_particles.h"
#include "test_server/demo_pm.h"
#include "test_server/demo_quests.h"
#include "test_server/demo_shadows.h"
#include "test_server/demo_sigils.h"
#include "test_server/demo_sounds.h"
#include "test_server/demo_spell_rings.h"
#include "test_server/demo_spells.h"
#include "test_server/demo_status.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_summons.h"
#include "test_server/demo_teleporters.h"
#include "test_server/demo_time.h"
#include "test_server/demo_trade.h"
#include "test_server/demo_weapons.h"
#include "test_server/demo_weather.h"

namespace test_server {

namespace {

// Mira closes a confirmed trade after a moment, so that both green accepts show first.
constexpr int TRADE_CLOSE_DELAY_MS = 1500;

}  // namespace

PlayedWorld::PlayedWorld(Server& server, const DemoWorld::Options& options, FILE* log) : server_(server) {
  const int sx = options.start_x, sy = options.start_y;
  world_ = std::make_unique<DemoWorld>(server, options);
  DemoWorld& w = *world_;
  time_ = std::make_unique<DemoTime>(w, server);
  add_key_answers(w, server);
  weather_ = std::make_unique<DemoWeather>(w, server);
  fires_ = std::make_unique<DemoFires>(w, *time_);
  buddies_ = std::make_unique<DemoBuddies>(w, server, true, std::chrono::steady_clock::now, log);
  add_lake_walk(w);
  add_chimney_walk(w);
  add_custom_looks_walk(w, sx, sy);
  magic_ = std::make_unique<DemoMagic>(w, server);
  spells_ = std::make_unique<DemoSpells>(w, server);
  add_particle_demo(w, sx, sy);
  add_teleporter_walk(w, sx, sy);
  sounds_ = std::make_unique<DemoSounds>(w);
  bags_ = std::make_unique<DemoBags>(w, server);
  mines_ = std::make_unique<DemoMines>(w, server);
  fight_ = std::make_unique<DemoFight>(w, server, sx, sy);
  music_ = std::make_unique<DemoMusic>(w);
  add_shadow_walk(w, *time_);
  storage_ = std::make_unique<DemoStorage>(w, server, sx, sy);
  bursts_ = std::make_unique<DemoBursts>(w, server);
  knowledge_ = std::make_unique<DemoKnowledge>(w, server);
  // The letter, the guard's story and its parts.
  books_ = std::make_unique<DemoBooks>(w, server);
  add_private_messages(w, server, log);
  add_status_news(w, log);
  archery_ = std::make_unique<DemoArchery>(w, server, sx, sy);
  add_spell_rings(w);
  add_minimap_demo(w, options.map);
  summons_ = std::make_unique<DemoSummons>(w, server);
  weapons_ = std::make_unique<DemoWeapons>(w, server);
  arrows_ = std::make_unique<DemoArrows>(w, server);
  trade_ = std::make_unique<DemoTrade>(w, server, storage_.get(), sx, sy, TRADE_CLOSE_DELAY_MS);
  // After the bank: the talking banker answers the touches that opened the storage at once.
  dialogue_ = std::make_unique<DemoDialogue>(w, server, storage_.get(), sx, sy);
  add_achievements_demo(w, server, sx, sy);
  glows_ = std::make_unique<DemoGlows>(w, server);
  // The map effect codes' garden on the demo map.
  add_codes_walk(w);
  sigils_ = std::make_unique<DemoSigils>(w, server);
  // The elder by the well talks through the dialogue's touches and replies.
  quests_ = std::make_unique<DemoQuests>(w, server, *dialogue_, sx, sy);
  // The flower bush to harvest and the wolf to hunt, for the event counters.
  counters_ = std::make_unique<DemoCounters>(w, server, w.inventory(), sx, sy);
  // Moderator text at log-in and the invasion window's commands on the demo map.
  invasion_ = std::make_unique<DemoInvasion>(w, server);
}

PlayedWorld::~PlayedWorld() {
  server_.stop();
  invasion_.reset();
  counters_.reset();
  quests_.reset();
  sigils_.reset();
  glows_.reset();
  dialogue_.reset();
  trade_.reset();
  arrows_.reset();
  weapons_.reset();
  summons_.reset();
  archery_.reset();
  books_.reset();
  knowledge_.reset();
  bursts_.reset();
  storage_.reset();
  music_.reset();
  fight_.reset();
  mines_.reset();
  bags_.reset();
  sounds_.reset();
  spells_.reset();
  magic_.reset();
  buddies_.reset();
  fires_.reset();
  weather_.reset();
  time_.reset();
  world_.reset();
}

}  // namespace test_server

// The test_server program: serves one script on loopback. It prints "listening on PORT" on
// standard output once it accepts connections, logs every frame to standard error (or the
// --log file) and exits with 0 when the script ran through, 1 when a step failed, 2 for bad
// arguments. With --serve, or without a script, it keeps serving until SIGINT or SIGTERM.
// With --demo-world it plays the demo world (demo_world.h) for every client that logs in;
// --demo-map names the map file whose ground its walks keep to.
// With --http FOLDER it is instead an update mirror: an HTTP server of that folder's files
// (http_server.h), optionally misbehaving as --http-reply names, until SIGINT or SIGTERM.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "test_server/demo_bags.h"
#include "test_server/demo_status.h"
#include "test_server/demo_summons.h"
#include "test_server/demo_buddies.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_knowledge.h"
#include "test_server/demo_pm.h"
#include "test_server/demo_archery.h"
#include "test_server/demo_arrows.h"
#include "test_server/demo_weapons.h"
#include "test_server/demo_fight.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_lake.h"
#include "test_server/demo_chimneys.h"
#include "test_server/demo_looks.h"
#include "test_server/demo_glows.h"
#include "test_server/demo_magic.h"
#include "test_server/demo_mines.h"
#include "test_server/demo_minimap.h"
#include "test_server/demo_spells.h"
#include "test_server/demo_particles.h"
#include "test_server/demo_sounds.h"
#include "test_server/demo_spell_rings.h"
#include "test_server/demo_sigils.h"
#include "test_server/demo_teleporters.h"
#include "test_server/demo_time.h"
#include "test_server/demo_shadows.h"
#include "test_server/demo_weather.h"
#include "test_server/demo_music.h"
#include "test_server/demo_dialogue.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_trade.h"
#include "test_server/demo_world.h"
#include "test_server/demo_books.h"
#include "test_server/demo_bursts.h"
#include "test_server/demo_achievements.h"
#include "test_server/demo_codes.h"
#include "test_server/demo_quests.h"
#include "test_server/demo_counters.h"
#include "test_server/demo_invasion.h"
#include "test_server/http_server.h"
#include "test_server/script.h"
#include "test_server/test_server.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;
void request_stop(int) { stop_requested = 1; }

int usage() {
  fprintf(stderr,
          "usage: test_server [--address A] [--port N] [--cert FILE --key FILE] [--tls-at-accept]\n"
          "                   [--log FILE] [--serve] [--demo-world [--demo-map MAP_FILE]] [SCRIPT]\n"
          "       test_server --http FOLDER [--address A] [--port N] [--log FILE]\n"
          "                   [--http-reply normal|not_found|wrong_body|truncated|split_header|chunked|silent|\n"
          "                                 endless_to_close|endless_chunked|huge_length|drip]\n");
  return 2;
}

// The mirror stand-in: serves the folder until a signal ends it.
int serve_http(const std::string& folder, const std::string& address, uint16_t port, FILE* log,
               const std::string& reply_word) {
  using Reply = test_server::HttpServer::Reply;
  const std::pair<const char*, Reply> words[] = {
      {"normal", Reply::normal},       {"not_found", Reply::not_found},       {"wrong_body", Reply::wrong_body},
      {"truncated", Reply::truncated}, {"split_header", Reply::split_header}, {"chunked", Reply::chunked},
      {"silent", Reply::silent},       {"endless_to_close", Reply::endless_to_close},
      {"endless_chunked", Reply::endless_chunked}, {"huge_length", Reply::huge_length}, {"drip", Reply::drip}};
  test_server::HttpServer::Options options;
  options.address = address;
  options.port = port;
  options.root = folder;
  options.log = log;
  test_server::HttpServer http(options);
  bool known = reply_word.empty();
  for (const auto& w : words)
    if (reply_word == w.first) {
      http.set_reply("", w.second);
      known = true;
    }
  if (!known) return usage();
  std::string error;
  if (!http.start(&error)) {
    fprintf(stderr, "test_server: %s\n", error.c_str());
    return 1;
  }
  printf("listening on %u\n", http.port());
  fflush(stdout);
  signal(SIGINT, request_stop);
  signal(SIGTERM, request_stop);
  while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  http.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  test_server::Server::Options options;
  std::string script, log_path;
  bool serve = false;
  bool demo_world = false;
  std::string demo_map;
  std::string http_folder, http_reply;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--address" && has_value) {
      options.address = argv[++i];
    } else if (a == "--port" && has_value) {
      options.port = static_cast<uint16_t>(strtoul(argv[++i], nullptr, 10));
    } else if (a == "--cert" && has_value) {
      options.certificate_file = argv[++i];
    } else if (a == "--key" && has_value) {
      options.key_file = argv[++i];
    } else if (a == "--log" && has_value) {
      log_path = argv[++i];
    } else if (a == "--tls-at-accept") {
      options.tls_at_accept = true;
    } else if (a == "--serve") {
      serve = true;
    } else if (a == "--demo-world") {
      demo_world = true;
    } else if (a == "--demo-map" && has_value) {
      demo_map = argv[++i];
    } else if (a == "--http" && has_value) {
      http_folder = argv[++i];
    } else if (a == "--http-reply" && has_value) {
      http_reply = argv[++i];
    } else if (a.rfind("--", 0) == 0 || !script.empty()) {
      return usage();
    } else {
      script = a;
    }
  }
  if (!log_path.empty()) {
    options.log = fopen(log_path.c_str(), "a");
    if (!options.log) {
      fprintf(stderr, "test_server: cannot open the log %s: %s\n", log_path.c_str(), strerror(errno));
      return 2;
    }
  }

  if (!http_folder.empty()) {
    const int result = serve_http(http_folder, options.address, options.port, options.log, http_reply);
    if (options.log && options.log != stderr) fclose(options.log);
    return result;
  }

  test_server::Server server(options);
  std::string error;
  if (!server.start(&error)) return 1;
  std::unique_ptr<test_server::DemoWorld> world;
  test_server::DemoWorld::Options world_options;
  world_options.notice_delay_ms = test_server::PLAYED_NOTICE_DELAY_MS;
  world_options.ground_map = demo_map;
  if (demo_world) world = std::make_unique<test_server::DemoWorld>(server, world_options);
  std::unique_ptr<test_server::DemoTime> time;
  if (world) time = std::make_unique<test_server::DemoTime>(*world, server);
  if (world) test_server::add_key_answers(*world, server);
  std::unique_ptr<test_server::DemoWeather> weather;
  if (world) weather = std::make_unique<test_server::DemoWeather>(*world, server);
  std::unique_ptr<test_server::DemoFires> fires;
  if (world) fires = std::make_unique<test_server::DemoFires>(*world, *time);
  std::unique_ptr<test_server::DemoBuddies> buddies;
  if (world) buddies = std::make_unique<test_server::DemoBuddies>(*world, server);
  if (world) test_server::add_lake_walk(*world);
  if (world) test_server::add_chimney_walk(*world);
  if (world) test_server::add_custom_looks_walk(*world, world_options.start_x, world_options.start_y);
  std::unique_ptr<test_server::DemoMagic> magic;
  if (world) magic = std::make_unique<test_server::DemoMagic>(*world, server);
  std::unique_ptr<test_server::DemoSpells> spells;
  if (world) spells = std::make_unique<test_server::DemoSpells>(*world, server);
  if (world) test_server::add_particle_demo(*world, world_options.start_x, world_options.start_y);
  if (world) test_server::add_teleporter_walk(*world, world_options.start_x, world_options.start_y);
  std::unique_ptr<test_server::DemoSounds> sounds;
  if (world) sounds = std::make_unique<test_server::DemoSounds>(*world);
  std::unique_ptr<test_server::DemoBags> bags;
  if (world) bags = std::make_unique<test_server::DemoBags>(*world, server);
  std::unique_ptr<test_server::DemoMines> mines;
  if (world) mines = std::make_unique<test_server::DemoMines>(*world, server);
  std::unique_ptr<test_server::DemoFight> fight;
  if (world) fight = std::make_unique<test_server::DemoFight>(*world, server, world_options.start_x, world_options.start_y);
  std::unique_ptr<test_server::DemoMusic> music;
  if (world) music = std::make_unique<test_server::DemoMusic>(*world);
  if (world) test_server::add_shadow_walk(*world, *time);
  std::unique_ptr<test_server::DemoStorage> storage;
  if (world)
    storage = std::make_unique<test_server::DemoStorage>(*world, server, world_options.start_x, world_options.start_y);
  std::unique_ptr<test_server::DemoBursts> bursts;
  if (world) bursts = std::make_unique<test_server::DemoBursts>(*world, server);
  std::unique_ptr<test_server::DemoKnowledge> knowledge;
  if (world) knowledge = std::make_unique<test_server::DemoKnowledge>(*world, server);
  // The letter, the guard's story and its parts.
  std::unique_ptr<test_server::DemoBooks> books;
  if (world) books = std::make_unique<test_server::DemoBooks>(*world, server);
  if (world) test_server::add_private_messages(*world, server);
  if (world) test_server::add_status_news(*world);
  std::unique_ptr<test_server::DemoArchery> archery;
  if (world) archery = std::make_unique<test_server::DemoArchery>(*world, server, world_options.start_x, world_options.start_y);
  if (world) test_server::add_spell_rings(*world);
  if (world) test_server::add_minimap_demo(*world, world_options.map);
  std::unique_ptr<test_server::DemoSummons> summons;
  if (world) summons = std::make_unique<test_server::DemoSummons>(*world, server);
  std::unique_ptr<test_server::DemoWeapons> weapons;
  if (world) weapons = std::make_unique<test_server::DemoWeapons>(*world, server);
  std::unique_ptr<test_server::DemoArrows> arrows;
  if (world) arrows = std::make_unique<test_server::DemoArrows>(*world, server);
  // Mira closes a confirmed trade after a moment, so that both green accepts show first.
  std::unique_ptr<test_server::DemoTrade> trade;
  if (world)
    trade = std::make_unique<test_server::DemoTrade>(*world, server, storage.get(), world_options.start_x,
                                                     world_options.start_y, 1500);
  // After the bank: the talking banker answers the touches that opened the storage at once.
  std::unique_ptr<test_server::DemoDialogue> dialogue;
  if (world)
    dialogue = std::make_unique<test_server::DemoDialogue>(*world, server, storage.get(), world_options.start_x,
                                                           world_options.start_y);
  if (world) test_server::add_achievements_demo(*world, server, world_options.start_x, world_options.start_y);
  std::unique_ptr<test_server::DemoGlows> glows;
  if (world) glows = std::make_unique<test_server::DemoGlows>(*world, server);
  // The map effect codes' garden on the demo map.
  if (world) test_server::add_codes_walk(*world);
  if (world) test_server::add_magic_window_demo(*world, server);
  // The elder by the well talks through the dialogue's touches and replies.
  std::unique_ptr<test_server::DemoQuests> quests;
  if (world)
    quests = std::make_unique<test_server::DemoQuests>(*world, server, *dialogue, world_options.start_x,
                                                       world_options.start_y);
  // The flower bush to harvest and the wolf to hunt, for the event counters.
  std::unique_ptr<test_server::DemoCounters> counters;
  if (world)
    counters = std::make_unique<test_server::DemoCounters>(*world, server, world->inventory(), world_options.start_x,
                                                           world_options.start_y);
  // Moderator text at log-in and the invasion window's commands on the demo map.
  std::unique_ptr<test_server::DemoInvasion> invasion;
  if (world) invasion = std::make_unique<test_server::DemoInvasion>(*world, server);
  printf("listening on %u\n", server.port());
  fflush(stdout);
  signal(SIGINT, request_stop);
  signal(SIGTERM, request_stop);

  int result = 0;
  if (!script.empty()) {
    if (test_server::run_script_file(server, script, &error)) {
      fprintf(stderr, "test_server: script done\n");
    } else {
      fprintf(stderr, "test_server: script failed: %s\n", error.c_str());
      result = 1;
    }
  }
  if (serve || script.empty())
    while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.stop();
  counters.reset();
  invasion.reset();
  arrows.reset();
  weapons.reset();
  summons.reset();
  quests.reset();
  dialogue.reset();
  trade.reset();
  glows.reset();
  bags.reset();
  storage.reset();
  bursts.reset();
  archery.reset();
  mines.reset();
  buddies.reset();
  spells.reset();
  magic.reset();
  fires.reset();
  time.reset();
  weather.reset();
  world.reset();
  if (options.log && options.log != stderr) fclose(options.log);
  return result;
}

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

#include "test_server/demo_played_world.h"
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
  test_server::DemoWorld::Options world_options;
  world_options.notice_delay_ms = test_server::PLAYED_NOTICE_DELAY_MS;
  world_options.ground_map = demo_map;
  std::unique_ptr<test_server::PlayedWorld> world;
  if (demo_world) world = std::make_unique<test_server::PlayedWorld>(server, world_options, options.log);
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
  world.reset();
  if (options.log && options.log != stderr) fclose(options.log);
  return result;
}

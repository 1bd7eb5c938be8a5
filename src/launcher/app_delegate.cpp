#include "launcher/app_delegate.h"

#include <stdio.h>

#include "platform/open_application.h"

namespace {
// The client's bundle sits in the same folder as the launcher's.
constexpr const char* client_bundle = "Orvane.app";
constexpr const char* client_executable = "orvane";
}  // namespace

void AppDelegate::mainserver() { start_client("main", "main"); }
void AppDelegate::pkserver() { start_client("pk", "PK"); }
void AppDelegate::testserver() { start_client("test", "test"); }

std::vector<std::string> AppDelegate::client_arguments(const char* word) const {
  // Full resolution means magnification off.
  return {"-AppleMagnifiedMode", highresolution ? "NO" : "YES", word};
}

void AppDelegate::start_client(const char* word, const char* server_name) {
  std::string path = platform_application_path(client_bundle, client_executable);
  std::string error;
  pid_t pid = platform_open_application(path, client_arguments(word), &error);
  if (pid < 0) {
    // A client that cannot start is said in the window, and the launcher stays so that the
    // player can read it, whatever keep-open says.
    status_text = "The game could not be started: " + error;
    status_error = true;
    fprintf(stderr, "Orvane_Launcher: %s\n", status_text.c_str());
    return;
  }
  clients.push_back(pid);
  status_text = std::string("Started the game for the ") + server_name + " server.";
  status_error = false;
  printf("Orvane_Launcher: started %s for the %s server (process %d)\n", path.c_str(), word, static_cast<int>(pid));
  fflush(stdout);
  if (!keepopen) terminate = true;
}

void AppDelegate::reap_clients() {
  std::erase_if(clients, [](pid_t pid) { return platform_application_ended(pid) == 1; });
}

// What the launcher does: it keeps the state of its two check boxes and, for each of its
// three server buttons, starts the game client beside it with the display-mode switch and
// the server's word, then quits unless asked to stay open. Main thread only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class AppDelegate {
 public:
  // Ticked: the launcher stays open after starting the client, so another can be started.
  bool keepopen = false;
  // Ticked: the client runs at the display's full resolution rather than magnified.
  bool highresolution = false;

  // The three server buttons.
  void mainserver();
  void pkserver();
  void testserver();

  // Closing the window quits the launcher.
  static constexpr bool applicationShouldTerminateAfterLastWindowClosed = true;

  // Set once a client was started with keep-open off: the launcher should quit now.
  bool terminate_requested() const { return terminate; }

  // The outcome of the last start, for the window to show; empty before the first.
  const std::string& status() const { return status_text; }
  bool status_is_error() const { return status_error; }

  // Collects the clients started from this launcher that have ended since.
  void reap_clients();

  // The client's command line after its program name, for server word `word`.
  std::vector<std::string> client_arguments(const char* word) const;

 private:
  // `server_name` is how the window names the server to the player.
  void start_client(const char* word, const char* server_name);

  bool terminate = false;
  std::string status_text;
  bool status_error = false;
  std::vector<pid_t> clients;  // started and not yet collected
};

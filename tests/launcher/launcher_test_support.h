// Helpers of the launcher's tests: a stand-in game client that records how it was started,
// and waiting on files and processes without sleeping.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace launcher_test {

// Writes an executable stand-in client at `path`. Each run leaves in `record_folder`, keyed
// by its process id, "<pid>.args" (its arguments after the program name, each ended by a NUL
// byte) and, before that, "<pid>.info" (its session id, what its standard input is, and
// whether descriptor 42 was open). "<pid>.args" appears whole, by a rename.
void write_stand_in_client(const std::string& path, const std::string& record_folder);

struct client_record {
  pid_t pid = 0;
  std::vector<std::string> arguments;
  std::string info;
};
// The records of every finished start, in process-id order.
std::vector<client_record> read_client_records(const std::string& record_folder);

// Waits until `ready()` holds, checking again whenever a file in `folder` changes; false
// when `seconds` pass first.
bool wait_for_files(const std::string& folder, const std::function<bool()>& ready, int seconds = 30);

// Waits for process `pid` (our child) to end, leaving it to be collected; false when it still
// runs after `seconds`.
bool wait_for_end(pid_t pid, int seconds = 30);

// Waits for process `pid` (our child) to end and collects it: its exit status, or -1 when it
// was still running after `seconds` (it is left running), or -2 when it ended by a signal.
int wait_for_exit(pid_t pid, int seconds = 30);

// Asks window `window` on X display `display` (such as ":400") to close, as a window manager
// does when its close button is pressed. False when the display cannot be reached.
bool ask_window_to_close(const std::string& display, unsigned long window);

}  // namespace launcher_test

// Starting another application of the product as a new, independent process: the stand-in
// for the system's "open" service, which the launcher uses to start the game client.
// Applications live in bundles ("Name.app/Contents/MacOS/name") side by side in one folder.
// Main thread only; nothing here keeps state.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The folder that holds the running program's bundle, or the program's own folder when it
// does not run from a bundle. Empty when the program file cannot be found.
std::string platform_bundle_folder();

// The program file of the application bundle `bundle_name` (such as "Orvane.app") whose
// executable is `executable_name`, in the same folder as the running program's bundle.
std::string platform_application_path(const char* bundle_name, const char* executable_name);

// Starts `executable` (a path, or a program name looked up in PATH) as a new process in a
// session of its own, with `arguments` following the program name on its command line. No
// shell is involved: every argument reaches the program as one argument, whatever characters
// it holds. The new process reads nothing from our standard input and inherits no descriptor
// beyond standard output and error.
// Returns the new process id once the program runs, or -1 with a readable reason in `error`
// when it cannot be run (missing, not executable, not a program).
pid_t platform_open_application(const std::string& executable, const std::vector<std::string>& arguments,
                                std::string* error);

// Collects a started application that has ended, without waiting: 1 when it has ended (or is
// not ours), 0 while it still runs.
int platform_application_ended(pid_t pid);

// Helpers shared by the test programs: a scratch folder per test, file reading and writing,
// and running the real client program.
#pragma once

#include <string>
#include <vector>

namespace orvane_test {

// The home folder that test_main made for this test program (HOME points at it).
const std::string& test_home();

// A new empty folder under the test program's scratch area.
std::string make_scratch_dir(const std::string& name);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
std::vector<std::string> split_lines(const std::string& text);
std::vector<std::string> list_dir(const std::string& path);

// The main thread's log file of the current server profile, after start_logging("log").
std::string main_log_text();

}  // namespace orvane_test

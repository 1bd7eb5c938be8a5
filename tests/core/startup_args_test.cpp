/*
 * Checks how command-line arguments become a log level, a trailing word and joined option lines.
 * Two of the functions under test take the arguments as parameters; the others read what
 * set_program_arguments stored, so that call has to come first. The log level is shared by the
 * whole process and outlives a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup.h"
#include "engine/logging.h"

// Names match exactly, including case; an unknown or empty level, or an ordinary word, gives -1.
TEST(StartupArguments, LogLevelArgumentTable) {
  struct Case {
    const char* argument;
    int level;
  } cases[] = {
      {"--log_level=error", 0},   {"-ll=e", 0},  {"--log_level=warning", 1},       {"-ll=w", 1},
      {"--log_level=info", 2},    {"-ll=i", 2},  {"--log_level=debug", 3},         {"-ll=d", 3},
      {"--log_level=debug_verbose", 4}, {"-ll=dv", 4}, {"--debug", 4},           {"--log_level=loud", -1},
      {"-ll=x", -1},              {"-ll=", -1},  {"--log_level=Error", -1},        {"main", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(log_level_from_argument(c.argument), c.level) << c.argument;
}

TEST(StartupArguments, LastLevelArgumentWins) {
  std::vector<std::string> args = {"orvane", "-ll=d", "--video_mode=3", "--log_level=error", "main"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not be changed or resized while argv is
  // in use.
  for (auto& a : args) argv.push_back(a.data());
  set_program_arguments(static_cast<int>(argv.size()), argv.data());
  read_log_level_arguments();
  EXPECT_EQ(current_log_level(), 0);
  EXPECT_STREQ(last_command_line_argument(), "main");
  // Leaves level 2 (info) behind, so that later tests do not run at the error level set here.
  change_log_level(2);
}

TEST(StartupArguments, LastArgumentNeedsAtLeastTwo) {
  std::vector<std::string> args = {"orvane"};
  std::vector<char*> argv = {args[0].data()};
  set_program_arguments(1, argv.data());
  // The program's own name does not count as a last argument.
  EXPECT_STREQ(last_command_line_argument(), "");
}

TEST(StartupArguments, SingleDashArgumentRules) {
  std::vector<std::string> args = {"orvane", "-lfps", "30", "-a", "-b", "-c=1", "x", "-last"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  struct Case {
    int index;
    const char* line;
  } cases[] = {
      {1, "-lfps 30"},  // the value follows as the next argument
      {3, "-a"},        // the next argument begins with a dash: alone
      {4, "-b"},
      {5, "-c=1"},      // holds "=": alone, and "x" stays an argument of its own
      {7, "-last"},     // last argument: alone
  };
  for (const auto& c : cases) {
    char line[200];
    short_option_line(argc, argv.data(), c.index, line, sizeof(line));
    EXPECT_STREQ(line, c.line) << c.index;
  }
}

TEST(StartupArguments, JoinedShortOptionIsCutAt199Characters) {
  std::string value(300, 'v');
  std::vector<std::string> args = {"orvane", "-name", value};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  char line[200];
  short_option_line(3, argv.data(), 1, line, sizeof(line));
  // "-name " takes 6 characters, so 193 of the 300 v's fit; the closing zero fills the 200th byte.
  EXPECT_EQ(std::string(line), ("-name " + value).substr(0, 199));
}

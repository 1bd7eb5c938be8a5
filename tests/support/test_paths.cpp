// Where the build put what the tests use. The build folder's absolute paths are compiled into
// this one small file only, so every other test source compiles to the same object in any
// clone and the compiler cache can share it.
#include "support/test_support.h"

namespace orvane_test {

const std::string& bundle_dir() {
  static const std::string dir = ORVANE_TEST_BUNDLE;
  return dir;
}

std::string bundle_data_dir() { return bundle_dir() + "/Contents/Resources/data/"; }

const std::string& tools_dir() {
  static const std::string dir = ORVANE_TEST_TOOLS;
  return dir;
}

const std::string& launcher_program() {
  static const std::string program = ORVANE_TEST_LAUNCHER;
  return program;
}

const std::string& scripts_dir() {
  static const std::string dir = ORVANE_TEST_SCRIPTS;
  return dir;
}

}  // namespace orvane_test

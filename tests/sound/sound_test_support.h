// Shared by the sound tests: a view of the main thread's log, a fixture that gives every test
// a fresh engine (lock, English texts, the window marked ready, every switch off, no injected
// failures) and takes it down again, and the demo data folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "al_faults.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "io/ovfilewrapper.h"
#include "sound/sound.h"
#include "support/test_support.h"
#include "xml/xmlhelper.h"

namespace sound_test {

using orvane_test::LogWatch;

// Writes an Ogg Vorbis sine tone with sox (a real encoder): seconds long, of that many
// channels and frequency; false when sox failed.
inline bool make_tone(const std::string& path, double seconds, int channels = 1, int frequency = 440) {
  const std::string command = "sox -q -n -r 44100 -c " + std::to_string(channels) + " '" + path + "' synth " +
                              std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol 0.5 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// The generated demo data folder of the build.
inline std::string demo_data_dir() { return orvane_test::bundle_dir() + "/Contents/Resources/data"; }

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    log_ = std::make_unique<LogWatch>();
    al_faults::reset();
    saved_inputs_ = sound_thread_world;
    disable_sound = 0;
    enable_sound = 0;
    enable_music = 0;
    sound_device[0] = '\0';
    view_ready = 1;
    alloc_sound_data();
  }
  void TearDown() override {
    destroy_sound();
    final_sound_exit();
    sound_thread_world = saved_inputs_;
    sound_thread_stop_timeout_ms = 5000;
    al_faults::reset();
    enable_sound = 0;
    enable_music = 0;
    disable_sound = 0;
    view_ready = 0;
    clear_zip_archives();
  }
  const LogWatch& log() const { return *log_; }

 private:
  std::unique_ptr<LogWatch> log_;
  sound_thread_inputs saved_inputs_{};
};

// Runs the test body with the current folder set to dir, and back.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) {
    char here[4096];
    if (getcwd(here, sizeof(here))) previous_ = here;
    if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
  }
  ~InFolder() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous_;
  }

 private:
  std::string previous_;
};

}  // namespace sound_test

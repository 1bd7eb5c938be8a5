// The real client in the demo world with OpenAL Soft's wave back end, which writes everything
// it plays into a file: standing still it is silent, walking its footsteps sound, and a
// server sound is heard only where you are near it. You start on the meadows far from the
// square's fires, whose crackle would sound all the time. The wind of the meadows and the
// server's music are heard in a test of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_music.h"
#include "test_server/demo_sounds.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int START_X = 300, START_Y = 60;  // cells, on the meadows
constexpr uint8_t PLAY_SOUND = 14;
constexpr int16_t TELEPORT_IN = 1;  // server sound 1: 0.6 s, heard within 40 cells

bool slate(int r, int g, int b) { return b > r && r + g + b < 300 && r + g + b > 60; }

uint32_t le32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// The RMS of each 50 ms of the first channel of a 16-bit stereo 44.1 kHz wave file, read to
// the end of the file whatever its header says.
std::vector<double> rms_50ms(const std::string& file) {
  std::vector<double> out;
  size_t data = file.find("data");
  if (file.size() < 44 || data == std::string::npos) return out;
  data += 8;
  constexpr size_t FRAMES = 2205, FRAME_BYTES = 4;
  for (size_t at = data; at + FRAMES * FRAME_BYTES <= file.size(); at += FRAMES * FRAME_BYTES) {
    double sum = 0.0;
    for (size_t f = 0; f < FRAMES; ++f) {
      const auto v = static_cast<int16_t>(le32(file, at + f * FRAME_BYTES) & 0xFFFF);
      sum += static_cast<double>(v) * v;
    }
    out.push_back(std::sqrt(sum / FRAMES));
  }
  return out;
}

class SoundProgram : public DemoClientProgram {
 protected:
  SoundProgram() : DemoClientProgram(600) {}

  // options: further command-line options ("--name=value") before the server profile word.
  void start_client_with_wave(uint16_t port, const std::vector<std::string>& options = {}) {
    write_file(dir + "/alsoft.conf", "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                                     "[wave]\nfile = " + dir + "/out.wav\n");
    write_file(dir + "/Orvane.app/Contents/Resources/data/servers.lst",
               "demo demo 127.0.0.1 " + std::to_string(port) + " plain The demo world\n");
    std::vector<std::string> settings = game_client_settings(dir);
    settings.push_back("ALSOFT_DRIVERS=wave");
    settings.push_back("ALSOFT_CONF=" + dir + "/alsoft.conf");
    // Without the demo options' shadows, whose cost on the software renderer would slow the walk.
    std::vector<std::string> args = {dir + "/Orvane.app/Contents/MacOS/orvane", "--video_mode=4", "--shadows_on=0"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("demo");
    start_program(args, settings, "^Orvane$");
  }
  // Types a line into the game window and sends it.
  void say(const std::string& line) {
    move_to(WIDTH / 2, HEIGHT / 2);
    type("'" + line + "'");
    key("Return");
  }
  // Waits up to 10 s for the text in the chat log, which keeps the console's lines; true when
  // it came.
  bool chat_log_has(const std::string& text) {
    const std::string log = dir + "/home/.local/share/Orvane/demo/chat_log.txt";
    for (int tries = 0; tries < 100; ++tries) {
      if (read_file(log).find(text) != std::string::npos) return true;
      wait_ms(100);
    }
    return false;
  }
  // Waits the given time while the client runs.
  static void wait_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

TEST_F(SoundProgram, FootstepsWhileYouWalkAndAServerSoundOnlyNearYou) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.start_x = START_X;
  options.start_y = START_Y;
  test_server::DemoWorld world(server, options);
  // The meadows' wind (the demo's general background) would sound all the time: this test
  // listens to the steps and the server's sounds alone, so its copy of the data has no wind,
  // and no music plays.
  const std::string config = dir + "/Orvane.app/Contents/Resources/data/sound/sound_config.xml";
  std::string sounds = read_file(config);
  const std::string wind_default =
      "<background><map_type>0</map_type><time_of_day_flags>ffff</time_of_day_flags><sound>Wind</sound></background>";
  const size_t wind_at = sounds.find(wind_default);
  ASSERT_NE(wind_at, std::string::npos);
  write_file(config, sounds.erase(wind_at, wind_default.size()));
  start_client_with_wave(server.port(), {"--music_gain=0"});
  ASSERT_TRUE(log_in(server, "Listener"));
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  capture_when([&](const screenshot& s) { return s.count(view_w + 4, 100, 56, HEIGHT - 160, slate) > 56 * 300; });

  // Standing, then a walk of a few cells, then standing again; then the server plays a sound
  // 60 cells away and, after it had time to expire, one at your cell.
  wait_ms(2000);
  click_at(view_w / 2 + 120, view_h / 2 - 80);
  auto walk = server.wait_for(1, 10000);
  ASSERT_TRUE(walk) << "no WALK_TO_TILE";
  // The walk is timed from the server's side: a slow client can take seconds from the click
  // to sending it, which its footsteps do not last.
  const auto walk_start = clock_type::now();
  const int wx = walk->payload[0] | walk->payload[1] << 8;
  const int wy = walk->payload[2] | walk->payload[3] << 8;
  int ax = -1, ay = -1;
  for (auto deadline = clock_type::now() + std::chrono::seconds(20); clock_type::now() < deadline;) {
    world.your_cell(&ax, &ay);
    if (ax == wx && ay == wy) break;
    wait_ms(50);
  }
  ASSERT_EQ(ax, wx);
  ASSERT_EQ(ay, wy);
  const long walk_ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - walk_start).count();
  wait_ms(2000);
  server.send(PLAY_SOUND, test_server::play_sound_payload(TELEPORT_IN, static_cast<int16_t>(ax + 60),
                                                          static_cast<int16_t>(ay)));
  wait_ms(2000);
  server.send(PLAY_SOUND, test_server::play_sound_payload(TELEPORT_IN, static_cast<int16_t>(ax), static_cast<int16_t>(ay)));
  wait_ms(1500);
  EXPECT_EQ(end_program(), 0);

  // What the device wrote, in 50 ms steps: loud stretches, split by a quarter second of quiet
  // (footsteps fall every 250 ms, so their loop shows as one stretch).
  const std::vector<double> rms = rms_50ms(read_file(dir + "/out.wav"));
  ASSERT_GT(rms.size(), 100u) << "the wave file is too short";
  constexpr double LOUD = 200.0;
  struct run {
    size_t first, last;
  };
  std::vector<run> runs;
  for (size_t w = 0; w < rms.size(); ++w) {
    if (rms[w] <= LOUD) continue;
    if (!runs.empty() && w - runs.back().last <= 5)
      runs.back().last = w;
    else
      runs.push_back({w, w});
  }
  // The connection and the log-in window sound before the game: the last two stretches are
  // the walk and the near server sound.
  ASSERT_GE(runs.size(), 2u) << "footsteps while walking, then the near server sound";
  const run steps = runs[runs.size() - 2];
  const run near = runs.back();
  if (runs.size() > 2)
    EXPECT_GT(static_cast<long>(steps.first - runs[runs.size() - 3].last) * 50, 1500) << "silent while you stand";
  const long steps_ms = static_cast<long>(steps.last - steps.first + 1) * 50;
  // As long as the walk; on a busy machine the client's walk may trail the server's cells by
  // a second.
  EXPECT_GE(steps_ms, walk_ms - 600) << "the footsteps last as long as the walk";
  EXPECT_LE(steps_ms, walk_ms + 1200) << "the footsteps end with the walk";
  const long gap_ms = static_cast<long>(near.first - steps.last) * 50;
  // About four seconds, less what a busy machine lets the last steps trail the server's cell;
  // had the far sound played, this gap would be its end to the near one, under a second and
  // a half.
  EXPECT_GT(gap_ms, 2000) << "silent standing and while the far sound waited";
  const long sound_ms = static_cast<long>(near.last - near.first + 1) * 50;
  EXPECT_NEAR(sound_ms, 600, 200) << "the teleport sound near you, for its length";
}

// On the meadows no track of the map's list fits, but the wind blows: the device is never
// quiet after the log-in. "#demo music" brings the server's list, whose loop plays over the
// wind, and "#current_song" names what plays.
TEST_F(SoundProgram, AmbienceAfterLogInAndTheServersMusicOverIt) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.start_x = START_X;
  options.start_y = START_Y;
  test_server::DemoWorld world(server, options);
  test_server::DemoMusic music(world);
  start_client_with_wave(server.port());
  ASSERT_TRUE(log_in(server, "Listener"));
  const int view_w = WIDTH - 64;
  capture_when([&](const screenshot& s) { return s.count(view_w + 4, 100, 56, HEIGHT - 160, slate) > 56 * 300; });

  wait_ms(4000);
  say("#current_song");
  EXPECT_TRUE(chat_log_has("No song is currently playing")) << "no track of the map fits the meadows";
  const auto asked = clock_type::now();
  say("#demo music");
  wait_ms(5000);  // the list's track starts at the sound thread's next pass and fades in over 3 s
  say("#current_song");
  EXPECT_TRUE(chat_log_has("Currently playing: \"demo_loop.ogg\"")) << "the server's list plays";
  const auto music_full = clock_type::now();
  wait_ms(3000);
  const auto ended = clock_type::now();
  EXPECT_EQ(end_program(), 0);

  // The file ends as the program ends: the seconds before the music and after its fade-in,
  // counted back from the end.
  const std::vector<double> rms = rms_50ms(read_file(dir + "/out.wav"));
  auto windows_before_end = [&](clock_type::time_point t) {
    return static_cast<size_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - t).count() / 50);
  };
  const size_t music_from = rms.size() - std::min(rms.size(), windows_before_end(music_full));
  const size_t asked_at = rms.size() - std::min(rms.size(), windows_before_end(asked));
  ASSERT_GT(asked_at, 60u) << "the wave file is too short";
  auto median = [&](size_t first, size_t last) {
    std::vector<double> part(rms.begin() + static_cast<long>(first), rms.begin() + static_cast<long>(last));
    std::sort(part.begin(), part.end());
    return part[part.size() / 2];
  };
  constexpr double AUDIBLE = 30.0;
  size_t quiet = 0;
  for (size_t w = asked_at - 60; w < asked_at; ++w) quiet += rms[w] <= AUDIBLE;
  // Without ambience all 60 would be quiet; a busy machine may starve the stream now and then.
  EXPECT_LE(quiet, 40u) << "the wind blows on the meadows before any music";
  const double wind = median(asked_at - 60, asked_at);
  const double with_music = median(music_from, rms.size() - 10);
  EXPECT_GT(with_music, wind * 1.3) << "the server's music sounds over the wind";
}

}  // namespace

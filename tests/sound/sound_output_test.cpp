// OpenAL Soft read its configuration once per process, so these tests run a copy of this test
// program with their own OpenAL configuration: one that grants fewer sources, and the wave
// back end that writes everything played into a file, where the played sound must show: sound
// objects, and music streamed through its fades.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "net/dispatcher.h"
#include "sound_test_support.h"
#include "world/tile_map.h"

extern char** environ;

using namespace sound_test;

namespace {

constexpr const char* CHILD_OUT = "ORVANE_SOUND_CHILD_OUT";
constexpr const char* PLAYED_FILE = "sound/connected.ogg";

// How long a child may take: the music child plays 24 s in real time, slower under
// ThreadSanitizer on a busy machine. One that takes longer is stopped and counts as failed.
constexpr int CHILD_LIMIT_S = 300;

// Runs the test program with only the named test, the OpenAL variables replaced by extra.
// Answers the child's exit status, or -1 when it could not start, died of a signal or was
// stopped at the limit (said on stderr).
int run_child(const std::string& test, const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "ALSOFT_", 7) != 0 && strncmp(*e, CHILD_OUT, strlen(CHILD_OUT)) != 0) env.push_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  char program[] = "/proc/self/exe";
  char* argv[] = {program, filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(CHILD_LIMIT_S);
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > limit) {
      fprintf(stderr, "%s ran past %d s and was stopped\n", test.c_str(), CHILD_LIMIT_S);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(20000);
  }
}

// Where a child writes what it found; null outside a child run.
const char* child_out() { return getenv(CHILD_OUT); }

std::vector<int16_t> decode_mono(const std::string& path) {
  std::vector<int16_t> pcm;
  OggVorbis_File decoder;
  if (ov_fopen(path.c_str(), &decoder) != 0) return pcm;
  char buffer[4096];
  int section = 0;
  for (long got; (got = ov_read(&decoder, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0;) {
    const auto* samples = reinterpret_cast<const int16_t*>(buffer);
    pcm.insert(pcm.end(), samples, samples + got / 2);
  }
  ov_clear(&decoder);
  return pcm;
}

uint32_t le32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// The first channel of a 16-bit wave file; empty when the file is not one.
std::vector<int16_t> wave_first_channel(const std::string& file) {
  std::vector<int16_t> out;
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0) return out;
  int channels = 0;
  int bits = 0;
  for (size_t at = 12; at + 8 <= file.size();) {
    std::string id = file.substr(at, 4);
    size_t size = le32(file, at + 4);
    size_t body = at + 8;
    if (id == "fmt " && body + 16 <= file.size()) {
      channels = le16(file, body + 2);
      bits = le16(file, body + 14);
    } else if (id == "data" && channels > 0 && bits == 16) {
      size_t end = std::min(file.size(), body + size);
      for (size_t p = body; p + 2 * channels <= end; p += 2 * channels)
        out.push_back(static_cast<int16_t>(le16(file, p)));
    }
    at = body + size + (size & 1);
  }
  return out;
}

struct loud_region {
  size_t first = 0, last = 0;
  int crossings = 0;
};

// The stretch from the first to the last sample above 5% of the peak, and how often the
// signal changes sign inside it.
loud_region find_loud_region(const std::vector<int16_t>& pcm) {
  loud_region r;
  int peak = 0;
  for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
  int threshold = peak / 20;
  bool found = false;
  for (size_t i = 0; i < pcm.size(); ++i)
    if (std::abs(static_cast<int>(pcm[i])) > threshold) {
      if (!found) r.first = i;
      found = true;
      r.last = i;
    }
  for (size_t i = r.first + 1; found && i <= r.last; ++i) r.crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
  return r;
}

class SoundChild : public SoundFixture {
 protected:
  void SetUp() override {
    if (!child_out()) GTEST_SKIP() << "runs only inside the output tests";
    SoundFixture::SetUp();
  }
  void TearDown() override {
    if (child_out()) SoundFixture::TearDown();
  }
};

}  // namespace

TEST_F(SoundChild, ReportSources) {
  enable_sound = 1;
  init_sound();
  ASSERT_TRUE(sound_inited);
  orvane_test::write_file(child_out(), std::to_string(max_sources) + " " + std::to_string(max_streams));
}

TEST_F(SoundChild, PlaySound) {
  InFolder here(demo_data_dir());
  enable_sound = 1;
  init_sound();
  ASSERT_TRUE(sound_inited);
  OggVorbis_File decoder;
  ASSERT_EQ(open_ogg_input(PLAYED_FILE, &decoder), 1);
  std::vector<char> pcm;
  char piece[4096];
  int section = 0;
  for (long got; (got = ov_read(&decoder, piece, sizeof(piece), 0, 2, 1, &section)) > 0;)
    pcm.insert(pcm.end(), piece, piece + got);
  vorbis_info* info = ov_info(&decoder, -1);
  ALenum format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  ALsizei rate = static_cast<ALsizei>(info->rate);
  ov_clear(&decoder);

  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, format, pcm.data(), static_cast<ALsizei>(pcm.size()), rate);
  LOCK_SOUND_LIST();
  sound_source* entry = claim_sound_source(1);
  ASSERT_NE(entry, nullptr);
  entry->object = 0;
  entry->stage = SOURCE_STAGE_MAIN;
  entry->cookie = take_sound_cookie();
  ALuint source = entry->name;
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcePlay(source);
  UNLOCK_SOUND_LIST();

  // The wave back end plays in real time: wait for the source to finish.
  ALint state = AL_PLAYING;
  for (Uint64 deadline = SDL_GetTicks64() + 10000; state == AL_PLAYING && SDL_GetTicks64() < deadline;) {
    SDL_Delay(5);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
  }
  ASSERT_EQ(state, AL_STOPPED);
  LOCK_SOUND_LIST();
  release_sound_source(entry, -1);
  UNLOCK_SOUND_LIST();
  alDeleteBuffers(1, &buffer);
  destroy_sound();  // closing the device completes the wave file
  orvane_test::write_file(child_out(), "played");
}

// The demo's "Button Click" played at you, then its big fire far from you and then near: what
// the device wrote is judged by the parent from the times written here (ms after the device
// opened): click, fire started far, you came near, fire stopped.
TEST_F(SoundChild, PlayClickThenAFireFarAndNear) {
  InFolder here(demo_data_dir());
  const int saved_minute = game_minute;
  game_minute = 60;
  enable_sound = 1;
  init_sound();
  ASSERT_TRUE(sound_inited);
  const Uint64 opened = SDL_GetTicks64();
  auto pump = [](int ms) {
    for (Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(ms); SDL_GetTicks64() < until;) {
      update_sound(20);
      SDL_Delay(20);
    }
  };
  auto now = [&] { return std::to_string(SDL_GetTicks64() - opened); };
  actor_record* you = create_bare_actor_record(1, 0, 0.0, 0.0, 0.0, 0.0f, 1.0f);
  your_actor_id = 1;
  add_actor_to_registry(you, nullptr);
  refresh_your_actor();
  pump(300);
  std::string times = now();
  play_sound_object(find_sound_type_by_name("Button Click"), 0, 0, 1);
  pump(400);
  times += " " + now();
  const sound_cookie fire = play_sound_at(find_sound_type_by_name("FireBig"), 100, 100);
  ASSERT_NE(fire, 0u);
  pump(400);
  times += " " + now();
  actor_registry_token token = acquire_actor_registry();
  you->x = 50.0;
  you->y = 50.0;
  release_actor_registry(token);
  pump(500);
  times += " " + now();
  stop_sound(fire);
  pump(200);
  destroy_sound();  // closing the device completes the wave file
  destroy_all_actors();
  your_actor_id = -1;
  game_minute = saved_minute;
  orvane_test::write_file(child_out(), times);
}

TEST(SoundOutput, AConfigurationWithFewerSourcesLowersTheLimits) {
  std::string dir = orvane_test::make_scratch_dir("sources");
  orvane_test::write_file(dir + "/alsoft.conf", "[general]\nsources = 10\n");
  ASSERT_EQ(run_child("SoundChild.ReportSources", {"ALSOFT_DRIVERS=null", "ALSOFT_CONF=" + dir + "/alsoft.conf",
                                                   std::string(CHILD_OUT) + "=" + dir + "/out"}),
            0);
  EXPECT_EQ(orvane_test::read_file(dir + "/out"), "10 4");
}

TEST(SoundOutput, APlayedSoundIsInTheWrittenWaveFile) {
  std::string dir = orvane_test::make_scratch_dir("wave");
  orvane_test::write_file(dir + "/alsoft.conf",
                          "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                          "[wave]\nfile = " + dir + "/out.wav\n");
  ASSERT_EQ(run_child("SoundChild.PlaySound", {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir + "/alsoft.conf",
                                               std::string(CHILD_OUT) + "=" + dir + "/out"}),
            0);
  ASSERT_EQ(orvane_test::read_file(dir + "/out"), "played");

  std::vector<int16_t> written = wave_first_channel(orvane_test::read_file(dir + "/out.wav"));
  std::vector<int16_t> original = decode_mono(demo_data_dir() + "/" + PLAYED_FILE);
  ASSERT_FALSE(original.empty());
  ASSERT_GT(written.size(), original.size());
  loud_region heard = find_loud_region(written);
  loud_region made = find_loud_region(original);
  ASSERT_GT(heard.last, heard.first) << "the wave file is silent";
  EXPECT_GT(heard.first, 0u) << "the device was quiet before the sound started";
  // The same sound: as long (within 10 ms) and of the same pitch (within 5%).
  long heard_length = static_cast<long>(heard.last - heard.first);
  long made_length = static_cast<long>(made.last - made.first);
  EXPECT_NEAR(heard_length, made_length, 441);
  EXPECT_NEAR(heard.crossings, made.crossings, made.crossings / 20);
}

namespace {

// The root mean square of each 10 ms window of a 44.1 kHz channel.
std::vector<double> rms_windows(const std::vector<int16_t>& pcm) {
  constexpr size_t WINDOW = 441;
  std::vector<double> out;
  for (size_t at = 0; at + WINDOW <= pcm.size(); at += WINDOW) {
    double sum = 0.0;
    for (size_t i = at; i < at + WINDOW; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
    out.push_back(std::sqrt(sum / WINDOW));
  }
  return out;
}

struct loud_run {
  long first, last;  // windows
};

// The stretches of windows above the loudness; gaps of up to three quiet windows (a fire's
// crackle between its pops) do not split a stretch.
std::vector<loud_run> loud_runs(const std::vector<double>& rms, double loud) {
  std::vector<loud_run> runs;
  for (long w = 0; w < static_cast<long>(rms.size()); ++w) {
    if (rms[static_cast<size_t>(w)] <= loud) continue;
    if (!runs.empty() && w - runs.back().last <= 4)
      runs.back().last = w;
    else
      runs.push_back({w, w});
  }
  return runs;
}

}  // namespace

TEST(SoundOutput, AClickSoundsForItsLengthAndAFarFireOnlyOnceYouComeNear) {
  std::string dir = orvane_test::make_scratch_dir("wave_objects");
  orvane_test::write_file(dir + "/alsoft.conf",
                          "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                          "[wave]\nfile = " + dir + "/out.wav\n");
  ASSERT_EQ(run_child("SoundChild.PlayClickThenAFireFarAndNear",
                      {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir + "/alsoft.conf",
                       std::string(CHILD_OUT) + "=" + dir + "/out"}),
            0);
  long click = 0, far = 0, near = 0, stopped = 0;
  ASSERT_EQ(sscanf(orvane_test::read_file(dir + "/out").c_str(), "%ld %ld %ld %ld", &click, &far, &near, &stopped), 4);
  const std::vector<double> rms = rms_windows(wave_first_channel(orvane_test::read_file(dir + "/out.wav")));
  ASSERT_GT(static_cast<long>(rms.size()) * 10, stopped);
  constexpr double LOUD = 300.0;  // of 32767; the silence of the device is 0
  // The device mixes in periods of its own and may run a little behind the clock: the file is
  // judged by the order and the lengths of what sounds, not by exact moments.
  const std::vector<loud_run> runs = loud_runs(rms, LOUD);
  ASSERT_EQ(runs.size(), 2u) << "the click, then the fire once you came near";
  EXPECT_GT(runs[0].first, 10) << "silence before the click";
  const long click_windows = runs[0].last - runs[0].first + 1;
  EXPECT_GE(click_windows, 2) << "the click sounds";
  EXPECT_LE(click_windows, 8) << "for its 40 ms, not longer";
  // Had the far fire sounded, the second stretch would begin by `far`; it begins by `near`.
  // The midway mark leaves the device 200 ms of lag either way.
  EXPECT_GE((runs[1].first - runs[0].last) * 10, (far + near) / 2 - click) << "the fire out of range is silent";
  EXPECT_NEAR((runs[1].last - runs[1].first + 1) * 10, stopped - near, 150) << "near, it crackles until stopped";
}

namespace {

void idle_pass(int, int, int, int*) {}

// Where the music child's tracks are: A (440 Hz) on the square of its map list, B (880 Hz)
// east of it, and the server's list 2 holding C (660 Hz), a track of 1.2 s.
constexpr int PITCH_A = 440, PITCH_B = 880, PITCH_C = 660;

}  // namespace

// Music on the wave device, the stream pass run every 300 ms by the test: the map's track
// where you stand, then the next entry where you go, then the server's list, then the map's
// list again once the server's ends. Writes the moments of the moves (ms after the device
// opened) and whether the music kept its slot.
TEST_F(SoundChild, StreamMusicThroughItsFades) {
  const std::string data = orvane_test::make_scratch_dir("stream_child");
  ASSERT_EQ(mkdir((data + "/music").c_str(), 0755), 0);
  ASSERT_TRUE(make_tone(data + "/music/a.ogg", 8.0, 1, PITCH_A));
  ASSERT_TRUE(make_tone(data + "/music/b.ogg", 8.0, 2, PITCH_B));
  ASSERT_TRUE(make_tone(data + "/music/c.ogg", 1.2, 1, PITCH_C));
  orvane_test::write_file(data + "/music/streams.pll", "100 100 300 300 2 a.ogg\n300 100 500 300 2 b.ogg\n");
  orvane_test::write_file(data + "/music/2.pll", "c.ogg\n");
  InFolder here(data);
  sound_thread_world.stream_pass = idle_pass;
  strcpy(current_map_file_name, "./maps/streams.ovm");
  enable_music = 1;
  init_sound();
  ASSERT_TRUE(sound_inited);
  read_map_music_list();
  const Uint64 opened = SDL_GetTicks64();
  int sleep_ms = 300;
  auto pump = [&](int ms, int x, int y) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      run_stream_pass(x, y, 1, &sleep_ms);
      SDL_Delay(static_cast<Uint32>(sleep_ms));
    }
  };
  auto now = [&] { return std::to_string(SDL_GetTicks64() - opened); };
  pump(5000, 200, 200);
  const sound_stream* slot = music_stream;
  std::string times = now();
  pump(8000, 400, 200);
  const bool same_slot = slot && music_stream == slot;
  times += " " + now();
  read_server_music_list(2);
  pump(4000, 400, 200);
  times += " " + now();
  stop_all_sounds();  // as a map change does: the music fades, and the server's list ends with it
  pump(7000, 400, 200);
  times += " " + now();
  destroy_sound();  // closing the device completes the wave file
  current_map_file_name[0] = '\0';
  orvane_test::write_file(child_out(), times + (same_slot ? " same" : " other"));
}

namespace {

struct music_window {
  double level;  // RMS
  int pitch;     // PITCH_A, PITCH_B or PITCH_C by its zero crossings; 0 when quiet or unclear
};

// The 50 ms windows of a 44.1 kHz channel: loudness and which of the three tones sounds.
std::vector<music_window> music_windows(const std::vector<int16_t>& pcm, double quiet) {
  constexpr size_t WINDOW = 2205;
  std::vector<music_window> out;
  for (size_t at = 0; at + WINDOW <= pcm.size(); at += WINDOW) {
    double sum = 0.0;
    int crossings = 0;
    for (size_t i = at; i < at + WINDOW; ++i) {
      sum += static_cast<double>(pcm[i]) * pcm[i];
      if (i > at) crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
    }
    const double level = std::sqrt(sum / WINDOW);
    int pitch = 0;
    if (level > quiet) {
      // A sine of f Hz changes sign 2f times a second: f / 10 times in 50 ms. A window with
      // a step in it (a track stopped or restarted) counts more and is left unnamed.
      for (int p : {PITCH_A, PITCH_B, PITCH_C})
        if (std::abs(crossings - p / 10) <= 4) pitch = p;
    }
    out.push_back({level, pitch});
  }
  return out;
}

struct pitch_run {
  int pitch;
  size_t first, last;  // windows
};

// Runs of one tone, quiet windows inside a run allowed up to 400 ms (a short track's restart);
// runs under 150 ms (a window straddling a switch) are dropped.
std::vector<pitch_run> pitch_runs(const std::vector<music_window>& windows) {
  std::vector<pitch_run> runs;
  for (size_t w = 0; w < windows.size(); ++w) {
    const int p = windows[w].pitch;
    if (!p) continue;
    if (!runs.empty() && runs.back().pitch == p && w - runs.back().last <= 8)
      runs.back().last = w;
    else
      runs.push_back({p, w, w});
  }
  std::vector<pitch_run> kept;
  for (const pitch_run& r : runs)
    if (r.last - r.first >= 2) {
      if (!kept.empty() && kept.back().pitch == r.pitch)
        kept.back().last = r.last;
      else
        kept.push_back(r);
    }
  return kept;
}

}  // namespace

TEST(SoundOutput, MusicFadesInStepsFollowsYouAndTheServersListThenTheMapsAgain) {
  const std::string dir = orvane_test::make_scratch_dir("wave_music");
  orvane_test::write_file(dir + "/alsoft.conf",
                          "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                          "[wave]\nfile = " + dir + "/out.wav\n");
  ASSERT_EQ(run_child("SoundChild.StreamMusicThroughItsFades",
                      {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir + "/alsoft.conf",
                       std::string(CHILD_OUT) + "=" + dir + "/out"}),
            0);
  long moved = 0, server = 0, stopped = 0, ended = 0;
  char slot[16] = "";
  ASSERT_EQ(sscanf(orvane_test::read_file(dir + "/out").c_str(), "%ld %ld %ld %ld %15s", &moved, &server, &stopped,
                   &ended, slot),
            5);
  EXPECT_STREQ(slot, "same") << "the next track plays on the music's slot";
  const std::vector<int16_t> pcm = wave_first_channel(orvane_test::read_file(dir + "/out.wav"));
  // The full level: the loudest windows of the file (a 0.5 sine, panned to the middle).
  std::vector<music_window> windows = music_windows(pcm, 1e9);
  double full = 0.0;
  for (const music_window& w : windows) full = std::max(full, w.level);
  ASSERT_GT(full, 1000.0) << "the wave file is silent";
  windows = music_windows(pcm, full * 0.03);

  // The order of what sounds: the square's track, the next entry, the server's short track,
  // the map's list again where you stand.
  const std::vector<pitch_run> runs = pitch_runs(windows);
  std::vector<int> order;
  for (const pitch_run& r : runs) order.push_back(r.pitch);
  ASSERT_EQ(order, (std::vector<int>{PITCH_A, PITCH_B, PITCH_C, PITCH_B}));

  // Fading in: ten steps of a tenth about every 300 ms, so about 3 s from the first sound to
  // full; the level never drops on the way and shows most of the tenths. (Each track's full
  // level is its own: a stereo file is louder on one channel than a mono one panned between.)
  auto loudest = [&](const pitch_run& r) {
    double most = 0.0;
    for (size_t w = r.first; w <= r.last; ++w) most = std::max(most, windows[w].level);
    return most;
  };
  const pitch_run& a = runs[0];
  const double full_a = loudest(a);
  size_t full_at = a.first;
  while (full_at <= a.last && windows[full_at].level < full_a * 0.9) ++full_at;
  const long rise_ms = static_cast<long>(full_at - a.first) * 50;
  // A busy machine (or ThreadSanitizer) delays passes and may let the queue run dry for a
  // moment: the quiet windows of such a gap are not part of the fade.
  EXPECT_GE(rise_ms, 2000) << "the fade-in takes its ten passes";
  EXPECT_LE(rise_ms, 7000) << "and not many more on a busy machine";
  EXPECT_LT(windows[a.first].level, full_a * 0.3) << "it starts quiet";
  std::vector<bool> tenths(12, false);
  double last_heard = 0.0;
  for (size_t w = a.first; w < full_at; ++w) {
    if (!windows[w].pitch) continue;
    EXPECT_GE(windows[w].level, last_heard - full_a * 0.08) << "window " << w;
    last_heard = windows[w].level;
    tenths[std::min<size_t>(11, static_cast<size_t>(std::lround(windows[w].level / full_a * 10.0)))] = true;
  }
  int steps = 0;
  for (bool t : tenths) steps += t;
  EXPECT_GE(steps, 7) << "the rise goes in steps of a tenth";

  // Leaving the area: the square's track fades out over about 3 s before the next fades in.
  size_t fall_from = a.last;
  while (fall_from > a.first && windows[fall_from].level < full_a * 0.9) --fall_from;
  const long fall_ms = static_cast<long>(a.last - fall_from) * 50;
  EXPECT_GE(fall_ms, 2000) << "the fade-out takes its ten passes";
  EXPECT_LE(fall_ms, 7000);
  EXPECT_LT(windows[runs[1].first].level, loudest(runs[1]) * 0.3) << "the next track fades in";

  // The server's track of 1.2 s plays whole each time, not cut at its first buffer.
  const pitch_run& c = runs[2];
  size_t longest = 0;
  for (size_t w = c.first, start = c.first; w <= c.last + 1; ++w)
    if (w > c.last || windows[w].pitch != PITCH_C) {
      longest = std::max(longest, w - start);
      start = w + 1;
    }
  EXPECT_GE(longest * 50, 1000u) << "the short track plays to its end";
  EXPECT_LE(longest * 50, 1500u);
}

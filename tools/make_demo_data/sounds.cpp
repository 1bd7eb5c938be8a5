// The demo sounds: short tones for the interface sounds, a wind loop for the ambience, a rain
// loop and five thunders for the weather (server sounds 0 and 4-8), footsteps by ground, fires
// (server sound 9 the big one), teleports (server sounds 1-3), the humanoid's death and battle
// cry, a bell of three stages, and a little tune for the music, all made here and encoded to Ogg Vorbis with libvorbisenc, and
// the sound configuration that names them. Output is the same on every run (fixed noise seed
// and stream serial), so the data folder does not change between builds.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;

using samples = std::vector<float>;

// A sine sweeping from f0 to f1 Hz, with a short attack and an exponential decay.
samples tone(double f0, double f1, double seconds, double amplitude, double decay = 6.0) {
  size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / RATE;
    double f = f0 + (f1 - f0) * t / seconds;
    phase += 2.0 * PI * f / RATE;
    double attack = std::min(1.0, t / 0.004);
    double release = std::min(1.0, (seconds - t) / 0.004);
    out[i] = static_cast<float>(amplitude * attack * release * std::exp(-decay * t / seconds) * std::sin(phase));
  }
  return out;
}

samples silence(double seconds) { return samples(static_cast<size_t>(seconds * RATE), 0.0f); }

samples join(std::initializer_list<samples> parts) {
  samples out;
  for (const samples& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Wind: low-passed noise under a slow swell whose period is the loop's length, so the loop
// joins without a step.
samples wind(double seconds) {
  size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n);
  uint32_t seed = 0x2545F491u;
  double low = 0.0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    low += 0.02 * (noise - low);
    double swell = 0.6 + 0.4 * std::sin(2.0 * PI * static_cast<double>(i) / static_cast<double>(n));
    out[i] = static_cast<float>(1.8 * low * swell);
  }
  return out;
}

// Rain: a hiss of high-passed noise with the patter of single drops, the same at both ends so
// that it loops.
samples rain(double seconds) {
  const size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n);
  uint32_t seed = 0x9E3779B9u;
  double low = 0.0, patter = 0.0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    low += 0.3 * (noise - low);
    if ((seed >> 4) % 2000 == 0) patter = 0.5;
    patter *= 0.995;
    out[i] = static_cast<float>(0.25 * (noise - low) + patter * noise);
  }
  return out;
}

// A thunder: a crack, then a rumble of low-passed noise that swells and dies away; each seed
// and length gives one of the five.
samples thunder(uint32_t seed, double seconds, double crack) {
  const size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n);
  double low = 0.0, lower = 0.0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    const double t = static_cast<double>(i) / RATE;
    low += 0.05 * (noise - low);
    lower += 0.01 * (low - lower);
    const double swell = std::min(1.0, t / 0.3) * std::exp(-2.5 * t / seconds);
    const double snap = crack * std::exp(-t / 0.05) * noise;
    out[i] = static_cast<float>(std::clamp(6.0 * lower * swell + snap, -0.95, 0.95));
  }
  return out;
}

// Footsteps: two steps in half a second (the humanoid's walk), each a burst of noise whose
// colour tells the ground: `smooth` near 1 keeps only the low thud of grass, near 0 the crunch
// of gravel and the click of stone. The loop restarts on the beat.
samples footsteps(uint32_t seed, double smooth, double ring_hz, double amplitude) {
  const size_t n = static_cast<size_t>(0.5 * RATE);
  samples out(n);
  double low = 0.0;
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    low += (1.0 - smooth) * (noise - low);
    const double t = std::fmod(static_cast<double>(i) / RATE, 0.25);
    const double envelope = t < 0.005 ? t / 0.005 : std::exp(-(t - 0.005) / 0.03);
    phase += 2.0 * PI * ring_hz / RATE;
    out[i] = static_cast<float>(amplitude * envelope * (low * (smooth > 0.5 ? 4.0 : 1.0) + 0.3 * std::sin(phase)));
  }
  return out;
}

// A fire: a soft roar with crackles popping at random, the same at both ends so it loops.
samples crackle(uint32_t seed, double seconds, double pops_per_second, double amplitude) {
  const size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n);
  double low = 0.0, pop = 0.0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    low += 0.03 * (noise - low);
    if ((seed >> 3) % static_cast<uint32_t>(RATE / pops_per_second) == 0) pop = 1.0;
    pop *= 0.996;
    out[i] = static_cast<float>(amplitude * (2.0 * low + pop * noise));
  }
  return out;
}

// A shout for the battle cry: a buzzing vowel rising and falling.
samples shout(double seconds) {
  const size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double f = 180.0 + 120.0 * std::sin(PI * t / seconds);
    phase += f / RATE;
    const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
    const double envelope = std::min(1.0, t / 0.03) * std::min(1.0, (seconds - t) / 0.1);
    out[i] = static_cast<float>(0.35 * envelope * saw);
  }
  return out;
}

// A four-chord arpeggio, one note every quarter second.
samples tune() {
  static const double chords[4][3] = {
      {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
  samples out;
  for (const auto& chord : chords)
    for (int repeat = 0; repeat < 2; ++repeat)
      for (int k = 0; k < 4; ++k) {
        double f = chord[k == 3 ? 1 : k];
        samples note = tone(f, f, 0.25, 0.3, 3.0);
        samples octave = tone(2 * f, 2 * f, 0.25, 0.08, 5.0);
        for (size_t i = 0; i < note.size(); ++i) note[i] += octave[i];
        out.insert(out.end(), note.begin(), note.end());
      }
  return out;
}

// Birds: chirps of quick rising and falling whistles at random moments over a faint rustle,
// quiet at both ends so that it loops.
samples birds(double seconds) {
  const size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n, 0.0f);
  uint32_t seed = 0x51ED270Bu;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (double at = 0.15; at < seconds - 0.4; at += 0.2 + 0.5 * next()) {
    const double f = 2500.0 + 1500.0 * next();
    const int notes = 2 + static_cast<int>(next() * 3.0);
    for (int k = 0; k < notes; ++k) {
      samples chirp = tone(f, f * (k % 2 ? 0.8 : 1.3), 0.06, 0.25, 2.0);
      const size_t start = static_cast<size_t>((at + 0.08 * k) * RATE);
      for (size_t i = 0; i < chirp.size() && start + i < n; ++i) out[start + i] += chirp[i];
    }
  }
  double low = 0.0;
  for (size_t i = 0; i < n; ++i) {
    low += 0.05 * ((next() * 2.0 - 1.0) - low);
    out[i] += static_cast<float>(0.08 * low);
  }
  return out;
}

// Water lapping on a shore: low noise swelling in waves of a little over a second, a whole
// number of them in the loop.
samples water(double seconds) {
  const size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n);
  uint32_t seed = 0x7F4A7C15u;
  double low = 0.0, lower = 0.0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    low += 0.08 * (noise - low);
    lower += 0.3 * (low - lower);
    const double wave = 0.5 + 0.5 * std::sin(2.0 * PI * 3.0 * static_cast<double>(i) / static_cast<double>(n));
    out[i] = static_cast<float>(1.5 * (low - lower) * (0.3 + 0.7 * wave * wave));
  }
  return out;
}

// A crowd's murmur: voiced buzzes of many pitches rising and falling at the pace of syllables.
samples murmur(double seconds) {
  const size_t n = static_cast<size_t>(seconds * RATE);
  samples out(n, 0.0f);
  static const double VOICES[5] = {110.0, 145.0, 180.0, 205.0, 240.0};
  for (int v = 0; v < 5; ++v) {
    double phase = 0.0;
    const double syllables = 3.0 + v;  // a whole number a second, so the loop joins
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / RATE;
      const double f = VOICES[v] * (1.0 + 0.08 * std::sin(2.0 * PI * 0.5 * t + v));
      phase += f / RATE;
      const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
      const double envelope = std::max(0.0, std::sin(2.0 * PI * syllables * t + v));
      out[i] += static_cast<float>(0.06 * envelope * saw);
    }
  }
  return out;
}

// A song: the arpeggio of the chords given, one note every `beat` seconds, each chord twice.
samples song(const double (*chords)[3], int chord_count, double beat, double amplitude) {
  samples out;
  for (int c = 0; c < chord_count; ++c)
    for (int repeat = 0; repeat < 2; ++repeat)
      for (int k = 0; k < 4; ++k) {
        const double f = chords[c][k == 3 ? 1 : k];
        samples note = tone(f, f, beat, amplitude, 3.0);
        out.insert(out.end(), note.begin(), note.end());
      }
  return out;
}

void write_page(FILE* out, const ogg_page& page) {
  if (fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) != static_cast<size_t>(page.header_len) ||
      fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) != static_cast<size_t>(page.body_len))
    throw std::runtime_error("cannot write an Ogg page");
}

// A Vorbis comment: "TITLE", "ARTIST" and the like.
struct ogg_tag {
  const char* name;
  const char* value;
};

// Encodes samples, one vector a channel (all of one length), to an Ogg Vorbis file with the
// comments given.
void write_ogg_channels(const std::string& data_dir, const std::string& name, const std::vector<samples>& channels,
                        int serial, const std::vector<ogg_tag>& tags) {
  const samples& pcm = channels.front();
  const int channel_count = static_cast<int>(channels.size());
  std::filesystem::path path = std::filesystem::path(data_dir) / name;
  std::filesystem::create_directories(path.parent_path());
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + path.string());

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channel_count, RATE, 0.4f) != 0) {
    fclose(out);
    throw std::runtime_error("vorbis encoder set-up failed");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "make_demo_data");
  for (const ogg_tag& tag : tags) vorbis_comment_add_tag(&comment, tag.name, tag.value);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) write_page(out, page);

  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) write_page(out, page);
      }
    }
  };
  constexpr size_t CHUNK = 1024;
  for (size_t at = 0; at < pcm.size(); at += CHUNK) {
    size_t n = std::min(CHUNK, pcm.size() - at);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (int c = 0; c < channel_count; ++c)
      for (size_t i = 0; i < n; ++i) buffer[c][i] = channels[static_cast<size_t>(c)][at + i];
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page)) write_page(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  if (fclose(out) != 0) throw std::runtime_error("cannot write " + path.string());
}

// Encodes mono samples to an Ogg Vorbis file.
void write_ogg(const std::string& data_dir, const std::string& name, const samples& pcm, int serial) {
  write_ogg_channels(data_dir, name, {pcm}, serial, {});
}

struct demo_sound {
  const char* name;      // the sound type
  const char* file;      // below the data folder
  const char* category;  // the type word
  samples pcm;
};

// One sound type of a single sample: its file written, its element returned.
std::string one_sample_type(const std::string& data_dir, int& serial, const char* name, const char* file,
                            const samples& pcm, const std::string& elements) {
  write_ogg(data_dir, file, pcm, serial++);
  return std::string("  <sound name=\"") + name + "\">\n    <variant><main_sound>" + file +
         "</main_sound></variant>\n" + elements + "  </sound>\n";
}

// The sounds out in the world: footsteps by ground, fires, the teleports of the server's sound
// slots, the humanoid's death and battle cry and a bell of three stages; with the tile types
// and the fire particles that name them.
std::string write_world_sounds(const std::string& data_dir, int& serial) {
  const std::string steps = "    <type>walking</type>\n    <distance>30</distance>\n    <loops>0</loops>\n"
                            "    <priority>6</priority>\n";
  const std::string fire = "    <type>map</type>\n    <distance>25</distance>\n    <loops>0</loops>\n"
                           "    <priority>7</priority>\n";
  const std::string once = "    <type>actor</type>\n    <distance>40</distance>\n    <priority>4</priority>\n";
  std::string xml;
  xml += one_sample_type(data_dir, serial, "Footsteps", "sound/steps_default.ogg", footsteps(11, 0.6, 120, 0.5), steps);
  xml += one_sample_type(data_dir, serial, "Steps Grass", "sound/steps_grass.ogg", footsteps(12, 0.9, 90, 0.45), steps);
  xml += one_sample_type(data_dir, serial, "Steps Dirt", "sound/steps_dirt.ogg", footsteps(13, 0.5, 150, 0.5), steps);
  xml += one_sample_type(data_dir, serial, "Steps Stone", "sound/steps_stone.ogg", footsteps(14, 0.05, 900, 0.4), steps);
  xml += one_sample_type(data_dir, serial, "Steps Sand", "sound/steps_sand.ogg", footsteps(15, 0.2, 60, 0.35), steps);
  xml += one_sample_type(data_dir, serial, "Fire", "sound/fire.ogg", crackle(21, 3.0, 6, 0.5), fire);
  xml += one_sample_type(data_dir, serial, "FireBig", "sound/fire_big.ogg", crackle(22, 3.0, 14, 0.8), fire);
  const std::string flash = "    <type>environmental</type>\n    <distance>40</distance>\n    <priority>3</priority>\n";
  xml += one_sample_type(data_dir, serial, "Teleport_in", "sound/teleport_in.ogg", tone(300, 1200, 0.6, 0.4, 2.0), flash);
  xml += one_sample_type(data_dir, serial, "Teleport_out", "sound/teleport_out.ogg", tone(1200, 300, 0.6, 0.4, 2.0),
                         flash);
  xml += one_sample_type(data_dir, serial, "Teleporter", "sound/teleporter.ogg",
                         join({tone(500, 700, 0.5, 0.25, 0.5), tone(700, 500, 0.5, 0.25, 0.5)}),
                         "    <type>map</type>\n    <distance>20</distance>\n    <loops>0</loops>\n"
                         "    <priority>7</priority>\n");
  xml += one_sample_type(data_dir, serial, "Death Cry", "sound/death_cry.ogg", tone(440, 110, 0.8, 0.5, 2.0), once);
  xml += one_sample_type(data_dir, serial, "Battle Cry", "sound/battle_cry.ogg", shout(0.7), once);
  // The bell: a rising intro, the stroke rung three times, a fading outro.
  write_ogg(data_dir, "sound/bell_intro.ogg", tone(220, 660, 0.3, 0.3, 1.0), serial++);
  write_ogg(data_dir, "sound/bell.ogg", join({tone(660, 660, 0.4, 0.5, 4.0), tone(990, 990, 0.2, 0.2, 4.0)}), serial++);
  write_ogg(data_dir, "sound/bell_outro.ogg", tone(660, 330, 0.5, 0.3, 3.0), serial++);
  xml +=
      "  <sound name=\"Bell\">\n"
      "    <variant><intro_sound>sound/bell_intro.ogg</intro_sound><main_sound>sound/bell.ogg</main_sound>"
      "<outro_sound>sound/bell_outro.ogg</outro_sound></variant>\n"
      "    <type>environmental</type>\n    <distance>60</distance>\n    <loops>3</loops>\n"
      "    <priority>4</priority>\n  </sound>\n";
  // The ground under the feet: the demo map's tile types.
  xml +=
      "  <tile_type><tiles>1,2,6</tiles><default>Steps Grass</default></tile_type>\n"
      "  <tile_type><tiles>3</tiles><default>Steps Dirt</default></tile_type>\n"
      "  <tile_type><tiles>4</tiles><default>Steps Stone</default></tile_type>\n"
      "  <tile_type><tiles>5</tiles><default>Steps Sand</default></tile_type>\n";
  // The fires of the map's particle sources.
  xml +=
      "  <particle><file>fire_big</file><sound>FireBig</sound></particle>\n"
      "  <particle><file>fire_small</file><sound>Fire</sound></particle>\n"
      "  <particle><file>fire_min</file><sound>Fire</sound></particle>\n"
      "  <particle><file>fire_torch</file><sound>Fire</sound></particle>\n";
  // A bag landing on or lifted from your own cell: a soft thud, and its particle files.
  xml += one_sample_type(data_dir, serial, "Bag", "sound/bag.ogg", tone(180, 120, 0.15, 0.5, 3.0), flash);
  xml +=
      "  <particle><file>bag_in</file><sound>Bag</sound></particle>\n"
      "  <particle><file>bag_out</file><sound>Bag</sound></particle>\n";
  return xml;
}

// The places' sounds of the demo map: birds on the square, water at the lake (wind, the
// general default, elsewhere), and the murmur of a crowd when five or more people stand
// around you. The areas are the tiles of tools/make_demo_data/maps.cpp in height-map cells.
std::string write_ambience(const std::string& data_dir, int& serial) {
  write_ogg(data_dir, "sound/ambient_birds.ogg", birds(6.0), serial++);
  write_ogg(data_dir, "sound/ambient_water.ogg", water(5.0), serial++);
  write_ogg(data_dir, "sound/crowd_murmur.ogg", murmur(4.0), serial++);
  const std::string loop = "    <type>environmental</type>\n    <positional>0</positional>\n    <loops>0</loops>\n"
                           "    <priority>8</priority>\n";
  return "  <sound name=\"Birds\">\n    <variant><main_sound>sound/ambient_birds.ogg</main_sound>"
         "<gain>0.7</gain></variant>\n" + loop + "  </sound>\n"
         "  <sound name=\"Water\">\n    <variant><main_sound>sound/ambient_water.ogg</main_sound></variant>\n" +
         loop + "  </sound>\n"
         "  <sound name=\"Murmur\">\n    <variant><main_sound>sound/crowd_murmur.ogg</main_sound></variant>\n"
         "    <type>crowd</type>\n    <positional>0</positional>\n    <loops>0</loops>\n    <priority>8</priority>\n"
         "  </sound>\n"
         "  <map file_name=\"./maps/demo.ovm\" name=\"Demo\">\n"
         "    <boundary_def><background>Birds</background><crowd>Murmur</crowd>"
         "<point1>162,162</point1><point2>222,222</point2></boundary_def>\n"
         "    <boundary_def><background>Water</background><point1>225,230</point1><point2>345,330</point2>"
         "</boundary_def>\n"
         "  </map>\n";
}

// The music: a tune for the square and a stereo song for the lake, both with their title and
// artist, and a fanfare of little more than a second in the stony corner (music/demo.pll, the
// map's list); music/2.pll, which the demo world's "#demo music" asks for, plays the loop.
void write_music(const std::string& data_dir, int& serial) {
  static const double SQUARE[4][3] = {
      {293.66, 369.99, 440.00}, {246.94, 293.66, 369.99}, {196.00, 246.94, 293.66}, {220.00, 277.18, 329.63}};
  static const double LAKE[4][3] = {
      {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {261.63, 329.63, 392.00}, {196.00, 246.94, 293.66}};
  static const double FANFARE[1][3] = {{392.00, 493.88, 587.33}};
  write_ogg_channels(data_dir, "music/square_tune.ogg", {song(SQUARE, 4, 0.2, 0.3)}, serial++,
                     {{"TITLE", "Market Square"}, {"ARTIST", "The Orvane Players"}});
  const samples lake_left = song(LAKE, 4, 0.3, 0.3);
  samples lake_right = song(LAKE, 4, 0.3, 0.2);
  std::rotate(lake_right.begin(), lake_right.begin() + RATE / 20, lake_right.end());  // an echo on the right
  write_ogg_channels(data_dir, "music/lake_song.ogg", {lake_left, lake_right}, serial++,
                     {{"TITLE", "Still Water"}, {"ARTIST", "Mira and the Ferrymen"}});
  write_ogg(data_dir, "music/fanfare.ogg", song(FANFARE, 1, 0.15, 0.35), serial++);
  write_text(data_dir, "music/demo.pll",
             "-- The demo map's music: min x, min y, max x, max y (cells), 2 day and night, the file\n"
             "162 162 222 222 2 square_tune.ogg -- the square\n"
             "225 230 345 330 2 lake_song.ogg -- the lake\n"
             "0 276 108 384 2 fanfare.ogg -- the stony corner\n");
  write_text(data_dir, "music/2.pll", "demo_loop.ogg\n");
}

}  // namespace

void write_sounds(const std::string& data_dir) {
  const demo_sound sounds[] = {
      {"Button Click", "sound/button_click.ogg", "client", tone(1800, 1500, 0.04, 0.5)},
      {"Icon Click", "sound/icon_click.ogg", "client", tone(1400, 1200, 0.04, 0.5)},
      {"Window Close", "sound/window_close.ogg", "client", tone(1200, 700, 0.07, 0.4)},
      {"Drag Item", "sound/drag_item.ogg", "gamewin", tone(500, 900, 0.09, 0.4, 2.0)},
      {"Drop Item", "sound/drop_item.ogg", "gamewin", tone(900, 450, 0.09, 0.4, 2.0)},
      {"Get Item", "sound/get_item.ogg", "gamewin", join({tone(660, 660, 0.06, 0.4), tone(990, 990, 0.08, 0.4)})},
      {"alert1", "sound/alert1.ogg", "warnings",
       join({tone(880, 880, 0.12, 0.5, 1.0), silence(0.06), tone(880, 880, 0.12, 0.5, 1.0)})},
      {"Connected", "sound/connected.ogg", "client",
       join({tone(523.25, 523.25, 0.15, 0.4, 1.5), tone(783.99, 783.99, 0.2, 0.4, 2.0)})},
      {"Disconnected", "sound/disconnected.ogg", "client",
       join({tone(783.99, 783.99, 0.15, 0.4, 1.5), tone(392.00, 392.00, 0.25, 0.4, 2.0)})},
  };
  int serial = 1;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- The demo world's sounds: every sample is made by the demo-data generator. -->\n"
      "<sound_config>\n";
  for (const demo_sound& s : sounds) {
    write_ogg(data_dir, s.file, s.pcm, serial++);
    xml += std::string("  <sound name=\"") + s.name + "\">\n" + "    <variant><main_sound>" + s.file +
           "</main_sound></variant>\n" + "    <type>" + s.category + "</type>\n" +
           "    <positional>0</positional>\n" + "    <priority>1</priority>\n" + "  </sound>\n";
  }
  // The weather's server sounds: 0 the rain loop, 4-8 the five thunders.
  write_ogg(data_dir, "sound/rain.ogg", rain(3.0), serial++);
  xml +=
      "  <sound name=\"Rain\">\n"
      "    <variant><main_sound>sound/rain.ogg</main_sound><gain>0.8</gain></variant>\n"
      "    <type>environmental</type>\n"
      "    <positional>0</positional>\n"
      "    <loops>0</loops>\n"
      "    <priority>5</priority>\n"
      "  </sound>\n";
  static const double THUNDER_SECONDS[5] = {2.5, 3.0, 3.5, 2.0, 4.0};
  static const double THUNDER_CRACK[5] = {0.8, 0.4, 0.6, 0.9, 0.2};
  for (int t = 0; t < 5; ++t) {
    const std::string file = "sound/thunder" + std::to_string(t + 1) + ".ogg";
    write_ogg(data_dir, file, thunder(0x1234567u * (t + 3), THUNDER_SECONDS[t], THUNDER_CRACK[t]), serial++);
    xml += "  <sound name=\"Thunder" + std::to_string(t + 1) + "\">\n    <variant><main_sound>" + file +
           "</main_sound></variant>\n    <type>environmental</type>\n    <positional>0</positional>\n"
           "    <priority>3</priority>\n  </sound>\n";
  }
  xml += write_world_sounds(data_dir, serial);
  write_ogg(data_dir, "sound/ambient_wind.ogg", wind(4.0), serial++);
  xml +=
      "  <sound name=\"Wind\">\n"
      "    <variant><main_sound>sound/ambient_wind.ogg</main_sound><gain>0.6</gain></variant>\n"
      "    <type>map</type>\n"
      "    <positional>0</positional>\n"
      "    <loops>0</loops>\n"
      "    <priority>8</priority>\n"
      "  </sound>\n";
  xml += write_ambience(data_dir, serial);
  // The defaults last: the configuration is read in one pass, and a default names a sound
  // defined before it.
  xml +=
      "  <defaults>\n"
      "    <walking>Footsteps</walking>\n"
      "    <background><map_type>0</map_type><time_of_day_flags>ffff</time_of_day_flags><sound>Wind</sound>"
      "</background>\n"
      "    <crowd>Murmur</crowd>\n"
      "  </defaults>\n";
  xml += "</sound_config>\n";
  write_text(data_dir, "sound/sound_config.xml", xml);

  write_ogg(data_dir, "music/demo_loop.ogg", tune(), serial++);
  write_text(data_dir, "music/1.pll", "demo_loop.ogg\n");
  write_music(data_dir, serial);
}

}  // namespace demo

// Music and ambient streams on OpenAL Soft's null device, the stream pass driven by the test
// (the sound thread idles): playlists as read, the music following the playlist, your cell and
// the server's list, background and crowd following the map's areas and the characters near
// you, fades, short files and the console's song line. The files are sine tones written by sox.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "actors/actor_drawing.h"
#include "chat/text_buffer.h"
#include "net/dispatcher.h"
#include "sound_test_support.h"
#include "world/tile_map.h"

using namespace sound_test;

namespace {

// --- Playlist tables ---

struct map_line_case {
  const char* name;
  const char* text;
  // With a count of 0 the box and time are not compared, so those rows fill them with zeros; the
  // name of entry 0 is still compared and must be empty.
  int count;
  const char* first_file;
  // A line gives two corners as x y x y, so its first and third numbers are the x range and its
  // second and fourth the y range: "1 2 3 4 0" must read as x 1 to 3, y 2 to 4, time 0.
  int min_x, max_x, min_y, max_y, time;
};

TEST(Playlists, MapListLines) {
  const map_line_case cases[] = {
      {"six fields and a comment", "100 100 300 300 2 tune.ogg -- the square\n", 1, "tune.ogg", 100, 300, 100, 300, 2},
      {"comment glued to the name", "1 2 3 4 0 tune.ogg--night\n", 1, "tune.ogg", 1, 3, 2, 4, 0},
      {"five fields skipped", "1 2 3 4 5\n10 20 30 40 1 day.ogg\n", 1, "day.ogg", 10, 30, 20, 40, 1},
      {"words for numbers skipped", "a b c d e f.ogg\n", 0, "", 0, 0, 0, 0, 0},
      {"absolute name refused", "1 1 9 9 2 /etc/passwd\n1 1 9 9 2 ok.ogg\n", 1, "ok.ogg", 1, 9, 1, 9, 2},
      {"parent folder refused", "1 1 9 9 2 ../../secret.ogg\n", 0, "", 0, 0, 0, 0, 0},
      {"only a comment as name", "1 1 9 9 2 --x\n", 0, "", 0, 0, 0, 0, 0},
      {"CR LF line ends", "5 6 7 8 2 a.ogg\r\n", 1, "a.ogg", 5, 7, 6, 8, 2},
      {"empty", "", 0, "", 0, 0, 0, 0, 0},
  };
  for (const map_line_case& c : cases) {
    playlist_entry entries[MAX_PLAYLIST_ENTRIES];
    EXPECT_EQ(parse_map_playlist(c.text, strlen(c.text), entries), c.count) << c.name;
    // Checked for the empty lists too: an empty name marks the end of a list, so entry 0 must
    // carry one when nothing was read.
    EXPECT_STREQ(entries[0].file, c.first_file) << c.name;
    if (!c.count) continue;
    EXPECT_EQ(entries[0].min_x, c.min_x) << c.name;
    EXPECT_EQ(entries[0].max_x, c.max_x) << c.name;
    EXPECT_EQ(entries[0].min_y, c.min_y) << c.name;
    EXPECT_EQ(entries[0].max_y, c.max_y) << c.name;
    EXPECT_EQ(entries[0].time, c.time) << c.name;
    EXPECT_STREQ(entries[c.count].file, "") << c.name << ": the list ends after its entries";
  }
}

TEST(Playlists, ServerListLinesAndLimits) {
  struct server_case {
    const char* name;
    const char* text;
    int count;
    const char* last_file;
  } cases[] = {
      {"one a line", "a.ogg\nb.ogg\n", 2, "b.ogg"},
      {"a line without a name ends it", "a.ogg\n\nb.ogg\n", 1, "a.ogg"},
      {"refused names are left out", "../x.ogg\nb.ogg\n", 1, "b.ogg"},
  };
  for (const server_case& c : cases) {
    playlist_entry entries[MAX_PLAYLIST_ENTRIES];
    // A fatal check, because a count of 0 would make the index below -1.
    ASSERT_EQ(parse_server_playlist(c.text, strlen(c.text), entries), c.count) << c.name;
    const playlist_entry& last = entries[c.count - 1];
    EXPECT_STREQ(last.file, c.last_file) << c.name;
    // A server line holds just a name, so the parser has to supply the rest: a box from 0 to 10000
    // both ways and the time that fits at any hour.
    EXPECT_EQ(last.min_x, 0);
    EXPECT_EQ(last.max_x, 10000);
    EXPECT_EQ(last.min_y, 0);
    EXPECT_EQ(last.max_y, 10000);
    EXPECT_EQ(last.time, PLAYLIST_ALWAYS);
  }
  std::string many, long_name(200, 'n');
  // Sixty lines, t0 to t59, are more than the array holds. The last one kept must be t49, so the
  // first fifty stay, the later lines are dropped and a full list has no empty entry to end it.
  for (int i = 0; i < 60; ++i) many += "1 1 9 9 2 t" + std::to_string(i) + ".ogg\n";
  playlist_entry entries[MAX_PLAYLIST_ENTRIES];
  EXPECT_EQ(parse_map_playlist(many.data(), many.size(), entries), MAX_PLAYLIST_ENTRIES);
  EXPECT_STREQ(entries[MAX_PLAYLIST_ENTRIES - 1].file, "t49.ogg");
  // The name has 200 letters and no line end, so this also covers a last line that stops with the
  // text. It must still count as one entry, cut to fit with its closing zero.
  EXPECT_EQ(parse_server_playlist(long_name.data(), long_name.size(), entries), 1);
  EXPECT_EQ(strlen(entries[0].file), static_cast<size_t>(PLAYLIST_FILE_SIZE - 1)) << "names are cut to 63";
}

// --- Streams ---

void no_pass(int, int, int, int*) {}

// The newest console line: its colour index and text.
std::pair<int, std::string> newest_line() {
  // No line, or an empty one, gives colour -1, which cannot equal a colour a test expects.
  if (last_text_line < 0) return {-1, ""};
  const text_line& l = text_buffer[last_text_line];
  if (!l.text || !l.length) return {-1, ""};
  // The first byte is the colour, stored as 127 plus its index: byte 133 is colour 6. The cast is
  // needed where char is signed, as 133 would otherwise read as -123. The length counts the colour
  // byte, hence one less for the text.
  return {static_cast<uint8_t>(l.text[0]) - 127, std::string(l.text + 1, l.length - 1)};
}

// The demo-like map: birds in a square area, the same birds in an overlapping one, water with
// a crowd by a lake; wind everywhere else by default, a murmur as the crowd default.
const char* const CONFIG =
    "<sound name=\"Birds\"><variant><main_sound>sound/birds.ogg</main_sound></variant><type>environmental</type>"
    "<priority>5</priority></sound>"
    "<sound name=\"Water\"><variant><main_sound>sound/water.ogg</main_sound></variant><type>environmental</type>"
    "</sound>"
    "<sound name=\"Wind\"><variant><main_sound>sound/wind.ogg</main_sound><gain>0.5</gain></variant>"
    "<type>environmental</type></sound>"
    "<sound name=\"Murmur\"><variant><main_sound>sound/murmur.ogg</main_sound></variant><type>crowd</type></sound>"
    "<map file_name=\"./maps/streams.ovm\" name=\"Streams\">"
    "<boundary_def><background>Birds</background><point1>100,100</point1><point2>200,200</point2></boundary_def>"
    "<boundary_def><background>Birds</background><point1>150,150</point1><point2>250,250</point2></boundary_def>"
    "<boundary_def><background>Water</background><point1>300,300</point1><point2>350,350</point2></boundary_def>"
    "</map>"
    "<defaults><background><map_type>0</map_type><time_of_day_flags>ffff</time_of_day_flags><sound>Wind</sound>"
    "</background><crowd>Murmur</crowd></defaults>";

// Each test gets a scratch data folder with the four configured sounds. It writes its tracks with
// music(), brings the engine up with start() and then plays the thread's part with passes(), so
// time is measured in passes and not by the clock.
class SoundStreams : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    data_ = orvane_test::make_scratch_dir("streams");
    ASSERT_EQ(mkdir((data_ + "/sound").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((data_ + "/music").c_str(), 0755), 0);
    // The sound code opens names such as ./music/tune.ogg relative to the current folder, so the
    // test has to stand inside the scratch folder before anything is loaded.
    folder_ = std::make_unique<InFolder>(data_);
    for (const char* name : {"birds", "water", "wind", "murmur"})
      ASSERT_TRUE(make_tone(data_ + "/sound/" + name + ".ogg", 2.0)) << name;
    orvane_test::write_file(data_ + "/sound/sound_config.xml",
                            std::string("<?xml version=\"1.0\"?>\n<sound_config>") + CONFIG + "</sound_config>");
    // Set before start() launches the thread, and after the base SetUp has saved the real inputs,
    // which its TearDown puts back.
    sound_thread_world.stream_pass = no_pass;
    saved_minute_ = game_minute;
    game_minute = 60;
    map_is_dungeon = 0;
    near_actor_count = 0;
    near_actor_mean_sq_distance = 0.0f;
    // Must match the file_name of the map in CONFIG, or the areas are not found; the list that
    // start() writes, streams.pll, bears the same base name.
    strcpy(current_map_file_name, "./maps/streams.ovm");
    // A fixed seed makes the random choices the same in each run.
    seed_sound_random(1);
  }
  void TearDown() override {
    // After the sound thread has ended: it reads the game minute.
    SoundFixture::TearDown();
    near_actor_count = 0;
    game_minute = saved_minute_;
    current_map_file_name[0] = '\0';
    // The playlist, its position and its origin are globals that outlive the engine, so they are
    // put back to an empty map list for the next test.
    for (auto& e : playlist) e = playlist_entry{};
    playlist_position = -1;
    playlist_is_map = 1;
    folder_.reset();
  }

  // The comments go into the shell command unquoted, so a caller can pass several sox options in
  // one string and must quote their values itself. They stand before the output name, where sox
  // expects options for that file.
  void music(const std::string& file, double seconds, const std::string& comments = "") {
    const std::string command = "sox -q -n -r 44100 -c 1 " + comments + " '" + data_ + "/music/" + file +
                                "' synth " + std::to_string(seconds) + " sine 440 vol 0.5 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << file;
  }
  // Switches sound and music on with the map's playlist text.
  void start(const std::string& map_list, bool with_sound = true) {
    // The order matters: the list must be on disk before it is read, and both switches must be set
    // before init_sound, which brings the engine up according to them.
    orvane_test::write_file(data_ + "/music/streams.pll", map_list);
    enable_sound = with_sound;
    enable_music = 1;
    init_sound();
    ASSERT_TRUE(sound_inited);
    select_map_sound_def(current_map_file_name);
    read_map_music_list();
  }
  // Runs on the calling thread, one step per pass. The sleep time that a pass may change is kept
  // in the fixture and handed to the next one, as a loop would do.
  void passes(int count, int x, int y, int day = 1) {
    for (int i = 0; i < count; ++i) run_stream_pass(x, y, day, &sleep_ms_);
  }
  // With sound left at -1 streams of the type count whatever they play; otherwise the sound must
  // match too.
  static int streams_of(int type, int sound = -1) {
    int n = 0;
    for (int i = 0; i < max_streams; ++i)
      n += sound_streams[i].type == type && (sound < 0 || sound_streams[i].sound == sound);
    return n;
  }
  // The first match in slot order, or null, so a test that follows the pointer must be sure that
  // the stream still exists.
  static const sound_stream* stream_of(int type, int sound = -1) {
    for (int i = 0; i < max_streams; ++i)
      if (sound_streams[i].type == type && (sound < 0 || sound_streams[i].sound == sound)) return &sound_streams[i];
    return nullptr;
  }
  static float source_gain(const sound_stream* s) {
    // Starts at -1, which is no valid gain, so a failed query is not taken for silence. The value
    // comes from OpenAL itself and shows what is heard, not what the stream's fields say.
    ALfloat gain = -1.0f;
    alGetSourcef(s->source, AL_GAIN, &gain);
    return gain;
  }

  std::string data_;
  std::unique_ptr<InFolder> folder_;
  int saved_minute_ = 0;
  int sleep_ms_ = 300;
};

TEST_F(SoundStreams, TheMapTrackPlaysStrictlyInsideItsBoxFadingInOverTenPasses) {
  music("tune.ogg", 3.0);
  start("100 100 300 300 2 tune.ogg -- the square\n", false);
  struct cell_case {
    int x, y;
    // The borders do not belong to the box: 101 and 299 are inside 100 to 300, while 100 and 300
    // themselves are not.
    bool plays;
  } cells[] = {{200, 200, true}, {101, 299, true}, {100, 200, false}, {200, 300, false}, {301, 200, false}};
  for (const cell_case& c : cells) {
    // Back to before the first entry, so that the pass searches the list from its start for each
    // cell.
    playlist_position = -1;
    passes(1, c.x, c.y);
    EXPECT_EQ(music_stream != nullptr && music_stream->playing, c.plays) << c.x << "," << c.y;
    // Frees the slot so that a track started for one cell cannot count for the next. The slot
    // number is the pointer's distance from the start of the array.
    if (music_stream) destroy_stream(static_cast<int>(music_stream - sound_streams));
  }
  // The pass that starts the track gives the first tenth; each pass a tenth more.
  playlist_position = -1;
  for (int step = 1; step <= 10; ++step) {
    passes(1, 200, 200);
    ASSERT_NE(music_stream, nullptr);
    EXPECT_NEAR(source_gain(music_stream), 0.1f * static_cast<float>(step), 0.001f) << "pass " << step;
  }
  // The eleventh pass ends the fade: its counter goes back to 0 and the gain stays full.
  passes(1, 200, 200);
  EXPECT_EQ(music_stream->fade, 0);
  EXPECT_NEAR(source_gain(music_stream), 1.0f, 0.001f);
}

TEST_F(SoundStreams, LeavingTheAreaFadesOutAndTheNextFittingEntryFadesInOnTheSameSlot) {
  music("first.ogg", 3.0);
  music("second.ogg", 3.0);
  start("100 100 300 300 2 first.ogg\n300 100 500 300 2 second.ogg\n", false);
  // Ten passes bring the track to full gain and the eleventh clears the fade; the other two run at
  // a steady gain, so the fade-out below starts from exactly 1.
  passes(13, 200, 200);
  ASSERT_NE(music_stream, nullptr);
  const sound_stream* slot = music_stream;
  ASSERT_EQ(playlist_position, 0);
  // The pass that finds you outside takes the first tenth off.
  for (int step = 1; step <= 10; ++step) {
    // x 400 is outside the first box (100 to 300) and inside the second (300 to 500), while y 200
    // fits both. The gain goes 0.9, 0.8 and so on down to 0 at step 10.
    passes(1, 400, 200);
    EXPECT_NEAR(source_gain(music_stream), 1.0f - 0.1f * static_cast<float>(step), 0.001f) << "pass " << step;
  }
  passes(1, 400, 200);  // the fade-out is complete: stopped, kept
  EXPECT_EQ(music_stream, slot);
  EXPECT_FALSE(music_stream->playing);
  passes(1, 400, 200);  // the next entry fits here
  EXPECT_EQ(music_stream, slot);
  EXPECT_EQ(playlist_position, 1);
  EXPECT_TRUE(music_stream->playing);
  EXPECT_NEAR(source_gain(music_stream), 0.1f, 0.001f) << "fading in again";
  // The change of track reused the slot and did not take a second one.
  EXPECT_EQ(streams_of(STREAM_TYPE_MUSIC), 1);
}

TEST_F(SoundStreams, AServerListSwitchesAtTheNextPassAndAMissingOneChangesNothing) {
  music("map.ogg", 3.0);
  music("server.ogg", 3.0);
  // The number in the server's message is the file's name: 2 reads music/2.pll, while 7 has no
  // file here.
  orvane_test::write_file(data_ + "/music/2.pll", "server.ogg\n");
  start("0 0 1000 1000 2 map.ogg\n", false);
  passes(3, 200, 200);
  ASSERT_NE(music_stream, nullptr);
  read_server_music_list(7);
  EXPECT_TRUE(log().has("Music list music/7.pll not found; the playlist stays as it was"));
  EXPECT_STREQ(playlist[0].file, "map.ogg");
  EXPECT_EQ(playlist_is_map, 1);

  read_server_music_list(2);
  EXPECT_EQ(playlist_is_map, 0);
  // The playlist already holds the server's entries, but the stream still belongs to the old track
  // until a pass takes over.
  EXPECT_EQ(music_stream->sound, 0);
  EXPECT_NE(music_stream->fade, 1) << "the decoder changes only in the pass";
  passes(1, 200, 200);
  EXPECT_TRUE(music_stream->playing);
  EXPECT_STREQ(playlist[music_stream->sound].file, "server.ogg");
  // One pass both started the track and took its first fade step, so the counter already stands
  // past 1.
  EXPECT_EQ(music_stream->fade, 2);

  // The list's end (its track stopped by a map change's fade) brings back the map's list.
  stop_all_sounds();
  // Ten passes take the gain to zero and the eleventh stops the track. The next pass brings the
  // map's list back, and after one more its first entry plays.
  passes(11, 200, 200);
  EXPECT_FALSE(music_stream->playing);
  passes(1, 200, 200);
  EXPECT_EQ(playlist_is_map, 1);
  EXPECT_STREQ(playlist[0].file, "map.ogg");
  passes(1, 200, 200);
  EXPECT_TRUE(music_stream->playing);
  EXPECT_EQ(playlist_position, 0);
}

TEST_F(SoundStreams, AFileShorterThanTheBuffersPlaysAndOneThatIsMissingMovesOn) {
  music("short.ogg", 1.2);
  start("1 1 999 999 2 missing.ogg\n1 1 999 999 2 short.ogg\n", false);
  // The first pass tries entry 0, fails and leaves the position there, so the second goes on to
  // entry 1 instead of trying the missing file again.
  passes(1, 200, 200);
  EXPECT_TRUE(log().has("Error loading ogg file: ./music/missing.ogg"));
  EXPECT_EQ(music_stream, nullptr) << "a music slot whose first track cannot start is freed";
  passes(1, 200, 200);
  ASSERT_NE(music_stream, nullptr);
  EXPECT_TRUE(music_stream->playing);
  ALint queued = 0;
  alGetSourcei(music_stream->source, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 2) << "1.2 s of mono fills two buffers and a part";
  EXPECT_FALSE(log().has("Error playing ogg file"));
}

TEST_F(SoundStreams, BackgroundFollowsTheAreasWithoutASecondStreamOfTheSameSound) {
  start("", true);
  const int birds = find_sound_type_by_name("Birds");
  const int wind = find_sound_type_by_name("Wind");
  // This cell lies in none of the map's areas, so the background comes from the defaults.
  passes(1, 50, 50);
  EXPECT_EQ(streams_of(STREAM_TYPE_BACKGROUND, wind), 1) << "the general default outside the areas";
  // The cell lies in 100 to 200 and in 150 to 250, and both areas name Birds; one stream must
  // serve both.
  passes(1, 160, 160);  // inside both birds areas
  EXPECT_EQ(streams_of(STREAM_TYPE_BACKGROUND, birds), 1);
  EXPECT_EQ(stream_of(STREAM_TYPE_BACKGROUND, wind)->fade, -2) << "the default fades out for the area's sound";
  // The fade has taken one of its ten steps already, so twelve passes are enough for the rest and
  // for freeing the slot.
  passes(12, 160, 160);
  EXPECT_EQ(streams_of(STREAM_TYPE_BACKGROUND, wind), 0) << "the default's slot is freed after its fade";
  EXPECT_EQ(streams_of(STREAM_TYPE_BACKGROUND, birds), 1);
  passes(1, 320, 320);  // water; the birds fade out
  EXPECT_EQ(streams_of(STREAM_TYPE_BACKGROUND, find_sound_type_by_name("Water")), 1);
  // One pass after leaving, the stream is still there and its negative fade shows that it is on
  // the way out.
  EXPECT_LT(stream_of(STREAM_TYPE_BACKGROUND, birds)->fade, 0);
}

TEST_F(SoundStreams, ACrowdNeedsFiveNearYouAndFadesOnlyAtOne) {
  start("", true);
  // The rows build on each other, as one crowd stream is carried from row to row. Starting takes
  // five people but staying takes just two, so a crowd whose size wavers between 2 and 5 does not
  // stop and start over and over.
  struct crowd_step {
    int near;
    bool crowd;   // a crowd stream exists
    bool fading;  // and it fades out
  } steps[] = {{4, false, false}, {5, true, false}, {3, true, false}, {2, true, false}, {1, true, true}};
  for (const crowd_step& s : steps) {
    near_actor_count = s.near;
    passes(1, 50, 50);
    const sound_stream* crowd = stream_of(STREAM_TYPE_CROWD);
    EXPECT_EQ(crowd != nullptr, s.crowd) << s.near << " near";
    if (crowd) EXPECT_EQ(crowd->fade < 0, s.fading) << s.near << " near";
  }
  // The last row took the first fade step; nine more bring silence and the rest frees the slot.
  passes(11, 50, 50);
  EXPECT_EQ(stream_of(STREAM_TYPE_CROWD), nullptr) << "gone after its fade";
}

TEST_F(SoundStreams, CurrentSongReadsTheCommentsOfTheTrack) {
  struct song_case {
    const char* comments;
    // Tag names match in either case. A TITLE without "=" is no title, so the file name is shown
    // and the artist is left out. Times are cut to whole seconds: 3.5 s shows as 0:03.
    const char* line;
  } cases[] = {
      {"--comment 'TITLE=Morning' --add-comment 'ARTIST=The Band'", "Currently playing: \"Morning\" by The Band (0:02/0:03)"},
      {"--comment 'title=Dusk'", "Currently playing: \"Dusk\" (0:02/0:03)"},
      {"--comment 'TITLE' --add-comment 'ARTIST=Nobody'", "Currently playing: \"song.ogg\" (0:02/0:03)"},
  };
  // The decoder stands where it has read to: four buffers of mono, about three seconds in.
  music("song.ogg", 3.5);
  start("1 1 999 999 2 song.ogg\n", false);
  clear_text_buffer();
  EXPECT_EQ(command_current_song(nullptr, 0), 1);
  EXPECT_EQ(newest_line(), std::make_pair(6, std::string("No song is currently playing")));
  for (const song_case& c : cases) {
    // The old stream must go so that the rewritten file is opened anew. In the first round no pass
    // has run and there is no music stream, so slot 0, still unused, is passed.
    destroy_stream(music_stream ? static_cast<int>(music_stream - sound_streams) : 0);
    music("song.ogg", 3.5, c.comments);
    playlist_position = -1;
    passes(1, 200, 200);
    ASSERT_NE(music_stream, nullptr);
    clear_text_buffer();
    EXPECT_EQ(show_current_song(), 1);
    EXPECT_EQ(newest_line(), std::make_pair(6, std::string(c.line))) << c.comments;
  }
}

}  // namespace

namespace {

// Together with a position other than 0,0 this meets the thread's conditions for running its pass.
int map_loaded_always() { return 1; }
void at_the_square(int* x, int* y) {
  *x = 200;
  *y = 200;
}

// Seconds of the long run: ORVANE_LONG_RUN_SECONDS, or the few a normal test run gives it.
double long_run_seconds() {
  const char* text = getenv("ORVANE_LONG_RUN_SECONDS");
  const double seconds = text ? atof(text) : 0.0;
  // Unset, zero, negative or not a number (atof gives 0 for that) all fall back to three seconds.
  return seconds > 0.0 ? seconds : 3.0;
}

}  // namespace

// The sound thread streams on its own while the main thread does what server messages, map
// changes and the options do: PLAY_MUSIC, the map's list read again, all sounds stopped, the
// song asked for, people coming and going, sound and music switched off and on (both off
// shuts the engine down, and on again starts it anew). Run under ThreadSanitizer as well,
// for minutes by the long-run script.
TEST_F(SoundStreams, PlayMusicAndMapChangesWhileTheSoundThreadStreams) {
  music("map.ogg", 2.0);
  music("server.ogg", 1.0);
  orvane_test::write_file(data_ + "/music/2.pll", "server.ogg\n");
  // Replaces the idle pass from SetUp before start() launches the thread, so from here on the
  // thread moves the streams itself.
  sound_thread_world.stream_pass = run_stream_pass;
  sound_thread_world.map_is_loaded = map_loaded_always;
  sound_thread_world.your_cell_position = at_the_square;
  start("0 0 1000 1000 2 map.ogg\n", true);
  const Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(long_run_seconds() * 1000.0);
  for (int round = 0; SDL_GetTicks64() < until; ++round) {
    // Sound goes off in round 1, on in 6, off in 11 and so on; music goes off in rounds 3, 13, 23
    // and on again one round later. In round 3 both are therefore off, which shuts the engine
    // down, and round 4 starts it anew.
    if (round % 5 == 1) flip_enable_sound(&enable_sound);
    if (round % 10 == 3) flip_enable_music(&enable_music);
    if (round % 5 == 4 && !enable_music) flip_enable_music(&enable_music);
    read_server_music_list(2);
    SDL_Delay(40);
    show_current_song();
    // Swings between 6, enough to start a crowd, and 0, few enough to fade it out.
    near_actor_count = near_actor_count == 0 ? 6 : 0;
    read_map_music_list();
    select_map_sound_def(current_map_file_name);
    SDL_Delay(40);
    stop_all_sounds();
  }
  // The loop can end in a round with either switch off, and the checks below need both on.
  if (!enable_music) flip_enable_music(&enable_music);
  if (!enable_sound) flip_enable_sound(&enable_sound);
  ASSERT_TRUE(sound_inited);
  // Left alone, the thread starts the map's music again.
  bool playing = false;
  for (Uint64 until = SDL_GetTicks64() + 10000; !playing && SDL_GetTicks64() < until; SDL_Delay(50)) {
    // The thread changes these fields while it runs, so they are read under its lock. A fade below
    // zero is a track still going out after the last stop_all_sounds and does not count as
    // playing.
    LOCK_SOUND_LIST();
    playing = music_stream && music_stream->playing && music_stream->fade >= 0;
    UNLOCK_SOUND_LIST();
  }
  EXPECT_TRUE(playing);
  destroy_sound();
  EXPECT_EQ(used_sources, 0) << "every stream gave its source back";
}

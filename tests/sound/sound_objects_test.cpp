// Sound objects on OpenAL Soft's null device: when they get sources, how their gains are made,
// how stages, sample buffers and walking sounds behave, and the calls of particle systems,
// spells and actors. The samples are sine tones written by sox.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "net/dispatcher.h"
#include "sound_test_support.h"
#include "windows/spells.h"
#include "world/weather.h"

using namespace sound_test;

namespace {

// The id that place_you gives your actor's record and your_actor_id alike. The other actors made
// in these tests take 7 and 9, so they never share it.
constexpr int YOU = 1;

// A sound type: one variant with the given stages (files below "sound/"), and more elements.
std::string sound_type_xml(const std::string& name, const std::string& main, const std::string& extra = "",
                           const std::string& intro = "", const std::string& outro = "") {
  // Only the main stage is required; an empty intro or outro name leaves its element out. The
  // extra text lands after the variant, at the level of the sound, so it suits elements such as
  // loops or distance but not a variant's own gain.
  std::string v = "<variant>";
  if (!intro.empty()) v += "<intro_sound>sound/" + intro + "</intro_sound>";
  v += "<main_sound>sound/" + main + "</main_sound>";
  if (!outro.empty()) v += "<outro_sound>sound/" + outro + "</outro_sound>";
  v += "</variant>";
  return "<sound name=\"" + name + "\">" + v + extra + "</sound>";
}

// Each test works in a scratch folder of its own, which is why the tests can use relative paths
// such as sound/t.ogg. The usual order is to make the tones, call start() with a configuration
// naming them, place your actor if the sound is positional, play, and then drive update_sound by
// hand.
class SoundObjects : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    data_ = orvane_test::make_scratch_dir("objects");
    ASSERT_EQ(mkdir((data_ + "/sound").c_str(), 0755), 0);
    folder_ = std::make_unique<InFolder>(data_);
    // The game minute is a global that outlives the test, so it is kept for TearDown. The fixed
    // minute and random seed make runs repeatable.
    saved_minute_ = game_minute;
    game_minute = 60;
    seed_sound_random(1);
  }
  // Sound objects are emptied while the actors that walking sounds follow still exist. The weather
  // goes back to weight 1 in slot 0 and 0 elsewhere, because the rain tests leave slot 1 at 1.
  void TearDown() override {
    empty_all_sound_objects();
    destroy_all_actors();
    your_actor_id = -1;
    for (float& w : weather_weights) w = 0.0f;
    weather_weights[0] = 1.0f;
    // After the sound thread has ended: it reads the game minute.
    SoundFixture::TearDown();
    game_minute = saved_minute_;
    folder_.reset();
  }

  // A failed ASSERT leaves only this helper, not the test calling it; the test runs on with the
  // failure recorded. The same holds for start().
  void tone(const std::string& file, double seconds, int channels = 1) {
    ASSERT_TRUE(make_tone(data_ + "/sound/" + file, seconds, channels)) << "sox could not write " << file;
  }
  // Writes the configuration and switches sound effects on, which reads it.
  void start(const std::string& content) {
    // The content is wrapped in the root element here, so callers can simply join several sound
    // types and other elements into one string.
    orvane_test::write_file(data_ + "/sound/sound_config.xml",
                            "<?xml version=\"1.0\"?>\n<sound_config>" + content + "</sound_config>");
    enable_sound = 1;
    init_sound();
    ASSERT_TRUE(sound_inited);
    // Catches a configuration that yielded no types here, rather than later as a puzzling failed
    // lookup by name.
    ASSERT_GT(sound_type_count, 0);
  }
  // Your actor, standing at world (x, y): cells are twice these.
  actor_record* place_you(double x, double y, float rot_z = 0.0f) {
    // A later call moves the existing record instead of making a second one, so calling place_you
    // again is how a test walks you about. The fields are written while the registry is held,
    // because the sound code reads your position.
    if (actor_record* you = find_you()) {
      actor_registry_token token = acquire_actor_registry();
      you->x = x;
      you->y = y;
      you->rot_z = rot_z;
      release_actor_registry(token);
      return you;
    }
    // The first call makes the record. Both the id and the registry entry are in place before
    // refresh_your_actor runs, and later calls then find the actor through find_you.
    actor_record* you = create_bare_actor_record(YOU, 0, x, y, 0.0, rot_z, 1.0f);
    your_actor_id = YOU;
    add_actor_to_registry(you, nullptr);
    refresh_your_actor();
    return you;
  }
  static actor_record* find_you() {
    actor_record* you = nullptr;
    actor_registry_token token = acquire_registry_your_actor(&you);
    // A zero token means the registry was not taken, so there is nothing to release.
    if (token) release_actor_registry(token);
    return you;
  }
  // The pool entry carrying the cookie, or -1.
  static int source_of(sound_cookie cookie) {
    // The pool is shared with the sound thread, hence the lock. Entries in use are packed into the
    // first used_sources places, so an index holds only until the pool next changes; look it up
    // again after an update.
    LOCK_SOUND_LIST();
    int found = -1;
    for (int i = 0; i < used_sources; ++i)
      if (sound_source_pool[i].cookie == cookie) found = i;
    UNLOCK_SOUND_LIST();
    return found;
  }
  // Cookie 0 marks a free entry, so it is refused here; otherwise a sound that never started would
  // seem to be found in the first free place.
  static int object_of(sound_cookie cookie) {
    for (int i = 0; i < MAX_SOUND_OBJECTS; ++i)
      if (cookie && sound_objects[i].cookie == cookie) return i;
    return -1;
  }
  // Gives -1 when the sound has no source. No real gain is negative, so a comparison with an
  // expected gain then fails instead of passing by chance.
  static float source_gain(sound_cookie cookie) {
    const int i = source_of(cookie);
    float gain = -1.0f;
    if (i >= 0) alGetSourcef(sound_source_pool[i].name, AL_GAIN, &gain);
    return gain;
  }
  static ALint source_int(sound_cookie cookie, ALenum what) {
    const int i = source_of(cookie);
    // Stays -1 without a source, which is no play state, no boolean and no queue length.
    ALint value = -1;
    if (i >= 0) alGetSourcei(sound_source_pool[i].name, what, &value);
    return value;
  }
  // Runs the sound update every 20 ms of real time (the device plays in real time) until the
  // condition holds or two seconds pass.
  template <typename Condition>
  static bool update_until(Condition done) {
    // At 20 ms a round this makes at most about 100 rounds. The condition is tested straight after
    // the update, so it sees the state that update left.
    for (Uint64 deadline = SDL_GetTicks64() + 2000; SDL_GetTicks64() < deadline;) {
      update_sound(20);
      if (done()) return true;
      SDL_Delay(20);
    }
    return false;
  }

  std::string data_;

 private:
  // Held by pointer so that TearDown can end it at a chosen moment, after the sound system is
  // down.
  std::unique_ptr<InFolder> folder_;
  int saved_minute_ = 0;
};

// A server may start a sound at any cell: one at the far corner of the largest map is more
// than an int's square of cells away from you, and stays out of range, also once it played.
TEST_F(SoundObjects, ASoundAtTheFarCornerOfTheMapIsOutOfRangeFromTheOther) {
  tone("a.ogg", 0.3);
  start(sound_type_xml("Forever", "a.ogg", "<distance>10</distance><loops>0</loops>"));
  place_you(0.0, 0.0);
  // The squared distance is 65000 * 65000 * 2 = 8,450,000,000. Wrapped to 32 bits it would be
  // -139,934,592, which would pass as closer than 10 cells.
  const sound_cookie far = play_sound_at(find_sound_type_by_name("Forever"), 65000, 65000);
  ASSERT_NE(far, 0u);
  update_sound(20);
  EXPECT_EQ(source_of(far), -1) << "out of range: no source";
  place_you(32500.0, 32500.0);  // cell (65000, 65000)
  update_sound(20);
  EXPECT_GE(source_of(far), 0) << "beside it, it plays";
  place_you(0.0, 0.0);
  update_sound(20);
  EXPECT_EQ(source_of(far), -1) << "back at the other corner the source is handed back";
  stop_sound(far);
}

TEST_F(SoundObjects, APositionalSoundOutOfRangeWaitsUntilYouComeNear) {
  tone("a.ogg", 0.3);
  // The two types differ only in their loop count, so the difference in how long they wait comes
  // from that alone.
  start(sound_type_xml("Forever", "a.ogg", "<distance>10</distance><loops>0</loops>") +
        sound_type_xml("Once", "a.ogg", "<distance>10</distance><loops>1</loops>"));
  place_you(0.0, 0.0);
  const sound_cookie forever = play_sound_at(find_sound_type_by_name("Forever"), 100, 100);
  const sound_cookie once = play_sound_at(find_sound_type_by_name("Once"), 100, 100);
  ASSERT_NE(forever, 0u);
  ASSERT_NE(once, 0u);
  EXPECT_EQ(source_of(forever), -1) << "out of range: no source";
  // The waiting time is what the caller passes, not real time: the two calls add up to 1200 ms,
  // past the one-second limit, without any delay.
  update_sound(600);
  update_sound(600);
  EXPECT_EQ(object_of(once), -1) << "a sound with a loop count ends after a second of waiting";
  ASSERT_GE(object_of(forever), 0) << "a sound that loops until stopped keeps waiting";

  // Four cells off on each axis gives 16 + 16 = 32. That is in range for a distance of 10 because
  // the limit is in plain cells, 100 when squared; comparing 32 with 10 itself would keep the
  // sound silent.
  place_you(48.0, 48.0);  // cell (96, 96): 32 squared cells away
  update_sound(20);
  const int entry = source_of(forever);
  ASSERT_GE(entry, 0) << "in range it gets a source";
  EXPECT_EQ(source_int(forever, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_EQ(source_int(forever, AL_SOURCE_RELATIVE), AL_FALSE);
  EXPECT_EQ(source_int(forever, AL_LOOPING), AL_TRUE);

  place_you(0.0, 0.0);
  update_sound(20);
  EXPECT_EQ(source_of(forever), -1) << "walking away hands the source back";
  // The object outlives its source: it keeps its cookie and only its playing flag drops, which is
  // what lets it resume below.
  EXPECT_EQ(sound_objects[object_of(forever)].playing, 0);
  place_you(50.0, 50.0);
  update_sound(20);
  EXPECT_GE(source_of(forever), 0) << "and coming back resumes it";
  stop_sound(forever);
  EXPECT_EQ(object_of(forever), -1);
  // The other sound ended while waiting and never held a source, so none may be left in use.
  EXPECT_EQ(used_sources, 0);
}

TEST_F(SoundObjects, UniqueSoundsKeepFiveCellsApart) {
  tone("fire.ogg", 0.2);
  start(sound_type_xml("Fire", "fire.ogg", "<loops>0</loops>"));
  const int fire = find_sound_type_by_name("Fire");
  const sound_cookie first = play_sound_object_unique(fire, 100, 100);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(play_sound_object_unique(fire, 104, 96), 0u) << "within 5 cells in x and y";
  // Each axis is judged by itself: 5 and 5 is about 7.1 cells in a straight line, yet it still
  // counts as near.
  EXPECT_EQ(play_sound_object_unique(fire, 105, 105), 0u) << "5 cells is still near";
  // Ten cells off in x is enough, though y is the same. The refused calls above left no object
  // behind that could block this one.
  const sound_cookie apart = play_sound_object_unique(fire, 110, 100);
  EXPECT_NE(apart, 0u);
  // The cell is far from both sounds, so the refusal comes from the type, not from a neighbour.
  EXPECT_EQ(play_sound_object_unique(-1, 300, 300), 0u);

  stop_sounds_at_position(100, 100);
  EXPECT_EQ(object_of(first), -1) << "a removed particle system's sound stops";
  EXPECT_GE(object_of(apart), 0) << "only at exactly that cell";
}

TEST_F(SoundObjects, GainsFollowCategoryOptionsVariantAndRain) {
  tone("a.ogg", 1.0);
  const char* categories[] = {"environmental", "map", "actor", "walking", "crowd", "gamewin", "warnings", "client"};
  std::string content;
  for (const char* c : categories)
    content += sound_type_xml(c, "a.ogg", std::string("<type>") + c + "</type><positional>0</positional><loops>0</loops>");
  // Written out by hand because sound_type_xml has no place for a variant's gain. It names no
  // category, so no option applies and it starts at 0.5 * 0.5 * 0.9 = 0.225.
  content += "<sound name=\"quiet\"><variant><main_sound>sound/a.ogg</main_sound><gain>0.5</gain></variant>"
             "<positional>0</positional><loops>0</loops></sound>";
  start(content);
  const struct {
    const char* type;
    float* option;    // set to 0.8 for the case
    bool muffled;     // halved by full rain
    float variant;    // the variant's gain
  } cases[] = {
      {"environmental", &enviro_gain, false, 1.0f}, {"map", &enviro_gain, true, 1.0f},
      {"actor", &actor_gain, true, 1.0f},           {"walking", &walking_gain, true, 1.0f},
      {"crowd", &crowd_gain, true, 1.0f},           {"gamewin", &gamewin_gain, false, 1.0f},
      {"warnings", &warn_gain, false, 1.0f},        {"client", &client_gain, false, 1.0f},
      {"quiet", nullptr, false, 0.5f},
  };
  sound_gain = 0.5f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    if (c.option) *c.option = 0.8f;
    const float category = c.option ? 0.8f : 1.0f;
    // The case before left full rain on; it has to be dry again for the first expectation, which
    // has no rain factor.
    weather_weights[1] = 0.0f;
    const sound_cookie cookie = add_sound_object_gain(find_sound_type_by_name(c.type), 0, 0, 1, 0.9f);
    ASSERT_GE(source_of(cookie), 0);
    EXPECT_FLOAT_EQ(source_gain(cookie), category * 0.5f * c.variant * 0.9f);

    weather_weights[1] = 1.0f;
    update_sound(20);
    EXPECT_FLOAT_EQ(source_gain(cookie), category * 0.5f * c.variant * 0.9f * (c.muffled ? 0.5f : 1.0f))
        << "the update applies the rain";
    // No update follows this call: the new gain must reach the source at once and still carry the
    // rain's factor.
    sound_source_set_gain(cookie, 0.4f);
    EXPECT_FLOAT_EQ(source_gain(cookie), category * 0.5f * c.variant * 0.4f * (c.muffled ? 0.5f : 1.0f))
        << "setting the gain reaches the source";
    stop_sound(cookie);
    // The options are globals, and two cases share enviro_gain, so each case puts its own back.
    if (c.option) *c.option = 1.0f;
  }
  sound_gain = 1.0f;
}

TEST_F(SoundObjects, TheRainsOwnSoundIsNotMuffled) {
  tone("rain.ogg", 1.0);
  // The type is "map", a category that rain halves, so only the match with rain_sound can keep
  // this sound at full gain.
  start(sound_type_xml("Rain", "rain.ogg", "<type>map</type><positional>0</positional><loops>0</loops>"));
  const sound_cookie rain = start_server_sound(0, 0, 0, 1);
  ASSERT_GE(source_of(rain), 0);
  rain_sound = rain;
  weather_weights[1] = 1.0f;
  update_sound(20);
  EXPECT_FLOAT_EQ(source_gain(rain), 1.0f);
  // With the cookie forgotten, the same source counts as an ordinary map sound, and the next
  // update halves it.
  rain_sound = 0;
  update_sound(20);
  EXPECT_FLOAT_EQ(source_gain(rain), 0.5f);
  // Slots run from 0 to 9. 10 and -1 lie outside, while 9 is a valid slot with nothing in it; all
  // three give cookie 0.
  EXPECT_EQ(start_server_sound(10, 0, 0, 1), 0u);
  EXPECT_EQ(start_server_sound(-1, 0, 0, 1), 0u);
  EXPECT_EQ(start_server_sound(9, 0, 0, 1), 0u) << "a slot without a sound";
  EXPECT_TRUE(log().has("Unable to find server sound: 10"));
  EXPECT_TRUE(log().has("Unable to find server sound: 9"));
}

// Left open by the sound objects' rules: a type that loops until stopped plays its intro once
// and then its main stage on and on; a type with a loop count plays what was queued once and
// its object ends.
TEST_F(SoundObjects, StagesPlayIntroOnceThenLoopTheMainOrRunToTheOutro) {
  // Short tones keep the test quick: the limited sound's queue lasts 0.1 + 2 * 0.1 + 0.1 = 0.4 s,
  // well inside the two seconds update_until allows.
  tone("in.ogg", 0.1);
  tone("main.ogg", 0.1);
  tone("out.ogg", 0.1);
  start(sound_type_xml("Forever", "main.ogg", "<positional>0</positional><loops>0</loops>", "in.ogg", "out.ogg") +
        sound_type_xml("Twice", "main.ogg", "<positional>0</positional><loops>2</loops>", "in.ogg", "out.ogg"));
  const sound_cookie forever = play_sound_at(find_sound_type_by_name("Forever"), 0, 0);
  const sound_cookie twice = play_sound_at(find_sound_type_by_name("Twice"), 0, 0);
  const int f = source_of(forever);
  ASSERT_GE(f, 0);
  ASSERT_GE(source_of(twice), 0);
  EXPECT_EQ(sound_source_pool[f].stage, SOURCE_STAGE_INTRO);
  EXPECT_EQ(source_int(forever, AL_BUFFERS_QUEUED), 2) << "intro and main, no outro";
  // OpenAL's looping flag repeats a source's whole queue, so it may be set only once the intro has
  // been taken off and the main stage is alone.
  EXPECT_EQ(source_int(forever, AL_LOOPING), AL_FALSE) << "the intro must not loop";
  EXPECT_EQ(source_int(twice, AL_BUFFERS_QUEUED), 4) << "intro, main twice, outro";

  // The outro lasts only about five updates and the object is gone afterwards, so it has to be
  // noted while the loop runs.
  bool saw_outro = false;
  ASSERT_TRUE(update_until([&] {
    const int t = source_of(twice);
    if (t >= 0 && sound_source_pool[t].stage == SOURCE_STAGE_OUTRO) saw_outro = true;
    return object_of(twice) < 0;
  })) << "the limited sound ends once its queue is played";
  EXPECT_TRUE(saw_outro);
  // Looked up afresh, because the other sound has given up its source and the pool index may have
  // moved.
  const int g = source_of(forever);
  ASSERT_GE(g, 0) << "the endless sound still plays, after its intro, its main stage";
  EXPECT_EQ(sound_source_pool[g].stage, SOURCE_STAGE_MAIN);
  EXPECT_EQ(source_int(forever, AL_LOOPING), AL_TRUE);
  EXPECT_EQ(source_int(forever, AL_BUFFERS_QUEUED), 1);
  EXPECT_EQ(source_int(forever, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundObjects, SixtyFiveSamplesAllNeededLeaveTheLastOneWaiting) {
  tone("t.ogg", 0.5);
  // 21 types of three stages and one plain one fill the 64 buffers with samples all needed
  // by sounds on sources; the 65th sample finds no buffer.
  std::string content;
  // Buffers are counted by file, so hard links to one tone pass as separate samples without
  // running sox for each.
  for (int i = 0; i < 66; ++i) {
    if (link(("sound/t.ogg"), ("sound/s" + std::to_string(i) + ".ogg").c_str()) != 0) FAIL();
  }
  const std::string endless = "<positional>0</positional><loops>0</loops>";
  // Type t takes three files in a row: intro 3t, main 3t + 1, outro 3t + 2. The last, t = 20, uses
  // s60 to s62, so s63 fills the 64th buffer and s64 is the one too many. The outros take up
  // buffers although an endless sound never queues them.
  for (int t = 0; t < 21; ++t)
    content += sound_type_xml("T" + std::to_string(t), "s" + std::to_string(3 * t + 1) + ".ogg", endless,
                              "s" + std::to_string(3 * t) + ".ogg", "s" + std::to_string(3 * t + 2) + ".ogg");
  content += sound_type_xml("Last", "s63.ogg", endless) + sound_type_xml("Extra", "s64.ogg", endless);
  start(content);
  std::vector<sound_cookie> cookies;
  for (int t = 0; t < 21; ++t) cookies.push_back(play_sound_at(find_sound_type_by_name(("T" + std::to_string(t)).c_str()), 0, 0));
  cookies.push_back(play_sound_at(find_sound_type_by_name("Last"), 0, 0));
  for (sound_cookie c : cookies) ASSERT_GE(source_of(c), 0);
  int loaded = 0;
  // A name other than 0 marks a buffer that holds a sample.
  for (const sample_buffer& b : sample_buffers) loaded += b.name != 0;
  ASSERT_EQ(loaded, MAX_SAMPLE_BUFFERS);

  const sound_cookie extra = play_sound_at(find_sound_type_by_name("Extra"), 0, 0);
  ASSERT_NE(extra, 0u) << "the object is made";
  EXPECT_EQ(source_of(extra), -1);
  EXPECT_EQ(sound_objects[object_of(extra)].loaded, 0) << "its variant failed: it waits";
  update_sound(20);
  EXPECT_EQ(source_of(extra), -1) << "still every buffer is needed";

  // Ending T0 leaves its three samples unneeded, and the next update retries the waiting sound.
  stop_sound(cookies[0]);
  update_sound(20);
  EXPECT_GE(source_of(extra), 0) << "a buffer no playing sound needs is evicted for it";
  for (sound_cookie c : cookies) stop_sound(c);
}

TEST_F(SoundObjects, AStageEvictedWhileWaitingIsLoadedAgainBeforeItPlays) {
  tone("a.ogg", 0.3);
  start(sound_type_xml("Far", "a.ogg", "<distance>10</distance><loops>0</loops>"));
  place_you(0.0, 0.0);
  const sound_cookie far = play_sound_at(find_sound_type_by_name("Far"), 100, 100);
  const int o = object_of(far);
  ASSERT_GE(o, 0);
  // The sample is loaded when the object is made, even out of range and without a source; that is
  // what makes the eviction below possible.
  ASSERT_EQ(sound_objects[o].loaded, 1);
  LOCK_SOUND_LIST();
  // Empties every buffer by hand, in place of the eviction that other sounds would cause. The lock
  // keeps the sound thread out meanwhile.
  for (int i = 0; i < MAX_SAMPLE_BUFFERS; ++i) free_sample_buffer(i);
  UNLOCK_SOUND_LIST();
  place_you(50.0, 50.0);
  update_sound(20);
  ASSERT_GE(source_of(far), 0);
  EXPECT_EQ(source_int(far, AL_BUFFERS_QUEUED), 1) << "the main stage is queued, not an empty source";
  EXPECT_EQ(source_int(far, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundObjects, MoreThanTwoChannelsAreMixedDownToOne) {
  // Samples are 16-bit, so a frame is 2 bytes per channel kept: stereo stays at 4, while 3 and 6
  // channels come out as mono with 2.
  const struct {
    int channels;
    ALenum format;
    int frame_bytes;
  } cases[] = {{1, AL_FORMAT_MONO16, 2}, {2, AL_FORMAT_STEREO16, 4}, {3, AL_FORMAT_MONO16, 2}, {6, AL_FORMAT_MONO16, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    const std::string file = "c" + std::to_string(c.channels) + ".ogg";
    tone(file, 0.5, c.channels);
    int format = 0, size = 0;
    float frequency = 0.0f;
    char* pcm = decode_ogg_file(("./sound/" + file).c_str(), &format, &size, &frequency);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(frequency, 44100.0f);
    // Half a second at 44100 Hz is 22050 frames, so 44,100 bytes for mono and 88,200 for stereo.
    EXPECT_EQ(size, 22050 * c.frame_bytes);
    int peak = 0;
    // Half the byte count is the number of 16-bit values over all channels, so both sides of a
    // stereo tone are searched.
    for (int i = 0; i < size / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(reinterpret_cast<int16_t*>(pcm)[i])));
    EXPECT_GT(peak, 10000) << "the tone survives the mix";
    // The decoded samples belong to the caller and are released with free.
    free(pcm);
  }
}

TEST_F(SoundObjects, LongSamplesAreCutAtOneMebibyte) {
  tone("long.ogg", 13.0);  // 13 s of 16-bit mono is 1,146,600 bytes
  int format = 0, size = 0;
  float frequency = 0.0f;
  char* pcm = decode_ogg_file("./sound/long.ogg", &format, &size, &frequency);
  ASSERT_NE(pcm, nullptr);
  // The cut falls at 1,048,576 bytes, about 11.9 s of this tone.
  EXPECT_EQ(size, 1024 * 1024);
  free(pcm);
  EXPECT_EQ(decode_ogg_file("./sound/missing.ogg", &format, &size, &frequency), nullptr);
}

TEST_F(SoundObjects, TheListenerFollowsYourCellAndHeading) {
  tone("a.ogg", 0.3);
  start(sound_type_xml("A", "a.ogg"));
  // The direction is made of -1, 0 and 1 only and is not scaled to length 1. Headings in between
  // fall into sectors: 100 counts as 90, and 330 as the diagonal of 315. Rounding to the nearest
  // 45 degrees would not do, since 200 gives the diagonal (-1, -1) although 180 is closer.
  const struct {
    float rot_z;
    float at_x, at_y;
  } cases[] = {{0.0f, 0.0f, 1.0f},   {45.0f, 1.0f, 1.0f},    {90.0f, 1.0f, 0.0f},  {180.0f, 0.0f, -1.0f},
               {200.0f, -1.0f, -1.0f}, {270.0f, -1.0f, 0.0f}, {330.0f, -1.0f, 1.0f}, {100.0f, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rot_z);
    place_you(10.5, 20.25, c.rot_z);
    update_sound(20);
    ALfloat position[3] = {}, orientation[6] = {};
    alGetListenerfv(AL_POSITION, position);
    alGetListenerfv(AL_ORIENTATION, orientation);
    // Cells are twice the world position, cut to whole numbers: 10.5 gives 21, and 20.25 gives
    // 40.5 and so 40.
    EXPECT_FLOAT_EQ(position[0], 21.0f);
    EXPECT_FLOAT_EQ(position[1], 40.0f);
    // OpenAL returns six values here: the first three point ahead, the last three point up.
    EXPECT_FLOAT_EQ(orientation[0], c.at_x);
    EXPECT_FLOAT_EQ(orientation[1], c.at_y);
    EXPECT_FLOAT_EQ(orientation[5], 1.0f) << "up is z";
  }
}

TEST_F(SoundObjects, SpellSoundsTakeSlotsZeroToNineAndRestartOnTheMainThread) {
  tone("spell.ogg", 0.3);
  // The configuration ties spell effect 3 to the Shield type; the other effects have no sound.
  start(sound_type_xml("Shield", "spell.ogg", "<loops>0</loops><positional>0</positional>") +
        "<spell_effect id=\"3\">Shield</spell_effect>");
  EXPECT_EQ(start_spell_sound(-1), 0u) << "a negative index is refused";
  EXPECT_EQ(start_spell_sound(10), 0u);
  EXPECT_EQ(start_spell_sound(2), 0u) << "an empty slot";
  const sound_cookie direct = start_spell_sound(3);
  EXPECT_GE(source_of(direct), 0);
  stop_sound(direct);

  // Slot 4 now carries effect 3. Note the two numberings: start_spell_sound takes the effect,
  // active_spell_sound the slot.
  set_active_spell(4, 3);
  const sound_cookie first = active_spell_sound(4);
  ASSERT_NE(first, 0u);
  EXPECT_GE(object_of(first), 0);
  stop_all_sounds();
  EXPECT_EQ(object_of(first), -1) << "all sounds stopped takes the endless spell sound too";
  place_you(1.0, 1.0);
  update_sound(20);
  EXPECT_EQ(take_spell_sound_restart(), 0) << "not while the connection is down";
  // Stopping the sounds left the spell itself active, so this call can start its sound again,
  // under a new cookie.
  restart_active_spell_sounds();
  const sound_cookie again = active_spell_sound(4);
  EXPECT_NE(again, first);
  EXPECT_GE(object_of(again), 0);
  // Removing the spell ends its sound and empties the slot, which then reports effect -1.
  remove_active_spell(4);
  EXPECT_EQ(object_of(again), -1);
  EXPECT_EQ(active_spell_effect(4), -1);
}

TEST_F(SoundObjects, BattleCriesSoundOnAboutOneCallInThree) {
  tone("cry.ogg", 0.1);
  start(sound_type_xml("Cry", "cry.ogg", "<positional>0</positional>"));
  constexpr int TYPE = 3;
  // The actor definitions are global, so the type's own cry is put back at the end.
  const int saved = actors_defs[TYPE].battlecry_sound;
  actors_defs[TYPE].battlecry_sound = find_sound_type_by_name("Cry");
  actors_defs[TYPE].battlecry_sound_scale = 0.5f;
  // This actor is never added to the registry, so the test destroys it itself; registered ones go
  // in TearDown.
  actor_record* actor = create_bare_actor_record(9, TYPE, 5.0, 5.0, 0.0, 0.0f, 1.0f);
  seed_sound_random(3000);
  int cries = 0;
  for (int i = 0; i < 3000; ++i) {
    const sound_cookie c = start_actor_battlecry(actor);
    if (!c) continue;
    ++cries;
    EXPECT_FLOAT_EQ(sound_objects[object_of(c)].gain, 0.5f);
    // About a thousand cries are started, so each is stopped at once to keep its object from
    // taking up a place.
    stop_sound(c);
  }
  // One call in three gives about 1000 cries of 3000, with a standard deviation near 26, so the
  // bounds lie almost four deviations out. The fixed seed makes the count the same on each run.
  EXPECT_GT(cries, 900);
  EXPECT_LT(cries, 1100);
  EXPECT_EQ(start_actor_battlecry(nullptr), 0u);
  actors_defs[TYPE].battlecry_sound = saved;
  destroy_actor_record(actor);
}

TEST_F(SoundObjects, AWalkingActorKeepsOneWalkingSoundThatFollowsIt) {
  tone("step.ogg", 0.3);
  start(sound_type_xml("Step", "step.ogg", "<type>walking</type><loops>0</loops>") +
        "<defaults><walking>Step</walking></defaults>");
  place_you(1.0, 1.0);
  actor_record* walker = create_bare_actor_record(7, 0, 10.0, 10.0, 0.0, 0.0f, 1.0f);
  // With no sound on the animation and -1 passed below, the step can only come from the
  // configuration's walking default.
  walker->cur_anim.sound = -1;
  walker->cur_anim.sound_scale = 1.0f;
  walker->moving = 1;
  add_actor_to_registry(walker, nullptr);
  // Held across both calls, because they read and write the walker's record.
  actor_registry_token token = acquire_actor_registry();
  choose_actor_walking_sound(walker, -1);
  const sound_cookie step = walker->actor_sound;
  choose_actor_walking_sound(walker, -1);
  release_actor_registry(token);
  ASSERT_NE(step, 0u);
  EXPECT_EQ(walker->actor_sound, step) << "the same sound is not started twice";
  // Counting the objects also catches a second sound that was started without its cookie being
  // stored in the actor.
  int objects = 0;
  for (const sound_object& o : sound_objects) objects += o.cookie != 0;
  EXPECT_EQ(objects, 1);

  // The actor moves from cell (20, 20) to (24, 22). Nothing tells the sound about it: the update
  // has to read the new place from the actor.
  token = acquire_actor_registry();
  walker->x = 12.0;
  walker->y = 11.0;
  release_actor_registry(token);
  update_sound(20);
  const int entry = source_of(step);
  ASSERT_GE(entry, 0);
  ALfloat at[3] = {};
  alGetSourcefv(sound_source_pool[entry].name, AL_POSITION, at);
  EXPECT_FLOAT_EQ(at[0], 24.0f) << "the source follows the actor's cell";
  EXPECT_FLOAT_EQ(at[1], 22.0f);
}

}  // namespace

// The engine on OpenAL Soft's null back end: start and shutdown, the device fallbacks and
// failures, the source pool's order, cookies, the switches and the Ogg helpers.
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/string_utils.h"
#include "sound/sound_objects.h"
#include "sound_test_support.h"

using namespace sound_test;

namespace {

// Priorities of the used entries, front to back.
std::vector<int> used_priorities() {
  // Used entries are packed at the front of the pool, so the first used_sources entries are
  // exactly the ones in use.
  std::vector<int> out;
  for (int i = 0; i < used_sources; ++i) out.push_back(sound_source_pool[i].priority);
  return out;
}

// Claims an entry and marks it as carrying object `object`, as a sound object would.
sound_source* claim_for(int priority, int object) {
  // Gives null when no entry can be had. The pointer is good only until the next claim or release,
  // which may move entries; a test that needs the source or the sound later copies its name or
  // cookie.
  sound_source* entry = claim_sound_source(priority);
  if (entry) {
    // Claiming only places the entry and its priority; what it carries is filled in by the caller.
    entry->object = object;
    entry->stage = SOURCE_STAGE_MAIN;
    entry->cookie = take_sound_cookie();
  }
  return entry;
}

// Adds nothing to the shared fixture; it only groups these tests under their own name.
class SoundEngine : public SoundFixture {};

}  // namespace

// Three rounds, because something left over from one shutdown would show in the next start or in
// the count of open devices.
TEST_F(SoundEngine, InitAndShutdownCyclesOpenAndCloseOneDevice) {
  enable_sound = 1;
  for (int cycle = 0; cycle < 3; ++cycle) {
    init_sound();
    ASSERT_TRUE(sound_inited) << cycle;
    EXPECT_TRUE(sound_on);
    // Both switches are on after a start, although this test asks only for effects.
    EXPECT_TRUE(music_on);
    EXPECT_EQ(max_sources, 64);
    EXPECT_EQ(max_streams, 7);
    EXPECT_EQ(used_sources, 0);
    EXPECT_TRUE(sound_thread_exists());
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(al_faults::devices_open, 1);
    // With 64 sources made, each pool entry must hold a real one. alIsSource needs the current
    // context, so this can only be asked before the shutdown.
    for (const auto& entry : sound_source_pool) EXPECT_TRUE(alIsSource(entry.name));
    ALfloat at_up[6] = {};
    alGetListenerfv(AL_ORIENTATION, at_up);
    // OpenAL gives the viewing direction first and then the up vector: the listener looks along y,
    // with z pointing up.
    EXPECT_EQ(std::vector<float>(at_up, at_up + 6), (std::vector<float>{0, 1, 0, 0, 0, 1}));

    init_sound();  // a second call changes nothing
    EXPECT_EQ(al_faults::devices_open, 1);

    destroy_sound();
    EXPECT_FALSE(sound_inited);
    EXPECT_FALSE(sound_on);
    EXPECT_FALSE(music_on);
    EXPECT_FALSE(sound_thread_exists());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(al_faults::devices_open, 0);
    // 0 names no source. The old names died with the context and must not be used after the next
    // start.
    for (const auto& entry : sound_source_pool) EXPECT_EQ(entry.name, 0u);
  }
  EXPECT_TRUE(log().has("Sound devices detected: "));
  EXPECT_TRUE(log().has("Soundcard device attempted: "));
  EXPECT_TRUE(log().has("Soundcard device in-use: "));
}

TEST_F(SoundEngine, NothingStartsWhileDisabledOrUnwanted) {
  // The demo data has a configuration that could be read, so a type count of 0 below means that
  // reading was not attempted.
  InFolder here(demo_data_dir());
  struct row {
    int disable, sound, music;
  } rows[] = {{1, 1, 1}, {0, 0, 0}};
  for (const row& r : rows) {
    disable_sound = r.disable;
    enable_sound = r.sound;
    enable_music = r.music;
    init_sound();
    EXPECT_FALSE(sound_inited) << r.disable << r.sound << r.music;
    EXPECT_EQ(al_faults::devices_open, 0);
    EXPECT_EQ(sound_type_count, 0) << "the configuration is not read";
  }
  // Started for real, the engine reads the configuration when none is loaded.
  disable_sound = 0;
  // enable_sound is still 0 from the last row, so music alone is enough to start the engine.
  enable_music = 1;
  init_sound();
  EXPECT_TRUE(sound_inited);
  EXPECT_GE(find_sound_type_by_name("Button Click"), 0);
}

TEST_F(SoundEngine, NamedDeviceThatFailsFallsBackToTheDefault) {
  enable_sound = 1;
  strcpy_capped(sound_device, "Nonexistent Card", sizeof(sound_device));
  init_sound();
  EXPECT_TRUE(sound_inited);
  // The failed attempt leaves nothing behind: only the default device counts as open.
  EXPECT_EQ(al_faults::devices_open, 1);
  EXPECT_TRUE(log().has("Soundcard device attempted: Nonexistent Card"));
  EXPECT_TRUE(log().has("Soundcard device specified (Nonexistent Card) failed. Using default device: "));
}

// The rows stop the start at three successive steps: opening the device, creating the context and
// making the first source. The later the failure, the more has to be undone, and in each case no
// device, context or thread may remain.
TEST_F(SoundEngine, StartFailuresLeaveSoundOffAndNoDeviceOpenAndARetryWorks) {
  struct row {
    const char* what;
    int fail_open, fail_context, source_limit;
    const char* message;
  } rows[] = {
      {"no device", 1, 0, -1, "alcOpenDevice(): Error initializing sound: "},
      {"no context", 0, 1, -1, "context: Error initializing sound: "},
      {"no source", 0, 0, 0,
       "alGenSources(): Error initializing sound: Error creating sources. Sound is disabled - Out of Memory"},
  };
  enable_sound = 1;
  for (const row& r : rows) {
    LogWatch watch;
    // Clears the failure of the row before, so that each row tests one step only.
    al_faults::reset();
    al_faults::fail_open = r.fail_open;
    al_faults::fail_context = r.fail_context;
    al_faults::source_limit = r.source_limit;
    init_sound();
    EXPECT_FALSE(sound_inited) << r.what;
    EXPECT_FALSE(sound_on) << r.what;
    EXPECT_FALSE(music_on) << r.what;
    EXPECT_FALSE(sound_thread_exists()) << r.what;
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << r.what;
    EXPECT_EQ(al_faults::devices_open, 0) << r.what;
    EXPECT_TRUE(watch.has(r.message)) << r.what << "\n" << watch.text();
  }
  // The next switch tries again, with a device of its own.
  al_faults::reset();
  init_sound();
  EXPECT_TRUE(sound_inited);
  EXPECT_EQ(al_faults::devices_open, 1);
}

// Running out of sources is not an error as long as one was made: the engine works with what it
// got. The limit for streams changes between 16 and 17 sources, and both sides are tested.
TEST_F(SoundEngine, FewerSourcesLowerTheLimitsAndSixteenOrFewerLeaveFourStreams) {
  struct row {
    int made, max_sources, max_streams;
  } rows[] = {{10, 10, 4}, {16, 16, 4}, {17, 17, 7}, {64, 64, 7}};
  enable_sound = 1;
  for (const row& r : rows) {
    // Also restarts the count of sources made. Without that, the sources of earlier rounds would
    // use up this round's limit.
    al_faults::reset();
    al_faults::source_limit = r.made;
    init_sound();
    ASSERT_TRUE(sound_inited) << r.made;
    EXPECT_EQ(max_sources, r.max_sources) << r.made;
    EXPECT_EQ(max_streams, r.max_streams) << r.made;
    // Needed between rounds, as init_sound does nothing while the engine is running.
    destroy_sound();
  }
}

// A lower number means more important, and the pool is sorted by it. Claims of 3, 7 and 5 end up
// as 3, 5, 7. Each entry takes its OpenAL source along when it moves, so a sound that is playing
// keeps its source.
TEST_F(SoundEngine, NewSoundsGoBeforeEqualOrLowerImportance) {
  enable_sound = 1;
  init_sound();
  // The engine's thread runs once init_sound has returned, so the pool is changed and read under
  // the list lock.
  LOCK_SOUND_LIST();
  sound_source* a = claim_for(3, 1);
  ASSERT_EQ(a, &sound_source_pool[0]);
  ALuint name_a = a->name;
  ALuint name_1 = sound_source_pool[1].name;
  ALuint name_2 = sound_source_pool[2].name;
  sound_source* b = claim_for(7, 2);
  ASSERT_EQ(b, &sound_source_pool[1]);  // the first free entry
  sound_source* c = claim_for(5, 3);
  ASSERT_EQ(c, &sound_source_pool[1]);  // inserted before the less important one
  EXPECT_EQ(used_priorities(), (std::vector<int>{3, 5, 7}));
  // Entries move with their OpenAL source; the inserted entry brought the free one's.
  EXPECT_EQ(sound_source_pool[0].name, name_a);
  // The entry with priority 7 was at index 1 and moved to 2 with its source name_1. The new entry
  // at index 1 got name_2, the source of the free entry that made room.
  EXPECT_EQ(sound_source_pool[2].name, name_1);
  EXPECT_EQ(sound_source_pool[2].object, 2);
  EXPECT_EQ(sound_source_pool[1].name, name_2);
  sound_source* d = claim_for(5, 4);
  EXPECT_EQ(d, &sound_source_pool[1]);  // equal importance: the newer one goes first
  EXPECT_EQ(used_priorities(), (std::vector<int>{3, 5, 5, 7}));
  EXPECT_EQ(sound_source_pool[2].object, 3);

  // Releasing closes the pool up and puts the emptied entry behind the used ones.
  ALuint released = sound_source_pool[1].name;
  release_sound_source(&sound_source_pool[1], -1);
  EXPECT_EQ(used_priorities(), (std::vector<int>{3, 5, 7}));
  EXPECT_EQ(sound_source_pool[3].name, released);
  EXPECT_EQ(sound_source_pool[3].object, -1);
  EXPECT_EQ(sound_source_pool[3].cookie, 0u);
  EXPECT_EQ(stop_source_by_index(2), 1);
  // The first call removed the entry at index 2 and left two in use, so the same index now lies
  // outside the used part. Such an index, or a negative one, gives 0.
  EXPECT_EQ(stop_source_by_index(2), 0);
  EXPECT_EQ(stop_source_by_index(-1), 0);
  EXPECT_EQ(used_priorities(), (std::vector<int>{3, 5}));
  UNLOCK_SOUND_LIST();
}

// A free last entry is not handed out directly. It fills up only when a new sound is inserted
// before one of equal or lower importance and pushes the others back.
TEST_F(SoundEngine, TheLastEntryIsOnlyReachedByInsertion) {
  enable_sound = 1;
  al_faults::source_limit = 4;
  init_sound();
  ASSERT_EQ(max_sources, 4);
  LOCK_SOUND_LIST();
  for (int i = 0; i < 3; ++i) ASSERT_NE(claim_for(5, i), nullptr);
  ASSERT_EQ(used_sources, 3);  // one short of full
  // Priority 6 comes after the three fives and would have to go into the last entry, so it is
  // turned down although that entry is free.
  EXPECT_EQ(claim_sound_source(6), nullptr) << "no playing sound is as unimportant";
  sound_source* last = claim_for(5, 9);
  ASSERT_EQ(last, &sound_source_pool[0]);
  EXPECT_EQ(used_sources, 4);
  // Each equal claim went to the front, giving the objects 9, 2, 1, 0 from front to back.
  EXPECT_EQ(sound_source_pool[3].object, 0) << "the oldest moved into the last entry";
  // A full pool turns down even the most important sound; nothing that is playing gives way to it.
  EXPECT_EQ(claim_sound_source(0), nullptr) << "full";
  UNLOCK_SOUND_LIST();
  destroy_sound();

  // A pool of one source hands out nothing.
  al_faults::reset();
  al_faults::source_limit = 1;
  init_sound();
  ASSERT_EQ(max_sources, 1);
  LOCK_SOUND_LIST();
  // The only entry is also the last one, and an empty pool has no sound to insert before.
  EXPECT_EQ(claim_sound_source(0), nullptr);
  UNLOCK_SOUND_LIST();
}

TEST_F(SoundEngine, StoppingASoundFreesOnlyItsObjectAndSources) {
  enable_sound = 1;
  init_sound();
  LOCK_SOUND_LIST();
  sound_source* kept = claim_for(5, 1);
  ASSERT_NE(kept, nullptr);
  // Copied at once, because the next claim has priority 3 and goes in front of this entry, after
  // which the pointer shows another sound.
  const sound_cookie kept_cookie = kept->cookie;
  sound_source* stopped = claim_for(3, 2);
  ASSERT_NE(stopped, nullptr);
  const sound_cookie cookie = stopped->cookie;
  sound_source* stream = claim_sound_source(0);
  ASSERT_NE(stream, nullptr);
  stream->object = 0;
  stream->stage = SOURCE_STAGE_STREAM;
  stream->cookie = take_sound_cookie();
  const sound_cookie stream_cookie = stream->cookie;
  // Filled in by hand to look like playing objects. Their cookies equal those of the sources,
  // which is how stop_sound finds the two together.
  sound_objects[1].type = 4;
  sound_objects[1].cookie = kept_cookie;
  sound_objects[2].type = 4;
  sound_objects[2].cookie = cookie;
  UNLOCK_SOUND_LIST();

  stop_sound(0);
  stop_sound(0xABCDEFu);
  stop_sound(stream_cookie);
  EXPECT_EQ(used_sources, 3) << "zero, unknown and stream cookies stop nothing";
  stop_sound(cookie);
  EXPECT_EQ(used_priorities(), (std::vector<int>{0, 5}));
  // A type of -1 and a cookie of 0 mark an object as free.
  EXPECT_EQ(sound_objects[2].type, -1);
  EXPECT_EQ(sound_objects[2].cookie, 0u);
  EXPECT_EQ(sound_objects[1].cookie, kept_cookie);
  // Clears the object that is still marked as playing, so that the next test does not find it.
  empty_all_sound_objects();
}

// 0 means no sound: emptied entries hold it, and stop_sound(0) stops nothing. After 0xFFFFFFFF the
// counter therefore goes on with 1.
TEST_F(SoundEngine, CookiesSkipZeroWhenTheCounterWraps) {
  next_sound_cookie = 0xFFFFFFFEu;
  EXPECT_EQ(take_sound_cookie(), 0xFFFFFFFEu);
  EXPECT_EQ(take_sound_cookie(), 0xFFFFFFFFu);
  EXPECT_EQ(take_sound_cookie(), 1u);
  EXPECT_EQ(take_sound_cookie(), 2u);
}

TEST_F(SoundEngine, SwitchingTheLastKindOfSoundOffShutsTheEngineDown) {
  // Runs both orders, since either kind of sound can be the last one switched off.
  for (int effects_last : {1, 0}) {
    enable_sound = 1;
    enable_music = 1;
    turn_sound_on();
    ASSERT_TRUE(sound_inited);
    if (effects_last) {
      flip_enable_music(&enable_music);  // music off; effects keep the device
      EXPECT_TRUE(sound_inited);
      EXPECT_TRUE(sound_thread_exists());
      flip_enable_sound(&enable_sound);
    } else {
      flip_enable_sound(&enable_sound);
      EXPECT_TRUE(sound_inited);
      flip_enable_music(&enable_music);
    }
    EXPECT_FALSE(sound_inited) << effects_last;
    EXPECT_FALSE(sound_thread_exists()) << effects_last;
    EXPECT_EQ(al_faults::devices_open, 0) << effects_last;
  }
}

TEST_F(SoundEngine, EffectsOffWithMusicOnKeepsOnlyStreams) {
  enable_sound = 1;
  enable_music = 1;
  turn_sound_on();
  ASSERT_TRUE(sound_inited);
  LOCK_SOUND_LIST();
  claim_for(2, 1);
  sound_source* stream = claim_sound_source(1);
  stream->object = 0;
  stream->stage = SOURCE_STAGE_STREAM;
  // Kept by name, as the claims that follow can move the entry.
  ALuint stream_name = stream->name;
  claim_for(4, 2);
  claim_for(3, 3);
  UNLOCK_SOUND_LIST();
  turn_sound_off();
  EXPECT_EQ(enable_sound, 0);
  EXPECT_TRUE(sound_inited);
  ASSERT_EQ(used_sources, 1);
  // The stream was at the front with three effects behind it. The same source name shows that it
  // survived and was not replaced.
  EXPECT_EQ(sound_source_pool[0].name, stream_name);
  EXPECT_EQ(sound_source_pool[0].stage, SOURCE_STAGE_STREAM);

  // Paused sources play again when effects come back.
  std::vector<short> quiet(44100);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  // The size is in bytes: 44100 samples of two bytes are 88200, one second of silence.
  alBufferData(buffer, AL_FORMAT_MONO16, quiet.data(), static_cast<ALsizei>(quiet.size() * 2), 44100);
  LOCK_SOUND_LIST();
  ALuint paused = claim_for(5, 4)->name;
  alSourcei(paused, AL_BUFFER, static_cast<ALint>(buffer));
  // Looped, so that the source cannot reach its end and stop before its state is read.
  alSourcei(paused, AL_LOOPING, AL_TRUE);
  alSourcePlay(paused);
  alSourcePause(paused);
  UNLOCK_SOUND_LIST();
  ALint state = 0;
  alGetSourcei(paused, AL_SOURCE_STATE, &state);
  ASSERT_EQ(state, AL_PAUSED);
  // Cleared first, so that the check below shows that turn_sound_on set it.
  spell_sounds_need_restart = 0;
  turn_sound_on();
  alGetSourcei(paused, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  EXPECT_EQ(enable_sound, 1);
  EXPECT_TRUE(spell_sounds_need_restart);
  alSourceStop(paused);
  // OpenAL does not delete a buffer that is still attached to a source, so the source is stopped
  // and emptied first.
  alSourcei(paused, AL_BUFFER, 0);
  alDeleteBuffers(1, &buffer);
}

// Sound is wanted, but view_ready is 0, so neither switch may open a device.
TEST_F(SoundEngine, SwitchesWaitForTheGameWindow) {
  view_ready = 0;
  enable_sound = 1;
  turn_sound_on();
  switch_music_on();
  EXPECT_FALSE(sound_inited);
  EXPECT_EQ(al_faults::devices_open, 0);
}

TEST_F(SoundEngine, DisablingTheSystemEmptiesItAndEnablingRestartsWhatIsWanted) {
  // Has to stay the current folder for the whole test, because the restart reads the configuration
  // again by its relative path.
  InFolder here(demo_data_dir());
  enable_sound = 1;
  ASSERT_EQ(read_sound_config_file("sound/sound_config.xml"), 1);
  turn_sound_on();
  ASSERT_TRUE(sound_inited);
  // Disabling does more than shut the engine down: it also empties the tables. enable_sound stays
  // as it was, which is how the second flip knows that sound is wanted again.
  flip_disable_sound(&disable_sound);
  EXPECT_EQ(disable_sound, 1);
  EXPECT_FALSE(sound_inited);
  EXPECT_FALSE(sound_config_loaded());
  EXPECT_EQ(sound_type_count, 0);
  EXPECT_EQ(al_faults::devices_open, 0);
  flip_disable_sound(&disable_sound);
  EXPECT_EQ(disable_sound, 0);
  EXPECT_TRUE(sound_inited);
  EXPECT_GT(sound_type_count, 0) << "read again when the device opened";
}

TEST_F(SoundEngine, OggInputOpensVorbisAndRefusesTheRest) {
  InFolder here(demo_data_dir());
  OggVorbis_File decoder;
  ASSERT_EQ(open_ogg_input("sound/connected.ogg", &decoder), 1);
  vorbis_info* info = ov_info(&decoder, -1);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->rate, 44100);
  // After a successful open the caller owns the decoder and must clear it. The failed opens below
  // leave nothing to clear.
  ov_clear(&decoder);

  LogWatch watch;
  EXPECT_EQ(open_ogg_input("sound/no_such.ogg", &decoder), 0);
  EXPECT_TRUE(watch.has("Error: Can't open file \"sound/no_such.ogg\": No such file or directory"));
  EXPECT_EQ(open_ogg_input("sound/sound_config.xml", &decoder), 0);
  // The file exists but holds XML; -132 is the Vorbis library's OV_ENOTVORBIS.
  EXPECT_TRUE(watch.has("Error opening ogg file: sound/sound_config.xml. Ogg error: -132"));
}

TEST_F(SoundEngine, OggErrorsAreLoggedWithTheirTexts) {
  struct row {
    int code;
    const char* text;
  } rows[] = {{OV_FALSE, "Ogg error media false."},
              {OV_EOF, "Ogg error media EOF."},
              {OV_HOLE, "Ogg error media hole."},
              {OV_EREAD, "Read from media."},
              {OV_EFAULT, "Internal logic fault (bug or heap/stack corruption."},
              {OV_EINVAL, "Ogg error media EINVAL."},
              {OV_ENOTVORBIS, "Not Vorbis data."},
              {OV_EBADHEADER, "Invalid Vorbis header."},
              {OV_EVERSION, "Vorbis version mismatch."},
              {OV_EBADLINK, "Ogg error media EBADLINK."},
              {OV_ENOSEEK, "Ogg error media ENOSEEK."},
              {-999, "Unknown Ogg error."}};
  // The last row's -999 is not a code of the library and stands for the unknown ones. A new watch
  // for each row keeps one text from passing for another.
  for (const row& r : rows) {
    LogWatch watch;
    log_ogg_error(r.code);
    EXPECT_TRUE(watch.has(std::string("Error: ") + r.text)) << r.code << "\n" << watch.text();
  }
}

// Particle definitions without GL: the ".part" reader line by line with its broken lines,
// limits and start-circle repair, the 500-slot cache found by normalised name, the
// path comparison, and the name mapping that hands well-known files to the eye-candy engine.
#include "world/particle_defs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "render/camera.h"
#include "world/particles.h"
#include "world_test_support.h"

using gfx_test::LogWatch;

namespace {

// A whole file, line 1 first: a small permanent fire with a light and a trailing value.
std::vector<std::string> fire_lines() {
  // The tests change lines by index, and index n holds line n + 1 of the file: 0 is the version, 1
  // the kind, 2 the blend factors, 3 the particle count, 8 and 9 the start rectangle, 10 its
  // circle and 11 the lowest velocity. The light begins at index 19. The values stay text so that
  // a test can put in something that is no number.
  return {"2",           "4",           "302,1",           "100",             "-1",           "3",
          "1.5",         "0",           "-0.1,-0.2,0.0",   "0.1,0.2,0.3",     "0.0",          "-0.01,0.0,0.01",
          "0.01,0.0,0.02", "0.9,0.4,0.1,0.8", "1.0,0.6,0.2,1.0", "0,0,-0.001", "0,0,0.001", "0,0,0,-0.03",
          "0,0,0,-0.01", "1",           "0.0,0.0,0.5",     "1.0,0.5,0.25",    "7"};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its line end too, so a shortened list still ends with a complete line.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class ParticleDefs : public world_test::MapFixture {
 protected:
  // The three options are globals shared with other suites, so they are saved before a test
  // changes them. Eye candy is switched off at the start, which makes add_particle_sys load files
  // unless a test turns it on.
  void SetUp() override {
    MapFixture::SetUp();
    saved_eye_candy = use_eye_candy;
    saved_fancy_smoke = use_fancy_smoke;
    saved_poor_man = poor_man;
    use_eye_candy = 0;
    gfx_test::run("mkdir -p '" + data + "particles'");
  }
  // Running particle systems go before the definitions they were made from, and effects are
  // recalled as well, so nothing started by a test runs on into the next. The base class tears
  // down last because the steps here still belong to its set-up.
  void TearDown() override {
    destroy_all_particles();
    free_particle_defs();
    ec_recall_all_effects();
    use_eye_candy = saved_eye_candy;
    use_fancy_smoke = saved_fancy_smoke;
    poor_man = saved_poor_man;
    MapFixture::TearDown();
  }
  // Writes under the fixture's data folder, where a name beginning with "./particles/" is looked
  // up.
  void put_part(const std::string& name, const std::string& text) {
    orvane_test::write_file(data + "particles/" + name, text);
  }
  // Reads straight from memory, past the cache and the disk, so the name is used just for
  // file_name and for messages. The definition is reset first; otherwise a value left by an
  // earlier read could pass for one that was just read.
  static int read(const std::string& text, particle_definition* def) {
    *def = particle_definition{};
    return read_particle_def_data(text.data(), text.size(), "./particles/t.part", def);
  }
  int saved_eye_candy = 0, saved_fancy_smoke = 0, saved_poor_man = 0;
};

TEST_F(ParticleDefs, AWholeFileFillsEveryFieldInFileOrder) {
  particle_definition d;
  ASSERT_EQ(read(joined(fire_lines()), &d), 1);
  EXPECT_STREQ(d.file_name, "./particles/t.part");
  EXPECT_EQ(d.kind, FIRE_PARTICLE_SYS);
  // Blend factors are written in hexadecimal without a prefix, so the text 302 means 0x302 and not
  // decimal 302.
  EXPECT_EQ(d.blend_source, 0x302u);
  EXPECT_EQ(d.blend_destination, 1u);
  EXPECT_EQ(d.particle_count, 100);
  // A lifetime of -1 marks a system that does not run out.
  EXPECT_EQ(d.time_to_live, -1);
  EXPECT_EQ(d.texture, 3);
  EXPECT_FLOAT_EQ(d.size, 1.5f);
  EXPECT_FLOAT_EQ(d.position_min[1], -0.2f);
  EXPECT_FLOAT_EQ(d.position_max[2], 0.3f);
  EXPECT_FLOAT_EQ(d.velocity_max[2], 0.02f);
  EXPECT_FLOAT_EQ(d.colour_min[3], 0.8f);
  EXPECT_FLOAT_EQ(d.acceleration_min[2], -0.001f);
  EXPECT_FLOAT_EQ(d.colour_change_max[3], -0.01f);
  EXPECT_EQ(d.light, 1);
  EXPECT_FLOAT_EQ(d.light_offset[2], 0.5f);
  EXPECT_FLOAT_EQ(d.light_colour[2], 0.25f);
  EXPECT_EQ(d.trailing_value, 7);

  // A file may stop after line 19: no light, no trailing value.
  std::vector<std::string> short_file = fire_lines();
  // Nineteen lines end with the upper colour change, just before the light. The result is still 1,
  // since what follows is optional.
  short_file.resize(19);
  ASSERT_EQ(read(joined(short_file), &d), 1);
  EXPECT_EQ(d.light, 0);
  // -1 stands for a trailing value that the file did not give.
  EXPECT_EQ(d.trailing_value, -1);
}

// One change to the good file and what must come of it. result is what the reader returns: 1 for a
// usable definition, even a partial one, and 0 for a refused file. check is left null for refused
// files, whose contents are not examined.
struct reader_case {
  const char* what;
  std::function<void(std::vector<std::string>&)> change;
  int result;
  std::function<void(const particle_definition&)> check;
  const char* logged;  // null: nothing is logged
};

TEST_F(ParticleDefs, BrokenLinesLimitsAndBadValuesAsTheReaderMeetsThem) {
  const reader_case cases[] = {
      {"broken line 12: zero velocities and colours, no light",
       [](auto& l) { l[11] = "fast"; }, 1,
       [](const particle_definition& d) {
         EXPECT_FLOAT_EQ(d.velocity_min[0], 0.0f);
         EXPECT_FLOAT_EQ(d.velocity_max[2], 0.0f);
         EXPECT_FLOAT_EQ(d.colour_max[0], 0.0f);
         EXPECT_EQ(d.light, 0);
         EXPECT_EQ(d.trailing_value, -1);
         EXPECT_FLOAT_EQ(d.position_max[2], 0.3f) << "the lines before it stay";
       },
       "load_particle_def(): fscanf error file=[./particles/t.part] line 12"},
      {"a line with too few values is broken",
       [](auto& l) { l[2] = "302"; }, 1, [](const particle_definition& d) { EXPECT_EQ(d.particle_count, 0); },
       "line 3"},
      {"version 3", [](auto& l) { l[0] = "3"; }, 0, nullptr,
       "Particle file ./particles/t.part version (3) doesn't match file reader version (2)!"},
      {"5000 particles", [](auto& l) { l[3] = "5000"; }, 1,
       [](const particle_definition& d) { EXPECT_EQ(d.particle_count, 2000); },
       "Particle file ./particles/t.part tries to define 5000 particles, when 2000 is the maximum!"},
      {"a negative count", [](auto& l) { l[3] = "-5"; }, 1,
       [](const particle_definition& d) { EXPECT_EQ(d.particle_count, 0); }, "defines -5 particles"},
      {"a kind without an update rule", [](auto& l) { l[1] = "6"; }, 0, nullptr, "has the unknown kind 6"},
      {"a negative kind", [](auto& l) { l[1] = "-1"; }, 0, nullptr, "has the unknown kind -1"},
      {"texture 16", [](auto& l) { l[5] = "16"; }, 1, [](const particle_definition& d) { EXPECT_EQ(d.texture, 0); },
       "names texture 16"},
      {"a blend factor GL does not know", [](auto& l) { l[2] = "302,309"; }, 1,
       [](const particle_definition& d) {
         // 0x302 is a known factor and 0x309 is not. The file is still accepted, with 1 as the
         // destination.
         EXPECT_EQ(d.blend_source, 0x302u);
         EXPECT_EQ(d.blend_destination, 1u);
       },
       "names the blend factors 302,309"},
      {"every blend factor GL knows", [](auto& l) { l[2] = "308,0"; }, 1,
       [](const particle_definition& d) { EXPECT_EQ(d.blend_source, 0x308u); }, nullptr},
      {"an endless number is a broken line", [](auto& l) { l[6] = "inf"; }, 1,
       [](const particle_definition& d) { EXPECT_FLOAT_EQ(d.size, 0.0f); }, "line 7"},
      {"hexadecimal and octal integers", [](auto& l) {
         // Integers take their base from the prefix as in C: 0x10 is 16, and the leading zero
         // makes 010 octal, which is 8.
         l[3] = "0x10";
         l[4] = "010";
       }, 1,
       [](const particle_definition& d) {
         EXPECT_EQ(d.particle_count, 16);
         EXPECT_EQ(d.time_to_live, 8);
       },
       nullptr},
  };
  for (const reader_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes a fresh copy, so the changes do not add up.
    std::vector<std::string> lines = fire_lines();
    c.change(lines);
    // The watch begins anew for each case, which lets the last branch demand a completely empty
    // log.
    LogWatch log;
    particle_definition d;
    EXPECT_EQ(read(joined(lines), &d), c.result);
    if (c.check) c.check(d);
    if (c.logged)
      EXPECT_TRUE(log.has(c.logged)) << log.text();
    else
      EXPECT_EQ(log.text(), "");
  }
}

TEST_F(ParticleDefs, AStartRectangleOutsideItsCircleIsPulledIn) {
  // (2, 2) to (3, 3) with the unit circle: every corner ends inside the circle.
  std::vector<std::string> lines = fire_lines();
  // Indexes 8, 9 and 10 are the lower corner, the upper corner and the circle's size.
  lines[8] = "2,2,0";
  lines[9] = "3,3,0";
  lines[10] = "1";
  LogWatch log;
  particle_definition d;
  ASSERT_EQ(read(joined(lines), &d), 1);
  EXPECT_TRUE(log.has("Particle file ./particles/t.part contained strange position/constraint values. Tried to fix."));
  // The loops pair each x with each y, so the four corners are tested and not just the two that
  // are stored. With the values below, the farthest corner gives 2 * 0.6751 * 0.6751, about 0.91,
  // which is within 1.
  for (float x : {d.position_min[0], d.position_max[0]})
    for (float y : {d.position_min[1], d.position_max[1]}) EXPECT_LE(x * x + y * y, 1.0f) << x << ", " << y;
  EXPECT_NEAR(d.position_min[0], 0.1398, 1e-3);
  EXPECT_NEAR(d.position_max[0], 0.6751, 1e-3);

  // A rectangle across the axis is left alone, and so is one without a circle.
  const struct {
    // The first rectangle has corners outside the circle but spans its centre, so there are start
    // points inside it. In the second, a constraint of 0 means that there is no circle.
    const char* min;
    const char* max;
    const char* constraint;
  } untouched[] = {{"-3,-3,0", "3,3,0", "1"}, {"2,2,0", "3,3,0", "0"}};
  for (const auto& u : untouched) {
    lines[8] = u.min;
    lines[9] = u.max;
    lines[10] = u.constraint;
    LogWatch quiet;
    ASSERT_EQ(read(joined(lines), &d), 1);
    EXPECT_FALSE(quiet.has("strange")) << u.min << " " << u.constraint;
    EXPECT_FLOAT_EQ(d.position_max[0], 3.0f);
  }
}

TEST_F(ParticleDefs, PathsMatchWhateverTheirSlashes) {
  // A result of 0 is a match and 1 a difference, with no ordering as strcmp would give. Capitals
  // count, so names have to be put in one case before they are compared, and a name that merely
  // begins like the other does not match.
  const struct {
    const char* a;
    const char* b;
    int result;
  } cases[] = {{"./particles/fire.part", "./particles/fire.part", 0},
               {"./particles/fire.part", ".\\particles\\fire.part", 0},
               {"./particles/fire.part", "./particlesXfire.part", 0},  // a slash on one side matches anything
               {"./particles/fire.part", "./particles/Fire.part", 1},
               {"./particles/fire.part", "./particles/fire.parts", 1},
               {"./particles/fire.part", "./particles/fire", 1},
               {"", "", 0},
               {"", "a", 1}};
  for (const auto& c : cases) EXPECT_EQ(compare_particle_paths(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST_F(ParticleDefs, TheCacheFindsAFileByItsNormalisedName) {
  put_part("fire_small.part", joined(fire_lines()));
  particle_definition* first = load_particle_def("./particles/fire_small.part");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->file_name, "./particles/fire_small.part");
  // Capitals and backslashes find the same definition; nothing is read again.
  orvane_test::write_file(data + "particles/fire_small.part", "not a particle file");
  // The file on disk now holds rubbish, so getting the same pointer back shows that the cache
  // answered. A second read would have failed or filled another slot.
  EXPECT_EQ(load_particle_def(".\\PARTICLES\\Fire_Small.part"), first);
  EXPECT_EQ(particle_definition_cache[0], first);

  // A missing file is logged and tried again next time; nothing is cached.
  LogWatch log;
  // The failure leaves slot 1 free, so a file that appears later can still be loaded under this
  // name.
  EXPECT_EQ(load_particle_def("./particles/none.part"), nullptr);
  EXPECT_TRUE(log.has("Error: Can't open file \"./particles/none.part\": No such file or directory"));
  EXPECT_EQ(particle_definition_cache[1], nullptr);
  // A broken file is cached as far as it was read, and logged once.
  std::vector<std::string> lines = fire_lines();
  lines[11] = "x";
  put_part("broken.part", joined(lines));
  LogWatch broken;
  particle_definition* partial = load_particle_def("./particles/broken.part");
  ASSERT_NE(partial, nullptr);
  // The same pointer and the single message belong together: the second call finds the cached
  // definition and does not read the file again.
  EXPECT_EQ(load_particle_def("./particles/broken.part"), partial);
  EXPECT_EQ(broken.count("fscanf error"), 1u);
}

TEST_F(ParticleDefs, AnOverLongPathIsRefusedNotCutIntoAnotherName) {
  // 79 characters fit; the 80-character name would be cut to the 79 of another file.
  const std::string stem(79 - 12 - 5, 'a');
  // The stem has 79 - 12 - 5 = 62 letters, as the folder takes 12 characters and the ending 5. The
  // longer file is written as well, so the refusal below cannot come from a missing file.
  put_part(stem + ".part", joined(fire_lines()));
  put_part(stem + "a.part", joined(fire_lines()));
  const std::string fits = "./particles/" + stem + ".part";
  ASSERT_EQ(fits.size(), 79u);
  EXPECT_NE(load_particle_def(fits.c_str()), nullptr);
  LogWatch log;
  EXPECT_EQ(load_particle_def(("./particles/" + stem + "a.part").c_str()), nullptr);
  EXPECT_TRUE(log.has("Particle file name too long")) << log.text();
  // Slot 0 holds the name that fits, so slot 1 is the one a wrongly accepted name would take.
  EXPECT_EQ(particle_definition_cache[1], nullptr) << "no slot is taken for it";
}

TEST_F(ParticleDefs, WhenAllSlotsAreTakenNothingMoreLoadsAndNothingIsLogged) {
  // One file more than there are slots is written. p500 therefore exists on disk, and failing to
  // load it can come only from the full cache.
  for (int i = 0; i < MAX_PARTICLE_DEFS + 1; ++i) put_part("p" + std::to_string(i) + ".part", joined(fire_lines()));
  for (int i = 0; i < MAX_PARTICLE_DEFS; ++i)
    ASSERT_NE(load_particle_def(("./particles/p" + std::to_string(i) + ".part").c_str()), nullptr) << i;
  LogWatch log;
  EXPECT_EQ(load_particle_def("./particles/p500.part"), nullptr);
  // Without a definition there is no system, and the caller gets -1.
  EXPECT_EQ(add_particle_sys("./particles/p500.part", 1, 1, 1, 0), -1);
  EXPECT_EQ(log.text(), "");
  // A full cache stops new definitions but not lookups, because the search by name comes before
  // the need for a free slot.
  EXPECT_NE(load_particle_def("./particles/p3.part"), nullptr) << "loaded ones are still found";
}

// The particle file's number reading does not depend on the process locale: read while the
// process prints with a decimal comma.
TEST_F(ParticleDefs, AFileReadsTheSameInADecimalCommaLocale) {
  // The locale is built in a scratch folder, so the test does not depend on which locales are
  // installed. If it cannot be built, the test is skipped before the environment or the locale has
  // been touched.
  const std::string folder = orvane_test::make_scratch_dir("locales");
  if (std::system(("localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "localedef cannot make de_DE here";
  // LOCPATH tells the C library where to look for locales, so it must be set before setlocale asks
  // for the new one.
  setenv("LOCPATH", folder.c_str(), 1);
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  put_part("fire.part", joined(fire_lines()));
  const particle_definition* d = load_particle_def("./particles/fire.part");
  // Called with null, setlocale only reports the current setting. Loading must leave the process
  // in its decimal-comma locale and not switch it for good.
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
  // The locale and environment are put back before the next ASSERT, which would leave the function
  // at once if it failed.
  setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  ASSERT_NE(d, nullptr);
  // Under a decimal comma, a reader that followed the locale would stop at the point and get 1
  // from 1.5 and 0 from 0.9.
  EXPECT_FLOAT_EQ(d->size, 1.5f);
  EXPECT_FLOAT_EQ(d->colour_min[0], 0.9f);
}

// One file name and the effect it must become. With kind -1 the scale and offsets are not looked
// at.
struct mapping_case {
  const char* name;     // behind "./particles/"
  bool fancy_smoke;
  int kind;             // ec::EffectKind, or -1 for an older particle system
  float scale;
  float dy, dz;         // the effect's place from the asked one
};

TEST_F(ParticleDefs, WellKnownNamesBecomeEyeCandyWhileItIsOn) {
  const mapping_case cases[] = {
      {"fire_big.part", false, ec::EC_CAMPFIRE, 1.5f, 0, 0},
      {"fire_forge.part", false, ec::EC_CAMPFIRE, 2.0f, -0.2f, 0},
      {"fire_mine.part", false, ec::EC_CAMPFIRE, 0.4f, 0, 0},
      {"fire_small.part", false, ec::EC_CAMPFIRE, 0.6f, 0, 0},
      {"fire_torch.part", false, ec::EC_LAMP, 1.6f, 0, 0},
      {"fire_other.part", false, -1, 0, 0, 0},
      {"fire.part", false, -1, 0, 0, 0},
      {"candle1.part", false, ec::EC_CANDLE, 0.7f, 0, 0},
      {"teleport_in.part", false, ec::EC_SELFMAGIC, 1.0f, 0, 0},
      {"teleport_out.part", false, ec::EC_SELFMAGIC, 1.0f, 0, 0},
      {"teleporter.part", false, ec::EC_TELEPORTER, 1.0f, 0, 0},
      {"fountain1.part", false, ec::EC_FOUNTAIN, 1.0f, 0, 0.15f},
      {"smoke1.part", true, ec::EC_SMOKE, 0.3f, 0, 0},
      {"smoke2.part", true, ec::EC_SMOKE, 0.45f, 0, 0},
      {"smoke3.part", true, ec::EC_SMOKE, 1.6f, 0, 0},
      {"smoke_big.part", true, ec::EC_SMOKE, 1.1f, 0, 0},
      {"smokey.part", true, ec::EC_SMOKE, 0.5f, 0, 0},
      {"smoke1.part", false, -1, 0, 0, 0},
      {"well_sparkles.part", false, -1, 0, 0, 0},
  };
  use_eye_candy = 1;
  // With poor_man set, the level of detail is expected to be 6; the end of the test checks 10
  // without it.
  poor_man = 1;
  // The camera over the point: the teleport flash is made only within 20 units of it.
  const float saved_camera[3] = {camera_x, camera_y, camera_z};
  // The camera variables hold the negated position, so these values place the camera at (10, 20,
  // 2), exactly where the effects are asked for.
  camera_x = -10.0f;
  camera_y = -20.0f;
  camera_z = -2.0f;
  for (const mapping_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fancy_smoke ? " with fancy smoke" : ""));
    use_fancy_smoke = c.fancy_smoke;
    put_part(c.name, joined(fire_lines()));
    // Effects of the previous case are dropped, so the count must be exactly 1 and the effect
    // under test is at index 0.
    ec_recall_all_effects();
    const std::string path = std::string("./particles/") + c.name;
    // The result tells the two paths apart: -2 means that the eye-candy engine took the effect,
    // and 0 or more is the slot of an older particle system, which needs the file written above.
    const int result = add_particle_sys(path.c_str(), 1, 10.0f, 20.0f, 2.0f);
    if (c.kind < 0) {
      EXPECT_GE(result, 0) << "an older particle system";
      EXPECT_EQ(ec_point_effect_count(), 0);
      continue;
    }
    EXPECT_EQ(result, -2);
    ASSERT_EQ(ec_point_effect_count(), 1);
    const ec_point_effect_request& e = ec_point_effect_at(0);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.level_of_detail, 6) << "poor_man";
    EXPECT_FLOAT_EQ(e.x, 10.0f);
    // The offsets are added to the asked place: the forge fire lands at y 20 - 0.2 = 19.8 and the
    // fountain at z 2 + 0.15 = 2.15.
    EXPECT_FLOAT_EQ(e.y, 20.0f + c.dy);
    EXPECT_FLOAT_EQ(e.z, 2.0f + c.dz);
    EXPECT_FLOAT_EQ(e.scale, c.scale);
    if (c.kind != ec::EC_SELFMAGIC) {
      EXPECT_FLOAT_EQ(e.hue, 0.0f);
      EXPECT_FLOAT_EQ(e.saturation, 1.0f);
    }
    if (c.kind == ec::EC_FOUNTAIN) {
      EXPECT_EQ(e.base, 0);
      // The elevation comes from the asked z of 2 and not from the raised 2.15, which would give
      // 1.35.
      EXPECT_FLOAT_EQ(e.elevation, 1.2f) << "z - 0.8 from z 2";
    }
  }

  // Fountains below 0.8 have no elevation; the level of detail is 10 without poor_man.
  poor_man = 0;
  ec_recall_all_effects();
  // Here z - 0.8 would be -0.3, and the elevation is held at 0.
  EXPECT_EQ(add_particle_sys("./particles/fountain1.part", 0, 1, 1, 0.5f), -2);
  EXPECT_FLOAT_EQ(ec_point_effect_at(0).elevation, 0.0f);
  EXPECT_EQ(ec_point_effect_at(0).level_of_detail, 10);
  // The fixture's tear-down does not restore the camera, so the test puts it back itself.
  camera_x = saved_camera[0];
  camera_y = saved_camera[1];
  camera_z = saved_camera[2];
}

TEST_F(ParticleDefs, WithEyeCandyOffEveryNameIsLoaded) {
  put_part("fire_big.part", joined(fire_lines()));
  use_eye_candy = 0;
  // Counted against what runs already: a test of another suite may leave a live effect.
  const int effects_before = ec_point_effect_count();
  // The name is one that becomes a campfire while eye candy is on. A slot number and an unchanged
  // effect count show that the option alone decides the path.
  const int slot = add_particle_sys("./particles/fire_big.part", 1, 5, 5, 0);
  EXPECT_GE(slot, 0);
  EXPECT_EQ(ec_point_effect_count(), effects_before);
  // With the mapping off, a name without a file has nothing to fall back on and gives -1.
  EXPECT_EQ(add_particle_sys("./particles/missing.part", 1, 5, 5, 0), -1);
}

}  // namespace

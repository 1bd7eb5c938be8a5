// cal3d files through the virtual file system: the data source's reads, the generated models
// loading from a folder, a zip and packed as ".xz", the animation cache, and the loaders'
// refusals.
#include <cstdlib>
#include <cstring>

#include <cal3d/corekeyframe.h>

#include "actor_test_support.h"

using namespace actor_test;

namespace {

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A scratch data folder holding the files the test writes.
class Cal3dFiles : public DemoDataTest {
 protected:
  void SetUp() override {
    DemoDataTest::SetUp();
    scratch = orvane_test::make_scratch_dir("cal3d_data") + "/";
    strcpy_capped(data_dir, scratch.c_str(), sizeof(data_dir));
    updates = updates_dir();
    run("rm -rf '" + updates + "' && mkdir -p '" + updates + "'");
  }
  OvDataSource open(const std::string& name, const std::string& bytes) {
    orvane_test::write_file(scratch + name, bytes);
    return OvDataSource(vfs_open(name.c_str()));
  }
  std::string scratch;
  std::string updates;
};

// The generated models from the demo data folder.
class Cal3dLoaders : public DemoDataTest {};

}  // namespace

TEST_F(Cal3dFiles, DataSourceReadsLittleEndianAndStopsAtTheEnd) {
  float f = 0.0f;
  std::string bytes = le32(0xfffffffeu) + le32(0x3fc00000u) + "\x34\x12" + "xy";
  OvDataSource source = open("numbers.bin", bytes);
  ASSERT_TRUE(source.ok());
  int i = 0;
  short s = 0;
  EXPECT_TRUE(source.readInteger(i));
  EXPECT_EQ(i, -2);
  EXPECT_TRUE(source.readFloat(f));
  EXPECT_EQ(f, 1.5f);
  EXPECT_TRUE(source.readShort(s));
  EXPECT_EQ(s, 0x1234);
  char two[3] = {};
  EXPECT_FALSE(source.readBytes(two, 3)) << "only two bytes are left";
  EXPECT_FALSE(source.readInteger(i));
  EXPECT_FALSE(source.readBytes(two, -1));

  OvDataSource missing(vfs_open("no_such_file.bin"));
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.readInteger(i));
}

TEST_F(Cal3dFiles, DataSourceStrings) {
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
    std::string text;
  } cases[] = {
      {"length with its zero byte", le32(5) + std::string("bone\0", 5), true, "bone"},
      {"length without a zero byte", le32(4) + "head", true, "head"},
      {"empty", le32(0), true, ""},
      {"zero inside", le32(6) + std::string("ab\0cd\0", 6), true, "ab"},
      {"negative length", le32(0xffffffffu) + "abc", false, ""},
      {"longer than the file", le32(100) + "abc", false, ""},
      {"no length", "ab", false, ""},
  };
  for (const auto& c : cases) {
    OvDataSource source = open("string.bin", c.bytes);
    std::string text = "unchanged";
    EXPECT_EQ(source.readString(text), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(text, c.text) << c.what;
    }
  }
}

// The generated models load from the data folder, from a zip and packed as ".xz".
TEST_F(Cal3dFiles, GeneratedModelsLoadFromEverySource) {
  const std::string demo = demo_data_dir();
  const char* files[] = {"actors/human/medium.csf", "actors/human/human.cmf", "actors/human/walk.caf",
                         "actors/wolf/canine.csf", "actors/wolf/wolf.cmf", "actors/wolf/run.caf"};
  for (const char* source : {"folder", "zip", "xz"}) {
    const std::string folder = orvane_test::make_scratch_dir(std::string("models_") + source) + "/";
    strcpy_capped(data_dir, folder.c_str(), sizeof(data_dir));
    clear_zip_archives();
    init_zip_table();
    for (const char* f : files) {
      run("mkdir -p \"$(dirname '" + folder + f + "')\"");
      if (std::string(source) == "xz")
        run("xz -c '" + demo + f + "' > '" + folder + f + ".xz'");
      else
        run("cp '" + demo + f + "' '" + folder + f + "'");
    }
    if (std::string(source) == "zip") {
      run("cd '" + folder + "' && zip -qr models.zip actors && rm -rf actors");
      load_zip_archive((folder + "models.zip").c_str());
    }
    for (const model_files& m : {HUMAN, WOLF}) {
      CalCoreModel core("Model");
      ASSERT_EQ(CalCoreModel_OVLoadCoreSkeleton(&core, path(m, m.skeleton).c_str()), 1)
          << source << ": " << cal3d_last_error_text();
      EXPECT_EQ(core_skeleton_bone_count(core.getCoreSkeleton()), m.bone_count) << source;
      const int mesh = CalCoreModel_OVLoadCoreMesh(&core, path(m, m.mesh).c_str());
      ASSERT_EQ(mesh, 0) << source << ": " << cal3d_last_error_text();
      EXPECT_EQ(core.getCoreMesh(mesh)->getFilename(), path(m, m.mesh));
      EXPECT_GT(core.getCoreMesh(mesh)->getCoreSubmesh(0)->getFaceCount(), 500) << source;
      // The cache is keyed by file name, so each source gets a scale of its own.
      const float scale = std::string(source) == "folder" ? 1.01f : std::string(source) == "zip" ? 1.02f : 1.03f;
      const char* animation = m.bone_count == HUMAN.bone_count ? "walk.caf" : "run.caf";
      const int id = CalCoreModel_OVLoadCoreAnimation(&core, path(m, animation).c_str(), scale);
      ASSERT_EQ(id, 0) << source << ": " << cal3d_last_error_text();
      EXPECT_GT(core.getCoreAnimation(id)->getDuration(), 0.4f);
    }
  }
}

TEST_F(Cal3dLoaders, AnimationCacheSharesOneAnimationPerFileAndScale) {
  CalCoreModel first("Model");
  CalCoreModel second("Model");
  for (CalCoreModel* core : {&first, &second})
    ASSERT_EQ(CalCoreModel_OVLoadCoreSkeleton(core, path(HUMAN, HUMAN.skeleton).c_str()), 1);
  const std::string idle = path(HUMAN, "idle.caf");
  // The cache lives as long as the program: scales no other test uses.
  ASSERT_EQ(cal_animation_cache_find(idle.c_str(), 0.75f), nullptr);
  ASSERT_EQ(cal_animation_cache_find(idle.c_str(), 1.2f), nullptr);
  const int before = cal_animation_cache_size();

  // One file at one scale for two types: read once, shared by both core models.
  const int a = CalCoreModel_OVLoadCoreAnimation(&first, idle.c_str(), 0.75f);
  const int b = CalCoreModel_OVLoadCoreAnimation(&second, idle.c_str(), 0.75f);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(first.getCoreAnimation(a), second.getCoreAnimation(b));
  EXPECT_EQ(first.getCoreAnimation(a)->getFilename(), idle);
  EXPECT_EQ(cal_animation_cache_size(), before + 1);

  // Another scale is another animation, scaled: the root's keyframes move with it.
  const int c = CalCoreModel_OVLoadCoreAnimation(&second, idle.c_str(), 1.2f);
  ASSERT_GE(c, 0);
  EXPECT_NE(second.getCoreAnimation(c), second.getCoreAnimation(b));
  EXPECT_EQ(cal_animation_cache_size(), before + 2);
  CalCoreTrack* plain = second.getCoreAnimation(b)->getCoreTrack(0);
  CalCoreTrack* scaled = second.getCoreAnimation(c)->getCoreTrack(0);
  ASSERT_TRUE(plain && scaled);
  EXPECT_NEAR(scaled->getCoreKeyframe(0)->getTranslation().z,
              plain->getCoreKeyframe(0)->getTranslation().z * 1.2f / 0.75f, 1e-4f);
  EXPECT_EQ(cal_animation_cache_find(idle.c_str(), 1.2f), second.getCoreAnimation(c));
}

TEST_F(Cal3dFiles, FailedAnimationIsRememberedAndNotReadAgain) {
  CalCoreModel core("Model");
  run("mkdir -p '" + scratch + "actors/human' && cp '" + demo_data_dir() + "actors/human/medium.csf' '" + scratch +
      "actors/human/'");
  ASSERT_EQ(CalCoreModel_OVLoadCoreSkeleton(&core, "actors/human/medium.csf"), 1);
  const int before = cal_animation_cache_size();
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(&core, "actors/human/late.caf", 1.0f), -1);
  EXPECT_NE(cal3d_last_error_text().find("actors/human/late.caf"), std::string::npos) << cal3d_last_error_text();
  EXPECT_EQ(cal_animation_cache_size(), before + 1);
  // The file appears later: the cache still answers from what it remembered.
  run("cp '" + demo_data_dir() + "actors/human/walk.caf' '" + scratch + "actors/human/late.caf'");
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(&core, "actors/human/late.caf", 1.0f), -1);
  EXPECT_NE(cal3d_last_error_text().find("did not load before"), std::string::npos) << cal3d_last_error_text();
  EXPECT_EQ(cal_animation_cache_find("actors/human/late.caf", 1.0f), nullptr);
  // At another scale it is a new entry, and now the file is there.
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(&core, "actors/human/late.caf", 2.0f), 0);
}

TEST_F(Cal3dLoaders, LoadersRefuseWhatCannotGiveAModel) {
  // No core model, or one without skeleton (an animation named before the skeleton).
  EXPECT_EQ(CalCoreModel_OVLoadCoreSkeleton(nullptr, path(HUMAN, HUMAN.skeleton).c_str()), 0);
  EXPECT_EQ(CalCoreModel_OVLoadCoreMesh(nullptr, path(HUMAN, HUMAN.mesh).c_str()), -1);
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(nullptr, path(HUMAN, "walk.caf").c_str(), 1.0f), -1);
  CalCoreModel bare("Model");
  EXPECT_EQ(CalCoreModel_OVLoadCoreMesh(&bare, path(HUMAN, HUMAN.mesh).c_str()), -1);
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(&bare, path(HUMAN, "walk.caf").c_str(), 1.0f), -1);
  EXPECT_NE(cal3d_last_error_text().find("no skeleton"), std::string::npos) << cal3d_last_error_text();
  EXPECT_EQ(cal_model_new(&bare), nullptr);
  EXPECT_EQ(cal_model_new(nullptr), nullptr);

  // A missing skeleton, and a skeleton file given as a mesh.
  EXPECT_EQ(CalCoreModel_OVLoadCoreSkeleton(&bare, "actors/human/none.csf"), 0);
  EXPECT_EQ(bare.getCoreSkeleton(), nullptr);

  // The creature's skeleton has fewer bones than the humanoid's: the humanoid's mesh and
  // animations name bones it lacks, and would make cal3d read past its bones.
  CalCoreModel wolf("Model");
  ASSERT_EQ(CalCoreModel_OVLoadCoreSkeleton(&wolf, path(WOLF, WOLF.skeleton).c_str()), 1);
  EXPECT_EQ(CalCoreModel_OVLoadCoreMesh(&wolf, path(HUMAN, HUMAN.skeleton).c_str()), -1);
  EXPECT_EQ(CalCoreModel_OVLoadCoreMesh(&wolf, path(HUMAN, HUMAN.mesh).c_str()), -1);
  EXPECT_NE(cal3d_last_error_text().find("of 19"), std::string::npos) << cal3d_last_error_text();
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(&wolf, path(HUMAN, "die.caf").c_str(), 1.0f), -1);
  EXPECT_NE(cal3d_last_error_text().find("moves bone"), std::string::npos) << cal3d_last_error_text();
  EXPECT_EQ(wolf.getCoreAnimationCount(), 0);
  EXPECT_EQ(wolf.getCoreMeshCount(), 0);
  // The refused animation stays cached for the models it fits.
  CalCoreModel human("Model");
  ASSERT_EQ(CalCoreModel_OVLoadCoreSkeleton(&human, path(HUMAN, HUMAN.skeleton).c_str()), 1);
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(&human, path(HUMAN, "die.caf").c_str(), 1.0f), 0);
  EXPECT_EQ(CalCoreModel_OVLoadCoreAnimation(&human, path(HUMAN, "idle.caf").c_str(), NAN), -1);
}

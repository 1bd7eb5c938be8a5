// Damaged and forged cal3d files: each is refused with its reason before cal3d's loader sees
// it, the loaders give their failure values, and nothing that loads can make cal3d read
// outside its tables when the model is animated and skinned.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

#include "actor_test_support.h"
#include "actors/cal3d_file_check.h"

using namespace actor_test;

namespace {

// Writes a small cal3d file field by field; a field named in the overrides takes the given
// value instead, and the file ends just before the field named by cut.
class file_writer {
 public:
  // An override key that matches no field name is ignored without complaint, so a misspelt key
  // yields the undamaged file. The values are doubles because one map serves both field types: a
  // double holds each int32 exactly and carries NaN and infinity through to the float fields.
  explicit file_writer(std::map<std::string, double> overrides = {}, std::string cut = "")
      : overrides_(std::move(overrides)), cut_(std::move(cut)) {}
  void magic(const char* m) {
    if (stopped("magic")) return;
    bytes_.append(m, 3);
    bytes_.push_back('\0');
  }
  // The bytes go out lowest first whatever the host's order: 1100, which is 0x044C, becomes 4C 04
  // 00 00. The shift works on an unsigned copy, so negative values such as -1 keep their two's
  // complement pattern.
  void i32(const std::string& name, int32_t value) {
    if (stopped(name)) return;
    auto o = overrides_.find(name);
    const uint32_t v = static_cast<uint32_t>(o == overrides_.end() ? value : static_cast<int32_t>(o->second));
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i)));
  }
  // The float's bit pattern is copied into an integer and written lowest byte first, like i32, so
  // a NaN override reaches the file as a NaN.
  void f32(const std::string& name, float value) {
    if (stopped(name)) return;
    auto o = overrides_.find(name);
    const float f = o == overrides_.end() ? value : static_cast<float>(o->second);
    uint32_t v;
    memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i)));
  }
  // The length counts the closing zero: "root" is written as 5 and then five bytes. Overriding the
  // length changes only that number and not the text that follows, so the two disagree, as the
  // damaged-name cases need.
  void text(const std::string& name, const std::string& value) {
    i32(name + " length", static_cast<int32_t>(value.size()) + 1);
    if (stopped(name)) return;
    bytes_.append(value);
    bytes_.push_back('\0');
  }
  // Each value becomes a field of its own, numbered from 0, so a single one can be overridden or
  // cut. "key1 6", for example, is the last of the seven floats of the second keyframe.
  void floats(const std::string& name, std::initializer_list<float> values) {
    int i = 0;
    for (float v : values) f32(name + " " + std::to_string(i++), v);
  }
  bool has(const std::string& name) const { return overrides_.count(name) != 0; }
  // Lets a generator learn an overridden count before writing it, so that its loops can follow the
  // count the file will state.
  int value(const std::string& name, int fallback) const {
    auto o = overrides_.find(name);
    return o == overrides_.end() ? fallback : static_cast<int>(o->second);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  // Once the cut field is met, done_ stays set and each later write is dropped as well. The result
  // is a true prefix of the file, not a file with one field missing from its middle.
  bool stopped(const std::string& name) {
    if (name == cut_) done_ = true;
    return done_;
  }
  std::map<std::string, double> overrides_;
  std::string cut_;
  std::string bytes_;
  bool done_ = false;
};

// Two bones: "root" at the origin and its child "tip" one unit up.
std::string skeleton(std::map<std::string, double> o = {}, std::string cut = "") {
  file_writer w(std::move(o), std::move(cut));
  // "magic XSF" is a switch and not a field: its presence alone selects the wrong letters, and its
  // number is never used.
  w.magic(w.has("magic XSF") ? "XSF" : "CSF");
  w.i32("version", 1100);
  w.i32("bone count", 2);
  for (int b = 0; b < 2; ++b) {
    const std::string n = "bone" + std::to_string(b);
    w.text(n + " name", b == 0 ? "root" : "tip");
    // A translation and a rotation quaternion relative to the parent, then the same pair for the
    // bone space transform. The tip's +1 in the first is undone by the -1 in the second.
    w.floats(n + " transform", {0, 0, b ? 1.0f : 0.0f, 0, 0, 0, 1, 0, 0, b ? -1.0f : 0.0f, 0, 0, 0, 1});
    w.i32(n + " parent", b == 0 ? -1 : 0);
    // The loop follows the overridden count, so a count of 2 on bone 0 writes child 1 twice and
    // reaches the check for duplicates instead of running out of bytes. A negative count writes no
    // child, and the cap of 4 keeps a huge one from growing the file.
    const int children = w.value(n + " child count", b == 0 ? 1 : 0);
    w.i32(n + " child count", b == 0 ? 1 : 0);
    for (int c = 0; c < children && c < 4; ++c) w.i32(n + " child " + std::to_string(c), 1);
  }
  return w.bytes();
}

// One submesh: a triangle on bone 1.
std::string mesh(std::map<std::string, double> o = {}, std::string cut = "") {
  file_writer w(std::move(o), std::move(cut));
  w.magic("CMF");
  w.i32("version", 1100);
  w.i32("submesh count", 1);
  w.i32("material", 0);
  w.i32("vertex count", 3);
  w.i32("face count", 1);
  w.i32("lod count", 0);
  // Read ahead of its field because the count also changes the vertex layout: with springs, each
  // vertex carries an extra weight at its end.
  const int springs = w.value("spring count", 0);
  w.i32("spring count", 0);
  w.i32("texture sets", 1);
  const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int v = 0; v < 3; ++v) {
    const std::string n = "vertex" + std::to_string(v);
    w.floats(n, {corners[v][0], 0, corners[v][1], 0, -1, 0});
    w.i32(n + " collapse", -1);
    w.i32(n + " collapse faces", 0);
    w.floats(n + " uv", {corners[v][0], corners[v][1]});
    w.i32(n + " influence count", 1);
    // Bone 1 is the last of the two-bone skeleton, so an override of 2 is the first id out of
    // range.
    w.i32(n + " influence bone", 1);
    w.f32(n + " influence weight", 1.0f);
    if (springs > 0) w.f32(n + " weight", 1.0f);
  }
  // As with the children of a bone, a negative count writes nothing and a large one stops at 4
  // records. The spring joins vertices 0 and 1, which are one unit apart, matching its idle length
  // of 1.0.
  for (int s = 0; s < springs && s < 4; ++s) {
    w.i32("spring a", 0);
    w.i32("spring b", 1);
    w.floats("spring", {0.5f, 1.0f});
  }
  w.i32("face 0", 0);
  w.i32("face 1", 2);
  w.i32("face 2", 1);
  return w.bytes();
}

// One track on bone 1 with two keyframes.
std::string animation(std::map<std::string, double> o = {}, std::string cut = "") {
  file_writer w(std::move(o), std::move(cut));
  w.magic("CAF");
  w.i32("version", 1100);
  w.f32("duration", 1.0f);
  w.i32("track count", 1);
  w.i32("track bone", 1);
  w.i32("keyframe count", 2);
  // Two keyframes are written whatever the count field says, at times 0 and 1. An override of
  // "key1 time" to -0.5 therefore puts the second before the first.
  for (int k = 0; k < 2; ++k) {
    const std::string n = "key" + std::to_string(k);
    w.f32(n + " time", static_cast<float>(k));
    w.floats(n, {0, 0, 1, 0, 0, 0, 1});
  }
  return w.bytes();
}

class Cal3dFileCheck : public DemoDataTest {
 protected:
  void SetUp() override {
    DemoDataTest::SetUp();
    // The slash is part of the value because file names are appended to it directly.
    scratch = orvane_test::make_scratch_dir("cal3d_check") + "/";
    strcpy_capped(data_dir, scratch.c_str(), sizeof(data_dir));
    // With -f a directory that does not exist still gives 0, so only a removal that really failed
    // stops the test.
    ASSERT_EQ(std::system(("rm -rf '" + std::string(updates_dir()) + "'").c_str()), 0);
  }
  // Loads the bytes as that kind into a core model holding the two-bone skeleton: the
  // skeleton loader's 1/0, or the mesh or animation id.
  int load(cal3d_file_kind kind, const std::string& bytes) {
    const std::string name = "file" + std::to_string(counter++) + (kind == CAL3D_SKELETON ? ".csf" : ".bin");
    orvane_test::write_file(scratch + name, bytes);
    // The core model lives for this one call, so no load sees meshes or animations left by an
    // earlier one, and a mesh that loads gets id 0.
    CalCoreModel core("Model");
    if (kind == CAL3D_SKELETON) return CalCoreModel_OVLoadCoreSkeleton(&core, name.c_str());
    orvane_test::write_file(scratch + "two.csf", skeleton());
    // The skeleton has to be in place first, since the bone ids of a mesh or an animation are
    // compared with its two bones.
    EXPECT_EQ(CalCoreModel_OVLoadCoreSkeleton(&core, "two.csf"), 1);
    if (kind == CAL3D_MESH) return CalCoreModel_OVLoadCoreMesh(&core, name.c_str());
    return CalCoreModel_OVLoadCoreAnimation(&core, name.c_str(), 1.0f);
  }
  std::string scratch;
  // Animations are cached by file name for the whole program: every file gets a new one.
  static inline int counter = 0;
};

// Gives one string for both outcomes, so a failed comparison prints the reason itself. The default
// of 2 bones matches skeleton(); -1 stands for no skeleton to compare with.
std::string check(cal3d_file_kind kind, const std::string& bytes, int bones = 2) {
  char reason[160];
  return cal3d_file_is_sound(kind, bytes.data(), bytes.size(), bones, reason, sizeof(reason)) ? "sound" : reason;
}

}  // namespace

TEST_F(Cal3dFileCheck, SmallFilesAreSoundAndLoad) {
  EXPECT_EQ(check(CAL3D_SKELETON, skeleton()), "sound");
  EXPECT_EQ(check(CAL3D_MESH, mesh()), "sound");
  EXPECT_EQ(check(CAL3D_MESH, mesh({{"spring count", 1}})), "sound");
  EXPECT_EQ(check(CAL3D_ANIMATION, animation()), "sound");
  // Success looks different by kind: the skeleton loader returns 1, while 0 from the other two is
  // the id of the first mesh or animation.
  EXPECT_EQ(load(CAL3D_SKELETON, skeleton()), 1);
  EXPECT_EQ(load(CAL3D_MESH, mesh()), 0);
  EXPECT_EQ(load(CAL3D_ANIMATION, animation()), 0);
  // Without a skeleton to compare with, any bone id of an animation passes: the cache
  // compares it with each core model.
  EXPECT_EQ(check(CAL3D_ANIMATION, animation({{"track bone", 40}}), -1), "sound");
}

TEST_F(Cal3dFileCheck, DamagedFilesAreRefusedWithTheirReason) {
  const float nan = std::nanf("");
  // Many cases sit one step past a limit: version 1101 beside the accepted 1100, bone 2 of 2,
  // vertex 3 of 3, 17 texture sets. The huge counts must be refused by comparing them with the
  // bytes left in the file.
  const struct {
    cal3d_file_kind kind;
    std::string bytes;
    // Only a part of the message, looked up with find, so the wording around it may change freely.
    const char* reason;
  } cases[] = {
      {CAL3D_SKELETON, skeleton({{"magic XSF", 1}}), "no CSF file"},
      {CAL3D_SKELETON, skeleton({{"version", 698}}), "file version 698"},
      {CAL3D_SKELETON, skeleton({{"version", 1101}}), "file version 1101"},
      {CAL3D_SKELETON, skeleton({}, "version"), "ends early"},
      {CAL3D_SKELETON, skeleton({{"bone count", 0}}), "bone count 0"},
      {CAL3D_SKELETON, skeleton({{"bone count", 3}}), "more than the file holds"},
      {CAL3D_SKELETON, skeleton({{"bone count", 2000000000}}), "more than the file holds"},
      {CAL3D_SKELETON, skeleton({{"bone0 name length", -1}}), "name byte count -1"},
      {CAL3D_SKELETON, skeleton({{"bone1 name length", 100000}}), "more than the file holds"},
      {CAL3D_SKELETON, skeleton({{"bone1 parent", 2}}), "bone 1 has parent 2"},
      {CAL3D_SKELETON, skeleton({{"bone1 parent", 1}}), "bone 1 has parent 1"},
      {CAL3D_SKELETON, skeleton({{"bone0 parent", -2}}), "bone 0 has parent -2"},
      {CAL3D_SKELETON, skeleton({{"bone0 child 0", 7}}), "bone 0 names child 7"},
      {CAL3D_SKELETON, skeleton({{"bone0 child 0", 0}}), "bone 0 names child 0 of parent -1"},
      {CAL3D_SKELETON, skeleton({{"bone0 child count", 2}}), "bone 1 is named as a child twice"},
      {CAL3D_SKELETON, skeleton({{"bone0 child count", -1}}), "child count -1"},
      {CAL3D_SKELETON, skeleton({}, "bone1 child count"), "ends early"},
      {CAL3D_MESH, mesh({{"version", 0}}), "file version 0"},
      {CAL3D_MESH, mesh({{"submesh count", -1}}), "submesh count -1"},
      {CAL3D_MESH, mesh({{"submesh count", 2}}), "ends early"},
      {CAL3D_MESH, mesh({{"vertex count", 50000000}}), "vertex count 50000000 is more than the file holds"},
      {CAL3D_MESH, mesh({{"vertex count", -3}}), "vertex count -3"},
      {CAL3D_MESH, mesh({{"face count", 1000000}}), "face count 1000000 is more than the file holds"},
      {CAL3D_MESH, mesh({{"texture sets", 17}}), "17 texture coordinate sets"},
      {CAL3D_MESH, mesh({{"texture sets", -1}}), "-1 texture coordinate sets"},
      {CAL3D_MESH, mesh({{"vertex1 influence count", -1}}), "influence count -1"},
      {CAL3D_MESH, mesh({{"vertex1 influence count", 1000000}}), "influence count 1000000 is more"},
      {CAL3D_MESH, mesh({{"vertex2 influence bone", 2}}), "an influence names bone 2 of 2"},
      {CAL3D_MESH, mesh({{"vertex2 influence bone", -1}}), "an influence names bone -1 of 2"},
      {CAL3D_MESH, mesh({{"face 1", 3}}), "face 0 names vertex 3 of 3"},
      {CAL3D_MESH, mesh({{"face 0", -1}}), "face 0 names vertex -1 of 3"},
      {CAL3D_MESH, mesh({{"spring count", 1}, {"spring b", 3}}), "spring 0 names vertex 0 or 3 of 3"},
      {CAL3D_MESH, mesh({{"spring count", -1}}), "spring count -1"},
      {CAL3D_MESH, mesh({}, "face 2"), "face count 1 is more than the file holds"},
      {CAL3D_ANIMATION, animation({{"duration", 0.0}}), "duration 0"},
      {CAL3D_ANIMATION, animation({{"duration", nan}}), "duration nan"},
      {CAL3D_ANIMATION, animation({{"duration", INFINITY}}), "duration inf"},
      {CAL3D_ANIMATION, animation({{"track count", 0}}), "track count 0"},
      {CAL3D_ANIMATION, animation({{"track count", 2}}), "more than the file holds"},
      {CAL3D_ANIMATION, animation({{"track bone", 2}}), "a track names bone 2 of 2"},
      {CAL3D_ANIMATION, animation({{"track bone", -1}}), "a track names bone -1 of 2"},
      {CAL3D_ANIMATION, animation({{"keyframe count", 0}}), "keyframe count 0"},
      {CAL3D_ANIMATION, animation({{"keyframe count", 100000}}), "keyframe count 100000 is more"},
      {CAL3D_ANIMATION, animation({{"key1 time", -0.5}}), "track 0 keyframe 1 at time -0.5 is out of order"},
      {CAL3D_ANIMATION, animation({{"key0 time", nan}}), "keyframe 0 at time nan"},
      {CAL3D_ANIMATION, animation({}, "key1 6"), "keyframe count 2 is more than the file holds"},
  };
  for (const auto& c : cases) {
    const std::string reason = check(c.kind, c.bytes);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << "expected \"" << c.reason << "\", got \"" << reason << "\"";
    // The failure value depends on the kind: 0 from the skeleton loader, but -1 from the others,
    // where 0 would be a valid id.
    EXPECT_EQ(load(c.kind, c.bytes), c.kind == CAL3D_SKELETON ? 0 : -1) << c.reason;
    // Animations are checked without a skeleton (the cache serves every core model) and
    // then against the core model's, so the loader may give the second reason.
    if (c.kind != CAL3D_ANIMATION) {
      // This looks for the whole reason that check() returned, not just the fragment in the table,
      // and must follow the load that sets the error text.
      EXPECT_NE(cal3d_last_error_text().find(reason), std::string::npos) << cal3d_last_error_text();
    }
  }
}

// Bytes changed at random through the generated files: whatever loads animates and skins
// without reading outside cal3d's tables (the sanitizers watch).
TEST_F(Cal3dFileCheck, MutatedGeneratedFilesNeverBreakTheModel) {
  const std::string demo = demo_data_dir() + "actors/human/";
  const std::string originals[3] = {orvane_test::read_file(demo + "medium.csf"),
                                    orvane_test::read_file(demo + "human.cmf"),
                                    orvane_test::read_file(demo + "attack.caf")};
  // A fixed seed makes each run produce the same mutations from the same demo files, so a failure
  // can be repeated.
  std::mt19937 random(39);
  int loaded = 0;
  for (int round = 0; round < 240; ++round) {
    // The kinds take turns, 80 rounds each, and only one of the three files is damaged per round.
    // The other two stay intact, so the damaged one is more likely to get as far as being
    // animated.
    const int which = round % 3;
    std::string bytes = originals[which];
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      // The first change falls within the first 600 bytes, where the header and the leading counts
      // are; later ones may fall anywhere in the file.
      const size_t at = random() % std::min<size_t>(bytes.size(), c == 0 ? 600 : bytes.size());
      bytes[at] = static_cast<char>(random() & 0xff);
    }
    // About one round in five also cuts the file short, at times to nothing.
    if (random() % 5 == 0) bytes.resize(random() % bytes.size());
    // Only the animation's name carries the round, because of the cache by file name; the skeleton
    // and mesh files are overwritten each time.
    const std::string names[3] = {"m.csf", "m.cmf", "m" + std::to_string(round) + ".caf"};
    for (int k = 0; k < 3; ++k)
      orvane_test::write_file(scratch + names[k], k == which ? bytes : originals[k]);
    CalCoreModel core("Model");
    // A refusal is a good outcome here: the round ends before any model is built.
    if (!CalCoreModel_OVLoadCoreSkeleton(&core, "m.csf")) continue;
    const int mesh = CalCoreModel_OVLoadCoreMesh(&core, "m.cmf");
    const int animation = CalCoreModel_OVLoadCoreAnimation(&core, names[2].c_str(), 1.0f);
    if (mesh < 0 || animation < 0) continue;
    ++loaded;
    CalModel* model = cal_model_new(&core);
    ASSERT_NE(model, nullptr);
    model->attachMesh(mesh);
    cal_execute_action(model->getMixer(), animation, 0.1f, 0.0f);
    // The update evaluates the tracks and poses the skeleton, so mutated keyframes, bone ids and
    // parents are put to use before the vertices are skinned.
    model->update(0.3f);
    CalRenderer* renderer = model->getRenderer();
    // Sized for the renderer's limits, with three floats per vertex and three indices per
    // triangle. Being static keeps these large arrays off the stack.
    static float vertices[CAL_RENDER_MAX_VERTICES * 3];
    static CalIndex faces[CAL_RENDER_MAX_TRIANGLES * 3];
    if (renderer->beginRendering()) {
      for (int s = 0; s < renderer->getSubmeshCount(0); ++s) {
        renderer->selectMeshSubmesh(0, s);
        // A file may load and still hold more than the buffers take. getVertices and getFaces are
        // given no capacity, so such a submesh has to be skipped, and the counts are valid only
        // once the submesh is selected.
        if (renderer->getVertexCount() > CAL_RENDER_MAX_VERTICES || renderer->getFaceCount() > CAL_RENDER_MAX_TRIANGLES)
          continue;
        renderer->getVertices(vertices);
        renderer->getFaces(faces);
      }
      renderer->endRendering();
    }
    // The model was built on core, which ends with this round, so it is freed first.
    cal_model_free(model);
  }
  // Without this the test would also pass if each mutated file were refused and nothing was ever
  // skinned. At least 21 of the 240 rounds must get as far as a model.
  EXPECT_GT(loaded, 20) << "the mutations should leave some files loadable";
}

// Skinning on the graphics card: the bone count a driver's limits allow, the program files and
// their markers, the per-type buffers with their index size, the worn hardware meshes, one
// buffer bind a type, and the same pose drawn by the programs and by the software path into
// a frame buffer (plain, armed and as a ghost).
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "actor_test_support.h"
#include "config/option_handlers.h"
#include "core/cache.h"
#include "gfx/framebuffers.h"
#include "gfx/gfx_test_support.h"
#include "gfx/textures.h"

using namespace actor_test;

namespace {

// Side of the square frame buffer, the viewport and the read-back image; coverage thresholds are
// derived from it too, so all of them change together.
constexpr int VIEW = 128;
constexpr int TYPE = 11;
gfx_test::hidden_gl_window gl;

// The expected count is the smaller of (native - 43) / 3 and local / 3, both rounded down, and a
// result below 17 becomes 0. For 95/48 that is min(17, 16) = 16, so 0; for 94/200 it is min(17,
// 66) = 17; for 93/200 the native side gives 50 / 3 = 16, so 0 again.
TEST(ActorProgramLimits, BonesFromTheDriversParameters) {
  const struct {
    int native, local, bones;
  } cases[] = {
      {95, 48, 0},        // 16 bones: too few
      {2048, 2048, 668},  // the native limit less 43, three rows a bone
      {94, 200, 17},      // the fewest that skin
      {93, 200, 0},
      {200, 54, 18},  // the local limit is the smaller
      {0, 0, 0},
      {40, 4096, 0},  // fewer native parameters than the programs need besides bones
  };
  for (const auto& c : cases)
    EXPECT_EQ(actor_program_bone_limit(c.native, c.local), c.bones) << c.native << "/" << c.local;
}

// A bone takes three rows, so 20 bones turn the first marker into 60, the row count, and the
// second into 59, the last row's index. Both markers have to be there, otherwise the call fails.
TEST(ActorProgramLimits, MarkersAreReplacedAsText) {
  const struct {
    const char* text;
    bool ok;
    const char* result;
  } cases[] = {
      {"PARAM b[%d] = { program.local[0..%d] };", true, "PARAM b[60] = { program.local[0..59] };"},
      {"# 100% %s %x\n[%d..%d]%d", true, "# 100% %s %x\n[60..59]%d"},  // other percent signs stay
      {"%d%d", true, "6059"},
      {"PARAM b[%d];", false, ""},  // one marker only
      {"PARAM b[20];", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    // A known starting text shows that a refused program leaves the output string as it was,
    // rather than emptied or half written.
    std::string out = "untouched";
    EXPECT_EQ(substitute_bone_markers(c.text, 20, &out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.result : "untouched") << c.text;
  }
}

using rgb = std::array<int, 3>;

// Counts buffer binds on the way to the driver.
int buffer_binds = 0;
// Holds the driver's own entry point while counting_bind_buffer stands in its place; it has to be
// set before the swap, because the counter calls through it.
PFNGLBINDBUFFERARBPROC real_bind_buffer = nullptr;
// Takes the place of p_glBindBufferARB, so its signature and calling convention must match the
// driver function's. Each bind still reaches the driver, which keeps the drawing under test
// unchanged.
void APIENTRY counting_bind_buffer(GLenum target, GLuint buffer) {
  ++buffer_binds;
  real_bind_buffer(target, buffer);
}

// Gives each test a loaded set of programs, a human type without hardware buffers and an
// off-screen target to draw into. Tests that need the buffers call build() themselves, then draw()
// renders by either path and coverage() reduces the image to two figures that expect_paths_agree()
// compares.
class ActorSkinning : public DemoDataTest {
 protected:
  // One window and context serve the whole suite; the textures, programs and buffers inside it are
  // made and freed by each test.
  static void SetUpTestSuite() { gl.open("skinning", VIEW, VIEW); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    DemoDataTest::SetUp();
    // A skip leaves SetUp here, but googletest still runs TearDown. That is why `ready` is set
    // only further down: TearDown then knows that there is no GL state to release.
    if (!gl.context || !gl_extension_present(ext_framebuffer_object) ||
        !gl_extension_present(arb_vertex_program) || !gl_extension_present(arb_vertex_buffer_object))
      GTEST_SKIP() << "needs GL with frame buffers, vertex programs and buffers";
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    // Set before the first assertion that can fail, so that a failed program load still releases
    // the cache and puts the option back.
    ready = true;
    saved_option = use_animation_program;
    use_animation_program = 1;
    LogWatch log;
    ASSERT_EQ(load_actor_animation_programs(), 1) << log.text();
    mesh = define(TYPE, HUMAN);
    idle = slot(TYPE, HUMAN, "idle.caf", 0);
    create_colour_render_target(VIEW, VIEW, &frame_buffer, &depth, nullptr, &colour);
    // The target stays bound for the whole test, so both the drawing and glReadPixels work on it
    // and not on the hidden window.
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame_buffer);
    glViewport(0, 0, VIEW, VIEW);
  }
  void TearDown() override {
    // Releases in roughly the reverse order of SetUp. The target is unbound before it is deleted,
    // and its handle is tested because SetUp may have stopped at an assertion before creating it.
    if (ready) {
      p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      if (frame_buffer) delete_colour_render_target(&frame_buffer, &depth, nullptr, &colour);
      free_actor_type_hardware_model(&actors_defs[TYPE]);
      free_actor_animation_programs();
      free_texture_cache();
      cache_delete(cache_system);
      use_animation_program = saved_option;
    }
    DemoDataTest::TearDown();
  }
  // A failed ASSERT returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to end the test as well. Meshes have to be in the core model before this call to get hardware
  // meshes.
  void build() {
    ASSERT_EQ(build_actor_hardware_buffers_within(&actors_defs[TYPE], HARDWARE_SCRATCH_VERTICES,
                                                  HARDWARE_SCRATCH_INDICES),
              1);
  }
  // The actor at the origin seen from the front, lit by one white light from the viewer and
  // textured with its skin; by the programs or by the software path.
  void draw(actor_record& a, bool program, bool ghost = false) {
    // Pure blue marks the pixels that no actor covers; background() compares with exactly this
    // colour, so the two must change together.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view is 2 units wide and 2 high, which on 128 pixels makes 64 pixels a unit in both
    // directions, without distortion.
    glOrtho(-1.0, 1.0, -0.1, 1.9, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light_position[4] = {0.0f, 0.3f, 1.0f, 0.0f};
    const GLfloat white[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat dim[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    // GL transforms a light position by the modelview matrix of the moment. Set while that matrix
    // is the identity, the light stays with the viewer when the actor turns; the fourth component
    // of 0 makes it a direction.
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
    glEnable(GL_LIGHT0);
    // Ghosts are drawn unlit on both paths, in line with the lighting flag of 0 that the ghost
    // programs report.
    if (!ghost) glEnable(GL_LIGHTING);
    // The programs make their normals whole again; the software path needs GL for a scaled
    // actor.
    glEnable(GL_NORMALIZE);
    // Tips the actor's z axis up along the screen's y axis; without it the view would look down on
    // the actor's head.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
    // Together with the half turn before it this amounts to a turn by -rot_z: at 0 the two half
    // turns cancel, at 90 the actor is turned by 270, the same as -90.
    glRotatef(180.0f - a.rot_z, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    bind_texture_handle(register_texture("actors/human/human.dds", 3));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (program) {
      // The program is chosen before the actor is drawn and stopped right after it, so that the
      // next software drawing runs through fixed-function GL again.
      set_actor_animation_program(0, ghost ? 1 : 0);
      cal_render_actor_shader(&a, 1, 1, 1);
      stop_actor_animation_program();
    } else {
      cal_render_actor(&a, 1, 1, 1);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHT0);
    glDisable(GL_DEPTH_TEST);
    glFinish();
  }
  static std::vector<unsigned char> pixels() {
    std::vector<unsigned char> p(VIEW * VIEW * 4);
    glReadPixels(0, 0, VIEW, VIEW, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }
  // Exact comparison works because the clear colour's channels are 0 or 1, which eight bits hold
  // without rounding.
  static bool background(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 255; }
  // The covered pixels and their mean colour.
  static void coverage(const std::vector<unsigned char>& p, int* count, rgb* mean) {
    *count = 0;
    long sum[3] = {0, 0, 0};
    for (size_t i = 0; i < p.size(); i += 4) {
      if (background(&p[i])) continue;
      ++*count;
      for (int c = 0; c < 3; ++c) sum[c] += p[i + static_cast<size_t>(c)];
    }
    // With nothing covered the mean is 0 instead of a division by zero, and the caller's check of
    // the count reports the empty image.
    for (int c = 0; c < 3; ++c) (*mean)[static_cast<size_t>(c)] = *count ? static_cast<int>(sum[c] / *count) : 0;
  }
  // Both paths draw the actor alike: covered area within 1 %, mean colour within 6 of 255.
  void expect_paths_agree(actor_record& a, bool ghost, const char* what) {
    // The software image is the reference. Both draws clear the target first, so neither sees the
    // other's pixels.
    draw(a, false, ghost);
    int software_count = 0, program_count = 0;
    rgb software_mean{}, program_mean{};
    coverage(pixels(), &software_count, &software_mean);
    draw(a, true, ghost);
    coverage(pixels(), &program_count, &program_mean);
    // At least a twentieth of the view, 16384 / 20 = 819 pixels, must be covered. Without this
    // floor two empty images would agree and the test would pass.
    ASSERT_GT(software_count, VIEW * VIEW / 20) << what << ": the software path drew the actor";
    EXPECT_NEAR(program_count, software_count, software_count / 100.0) << what;
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(program_mean[c], software_mean[c], 6) << what << " colour " << c;
  }

  // True once SetUp has got past its skip, and so TearDown has something to release.
  bool ready = false;
  int saved_option = 1;
  int mesh = -1;
  anim_slot idle{};
  GLuint frame_buffer = 0, depth = 0, colour = 0;
};

TEST_F(ActorSkinning, DemoProgramsLoadForTheDriver) {
  EXPECT_GE(max_bones_per_mesh, 17);
  for (int i = 0; i < ACTOR_PROGRAM_COUNT; ++i) EXPECT_NE(actor_program_id(i), 0u) << i;
  // TearDown frees the programs once more after this, so the call must also be harmless when none
  // are loaded.
  free_actor_animation_programs();
  for (int i = 0; i < ACTOR_PROGRAM_COUNT; ++i) EXPECT_EQ(actor_program_id(i), 0u) << i;
  EXPECT_EQ(actor_animation_programs_loaded(), 0);
}

TEST_F(ActorSkinning, PassesChooseTheirProgramAndLighting) {
  const struct {
    // The program numbers are indices for actor_program_id(). A ghost moves pass 0 from program 0
    // to 3 and pass 3 from 2 to 4, and turns lighting off in both.
    int pass, ghost, program, lighting;
  } cases[] = {{0, 0, 0, 1}, {0, 1, 3, 0}, {1, 0, 0, 1}, {2, 0, 1, 0}, {3, 0, 2, 1}, {3, 1, 4, 0}};
  for (const auto& c : cases) {
    int lighting = -1;
    EXPECT_EQ(actor_program_for_pass(c.pass, c.ghost, &lighting), c.program) << c.pass << "/" << c.ghost;
    EXPECT_EQ(lighting, c.lighting) << c.pass << "/" << c.ghost;
  }
  // 7 is neither of the flag's values, so any write by the call would show.
  int lighting = 7;
  EXPECT_EQ(actor_program_for_pass(4, 0, &lighting), 0);
  EXPECT_EQ(lighting, 7) << "the selection pass leaves the lighting flag";

  // Pass 2 stands for program 1 in the table above, so the driver's bound name is compared with
  // actor_program_id(1), not with that of 2.
  set_actor_animation_program(2, 0);
  GLint bound = 0;
  p_glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), actor_program_id(1));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  GLfloat diffuse[4] = {1, 1, 1, 1};
  glGetLightfv(GL_LIGHT5, GL_DIFFUSE, diffuse);
  EXPECT_EQ(diffuse[0] + diffuse[1] + diffuse[2], 0.0f) << "an unused light is dark";
  stop_actor_animation_program();
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  EXPECT_EQ(last_bound_actor_type, -1);
}

// Program files of a data folder of the test's own: each broken in one way.
TEST_F(ActorSkinning, BrokenProgramFilesTurnTheOptionOff) {
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(make_actor_data_folder("skinning_programs", &folder));
  const std::string good_folder = demo_data_dir() + "shaders/";
  const char* names[] = {"anim.vert", "anim_depth.vert", "anim_shadow.vert", "anim_ghost.vert",
                         "anim_ghost_shadow.vert"};
  const struct {
    const char* what;
    const char* text;
    const char* log;
  } cases[] = {
      {"no marker", "!!ARBvp1.0\nMOV result.position, vertex.attrib[0];\nEND\n", "File 'shaders/anim_shadow.vert' is invalid."},
      {"syntax error", "!!ARBvp1.0\nPARAM b[%d] = { program.local[0..%d] };\nMOVE result.position;\nEND\n",
       "GL error at actor animation program"},
      {"one marker", "!!ARBvp1.0\nPARAM b[%d] = { program.local[0..59] };\nEND\n",
       "File 'shaders/anim_shadow.vert' is invalid."},
      {"empty", "", "shaders/anim_shadow.vert"},
  };
  for (const auto& c : cases) {
    // The good files are copied anew for each case, then the bad text overwrites one of them, so
    // no case depends on the one before.
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/shaders'").c_str()), 0);
    for (const char* name : names)
      orvane_test::write_file(folder + "/shaders/" + name, orvane_test::read_file(good_folder + name));
    orvane_test::write_file(folder + "/shaders/anim_shadow.vert", c.text);
    LogWatch log;
    // Raised only around the option's handler and lowered at once, so the rest of the test runs
    // with the flag at 0.
    gl_extensions_ready = 1;
    // Starting from 0, the handler's call is a request to switch the option on; a failed load has
    // to bring it back to 0.
    use_animation_program = 0;
    change_use_animation_program(&use_animation_program);
    gl_extensions_ready = 0;
    EXPECT_EQ(use_animation_program, 0) << c.what;
    EXPECT_TRUE(log.has(c.log)) << c.what << ": " << log.text();
    EXPECT_EQ(actor_animation_programs_loaded(), 0) << c.what << ": nothing half loaded";
    for (int i = 0; i < ACTOR_PROGRAM_COUNT; ++i) EXPECT_EQ(actor_program_id(i), 0u) << c.what;
  }
  // The same folder with good files turns it on.
  orvane_test::write_file(folder + "/shaders/anim_shadow.vert", orvane_test::read_file(good_folder + "anim_shadow.vert"));
  gl_extensions_ready = 1;
  // The last broken case left the option at 0, so the same call now switches it on.
  change_use_animation_program(&use_animation_program);
  gl_extensions_ready = 0;
  EXPECT_EQ(use_animation_program, 1);
  EXPECT_EQ(actor_animation_programs_loaded(), 1);
}

TEST_F(ActorSkinning, TypeBuffersHoldEveryVertexWithShortIndices) {
  LogWatch log;
  ASSERT_NO_FATAL_FAILURE(build());
  const actor_definition& d = actors_defs[TYPE];
  ASSERT_NE(d.hardware_model, nullptr);
  EXPECT_NE(d.vertex_buffer, 0u);
  EXPECT_NE(d.index_buffer, 0u);
  EXPECT_EQ(d.index_type, static_cast<uint32_t>(GL_UNSIGNED_SHORT));
  EXPECT_EQ(d.index_size, 2u);
  EXPECT_TRUE(log.has("Build vertex buffers for 'medium.csf'"));
  EXPECT_TRUE(log.has("Build vertex buffers for 'medium.csf' done"));
  // The sizes are asked from the driver, which shows that the data was really uploaded and not
  // just counted in the definition.
  GLint bytes = 0;
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, d.vertex_buffer);
  p_glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &bytes);
  // Unbound again because GL reads vertex pointers as offsets into a buffer for as long as one is
  // bound.
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  EXPECT_EQ(bytes, d.hardware_model->getTotalVertexCount() * HARDWARE_VERTEX_BYTES);
  p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, d.index_buffer);
  p_glGetBufferParameterivARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &bytes);
  p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  // Three indices a face at two bytes each.
  EXPECT_EQ(bytes, d.hardware_model->getTotalFaceCount() * 3 * 2);
}

// A mesh of `vertices` vertices in flat rows, each on one of the first five bones, as
// submeshes of at most submesh_size vertices; each face uses three vertices of its own.
CalCoreMesh* make_flat_mesh(int vertices, int submesh_size) {
  CalCoreMesh* core_mesh = new CalCoreMesh();
  for (int first = 0; first < vertices; first += submesh_size) {
    const int count = std::min(submesh_size, vertices - first);
    CalCoreSubmesh* submesh = new CalCoreSubmesh();
    // Rounded up so that every vertex belongs to a face: 35000 vertices give 11667 faces with
    // 35001 corners, one more than there are vertices.
    const int faces = (count + 2) / 3;
    submesh->reserve(count, 1, faces, 0);
    for (int v = 0; v < count; ++v) {
      const int n = first + v;
      CalCoreSubmesh::Vertex vertex;
      // Rows of 100 vertices: number 250 lies at x 0.50, z 0.002.
      vertex.position = CalVector(static_cast<float>(n % 100) * 0.01f, 0.0f, static_cast<float>(n / 100) * 0.001f);
      vertex.normal = CalVector(0.0f, 1.0f, 0.0f);
      // No vertex collapses into another, so the submesh has no coarser level of detail.
      vertex.collapseId = -1;
      vertex.faceCollapseCount = 0;
      CalCoreSubmesh::Influence influence;
      influence.boneId = n % 5;
      influence.weight = 1.0f;
      vertex.vectorInfluence.push_back(influence);
      submesh->setVertex(v, vertex);
      CalCoreSubmesh::TextureCoordinate uv{0.5f, 0.5f};
      submesh->setTextureCoordinate(v, 0, uv);
    }
    for (int f = 0; f < faces; ++f) {
      CalCoreSubmesh::Face face;
      // The clamp keeps a surplus corner on the last vertex: with 35000 vertices the final corner
      // would be 35000 and becomes 34999.
      for (int k = 0; k < 3; ++k) face.vertexId[k] = std::min(f * 3 + k, count - 1);
      submesh->setFace(f, face);
    }
    core_mesh->addCoreSubmesh(submesh);
  }
  return core_mesh;
}

// A type of its own with 70,000 vertices more.
TEST_F(ActorSkinning, LargeTypesTakeLongIndicesOrTheSoftwarePath) {
  constexpr int BIG = TYPE + 1;
  define(BIG, HUMAN);
  actor_definition& d = actors_defs[BIG];
  // Two submeshes of 35000 each stay below the size that is refused at the end of this test, while
  // their sum passes the 65536 vertices that a two-byte index can address.
  const int id = d.core_model->addCoreMesh(make_flat_mesh(70000, 35000));
  ASSERT_GE(id, 0);

  {
    LogWatch log;
    // Room for the mesh's 70000 vertices and 2 x 11667 x 3 = 70002 indices besides the human's
    // own, so only the index size is at stake here.
    EXPECT_EQ(build_actor_hardware_buffers_within(&d, 100000, 300000), 1);
    EXPECT_EQ(d.index_type, static_cast<uint32_t>(GL_UNSIGNED_INT));
    EXPECT_EQ(d.index_size, 4u);
    EXPECT_GE(d.hardware_model->getTotalVertexCount(), 70000);
  }
  // Within the standard scratch sizes the type is refused, logged, and drawn in software.
  LogWatch log;
  // The type still has the model and buffers of the block above; after the refusal none of them
  // may be left.
  build_actor_type_hardware_model(&d);
  EXPECT_EQ(d.hardware_model, nullptr);
  EXPECT_EQ(d.vertex_buffer, 0u);
  EXPECT_TRUE(log.has("it is drawn without vertex program")) << log.text();
  test_actor actor(BIG, -1);
  model_attach_mesh(&actor.a, id);
  glClear(GL_COLOR_BUFFER_BIT);
  set_actor_animation_program(0, 0);
  cal_render_actor_shader(&actor.a, 1, 0, 1);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB)) << "the program is back for the actors after it";
  stop_actor_animation_program();
  free_actor_type_hardware_model(&d);

  // A submesh larger than cal3d's split can take is refused before cal3d sees it.
  define(BIG + 1, HUMAN);
  // The scratch sizes are those that took 70000 added vertices above, so the refusal of these
  // 50001 comes from the size of the single submesh, not from lack of room.
  actors_defs[BIG + 1].core_model->addCoreMesh(make_flat_mesh(50001, 50001));
  EXPECT_EQ(build_actor_hardware_buffers_within(&actors_defs[BIG + 1], 100000, 300000), 0);
  EXPECT_EQ(actors_defs[BIG + 1].hardware_model, nullptr);
}

TEST_F(ActorSkinning, WornHardwareMeshesFollowAttachAndDetach) {
  // With the fewest bones the humanoid's body splits into several hardware meshes.
  const int saved_bones = max_bones_per_mesh;
  // Lowered before the build, since that is when the meshes are split by bone count.
  max_bones_per_mesh = 17;
  ASSERT_NO_FATAL_FAILURE(build());
  const int sword = CalCoreModel_OVLoadCoreMesh(actors_defs[TYPE].core_model, "actors/human/sword.cmf");
  ASSERT_GE(sword, 0);
  test_actor actor(TYPE, -1);
  // Gives the skeleton its state before anything is attached, because attaching fills the bone
  // rows straight away.
  actor.a.cal_model->update(0.0f);
  model_attach_mesh(&actor.a, sword);  // after the build: a mesh without hardware meshes
  EXPECT_TRUE(cal_model_worn_meshes(actor.a.cal_model)->empty());
  EXPECT_NE(actor.a.cal_model->getMesh(sword), nullptr) << "attached in cal3d all the same";

  model_attach_mesh(&actor.a, mesh);
  // A reference, not a copy: the later checks see the same map change as meshes are attached and
  // detached.
  const worn_mesh_map& worn = *cal_model_worn_meshes(actor.a.cal_model);
  ASSERT_GE(worn.size(), 2u) << "the body is worn as several hardware meshes";
  for (const auto& [index, entry] : worn) {
    EXPECT_EQ(entry.mesh_id, mesh);
    // Three rows a bone make 51 rows; at four floats a row the matrices hold 204 floats.
    EXPECT_EQ(entry.row_count, 17 * 3);
    EXPECT_EQ(entry.bone_matrices.size(), 17u * 3 * 4);
  }
  // Filled at once: the first bone's rows hold a rotation, not zeros.
  const worn_hardware_mesh& first = worn.begin()->second;
  float sum = 0.0f;
  // The first bone's 3 x 4 floats. Each row of a rotation has length 1, so the sum of their
  // absolute values is at least 3, far above the 0.5 asked for.
  for (int i = 0; i < 12; ++i) sum += std::fabs(first.bone_matrices[static_cast<size_t>(i)]);
  EXPECT_GT(sum, 0.5f);
  const size_t count = worn.size();
  model_attach_mesh(&actor.a, mesh);
  EXPECT_EQ(worn.size(), count) << "attached again, the entries are kept";
  model_detach_mesh(&actor.a, mesh);
  EXPECT_TRUE(worn.empty());
  EXPECT_EQ(actor.a.cal_model->getMesh(mesh), nullptr);
  free_actor_type_hardware_model(&actors_defs[TYPE]);
  max_bones_per_mesh = saved_bones;
}

TEST_F(ActorSkinning, TwoActorsOfATypeBindOnce) {
  ASSERT_NO_FATAL_FAILURE(build());
  test_actor first(TYPE, -1), second(TYPE, -1);
  model_attach_mesh(&first.a, mesh);
  model_attach_mesh(&second.a, mesh);
  // The real function is saved before the swap and put back before the test ends, so the clean-up
  // in TearDown does not go through the counter.
  real_bind_buffer = p_glBindBufferARB;
  p_glBindBufferARB = counting_bind_buffer;
  buffer_binds = 0;
  set_actor_animation_program(0, 0);
  cal_render_actor_shader(&first.a, 1, 1, 1);
  // Read before the second actor is drawn, so that the two draws can be told apart; the second
  // count is taken before the program is stopped, which keeps any binds made there out of it.
  const int after_first = buffer_binds;
  cal_render_actor_shader(&second.a, 1, 1, 1);
  const int after_second = buffer_binds;
  stop_actor_animation_program();
  p_glBindBufferARB = real_bind_buffer;
  EXPECT_EQ(after_first, 2) << "its vertex and index buffer";
  EXPECT_EQ(after_second, after_first) << "the second actor of the type binds nothing";
}

TEST_F(ActorSkinning, ProgramsDrawThePoseAsTheSoftwarePathDoes) {
  ASSERT_NO_FATAL_FAILURE(build());
  test_actor actor(TYPE, -1);
  model_attach_mesh(&actor.a, mesh);
  cal_actor_set_anim(&actor.a, nullptr, idle);
  // Moves the animation on by 0.3 s so that the comparison uses a pose from within it.
  actor.a.cal_model->update(0.3f);
  // Attaching filled the bone rows before the animation moved the skeleton, so they are set again
  // here for the programs to draw the new pose.
  set_transformation_buffers(&actor.a);
  expect_paths_agree(actor.a, false, "plain");
  // Turn and size lie outside the bones, so the rows are not set again; the ghost below keeps both
  // values.
  actor.a.rot_z = 60.0f;
  actor.a.scale = 0.8f;
  expect_paths_agree(actor.a, false, "turned and smaller");

  actor.a.ghost = 1;
  expect_paths_agree(actor.a, true, "ghost");
}

// Skinning switched on after the type was read: the type has no buffers, and its actors are
// drawn by the software path in the middle of the programs' pass.
TEST_F(ActorSkinning, TypesWithoutBuffersAreDrawnInSoftware) {
  test_actor actor(TYPE, mesh);
  cal_actor_set_anim(&actor.a, nullptr, idle);
  // Makes sure that no buffers exist, since build() is not called; otherwise the agreement below
  // would say nothing about the fallback.
  ASSERT_EQ(actors_defs[TYPE].hardware_model, nullptr);
  expect_paths_agree(actor.a, false, "without buffers");
  EXPECT_EQ(last_bound_actor_type, -1);
}

TEST_F(ActorSkinning, ArmedActorsHoldTheirWeaponAlike) {
  // Loaded before the build, unlike the sword in the attach and detach test, so that the weapon
  // gets hardware meshes as well.
  const int sword = CalCoreModel_OVLoadCoreMesh(actors_defs[TYPE].core_model, "actors/human/sword.cmf");
  ASSERT_GE(sword, 0);
  actors_defs[TYPE].bone_scale = 1.0f;
  std::vector<weapon_part_entry> weapons(MAX_WEAPON_PARTS);
  // Entry 3 is the one that cur_weapon selects below; the two numbers have to match.
  weapons[3].mesh_index = sword;
  weapons[3].defined = 1;
  actors_defs[TYPE].weapons = weapons.data();
  ASSERT_NO_FATAL_FAILURE(build());
  test_actor actor(TYPE, -1);
  model_attach_mesh(&actor.a, mesh);
  model_attach_mesh(&actor.a, sword);
  actor.a.is_enhanced = 1;
  actor.a.cur_weapon = 3;
  actor.a.rot_z = 90.0f;  // the blade reaches out to the side of the view
  cal_actor_set_anim(&actor.a, nullptr, idle);
  set_transformation_buffers(&actor.a);
  expect_paths_agree(actor.a, false, "armed");
  // The type holds a bare pointer into the local vector, so it is cleared before the vector goes
  // and TearDown works on the type.
  actors_defs[TYPE].weapons = nullptr;
}

}  // namespace

// Actor texture composition through the real texture threads: atlases composed from part
// files made here (pixels checked region by region), the atlas size and format the parts
// allow, compressed parts copied block by block, names changed while a thread composes,
// slot reuse by age and by player, unloading, and many starts and stops of the threads. The
// "ActorTextureThreads" cases need no window and also run under ThreadSanitizer; the GL
// case uploads and draws atlases under the test X server.
#include "gfx/actor_textures.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "gfx/extensions.h"
#include "gfx/video_options.h"
#include "gfx_test_support.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

using namespace gfx_test;

namespace {

using colour = std::array<uint8_t, 4>;
constexpr colour WHITE = {255, 255, 255, 255};

// ---- part files ----

// An uncompressed DDS of w x h pixels and `levels` levels, each pixel from pick(x, y) of the
// level. With `alpha` the layout carries an alpha channel, else it is plain RGB.
bytes rgba_dds(int w, int h, int levels, const std::function<colour(int x, int y)>& pick, bool alpha = false) {
  dds_desc d;
  d.width = w;
  d.height = h;
  d.mipmaps = levels;
  d.fourcc = nullptr;
  d.bits = alpha ? 32 : 24;
  d.masks[0] = 0xff;
  d.masks[1] = 0xff00;
  d.masks[2] = 0xff0000;
  d.masks[3] = alpha ? 0xff000000u : 0;
  bytes pixels;
  for (int level = 0; level < levels; ++level)
    for (int y = 0; y < std::max(h >> level, 1); ++y)
      for (int x = 0; x < std::max(w >> level, 1); ++x) {
        const colour c = pick(x, y);
        pixels.insert(pixels.end(), c.begin(), c.begin() + (alpha ? 4 : 3));
      }
  return make_dds(d, pixels);
}

bytes alpha_dds(int w, int h, const std::function<uint8_t(int x, int y)>& pick) {
  dds_desc d;
  d.width = w;
  d.height = h;
  d.fourcc = nullptr;
  d.pf_flags = 0x2;  // alpha only
  d.bits = 8;
  d.masks[3] = 0xff;
  bytes pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(pick(x, y));
  return make_dds(d, pixels);
}

// A DXT file of w x h pixels (multiples of 4) made of one repeated block.
bytes dxt_dds(const char* fourcc, int w, int h, const bytes& block) {
  dds_desc d;
  d.width = w;
  d.height = h;
  d.fourcc = fourcc;
  return make_dds(d, repeat_block(block, static_cast<size_t>(w / 4) * (h / 4)));
}

const bytes RED_DXT1 = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
const bytes BLUE_DXT5 = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};

// The region a part (texture, base skin or mask) belongs to.
const actor_atlas_region& region(int part) {
  for (const actor_atlas_region& r : actor_atlas_regions)
    if (r.texture == part || r.base == part || r.mask == part) return r;
  return actor_atlas_regions[0];
}

// ---- waiting for the threads (bounded; a lost job fails the test instead of hanging it) ----

SDL_mutex* done_lock = nullptr;
SDL_cond* done_signal = nullptr;
int jobs_done = 0;

void on_job_done(int) {
  SDL_LockMutex(done_lock);
  ++jobs_done;
  SDL_CondBroadcast(done_signal);
  SDL_UnlockMutex(done_lock);
}

bool wait_for_jobs(int count) {
  SDL_LockMutex(done_lock);
  while (jobs_done < count)
    if (SDL_CondWaitTimeout(done_signal, done_lock, 20000) == SDL_MUTEX_TIMEDOUT) break;
  const bool reached = jobs_done >= count;
  SDL_UnlockMutex(done_lock);
  return reached;
}

// A copy of a slot's fields taken under its lock, with the atlas's pixels.
struct slot_view {
  uint32_t state = 0, used = 0, texture = 0, new_texture = 0;
  image_record image{};
  std::vector<uint8_t> pixels;
  colour at(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

slot_view view_slot(int slot) {
  actor_texture_slot& s = actor_texture_handles[slot];
  slot_view v;
  SDL_LockMutex(s.lock);
  v.state = s.state;
  v.used = s.used;
  v.texture = s.texture;
  v.new_texture = s.new_texture;
  v.image = s.image;
  if (s.image.data) v.pixels.assign(s.image.data, s.image.data + s.image.sizes[0]);
  v.image.data = nullptr;
  SDL_UnlockMutex(s.lock);
  return v;
}

// Everything the texture threads logged since the log folder was made.
std::string thread_logs() {
  const std::string main_log = orvane::logging::global_logger().thread_log_path("main");
  const std::filesystem::path folder = std::filesystem::path(main_log).parent_path();
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("load_actors_", 0) == 0) all += orvane_test::read_file(entry.path());
  return all;
}

class ActorTextureThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    LogWatch start_logs;  // the threads log into the same folder
    data = orvane_test::make_scratch_dir("actor_textures") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_zip_table();
    loop_time_ms = 1000;
    poor_man = 0;
    max_actor_textures = 32;
    cache_setup_top(16);
    done_lock = SDL_CreateMutex();
    done_signal = SDL_CreateCond();
    jobs_done = 0;
    actor_texture_job_done.store(on_job_done);
    init_texture_system();
  }
  void TearDown() override {
    free_texture_cache();
    actor_texture_job_done.store(nullptr);
    actor_texture_compose_started.store(nullptr);
    SDL_DestroyCond(done_signal);
    SDL_DestroyMutex(done_lock);
    cache_delete(cache_system);
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  void write(const std::string& name, const bytes& file) {
    std::filesystem::create_directories(std::filesystem::path(data + name).parent_path());
    write_bytes(data + name, file);
  }
  // A solid part of its region's size times f, with `levels` levels.
  void solid_part(const std::string& name, int part, int f, colour c, int levels = 1, bool alpha = false) {
    const actor_atlas_region& r = region(part);
    write(name + ".dds", rgba_dds(r.w * f, r.h * f, levels, [c](int, int) { return c; }, alpha));
  }
  static actor_part_names names(std::initializer_list<std::pair<int, const char*>> parts) {
    actor_part_names n{};
    for (const auto& [part, name] : parts) strcpy_capped(n.name[part], name, ACTOR_PART_NAME_SIZE);
    return n;
  }
  // Requests a slot for the names and waits until a thread has finished with it.
  int compose(const actor_part_names& n, const char* player = nullptr) {
    const int before = jobs_done;
    const int slot = load_enhanced_actor(&n, player);
    EXPECT_TRUE(wait_for_jobs(before + 1));
    return slot;
  }
  std::string data;
};

TEST_F(ActorTextureThreads, KnownPartsComposeTheExpectedAtlas) {
  const colour trousers = {200, 0, 0, 255}, legs = {0, 0, 200, 255}, boots = {10, 200, 10, 255};
  const colour hair = {90, 60, 30, 40};
  const actor_atlas_region& t = region(ACTOR_PART_TROUSERS);
  write("p/trousers.dds", rgba_dds(t.w, t.h, 1, [&](int, int) { return trousers; }));
  write("p/legs.dds", rgba_dds(t.w, t.h, 1, [&](int, int) { return legs; }));
  // The mask covers the left half, half-covers the top four rows and leaves the rest bare.
  write("p/trousers_mask.dds", alpha_dds(t.w, t.h, [](int x, int y) -> uint8_t { return y < 4 ? 128 : x < 20 ? 255 : 0; }));
  solid_part("p/boots", ACTOR_PART_BOOTS, 1, boots);
  solid_part("p/hair", ACTOR_PART_HAIR, 1, hair, 1, true);
  const actor_atlas_region& cape = region(ACTOR_PART_CAPE);
  write("p/cape_odd.dds", rgba_dds(cape.w + 1, cape.h, 1, [](int, int) { return colour{1, 2, 3, 255}; }));

  const int slot = compose(names({{ACTOR_PART_TROUSERS, "p/trousers"},
                                  {ACTOR_PART_TROUSERS_MASK, "p/trousers_mask.png"},  // any extension names the stem
                                  {ACTOR_PART_LEGS_BASE, "p/legs"},
                                  {ACTOR_PART_BOOTS, "p/boots"},
                                  {ACTOR_PART_BOOTS_MASK, "p/trousers_mask"},  // no base skin: copied alone
                                  {ACTOR_PART_HAIR, "p/hair"},
                                  {ACTOR_PART_EYES, "p/no_such_eyes"},
                                  {ACTOR_PART_CAPE, "p/cape_odd"}}));
  ASSERT_LT(slot, ACTOR_TEXTURE_SLOTS);
  const slot_view v = view_slot(slot);
  ASSERT_EQ(v.state, uint32_t(ATS_COMPOSED));
  EXPECT_EQ(v.image.width, 128u);
  EXPECT_EQ(v.image.height, 128u);
  EXPECT_EQ(v.image.format, uint32_t(IMG_RGBA8));
  EXPECT_EQ(v.image.mipmaps, 1u);
  EXPECT_EQ(v.image.alpha, 1) << "the hair carries alpha";

  EXPECT_EQ(v.at(t.x + 5, t.y + 10), trousers) << "mask 255: the texture";
  EXPECT_EQ(v.at(t.x + 30, t.y + 10), legs) << "mask 0: the base skin";
  EXPECT_EQ(v.at(t.x + 5, t.y + 1), (colour{100, 0, 99, 255})) << "(t * 128 + b * 127) / 255 per byte";
  const actor_atlas_region& b = region(ACTOR_PART_BOOTS);
  EXPECT_EQ(v.at(b.x + 5, b.y + 5), boots);
  const actor_atlas_region& h = region(ACTOR_PART_HAIR);
  EXPECT_EQ(v.at(h.x + 3, h.y + 40), hair);
  const actor_atlas_region& e = region(ACTOR_PART_EYES);
  EXPECT_EQ(v.at(e.x + 2, e.y + 2), WHITE) << "a missing part leaves its region white";
  EXPECT_EQ(v.at(cape.x + 10, cape.y + 10), WHITE) << "so does a part of the wrong size";
  const actor_atlas_region& head = region(ACTOR_PART_HEAD);
  EXPECT_EQ(v.at(head.x + 10, head.y + 10), WHITE) << "and an absent one";

  const std::string logs = thread_logs();
  EXPECT_NE(logs.find("File 'p/no_such_eyes' not found!"), std::string::npos);
  EXPECT_NE(logs.find("File 'p/cape_odd.dds' has wrong size <63, 38> instead of being 2 ^ x * <62, 38>."),
            std::string::npos);
  EXPECT_NE(logs.find("File 'p/hair.dds' has no mipmaps"), std::string::npos);
}

TEST_F(ActorTextureThreads, MasksWithoutAlphaAndMissingBasesLeaveTheTextureAlone) {
  const colour shirt = {30, 60, 90, 255};
  solid_part("q/shirt", ACTOR_PART_TORSO, 1, shirt);
  solid_part("q/skin", ACTOR_PART_TORSO_BASE, 1, {9, 9, 9, 255});
  solid_part("q/flat_mask", ACTOR_PART_TORSO_MASK, 1, {255, 255, 255, 255});  // RGB: no alpha
  const actor_atlas_region& r = region(ACTOR_PART_TORSO);
  for (const char* base : {"q/skin", "q/missing_skin"}) {
    const int slot = compose(names({{ACTOR_PART_TORSO, "q/shirt"},
                                    {ACTOR_PART_TORSO_BASE, base},
                                    {ACTOR_PART_TORSO_MASK, "q/flat_mask"}}));
    const slot_view v = view_slot(slot);
    ASSERT_EQ(v.state, uint32_t(ATS_COMPOSED)) << base;
    EXPECT_EQ(v.at(r.x + 20, r.y + 20), shirt) << base;
    free_actor_texture(slot);
  }
  const std::string logs = thread_logs();
  EXPECT_NE(logs.find("Mask image 'q/flat_mask' has no alpha channel!"), std::string::npos);
  EXPECT_NE(logs.find("Can't open file 'q/missing_skin'."), std::string::npos);
}

struct size_case {
  const char* label;
  int factor, levels;   // of the hair
  int eyes_factor;      // 0: no eyes
  int poor;
  uint32_t side;
};

TEST_F(ActorTextureThreads, AtlasSizeFollowsThePartsAndTheirLevels) {
  const size_case cases[] = {
      {"one level at 2 pixels a unit", 2, 1, 0, 0, 256},
      {"two levels, with a part that has 1 pixel a unit", 2, 2, 1, 0, 128},
      {"8 pixels a unit with four levels serves 1024", 8, 4, 0, 0, 1024},
      {"4 pixels a unit with three levels", 4, 3, 0, 0, 512},
      {"the same in poor-man mode", 4, 3, 0, 1, 256},
      {"no common size: the smallest", 2, 1, 1, 0, 128},
  };
  int n = 0;
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.label);
    poor_man = c.poor;
    const colour hair = {static_cast<uint8_t>(40 + n), 80, 120, 255};
    const std::string hair_name = "s/hair" + std::to_string(n), eyes_name = "s/eyes" + std::to_string(n);
    solid_part(hair_name, ACTOR_PART_HAIR, c.factor, hair, c.levels);
    actor_part_names parts = names({{ACTOR_PART_HAIR, hair_name.c_str()}});
    if (c.eyes_factor) {
      solid_part(eyes_name, ACTOR_PART_EYES, c.eyes_factor, {0, 0, 0, 255});
      strcpy_capped(parts.name[ACTOR_PART_EYES], eyes_name.c_str(), ACTOR_PART_NAME_SIZE);
    }
    const int slot = compose(parts);
    const slot_view v = view_slot(slot);
    ASSERT_EQ(v.state, uint32_t(ATS_COMPOSED));
    EXPECT_EQ(v.image.width, c.side);
    EXPECT_EQ(v.image.format, uint32_t(IMG_RGBA8));
    const int s = static_cast<int>(c.side / 128);
    const colour got = v.at(5 * s, 20 * s);
    // Without a level of the atlas's scale the hair cannot be loaded and stays white.
    const bool loadable = c.factor >> (c.levels - 1) <= s && s <= c.factor;
    EXPECT_EQ(got, loadable ? hair : WHITE);
    free_actor_texture(slot);
    ++n;
  }
  poor_man = 0;
}

// Plays a driver with S3TC so that atlases of compressed parts stay compressed.
struct s3tc_driver {
  static const char* get_string(GLenum name) {
    if (name == GL_EXTENSIONS) return extensions;
    return name == GL_VENDOR || name == GL_RENDERER ? "Played" : nullptr;
  }
  static GLint get_integer(GLenum) { return 0; }
  static GLfloat get_float(GLenum) { return 0.0f; }
  static void* get_proc(const char*) { return reinterpret_cast<void*>(&get_integer); }
  static int version() { return 130; }
  static inline const char* extensions = "";
  static void use(const char* list) {
    static const gl_driver_query query = {get_string, get_integer, get_float, get_proc, version};
    extensions = list;
    use_gl_driver_query(&query);
    read_gl_extensions();
  }
};

TEST_F(ActorTextureThreads, CompressedPartsAreCopiedBlockByBlock) {
  s3tc_driver::use("GL_ARB_texture_compression GL_EXT_texture_compression_s3tc");
  const actor_atlas_region& hair = region(ACTOR_PART_HAIR);
  const actor_atlas_region& cape = region(ACTOR_PART_CAPE);
  write("c/hair.dds", dxt_dds("DXT1", hair.w * 4, hair.h * 4, RED_DXT1));
  write("c/cape.dds", dxt_dds("DXT5", cape.w * 4, cape.h * 4, BLUE_DXT5));
  auto block = [](const slot_view& v, int bx, int by, size_t size) {
    const size_t at = (static_cast<size_t>(by) * (v.image.width / 4) + bx) * size;
    return bytes(v.pixels.begin() + at, v.pixels.begin() + at + size);
  };

  const int dxt1 = compose(names({{ACTOR_PART_HAIR, "c/hair"}}));
  slot_view v = view_slot(dxt1);
  ASSERT_EQ(v.state, uint32_t(ATS_COMPOSED));
  EXPECT_EQ(v.image.width, 512u);
  EXPECT_EQ(v.image.format, uint32_t(IMG_DXT1));
  EXPECT_EQ(v.image.sizes[0], 512u * 512 / 2);
  EXPECT_EQ(block(v, 3, 10, 8), RED_DXT1);
  EXPECT_EQ(block(v, cape.x + 2, 3, 8), bytes(8, 0xFF)) << "an empty region keeps the fill";

  // A DXT5 part makes the atlas DXT5; the DXT1 part then fills each block's colour half.
  const int dxt5 = compose(names({{ACTOR_PART_HAIR, "c/hair"}, {ACTOR_PART_CAPE, "c/cape"}}));
  v = view_slot(dxt5);
  ASSERT_EQ(v.state, uint32_t(ATS_COMPOSED));
  EXPECT_EQ(v.image.format, uint32_t(IMG_DXT5));
  EXPECT_EQ(v.image.sizes[0], 512u * 512);
  bytes mixed(8, 0xFF);
  mixed.insert(mixed.end(), RED_DXT1.begin(), RED_DXT1.end());
  EXPECT_EQ(block(v, 3, 10, 16), mixed);
  EXPECT_EQ(block(v, cape.x + 2, 3, 16), BLUE_DXT5);
  EXPECT_EQ(v.image.alpha, 1);

  s3tc_driver::use("");
  use_gl_driver_query(nullptr);
}

SDL_sem* compose_gate = nullptr;
SDL_sem* compose_entered = nullptr;
std::atomic<int> compose_starts{0};

// Holds the first composition until the test lets it go.
void hold_first_compose(int) {
  if (compose_starts.fetch_add(1) != 0) return;
  SDL_SemPost(compose_entered);
  SDL_SemWait(compose_gate);
}

TEST_F(ActorTextureThreads, NamesChangedWhileComposingGiveTheNewAtlas) {
  solid_part("n/red", ACTOR_PART_HAIR, 1, {255, 0, 0, 255});
  solid_part("n/blue", ACTOR_PART_HAIR, 1, {0, 0, 255, 255});
  compose_gate = SDL_CreateSemaphore(0);
  compose_entered = SDL_CreateSemaphore(0);
  compose_starts = 0;
  actor_texture_compose_started.store(hold_first_compose);

  const actor_part_names red = names({{ACTOR_PART_HAIR, "n/red"}});
  const int slot = load_enhanced_actor(&red, nullptr);
  ASSERT_EQ(SDL_SemWaitTimeout(compose_entered, 20000), 0);
  const actor_part_names blue = names({{ACTOR_PART_HAIR, "n/blue"}});
  change_enhanced_actor(slot, &blue);
  SDL_SemPost(compose_gate);
  // The held job and the one queued by the change.
  ASSERT_TRUE(wait_for_jobs(2));
  actor_texture_compose_started.store(nullptr);

  const slot_view v = view_slot(slot);
  ASSERT_EQ(v.state, uint32_t(ATS_COMPOSED));
  EXPECT_EQ(v.at(5, 20), (colour{0, 0, 255, 255}));
  EXPECT_GE(compose_starts.load(), 2) << "the names were composed again";
  SDL_DestroySemaphore(compose_gate);
  SDL_DestroySemaphore(compose_entered);
}

TEST_F(ActorTextureThreads, SlotsAreReusedByNamesPlayerAndAge) {
  max_actor_textures = 4;
  int queued = 0;
  auto request = [&](const actor_part_names& n, const char* player) {
    const int slot = load_enhanced_actor(&n, player);
    if (slot != ACTOR_TEXTURE_NONE) ++queued;
    return slot;
  };
  const actor_part_names a = names({{ACTOR_PART_HAIR, "r/a"}});
  const actor_part_names b = names({{ACTOR_PART_HAIR, "r/b"}});
  const actor_part_names c = names({{ACTOR_PART_HAIR, "r/c"}});
  solid_part("r/a", ACTOR_PART_HAIR, 1, {1, 1, 1, 255});

  // Identical names share nothing while both actors hold their slots.
  EXPECT_EQ(request(a, nullptr), 0);
  EXPECT_EQ(request(a, nullptr), 1);
  ASSERT_TRUE(wait_for_jobs(queued));
  // A freed slot below the limit keeps its atlas and comes back for the same names.
  free_actor_texture(0);
  EXPECT_EQ(view_slot(0).state, uint32_t(ATS_COMPOSED));
  EXPECT_EQ(request(a, nullptr), 0);
  ASSERT_TRUE(wait_for_jobs(queued));
  EXPECT_EQ(view_slot(0).state, uint32_t(ATS_COMPOSED)) << "not composed again";

  loop_time_ms = 2000;
  EXPECT_EQ(request(b, nullptr), 2);
  loop_time_ms = 2500;
  EXPECT_EQ(request(b, "Tamsin"), 3);
  // Slots 0-3 held: the scan goes past them and takes the first free one.
  EXPECT_EQ(request(b, nullptr), 4);

  // A free slot last held by the same player is taken at once, though another is older.
  free_actor_texture(2);
  free_actor_texture(3);
  loop_time_ms = 3000;
  EXPECT_EQ(request(c, "Tamsin"), 3);
  loop_time_ms = 3100;
  EXPECT_EQ(request(c, nullptr), 2);
  // Otherwise the least recently used free slot among the first four; an empty player key
  // claims no slot by name.
  free_actor_texture(2);
  free_actor_texture(3);
  EXPECT_EQ(request(b, nullptr), 3);

  // A freed slot beyond the limit is emptied at once.
  ASSERT_TRUE(wait_for_jobs(queued));
  free_actor_texture(4);
  const slot_view beyond = view_slot(4);
  EXPECT_EQ(beyond.state, uint32_t(ATS_PENDING));
  EXPECT_EQ(beyond.used, 0u);
  EXPECT_TRUE(beyond.pixels.empty());

  // Every slot held: none left.
  for (int i = 0; i < ACTOR_TEXTURE_SLOTS; ++i) {
    SDL_LockMutex(actor_texture_handles[i].lock);
    actor_texture_handles[i].used = 1;
    SDL_UnlockMutex(actor_texture_handles[i].lock);
  }
  LogWatch log;
  EXPECT_EQ(load_enhanced_actor(&c, nullptr), ACTOR_TEXTURE_NONE);
  EXPECT_TRUE(log.has("Error: out of texture space"));
  for (int bad : {ACTOR_TEXTURE_NONE, 300, -1}) {
    LogWatch refused;
    EXPECT_EQ(bind_actor_texture(bad, nullptr), 0);
    EXPECT_EQ(get_actor_texture_ready(bad), 0);
    use_ready_actor_texture(bad);
    change_enhanced_actor(bad, &c);
    free_actor_texture(bad);
    EXPECT_TRUE(refused.has("handle: " + std::to_string(bad) + ", max_handle: 256")) << refused.text();
  }
}

TEST_F(ActorTextureThreads, UnloadQueuesTheUsedSlotsAgain) {
  solid_part("u/a", ACTOR_PART_HAIR, 1, {7, 7, 7, 255});
  const int held = compose(names({{ACTOR_PART_HAIR, "u/a"}}));
  const int freed = compose(names({{ACTOR_PART_HAIR, "u/a"}, {ACTOR_PART_EYES, "u/none"}}));
  free_actor_texture(freed);
  const int before = jobs_done;
  unload_actor_texture_cache();
  ASSERT_TRUE(wait_for_jobs(before + 1));
  EXPECT_EQ(view_slot(held).state, uint32_t(ATS_COMPOSED));
  const slot_view dropped = view_slot(freed);
  EXPECT_EQ(dropped.state, uint32_t(ATS_PENDING));
  EXPECT_TRUE(dropped.pixels.empty());
}

TEST_F(ActorTextureThreads, ThreadsStopAtOnceHoweverOftenStarted) {
  // Stopping right after starting (threads perhaps not yet waiting) and with jobs queued: a
  // lost wake-up would hang here until the test's time-out.
  solid_part("t/a", ACTOR_PART_HAIR, 1, {3, 3, 3, 255});
  const actor_part_names parts = names({{ACTOR_PART_HAIR, "t/a"}});
  for (int round = 0; round < 40; ++round) {
    free_texture_cache();
    init_texture_system();
    if (round % 2 == 1)
      for (int i = 0; i < 8; ++i) load_enhanced_actor(&parts, nullptr);
  }
  EXPECT_NE(actor_texture_handles, nullptr);
}

TEST_F(ActorTextureThreads, TheDemoHumanComposesWithSkinShowingThroughItsClothes) {
  strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
  const char* const parts[ACTOR_PART_COUNT] = {
      "human_trousers",   "human_trousers_mask", "human_boots",      "human_boots_mask", "human_shirt_torso",
      "human_shirt_arms", "human_shirt_torso_mask", "human_shirt_arms_mask", "human_gloves", "human_head",
      "human_gloves_mask", "human_head_mask",   "human_skin_head",  "human_skin_torso", "human_skin_arms",
      "human_skin_legs",  "human_skin_feet",     "human_hair",       "human_eyes",       "human_sword",
      "human_shield",     "human_helmet",        "human_neck",       "human_cape",       "human_skin_hands"};
  actor_part_names human{};
  for (int i = 0; i < ACTOR_PART_COUNT; ++i)
    snprintf_capped(human.name[i], ACTOR_PART_NAME_SIZE, "textures/actors/%s", parts[i]);
  const int slot = compose(human);
  const slot_view v = view_slot(slot);
  ASSERT_EQ(v.state, uint32_t(ATS_COMPOSED));
  ASSERT_EQ(v.image.width, 512u) << "every part has levels for 512, 256 and 128";
  ASSERT_EQ(v.image.format, uint32_t(IMG_RGBA8));
  auto skin_like = [](colour c) { return c[0] > 190 && c[1] > 140 && c[1] < 200 && c[2] > 110 && c[2] < 170; };
  // Region-relative points at 4 pixels a unit: the shirt's open neck and its body, the bare
  // forearm and the sleeve, bare fingers and the glove's cuff.
  const actor_atlas_region& torso = region(ACTOR_PART_TORSO);
  EXPECT_TRUE(skin_like(v.at(torso.x * 4 + 98, torso.y * 4 + 4)));
  EXPECT_FALSE(skin_like(v.at(torso.x * 4 + 98, torso.y * 4 + 150)));
  const actor_atlas_region& arms = region(ACTOR_PART_ARMS);
  EXPECT_TRUE(skin_like(v.at(arms.x * 4 + 80, arms.y * 4 + 140)));
  EXPECT_FALSE(skin_like(v.at(arms.x * 4 + 80, arms.y * 4 + 20)));
  const actor_atlas_region& hands = region(ACTOR_PART_HANDS);
  EXPECT_TRUE(skin_like(v.at(hands.x * 4 + 32, hands.y * 4 + 50)));
  EXPECT_FALSE(skin_like(v.at(hands.x * 4 + 32, hands.y * 4 + 4)));
  // Every region is filled: no white fill is left anywhere in them.
  for (const actor_atlas_region& r : actor_atlas_regions)
    EXPECT_NE(v.at(r.x * 4 + r.w * 2, r.y * 4 + r.h * 2), WHITE) << "region at " << r.x << "," << r.y;
  EXPECT_EQ(thread_logs().find("textures/actors/"), std::string::npos) << "no part was refused";
}

// ---- on a GL context ----

class ActorTexturesGL : public ActorTextureThreads {
 protected:
  static void SetUpTestSuite() { gl.open("actor textures", 64, 64); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    ActorTextureThreads::SetUp();
  }
  void TearDown() override {
    if (gl.context) ActorTextureThreads::TearDown();
  }
  // Draws whatever texture is bound over the view and reads the middle of the hair region.
  static colour drawn_hair() {
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glFinish();
    uint8_t p[4];
    // The hair lies at units 0-34 x 0-48 of 128: pixel (8, 12) of 64 from the top.
    glReadPixels(8, 64 - 1 - 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], 255};
  }
  static hidden_gl_window gl;
};
hidden_gl_window ActorTexturesGL::gl;

TEST_F(ActorTexturesGL, UploadsOnBindAndKeepsTheOldAtlasUntilTheNewOneIsUsed) {
  solid_part("g/red", ACTOR_PART_HAIR, 1, {255, 0, 0, 255});
  solid_part("g/blue", ACTOR_PART_HAIR, 1, {0, 0, 255, 255});
  const int slot = compose(names({{ACTOR_PART_HAIR, "g/red"}}));
  uint8_t alpha = 9;
  EXPECT_EQ(bind_actor_texture(slot, &alpha), 0) << "nothing was drawn before this upload";
  EXPECT_EQ(alpha, 0);
  slot_view v = view_slot(slot);
  EXPECT_EQ(v.state, uint32_t(ATS_CURRENT));
  ASSERT_NE(v.texture, 0u);
  EXPECT_TRUE(v.pixels.empty()) << "the pixels are freed after the upload";
  EXPECT_EQ(drawn_hair(), (colour{255, 0, 0, 255}));
  EXPECT_EQ(bind_actor_texture(slot, nullptr), 1);

  const int before = jobs_done;
  const actor_part_names blue = names({{ACTOR_PART_HAIR, "g/blue"}});
  change_enhanced_actor(slot, &blue);
  ASSERT_TRUE(wait_for_jobs(before + 1));
  EXPECT_EQ(bind_actor_texture(slot, nullptr), 1);
  v = view_slot(slot);
  EXPECT_EQ(v.state, uint32_t(ATS_NEW_TEXTURE));
  EXPECT_NE(v.new_texture, 0u);
  EXPECT_EQ(get_actor_texture_ready(slot), 1);
  // Between animations the actor changes over; until then the old atlas is drawn.
  EXPECT_EQ(bind_actor_texture(slot, nullptr), 1);
  EXPECT_EQ(drawn_hair(), (colour{255, 0, 0, 255}));
  use_ready_actor_texture(slot);
  EXPECT_EQ(get_actor_texture_ready(slot), 0);
  EXPECT_EQ(bind_actor_texture(slot, nullptr), 1);
  EXPECT_EQ(drawn_hair(), (colour{0, 0, 255, 255}));
  const uint32_t current = view_slot(slot).texture;
  use_ready_actor_texture(slot);
  EXPECT_EQ(view_slot(slot).texture, current) << "nothing waits: the texture stays";

  // Dropping every GL texture composes the used slot again and uploads it at the next bind.
  const int dropped_before = jobs_done;
  drop_all_gl_textures();
  EXPECT_EQ(view_slot(slot).texture, 0u);
  ASSERT_TRUE(wait_for_jobs(dropped_before + 1));
  EXPECT_EQ(bind_actor_texture(slot, nullptr), 0);
  EXPECT_EQ(drawn_hair(), (colour{0, 0, 255, 255}));
}

// A thread that finishes composing old names after the other thread composed the newer ones
// (the slot waiting with its atlas, or already uploaded and drawn) drops its stale atlas with
// "Wrong actor state": the newest names stay, whichever state it found.
TEST_F(ActorTexturesGL, AStaleCompositionFinishingLateLosesNoChange) {
  solid_part("w/red", ACTOR_PART_HAIR, 1, {255, 0, 0, 255});
  solid_part("w/blue", ACTOR_PART_HAIR, 1, {0, 0, 255, 255});
  const actor_part_names red = names({{ACTOR_PART_HAIR, "w/red"}});
  const actor_part_names blue = names({{ACTOR_PART_HAIR, "w/blue"}});
  struct stale_case {
    const char* what;
    bool uploaded;
    uint32_t found_state;
  } cases[] = {{"composed, waiting for its upload", false, ATS_COMPOSED}, {"uploaded", true, ATS_CURRENT}};
  for (const stale_case& c : cases) {
    SCOPED_TRACE(c.what);
    compose_gate = SDL_CreateSemaphore(0);
    compose_entered = SDL_CreateSemaphore(0);
    compose_starts = 0;
    actor_texture_compose_started.store(hold_first_compose);
    const int before = jobs_done;
    // The first thread holds red; the change queues blue, which the second thread composes.
    const int slot = load_enhanced_actor(&red, nullptr);
    ASSERT_EQ(SDL_SemWaitTimeout(compose_entered, 20000), 0);
    change_enhanced_actor(slot, &blue);
    ASSERT_TRUE(wait_for_jobs(before + 1));
    ASSERT_EQ(view_slot(slot).state, uint32_t(ATS_COMPOSED));
    if (c.uploaded) bind_actor_texture(slot, nullptr);
    ASSERT_EQ(view_slot(slot).state, c.found_state);
    SDL_SemPost(compose_gate);
    ASSERT_TRUE(wait_for_jobs(before + 2));
    actor_texture_compose_started.store(nullptr);
    EXPECT_NE(thread_logs().find("Wrong actor state " + std::to_string(c.found_state)), std::string::npos);
    EXPECT_EQ(view_slot(slot).state, c.found_state) << "the stale atlas changed nothing";
    bind_actor_texture(slot, nullptr);
    EXPECT_EQ(drawn_hair(), (colour{0, 0, 255, 255})) << "the newest names are drawn";
    free_actor_texture(slot);
    SDL_DestroySemaphore(compose_gate);
    SDL_DestroySemaphore(compose_entered);
  }
}

}  // namespace

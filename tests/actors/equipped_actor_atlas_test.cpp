// The composed texture of the demo world's equipped players under the test X server: Mira's
// message through the dispatcher, her parts composed by the real texture threads from the
// demo data's pictures (her own shirt from "custom/player/mira/"), the atlas uploaded and read
// back from GL region by region; her helmet taken off and put on again changes the atlas.
#include <GL/gl.h>
#include <SDL.h>

#include <array>
#include <string>
#include <vector>

#include "actor_test_support.h"
#include "actors/new_actors.h"
#include "chat/text_buffer.h"
#include "core/cache.h"
#include "gfx/actor_textures.h"
#include "gfx/gfx_test_support.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "net/message_types.h"
#include "test_server/demo_world.h"
#include "test_server/demo_world_players.h"

using namespace actor_test;

namespace {

using rgb = std::array<int, 3>;
gfx_test::hidden_gl_window gl;

// Waiting for the texture threads, bounded, as the compositor's own tests wait.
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

// The mean colour over the middle half of a part's region, across and between the rows at
// fractions top and bottom of its height.
rgb region_mean(const std::vector<uint8_t>& atlas, int side, int part, float top = 0.25f, float bottom = 0.75f) {
  for (const actor_atlas_region& r : actor_atlas_regions) {
    if (r.texture != part) continue;
    const int s = side / ACTOR_ATLAS_UNITS;
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = static_cast<int>((r.y + r.h * top) * s); y < static_cast<int>((r.y + r.h * bottom) * s); ++y)
      for (int x = (r.x + r.w / 4) * s; x < (r.x + r.w * 3 / 4) * s; ++x) {
        const uint8_t* p = &atlas[(static_cast<size_t>(y) * side + x) * 4];
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++n;
      }
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
  }
  return {-1, -1, -1};
}

bool magenta(const rgb& c) { return c[0] > 120 && c[2] > 110 && c[1] < 80; }
bool green(const rgb& c) { return c[1] > c[0] + 40 && c[1] > c[2] + 30; }
bool bronze(const rgb& c) { return c[0] > 170 && c[1] > 110 && c[1] < 180 && c[2] < 90; }
bool white(const rgb& c) { return c[0] > 245 && c[1] > 245 && c[2] > 245; }

class EquippedActorAtlas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl.open("atlas", 64, 64); }
  static void TearDownTestSuite() { gl.close(); }

  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    init_localised_strings();
    // The demo data's humanoid as type 0 and 1, its models, pictures and custom folder.
    ASSERT_NO_FATAL_FAILURE(make_actor_data_folder("equipped_atlas", &folder));
    const std::string data = demo_data_dir();
    ASSERT_EQ(std::system(("ln -sfn '" + data + "textures' '" + folder + "/textures' && ln -sfn '" + data +
                           "custom' '" + folder + "/custom' && cp '" + data + "actor_defs/humanoid.xml' '" + folder +
                           "/actor_defs/'")
                              .c_str()),
              0);
    orvane_test::write_file(folder + "/actor_defs/actor_defs.xml",
                            "<?xml version=\"1.0\"?>\n<!DOCTYPE actors [\n"
                            "<!ENTITY humanoid SYSTEM \"humanoid.xml\">\n]>\n"
                            "<actors><actor type=\"human_female\" id=\"0\">&humanoid;</actor>"
                            "<actor type=\"human_male\" id=\"1\">&humanoid;</actor></actors>\n");
    clear_actor_definitions();
    ASSERT_EQ(load_actor_definitions(), 1);
    init_text_buffer();
    destroy_all_actors();
    your_actor_id = -1;
    loop_time_ms = 100000;
    showcustomclothing = 1;
    poor_man = 0;
    cache_setup_top(16);
    done_lock = SDL_CreateMutex();
    done_signal = SDL_CreateCond();
    jobs_done = 0;
    actor_texture_job_done.store(on_job_done);
    init_texture_system();
  }
  void TearDown() override {
    if (!gl.context) return;
    destroy_all_actors();
    free_texture_cache();
    actor_texture_job_done.store(nullptr);
    SDL_DestroyCond(done_signal);
    SDL_DestroyMutex(done_lock);
    cache_delete(cache_system);
    cleanup_text_buffers();
    clear_actor_definitions();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }

  // The actor's atlas as GL holds it once its newest composition is uploaded and in use: the
  // texture's first level, RGBA rows, and its side.
  std::vector<uint8_t> atlas_of(int id, int* side) {
    int slot = ACTOR_TEXTURE_NONE;
    {
      actor_record* actor = nullptr;
      actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
      if (actor) slot = static_cast<int>(actor->texture);
      release_actor_registry(token);
    }
    EXPECT_LT(slot, ACTOR_TEXTURE_SLOTS);
    if (slot >= ACTOR_TEXTURE_SLOTS) return {};
    // A job may still be queued or composing; each ends with the job hook.
    for (int round = 0; round < 100; ++round) {
      SDL_LockMutex(done_lock);
      const int before = jobs_done;
      SDL_UnlockMutex(done_lock);
      SDL_LockMutex(actor_texture_handles[slot].lock);
      const uint32_t state = actor_texture_handles[slot].state;
      SDL_UnlockMutex(actor_texture_handles[slot].lock);
      if (state != ATS_PENDING && state != ATS_COMPOSING) break;
      wait_for_jobs(before + 1);
    }
    bind_actor_texture(slot, nullptr);
    use_ready_actor_texture(slot);
    EXPECT_EQ(bind_actor_texture(slot, nullptr), 1);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, height);
    *side = width;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  std::string folder;
};

}  // namespace

TEST_F(EquippedActorAtlas, MiraWearsHerOwnShirtAndHerHelmetComesAndGoes) {
  const test_server::EquippedPlayer mira = test_server::DemoWorld::mira(test_server::DemoWorld::Options{});
  dispatch(ADD_NEW_ENHANCED_ACTOR, test_server::enhanced_actor_payload(mira));
  // Another player in the same green shirt, without a folder of his own.
  test_server::EquippedPlayer rowan = mira;
  rowan.id = 5;
  rowan.name = "Rowan";
  dispatch(ADD_NEW_ENHANCED_ACTOR, test_server::enhanced_actor_payload(rowan));

  int side = 0;
  std::vector<uint8_t> atlas = atlas_of(mira.id, &side);
  ASSERT_EQ(side, 256) << "the table's pictures have levels for 256 and 128";
  const rgb torso = region_mean(atlas, side, ACTOR_PART_TORSO);
  EXPECT_TRUE(magenta(torso)) << torso[0] << "," << torso[1] << "," << torso[2] << ": her own shirt";
  // The sleeves cover the upper arms; her pale skin shows below them.
  const rgb arms = region_mean(atlas, side, ACTOR_PART_ARMS, 0.05f, 0.4f);
  EXPECT_TRUE(green(arms)) << arms[0] << "," << arms[1] << "," << arms[2] << ": the stock sleeves";
  const rgb forearms = region_mean(atlas, side, ACTOR_PART_ARMS, 0.6f, 0.95f);
  EXPECT_GT(forearms[0], 200) << "pale skin";
  const rgb helmet = region_mean(atlas, side, ACTOR_PART_HELMET);
  EXPECT_TRUE(bronze(helmet)) << helmet[0] << "," << helmet[1] << "," << helmet[2];

  int rowan_side = 0;
  const std::vector<uint8_t> his = atlas_of(rowan.id, &rowan_side);
  const rgb his_torso = region_mean(his, rowan_side, ACTOR_PART_TORSO);
  EXPECT_TRUE(green(his_torso)) << his_torso[0] << "," << his_torso[1] << "," << his_torso[2] << ": the stock shirt";

  // The helmet off: its region is empty in the next atlas; on again: bronze.
  dispatch(ACTOR_UNWEAR_ITEM, test_server::unwear_item_payload(mira.id, test_server::body_parts::HELMET));
  atlas = atlas_of(mira.id, &side);
  const rgb bare = region_mean(atlas, side, ACTOR_PART_HELMET);
  EXPECT_TRUE(white(bare)) << bare[0] << "," << bare[1] << "," << bare[2];
  EXPECT_TRUE(magenta(region_mean(atlas, side, ACTOR_PART_TORSO)));
  dispatch(ACTOR_WEAR_ITEM, test_server::wear_item_payload(mira.id, test_server::body_parts::HELMET,
                                                           test_server::demo_parts::HELMET_BRONZE));
  atlas = atlas_of(mira.id, &side);
  const rgb again = region_mean(atlas, side, ACTOR_PART_HELMET);
  EXPECT_TRUE(bronze(again)) << again[0] << "," << again[1] << "," << again[2];
}

// The actors of the demo data drawn under the test X server as a scene pass draws them: the
// near-actor list (culled, sorted by type), the models where the actors stand, the names and
// health bars over them, the translucent passes, first-person view, damage numbers and the
// speech bubbles. A camera south of a row of actors looks north at them; pixels are read back
// where the camera's own projection puts the actors.
#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actor_test_support.h"
#include "actors/actor_banners.h"
#include "actors/actor_drawing.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "gfx/fonts.h"
#include "gfx/gfx_test_support.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/game_window.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/selection.h"
#include "test_server/demo_world.h"
#include "ui/named_colours.h"
#include "windows/floating_texts.h"

using namespace actor_test;

namespace {

constexpr int W = 480;
constexpr int H = 400;
constexpr int TOWNSMAN = 70;
constexpr int WOLF = 60;
constexpr int YOU = 1, GUARD = 2, WOLF_ID = 3, OTHER_WOLF = 4;

using rgb = std::array<int, 3>;
gfx_test::hidden_gl_window gl;

// The scene's grey, and what a half-transparent white bubble leaves of it.
constexpr float BACKGROUND = 0.3f;

bool white(const rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool light_blue(const rgb& c) { return c[0] < 150 && c[1] > 150 && c[2] > 200; }
bool yellow(const rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] < 100; }
bool bar_green(const rgb& c) { return c[1] > 100 && c[0] < 60 && c[2] < 60; }
bool red(const rgb& c) { return c[0] > 180 && c[1] < 100 && c[2] < 120; }
bool heal_green(const rgb& c) { return c[1] > 180 && c[0] > 40 && c[0] < 140 && c[2] < 140; }

class ActorDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl.open("actors", W, H); }
  static void TearDownTestSuite() { gl.close(); }

  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    orvane_test::init_data_reading();
    // The demo data's townsman and wolf definitions, read as the client reads its own.
    const std::string folder = orvane_test::make_scratch_dir("actor_drawing");
    const std::string defs = demo_data_dir() + "actor_defs/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/actor_defs' && ln -sfn '" + demo_data_dir() + "actors' '" +
                           folder + "/actors' && ln -sfn '" + demo_data_dir() + "textures' '" + folder +
                           "/textures' && cp '" + defs + "townsfolk.xml' '" + defs + "creatures.xml' '" +
                           folder + "/actor_defs/'")
                              .c_str()),
              0);
    orvane_test::write_file(folder + "/actor_defs/actor_defs.xml",
                            "<?xml version=\"1.0\"?>\n<!DOCTYPE actors [\n"
                            "<!ENTITY creatures SYSTEM \"creatures.xml\">\n"
                            "<!ENTITY townsfolk SYSTEM \"townsfolk.xml\">\n]>\n"
                            "<actors>&creatures;&townsfolk;</actors>\n");
    // The fonts and colours of the demo data, then the definitions from the folder.
    strcpy_capped(data_dir, demo_data_dir().c_str(), sizeof(data_dir));
    strcpy_capped(ttf_directory, "/usr/share/fonts/truetype/dejavu", sizeof(ttf_directory));
    font_reset_for_tests();
    ASSERT_TRUE(font_load_all());
    load_named_colours();
    strcpy_capped(data_dir, (folder + "/").c_str(), sizeof(data_dir));
    set_cal3d_loading_mode();
    clear_actor_definitions();
    ASSERT_EQ(load_actor_definitions(), 1);
    cache_setup_top(16);
    init_texture_system();
    window_width = W;
    window_height = H;
    loop_time_ms = 100000;
    your_actor_id = YOU;
    // The banners as they are at start, whatever an earlier test switched.
    overhead_view_flags = {1, 0, 0, 1, 0, 0, 0};
    use_floating_messages = 1;
    use_view_mode_instance = 0;
    use_alpha_banner = 0;
    your_dynamic_banner_colour = player_dynamic_banner_colour = creature_dynamic_banner_colour = 1;
    first_person_view = 0;
    camera_rotation = 0.0f;
    reset_banner_off_notice();
  }
  void TearDown() override {
    if (!gl.context) return;
    destroy_all_actors();
    your_actor_id = -1;
    first_person_view = 0;
    free_near_actor_list();
    free_texture_cache();
    cache_delete(cache_system);
    font_reset_for_tests();
    clear_actor_definitions();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }

  static void add(int id, int x, int y, int type, int kind, const char* name, uint16_t health = 40,
                  uint16_t max_health = 40) {
    const std::vector<uint8_t> payload =
        test_server::add_actor_payload(static_cast<int16_t>(id), x, y, 180, static_cast<int8_t>(type), 4, max_health,
                                       health, static_cast<int8_t>(kind), name);
    add_actor_from_server(payload.data(), static_cast<int>(payload.size()));
  }
  // You in the middle of the row, the guard left of you, the wolf right of you.
  static void add_row() {
    add(YOU, 20, 20, TOWNSMAN, 1, "Walker", 60, 60);
    add(GUARD, 14, 20, TOWNSMAN, 2, "Guard", 100, 100);
    add(WOLF_ID, 26, 20, WOLF, 0, "Wolf");
  }
  // Runs a change on a record under the registry lock.
  static void change(int id, const std::function<void(actor_record*)>& f) {
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
    ASSERT_NE(actor, nullptr) << id;
    f(actor);
    release_actor_registry(token);
  }

  // The camera 8.25 units south of the row at cell y 20, looking north; its planes feed the
  // culling of the main view.
  void look_north() {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, static_cast<double>(W) / H, 0.5, 60.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(10.25, 2.0, 2.6, 10.25, 10.25, 1.5, 0.0, 0.0, 1.0);
    float projection[16], model[16], clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        clip[c * 4 + r] = 0.0f;
        for (int k = 0; k < 4; ++k) clip[c * 4 + r] += projection[k * 4 + r] * model[c * 4 + k];
      }
    extract_frustum_planes(main_view_planes, clip);
    for (int i = 0; i < 6; ++i) reflection_view_planes[i] = main_view_planes[i];
    // The banners' bubbles are sized for this eye's distance.
    camera_zoom_level = 3.3f;
    camera_distance = 2.5f;
  }

  // One pass of the scene over the grey background, read back.
  void draw(int pass, int banners = 1) {
    glClearColor(BACKGROUND, BACKGROUND, BACKGROUND, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    look_north();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    draw_actors_and_banners(banners, pass);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glFinish();
    pixels.assign(static_cast<size_t>(W) * H * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  }

  // Window pixel (y upwards) of a world point under the camera of look_north.
  std::array<int, 2> project(double x, double y, double z) {
    look_north();
    GLdouble m[16], p[16], wx, wy, wz;
    GLint v[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, v);
    gluProject(x, y, z, m, p, v, &wx, &wy, &wz);
    return {static_cast<int>(wx), static_cast<int>(wy)};
  }
  // The point of an actor's body at height z above its cell.
  std::array<int, 2> body(int cell_x, int cell_y, double z) { return project(cell_x * 0.5 + 0.25, cell_y * 0.5 + 0.25, z); }
  // Where the banner of an actor is anchored, as the drawing computes it.
  std::array<int, 2> anchor(int id) {
    double x = 0, y = 0, top = 0;
    change(id, [&](actor_record* a) {
      const float size = a->scale * actors_defs[a->actor_type].actor_scale;
      x = a->x + 0.25, y = a->y + 0.25, top = (a->bbox_top + 0.3) * size + 0.02;
    });
    return project(x, y, top);
  }

  rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= W || y >= H) return {-1, -1, -1};
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * W + x) * 3];
    return {p[0], p[1], p[2]};
  }
  int count(int x0, int y0, int x1, int y1, bool (*wanted)(const rgb&)) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += wanted(at(x, y)) ? 1 : 0;
    return n;
  }
  static bool background(const rgb& c) {
    const int g = static_cast<int>(BACKGROUND * 255.0f + 0.5f);
    return std::abs(c[0] - g) <= 1 && std::abs(c[1] - g) <= 1 && std::abs(c[2] - g) <= 1;
  }

  static int line_height() { return font_line_height(FONT_CATEGORY_NAME, 1.0f); }

  std::vector<uint8_t> pixels;
};

TEST_F(ActorDrawing, ActorsStandWhereTheyAreWithTheirNamesAndBarsAbove) {
  add_row();
  draw(0);
  // The list: every actor in view, the wolf's type before the townsmen's.
  ASSERT_EQ(near_actor_list_count(), 3);
  EXPECT_EQ(near_actor_list()[0].actor_type, WOLF);
  EXPECT_EQ(near_actor_list()[1].actor_type, TOWNSMAN);
  EXPECT_EQ(near_actor_list()[2].actor_type, TOWNSMAN);

  // The models where their cells are: the townsmen's chests, the wolf's body; the ground
  // between them stays empty.
  for (const auto& [x, z] : {std::pair{20, 1.3}, std::pair{14, 1.3}, std::pair{26, 0.45}}) {
    const auto p = body(x, 20, z);
    EXPECT_FALSE(background(at(p[0], p[1]))) << "a model at cell " << x;
  }
  for (int x : {17, 23}) {
    const auto p = body(x, 20, 1.0);
    EXPECT_TRUE(background(at(p[0], p[1]))) << "nothing at cell " << x;
  }

  // The names in their kinds' colours over each model, the health bars under them; the guard
  // is an NPC and shows no bar.
  const int L = line_height();
  struct Banner {
    int id;
    bool (*colour)(const rgb&);
    bool bar;
  } banners[] = {{YOU, white, true}, {GUARD, light_blue, false}, {WOLF_ID, yellow, true}};
  for (const Banner& b : banners) {
    const auto a = anchor(b.id);
    EXPECT_GT(count(a[0] - 40, a[1] + L, a[0] + 40, a[1] + 2 * L + L / 2, b.colour), 20) << "name of " << b.id;
    // Below the name line only a stray pixel of the skin may share its colour.
    EXPECT_LE(count(a[0] - 40, a[1] - 2 * L, a[0] + 40, a[1] + L / 2, b.colour), 2) << "the name stands above " << b.id;
    const int bar = count(a[0] - 40, a[1] + L / 3, a[0] + 40, a[1] + 2 * L / 3 + 1, bar_green);
    if (b.bar)
      EXPECT_GT(bar, 40) << "health bar of " << b.id;
    else
      EXPECT_EQ(bar, 0) << "no bar for " << b.id;
  }
  // The names stand above the heads.
  const auto you = anchor(YOU);
  const auto head = body(20, 20, 1.6);
  EXPECT_GT(you[1], head[1]);
}

TEST_F(ActorDrawing, ActorsOutOfViewOrInAnotherClusterAreLeftOut) {
  add_row();
  add(OTHER_WOLF, 20, 0, WOLF, 0, "Behind");  // behind the camera
  change(GUARD, [](actor_record* a) { a->cluster = 7; });
  draw(0);
  EXPECT_EQ(near_actor_list_count(), 2) << "the wolf behind the camera and the guard in another cluster";
  for (int i = 0; i < near_actor_list_count(); ++i) {
    EXPECT_NE(near_actor_list()[i].actor_id, GUARD);
    EXPECT_NE(near_actor_list()[i].actor_id, OTHER_WOLF);
  }
  const auto guard = body(14, 20, 1.3);
  EXPECT_TRUE(background(at(guard[0], guard[1])));

  // In your cluster the guard shows again; the wolf's cluster 0 belongs to every cluster.
  change(YOU, [](actor_record* a) { a->cluster = 7; });
  draw(0);
  EXPECT_EQ(near_actor_list_count(), 3);
  // Without your actor nothing is drawn.
  your_actor_id = 99;
  refresh_your_actor();
  draw(0);
  EXPECT_EQ(near_actor_list_count(), 0);
  EXPECT_EQ(count(0, 0, W, H, background), W * H);
}

TEST_F(ActorDrawing, InvisibleActorsAndGhostsShowOnlyInTheMainViews) {
  add_row();
  const auto wolf = body(26, 20, 0.45);
  draw(0, 0);
  const rgb solid = at(wolf[0], wolf[1]);
  ASSERT_FALSE(background(solid));

  // Invisible: each layer of the model a quarter over the scene (where the body's parts lie
  // over each other two or three layers), in passes 0 and 3.
  change(WOLF_ID, [](actor_record* a) { a->buffs = 1; });
  const int g = static_cast<int>(BACKGROUND * 255.0f + 0.5f);
  for (int pass : {0, 3}) {
    draw(pass, 0);
    const rgb seen = at(wolf[0], wolf[1]);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(solid[c] - g) < 20) continue;
      const double share = static_cast<double>(seen[c] - g) / (solid[c] - g);
      EXPECT_GT(share, 0.2) << "pass " << pass << " channel " << c;
      EXPECT_LT(share, 0.6) << "pass " << pass << " channel " << c;
    }
  }
  for (int pass : {1, 2}) {
    draw(pass, 0);
    EXPECT_TRUE(background(at(wolf[0], wolf[1]))) << "pass " << pass;
  }

  // A ghost is drawn whole, but also only in the main views.
  change(WOLF_ID, [](actor_record* a) {
    a->buffs = 0;
    a->ghost = 1;
  });
  draw(0, 0);
  EXPECT_EQ(at(wolf[0], wolf[1]), solid);
  draw(1, 0);
  EXPECT_TRUE(background(at(wolf[0], wolf[1])));
}

TEST_F(ActorDrawing, FirstPersonViewHidesYouButNotYourDamage) {
  add_row();
  first_person_view = 1;
  change(YOU, [](actor_record* a) {
    a->damage = 30;
    a->damage_ms = 1000;
    a->damage_time = loop_time_ms - 500;
  });
  draw(0);
  const auto you = body(20, 20, 1.3);
  EXPECT_TRUE(background(at(you[0], you[1]))) << "your model";
  const auto a = anchor(YOU);
  const int L = line_height();
  EXPECT_EQ(count(a[0] - 40, a[1] - L, a[0] + 40, a[1] + 3 * L, white), 0) << "your name";
  EXPECT_EQ(count(a[0] - 40, a[1] - L, a[0] + 40, a[1] + 3 * L, bar_green), 0) << "your bar";
  const auto guard = body(14, 20, 1.3);
  EXPECT_FALSE(background(at(guard[0], guard[1])));
  // The number lands 40 pixels below the window's middle.
  EXPECT_GT(count(W / 2 - 40, H / 2 - 45, W / 2 + 40, H / 2 - 10, red), 20);
}

TEST_F(ActorDrawing, HitsAndHealsBounceOverTheBanner) {
  add_row();
  draw(0);
  const auto a = anchor(WOLF_ID);
  const int L = line_height();
  // Above the name: nothing yet.
  EXPECT_EQ(count(a[0] - 40, a[1] + 2 * L + L / 2, a[0] + 40, a[1] + 5 * L, red), 0);
  change(WOLF_ID, [](actor_record* w) {
    w->damage = 100;
    w->damage_ms = 2000;
    w->damage_time = loop_time_ms - 500;  // it has just landed
  });
  draw(0);
  EXPECT_GT(count(a[0] - 40, a[1] + 2 * L + L / 2, a[0] + 40, a[1] + 5 * L, red), 30) << "a red hit";
  change(WOLF_ID, [](actor_record* w) { w->damage = -50; });
  draw(0);
  EXPECT_GT(count(a[0] - 40, a[1] + 2 * L + L / 2, a[0] + 40, a[1] + 5 * L, heal_green), 30) << "a green heal";
  EXPECT_EQ(count(a[0] - 40, a[1] + 2 * L + L / 2, a[0] + 40, a[1] + 5 * L, red), 0);
}

TEST_F(ActorDrawing, AHealthBarStopsAtATenthOverFull) {
  add(YOU, 20, 20, TOWNSMAN, 1, "Walker", 60, 60);
  add(WOLF_ID, 17, 20, WOLF, 0, "Wolf", 40, 40);
  add(OTHER_WOLF, 24, 20, WOLF, 0, "Wolf", 80, 40);
  draw(0);
  const int L = line_height();
  auto bar_length = [&](int id) {
    const auto a = anchor(id);
    int longest = 0;
    for (int y = a[1] + L / 3; y <= a[1] + 2 * L / 3; ++y) longest = std::max(longest, count(a[0] - 60, y, a[0] + 60, y + 1, bar_green));
    return longest;
  };
  const int full = bar_length(WOLF_ID);
  const int over = bar_length(OTHER_WOLF);
  ASSERT_GT(full, 20);
  EXPECT_NEAR(static_cast<double>(over) / full, 1.1, 0.06) << full << " and " << over << " pixels";
}

TEST_F(ActorDrawing, SpeechBubblesShowThreeLinesAndExpire) {
  add_row();
  const std::string long_text =
      "The quick brown fox jumps over the lazy dog while the watchful guard counts every single stone of the square";
  auto bubble_height = [&](const std::string& text) {
    set_bubble_by_actor_id(YOU, text.c_str());
    draw(0);
    // The bubble halves the grey: its extent above your banner, beside the middle.
    const auto a = anchor(YOU);
    const int half = static_cast<int>(BACKGROUND * 255.0f / 2.0f + 0.5f);
    int lowest = -1, highest = -1;
    for (int y = a[1]; y < H; ++y) {
      const rgb c = at(a[0] + 15, y);
      if (std::abs(c[0] - half) > 2 || std::abs(c[2] - half) > 2) continue;
      if (lowest < 0) lowest = y;
      highest = y;
    }
    return lowest < 0 ? 0 : highest - lowest + 1;
  };
  int lines = 0;
  const int one = bubble_height("Hello!");
  change(YOU, [&](actor_record* a) { lines = a->bubble_lines; });
  EXPECT_EQ(lines, 1);
  ASSERT_GT(one, 10) << "a bubble over you";
  const int many = bubble_height(long_text);
  change(YOU, [&](actor_record* a) { lines = a->bubble_lines; });
  EXPECT_GE(lines, 5) << "wrapped to a third of the window";
  EXPECT_NEAR(many - one, 2 * font_line_height(FONT_CATEGORY_UI, 1.4f), 3) << "three lines shown";

  // Thirty characters show 6.5 s, counted by the frames' time.
  free_near_actor_list();
  set_bubble_by_actor_id(YOU, "abcdefghijklmnopqrstuvwxyz1234");
  int left = 0;
  for (int second = 0; second <= 6; ++second) {
    draw(0);
    change(YOU, [&](actor_record* a) { left = a->bubble_ms; });
    EXPECT_EQ(left, 6500 - 1000 * second);
    loop_time_ms += 1000;
  }
  draw(0);
  change(YOU, [&](actor_record* a) {
    EXPECT_EQ(a->bubble_ms, 0);
    EXPECT_STREQ(a->bubble_text, "");
  });
  // An id no actor has and a name no actor bears change nothing.
  set_bubble_by_actor_id(77, "nobody");
  set_bubble_by_actor_name("Nobody", "nobody");
  set_bubble_by_actor_name("Guard", "Halt!");
  change(GUARD, [](actor_record* a) { EXPECT_STREQ(a->bubble_text, "Halt!"); });
}

// The floating texts over an actor: drawn additively above its banner as they start, moving
// their way, near the middle of the window in first-person view, and gone (their slot freed)
// once their time is over.
TEST_F(ActorDrawing, FloatingTextsRiseOverTheirActorAndGoWhenTheirTimeIsOver) {
  // The experience green (0.3, 1, 0.3) added to the grey: red and blue rise together, green
  // ahead of them (the health bars' green has neither red nor blue).
  auto floating_green = [](const rgb& c) {
    return c[0] >= 70 && std::abs(c[0] - c[2]) < 12 && c[1] > c[0] + 20 && c[1] > 150;
  };
  add_row();
  reset_floating_texts();
  const int L = line_height();
  // Over the banner's anchor by 50 pixels (name font scale 1), centred, the text's height up.
  auto text_box = [&](int id, int rise) {
    const auto a = anchor(id);
    return std::array<int, 4>{a[0] - 60, a[1] + 50 + rise - 4, a[0] + 60, a[1] + 50 + rise + 2 * L};
  };
  auto green_in = [&](const std::array<int, 4>& b) { return count(b[0], b[1], b[2], b[3], floating_green); };

  push_floating_text(WOLF_ID, "att: +25", FLOATING_UP, 1500, 0.3f, 1.0f, 0.3f);
  draw(0);
  EXPECT_GT(green_in(text_box(WOLF_ID, 0)), 30) << "over the wolf";
  EXPECT_EQ(green_in(text_box(YOU, 0)), 0) << "not over you";
  EXPECT_EQ(count(0, 0, W, H, floating_green), green_in(text_box(WOLF_ID, 0))) << "nowhere else";

  // Half its life later it has risen by half of a tenth of the window's height.
  loop_time_ms += 750;
  draw(0);
  EXPECT_LT(green_in(text_box(WOLF_ID, 0)), green_in(text_box(WOLF_ID, H / 20))) << "moved up";
  EXPECT_GT(green_in(text_box(WOLF_ID, H / 20)), 30);

  // Past its time it is not drawn, and the drawing freed its slot.
  loop_time_ms += 750;
  draw(0);
  EXPECT_EQ(count(0, 0, W, H, floating_green), 0);
  EXPECT_FALSE(floating_text_slots()[0].active);

  // In first-person view your texts stand 40 pixels below the window's middle.
  first_person_view = 1;
  push_floating_text(YOU, "att: +25", FLOATING_UP, 1500, 0.3f, 1.0f, 0.3f);
  draw(0);
  EXPECT_GT(count(W / 2 - 60, H / 2 - 44, W / 2 + 60, H / 2 - 40 + 2 * L, floating_green), 30);
  first_person_view = 0;
  reset_floating_texts();

  // With floating messages off nothing is drawn, and nothing frees the slot.
  use_floating_messages = 0;
  push_floating_text(YOU, "att: +25", FLOATING_UP, 1500, 0.3f, 1.0f, 0.3f);
  loop_time_ms += 5000;
  draw(0);
  EXPECT_EQ(count(0, 0, W, H, floating_green), 0);
  EXPECT_TRUE(floating_text_slots()[0].active);
  reset_floating_texts();
}

}  // namespace

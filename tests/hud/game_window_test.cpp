// The game window in the demo world: the connection logs in to the test server's demo world,
// the server's answers go through the dispatcher as the main loop's would, and then whole
// frames of "Game" are drawn under the test X server: the demo map around your actor, the
// HUD's strips, clicks that send walk requests (or nothing, on the strips), and the server
// walking your actor to the clicked cell.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <array>
#include <cmath>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actors/actor_banners.h"
#include "actors/actor_defs.h"
#include "actors/actor_drawing.h"
#include "actors/cal3d_io_wrapper.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "render/sky.h"
#include "world/o3d_models.h"
#include "world/objects.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "core/queue.h"
#include "core/startup.h"
#include "gfx/fonts.h"
#include "gfx/gfx_test_support.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/misc_window.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/scene_draw_support.h"
#include "render/scene.h"
#include "render/selection.h"
#include "render/shadows.h"
#include "gfx/extensions.h"
#include "gfx/framebuffers.h"
#include "test_server/demo_shadows.h"
#include "support/test_support.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"
#include "ui/context_menus.h"
#include "ui/cursors.h"
#include "ui/windows.h"
#include "windows/floating_texts.h"
#include "windows/stats.h"
#include "world/map.h"
#include "world/tile_map.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

using rgb = std::array<int, 3>;

class GameWindowInDemoWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl.open("game", WIDTH, HEIGHT, 8);
    scene_test::set_up_scene_lighting(gl.context != nullptr);
  }
  static void TearDownTestSuite() {
    scene_test::release_scene_gl();
    gl.close();
  }

  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    orvane_test::LogWatch logging_started;
    make_dir_chain(server_config_dir(), 0);
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    // The demo data's actor types, so that the demo world's people have their models.
    orvane_test::init_data_reading();
    set_cal3d_loading_mode();
    ASSERT_EQ(load_actor_definitions(), 1);
    init_text_buffer();
    main_bbox_tree = alloc_empty_bbox_tree();
    init_o3d_cache();
    cache_setup_top(16);
    init_texture_system();
    strcpy_capped(ttf_directory, "/usr/share/fonts/truetype/dejavu", sizeof(ttf_directory));
    font_reset_for_tests();
    ASSERT_TRUE(font_load_all());
    hud_button_textures[1] = register_texture("textures/gamebuttons2.dds", 0);

    game_window = gl.window;
    window_width = WIDTH;
    window_height = HEIGHT;
    update_hud_strip_sizes(1.0f);
    hud_x = hud_strip_width;
    hud_y = hud_strip_height;
    show_fps = 0;
    skybox_show_sky = 0;
    loop_time_ms = last_camera_time = 100000;
    camera_reset_request = 1;
    camera_view = {-60.0f, 0.0f, 45.0f};
    camera_zoom_level = new_zoom_level = 3.0f;
    // A turn or zoom that an earlier test started by key would go on turning this view.
    camera_turn_state = camera_turn{};
    camera_zoom_state = camera_zoom_motion{0, 1, 1.0f};
    camera_move_state = camera_target_motion{};
    first_person_view = follow_cam = 0;
    reset_game_window_state();
    win_free_all();
    game_root_window_id = -1;
    create_game_root_window(WIDTH, HEIGHT);
    ASSERT_GE(game_root_window_id, 0);

    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server, world_options());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_EQ(queue_setup(&queue), 1);
  }
  void TearDown() override {
    if (!gl.context) return;
    cleanup_tcp();
    world.reset();
    server.stop();
    if (queue) {
      dispatch_queued_messages(queue);
      queue_destroy(queue);
    }
    win_free_all();
    game_root_window_id = -1;
    destroy_all_actors();
    your_actor_id = -1;
    // The statistics the world sent at log-in, and the texts they floated.
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    stats_received = 0;
    reset_floating_texts();
    free_near_actor_list();
    clear_actor_definitions();
    destroy_map();
    delete_o3d_cache();
    free_bbox_tree(main_bbox_tree);
    main_bbox_tree = nullptr;
    free_texture_cache();
    cache_delete(cache_system);
    font_reset_for_tests();
    cleanup_text_buffers();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
    game_window = nullptr;
  }

  static test_server::DemoWorld::Options world_options() {
    test_server::DemoWorld::Options options;
    options.step_ms = 20;
    return options;
  }

  // What the main loop does with the server's frames and the actors until the condition
  // holds (10 s at most). The actors play their commands on the test's clock, 20 ms a round:
  // the command step every 60 ms and the animation every round.
  bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      flush_send_buffer();
      get_connection().receive_step(queue, 20);
      dispatch_queued_messages(queue);
      loop_time_ms += 20;
      if (map_loaded && loop_time_ms - last_actor_step >= 60) {
        actor_registry_token token = acquire_actor_registry();
        step_all_actor_commands(token);
        release_actor_registry(token);
        update_actors_after_commands();
        last_actor_step = loop_time_ms;
      }
      advance_all_actor_animations();
    }
    return true;
  }
  uint32_t last_actor_step = 0;

  void log_in() {
    set_login_name("Tester");
    set_login_password("secret");
    send_login_request();
    flush_send_buffer();
    ASSERT_TRUE(pump_until([] { return map_loaded && your_actor_exists() && win_is_shown(game_root_window_id); }));
  }

  // One frame of the windows as render_one_frame draws it, without the swap, so that its
  // colours and depths can be read back.
  void draw_frame() {
    loop_time_ms += 20;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    push_2d_mode();
    win_draw_all(1);
    pop_2d_mode();
    pixels.assign(static_cast<size_t>(WIDTH) * HEIGHT * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  }

  // The mean colour of a box given in window pixels (y downwards).
  rgb mean(int x0, int y0, int x1, int y1) const {
    rgb sum{};
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &pixels[(static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + x) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++n;
      }
    for (int& c : sum) c /= n;
    return sum;
  }

  void save(const std::string& name) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < HEIGHT; ++y)
      memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &pixels[static_cast<size_t>(HEIGHT - 1 - y) * WIDTH * 3],
             WIDTH * 3);
    SDL_RWops* out = SDL_RWFromFile((orvane_test::test_home() + "/" + name).c_str(), "wb");
    if (out) {
      write_png_rw(s, out);
      SDL_RWclose(out);
    }
    SDL_FreeSurface(s);
  }

  // A left click at window pixel (x, y) as the event layer hands it to the game window.
  int click(int x, int y, int flags = CLICK_FLAG_LEFT) {
    mouse_x = x;
    mouse_y = y;
    return game_window_click(win_get(game_root_window_id), x, y, flags);
  }

  std::optional<test_server::Frame> next_walk(int timeout_ms) {
    flush_send_buffer();
    return server.wait_for(WALK_TO_TILE, timeout_ms);
  }

  static void your_cell(int* x, int* y) { ASSERT_EQ(read_your_tile_position(x, y), 1); }
  void sweep_pointer_for_picks();

  static gfx_test::hidden_gl_window gl;
  test_server::Server server;
  std::unique_ptr<test_server::DemoWorld> world;
  sync_queue* queue = nullptr;
  std::vector<uint8_t> pixels;
};
gfx_test::hidden_gl_window GameWindowInDemoWorld::gl;

TEST_F(GameWindowInDemoWorld, NothingIsDrawnBeforeTheWorldArrives) {
  win_show(game_root_window_id);
  draw_frame();
  // Below the band of the chat tab bar, which shows with the game window.
  EXPECT_EQ(mean(0, 40, WIDTH - hud_x, HEIGHT - hud_y), (rgb{0, 0, 0})) << "no map, no actor";
}

TEST_F(GameWindowInDemoWorld, ShowsTheDemoMapAroundYouAndWalksWhereYouClick) {
  log_in();
  EXPECT_EQ(your_actor_id, test_server::DemoWorld::YOUR_ID);
  EXPECT_STREQ(current_map_file_name, "./maps/demo.ovm");
  EXPECT_EQ(scene_root_window_shown, 1);
  EXPECT_EQ(current_hud_layout(), HUD_LAYOUT_IN_GAME);
  int x, y;
  your_cell(&x, &y);
  EXPECT_EQ(x, 192);
  EXPECT_EQ(y, 192);

  // The misc window keeps its compass alone, so that the small window's strip shows above it.
  struct compass_alone {
    int* const options[4] = {&view_analog_clock, &view_digital_clock, &view_knowledge_bar, &view_hud_timer};
    int saved[4];
    compass_alone() {
      for (int i = 0; i < 4; ++i) saved[i] = *options[i], *options[i] = 0;
      open_misc_window();
    }
    ~compass_alone() {
      for (int i = 0; i < 4; ++i) *options[i] = saved[i];
      open_misc_window();
    }
  } displays;
  // The greetings and the answers to the log-in's requests are drawn over the view, and how
  // many have arrived depends on the machine's speed: the colours read below are the map's.
  clear_text_buffer();
  draw_frame();
  draw_frame();
  save("demo_world_frame.png");
  // You stand in the middle of the paved square: the view around you shows the paving's
  // light grey-brown (168, 156, 138 before light), red over green over blue.
  const int view_w = WIDTH - hud_x, view_h = HEIGHT - hud_y;
  const rgb paving = mean(view_w / 4 - 10, view_h * 3 / 4 - 10, view_w / 4 + 10, view_h * 3 / 4 + 10);
  EXPECT_GT(paving[0], 60);
  EXPECT_GT(paving[0], paving[1]);
  EXPECT_GT(paving[1], paving[2]);
  // The HUD's strips are drawn beside and below the view, not in the scene's colours.
  // The right strip above the misc window, which fills its bottom with the compass and clocks.
  const ui_window* misc = win_get(misc_window_id());
  ASSERT_NE(misc, nullptr);
  const int strip_top = hud_default_width() + 10, strip_bottom = misc->screen_y - 4;
  ASSERT_GT(strip_bottom, strip_top + 10) << "the misc window covers the strip";
  const rgb right_strip = mean(WIDTH - hud_x + 4, strip_top, WIDTH - 4, strip_bottom);
  const rgb bottom_strip = mean(10, HEIGHT - hud_y + 4, view_w - 10, HEIGHT - 4);
  // The demo HUD texture: dark slate strips, the logo a gold ring on the slate.
  for (const rgb& strip : {right_strip, bottom_strip}) {
    EXPECT_GT(strip[2], strip[0]) << "slate, bluish";
    EXPECT_LT(strip[0] + strip[1] + strip[2], 3 * 110) << "dark";
    EXPECT_GT(strip[0] + strip[1] + strip[2], 3 * 20);
  }
  int gold = 0;
  for (int y = 0; y < hud_default_width(); ++y)
    for (int x = WIDTH - hud_default_width(); x < WIDTH; ++x) {
      const rgb p = mean(x, y, x + 1, y + 1);
      gold += p[0] > 150 && p[1] > 110 && p[2] < 110;
    }
  EXPECT_GT(gold, 300) << "the logo's gold ring";

  // A click on the ground: the cell under the pointer, from the depth buffer, goes out as
  // WALK_TO_TILE; the mouse ray over the terrain finds the same cell.
  // Left of you, clear of the guard, who stands or sits to your right.
  const int cx = view_w / 2 - 60, cy = view_h / 2 - 40;
  mouse_x = cx;
  mouse_y = cy;
  selection_pass_active = 1;  // the frame keeps the mouse ray of the pointer
  draw_frame();
  selection_pass_active = 0;
  int16_t ray_x, ray_y;
  mouse_ray_to_tile_coords(&ray_x, &ray_y);
  EXPECT_EQ(click(cx, cy), 1);
  auto walk = next_walk(5000);
  ASSERT_TRUE(walk);
  ASSERT_EQ(walk->payload.size(), 4u);
  const int wx = walk->payload[0] | walk->payload[1] << 8;
  const int wy = walk->payload[2] | walk->payload[3] << 8;
  EXPECT_NEAR(wx, ray_x, 1);
  EXPECT_NEAR(wy, ray_y, 1);
  EXPECT_TRUE(wx != 192 || wy != 192) << "a cell away from you";

  // The demo world walks you there, one cell at a time; the registry follows.
  ASSERT_TRUE(pump_until([&] {
    int ax, ay;
    return read_your_tile_position(&ax, &ay) && ax == wx && ay == wy;
  }));
  for (int frame = 0; frame < 30; ++frame) draw_frame();
  EXPECT_NEAR(-camera_x, wx * 0.5f + 0.25f, 0.75f) << "the camera followed you";

  // Clicks on the HUD's strips send nothing; a middle click is left to the window manager.
  EXPECT_EQ(click(WIDTH - hud_x / 2, view_h / 2), 1);
  EXPECT_EQ(click(view_w / 2, HEIGHT - hud_y / 2), 1);
  EXPECT_EQ(click(view_w / 2, view_h / 2, CLICK_FLAG_MIDDLE), 0);
  EXPECT_FALSE(next_walk(300)) << "nothing walks from the strips";
}

// The colour picking of the game window: with the pointer swept over the view, the guard
// comes under it with his id, his record and an NPC's kind, and the map's 3D objects with
// theirs; the ground between them is nothing. The same without shadows, with the stencil
// shadows and with the shadow map.
TEST_F(GameWindowInDemoWorld, ThePickFindsTheGuardAndTheObjectsUnderThePointer) {
  log_in();
  // The guard comes in a message of its own after yours, and the sweep's frames read no
  // messages: on a slow machine it could sweep a square without him.
  ASSERT_TRUE(pump_until([] {
    actor_record* guard = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(test_server::DemoWorld::GUARD_ID, &guard);
    release_actor_registry(token);
    return guard != nullptr;
  }));
  clear_text_buffer();
  const struct {
    const char* what;
    int shadows, mapping;
  } modes[] = {{"no shadows", 0, 0}, {"stencil shadows", 1, 0}, {"shadow map", 1, 1}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.what);
    shadows_on = mode.shadows;
    use_shadow_mapping = mode.mapping;
    sweep_pointer_for_picks();
  }
  shadows_on = use_shadow_mapping = 0;
}

// The guard, a 3D object and the ground each found under the pointer by a sweep of the view.
void GameWindowInDemoWorld::sweep_pointer_for_picks() {
  const int view_w = WIDTH - hud_x, view_h = HEIGHT - hud_y;
  bool guard = false, object = false, ground = false;
  // Every fifth frame collects and the next one picks; six frames give one pick at each spot.
  constexpr int FRAMES_A_PICK = 6, STEP = 16;
  for (int y = 24; y < view_h - 8 && !(guard && object && ground); y += STEP)
    for (int x = 8; x < view_w - 8 && !(guard && object && ground); x += STEP) {
      mouse_x = x;
      mouse_y = y;
      for (int frame = 0; frame < FRAMES_A_PICK; ++frame) draw_frame();
      actor_registry_token token = acquire_actor_registry();
      const int hovered_id = hovered_actor ? hovered_actor->actor_id : -1;
      release_actor_registry(token);
      if (object_under_mouse == test_server::DemoWorld::GUARD_ID && selection_kind == SEL_NPC) {
        EXPECT_EQ(hovered_id, test_server::DemoWorld::GUARD_ID) << "the guard's record under the mouse";
        guard = true;
      } else if (selection_kind == SEL_OBJECT) {
        ASSERT_GE(object_under_mouse, 0);
        ASSERT_LT(object_under_mouse, MAX_OBJECTS_3D);
        EXPECT_NE(object3d_table[object_under_mouse], nullptr) << "a map object's id";
        EXPECT_EQ(hovered_id, -1);
        object = true;
      } else if (object_under_mouse == -1) {
        EXPECT_EQ(selection_kind, SEL_GROUND);
        EXPECT_EQ(hovered_id, -1);
        ground = true;
      }
    }
  EXPECT_TRUE(guard) << "the guard was never under the pointer";
  EXPECT_TRUE(object) << "no 3D object was ever under the pointer";
  EXPECT_TRUE(ground);
}

// The shadows of the demo world's morning beside the house on the square's corner: the
// paving where the house's shadow falls is darker with shadows on than off, by the shadow map
// and by the stencil; and the shadow map keeps its one-texel border at the cleared depth.
TEST_F(GameWindowInDemoWorld, TheHouseShadowsThePavingBesideItOnBothPaths) {
  log_in();
  world->walk_to(test_server::SHADOW_SPOT_X, test_server::SHADOW_SPOT_Y);
  ASSERT_TRUE(pump_until([] {
    int x, y;
    return read_your_tile_position(&x, &y) && x == test_server::SHADOW_SPOT_X && y == test_server::SHADOW_SPOT_Y;
  }));
  game_minute = test_server::SHADOW_MINUTE;
  game_second = 0;
  apply_light_for_game_minute();
  clear_text_buffer();
  const int view_w = WIDTH - hud_x, view_h = HEIGHT - hud_y;
  // Below and right of you, between you and the house: where its morning shadow lies; and the
  // paving in the lower left, which no shadow reaches.
  const int x0 = view_w * 62 / 100, y0 = view_h * 78 / 100, x1 = view_w * 85 / 100, y1 = view_h * 92 / 100;
  const int lit_x0 = view_w * 5 / 100, lit_y0 = view_h * 80 / 100, lit_x1 = view_w * 25 / 100, lit_y1 = view_h * 95 / 100;
  struct look {
    int shaded, lit;
  };
  // A slow frame of the software renderer must not switch the shadows off.
  no_adjust_shadows = 1;
  const int saved_frame_buffer = use_frame_buffer;
  auto brightness = [&](int shadows, int mapping, int frame_buffer, const char* picture) {
    shadows_on = shadows;
    use_shadow_mapping = mapping;
    use_frame_buffer = frame_buffer;
    release_shadow_fbo();
    update_sun_projection();
    // The camera glides onto you over the first frames.
    for (int frame = 0; frame < 30; ++frame) draw_frame();
    save(picture);
    const rgb shaded = mean(x0, y0, x1, y1), lit = mean(lit_x0, lit_y0, lit_x1, lit_y1);
    return look{shaded[0] + shaded[1] + shaded[2], lit[0] + lit[1] + lit[2]};
  };
  // The caster pass never wrote the map's outer texels: they keep the cleared depth, 1.
  auto check_border = [] {
    const int size = shadow_map_size_pixels;
    std::vector<float> depth(static_cast<size_t>(size) * size);
    glBindTexture(GL_TEXTURE_2D, shadow_depth_texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    last_bound_texture = -1;
    int border_written = 0, inner_written = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool border = x == 0 || y == 0 || x == size - 1 || y == size - 1;
        const bool written = depth[static_cast<size_t>(y) * size + x] < 1.0f;
        (border ? border_written : inner_written) += written;
      }
    EXPECT_EQ(border_written, 0);
    EXPECT_GT(inner_written, size) << "the casters are in the map";
  };
  const look plain = brightness(0, 0, 0, "shadows_off.png");

  // Without frame buffers the map is copied from the window's depth buffer, so it is made no
  // larger than the window (1024 wished).
  shadow_map_size_pixels = 1024;
  orvane_test::LogWatch log;
  const look copied = brightness(1, 1, 0, "shadows_copied.png");
  EXPECT_EQ(shadow_map_in_use(), 1);
  EXPECT_LE(shadow_map_size_pixels, HEIGHT);
  EXPECT_EQ(log.count("Shadow map of 1024 pixels is above what the driver or the window allows"), 1u) << log.text();
  EXPECT_LT(copied.shaded, plain.shaded * 8 / 10) << "the copied shadow map darkens the paving beside the house";
  EXPECT_NEAR(copied.lit, plain.lit, plain.lit / 10) << "and leaves the sunlit paving as it was";
  check_border();

  shadow_map_size_pixels = 1024;
  const look mapped = brightness(1, 1, 1, "shadows_mapped.png");
  EXPECT_NE(shadow_fbo, 0u) << "the frame buffer is complete";
  EXPECT_EQ(shadow_map_size_pixels, 1024);
  EXPECT_LT(mapped.shaded, plain.shaded * 8 / 10) << "the shadow map darkens the paving beside the house";
  EXPECT_NEAR(mapped.lit, plain.lit, plain.lit / 10) << "and leaves the sunlit paving as it was";
  check_border();

  const look stencilled = brightness(1, 0, 0, "shadows_stencil.png");
  GLint stencil_bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
  EXPECT_GT(stencil_bits, 0) << "the window was asked for a stencil buffer";
  if (stencil_bits > 0) {
    EXPECT_LT(stencilled.shaded, plain.shaded * 8 / 10) << "the stencil darkens the paving beside the house";
    EXPECT_NEAR(stencilled.lit, plain.lit, plain.lit / 10) << "and leaves the sunlit paving as it was";
  }
  shadows_on = use_shadow_mapping = no_adjust_shadows = 0;
  use_frame_buffer = saved_frame_buffer;
  release_shadow_fbo();
}

// The bubbles of the demo world: the guard greets you over his head as you arrive, and with
// chat shown as overhead text your own words appear over you.
TEST_F(GameWindowInDemoWorld, TheGuardGreetsYouAndYourChatShowsOverYou) {
  view_text_as_overtext = 1;
  log_in();
  // The bubble's text without the soft breaks of its wrapping.
  auto bubble_of = [](int id) {
    std::string text;
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
    if (actor)
      for (const char* c = actor->bubble_text; *c; ++c)
        if (*c != '\r') text += *c;
    release_actor_registry(token);
    return text;
  };
  ASSERT_TRUE(pump_until([&] { return !bubble_of(test_server::DemoWorld::GUARD_ID).empty(); }));
  EXPECT_EQ(bubble_of(test_server::DemoWorld::GUARD_ID), "Welcome, traveller!");
  char line[] = "nice square";
  send_chat_line(line, static_cast<int>(strlen(line)));
  ASSERT_TRUE(pump_until([&] { return bubble_of(test_server::DemoWorld::YOUR_ID) == "\x85nice square"; }))
      << bubble_of(test_server::DemoWorld::YOUR_ID);
  view_text_as_overtext = 0;
}

// After the server dropped you in game, a key on the game window connects again and the
// log-in follows by itself; keys with ctrl or alt stay hotkeys, and after a map change that
// found no map at all nothing connects.
TEST_F(GameWindowInDemoWorld, AKeyWhileDisconnectedConnectsAgainAndLogsIn) {
  log_in();
  set_connection_server("127.0.0.1", server.port(), 0);
  server.close_client();
  ASSERT_TRUE(pump_until([] { return connection_is_down() != 0; }));

  game_window_key(nullptr, 0, 0, SDLK_a, 0, KMOD_LCTRL);
  game_window_key(nullptr, 0, 0, SDLK_a, 0, KMOD_LALT);
  map_failed = 1;
  game_window_key(nullptr, 0, 0, SDLK_a, 'a', 0);
  map_failed = 0;
  EXPECT_EQ(connection_is_down(), 1);
  EXPECT_EQ(server.connection_count(), 1);

  EXPECT_EQ(game_window_key(nullptr, 0, 0, SDLK_a, 'a', 0), 1);
  EXPECT_EQ(connection_is_down(), 0);
  ASSERT_TRUE(server.wait_for_connections(2, 5000));
  auto log_ins = [&] {
    int n = 0;
    for (const test_server::Frame& f : server.received()) n += f.type == LOGIN_REQUEST;
    return n;
  };
  ASSERT_TRUE(pump_until([&] { return log_ins() == 2 && your_actor_exists(); })) << log_ins();
  const std::vector<test_server::Frame> frames = server.received();
  const test_server::Frame* again = nullptr;
  for (const test_server::Frame& f : frames)
    if (f.type == LOGIN_REQUEST) again = &f;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::string(again->payload.begin(), again->payload.end()), std::string("Tester secret\0", 14));
}

// A right click on your own name opens the banner menu (and steps the mode as any right
// click); with the menu disabled the same click only steps the mode.
TEST_F(GameWindowInDemoWorld, ARightClickOnYourNameOpensTheBannerMenu) {
  overhead_view_flags.view_names = 1;
  cm_banner_disabled = 0;
  log_in();
  draw_frame();
  // Your name: the white pixels over the middle of the view.
  const int view_w = WIDTH - hud_x, view_h = HEIGHT - hud_y;
  int name_x = -1, name_y = -1;
  for (int y = 0; y < view_h / 2 && name_x < 0; ++y)
    for (int x = view_w / 2 - 60; x < view_w / 2 + 60 && name_x < 0; ++x) {
      const rgb p = mean(x, y, x + 1, y + 1);
      if (p[0] > 230 && p[1] > 230 && p[2] > 230) name_x = x, name_y = y + 3;
    }
  ASSERT_GE(name_x, 0) << "your name is drawn";
  mouse_x = name_x;
  mouse_y = name_y;
  draw_frame();
  EXPECT_EQ(your_banner_hovered, 1);
  current_cursor = CURSOR_WALK;
  assign_action_mode(ACTION_LOOK);
  EXPECT_EQ(click(name_x, name_y, CLICK_FLAG_RIGHT), 1);
  EXPECT_GE(ctxmenu_open_id(), 0) << "the banner menu";
  EXPECT_EQ(current_action_mode(), ACTION_WALK) << "nothing under the mouse: walk";
  ctxmenu_after_click(1);
  EXPECT_EQ(ctxmenu_open_id(), -1);

  // Away from your name the click only steps the mode.
  mouse_x = view_w / 4;
  mouse_y = view_h * 3 / 4;
  draw_frame();
  EXPECT_EQ(your_banner_hovered, 0);
  loop_time_ms += 3000;
  click(mouse_x, mouse_y, CLICK_FLAG_RIGHT);
  EXPECT_EQ(ctxmenu_open_id(), -1);

  cm_banner_disabled = 1;
  mouse_x = name_x;
  mouse_y = name_y;
  draw_frame();
  loop_time_ms += 3000;
  click(name_x, name_y, CLICK_FLAG_RIGHT);
  EXPECT_EQ(ctxmenu_open_id(), -1) << "the menu is disabled";
  cm_banner_disabled = 0;
}

TEST_F(GameWindowInDemoWorld, FramesCountForTheSampleOnTheLoopClock) {
  log_in();
  for (int frame = 0; frame < 60; ++frame) draw_frame();  // 20 ms apart on loop_time_ms
  EXPECT_EQ(current_fps(), 50);
}

// Alt+S seats your actor: SET_SITTING 1 goes out, the demo world answers with your sit-down
// command, and once your actor has played it the same key stands you up with SET_SITTING 0.
// The turn keys come back as turn commands, and your actor turns by them.
TEST_F(GameWindowInDemoWorld, TheSitAndTurnKeysComeBackAsYourActorsCommands) {
  test_server::add_key_answers(*world, server);
  log_in();
  loop_time_ms += 2000;  // past the send filters' windows
  auto next_sitting = [&] {
    flush_send_buffer();
    return server.wait_for(SET_SITTING, 5000);
  };
  press_game_window_key(K_SIT);
  auto sit = next_sitting();
  ASSERT_TRUE(sit);
  EXPECT_EQ(sit->payload, std::vector<uint8_t>{1});
  ASSERT_TRUE(pump_until([] { return you_sit == 1; })) << "the sit-down command came back and was played";
  loop_time_ms += 1500;
  press_game_window_key(K_SIT);
  auto stand = next_sitting();
  ASSERT_TRUE(stand);
  EXPECT_EQ(stand->payload, std::vector<uint8_t>{0});
  ASSERT_TRUE(pump_until([] { return you_sit == 0; }));

  auto your_heading = [] {
    actor_record* you = nullptr;
    actor_registry_token token = acquire_registry_your_actor(&you);
    const float heading = you ? you->rot_z : -1.0f;
    release_actor_registry(token);
    return heading;
  };
  const float before = your_heading();
  press_game_window_key(K_TURNLEFT);
  flush_send_buffer();
  ASSERT_TRUE(server.wait_for(ROTATE_ACTOR_LEFT, 5000));
  ASSERT_TRUE(pump_until([&] { return std::fabs(std::fmod(your_heading() - before + 360.0f, 360.0f) - 45.0f) < 0.5f; }))
      << "turned by " << your_heading() - before;
}

}  // namespace

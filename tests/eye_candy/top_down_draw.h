// A fixture for effects ticked and drawn through the effect interface on Mesa's real context
// under the test X server, seen from above: world x to the right, world y up, around a centre
// the test names. The engine's clock is the fixture's; the sun is up unless a test says not.
#pragma once

#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "actors/actor_test_support.h"
#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "core/cache.h"
#include "eye_candy/eye_candy_interface.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "render/camera.h"
#include "render/lights.h"
#include "settable_effect.h"

namespace ec_test {

class TopDownDraw : public actor_test::DemoDataTest {
 protected:
  // The view spans half_span world units up and down from (centre_x, centre_y).
  TopDownDraw(double centre_x, double centre_y, float half_span)
      : view_x_(centre_x), view_y_(centre_y), half_span_(half_span) {}

  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    DemoDataTest::SetUp();
    init_localised_strings();
    video_mode = 4;
    open_game_window();
    init_gl_extension_support();
    cache_setup_top(16);
    init_texture_system();
    ec::set_time_source(clock);
    ec_setup_engine();
    // An empty engine at its defaults, its tick at the start of a second: a test of another
    // fixture may leave effects running, which would hold the particles a burst here needs,
    // or the second's engine steps used up, which would leave the frames here without any.
    ec_destroy_all_effects();
    restore_manager_defaults(ec_manager);
    ec_last_tick = 0;
    ec_idles_this_second = 0;
    saved_sun_ = sun_is_up;
    sun_is_up = 1;  // no particle lights
    // The particles' randomness the same in any order of the tests.
    srand(1);
    SDL_GetWindowSize(game_window, &width, &height);
  }
  void TearDown() override {
    if (width) {
      ec_destroy_all_effects();
      restore_manager_defaults(ec_manager);
      camera_x = camera_y = camera_z = 0.0f;
      sun_is_up = saved_sun_;
      free_texture_cache();
      cache_delete(cache_system);
      ec::set_time_source(nullptr);
      gl_window_cleanup();
    }
    DemoDataTest::TearDown();
  }

  void set_view() const {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = static_cast<double>(width) / height;
    glOrtho(view_x_ - half_span_ * aspect, view_x_ + half_span_ * aspect, view_y_ - half_span_,
            view_y_ + half_span_, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
  }
  // The pixel of a world point in that view.
  std::array<int, 2> screen_of(const float world[3]) const {
    const double aspect = static_cast<double>(width) / height;
    const double sx = (world[0] - (view_x_ - half_span_ * aspect)) / (2 * half_span_ * aspect) * width;
    const double sy = (world[1] - (view_y_ - half_span_)) / (2 * half_span_) * height;
    return {static_cast<int>(sx), static_cast<int>(sy)};
  }
  // The camera looks at the view's centre.
  void centre_camera() const {
    camera_x = static_cast<float>(-view_x_);
    camera_y = static_cast<float>(-view_y_);
    camera_z = 0.0f;
  }

  // The demo humanoid (its skeleton's bone table filled) as actor id of the type at world
  // (x, y), posed and in the registry; null, with a test failure, when it cannot be made.
  actor_record* add_demo_human(int type, int id, double x, double y) {
    const int mesh = define(type, actor_test::HUMAN);
    actors_defs[type].skeleton_type =
        get_skeleton(actors_defs[type].core_model, actor_test::path(actor_test::HUMAN, "medium.csf").c_str());
    actor_record* a = create_actor_record(id, type, x, y, 0.0, 0.0f, 1.0f);
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    a->cal_model = cal_model_new(actors_defs[type].core_model);
    EXPECT_NE(a->cal_model, nullptr);
    if (!a->cal_model) return nullptr;
    a->cal_model->attachMesh(mesh);
    a->cal_model->update(0.0f);
    add_actor_to_registry(a, nullptr);
    return a;
  }

  // Frames of the game window: a tick and a draw over the clear colour, a tenth of a second
  // apart.
  void frames(int count, float clear_r = 0.0f, float clear_g = 0.0f, float clear_b = 0.0f) const {
    for (int i = 0; i < count; ++i) {
      set_view();
      glClearColor(clear_r, clear_g, clear_b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      now += 100000;
      ec_update_effects();
      ec_render_effects();
    }
    glFinish();
  }
  struct colour {
    float r, g, b;
  };
  // The mean colour of the square of side 2 * half pixels around a point.
  colour mean_around(std::array<int, 2> at, int half) const {
    colour sum{0, 0, 0};
    int n = 0;
    for (int y = at[1] - half; y <= at[1] + half; ++y)
      for (int x = at[0] - half; x <= at[0] + half; ++x) {
        uint8_t p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        sum.r += p[0] / 255.0f;
        sum.g += p[1] / 255.0f;
        sum.b += p[2] / 255.0f;
        ++n;
      }
    return {sum.r / n, sum.g / n, sum.b / n};
  }

  // The brightest sum of red, green and blue, and the reddest pixel (red over the larger of
  // green and blue), in the square around a world point reaching half_units to each side.
  std::array<float, 2> around(std::array<float, 3> at, float half_units) const {
    const std::array<int, 2> s = screen_of(at.data());
    const int half = static_cast<int>(half_units * height / (2 * half_span_));
    std::array<float, 2> best{0.0f, 0.0f};
    for (int y = s[1] - half; y <= s[1] + half; ++y)
      for (int x = s[0] - half; x <= s[0] + half; ++x) {
        uint8_t p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        best[0] = std::max(best[0], (p[0] + p[1] + p[2]) / 255.0f);
        best[1] = std::max(best[1], (p[0] - std::max(p[1], p[2])) / 255.0f);
      }
    return best;
  }

  static inline ec::Usec now = 3000000000;
  static ec::Usec clock() { return now; }
  int width = 0, height = 0;

 private:
  double view_x_, view_y_;
  float half_span_;
  int saved_sun_ = 0;
};

}  // namespace ec_test

// A suite of scene tests drawn on one hidden window of the test X server, with the scene's
// lighting set up once for the suite and its GL released after it; over the map fixture of
// the world tests. The tests skip without a display (gl.context stays null).
#pragma once

#include "../world/world_test_support.h"
#include "scene_draw_support.h"

namespace scene_test {

template <int Width, int Height>
class SceneWindowSuite : public world_test::MapFixture {
 protected:
  static void SetUpTestSuite() {
    gl.open("scene", Width, Height);
    set_up_scene_lighting(gl.context != nullptr);
  }
  static void TearDownTestSuite() {
    release_scene_gl();
    gl.close();
  }

  static inline gfx_test::hidden_gl_window gl;
};

}  // namespace scene_test

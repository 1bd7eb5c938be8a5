// The achievements window drawn under Xvfb at 800 x 600 with the demo data's achievements and
// medal sheets: Mira's first medals in their cells (the disc's colour in the middle, the gold
// rim at the edge, the clear ground of the cell's corner letting the window show through), and
// the popup of the medal under the mouse, under the window, with the title in its tan colour.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/achievements.h"

namespace {

using drawing_test::pixel;
using drawing_test::rgb;

bool close_to(rgb p, int r, int g, int b, int tolerance) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

class AchievementsDrawing : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);
    win_free_all();
    ctxmenu_free_all();
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    orvane_test::init_data_reading();
    cache_setup_top(16);
    init_texture_system();
    strcpy_capped(ttf_directory, "/usr/share/fonts/truetype/dejavu", sizeof(ttf_directory));
    font_reset_for_tests();
    ASSERT_TRUE(font_load_all());
    strcpy_capped(language, "en", sizeof(language));
    managed_window_scale[MW_ACHIEVEMENTS] = 1.0f;
    destroy_achievements_system();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      destroy_achievements_system();
      win_free_all();
      ctxmenu_free_all();
      free_texture_cache();
      cache_delete(cache_system);
      cache_system = nullptr;
      font_reset_for_tests();
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
    }
    GameWindowTest::TearDown();
  }
};

TEST_F(AchievementsDrawing, MedalsFillTheirCellsAndThePopupShowsTheTitle) {
  constexpr int X = 100, Y = 60, BORDER = 2, ICON = 32;
  achievements_note_look_click(X, Y, 0);
  const uint32_t words[] = {0xFFFFFFFFu, 0xFFFFFFFFu, 1u};
  store_achievements_bitmap(words, 3);
  const std::string name = "Mira the Brave";
  achievements_requested(name.data(), static_cast<int>(name.size()));
  const auto& windows = Achievements::Achievements_System::get_instance()->windows();
  ASSERT_EQ(windows.size(), 1u);
  const ui_window* win = win_get(windows.front()->window_id());
  ASSERT_NE(win, nullptr);
  ASSERT_EQ(win->screen_x, X);
  ASSERT_EQ(win->screen_y, Y);

  // The mouse over the first medal: the first frame finds it hovered, the second has its popup.
  const int centre_x = X + BORDER + ICON / 2, centre_y = Y + BORDER + ICON / 2;
  mouse_x = centre_x;
  mouse_y = centre_y;
  orvane_test::draw_windows_frame();
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(drawing_test::save_frame(orvane_test::test_home() + "/achievements.bmp"));

  // Medal 0: a red disc, lit from the top left; medal 1 (hue 0.83 further) a yellow one.
  const rgb first = pixel(centre_x + 3, centre_y + 3);
  EXPECT_GT(first.r, 180);
  EXPECT_LT(first.g, 90);
  const rgb second = pixel(centre_x + ICON + 3, centre_y + 3);
  EXPECT_GT(second.r, 180);
  EXPECT_GT(second.g, 150);
  EXPECT_LT(second.b, 90);
  // The rim's gold, without notches on medal 0.
  EXPECT_TRUE(close_to(pixel(centre_x + 13, centre_y), 230, 190, 60, 20))
      << pixel(centre_x + 13, centre_y).r << "," << pixel(centre_x + 13, centre_y).g;
  // The clear corner of a cell lets the window's background through, the same as between
  // the rows' last cell and the window's right edge.
  const rgb corner = pixel(X + BORDER + 1, Y + BORDER + 1);
  const rgb edge = pixel(X + BORDER + 5 * ICON + 2, centre_y);
  EXPECT_TRUE(close_to(corner, edge.r, edge.g, edge.b, 4));
  EXPECT_FALSE(close_to(corner, first.r, first.g, first.b, 40));

  // The popup under the window: its title "Novice Wanderer" in tan.
  const int popup_id = windows.front()->popup_window_id();
  const ui_window* popup = win_get(popup_id);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->shown);
  EXPECT_GT(popup->screen_y, Y + win->height);
  int tan = 0;
  for (int y = popup->screen_y; y < popup->screen_y + popup->height / 2; ++y)
    for (int x = popup->screen_x; x < popup->screen_x + popup->width; ++x)
      tan += close_to(pixel(x, y), 196, 145, 99, 30) ? 1 : 0;
  EXPECT_GT(tan, 20) << "no title in the popup";
}

}  // namespace

// The change handlers: what each keeps of a wished value, what it refuses, what it tells the
// console, and how the options that need GL features are tested against a driver that lacks
// them once GL is known.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "chat/save_local.h"
#include "chat/text_buffer.h"
#include "config/option_handlers.h"
#include "core/main_loop.h"
#include "gfx/fonts.h"
#include "gfx/video_options.h"
#include "render/sky.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "options_fixture.h"
#include "render/camera.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/shadows.h"
#include "render/water.h"
#include "sound/sound.h"
#include "ui/windows.h"
#include "world/minimap.h"

namespace {

// The console lines added since mark, without their colour byte.
std::vector<std::string> console_since(int mark) {
  // mark is last_text_line as read before the action under test, so the entry at mark was already
  // there and the scan starts one past it. When nothing was added the body never runs and the
  // result is empty.
  std::vector<std::string> lines;
  for (int i = mark + 1; i <= last_text_line; ++i) {
    const char* text = text_buffer[i].text;
    if (!text) continue;
    // The cast is needed where plain char is signed: a byte such as 130 would then compare as -126
    // and fail the lower bound. One leading byte at most is skipped, so a colour byte further on
    // stays in the text.
    if (static_cast<unsigned char>(text[0]) >= 127 && static_cast<unsigned char>(text[0]) <= 154) ++text;
    lines.emplace_back(text);
  }
  return lines;
}

// A driver as the GL loader would have described it.
struct fake_driver {
  uint64_t extensions;
  int version_level;  // 0 = GL 1.1 ... 4 = 1.5, 5 = 2.0
  int texture_units;
};

// The shift is done on a 64-bit one, so flags of 32 and above keep their bit; flag must lie in 0
// to 63. For example bit(3) is 8.
constexpr uint64_t bit(int flag) { return uint64_t{1} << flag; }

// The handlers read the GL description and the window size from globals, so this fixture notes
// them in SetUp, lets a test overwrite them through use_driver, and writes the noted values back
// in TearDown. A test that loops over cases calls both again for each case.
class GlOptionsTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    saved_ = {gl_extension_set, gl_version_level, texture_unit_count};
    saved_width_ = window_width;
    saved_height_ = window_height;
    // The shadow map is kept within the window while no frame buffer holds it.
    window_width = 1920;
    window_height = 1080;
  }
  void TearDown() override {
    // The ready flag is not among the saved values: it goes to 0, so whatever runs next meets an
    // unknown GL until it calls use_driver itself.
    gl_extensions_ready = 0;
    gl_extension_set = saved_.extensions;
    gl_version_level = saved_.version_level;
    texture_unit_count = saved_.texture_units;
    window_width = saved_width_;
    window_height = saved_height_;
    OptionsTest::TearDown();
  }
  // This only fills the globals; no handler runs. Options set earlier keep their values until they
  // are set again or rerun_gl_option_handlers is called.
  static void use_driver(const fake_driver& d) {
    gl_extensions_ready = 1;
    gl_extension_set = d.extensions;
    gl_version_level = d.version_level;
    texture_unit_count = d.texture_units;
  }
  // Holds what the latest SetUp found, since each call overwrites it. The initialiser there fills
  // the fields by position, so its order must match fake_driver.
  fake_driver saved_{};
  int saved_width_ = 0, saved_height_ = 0;
};

}  // namespace

TEST_F(OptionsTest, NumberHandlersKeepTheirRangesAndRefuseTheRest) {
  struct Case {
    const char* option;
    float wished;
    float expected;  // the value afterwards; the start value when refused
    const char* console;  // the line the handler adds, or null
  } cases[] = {
      {"sound_gain", 1.5f, 0.0f, nullptr},  // out of the gain range: silence, not full volume
      {"sound_gain", -0.25f, 0.0f, nullptr},
      {"music_gain", 0.5f, 0.5f, nullptr},
      {"particles_percentage", 0, 0, "Particles completely disabled!"},
      {"particles_percentage", 101, 0, "Particles completely disabled!"},
      {"particles_percentage", 55, 55, nullptr},
      {"time_warning_hour", -1, -1, nullptr},  // "no warning" as its description offers
      {"time_warning_day", 12, 12, nullptr},
      {"time_warning_sun", -2, -1, nullptr},
      {"cursor_scale_factor", 0, 1, nullptr},
      {"cursor_scale_factor", 3, 1, nullptr},
      {"cursor_scale_factor", 2, 2, nullptr},
      {"ui_text_size", 0.0f, 1.0f, nullptr},
      {"ui_text_size", 0.05f, 0.1f, nullptr},
      {"chat_text_size", -1.0f, 1.0f, nullptr},
      {"max_chat_lines", -5, 10, nullptr},
      {"limit_fps", -1, 0, nullptr},
      {"mouse_limit", -3, 15, nullptr},
      {"wanted_num_recipe_entries", 500, 10, nullptr},
      {"max_ec_framerate", 0.5f, 1.0f, nullptr},
      {"min_ec_framerate", -4.0f, 0.0f, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, so that the expected value is reached from the start value and
    // not from what the case before left. The second sound_gain case, for one, would otherwise
    // begin at the result of the first.
    SetUp();
    option_record* o = option(c.option);
    const int mark = last_text_line;
    // The record's handler takes either a float or an int, so the call must match its shape. The
    // cast to int loses nothing, because the cases for int options use whole numbers, such as 500
    // for the recipe count.
    if (o->change_handler.shape == option_handler::FLOAT)
      call_float_handler(o, c.wished);
    else
      call_int_handler(o, static_cast<int>(c.wished));
    EXPECT_FLOAT_EQ(option_float_value(o), c.expected) << c.option << " " << c.wished;
    const std::vector<std::string> lines = console_since(mark);
    // The text after << is evaluated only when the check fails, so lines.front() is reached only
    // if there is a line to show.
    if (c.console)
      EXPECT_EQ(lines, std::vector<std::string>{c.console}) << c.option;
    else
      EXPECT_TRUE(lines.empty()) << c.option << ": " << lines.front();
  }
}

TEST_F(OptionsTest, DerivedValuesFollowTheirOptions) {
  // The two calls sit on either side of the border: size 4 still counts as hidden, 5 is shown.
  set_int_option_by_name("buff_icon_size", 4);
  EXPECT_EQ(buff_icons_shown, 0);
  set_int_option_by_name("buff_icon_size", 5);
  EXPECT_EQ(buff_icons_shown, 1);
  set_int_option_by_name("limit_fps", 30);
  EXPECT_EQ(current_frame_limit, 30);

  // The tilt limits pull the camera's tilt (a negative angle) into their range.
  camera_tilt = -100.0f;
  // The limits are positive while the tilt is negative, so the comparison is on the size of the
  // angle. A tilt of 100 exceeds 80 and becomes -80; below, a tilt of 10 falls short of 25 and
  // becomes -25.
  set_float_option_by_name("max_tilt_angle", 80.0f);
  EXPECT_FLOAT_EQ(camera_tilt, -80.0f);
  camera_tilt = -10.0f;
  set_float_option_by_name("min_tilt_angle", 25.0f);
  EXPECT_FLOAT_EQ(camera_tilt, -25.0f);

  // Isometric view and the extended camera exclude each other.
  set_bool_option_by_name("isometric", 0);
  set_bool_option_by_name("extended_cam", 1);
  EXPECT_EQ(isometric, 0);
  set_bool_option_by_name("isometric", 1);
  EXPECT_EQ(extended_cam, 0);
}

TEST_F(OptionsTest, SizesFollowTheDisplayDensityUntilThatIsTurnedOff) {
  const float saved_x = window_scale_x, saved_y = window_scale_y;
  // Each effective size is the option times the window scale: 1.5 * 2 = 3.0, 0.5 * 2 = 1.0 and 0.6
  // * 2 = 1.2. The strip is 64 pixels per unit of UI scale, so 192 here and 96 once the density no
  // longer counts.
  window_scale_x = window_scale_y = 2.0f;
  set_float_option_by_name("ui_scale", 1.5f);
  set_float_option_by_name("chat_text_size", 0.5f);
  set_float_option_by_name("minimap_scale", 0.6f);
  EXPECT_FLOAT_EQ(get_ui_scale(), 3.0f);
  EXPECT_EQ(hud_strip_width, 192);
  EXPECT_FLOAT_EQ(font_category_scale[FONT_CATEGORY_CHAT], 1.0f);
  EXPECT_FLOAT_EQ(minimap_effective_scale, 1.2f);
  // No size option is set again after this, so the toggle's own handler has to work out all four
  // sizes anew.
  toggle_OPT_BOOL_by_name("disable_auto_highdpi_scale");
  EXPECT_FLOAT_EQ(get_ui_scale(), 1.5f);
  EXPECT_EQ(hud_strip_width, 96);
  EXPECT_FLOAT_EQ(font_category_scale[FONT_CATEGORY_CHAT], 0.5f);
  EXPECT_FLOAT_EQ(minimap_effective_scale, 0.6f);
  // The window scale goes back before the toggle, because the toggle recalculates the sizes and
  // would otherwise leave them based on 2.0.
  window_scale_x = saved_x, window_scale_y = saved_y;
  toggle_OPT_BOOL_by_name("disable_auto_highdpi_scale");
  set_float_option_by_name("ui_scale", 1.0f);
}

TEST_F(GlOptionsTest, FeatureFlagsStayOffWhereTheDriverCannotDoThem) {
  const fake_driver old_card{0, 3, 1};  // GL 1.4, no extensions, one texture unit
  const fake_driver able_card{bit(ext_framebuffer_object) | bit(arb_vertex_buffer_object) | bit(arb_shadow) |
                                  bit(arb_texture_env_combine) | bit(arb_point_sprite),
                              5, 4};
  struct Case {
    const char* option;
    fake_driver driver;
    int expected;
    // Null means the refusal is silent: vertex buffers, cloud shadows and eye candy go back to 0
    // without a console line.
    const char* console;
  } cases[] = {
      {"use_frame_buffer", old_card, 0, "Framebuffer disabled (need newer driver)"},
      {"use_frame_buffer", able_card, 1, nullptr},
      {"use_vertex_buffers", old_card, 0, nullptr},
      {"use_vertex_buffers", able_card, 1, nullptr},
      {"use_shadow_mapping", old_card, 0, "Shadowmapping disabled (need newer hardware)"},
      {"use_shadow_mapping", able_card, 1, nullptr},
      {"clouds_shadows", old_card, 0, nullptr},
      {"clouds_shadows", able_card, 1, nullptr},
      {"use_eye_candy", old_card, 0, nullptr},
      {"use_eye_candy", able_card, 1, nullptr},
      {"use_point_particles", old_card, 0, "Point Particles disabled."},
      {"use_point_particles", able_card, 1, nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    use_frame_buffer = 0;  // keeps the shadow map within the window, without asking GL
    // Setting an option to the value it already has does nothing, so it must be off for the later
    // set to 1 to reach the handler. This comes before use_driver and before mark, so its outcome
    // and lines do not count.
    set_bool_option_by_name(c.option, 0);
    use_driver(c.driver);
    const int mark = last_text_line;
    set_bool_option_by_name(c.option, 1);
    EXPECT_EQ(option_int_value(option(c.option)), c.expected) << c.option;
    const std::vector<std::string> lines = console_since(mark);
    if (c.console)
      EXPECT_EQ(lines, std::vector<std::string>{c.console}) << c.option;
    else
      EXPECT_TRUE(lines.empty()) << c.option << ": " << lines.front();
    // Besides the clean-up, this clears the ready flag, so the next case prepares its option with
    // GL unknown again.
    TearDown();
  }
}

TEST_F(GlOptionsTest, ValuesReadBeforeGlAreTestedAgainstItOnceKnown) {
  // The toggle flips whatever is there, so the variable is cleared first to make sure it ends at
  // 1.
  use_shadow_mapping = 0;
  toggle_OPT_BOOL_by_name("use_shadow_mapping");
  set_bool_option_by_name("use_vertex_buffers", 1);
  EXPECT_EQ(use_shadow_mapping, 1);  // accepted while GL is unknown
  EXPECT_EQ(use_vertex_buffers, 1);
  use_driver({0, 3, 1});
  const int mark = last_text_line;
  // Describing the driver has changed no option yet; this call puts the values accepted earlier
  // through their handlers again, which now refuse them.
  rerun_gl_option_handlers();
  EXPECT_EQ(use_shadow_mapping, 0);
  EXPECT_EQ(use_vertex_buffers, 0);
  EXPECT_EQ(use_animation_program, 0);  // no skinning programs without the extensions
  const std::vector<std::string> lines = console_since(mark);
  // Only the presence of the two lines is checked, because the rerun covers several options and
  // may add lines of its own for others.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Shadowmapping disabled (need newer hardware)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Not using vertex program for actor animation."), lines.end());
}

TEST_F(GlOptionsTest, ShadowMapSizesFitTheDriverAndTheWindow) {
  struct Case {
    bool ready, mapping;
    uint64_t extensions;
    int version_level;
    int wished;  // an index or a size in pixels
    // Index is the place in the size list and pixels the size found there; the cases use 0 = 256,
    // 2 = 768, 3 = 1024, 4 = 1280 and 9 = 4096. With mapping off neither driver nor window limits
    // the size, so 12 is clamped to the last entry, 4096, although the window is only 1080 high.
    int index, pixels;
    bool notice;
  } cases[] = {
      {true, true, 0, 3, 1280, 3, 1024, true},  // no odd sizes on GL 1.4: 1280 falls back to 1024
      {true, true, bit(arb_texture_non_power_of_two), 3, 4096, 3, 1024, true},  // 1280 > 1080
      {true, true, bit(arb_texture_non_power_of_two), 3, 6, 3, 1024, true},
      {true, true, 0, 5, 2, 2, 768, false},  // GL 2.0 has odd sizes
      {true, true, 0, 3, 3, 3, 1024, false},
      {false, true, 0, 3, 1280, 4, 1280, false},  // GL not known yet: clamped only
      {true, false, 0, 3, 1280, 4, 1280, false},
      {true, false, 0, 3, 300, 0, 256, false},  // a size not in the list
      {true, false, 0, 3, 12, 9, 4096, false},
      {true, false, 0, 3, -3, 0, 256, false},
  };
  for (const Case& c : cases) {
    SetUp();
    use_frame_buffer = 0;
    use_shadow_mapping = c.mapping;
    // A case that is not ready skips this and relies on the flag being 0.
    if (c.ready) use_driver({c.extensions, c.version_level, 4});
    const int mark = last_text_line;
    // The handler is called directly, so that raw numbers such as 1280 or -3 reach it without a
    // setter judging them first.
    call_int_handler(option("shadow_map_size"), c.wished);
    EXPECT_EQ(shadow_map_size, c.index) << c.wished;
    EXPECT_EQ(shadow_map_size_pixels, c.pixels) << c.wished;
    const std::vector<std::string> lines = console_since(mark);
    if (c.notice)
      EXPECT_EQ(lines, std::vector<std::string>{"Shadow map size not supported! Shadow map size reduced to " +
                                                std::to_string(c.pixels) + "!"})
          << c.wished;
    else
      EXPECT_TRUE(lines.empty()) << c.wished;
    TearDown();
  }
}

TEST_F(OptionsTest, PoorManLowersTheGraphicsAndGivesThemBack) {
  // Both lines are applied as if read from the options file. 120 differs from the lowered 50 and
  // from the default, so the last check can tell which value was given back.
  ASSERT_EQ(apply_option_line("far_plane= 120", INI_FILE_VAR), 1);
  ASSERT_EQ(apply_option_line("show_reflection= 1", INI_FILE_VAR), 1);
  poor_man = 1;
  apply_poor_man_settings(&poor_man);
  EXPECT_EQ(show_reflection, 0);
  EXPECT_EQ(render_fog, 0);
  EXPECT_EQ(skybox_show_stars, 0);
  EXPECT_FLOAT_EQ(far_plane, 50.0f);
  poor_man = 0;
  // The same function works in both directions, depending on the flag it is pointed at. far_plane
  // goes 120, 50, 120, and render_fog returns to 1 although no line set it here.
  apply_poor_man_settings(&poor_man);
  EXPECT_EQ(show_reflection, 1);
  EXPECT_EQ(render_fog, 1);
  EXPECT_FLOAT_EQ(far_plane, 120.0f);  // the value read from the file, not the default
}

TEST_F(OptionsTest, ADataFolderTypedInGameWaitsForTheNextStart) {
  const std::string folder = orvane_test::make_scratch_dir("other_data");
  ASSERT_EQ(apply_option_line(("data_dir= " + folder).c_str(), INI_FILE_VAR), 1);
  // Puts the running folder back by hand, so that only check_data_dir can bring the option's
  // folder into it.
  strcpy_capped(data_dir, "./", sizeof(data_dir));
  mark_options_loaded();
  check_data_dir();  // start-up: the running folder takes the option
  EXPECT_EQ(std::string(data_dir), folder + "/");

  ASSERT_EQ(apply_typed_option_line("data_dir /no/such/folder"), 1);
  EXPECT_EQ(std::string(data_dir), folder + "/") << "the running client changed its data folder";
  // Option and running folder now differ: the option holds the typed path with a slash added and
  // waits to be written, while data_dir keeps the scratch folder.
  EXPECT_EQ(option("data_dir")->saved, 0);
  EXPECT_EQ(value_text("data_dir"), "\"/no/such/folder/\"");

  // The next start finds the folder missing and falls back to the current one.
  check_data_dir();
  EXPECT_EQ(std::string(data_dir), "./");
  EXPECT_EQ(value_text("data_dir"), "\"./\"");
  strcpy_capped(data_dir, "./", sizeof(data_dir));
}

TEST_F(OptionsTest, TheJsonSwitchCanBeTurnedOffAndStaysOff) {
  mark_options_loaded();
  options_mark_logged_in();
  ASSERT_EQ(apply_typed_option_line("use_json_user_files_v1 1"), 1);
  EXPECT_EQ(use_json_user_files_v1, 1);
  // Taken after the switch went on, so the one expected line belongs to turning it off, which
  // itself saves the local files.
  const int mark = last_text_line;
  ASSERT_EQ(apply_typed_option_line("use_json_user_files_v1 0"), 1);
  EXPECT_EQ(use_json_user_files_v1, 0) << "the save switched the files back";
  EXPECT_EQ(json_user_files_in_use(), 0);
  EXPECT_EQ(console_since(mark), std::vector<std::string>{"Local files saved."});
  // A later save must leave the switch alone as well, not just the one made while turning it off.
  save_local_date();  // the auto-save
  EXPECT_EQ(use_json_user_files_v1, 0);
  ASSERT_EQ(apply_typed_option_line("use_json_user_files_v1 1"), 1);
  EXPECT_EQ(use_json_user_files_v1, 1);
}

TEST_F(OptionsTest, ChatLogRotationKeepsItsMarkerFile) {
  mark_options_loaded();
  const std::string marker = std::string(server_config_dir()) + "rotate_chat_log_enabled";
  // A marker left in the folder would make the first check meaningless; if there is none, the
  // failed remove does no harm.
  std::remove(marker.c_str());
  struct stat st;
  const int mark = last_text_line;
  set_bool_option_by_name("rotate_chat_log", 1);
  // stat returns 0 only if it finds the file, so this means the marker exists and the check after
  // switching off means it is gone.
  EXPECT_EQ(stat(marker.c_str(), &st), 0);
  set_bool_option_by_name("rotate_chat_log", 0);
  EXPECT_NE(stat(marker.c_str(), &st), 0);
  const std::string notice = "Rotate chat log change will take effect at next restart.";
  // One notice for each of the two changes. The outer parentheses keep the macro from splitting
  // the braced list at its comma.
  EXPECT_EQ(console_since(mark), (std::vector<std::string>{notice, notice}));
}

TEST_F(OptionsTest, FollowCameraRebasesItsHeadings) {
  follow_cam = 0;
  follow_cam_heading = 30.0f;
  follow_cam_target = 10.0f;
  camera_rotation = 200.0f;
  // Switching on copies the heading, 30, and adds it to the target: 10 + 30 = 40.
  toggle_OPT_BOOL_by_name("follow_cam");
  EXPECT_EQ(follow_cam, 1);
  EXPECT_FLOAT_EQ(follow_cam_last_heading, 30.0f);
  EXPECT_FLOAT_EQ(follow_cam_target, 40.0f);
  // Switching off drops that sum and takes the camera's own rotation, 200.
  toggle_OPT_BOOL_by_name("follow_cam");
  EXPECT_FLOAT_EQ(follow_cam_target, 200.0f);
  // The remembered heading becomes the negated 200; switching back below restores 30 and moves the
  // target to 200 + 30 = 230.
  toggle_OPT_BOOL_by_name("fol_cam_behind");
  EXPECT_FLOAT_EQ(follow_cam_last_heading, -200.0f);
  toggle_OPT_BOOL_by_name("fol_cam_behind");
  EXPECT_FLOAT_EQ(follow_cam_target, 230.0f);
  EXPECT_FLOAT_EQ(follow_cam_last_heading, 30.0f);
}

// Shared by the font and text tests: a scratch data folder with the bitmap font textures (their
// content does not matter until they are bound), a scratch system font folder with DejaVu
// fonts from fonts-dejavu-core, a fresh options table for the font choices, an empty font
// registry, and a draw target that records what text drawing would send to GL.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"

namespace font_test {

constexpr const char* DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";

inline void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

inline const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// What one draw sent to the target, in order.
struct DrawEvent {
  enum Kind { COLOUR, QUAD, BOX, BEGIN, END } kind;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float rgb[3] = {0, 0, 0};
};

class RecordingTarget : public TextDrawTarget {
 public:
  void current_colour(float out[3]) override {
    out[0] = gl_colour[0];
    out[1] = gl_colour[1];
    out[2] = gl_colour[2];
  }
  void set_colour(float r, float g, float b) override {
    gl_colour[0] = r;
    gl_colour[1] = g;
    gl_colour[2] = b;
    DrawEvent e{DrawEvent::COLOUR};
    e.rgb[0] = r;
    e.rgb[1] = g;
    e.rgb[2] = b;
    events.push_back(e);
  }
  void dark_box(int x0, int y0, int x1, int y1) override { events.push_back({DrawEvent::BOX, x0, y0, x1, y1}); }
  void begin_glyphs(FontFace&) override { events.push_back({DrawEvent::BEGIN}); }
  void glyph_quad(int x0, int y0, int x1, int y1, const FontGlyph&) override {
    DrawEvent e{DrawEvent::QUAD, x0, y0, x1, y1};
    e.rgb[0] = gl_colour[0];
    e.rgb[1] = gl_colour[1];
    e.rgb[2] = gl_colour[2];
    events.push_back(e);
  }
  void world_quad(float x0, float y0, float x1, float y1, float, const FontGlyph&) override {
    events.push_back({DrawEvent::QUAD, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                      static_cast<int>(y1)});
  }
  void end_glyphs(FontFace&) override { events.push_back({DrawEvent::END}); }

  std::vector<DrawEvent> quads() const {
    std::vector<DrawEvent> out;
    for (const DrawEvent& e : events)
      if (e.kind == DrawEvent::QUAD) out.push_back(e);
    return out;
  }
  size_t count(DrawEvent::Kind kind) const {
    size_t n = 0;
    for (const DrawEvent& e : events) n += e.kind == kind;
    return n;
  }
  float gl_colour[3] = {0.25f, 0.5f, 0.75f};  // a "current GL colour" no text colour equals
  std::vector<DrawEvent> events;
};

class FontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static int run_number = 0;
    root = orvane_test::make_scratch_dir("fonts_" + std::to_string(++run_number));
    ASSERT_EQ(chdir(root.c_str()), 0);
    data = root + "/data/";
    system_fonts = root + "/system";
    run("mkdir -p '" + data + "textures' '" + system_fonts + "/dejavu'");
    for (const char* name : {"font", "font2", "font3", "font5", "font6", "font7"})
      orvane_test::write_file(data + "textures/" + name + ".dds", "DDS ");
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
      run("ln -s '" + std::string(DEJAVU_DIR) + "/" + name + "' '" + system_fonts + "/dejavu/" + name + "'");
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_zip_table();
    reset_options_for_tests();
    reset_ini_file_for_tests();
    register_all_options();
    strcpy_capped(ttf_directory, system_fonts.c_str(), sizeof(ttf_directory));
    use_ttf = 1;
    font_reset_for_tests();
    text_set_draw_target(&target);
  }
  void TearDown() override {
    text_set_draw_target(nullptr);
    font_reset_for_tests();
    reset_options_for_tests();
    reset_ini_file_for_tests();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }

  // The description index of the first font whose file name is given; -1 when not listed.
  static int font_index(const std::string& file_name) {
    const auto& list = FontRegistry::instance().descriptions;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].file_name == file_name) return static_cast<int>(i);
    return -1;
  }

  std::string root;
  std::string data;
  std::string system_fonts;
  RecordingTarget target;
};

}  // namespace font_test

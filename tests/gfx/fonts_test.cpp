// The font list, the choices it publishes, faces per category and size, the TrueType switch
// and the fallbacks of bad fonts. No GL: TrueType atlases are built in memory.
#include <cstdio>

#include "config/ini_file.h"
#include "config/option_handlers.h"
#include "font_fixture.h"

using namespace font_test;

namespace {

option_record* option(const char* name) {
  option_record* found = find_option(name, INI_FILE_VAR);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

}  // namespace

TEST_F(FontFixture, WithoutBitmapTexturesLoadingFails) {
  run("rm -f '" + data + "'textures/*.dds");
  EXPECT_FALSE(font_load_all());
  EXPECT_TRUE(FontRegistry::instance().descriptions.empty());
}

TEST_F(FontFixture, ListHasBitmapFontsInNumberOrderThenTrueTypeSortedByDescription) {
  run("rm -f '" + data + "textures/font6.dds'");  // font 5 is left out, the others stay
  ASSERT_TRUE(font_load_all());
  const auto& list = FontRegistry::instance().descriptions;
  ASSERT_EQ(list.size(), 8u);
  const char* expected[] = {"Type 1 (fixed)", "Type 1 - font", "Type 2 - font2", "Type 3 - font3",
                            "Type 4 - font5", "Type 6 - font7", "DejaVu Sans Book", "DejaVu Sans Mono Book"};
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].description, expected[i]) << i;
  EXPECT_EQ(list[2].file_name, "font2.dds");
  EXPECT_FALSE(list[1].fixed_width);
  EXPECT_TRUE(list[3].fixed_width);
  EXPECT_EQ(list[6].file_path, "dejavu/DejaVuSans.ttf");
  EXPECT_FALSE(list[6].fixed_width);
  EXPECT_TRUE(list[7].fixed_width);

  // Every font is a choice of the six font options; the encyclopedia lists the fixed ones.
  option_record* ui = option("ui_font");
  ASSERT_EQ(ui->choice_count, 8u);
  EXPECT_STREQ(ui->choices[6].label, "DejaVu Sans Book");
  EXPECT_STREQ(ui->choices[6].value, "DejaVuSans.ttf");
  option_record* encyclopedia = option("encyclopedia_font");
  ASSERT_EQ(encyclopedia->choice_count, 5u);
  EXPECT_STREQ(encyclopedia->choices[4].value, "DejaVuSansMono.ttf");
  EXPECT_EQ(font_fixed_width_face_index(4), 7u);
  EXPECT_EQ(font_fixed_width_face_index(5), 0u);  // past the end
  EXPECT_EQ(font_fixed_width_face_index(1000), 0u);
}

TEST_F(FontFixture, SameFontInDataAndSystemFolderIsListedOnce) {
  run("mkdir -p '" + data + "fonts' && ln -s '" + std::string(DEJAVU_DIR) + "/DejaVuSans.ttf' '" + data +
      "fonts/DejaVuSans.ttf'");
  ASSERT_TRUE(font_load_all());
  int sans = 0;
  for (const FontDescription& d : FontRegistry::instance().descriptions) sans += d.file_name == "DejaVuSans.ttf";
  EXPECT_EQ(sans, 1);
}

TEST_F(FontFixture, BrokenTrueTypeFilesAreLeftOut) {
  orvane_test::write_file(system_fonts + "/dejavu/Broken.ttf", "not a font at all");
  orvane_test::write_file(system_fonts + "/Empty.otf", "");
  ASSERT_TRUE(font_load_all());
  EXPECT_EQ(font_index("Broken.ttf"), -1);
  EXPECT_EQ(font_index("Empty.otf"), -1);
  EXPECT_EQ(FontRegistry::instance().descriptions.size(), 9u);
}

TEST_F(FontFixture, WithTrueTypeOffOnlyBitmapFontsAreListed) {
  use_ttf = 0;
  ASSERT_TRUE(font_load_all());
  EXPECT_EQ(FontRegistry::instance().descriptions.size(), 7u);
}

TEST_F(FontFixture, BitmapFaceGlyphsSitInTheirCells) {
  ASSERT_TRUE(font_load_all());
  FontRegistry& r = FontRegistry::instance();
  const FontFace& proportional = r.face_for(FONT_CATEGORY_BOOK, 1.0f);  // book starts on font 2
  EXPECT_EQ(proportional.name, "Type 2 - font2");
  // "A" (glyph 33): column 5, row 2, width 10, spacing 2, so c = 0.
  const FontGlyph& a = proportional.glyphs[33];
  EXPECT_EQ(a.advance, 10);
  EXPECT_FLOAT_EQ(a.u_left, 90.0f / 256.0f);
  EXPECT_FLOAT_EQ(a.u_right, 101.0f / 256.0f);
  EXPECT_FLOAT_EQ(a.v_top, 42.0f / 256.0f);
  EXPECT_FLOAT_EQ(a.v_bottom, 61.0f / 256.0f);
  // Glyph 118 has width 0 in font 2: c = (12 - 0 - 2) / 2 = 5.
  EXPECT_FLOAT_EQ(proportional.glyphs[118].u_left, (18.0f * 6 + 5) / 256.0f);
  EXPECT_EQ(proportional.digit_centre, 10);

  const FontFace& fixed = r.face_for(FONT_CATEGORY_UI, 1.0f);
  EXPECT_EQ(fixed.glyphs['g' - 32].top, 5);
  EXPECT_EQ(fixed.glyphs['g' - 32].bottom, 18);
  EXPECT_EQ(fixed.widest_digit, 12);
  EXPECT_EQ(fixed.mean_advance, 12);
  EXPECT_FLOAT_EQ(fixed.h_scale, 11.0f / 12.0f);
}

TEST_F(FontFixture, FacesAreKeyedByFontSizeAndOutline) {
  ASSERT_TRUE(font_load_all());
  FontRegistry& r = FontRegistry::instance();
  const uint64_t sans = static_cast<uint64_t>(font_index("DejaVuSans.ttf"));
  font_category_index[FONT_CATEGORY_UI] = sans;
  font_category_index[FONT_CATEGORY_BOOK] = sans;
  font_category_scale[FONT_CATEGORY_UI] = 1.2f;
  FontFace& ui = r.face_for(FONT_CATEGORY_UI, 1.0f);
  ASSERT_TRUE(ui.is_truetype());
  EXPECT_EQ(r.faces.count(font_make_face_key(static_cast<uint32_t>(sans), 23, true)), 1u);  // round(22.8)
  EXPECT_EQ(ui.line_height_px, 23);  // the point size was found for a 23-pixel line skip
  EXPECT_EQ(ui.outline_width, 1);
  EXPECT_NE(ui.flags & FONT_FACE_OUTLINED, 0u);
  EXPECT_FLOAT_EQ(ui.h_scale, 19.0f / 23.0f);
  EXPECT_EQ(ui.line_height(1.2f), 23);

  // Books ask for faces without outline: same font and size, a second face.
  font_category_scale[FONT_CATEGORY_BOOK] = 1.2f;
  FontFace& book = r.face_for(FONT_CATEGORY_BOOK, 1.0f);
  EXPECT_NE(&book, &ui);
  EXPECT_EQ(book.flags & FONT_FACE_OUTLINED, 0u);
  EXPECT_EQ(r.faces.count(font_make_face_key(static_cast<uint32_t>(sans), 23, false)), 1u);

  // Bitmap faces ignore the size: one face per font and outline bit.
  font_category_index[FONT_CATEGORY_CHAT] = 0;
  FontFace& small = r.face_for(FONT_CATEGORY_CHAT, 0.5f);
  FontFace& large = r.face_for(FONT_CATEGORY_CHAT, 2.0f);
  EXPECT_EQ(&small, &large);
}

TEST_F(FontFixture, UnusableFontIndexFallsBackToFontZero) {
  ASSERT_TRUE(font_load_all());
  FontRegistry& r = FontRegistry::instance();
  font_category_index[FONT_CATEGORY_NOTE] = 500;
  FontFace& face = r.face_for(FONT_CATEGORY_NOTE, 1.0f);
  EXPECT_EQ(face.name, "Type 1 (fixed)");
  EXPECT_EQ(font_category_index[FONT_CATEGORY_NOTE], 0u);

  // A face whose atlas cannot be built (the file vanished after the scan) falls back too.
  const int sans = font_index("DejaVuSans.ttf");
  ASSERT_GE(sans, 0);
  run("rm '" + system_fonts + "/dejavu/DejaVuSans.ttf'");
  font_category_index[FONT_CATEGORY_RULES] = static_cast<uint64_t>(sans);
  EXPECT_EQ(r.face_for(FONT_CATEGORY_RULES, 1.0f).name, "Type 1 (fixed)");
  EXPECT_EQ(font_category_index[FONT_CATEGORY_RULES], 0u);
  // An unknown category draws with the UI font instead of reading past the tables.
  EXPECT_EQ(&r.face_for(42, 1.0f), &r.face_for(FONT_CATEGORY_UI, 1.0f));
}

TEST_F(FontFixture, FontLackingAnAccentedGlyphIsListedButFallsBackWhenUsed) {
  // A DejaVu Sans cut down to ASCII by fontTools: "A" and "!" are there, "\xee" is not.
  run("/usr/bin/python3 -m fontTools.subset '" + std::string(DEJAVU_DIR) + "/DejaVuSans.ttf' --unicodes=U+0020-007E "
      "--output-file='" + system_fonts + "/AsciiOnly.ttf' 2>/dev/null");
  ASSERT_TRUE(font_load_all());
  const int ascii = font_index("AsciiOnly.ttf");
  ASSERT_GE(ascii, 0);
  set_multi_option_by_name("chat_font", static_cast<uint64_t>(ascii));
  ASSERT_EQ(font_category_index[FONT_CATEGORY_CHAT], static_cast<uint64_t>(ascii));
  EXPECT_EQ(FontRegistry::instance().face_for(FONT_CATEGORY_CHAT, 1.0f).name, "Type 1 (fixed)");
  EXPECT_EQ(font_category_index[FONT_CATEGORY_CHAT], 0u);
}

TEST_F(FontFixture, BeforeLoadingFontZerosMetricsAnswer) {
  EXPECT_EQ(font_text_width(bytes("abc"), 3, FONT_CATEGORY_UI, 1.0f), 33);
  EXPECT_EQ(font_line_height(FONT_CATEGORY_CHAT, 2.0f), 38);
  EXPECT_TRUE(FontRegistry::instance().faces.empty());  // nothing was cached
}

TEST_F(FontFixture, SwitchingTrueTypeOffAndOnRestoresTheFontByPath) {
  ASSERT_TRUE(font_load_all());
  FontRegistry& r = FontRegistry::instance();
  const int sans = font_index("DejaVuSans.ttf");
  ASSERT_GE(sans, 0);
  set_multi_option_by_name("ui_font", static_cast<uint64_t>(sans));
  ASSERT_EQ(font_category_index[FONT_CATEGORY_UI], static_cast<uint64_t>(sans));
  EXPECT_EQ(font_category_index[FONT_CATEGORY_UI_MIRROR], static_cast<uint64_t>(sans));
  font_options_category_from_ui();
  r.face_for(FONT_CATEGORY_OPTIONS, 1.0f);
  r.face_for(FONT_CATEGORY_UI, 1.5f);

  toggle_OPT_BOOL_by_name("use_ttf");
  EXPECT_EQ(use_ttf, 0);
  EXPECT_EQ(font_category_index[FONT_CATEGORY_UI], 0u);
  EXPECT_EQ(font_category_index[FONT_CATEGORY_OPTIONS], FONT_KEY_KEPT_INDEX);
  EXPECT_EQ(r.descriptions.size(), 7u);
  EXPECT_EQ(option("ui_font")->choice_count, 7u);
  // The options window keeps drawing with its TrueType faces until it is rebuilt.
  EXPECT_TRUE(r.face_for(FONT_CATEGORY_OPTIONS, 1.0f).is_truetype());
  for (const auto& [key, face] : r.faces) {
    if (face.is_truetype()) {
      EXPECT_EQ(key & 0xffffu, FONT_KEY_KEPT_INDEX);
    }
  }

  toggle_OPT_BOOL_by_name("use_ttf");
  EXPECT_EQ(use_ttf, 1);
  EXPECT_EQ(r.descriptions.size(), 9u);
  EXPECT_EQ(font_category_index[FONT_CATEGORY_UI], static_cast<uint64_t>(font_index("DejaVuSans.ttf")));
  EXPECT_EQ(option("ui_font")->choice_count, 9u);
}

TEST_F(FontFixture, EncyclopediaChoosesAmongFixedWidthFonts) {
  ASSERT_TRUE(font_load_all());
  set_multi_option_by_name("encyclopedia_font", 5);  // after the five fixed bitmap fonts: DejaVu Sans Mono
  EXPECT_EQ(font_category_index[FONT_CATEGORY_ENCYCLOPEDIA], static_cast<uint64_t>(font_index("DejaVuSansMono.ttf")));
}

TEST_F(FontFixture, ShippedDefaultFontTextsFallBackWhenThePlatformLacksThem) {
  // "20(Ubuntu-R.ttf)" names a font this platform does not have: the option keeps its font.
  ASSERT_TRUE(font_load_all());
  option_record* ui = option("ui_font");
  const uint64_t before = font_category_index[FONT_CATEGORY_UI];
  mark_options_loaded();
  resolve_pending_multi_selects();
  EXPECT_EQ(set_multi_option_from_text(def_ui_font, find_option_index("ui_font", INI_FILE_VAR)), -1);
  EXPECT_EQ(font_category_index[FONT_CATEGORY_UI], before);
  EXPECT_LT(before, ui->choice_count);
  // A font file this platform has is found by its file name whatever index the text gives.
  EXPECT_EQ(set_multi_option_from_text("20(DejaVuSans.ttf)", find_option_index("ui_font", INI_FILE_VAR)), 1);
  EXPECT_EQ(font_category_index[FONT_CATEGORY_UI], static_cast<uint64_t>(font_index("DejaVuSans.ttf")));
}

TEST_F(FontFixture, TrueTypeAtlasHoldsEveryGlyph) {
  ASSERT_TRUE(font_load_all());
  font_category_index[FONT_CATEGORY_CHAT] = static_cast<uint64_t>(font_index("DejaVuSansMono.ttf"));
  const FontFace& face = FontRegistry::instance().face_for(FONT_CATEGORY_CHAT, 1.0f);
  ASSERT_TRUE(face.ready());
  EXPECT_EQ(face.line_height_px, 19);
  EXPECT_EQ(face.texture_width, 512);   // 14 x 19 = 266
  EXPECT_EQ(face.texture_height, 256);  // 10 x (19 + 2) + 20 = 230
  for (int i = 1; i < GLYPH_COUNT; ++i) {
    EXPECT_GT(face.glyphs[i].box_width, 0) << i;
    EXPECT_EQ(face.glyphs[i].advance, face.glyphs[1].advance) << i;  // fixed width
    EXPECT_LT(face.glyphs[i].u_left, face.glyphs[i].u_right) << i;
  }
  EXPECT_EQ(face.widest_digit, face.glyphs[1].advance);
  EXPECT_EQ(face.mean_advance, face.glyphs[1].advance);
  EXPECT_GT(face.digit_centre, 0);
}

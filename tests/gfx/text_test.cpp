// Text measuring, wrapping, cutting with dots and colour codes, checked without GL: drawing
// goes to a recording target. Bitmap font 0 gives round numbers: every glyph advances
// round(12 x 11/12) = 11 pixels at zoom 1, lines are 19 high and 18 apart.
#include <cmath>
#include <string>

#include "chat/text_line.h"
#include "font_fixture.h"
#include "gfx/gl_window.h"

using namespace font_test;

namespace {

class TextTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    for (uint64_t& index : font_category_index) index = 0;
  }
  static FontFace& ui_face() { return FontRegistry::instance().face_for(FONT_CATEGORY_UI, 1.0f); }
  static WrapResult wrap(const std::string& text, int width, int cursor = -1) {
    TextStyle style;
    style.width_limit = width;
    return ui_face().wrap_text(bytes(text), text.size(), style, cursor, nullptr);
  }
};

void expect_colour(const DrawEvent& e, int r, int g, int b) {
  EXPECT_NEAR(e.rgb[0], r / 255.0f, 1e-6);
  EXPECT_NEAR(e.rgb[1], g / 255.0f, 1e-6);
  EXPECT_NEAR(e.rgb[2], b / 255.0f, 1e-6);
}

}  // namespace

TEST_F(TextTest, WidthOfTexts) {
  struct Case {
    size_t font;
    std::string text;
    int width;
  } cases[] = {
      {0, "", 0},
      {0, "a", 11},
      {0, "ab", 22},
      {0, "a b", 33},
      {0, "\x86" "ab", 22},         // colour codes measure nothing
      {0, "ab\x86", 22},            // a colour code at the end neither
      {0, "a\x01\x7f\xff" "b", 22},  // control, colour and glyph-less bytes
      {0, "\xec", 11},              // ì is drawn as í
      {1, "il", 14},                // (4 + 4) x 11/12 = 7.33 each
      {1, "W", 15},
  };
  for (const Case& c : cases) {
    font_category_index[FONT_CATEGORY_UI] = c.font;
    EXPECT_EQ(font_text_width(bytes(c.text), c.text.size(), FONT_CATEGORY_UI, 1.0f), c.width) << c.text;
  }
}

TEST_F(TextTest, TrueTypeWidthEndsAtTheLastGlyphsBox) {
  font_category_index[FONT_CATEGORY_UI] = static_cast<uint64_t>(font_index("DejaVuSans.ttf"));
  const FontFace& face = FontRegistry::instance().face_for(FONT_CATEGORY_UI, 1.5f);
  ASSERT_TRUE(face.is_truetype());
  const int a = 'W' - 32, b = 'f' - 32, space = 0;
  ASSERT_NE(face.char_advance(b, 1.5f), face.char_box_width(b, 1.5f));
  EXPECT_EQ(font_text_width(bytes("Wf"), 2, FONT_CATEGORY_UI, 1.5f),
            face.char_advance(a, 1.5f) + face.char_box_width(b, 1.5f));
  EXPECT_EQ(font_text_width(bytes("W f"), 3, FONT_CATEGORY_UI, 1.5f),
            face.char_advance(a, 1.5f) + face.char_advance(space, 1.5f) + face.char_box_width(b, 1.5f));
  EXPECT_EQ(font_line_height(FONT_CATEGORY_UI, 1.5f), 29);  // round(19 x 1.5)
}

TEST_F(TextTest, HeightsAndLines) {
  int width = -1, height = -1;
  font_text_extent(bytes("ab\nabc\n"), 7, FONT_CATEGORY_UI, &width, &height, 1.0f);
  EXPECT_EQ(width, 33);
  EXPECT_EQ(height, 19 + 18);  // the final separator starts no line
  font_text_extent(bytes(""), 0, FONT_CATEGORY_UI, &width, &height, 1.0f);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  const int fitting[][2] = {{0, 0}, {18, 0}, {19, 1}, {36, 1}, {37, 2}, {-5, 0}};
  for (const auto& f : fitting) EXPECT_EQ(font_lines_fitting(f[0], FONT_CATEGORY_UI, 1.0f), f[1]) << f[0];
  EXPECT_EQ(font_height_of_lines(0, FONT_CATEGORY_UI, 1.0f), 0);
  EXPECT_EQ(font_height_of_lines(3, FONT_CATEGORY_UI, 1.0f), 55);
  EXPECT_EQ(font_lines_fitting(100, FONT_CATEGORY_UI, 0.0f), 1);  // no endless lines at zoom 0

  // "a" uses rows 5 to 15 of a 19-row line: its middle is half a pixel low, rounded away.
  EXPECT_EQ(font_text_centre_offset(bytes("a"), 1, FONT_CATEGORY_UI, 1.0f), 1);
  EXPECT_EQ(font_text_centre_offset(bytes("\x86"), 1, FONT_CATEGORY_UI, 1.0f), 0);
  int top = 0, bottom = 0;
  font_text_ink_extent(bytes(""), 0, FONT_CATEGORY_UI, &top, &bottom, 2.0f);
  EXPECT_EQ(top, 38);
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(font_widest_digit_width(FONT_CATEGORY_UI, 2.0f), 22);
  EXPECT_TRUE(font_char_printable('a'));
  EXPECT_FALSE(font_char_printable(134));
}

TEST_F(TextTest, Wrapping) {
  // Font 0: glyphs 11 wide, the widest glyph needs 17 pixels, the cursor 11.
  struct Case {
    std::string text;
    int width;
    std::string wrapped;
    int lines;
  } cases[] = {
      {"abc def", 55, "abc \rdef", 2},     // breaks after the space
      {"abc \rdef", 55, "abc \rdef", 2},   // an old soft break is replaced, not doubled
      {"abc\rdef", 200, "abcdef", 1},       // soft breaks go when the line fits
      {"abc\n", 200, "abc\n", 2},           // the empty last line counts
      {"ab\ncd", 200, "ab\ncd", 2},         // no soft break after a hard one
      {"abcdefghij", 55, "abcde\rfghij", 2}, // a word longer than the line is split
      {"abc def", 16, "", 0},               // narrower than one glyph
      {"", 100, "", 0},
  };
  for (const Case& c : cases) {
    const WrapResult r = wrap(c.text, c.width);
    EXPECT_EQ(r.text, c.wrapped) << c.text;
    EXPECT_EQ(r.lines, c.lines) << c.text;
  }
  TextStyle style;
  style.width_limit = 100;
  EXPECT_EQ(ui_face().wrap_text(nullptr, 5, style, -1, nullptr).lines, 0);
}

TEST_F(TextTest, WrappingMovesTheCursorAndGivesItRoom) {
  WrapResult r = wrap("abc def", 55, 7);
  EXPECT_EQ(r.text, "abc \rdef");
  EXPECT_EQ(r.cursor_shift, 1);
  // "defgh" fills the last line, so the cursor after it gets a line of its own.
  r = wrap("abc defgh", 55, 9);
  EXPECT_EQ(r.text, "abc \rdefgh\r");
  EXPECT_EQ(r.lines, 3);
  r = wrap("ab\rc", 200, 4);  // a removed break before the cursor pulls it back
  EXPECT_EQ(r.cursor_shift, -1);

  unsigned char buffer[32] = "abc def";
  int cursor = 7;
  int widest = 0;
  EXPECT_EQ(font_rewrap_buffer(buffer, 7, sizeof(buffer), FONT_CATEGORY_UI, 55, &cursor, 1.0f, &widest), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc \rdef");
  EXPECT_EQ(cursor, 8);
  EXPECT_EQ(widest, 44);

  unsigned char small[6] = "abcde";
  cursor = 5;
  font_rewrap_buffer(small, 5, sizeof(small), FONT_CATEGORY_UI, 33, &cursor, 1.0f, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(small), "abc\rd");  // cut to the buffer, terminated
  EXPECT_EQ(cursor, 5);
}

TEST_F(TextTest, ColouredWrapForMessageBoxes) {
  unsigned char out[16];
  font_wrap_coloured_text(3, bytes("hi"), 2, 200, out, sizeof(out), 1.0f);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "\x82hi\n");
  font_wrap_coloured_text(3, bytes("\x86hi"), 3, 200, out, sizeof(out), 1.0f);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "\x86hi\n");
  font_wrap_coloured_text(3, bytes("hello there"), 11, 200, out, 4, 1.0f);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "\x82he");
}

TEST_F(TextTest, DefaultOptionsDrawLeftAlignedInTheCurrentColour) {
  render_text(10, 20, "ab", 2, FONT_CATEGORY_UI, TEXT_OPTION_LIST_END);
  const auto quads = target.quads();
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].x0, 10);
  EXPECT_EQ(quads[0].x1, 21);
  EXPECT_EQ(quads[0].y0, 20);
  EXPECT_EQ(quads[0].y1, 39);
  EXPECT_EQ(quads[1].x0, 21);
  EXPECT_EQ(target.count(DrawEvent::COLOUR), 0u);
  EXPECT_EQ(target.count(DrawEvent::BEGIN), 1u);  // one batch
}

TEST_F(TextTest, ColourCodesSwitchTheColourUnlessIgnored) {
  render_text(0, 0, "\x86" "ab", 3, FONT_CATEGORY_UI, TEXT_OPTION_LIST_END);
  auto quads = target.quads();
  ASSERT_EQ(quads.size(), 2u);
  expect_colour(quads[0], 250, 90, 90);  // red2
  expect_colour(quads[1], 250, 90, 90);

  target.events.clear();
  render_text(0, 0, "\x86" "ab", 3, FONT_CATEGORY_UI, TEXT_OPTION_NO_COLOUR_CODES, 1, TEXT_OPTION_TEXT_COLOUR, 1.0,
              1.0, 1.0, TEXT_OPTION_LIST_END);
  EXPECT_EQ(target.count(DrawEvent::COLOUR), 0u);

  // A code at the very end changes the colour and draws nothing.
  target.events.clear();
  render_text(0, 0, "ab\x8a", 3, FONT_CATEGORY_UI, TEXT_OPTION_LIST_END);
  EXPECT_EQ(target.quads().size(), 2u);
  ASSERT_FALSE(target.events.empty());
  expect_colour(target.events[target.events.size() - 2], 118, 151, 248);  // blue2, before the batch ends
}

TEST_F(TextTest, UnknownSelectorKeepsTheOptionsReadBeforeIt) {
  render_text(100, 0, "ab", 2, FONT_CATEGORY_UI, TEXT_OPTION_HALIGN, 2, 17, TEXT_OPTION_SCALE, 2.0,
              TEXT_OPTION_LIST_END);
  const auto quads = target.quads();
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].x0, 78);  // right-aligned, zoom 1
  EXPECT_EQ(quads[1].x1, 100);
}

TEST_F(TextTest, FitWidthShrinksInsteadOfCutting) {
  render_text(0, 0, "abcd", 4, FONT_CATEGORY_UI, TEXT_OPTION_WIDTH_LIMIT, 22, TEXT_OPTION_FIT_WIDTH, 1,
              TEXT_OPTION_LIST_END);
  const auto quads = target.quads();
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads[0].y1 - quads[0].y0, 10);  // round(19 x 0.5)
  EXPECT_EQ(quads[3].x1 - quads[3].x0, 6);   // round(11 x 0.5)
}

TEST_F(TextTest, CuttingWithDots) {
  struct Case {
    int halign;
    std::string text;
    int x;
    int quads;         // glyphs kept plus dots
    int first_x0;      // left edge of the first quad
    int last_x1;       // right edge of the last quad
  } cases[] = {
      {0, "abcdefghij", 10, 4, 10, 60},   // "a..." ending at x + 50
      {2, "abcdefghij", 60, 4, 10, 54},   // "...j"
      {1, "abcdefghij", 35, 6, 10, 60},   // "...", nothing fits between, "..."
      {0, "abcd", 10, 4, 10, 54},         // fits: nothing cut
  };
  for (const Case& c : cases) {
    target.events.clear();
    render_text(c.x, 0, c.text.data(), c.text.size(), FONT_CATEGORY_UI, TEXT_OPTION_WIDTH_LIMIT, 50,
                TEXT_OPTION_DOTS_WHEN_CUT, 1, TEXT_OPTION_HALIGN, c.halign, TEXT_OPTION_LIST_END);
    const auto quads = target.quads();
    ASSERT_EQ(static_cast<int>(quads.size()), c.quads) << c.halign << " " << c.text;
    EXPECT_EQ(quads.front().x0, c.first_x0) << c.halign;
    EXPECT_EQ(quads.back().x1, c.last_x1) << c.halign;
  }
}

TEST_F(TextTest, ColourCodesInCutOffPartsStillCount) {
  // Cut from the start: the code in the dropped head colours the kept tail.
  render_text(100, 0, "\x86" "abcd", 5, FONT_CATEGORY_UI, TEXT_OPTION_WIDTH_LIMIT, 22, TEXT_OPTION_HALIGN, 2,
              TEXT_OPTION_LIST_END);
  auto quads = target.quads();
  ASSERT_EQ(quads.size(), 2u);
  expect_colour(quads[0], 250, 90, 90);

  // Cut from the end: the next line starts in the colour the whole first line left.
  target.events.clear();
  render_text(0, 0, "abcd\x8a\nx", 7, FONT_CATEGORY_UI, TEXT_OPTION_WIDTH_LIMIT, 22, TEXT_OPTION_LIST_END);
  quads = target.quads();
  ASSERT_EQ(quads.size(), 3u);
  expect_colour(quads[2], 118, 151, 248);
  EXPECT_EQ(quads[2].y0, 18);
}

TEST_F(TextTest, ShadowNeedsAWholePixel) {
  render_text(0, 0, "ab", 2, FONT_CATEGORY_UI, TEXT_OPTION_DROP_SHADOW, 1, TEXT_OPTION_SCALE, 0.4,
              TEXT_OPTION_LIST_END);
  EXPECT_EQ(target.quads().size(), 2u);

  target.events.clear();
  render_text(5, 5, "ab", 2, FONT_CATEGORY_UI, TEXT_OPTION_DROP_SHADOW, 1, TEXT_OPTION_LIST_END);
  const auto quads = target.quads();
  ASSERT_EQ(quads.size(), 18u);
  EXPECT_EQ(quads[0].x0, 4);  // up-left first
  EXPECT_EQ(quads[0].y0, 4);
  expect_colour(quads[0], 0, 0, 0);
  // Without a text colour the text keeps the colour that was current, not the shadow's.
  EXPECT_FLOAT_EQ(quads[16].rgb[2], 0.75f);
  EXPECT_EQ(quads[16].x0, 5);
}

TEST_F(TextTest, BoxAlignmentSelectionAndLineLimit) {
  render_text(50, 100, "ab\ncd", 5, FONT_CATEGORY_UI, TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_VALIGN, 2,
              TEXT_OPTION_HALIGN, 1, TEXT_OPTION_LIST_END);
  ASSERT_EQ(target.events[0].kind, DrawEvent::BOX);  // under the text
  EXPECT_EQ(target.events[0].x0, 38);                // 50 - 22 / 2 - 1
  EXPECT_EQ(target.events[0].x1, 61);
  EXPECT_EQ(target.events[0].y0, 63);  // moved up by the block height 37
  EXPECT_EQ(target.events[0].y1, 100);
  EXPECT_EQ(target.quads()[2].y0, 81);

  target.events.clear();
  render_text(0, 0, "abcd", 4, FONT_CATEGORY_UI, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0, TEXT_OPTION_SELECTION_START,
              1, TEXT_OPTION_SELECTION_END, 3, TEXT_OPTION_LIST_END);
  auto quads = target.quads();
  ASSERT_EQ(quads.size(), 4u);
  expect_colour(quads[0], 255, 255, 255);
  EXPECT_NEAR(quads[1].rgb[1], 0.635f, 1e-6);
  EXPECT_NEAR(quads[2].rgb[1], 0.635f, 1e-6);
  expect_colour(quads[3], 255, 255, 255);

  target.events.clear();
  render_text(0, 0, "ab\ncd\nef", 8, FONT_CATEGORY_UI, TEXT_OPTION_LINE_LIMIT, 2, TEXT_OPTION_LIST_END);
  EXPECT_EQ(target.quads().size(), 4u);
}

TEST_F(TextTest, BadInputDrawsSafely) {
  render_text(0, 0, static_cast<const char*>(nullptr), 5, FONT_CATEGORY_UI, TEXT_OPTION_LIST_END);
  render_text(0, 0, "", 0, FONT_CATEGORY_UI, TEXT_OPTION_LIST_END);
  EXPECT_EQ(target.quads().size(), 0u);
  render_text(0, 0, "ab", 2, 99, TEXT_OPTION_LIST_END);  // unknown category: the UI font
  EXPECT_EQ(target.quads().size(), 2u);

  // An over-long line without a limit is cut to the window's width.
  target.events.clear();
  const std::string long_line(100000, 'x');
  render_text(0, 0, long_line.data(), long_line.size(), FONT_CATEGORY_UI, TEXT_OPTION_LIST_END);
  EXPECT_LE(target.quads().size(), static_cast<size_t>(window_width / 11));
  EXPECT_EQ(wrap(long_line, 300).lines, static_cast<int>(std::ceil(100000.0 / 27)));
}

TEST_F(TextTest, CaretRowDrawsPairs) {
  font_draw_caret_row(0, 0, 60, 1.0f);
  const auto quads = target.quads();
  ASSERT_EQ(quads.size(), 4u);
  const int lefts[] = {0, 11, 33, 44};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(quads[i].x0, lefts[i]);
}

TEST_F(TextTest, SplitAtColumnLinesUpValues) {
  font_draw_split_at_column(100, 0, bytes("ab:12"), 3, 1.0f);
  const auto quads = target.quads();
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_EQ(quads[2].x1, 100);
  EXPECT_EQ(quads[3].x0, 100);
}

namespace {

// Messages as the text widgets hand them over; freed with the test.
struct Messages {
  text_line lines[4] = {};
  explicit Messages(std::initializer_list<const char*> texts) {
    int i = 0;
    for (const char* text : texts) {
      text_line& line = lines[i++];
      line.r = line.g = line.b = -1.0f;
      text_line_alloc(&line, 64);
      text_line_set(&line, text);
    }
  }
  ~Messages() {
    for (text_line& line : lines) text_line_free(&line);
  }
};

int hide_channel_4(const text_line* line, int filter) { return line->channel == 4 && filter != 4; }

}  // namespace

TEST_F(TextTest, AMessageListSkipsHiddenMessagesCutsAtTheWidthAndRecordsLineStarts) {
  Messages list({"ab\rcd", "hidden", "\x86" "efghij\x8a" "k", "after the end"});
  list.lines[1].channel = 4;
  list.lines[3].deleted = 1;  // ends the walk
  message_hidden_by_filter = hide_channel_4;
  int starts[2 * 5];
  for (int& s : starts) s = -1;
  message_list_selection selection{starts, 5, 2, 2, 0, 1};  // from "gh" back to "b": drawn in order
  // 44 pixels hold four glyphs; 91 pixels hold five lines.
  font_draw_message_list(100, 200, list.lines, 4, 3, 0, 1.0f, 1, -1, 44, 91, FONT_CATEGORY_UI, &selection);
  message_hidden_by_filter = nullptr;

  const auto quads = target.quads();
  ASSERT_EQ(quads.size(), 7u);  // b | c d | e f g h (i j k cut at the width)
  EXPECT_EQ(quads[0].x0, 100);
  EXPECT_EQ(quads[0].y0, 200);
  EXPECT_EQ(quads[1].x0, 100) << "the soft break starts a new line";
  EXPECT_EQ(quads[1].y0, 218);
  EXPECT_EQ(quads[3].y0, 236) << "the hidden message is skipped, the next starts a line";
  EXPECT_EQ(quads[6].x0, 133);
  // Selected up to, not including, "f": "b", "cd", "e"; after it the colour code that the
  // selection passed over.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(quads[i].rgb[1], 0.635f, 1e-6) << i;
  for (int i = 4; i < 7; ++i) expect_colour(quads[i], 250, 90, 90);
  const int expected_starts[] = {0, 1, 0, 3, 2, 0, -1, -1, -1, -1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(starts[i], expected_starts[i]) << i;
  // The colour after a cut line is the one its cut-off tail left.
  EXPECT_NEAR(target.gl_colour[2], 248 / 255.0f, 1e-6);
}

TEST_F(TextTest, AMessageListStartsInTheColourBeforeItsOffsetAndPlacesTheCursor) {
  Messages list({"\x86" "abc", "de"});
  // From offset 2 ("bc"): red2 from the code before it; the cursor before "c".
  font_draw_message_list(0, 0, list.lines, 2, 255, 0, 1.0f, 2, 1, 200, 100, FONT_CATEGORY_UI, nullptr);
  auto quads = target.quads();
  ASSERT_EQ(quads.size(), 5u);  // b _ c d e
  expect_colour(quads[0], 250, 90, 90);
  EXPECT_EQ(quads[1].x0, 11) << "the cursor at the byte with its index";
  EXPECT_EQ(quads[3].y0, 18);

  // A cursor after the last byte of a full line goes to the next line when one is left.
  target.events.clear();
  Messages full({"abcd"});
  font_draw_message_list(0, 0, full.lines, 1, 255, 0, 1.0f, 0, 4, 44, 100, FONT_CATEGORY_UI, nullptr);
  quads = target.quads();
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_EQ(quads[4].x0, 0);
  EXPECT_EQ(quads[4].y0, 18);
  target.events.clear();
  font_draw_message_list(0, 0, full.lines, 1, 255, 0, 1.0f, 0, 4, 44, 19, FONT_CATEGORY_UI, nullptr);
  EXPECT_EQ(target.quads().size(), 4u) << "no line left for it";

  // Too narrow for one glyph, too low for one line, or no such message: nothing.
  target.events.clear();
  font_draw_message_list(0, 0, full.lines, 1, 255, 0, 1.0f, 0, -1, 5, 100, FONT_CATEGORY_UI, nullptr);
  font_draw_message_list(0, 0, full.lines, 1, 255, 0, 1.0f, 0, -1, 100, 10, FONT_CATEGORY_UI, nullptr);
  font_draw_message_list(0, 0, full.lines, 1, 255, 3, 1.0f, 0, -1, 100, 100, FONT_CATEGORY_UI, nullptr);
  font_draw_message_list(0, 0, nullptr, 1, 255, 0, 1.0f, 0, -1, 100, 100, FONT_CATEGORY_UI, nullptr);
  EXPECT_EQ(target.quads().size(), 0u);
}

// The field operations of one text line: growing, setting, inserting and re-wrapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chat/text_line.h"
#include "gfx/font_fixture.h"

namespace {

text_line make_line(int capacity, const char* text = nullptr) {
  text_line line{};
  text_line_alloc(&line, capacity);
  if (text) text_line_set(&line, text);
  return line;
}

}  // namespace

TEST(TextLine, AllocReserveAndSetKeepWithinTheCapacity) {
  text_line line = make_line(10);
  ASSERT_NE(line.text, nullptr);
  EXPECT_EQ(line.capacity, 10);
  EXPECT_EQ(std::string(line.text, 10), std::string(10, '\0'));

  struct Case {
    int capacity, size, grown;
  } cases[] = {
      {0, 5, 6},              // from nothing: size + 1
      {10, 5, 10},            // already room
      {10, 10, 20},           // size equal to the capacity still grows
      {10, 35, 40},           // doubled until it holds size
      {40000, 50000, 65535},  // never past the 16-bit capacity
  };
  for (const Case& c : cases) {
    text_line l = make_line(c.capacity, "keep");
    text_line_reserve(&l, c.size);
    EXPECT_EQ(l.capacity, c.grown) << c.capacity << " " << c.size;
    if (c.capacity) {
      EXPECT_STREQ(l.text, "keep");
    }
    text_line_free(&l);
  }

  text_line_set(&line, "hello world");
  EXPECT_STREQ(line.text, "hello wor");  // capacity - 1 bytes
  EXPECT_EQ(line.length, 9);
  text_line_set(&line, nullptr);
  EXPECT_EQ(line.length, 0);
  EXPECT_EQ(line.text[0], '\0');

  text_line_alloc(&line, 0);
  EXPECT_EQ(line.text, nullptr);
  EXPECT_EQ(line.capacity, 0);
  text_line_set(&line, "ignored");  // no capacity: left alone
  EXPECT_EQ(line.text, nullptr);
  EXPECT_EQ(text_line_insert_char(&line, 'x', 0), 0);
  EXPECT_EQ(text_line_insert_text(&line, "x", 0), 0);
}

TEST(TextLine, InsertingACharacter) {
  text_line line = make_line(6, "abc");
  EXPECT_EQ(text_line_insert_char(&line, 'x', -1), 0);
  EXPECT_EQ(text_line_insert_char(&line, 'x', 4), 0);  // past the end of the text
  EXPECT_EQ(text_line_insert_char(&line, 'X', 1), 1);
  EXPECT_STREQ(line.text, "aXbc");
  EXPECT_EQ(text_line_insert_char(&line, 'Y', 4), 1);  // at the end
  EXPECT_STREQ(line.text, "aXbcY");
  EXPECT_EQ(line.length, 5);
  // Full (length = capacity - 1): the byte goes in and the last one is lost.
  EXPECT_EQ(text_line_insert_char(&line, 'Z', 0), 1);
  EXPECT_STREQ(line.text, "ZaXbc");
  EXPECT_EQ(line.length, 5);
  text_line_free(&line);
}

TEST(TextLine, InsertingTextTakesWhatTheFontShowsAndWhatFits) {
  text_line line = make_line(16, "abc");
  // The line feed becomes a blank; a control byte cannot be drawn and is left out.
  EXPECT_EQ(text_line_insert_text(&line, "x\ny\x01z", 1), 4);
  EXPECT_STREQ(line.text, "ax yzbc");
  EXPECT_EQ(line.length, 7);

  text_line small = make_line(6, "abc");
  EXPECT_EQ(text_line_insert_text(&small, "12345", 1), 4);  // room: 6 - 1 - 1
  EXPECT_STREQ(small.text, "a1234");
  EXPECT_EQ(small.length, 5);
  EXPECT_EQ(text_line_insert_text(&small, "q", 5), 0);  // no room at the end of a full line
  EXPECT_EQ(text_line_insert_text(&small, "q", 6), 0);  // past the text
  EXPECT_EQ(text_line_insert_text(&small, "", 0), 0);
  EXPECT_EQ(text_line_insert_text(&small, nullptr, 0), 0);
  EXPECT_EQ(text_line_insert_text(&small, "\x01\x02", 0), 0);
  EXPECT_STREQ(small.text, "a1234");
  text_line_free(&line);
  text_line_free(&small);
}

class TextLineWrapTest : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    for (uint64_t& index : font_category_index) index = 0;
  }
};

// Font 0: every glyph advances 11 pixels at zoom 1.
TEST_F(TextLineWrapTest, RewrapStoresItsResultAndWorksOncePerWidthAndZoom) {
  text_line line = make_line(32, "abc def");
  int cursor = 5;
  EXPECT_EQ(text_line_rewrap(&line, FONT_CATEGORY_UI, 55, &cursor, 1.0f), 2);
  EXPECT_STREQ(line.text, "abc \rdef");
  EXPECT_EQ(line.length, 8);
  EXPECT_EQ(cursor, 6);  // moved with its character past the inserted break
  EXPECT_EQ(line.wrapped_lines, 2);
  EXPECT_EQ(line.wrap_width, 55);
  EXPECT_FLOAT_EQ(line.wrap_zoom, 1.0f);
  EXPECT_GT(line.widest_line, 0.0f);

  // The same width and zoom again: the kept count, the text untouched.
  std::strcpy(line.text, "abc def");
  EXPECT_EQ(text_line_rewrap(&line, FONT_CATEGORY_UI, 55, nullptr, 1.0f), 2);
  EXPECT_STREQ(line.text, "abc def");
  // A wider view re-wraps.
  EXPECT_EQ(text_line_rewrap(&line, FONT_CATEGORY_UI, 500, nullptr, 1.0f), 1);

  line.deleted = 1;
  line.wrap_width = 0;
  EXPECT_EQ(text_line_rewrap(&line, FONT_CATEGORY_UI, 55, nullptr, 1.0f), 0);
  EXPECT_EQ(text_line_rewrap(nullptr, FONT_CATEGORY_UI, 55, nullptr, 1.0f), 0);
  text_line_free(&line);
  text_line empty{};
  EXPECT_EQ(text_line_rewrap(&empty, FONT_CATEGORY_UI, 55, nullptr, 1.0f), 0);
}

TEST_F(TextLineWrapTest, RewrapNeverLosesTextForWantOfRoomOrWidth) {
  // A buffer with no room for the breaks: the text stays whole, unwrapped.
  text_line tight = make_line(8, "abc def");
  int cursor = 5;
  EXPECT_EQ(text_line_rewrap(&tight, FONT_CATEGORY_UI, 44, &cursor, 1.0f), 1);
  EXPECT_STREQ(tight.text, "abc def");
  EXPECT_EQ(cursor, 5);
  // Room for them: wrapped.
  text_line_reserve(&tight, 12);
  tight.wrap_width = 0;
  EXPECT_EQ(text_line_rewrap(&tight, FONT_CATEGORY_UI, 44, &cursor, 1.0f), 2);
  EXPECT_STREQ(tight.text, "abc \rdef");
  // Narrower than one glyph: left as it was.
  tight.wrap_width = 0;
  EXPECT_EQ(text_line_rewrap(&tight, FONT_CATEGORY_UI, 3, nullptr, 1.0f), 2);
  EXPECT_STREQ(tight.text, "abc \rdef");
  text_line_free(&tight);
}

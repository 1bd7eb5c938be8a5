// Numbers read from text as the scanning conversions read them: bases and signs of %i, %x
// with and without its prefix, floats with exponents, literals and white space, the stop at
// the first failed conversion and at the end of the text, values that do not fit, and "." as
// the decimal point even while the process runs in a locale that writes ",".
#include "core/text_scan.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

// Over the characters of a text that outlives the reader.
byte_reader reader_of(const char* text) { return make_byte_reader(text, strlen(text)); }

struct int_case {
  const char* text;
  const char* format;
  int stored;
  int value;
};

TEST(TextScan, IntegersFollowTheirConversionsBaseRules) {
  const int_case cases[] = {
      {"42", "%d", 1, 42},           {"  -17\n", "%d", 1, -17},      {"+8", "%d", 1, 8},
      {"0x1f", "%i", 1, 31},         {"017", "%i", 1, 15},           {"-0X10", "%i", 1, -16},
      {"0x", "%i", 1, 0},            {"09", "%d", 1, 9},             {"2147483647", "%i", 1, 2147483647},
      {"-2147483648", "%d", 1, -2147483647 - 1},
      {"2147483648", "%d", 0, -1},   {"99999999999999999999", "%i", 0, -1},
      {"abc", "%i", 0, -1},          {"", "%d", 0, -1},              {"-", "%d", 0, -1},
  };
  for (const int_case& c : cases) {
    SCOPED_TRACE(c.text);
    byte_reader r = reader_of(c.text);
    int value = -1;
    EXPECT_EQ(scan_text(r, c.format, &value), c.stored);
    EXPECT_EQ(value, c.value);
  }
}

TEST(TextScan, HexadecimalTakesAnOptionalPrefixAndNoSign) {
  const struct {
    const char* text;
    int stored;
    unsigned value;
  } cases[] = {{"302", 1, 0x302}, {"0x302", 1, 0x302}, {"ffffffff", 1, 0xffffffffu}, {"1ffffffff", 0, 7},
               {"-1", 0, 7},      {"g", 0, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    byte_reader r = reader_of(c.text);
    unsigned value = 7;
    EXPECT_EQ(scan_text(r, "%x", &value), c.stored);
    EXPECT_EQ(value, c.value);
  }
}

TEST(TextScan, FloatsReadDecimalsAndExponentsButNoEndlessValues) {
  const struct {
    const char* text;
    int stored;
    float value;
  } cases[] = {{"1.5", 1, 1.5f},   {"-.25", 1, -0.25f}, {"+3.", 1, 3.0f},  {"2e-2", 1, 0.02f},
               {"7", 1, 7.0f},     {"inf", 0, 9.0f},    {"nan", 0, 9.0f},  {"1e60", 0, 9.0f},
               {"+-1", 0, 9.0f},   {",5", 0, 9.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    byte_reader r = reader_of(c.text);
    float value = 9.0f;
    EXPECT_EQ(scan_text(r, "%f", &value), c.stored);
    EXPECT_FLOAT_EQ(value, c.value);
  }
}

TEST(TextScan, LiteralsAndBlanksMatchLikeTheLinesOfAFile) {
  // Blank lines and spaces between the lines of a file are passed over by the "\n".
  byte_reader r = reader_of("1.0, 2.5,-3\n\n  \n4,5\n");
  float v[3] = {};
  EXPECT_EQ(scan_text(r, "%f,%f,%f\n", &v[0], &v[1], &v[2]), 3);
  EXPECT_FLOAT_EQ(v[1], 2.5f);
  EXPECT_FLOAT_EQ(v[2], -3.0f);
  int a = 0, b = 0;
  EXPECT_EQ(scan_text(r, "%i,%i\n", &a, &b), 2);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(scan_text(r, "%i\n", &a), 0) << "the end of the text converts nothing";

  // A missing comma stops the scan after the values before it, which stay stored.
  byte_reader broken = reader_of("1.0 2.0,3.0\n");
  float w[3] = {-1, -1, -1};
  EXPECT_EQ(scan_text(broken, "%f,%f,%f\n", &w[0], &w[1], &w[2]), 1);
  EXPECT_FLOAT_EQ(w[0], 1.0f);
  EXPECT_FLOAT_EQ(w[1], -1.0f);
  // The scanner never reads past the bytes it was given, NUL or not.
  const char bytes[] = {'1', '2', '3'};
  byte_reader cut = make_byte_reader(bytes, 2);
  int n = 0;
  EXPECT_EQ(scan_text(cut, "%d", &n), 1);
  EXPECT_EQ(n, 12);
}

// A German numeric locale, made with the real localedef into a scratch folder: the process
// prints "1,5" while the files keep reading "1.5", and nobody switches the locale back and forth.
TEST(TextScan, TheDecimalPointIsADotWhateverTheProcessLocale) {
  const std::string folder = orvane_test::make_scratch_dir("locales");
  if (std::system(("localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "localedef cannot make de_DE here";
  setenv("LOCPATH", folder.c_str(), 1);
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char printed[16];
  snprintf(printed, sizeof(printed), "%.1f", 1.5);
  EXPECT_STREQ(printed, "1,5") << "the locale is in force";
  byte_reader r = reader_of("0.75,2.5\n");
  float a = 0, b = 0;
  EXPECT_EQ(scan_text(r, "%f,%f\n", &a, &b), 2);
  EXPECT_FLOAT_EQ(a, 0.75f);
  EXPECT_FLOAT_EQ(b, 2.5f);
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8") << "the reader left the locale alone";
  setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
}

}  // namespace

/*
 * Checks the text that ExtendedException builds, its accessors and its copies. what() and
 * full_text() must agree on one string made of the code, its name, the message and, if a line
 * number was given, the throw site. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "ui/extended_exception.h"

using orvane::ExtendedException;

TEST(ExtendedException, TextNamesTheCodeAndTheThrowSite) {
  struct row {
    int code;
    const char* code_name;
    const char* file;
    const char* function;
    int line;
    const char* expected;
  };
  const row rows[] = {
      {4, nullptr, "G", "F", 12, "EXTENDED EXCEPTION(4:invalid_parameter): M in F at G (line 12)"},
      {9, nullptr, nullptr, nullptr, 0, "EXTENDED EXCEPTION(9:): M"},
      {-1, nullptr, nullptr, nullptr, 0, "EXTENDED EXCEPTION(-1:): M"},
      {2, nullptr, "G", "F", 0, "EXTENDED EXCEPTION(2:item_not_found): M"},  // no line: no position
      {2, "own_name", nullptr, nullptr, 0, "EXTENDED EXCEPTION(2:own_name): M"},
  };
  // A name passed in wins over the built-in one, and an unknown code, 9 or -1, leaves the part
  // after the colon empty.
  for (const auto& r : rows) {
    ExtendedException e(r.code, "M", r.code_name, r.file, r.function, r.line);
    EXPECT_STREQ(e.what(), r.expected);
    EXPECT_EQ(e.full_text(), r.expected);
  }
}

TEST(ExtendedException, NineCodeNamesAndAccessors) {
  const char* names[] = {"duplicate_item", "file_not_found", "item_not_found", "io_error", "invalid_parameter",
                         "opengl_error",   "zip_error",      "internal_error", "not_implemented"};
  // Ties each name to its number, so reordering the codes fails here.
  for (int code = 0; code < 9; ++code) {
    ExtendedException e(code, "m", nullptr);
    EXPECT_EQ(e.full_text(), std::string("EXTENDED EXCEPTION(") + std::to_string(code) + ":" + names[code] + "): m");
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.line(), 0);
    EXPECT_EQ(e.file(), "");
    EXPECT_EQ(e.function(), "");
  }
  EXPECT_STREQ(orvane::extended_exception_code_name(9), "");
}

TEST(ExtendedException, CopyRendersAfreshAndCatchesAsStdException) {
  try {
    ORVANE_THROW(ExtendedException::ec_invalid_parameter, "bad value");
  } catch (const ExtendedException& e) {
    ExtendedException copy(e);
    EXPECT_EQ(copy.full_text(), e.full_text());
    // Compares addresses: a copy sharing the original's buffer would dangle once the original is
    // gone.
    EXPECT_NE(copy.what(), e.what());  // its own cache, not the original's
    EXPECT_EQ(copy.message(), "bad value");
    EXPECT_GT(copy.line(), 0);
    EXPECT_NE(copy.full_text().find(" in "), std::string::npos);
  }
  EXPECT_THROW(ORVANE_THROW(2, "x"), std::exception);
}

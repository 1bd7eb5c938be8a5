// Bounded text functions at every size boundary, both conversion directions with invalid
// input, the search, case and cleaning helpers, and whole-file digests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/string_utils.h"
#include "support/test_support.h"

namespace {

// Sizes under test mostly stay below this, so at least one guard byte remains behind them; rows
// that use size 16 have none.
constexpr size_t ARRAY = 16;
// Must not occur in the test texts, since a stray write of this very character would pass as
// untouched.
constexpr char UNTOUCHED = '#';

// A destination array of ARRAY bytes, pre-filled so writes past `size` show.
struct guarded_buffer {
  char bytes[ARRAY];
  // The fill holds no NUL, so a fresh buffer also serves as an unterminated array.
  guarded_buffer() { memset(bytes, UNTOUCHED, ARRAY); }
  // What a bounded write of `text` into the first `size` bytes must leave: text, then NUL
  // bytes up to and including index size-1, then the untouched rest.
  void expect_holds(const std::string& text, size_t size, const std::string& what) const {
    // `text` must be shorter than `size`, or the last byte would be expected to hold a character
    // instead of NUL. With size 0 all 16 bytes must still be '#'. A failed ASSERT_EQ leaves only
    // this helper; the calling test goes on.
    for (size_t i = 0; i < ARRAY; ++i) {
      char want = i >= size ? UNTOUCHED : i < text.size() ? text[i] : '\0';
      ASSERT_EQ(bytes[i], want) << what << ", byte " << i;
    }
  }
};

TEST(CappedStrings, CopyTruncatesAndTerminatesAtEverySize) {
  for (const std::string source : {"", "a", "abcdef", "abcdefghijklmn"}) {
    for (size_t size = 0; size < ARRAY; ++size) {
      guarded_buffer b;
      EXPECT_EQ(strcpy_capped(b.bytes, source.c_str(), size), b.bytes);
      // "abcdef" with size 4 must give "abc", one NUL and twelve '#'. "a" with size 5 must give
      // four NUL bytes, so the copy pads up to the size. The longest source, 14 characters, fits
      // exactly at size 15.
      b.expect_holds(source.substr(0, size ? size - 1 : 0), size, "strcpy '" + source + "' size " + std::to_string(size));
    }
  }
}

TEST(CappedStrings, CountedCopyStopsAtCountOrSize) {
  const std::string source = "abcdefgh";
  for (size_t size = 0; size < ARRAY; ++size) {
    for (size_t n = 0; n <= 10; ++n) {
      guarded_buffer b;
      strncpy_capped(b.bytes, source.c_str(), size, n);
      // Size 0 is handled apart because size - 1 would wrap to the largest size_t, and the
      // untouched array has no NUL for std::string to stop at.
      if (size == 0) {
        b.expect_holds("", 0, "strncpy size 0");
        continue;
      }
      // With size 5 and n 10 this gives 4, so "abcd" is stored. With size 3 and n 1 it gives 1.
      // When n is 9 or 10 and the size allows it, k lies past the 8 source characters; substr then
      // stops at 8, and the bytes after the terminator up to k are left unchecked.
      size_t k = std::min(n, size - 1);
      // Terminated at k; bytes past k are not the function's to write.
      std::string what = "strncpy size " + std::to_string(size) + " n " + std::to_string(n);
      ASSERT_EQ(std::string(b.bytes), source.substr(0, k)) << what;
      for (size_t i = k + 1; i < ARRAY; ++i) ASSERT_EQ(b.bytes[i], UNTOUCHED) << what << ", byte " << i;
    }
  }
}

TEST(CappedStrings, AppendFillsToTheEndAndNeverPastIt) {
  for (const std::string start : {"", "abc", "abcdefg"}) {
    // Starts at the smallest size that holds the existing text and its NUL, so the append always
    // finds a terminator within `size`.
    for (size_t size = start.size() + 1; size < ARRAY; ++size) {
      guarded_buffer b;
      // Copies only the text and one NUL. The NUL padding that expect_holds wants up to size - 1
      // must therefore come from the append: "abc" at size 13 becomes nine characters and four NUL
      // bytes.
      memcpy(b.bytes, start.c_str(), start.size() + 1);
      strcat_capped(b.bytes, "XYZxyz", size);
      std::string want = (start + "XYZxyz").substr(0, size - 1);
      b.expect_holds(want, size, "strcat onto '" + start + "' size " + std::to_string(size));
    }
  }
  guarded_buffer full;
  memcpy(full.bytes, "abcdefg", 8);
  strcat_capped(full.bytes, "more", 8);  // already holding size-1 characters
  full.expect_holds("abcdefg", 8, "strcat onto a full array");

  // No NUL lies within the 8 bytes, so the append has no end to write at and must leave everything
  // as it was.
  guarded_buffer unterminated;
  strcat_capped(unterminated.bytes, "x", 8);
  unterminated.expect_holds("", 0, "strcat onto an unterminated array");
}

TEST(CappedStrings, FormatReportsLengthOrSize) {
  struct {
    size_t size;
    const char* text;
    int result;
    const char* stored;
  } cases[] = {
      {8, "hello world!", 8, "hello w"},
      {8, "1234567", 7, "1234567"},
      {8, "12345678", 8, "1234567"},
      {1, "x", 1, ""},
      {1, "", 0, ""},
      {16, "", 0, ""},
  };
  // A result equal to the size means the text was cut: "12345678" needs 9 bytes with its NUL, so
  // size 8 stores seven characters and returns 8. Plain snprintf would return 12 for "hello
  // world!", where 8 is expected here.
  for (const auto& c : cases) {
    guarded_buffer b;
    EXPECT_EQ(snprintf_capped(b.bytes, c.size, "%s", c.text), c.result) << c.text;
    EXPECT_STREQ(b.bytes, c.stored);
    // The last byte must be NUL even when the text ends far earlier, as in the row with size 16
    // and an empty text.
    EXPECT_EQ(b.bytes[c.size - 1], '\0');
    // Index 16 would lie outside the array, so the guard check is left out for the full-size row.
    if (c.size < ARRAY) {
      EXPECT_EQ(b.bytes[c.size], UNTOUCHED);
    }
  }
  guarded_buffer none;
  EXPECT_EQ(snprintf_capped(none.bytes, 0, "%d", 12345), 0);
  none.expect_holds("", 0, "snprintf size 0");
}

TEST(Utf8ToLatin1, ConvertsCountsAndCutsAtTheLimit) {
  struct {
    const char* utf8;
    int max;
    int count;
    const char* latin1;
  } cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e", 0, 5, "Gr\xFC\xDF" "e"},
      {"Gr\xC3\xBC\xC3\x9F" "e", 3, 3, "Gr\xFC"},
      {"Gr\xC3\xBC\xC3\x9F" "e", 9, 5, "Gr\xFC\xDF" "e"},
      {"", 0, 0, ""},
      {"a\xE2\x82\xAC" "b", 0, 3, "a?b"},  // the euro sign has no ISO-8859-1 form
      {"\xC3\x28", 0, 0, ""},              // bad continuation byte
      {"ab\xC3", 0, 0, ""},                // cut inside a character
      {"\xFF\xFE", 0, 0, ""},              // bytes never found in UTF-8
  };
  for (const auto& c : cases) {
    // A null pointer asks the function to allocate the result, which the caller frees. Invalid
    // input still has to give an allocated empty text, with count 0.
    char* out = nullptr;
    // The limit counts ISO-8859-1 characters, not UTF-8 bytes: limit 3 keeps three characters that
    // took four bytes in the source. A limit of 0 means no limit.
    EXPECT_EQ(convert_utf8_to_latin1(&out, c.utf8, c.max), c.count) << c.utf8;
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.latin1);
    free(out);
  }
}

TEST(Utf8ToLatin1, CallerBufferGetsAtMostItsLimit) {
  guarded_buffer b;
  char* out = b.bytes;
  // The limit leaves out the NUL, so limit 3 writes 4 bytes and a caller's buffer needs one byte
  // more than the limit.
  EXPECT_EQ(convert_utf8_to_latin1(&out, "\xC3\xA9t\xC3\xA9 long text", 3), 3);
  b.expect_holds("\xE9t\xE9", 4, "converted into a 4-byte buffer");

  guarded_buffer unlimited;
  out = unlimited.bytes;
  EXPECT_EQ(convert_utf8_to_latin1(&out, "text", 0), -1);  // its size is unknown
  unlimited.expect_holds("", 0, "conversion without a limit");
  EXPECT_EQ(convert_utf8_to_latin1(&out, nullptr, 5), -1);
}

TEST(EncodingCopies, Latin1RoundTripsThroughUtf8) {
  std::string every_byte;
  // Starts at 1 because a zero byte would end the strlen and std::string reads below.
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  char* utf8 = latin1_to_utf8_copy(every_byte.data(), static_cast<int>(every_byte.size()));
  ASSERT_NE(utf8, nullptr);
  // The 127 ASCII characters take one byte each and the 128 from 0x80 up take two, 383 in all.
  EXPECT_EQ(strlen(utf8), 127 + 2 * 128u);
  char* back = utf8_to_latin1_copy(utf8, static_cast<int>(strlen(utf8)));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back), every_byte);
  free(utf8);
  free(back);

  char* e_acute = latin1_to_utf8_copy("caf\xE9 and more", 4);  // only the given length
  EXPECT_STREQ(e_acute, "caf\xC3\xA9");
  free(e_acute);
  char* empty = latin1_to_utf8_copy("", 0);
  EXPECT_STREQ(empty, "");
  free(empty);
  EXPECT_EQ(latin1_to_utf8_copy(nullptr, 3), nullptr);
}

TEST(EncodingCopies, InvalidUtf8GivesNull) {
  // Stricter than convert_utf8_to_latin1: the valid euro sign gives null here instead of '?'. The
  // last two entries are an overlong form and an encoded surrogate, both invalid in UTF-8.
  for (const char* bad : {"\xC3\x28", "ab\xC3", "\xFF", "\xE2\x82\xAC", "\xC0\xAF", "\xED\xA0\x80"}) {
    char* out = utf8_to_latin1_copy(bad, static_cast<int>(strlen(bad)));
    EXPECT_EQ(out, nullptr) << bad;
    free(out);
  }
  EXPECT_EQ(utf8_to_latin1_copy("abc", -1), nullptr);
  // The length counts UTF-8 bytes, so 2 of the 4 bytes cover one whole character.
  char* half = utf8_to_latin1_copy("\xC3\xA9\xC3\xA9", 2);
  EXPECT_STREQ(half, "\xE9");
  free(half);
}

TEST(TextHelpers, FindSubstringIgnoresCaseAndStopsAtNul) {
  const char text[] = "items in STORAGE:";
  EXPECT_EQ(find_substring_nocase(text, strlen(text), "Storage", 7), text + 9);
  EXPECT_EQ(find_substring_nocase(text, strlen(text), "age:", 4), text + 13);
  // Twelve characters end at "items in STO", so the match would run past the given length.
  EXPECT_EQ(find_substring_nocase(text, 12, "Storage", 7), nullptr);  // cut by the length
  EXPECT_EQ(find_substring_nocase("abc", 3, "abcd", 4), nullptr);
  const char with_nul[] = "ab\0storage";
  // The given length covers all ten bytes, and "storage" would match at index 3 if the search went
  // on past the NUL at index 2.
  EXPECT_EQ(find_substring_nocase(with_nul, sizeof(with_nul) - 1, "storage", 7), nullptr);
}

TEST(TextHelpers, AllCapsNeedsShoutingNotNumbers) {
  struct {
    const char* text;
    int len;
    int result;
  } cases[] = {
      {"ROOM 101", -1, 1}, {"AB 12345", -1, 0}, {"!!!", -1, 1},      {"Hello", -1, 0},
      {"HI", -1, 0},       {"HELLo", 4, 1},     {"A\0BC", 4, 0},      {"\xC4\xD6\xDC 1", -1, 0},
      {nullptr, 5, 0},     {"OK! 12", -1, 0},   {"WHY 1", -1, 1},
  };
  // A length of -1 reads up to the NUL, while length 4 hides the final 'o' of "HELLo" and turns
  // the result to 1. Digits weigh against capitals: four letters with three digits pass, two
  // letters with five do not.
  for (const auto& c : cases) EXPECT_EQ(looks_all_caps(c.text, c.len), c.result) << (c.text ? c.text : "null");
}

TEST(TextHelpers, CaseBlanksAndPaths) {
  char mixed[] = "MiXeD \xC4 Case";
  // Only ASCII letters change; the byte 0xC4, a capital in ISO-8859-1, stays.
  EXPECT_STREQ(lowercase_in_place(mixed), "mixed \xC4 case");
  EXPECT_EQ(lowercase_in_place(nullptr), nullptr);

  char padded[] = "text \t\r\n ";
  EXPECT_STREQ(strip_trailing_blanks(padded), "text");
  char blanks[] = "   ";
  EXPECT_STREQ(strip_trailing_blanks(blanks), "");
  EXPECT_EQ(strip_trailing_blanks(nullptr), nullptr);

  struct {
    size_t size;
    size_t written;
    const char* path;
  } cases[] = {{128, 15, "meshes/tree.o3d"}, {1, 0, ""}, {5, 4, "mesh"}, {16, 15, "meshes/tree.o3d"}};
  for (const auto& c : cases) {
    guarded_buffer b;
    // Returns the characters stored, not the length needed: size 5 gives 4, though the path has
    // 15. Backslashes become slashes. The path and its NUL fill the 16-byte array exactly, so the
    // row that passes size 128 would not allow a longer path.
    EXPECT_EQ(copy_path_lowercase(b.bytes, "Meshes\\Tree.o3d", c.size), c.written);
    EXPECT_STREQ(b.bytes, c.path);
  }
  guarded_buffer none;
  EXPECT_EQ(copy_path_lowercase(none.bytes, "x", 0), 0u);
  none.expect_holds("", 0, "path into size 0");
}

TEST(TextHelpers, ReplaceCharBuildsANewHeapText) {
  char* heap = nullptr;
  // The inserted "&amp;" itself contains '&', so replaced text must not be searched again.
  EXPECT_STREQ(replace_char_with_text("a&b&", &heap, '&', "&amp;"), "a&amp;b&amp;");
  EXPECT_STREQ(heap, "a&amp;b&amp;");
  // The source may be the heap text itself.
  EXPECT_STREQ(replace_char_with_text(heap, &heap, 'a', ""), "&mp;b&mp;");
  EXPECT_STREQ(replace_char_with_text("none", &heap, '&', "&amp;"), "none");
  free(heap);
}

TEST(TextHelpers, GrowingBufferGrowsInSteps) {
  char* buffer = nullptr;
  int used = 0, capacity = 0;
  for (int i = 0; i < 600; ++i) append_byte_growing(&buffer, static_cast<char>('a' + i % 26), &used, &capacity);
  append_byte_growing(&buffer, '\0', &used, &capacity);
  EXPECT_EQ(used, 601);
  // 601 bytes need more than 512, and steps of 256 give 768, where doubling would have reached
  // 1024.
  EXPECT_EQ(capacity, 768);
  EXPECT_EQ(strlen(buffer), 600u);
  EXPECT_EQ(buffer[599], static_cast<char>('a' + 599 % 26));
  free(buffer);
}

TEST(FileDigest, DigestsWholeFilesAndZeroesOnFailure) {
  std::string dir = orvane_test::make_scratch_dir("digest");
  orvane_test::write_file(dir + "/abc.txt", "abc");
  orvane_test::write_file(dir + "/empty.txt", "");
  orvane_test::write_file(dir + "/big.bin", std::string(100000, 'a'));
  struct {
    std::string name;
    int result;
    const char* digest;
  } cases[] = {
      {dir + "/abc.txt", 1, "900150983cd24fb0d6963f7d28e17f72"},
      {dir + "/big.bin", 1, "1af6d6f2f682f76f80e606aeaaee1680"},  // several read chunks
      {dir + "/empty.txt", 0, "00000000000000000000000000000000"},
      {dir + "/missing.txt", 0, "00000000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    uint8_t digest[16];
    // Filled with a non-zero value so that the zeroes expected after a failure must come from the
    // function. An empty file counts as a failure too.
    memset(digest, 0xEE, sizeof(digest));
    EXPECT_EQ(MD5Digest(c.name.c_str(), digest), c.result) << c.name;
    char hex[33];
    // Each call writes two digits and a NUL, which the next call overwrites; the last NUL lands at
    // index 32.
    for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(hex, c.digest) << c.name;
  }
}

}  // namespace

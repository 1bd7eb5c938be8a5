// The key bindings: the built-in table with its placeholders, matching key presses, every
// form of "key.ini" line, and the printable form of a binding.
#include "core/key_bindings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "io/ovpathwrapper.h"
#include "support/test_support.h"

using orvane_test::LogWatch;

namespace {

// Exercises the global key bindings by loading them with and without a "key.ini" in the user
// directory, and by applying single lines directly. Loading starts from the defaults, applies the
// file, then gives placeholder codes to the bindings that have no key. Because the bindings are
// globals shared by all the tests, the fixture removes the file and reloads before and after each
// one. Expected modifiers are SDL's KMOD bits, written either by name or as raw numbers.
std::string key_file() { return std::string(user_base_dir()) + "key.ini"; }

class KeyBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initialiser starts logging once per process, however many tests use the fixture;
    // the log checks below depend on it.
    static bool logging = (start_logging("log"), true);
    (void)logging;
    std::remove(key_file().c_str());
    load_key_bindings();
  }
  // The file has to go before the reload, or its bindings would carry over into the next test.
  void TearDown() override {
    std::remove(key_file().c_str());
    load_key_bindings();
  }
};

TEST_F(KeyBindings, DefaultsAndPlaceholdersNoKeyPressCanMatch) {
  // SDL marks key codes made from scancodes with 0x40000000, and its scancodes end below 512, so
  // 513 and 514 name no real key. The loop below confirms this for every scancode.
  EXPECT_EQ(K_COUNTERS.key_code, 0x40000000u | 513);
  EXPECT_EQ(K_HELPSKILLS.key_code, 0x40000000u | 514);
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    auto key = static_cast<uint32_t>(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)));
    EXPECT_FALSE(key_binding_matches(K_COUNTERS, key, 0) || key_binding_matches(K_HELPSKILLS, key, 0)) << scancode;
  }
  EXPECT_EQ(K_AFK.key_code, K_STATS.key_code) << "the two share a default";
  EXPECT_EQ(K_AFK.modifiers, K_STATS.modifiers);
  EXPECT_EQ(K_VIEWFOOD.key_code, static_cast<uint32_t>(SDLK_y));
  EXPECT_EQ(K_VIEWFOOD.modifiers, KMOD_LCTRL);
  EXPECT_STREQ(K_VIEWTEXTASOVERTEXT.name, "#K_VIEWTEXTASOVERTEXT");

  // The lookup ignores case, and the returned binding carries the name as the table spells it.
  key_binding quit = get_key_value("#k_Quit");
  EXPECT_STREQ(quit.name, "#K_QUIT");
  EXPECT_EQ(quit.key_code, static_cast<uint32_t>(SDLK_x));
  EXPECT_EQ(quit.modifiers, KMOD_LALT);
  EXPECT_EQ(get_key_value("QUIT").key_code, 0u) << "the full name is needed";
  LogWatch log;
  key_binding none = get_key_value("");
  EXPECT_EQ(none.key_code, 0u);
  EXPECT_EQ(none.name[0], '\0');
  EXPECT_TRUE(log.has("get_key_value() empty name"));
  EXPECT_EQ(get_key_value(nullptr).key_code, 0u);

  // Caps Lock and Num Lock never stop a match; the other modifiers must be exactly the binding's.
  EXPECT_TRUE(key_binding_matches(K_QUIT, SDLK_x, KMOD_LALT | KMOD_CAPS | KMOD_NUM));
  // Left and right modifiers are distinct bits, so right Alt does not stand in for left Alt.
  EXPECT_FALSE(key_binding_matches(K_QUIT, SDLK_x, KMOD_RALT));
  EXPECT_FALSE(key_binding_matches(K_QUIT, SDLK_x, KMOD_LALT | KMOD_LSHIFT));
  EXPECT_FALSE(key_binding_matches(K_QUIT, SDLK_x, KMOD_LALT | KMOD_MODE));
  EXPECT_TRUE(key_binding_matches(K_ROTATELEFT, SDLK_LEFT, KMOD_NUM));
}

// Modifiers are the sum of SDL's bits: LCTRL 0x40 and RSHIFT 0x02 give 0x42, and RMETA 0x800,
// LMETA 0x400, RALT 0x200 and LSHIFT 0x01 give 0xE01.
struct line_case {
  const char* line;
  uint32_t key;
  uint16_t modifiers;
};

TEST_F(KeyBindings, KeyIniLinesBindByKeyNamesAndUpperCaseModifierWords) {
  // Tab is the default of K_MAP, so a case expecting it says that the line was ignored. A case
  // expecting 0 says that the line was accepted and replaced the binding, but named no usable key.
  const uint32_t tab = SDLK_TAB;
  const line_case cases[] = {
      {"#K_MAP = LALT q\n", SDLK_q, 0x100},
      {"#K_MAP = lalt q", SDLK_q, 0},  // lower case is no modifier word
      {"   #K_map  =  q LCTRL RSHIFT\r\n", SDLK_q, 0x42},
      {"#K_MAP = Keypad_Enter", SDLK_KP_ENTER, 0},
      {"#K_MAP = F7 # was Tab LALT", SDLK_F7, 0},
      {"#K_MAP = a b", SDLK_b, 0},  // a later key replaces an earlier one
      {"#K_MAP = RMETA LMETA RALT LSHIFT Home", 0, 0xE01},  // four words at most
      {"#K_MAP = RCTRL LSHIFT", 0, 0x81},
      {"#K_MAP = # LALT", '#', 0x100},  // only words after the first start a comment
      {"#K_MAP = nosuchkey", 0, 0},
      {"#K_MAP =", tab, 0},
      {"#K_MAP=q", tab, 0},
      {"K_MAP = q", tab, 0},
      {"# K_MAP = q", tab, 0},
      {"", tab, 0},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case changes K_MAP, so the defaults must come back before the next one.
    load_key_bindings();
    // Applying a line directly hands out no placeholders, which is why a missing key can be seen
    // here as 0.
    apply_key_binding_line(c.line);
    EXPECT_EQ(K_MAP.key_code, c.key);
    EXPECT_EQ(K_MAP.modifiers, c.modifiers);
  }
  LogWatch log;
  apply_key_binding_line("#K_NOSUCH = q");
  // An unknown word is logged and skipped, and the words after it still count, so LALT is kept.
  apply_key_binding_line("#K_SIT = Frobnicate LALT");
  EXPECT_TRUE(log.has("there is no key binding named #K_NOSUCH"));
  EXPECT_TRUE(log.has("\"Frobnicate\" for #K_SIT is neither a key name nor a modifier word"));
  EXPECT_EQ(K_SIT.key_code, 0u);
  EXPECT_EQ(K_SIT.modifiers, 0x100);
}

// Placeholders are numbered afresh on each load among the bindings still without a key. With
// K_COUNTERS bound to c, K_HELPSKILLS moves from 514 to 513, and K_MAP, left empty by its unknown
// key, takes 514.
TEST_F(KeyBindings, TheFileOverridesAndLeavesUnboundKeysWithPlaceholders) {
  orvane_test::write_file(key_file(),
                          "# my keys\n"
                          "#K_QUIT = LALT q\n"
                          "#K_COUNTERS = LCTRL c\n"
                          "#K_MAP = nosuchkey\n" +
                              std::string(600, ' ') + "#K_SIT = F9\n"  // past the line buffer: read in pieces
                              "#K_ZOOMIN = Keypad_+");
  load_key_bindings();
  EXPECT_EQ(K_QUIT.key_code, static_cast<uint32_t>(SDLK_q));
  EXPECT_EQ(K_QUIT.modifiers, KMOD_LALT);
  EXPECT_EQ(K_COUNTERS.key_code, static_cast<uint32_t>(SDLK_c));
  EXPECT_EQ(K_HELPSKILLS.key_code, 0x40000000u | 513) << "the first unassigned binding now";
  EXPECT_EQ(K_MAP.key_code, 0x40000000u | 514);
  EXPECT_EQ(K_SIT.key_code, static_cast<uint32_t>(SDLK_F9));
  EXPECT_EQ(K_ZOOMIN.key_code, static_cast<uint32_t>(SDLK_KP_PLUS));
  // The lookup by name must see the same loaded values as the globals do.
  EXPECT_EQ(get_key_value("#K_QUIT").key_code, static_cast<uint32_t>(SDLK_q));

  std::remove(key_file().c_str());
  load_key_bindings();
  EXPECT_EQ(K_QUIT.key_code, static_cast<uint32_t>(SDLK_x)) << "a new load starts from the defaults";
  EXPECT_EQ(K_MAP.key_code, static_cast<uint32_t>(SDLK_TAB));
}

// The fields run modifiers first, the reverse of key_binding, so the test below names them one by
// one when it builds a binding.
struct text_case {
  uint16_t modifiers;
  uint32_t key;
  const char* text;
};

// A single prefix is chosen from the bits. Both shifts (0x3) give "shift" and both Alts (0x300)
// give "alt", but both Ctrls (0xC0) give "lctrl". Left Ctrl with left Shift (0x41) shows only the
// Ctrl, and left Shift with left Alt (0x101) shows no prefix. A placeholder key prints as empty
// text.
TEST_F(KeyBindings, PrintableFormIsLowerCaseWithOnePrefix) {
  const text_case cases[] = {
      {0x41, SDLK_a, "lctrl-a"},          {0x3, SDLK_F1, "shift-f1"},     {0xC0, SDLK_x, "lctrl-x"},
      {0x1, SDLK_HOME, "lshift-home"},    {0x2, SDLK_b, "rshift-b"},      {0x80, SDLK_b, "rctrl-b"},
      {0x100, SDLK_b, "lalt-b"},          {0x200, SDLK_b, "ralt-b"},      {0x300, SDLK_b, "alt-b"},
      {0x101, SDLK_b, "b"},               {0x400, SDLK_q, "q"},           {0, SDLK_KP_ENTER, "keypad enter"},
      {0, 0x40000000u | 513, ""},         {0x100, 0xE9, "lalt-\xE9"},
  };
  char buffer[64];
  for (const text_case& c : cases) {
    key_binding binding = {c.key, c.modifiers, ""};
    EXPECT_STREQ(key_binding_to_text(buffer, sizeof(buffer), binding), c.text) << std::hex << c.modifiers;
  }
  key_binding binding = {SDLK_F2, KMOD_LCTRL, ""};
  // A size of 5 leaves room for four characters and the NUL, so "lctrl-f2" is cut to "lctr".
  EXPECT_STREQ(key_binding_to_text(buffer, 5, binding), "lctr");
  EXPECT_EQ(key_binding_to_text(nullptr, 5, binding), nullptr);
}

}  // namespace

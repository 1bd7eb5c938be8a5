// The achievements windows: "achievements.xml" read from memory (defaults, refused settings,
// bad and duplicate ids, the language fallback), the bitmap from the dispatcher, the windows'
// titles, limits and replacement rules, paging through the labels with their colours, help
// lines and sounds, the hover popup's size and text, the icon cells of the sheets, and the
// creator-thread warning. Windows are drawn to a recording text target with DejaVu fonts.
#include "windows/achievements.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/events.h"
#include "gfx/font_fixture.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "net/dispatcher.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/misc_windows.h"

namespace {

using Achievements::Achievements_System;
using Achievements::Achievements_Window;

// Stands in for the disk: path to content. A path without an entry reads as a file that does not
// exist.
std::map<std::string, std::string> files;
std::vector<std::string> sounds;

// Parses a new document on each call, which the caller has to free as with any libxml document.
// Null means no such entry, or text that libxml could not parse.
xmlDoc* from_memory(const char* path) {
  const auto it = files.find(path);
  if (it == files.end()) return nullptr;
  return xmlReadMemory(it->second.data(), static_cast<int>(it->second.size()), path, nullptr, XML_PARSE_NONET);
}

// Title and text go into the XML unescaped, so callers pass them ready for XML. A negative image
// means the same number as the id.
std::string achievement(int id, const std::string& title, const std::string& text, int image = -1) {
  return "<achievement achievement_id=\"" + std::to_string(id) + "\" image_id=\"" +
         std::to_string(image < 0 ? id : image) + "\" title=\"" + title + "\">" + text + "</achievement>";
}

// n achievements 0..n-1, titled "T<i>", and both sheets.
std::string defined(int n) {
  // With n = 0 this is just the two sheets, which tests use as a base for achievements of their
  // own.
  std::string body = "<texture>textures/ach1</texture><texture>textures/ach2</texture>";
  for (int i = 0; i < n; ++i) body += achievement(i, "T" + std::to_string(i), "Text of " + std::to_string(i));
  return body;
}

// Changes only the map. A system that is already loaded keeps its data, so a test that swaps files
// calls destroy_achievements_system() as well.
void set_file(const std::string& body, const std::string& lang = "en") {
  files["languages/" + lang + "/achievements.xml"] = "<achievements_system>" + body + "</achievements_system>";
}

// The first call after a destroy creates the system and reads the XML. Log watches must therefore
// start before it, and the file must be set by then.
Achievements_System* sys() { return Achievements_System::get_instance(); }

// The text comes back with its leading byte, which the tests cut off with substr(1) before
// comparing.
std::string newest_console_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return text_buffer[last_text_line].text;
}

// The bitmap of the ids 0..count-1.
std::vector<uint32_t> first_ids(int count) {
  // Rounds up to whole words: 61 ids need (61 + 31) / 32 = 2. Id 33 becomes bit 1 of word 1, and a
  // count of 0 gives no words at all.
  std::vector<uint32_t> words(static_cast<size_t>((count + 31) / 32), 0);
  for (int i = 0; i < count; ++i) words[static_cast<size_t>(i / 32)] |= 1u << (i % 32);
  return words;
}

// The bitmap has to be stored first, because the request for a name uses up whatever bitmap is
// pending.
void open_for(const std::string& name, const std::vector<uint32_t>& words) {
  store_achievements_bitmap(words.data(), static_cast<int>(words.size()));
  achievements_requested(name.data(), static_cast<int>(name.size()));
}

// Compares with a small tolerance, since colours may have been through float arithmetic on their
// way to the target.
bool coloured(const font_test::DrawEvent& e, const float rgb[3]) {
  return std::fabs(e.rgb[0] - rgb[0]) < 1e-3f && std::fabs(e.rgb[1] - rgb[1]) < 1e-3f &&
         std::fabs(e.rgb[2] - rgb[2]) < 1e-3f;
}

// Glyphs a text draws: one a byte, blanks too, none for line breaks.
size_t glyphs_of(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c != '\r' && c != '\n';
  return n;
}

// What the colours stand for in the checks: grey for a label with no page to go to, even under the
// mouse, orange for a usable label under the mouse, white for help and popup text, and TITLE for a
// popup's heading.
const float GREY[3] = {0.5f, 0.5f, 0.5f};
const float ORANGE[3] = {1.0f, 0.5f, 0.0f};
const float WHITE[3] = {1.0f, 1.0f, 1.0f};
const float TITLE[3] = {0.77f, 0.57f, 0.39f};

// Runs the system without real data: XML comes from the map, sounds become names in a list, and
// text goes to the recording target of the font fixture. The hooks and settings are globals, so
// each test sets them up again and puts the reader back.
class AchievementsTest : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    // The static runs its initialiser once per process, so the strings and the text buffer are set
    // up for the first test and kept for the later ones.
    static const bool ready = (init_localised_strings(), init_text_buffer(), true);
    (void)ready;
    ASSERT_TRUE(font_load_all());
    cache_setup_top(16);
    init_texture_system();
    // The four bytes are enough for a sheet to be found and counted, which is all these tests
    // need, as they compare handles and coordinates rather than pixels.
    orvane_test::write_file(data + "textures/ach1.dds", "DDS ");
    orvane_test::write_file(data + "textures/ach2.dds", "DDS ");
    files.clear();
    sounds.clear();
    strcpy_capped(language, "en", sizeof(language));
    win_free_all();
    ctxmenu_free_all();
    saved_reader = achievements_xml_reader;
    achievements_xml_reader = from_memory;
    achievements_sound = [](const char* name) { sounds.emplace_back(name); };
    // Tests below change these settings, so they return to their defaults here whatever ran
    // before.
    achievements_ctrl_click = 0;
    show_help_text = 1;
    managed_window_scale[MW_ACHIEVEMENTS] = 1.0f;
    ui_scale = 1.0f;
  }
  void TearDown() override {
    // The system goes first, while the windows and textures it used still exist. After that the
    // textures are freed before the cache they were set up on is deleted.
    destroy_achievements_system();
    achievements_xml_reader = saved_reader;
    win_free_all();
    ctxmenu_free_all();
    free_texture_cache();
    cache_delete(cache_system);
    cache_system = nullptr;
    FontFixture::TearDown();
  }

  const Achievements_Window& only_window() {
    // An EXPECT, because ASSERT macros need a function returning void. The reference stays good as
    // long as the system keeps the window.
    EXPECT_EQ(sys()->windows().size(), 1u);
    return *sys()->windows().back();
  }
  ui_window* win_of(const Achievements_Window& w) { return win_get(w.window_id()); }

  // Draws the window with the mouse at (x, y) in its coordinates (-1: elsewhere) after the
  // clicks given; returns the glyph quads.
  std::vector<font_test::DrawEvent> draw(const Achievements_Window& w, int x = -1, int y = -1, int click = 0) {
    ui_window* win = win_of(w);
    // Handlers are stored under one general type and must be cast back to their real one before
    // the call. Without a hover call, the window takes the mouse to be elsewhere.
    if (x >= 0) reinterpret_cast<win_hover_handler>(win_get_handler(win, WHK_HOVER))(win, x, y);
    if (click) reinterpret_cast<win_click_handler>(win_get_handler(win, WHK_CLICK))(win, x, y, click);
    // Cleared after the hover and the click, so the quads returned belong to this one drawing.
    target.events.clear();
    win_call_plain(win, WHK_DRAW, 0);
    return target.quads();
  }
  std::vector<font_test::DrawEvent> draw_popup(const Achievements_Window& w) {
    // Needs a popup to exist already, so a draw() with the mouse over an icon comes first.
    target.events.clear();
    win_call_plain(win_get(w.popup_window_id()), WHK_DRAW, 0);
    return target.quads();
  }
  // Glyphs drawn inside a box of the window's coordinates.
  static size_t glyphs_in(const std::vector<font_test::DrawEvent>& quads, int x0, int y0, int x1, int y1,
                          const float* rgb = nullptr) {
    // A glyph counts by its top left corner, and the right and bottom limits are excluded, so
    // neighbouring boxes do not count one twice. A null colour accepts every glyph.
    size_t n = 0;
    for (const auto& q : quads)
      if (q.x0 >= x0 && q.x0 < x1 && q.y0 >= y0 && q.y0 < y1 && (!rgb || coloured(q, rgb))) ++n;
    return n;
  }
  int text_px(const std::string& text) {
    // Measures at the system's current zoom, so expected widths follow the window's scale.
    return font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), FONT_CATEGORY_UI,
                           sys()->zoom());
  }
  // The middle of a label in the bottom row, in window coordinates.
  void label_point(const Achievements_Window& w, int which, int* x, int* y) {
    // Mirrors the layout of the label row: [<] begins one border in, [>] follows after a gap of
    // two borders, and the close label ends one border before the right edge. The values 0, 1 and
    // 2 choose between them; any other leaves x unset.
    const int b = sys()->border_px();
    const int prev = text_px(sys()->prev_label());
    const int width = win_of(w)->width;
    *y = win_of(w)->height - 2;
    if (which == 0) *x = b + prev / 2;
    if (which == 1) *x = b + prev + 2 * b + text_px(sys()->next_label()) / 2;
    if (which == 2) *x = width - b - text_px(sys()->close_label()) / 2;
  }
  xmlDoc* (*saved_reader)(const char*) = nullptr;
};

// --- Loading ---

TEST_F(AchievementsTest, DefaultsStayWithoutSettingsAndStringsAreLatin1) {
  set_file(defined(0) + achievement(3, "Caf\xc3\xa9", "Na\xc3\xafve text"));
  EXPECT_EQ(sys()->achievement_count(), 1u);
  ASSERT_NE(sys()->achievement(3), nullptr);
  // The XML is UTF-8 and the strings are kept as Latin-1: the two bytes C3 A9 become the single
  // byte E9.
  EXPECT_EQ(sys()->achievement(3)->title(), "Caf\xe9");
  EXPECT_EQ(sys()->achievement(3)->text(), "Na\xefve text");
  EXPECT_EQ(sys()->icon_size(), 32);
  EXPECT_EQ(sys()->icon_display(), 32);
  EXPECT_EQ(sys()->per_row(), 5);
  EXPECT_EQ(sys()->min_rows(), 1);
  EXPECT_EQ(sys()->max_rows(), 12);
  EXPECT_EQ(sys()->border_px(), 2);
  EXPECT_EQ(sys()->prev_label(), "[<]");
  EXPECT_EQ(sys()->next_label(), "[>]");
  EXPECT_EQ(sys()->close_label(), "[close]");
  EXPECT_EQ(sys()->strings().no_prev_help, "No previous page");
  // No text has been wrapped yet, so this is the starting value of 2 lines.
  EXPECT_EQ(sys()->largest_lines(), 2);
  EXPECT_EQ(sys()->texture_count(), 2u);
  // Ids next to the defined one and far outside the table all give null, so callers can pass any
  // id and test the result.
  EXPECT_EQ(sys()->achievement(2), nullptr);
  EXPECT_EQ(sys()->achievement(4), nullptr);
  EXPECT_EQ(sys()->achievement(-1), nullptr);
  EXPECT_EQ(sys()->achievement(65535), nullptr);
}

TEST_F(AchievementsTest, SettingsAndStringsAreReadAndUnfitNumbersRefused) {
  // The upper-case element is read like a lower-case one, and the later element with -3 must not
  // undo the 7 set before it.
  set_file(defined(1) +
           "<IMAGE_SETTINGS size=\"64\" display=\"40\"/>"
           "<window_settings per_row=\"7\" min_rows=\"3\" max_rows=\"4\" border=\"5\" prev=\"&lt;&lt;\" next=\"&gt;&gt;\""
           " close=\"X\"/><strings too_many=\"Full\" no_prev_help=\"Nothing before\"/>"
           "<window_settings per_row=\"-3\"/>");
  EXPECT_EQ(sys()->icon_size(), 64);
  EXPECT_EQ(sys()->icon_display(), 40);
  EXPECT_EQ(sys()->per_row(), 7) << "a negative value leaves the setting";
  EXPECT_EQ(sys()->min_rows(), 3);
  EXPECT_EQ(sys()->max_rows(), 4);
  EXPECT_EQ(sys()->border_px(), 5);
  EXPECT_EQ(sys()->prev_label(), "<<");
  EXPECT_EQ(sys()->next_label(), ">>");
  EXPECT_EQ(sys()->close_label(), "X");
  EXPECT_EQ(sys()->strings().too_many, "Full");
  EXPECT_EQ(sys()->strings().no_prev_help, "Nothing before");
  // An attribute left out keeps its default, even though the same element sets others.
  EXPECT_EQ(sys()->strings().next_help, "Next page");

  struct refused {
    const char* element;
    const char* log;
  };
  const refused cases[] = {
      {"<image_settings size=\"257\"/>", "Invalid size=257"},  // no icon a row: a division by zero
      {"<image_settings size=\"0\"/>", "Invalid size=0"},
      {"<image_settings display=\"0\"/>", "Invalid display=0"},
      {"<window_settings per_row=\"0\"/>", "Invalid per_row=0"},
      {"<window_settings max_rows=\"0\"/>", "Invalid max_rows=0"},
      {"<window_settings per_row=\"2000000000\"/>", "Invalid per_row=2000000000"},
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.element);
    // Without this, sys() would return the system loaded in the previous pass and the new file
    // would not be read.
    destroy_achievements_system();
    set_file(defined(1) + c.element);
    // Must exist before the first sys() call below, as that call does the loading and writes the
    // log.
    orvane_test::LogWatch log;
    EXPECT_EQ(sys()->icon_size(), 32);
    EXPECT_EQ(sys()->icon_display(), 32);
    EXPECT_EQ(sys()->per_row(), 5);
    EXPECT_EQ(sys()->max_rows(), 12);
    EXPECT_TRUE(log.has(std::string("Reading xml: ") + c.log)) << log.text();
  }
}

TEST_F(AchievementsTest, BadIdsAndDuplicatesAreLoggedAndTheFirstDefinitionStays) {
  // 1023 is the last id accepted and 1024 the first refused. The nodes lacking a title, an image
  // or a text are dropped too, so two of the seven remain.
  set_file(defined(0) + achievement(3, "First", "one") + achievement(1024, "Far", "x") + achievement(3, "Second", "two") +
           "<achievement achievement_id=\"4\" image_id=\"4\">no title</achievement>"
           "<achievement achievement_id=\"5\" title=\"t\">no image</achievement>"
           "<achievement achievement_id=\"6\" image_id=\"6\" title=\"t\"></achievement>" +
           achievement(1023, "Last", "z"));
  orvane_test::LogWatch log;
  EXPECT_EQ(sys()->achievement_count(), 2u);
  EXPECT_TRUE(log.has("Reading xml: Invalid achievement id=1024")) << log.text();
  EXPECT_TRUE(log.has("Reading xml: Duplicate achievement id=3"));
  EXPECT_TRUE(log.has("Reading xml: Invalid achievements node"));
  ASSERT_NE(sys()->achievement(3), nullptr);
  EXPECT_EQ(sys()->achievement(3)->title(), "First");
  ASSERT_NE(sys()->achievement(1023), nullptr);
  EXPECT_EQ(sys()->achievement(1024), nullptr);
}

TEST_F(AchievementsTest, TheWidestTitleIsTheFirstOfTheLargestWidth) {
  set_file(defined(0) + achievement(0, "ab", "x") + achievement(1, "wide title", "x") + achievement(2, "short", "x") +
           achievement(3, "wide title", "x"));
  // Ids 1 and 3 have the same title. The first one stays, as an equal width does not replace it.
  EXPECT_EQ(sys()->widest_title_id(), 1);
  // The popup is at least as wide as the window of icons, 5 * 32 + 3 * 2 = 166 pixels, and grows
  // only when the widest title plus two borders needs more.
  const int expected = std::max(32 * 5 + 3 * 2, text_px("wide title") + 2 * 2);
  EXPECT_EQ(sys()->popup_width(), expected);
}

TEST_F(AchievementsTest, FilesComeFromTheLanguageOrFallBackToEnglish) {
  struct language_case {
    const char* lang;
    bool own_file;
    const char* title;
  };
  const language_case cases[] = {{"de", true, "Deutsch"}, {"de", false, "English"}, {"../x", false, "English"}};
  for (const language_case& c : cases) {
    SCOPED_TRACE(c.lang);
    destroy_achievements_system();
    // Drops the German file of the first pass, so that the second really has to fall back.
    files.clear();
    set_file(defined(0) + achievement(0, "English", "x"));
    if (c.own_file) set_file(defined(0) + achievement(0, "Deutsch", "x"), c.lang);
    strcpy_capped(language, c.lang, sizeof(language));
    ASSERT_NE(sys()->achievement(0), nullptr);
    EXPECT_EQ(sys()->achievement(0)->title(), c.title);
  }
}

TEST_F(AchievementsTest, UnreadableOrForeignFilesLoadNothing) {
  struct file_case {
    const char* content;  // null: no file at all
    const char* log;
  };
  const file_case cases[] = {
      {nullptr, "Reading xml: Can't open file [languages/en/achievements.xml]"},
      {"<other><achievement achievement_id=\"1\" image_id=\"1\" title=\"t\">x</achievement></other>",
       "Reading xml: Not achievements system."},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.log);
    destroy_achievements_system();
    files.clear();
    // Without an entry the reader returns null, which is how a missing file looks to the system.
    if (c.content) files["languages/en/achievements.xml"] = c.content;
    orvane_test::LogWatch log;
    EXPECT_EQ(sys()->achievement_count(), 0u);
    EXPECT_TRUE(log.has(c.log)) << log.text();
    // Every look then says the data failed, and the bitmap waits.
    open_for("Mira", first_ids(3));
    EXPECT_EQ(newest_console_line().substr(1), "Failed to load achievement data");
    EXPECT_TRUE(sys()->windows().empty());
    // Three ids fit in one word. It is still pending because the look failed before the bitmap was
    // used.
    EXPECT_EQ(sys()->pending_bitmap().size(), 1u);
  }
}

TEST_F(AchievementsTest, WithoutSheetsEveryLookSaysSo) {
  // The achievement itself is valid, so the message can come only from the lack of usable sheets.
  set_file(achievement(0, "t", "x") + "<texture>textures/missing</texture><texture>../ach1</texture>");
  EXPECT_EQ(sys()->texture_count(), 0u);
  open_for("Mira", first_ids(1));
  EXPECT_EQ(newest_console_line().substr(1), "Failed to load achievement texture");
  EXPECT_TRUE(sys()->windows().empty());
}

// --- Icons ---

TEST_F(AchievementsTest, ImageIdsFindTheirSheetAndCell) {
  struct cell_case {
    int size, image, sheet, column, row;
  };
  // A sheet holds n * n icons with n = 256 / size. Size 32 gives n = 8 and 64 icons, so image 70
  // is number 6 on sheet 1: column 6, row 0. Size 100 gives n = 2, so image 5 is number 1 on sheet
  // 1.
  const cell_case cases[] = {
      {32, 70, 1, 6, 0}, {32, 0, 0, 0, 0}, {32, 63, 0, 7, 7}, {32, 64, 1, 0, 0},
      {64, 17, 1, 1, 0}, {256, 1, 1, 0, 0}, {100, 5, 1, 1, 0},  // 2 x 2 icons of 100 pixels
  };
  for (const cell_case& c : cases) {
    // One number that names the case: 32070 is size 32 with image 70.
    SCOPED_TRACE(c.size * 1000 + c.image);
    destroy_achievements_system();
    set_file(defined(1) + "<image_settings size=\"" + std::to_string(c.size) + "\"/>");
    texture_handle first = TEXTURE_NONE, sheet = TEXTURE_NONE, second = TEXTURE_NONE;
    float u = -1, v = -1, cell = -1;
    ASSERT_TRUE(sys()->icon_cell(0, &first, &u, &v, &cell));
    ASSERT_TRUE(sys()->icon_cell(c.image, &sheet, &u, &v, &cell));
    const int n = 256 / c.size;
    // Image n * n is the first one on the second sheet, which yields that sheet's handle. The call
    // also overwrites u, v and cell, so the case's own image is asked for again afterwards.
    sys()->icon_cell(n * n, &second, &u, &v, &cell);
    sys()->icon_cell(c.image, &sheet, &u, &v, &cell);
    EXPECT_EQ(sheet, c.sheet ? second : first);
    EXPECT_NE(first, second);
    // Positions step by 1 / n and not by the cell's size. These differ when the size does not
    // divide 256: for 100 the step is 0.5 and the cell 100 / 256, about 0.39.
    EXPECT_FLOAT_EQ(u, static_cast<float>(c.column) / n);
    EXPECT_FLOAT_EQ(v, static_cast<float>(c.row) / n);
    EXPECT_FLOAT_EQ(cell, c.size / 256.0f);
    EXPECT_FALSE(sys()->icon_cell(2 * n * n, &sheet, &u, &v, &cell)) << "past the last sheet";
  }
}

// --- The bitmap and the windows ---

TEST_F(AchievementsTest, BitmapsFromTheDispatcherGiveAscendingIds) {
  set_file(defined(3));
  struct bitmap_case {
    std::vector<uint8_t> payload;
    std::vector<uint64_t> ids;
  };
  // Words are little-endian. 5 sets bits 0 and 2, 0x80 in the fourth byte is bit 31, and a 1
  // starting the second word is id 32. A word of zeros still opens a window, with no ids.
  const bitmap_case cases[] = {
      {{5, 0, 0, 0}, {0, 2}},
      {{5, 0, 0, 0, 0xFF, 0xFF}, {0, 2}},  // the trailing bytes are no word
      {{0, 0, 0, 0x80, 1, 0, 0, 0}, {31, 32}},
      {{0, 0, 0, 0}, {}},
  };
  for (const bitmap_case& c : cases) {
    SCOPED_TRACE(c.payload.size());
    // A frame is a type byte, a two-byte length with the low byte first, and the payload. The
    // length counts the type byte too, hence 4 + 1 = 5 for one word.
    std::vector<uint8_t> frame = {95, static_cast<uint8_t>(c.payload.size() + 1), 0};
    frame.insert(frame.end(), c.payload.begin(), c.payload.end());
    dispatch_server_message(frame.data(), static_cast<uint32_t>(frame.size()));
    // The server's line names the player after the bitmap.
    const std::string line = std::string("\x03\x86") + "You see: Mira the Brave";
    // Type 0 carries a line of text. This line triggers the opening, so it has to follow the
    // bitmap.
    std::vector<uint8_t> text = {0, static_cast<uint8_t>(line.size() + 1), 0};
    text.insert(text.end(), line.begin(), line.end());
    dispatch_server_message(text.data(), static_cast<uint32_t>(text.size()));
    // Its title is cut at the blank, so no earlier window has the whole name and is replaced.
    const Achievements_Window& w = *sys()->windows().back();
    EXPECT_EQ(w.title(), "Mira");
    EXPECT_EQ(w.ids(), c.ids);
    EXPECT_TRUE(sys()->pending_bitmap().empty());
  }
  // A frame longer than the network thread ever cuts, handed over whole: every word is kept,
  // and the id of its last bit, far past the table, opens as an unknown one.
  std::vector<uint8_t> huge = {95, 0, 0};
  huge.resize(3 + 9000, 0);
  // The fourth byte from the end is the low byte of the last word, so this sets bit 0 of word
  // 2249, which is id 32 * 2249 = 71968.
  huge[huge.size() - 4] = 1;
  dispatch_server_message(huge.data(), static_cast<uint32_t>(huge.size()));
  EXPECT_EQ(sys()->pending_bitmap().size(), 2250u);
  achievements_requested("Far", 3);
  EXPECT_EQ(sys()->windows().back()->title(), "Far");
  EXPECT_EQ(sys()->windows().back()->ids(), std::vector<uint64_t>{32 * 2249});
  EXPECT_EQ(sys()->achievement(32 * 2249), nullptr);
  // A payload shorter than a word is refused before it reaches the bitmap.
  const uint8_t short_frame[] = {95, 4, 0, 1, 2, 3};
  dispatch_server_message(short_frame, sizeof(short_frame));
  EXPECT_TRUE(sys()->pending_bitmap().empty());
}

TEST_F(AchievementsTest, TitlesAreTheNamesFirstWord) {
  struct title_case {
    std::string name, title;
  };
  // The title ends at the first blank, so a leading blank leaves it empty. The placeholder is for
  // an empty name, not for an empty title.
  const title_case cases[] = {{"Mira the Brave", "Mira"}, {"", "<?>"}, {"Solo", "Solo"}, {" lead", ""}};
  for (const title_case& c : cases) {
    SCOPED_TRACE(c.name);
    Achievements_Window w;
    w.set_window_title(c.name.data(), static_cast<int>(c.name.size()));
    EXPECT_EQ(w.title(), c.title);
  }
  set_file(defined(3));
  open_for("", first_ids(1));
  EXPECT_EQ(only_window().title(), "<?>");
  EXPECT_STREQ(win_of(only_window())->name, "<?>");
}

TEST_F(AchievementsTest, WindowsOpenAtTheLookClickAndCtrlMayBeRequired) {
  set_file(defined(3));
  // The position is remembered until the answer arrives, and the window then opens there.
  achievements_note_look_click(220, 140, 0);
  open_for("Mira", first_ids(2));
  EXPECT_EQ(win_of(only_window())->screen_x, 220);
  EXPECT_EQ(win_of(only_window())->screen_y, 140);

  achievements_ctrl_click = 1;
  achievements_note_look_click(300, 200, 0);
  open_for("Tobin", first_ids(2));
  EXPECT_EQ(sys()->windows().size(), 1u) << "without ctrl nothing opens";
  EXPECT_TRUE(sys()->pending_bitmap().empty()) << "and the bitmap is dropped";
  // The first attempt used up its bitmap, so the look is repeated with ctrl and open_for stores
  // the bitmap again.
  achievements_note_look_click(300, 200, 1);
  open_for("Tobin", first_ids(2));
  EXPECT_EQ(sys()->windows().size(), 2u);
}

TEST_F(AchievementsTest, AWindowOfTheSameNameIsReplacedAndHiddenOnesGoAtTheNextOpening) {
  set_file(defined(40));
  open_for("Mira", first_ids(3));
  open_for("Tobin", first_ids(4));
  // The old window of that name goes and the new one is added at the back, which moves Tobin to
  // the front. Five ids instead of three prove which one stayed.
  open_for("Mira", first_ids(5));
  ASSERT_EQ(sys()->windows().size(), 2u);
  EXPECT_EQ(sys()->windows().front()->title(), "Tobin");
  EXPECT_EQ(sys()->windows().back()->ids().size(), 5u);

  // Only a name without blanks matches a title.
  open_for("Mira the Brave", first_ids(6));
  EXPECT_EQ(sys()->windows().size(), 3u);

  const int tobin = sys()->windows().front()->window_id();
  // Returns 1 when it hid something and 0 when nothing was shown.
  EXPECT_EQ(hide_all_achievements_windows(), 1);
  EXPECT_EQ(hide_all_achievements_windows(), 0);
  EXPECT_EQ(sys()->windows().size(), 3u) << "hidden windows stay until the next opening";
  // Shown again, this one survives the next opening, which clears away the windows still hidden.
  win_show(sys()->windows().back()->window_id());
  open_for("Elwen", {});  // no bitmap: nothing new, the hidden go all the same
  ASSERT_EQ(sys()->windows().size(), 1u);
  EXPECT_EQ(sys()->windows().front()->ids().size(), 6u);
  EXPECT_EQ(win_get(tobin), nullptr);
}

TEST_F(AchievementsTest, TheSixteenthWindowIsRefused) {
  set_file(defined(3));
  // All names differ, so no window is replaced and the count really reaches 15.
  for (int i = 0; i < 15; ++i) open_for("P" + std::to_string(i), first_ids(2));
  EXPECT_EQ(sys()->windows().size(), 15u);
  open_for("Late", first_ids(2));
  EXPECT_EQ(sys()->windows().size(), 15u);
  EXPECT_EQ(newest_console_line().substr(1), "Too many achievement windows open already");
  // Unlike a failed load, which leaves the bitmap waiting, a refusal for too many windows drops
  // it.
  EXPECT_TRUE(sys()->pending_bitmap().empty());
}

// --- Drawing, paging and the popup ---

TEST_F(AchievementsTest, SixtyOneIdsPageSixtyThenOne) {
  set_file(defined(70));
  open_for("Mira", first_ids(61));
  const Achievements_Window& w = only_window();
  // 61 ids at 5 a row need 13 rows, but at most 12 are shown, so a page holds 60 and the last id
  // falls on the second page.
  EXPECT_EQ(w.rows(), 13);
  EXPECT_EQ(w.shown_rows(), 12);
  const int h = sys()->line_height();
  EXPECT_EQ(win_of(w)->width, 32 * 5 + 3 * 2);
  EXPECT_EQ(win_of(w)->height, 32 * 12 + h + 2 * 2);

  int x, y;
  label_point(w, 1, &x, &y);
  // The top of the label row, one text line and one border above the bottom edge. Glyphs from here
  // down belong to labels.
  const int row_y = win_of(w)->height - (2 + h);
  auto quads = draw(w, x, y);
  EXPECT_EQ(glyphs_in(quads, 0, row_y, 1000, 1000, ORANGE), glyphs_of(sys()->next_label())) << "[>] lit";
  EXPECT_EQ(glyphs_in(quads, 0, row_y, 1000, 1000, GREY), glyphs_of(sys()->prev_label())) << "[<] grey";
  draw(w, x, y, CLICK_FLAG_LEFT);
  EXPECT_EQ(w.page_start(), 60u);
  EXPECT_EQ(sounds, std::vector<std::string>{"Button Click"});
  // Drawn with the mouse elsewhere, so no label is lit and grey is left to [>] alone.
  quads = draw(w);
  EXPECT_EQ(glyphs_in(quads, 0, row_y, 1000, 1000, GREY), glyphs_of(sys()->next_label())) << "no more pages";
  // [>] with no more pages still clicks, and stays.
  draw(w, x, y, CLICK_FLAG_LEFT);
  EXPECT_EQ(w.page_start(), 60u);
  EXPECT_EQ(sounds.size(), 2u);
  label_point(w, 0, &x, &y);
  draw(w, x, y, CLICK_FLAG_LEFT);
  EXPECT_EQ(w.page_start(), 0u);
}

TEST_F(AchievementsTest, OnTheFirstPagePrevIsGreyWithItsHelpAndStillClicks) {
  set_file(defined(5));
  open_for("Mira", first_ids(3));
  const Achievements_Window& w = only_window();
  int x, y;
  label_point(w, 0, &x, &y);
  const ui_window* win = win_of(w);
  auto quads = draw(w, x, y, CLICK_FLAG_LEFT);
  EXPECT_EQ(sounds, std::vector<std::string>{"Button Click"});
  EXPECT_EQ(w.page_start(), 0u);
  // The help line is drawn below the window's own bottom edge, still in the window's coordinates.
  const int below = win->height + sys()->gap_px();
  EXPECT_EQ(glyphs_in(quads, 0, below, 2000, 2000, WHITE), glyphs_of("No previous page"));
  EXPECT_EQ(target.count(font_test::DrawEvent::BOX), 1u) << "on a dark box";
  // Three ids fit on one page, so both labels are grey, and the mouse over [<] does not light it.
  EXPECT_EQ(glyphs_in(quads, 0, 0, 1000, below, GREY), glyphs_of("[<]") + glyphs_of("[>]"));

  struct help_case {
    int label;
    const char* text;
  };
  const help_case cases[] = {{1, "No more pages"}, {2, "Close or +ctrl close all"}};
  for (const help_case& c : cases) {
    label_point(w, c.label, &x, &y);
    quads = draw(w, x, y);
    EXPECT_EQ(glyphs_in(quads, 0, below, 2000, 2000, WHITE), glyphs_of(c.text)) << c.text;
  }
  show_help_text = 0;
  // The mouse is still over the close label from the last case, so the help is missing because of
  // the setting and not the position.
  quads = draw(w, x, y);
  EXPECT_EQ(glyphs_in(quads, 0, below, 2000, 2000), 0u);
}

TEST_F(AchievementsTest, CloseEscapeAndCtrlHideOneOrAll) {
  set_file(defined(5));
  open_for("Mira", first_ids(3));
  open_for("Tobin", first_ids(3));
  // Both references stay good through the test: hidden windows are kept until the next opening,
  // and none is opened here.
  const Achievements_Window& mira = *sys()->windows().front();
  const Achievements_Window& tobin = *sys()->windows().back();
  int x, y;
  label_point(tobin, 2, &x, &y);
  draw(tobin, x, y, CLICK_FLAG_LEFT);
  EXPECT_FALSE(tobin.shown());
  EXPECT_TRUE(mira.shown());
  EXPECT_EQ(sounds, std::vector<std::string>{"Window Close"});

  win_show(tobin.window_id());
  draw(tobin, x, y, CLICK_FLAG_LEFT | KMOD_CTRL);
  EXPECT_FALSE(tobin.shown());
  EXPECT_FALSE(mira.shown());

  win_show(tobin.window_id());
  win_show(mira.window_id());
  ui_window* win = win_of(mira);
  // The key handler returns 1 for a key it used and 0 for one it leaves to others, such as a plain
  // letter.
  auto key = reinterpret_cast<win_key_handler>(win_get_handler(win, WHK_KEY));
  EXPECT_EQ(key(win, 0, 0, SDLK_a, 'a', 0), 0);
  EXPECT_EQ(key(win, 0, 0, SDLK_ESCAPE, 27, 0), 1);
  EXPECT_FALSE(mira.shown());
  EXPECT_TRUE(tobin.shown());
  win_show(mira.window_id());
  // The left ctrl key alone is enough; the modifier need not contain both ctrl bits.
  EXPECT_EQ(key(win, 0, 0, SDLK_ESCAPE, 27, KMOD_LCTRL), 1);
  EXPECT_FALSE(mira.shown());
  EXPECT_FALSE(tobin.shown());
  // Two clicks on the close label and two presses of Escape. Closing all windows at once plays the
  // sound once, not once a window.
  EXPECT_EQ(sounds.size(), 4u);
}

TEST_F(AchievementsTest, HoverShowsAPopupOfTheWidestTitleAndLargestLineCount) {
  const std::string long_text =
      "A long text that needs several lines in a popup no wider than the window of icons above it, "
      "so that the popup grows to show every one of its lines.";
  set_file(defined(0) + achievement(0, "A", "short") + achievement(1, "Much longer title", long_text) +
           "<texture>textures/ach1</texture>");
  open_for("Mira", first_ids(2));
  const Achievements_Window& w = only_window();
  const int b = 2, d = 32, h = sys()->line_height();
  const int width = std::max(d * 5 + 3 * b, text_px("Much longer title") + 2 * b);
  EXPECT_EQ(sys()->popup_width(), width);

  // Over the first icon: its popup, centred under the window.
  draw(w, b + 5, b + 5);
  EXPECT_EQ(w.hovered_id(), 0);
  ui_window* popup = win_get(w.popup_window_id());
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->shown);
  EXPECT_EQ(popup->parent, w.window_id());
  EXPECT_EQ(popup->width, width);
  // One line for the title and two for the text, the starting line count, plus a border above and
  // below.
  EXPECT_EQ(popup->height, 3 * h + 2 * b);
  EXPECT_EQ(popup->screen_x, win_of(w)->screen_x + (win_of(w)->width - width) / 2);
  EXPECT_EQ(popup->screen_y, win_of(w)->screen_y + win_of(w)->height + sys()->gap_px());
  auto quads = draw_popup(w);
  EXPECT_EQ(glyphs_in(quads, 0, 0, 2000, h, TITLE), 1u);
  EXPECT_EQ(glyphs_in(quads, 0, h, 2000, 2000, WHITE), glyphs_of("short"));

  // The second: its text is wrapped when first drawn, and the next popup is as tall as it.
  draw(w, b + d + 5, b + 5);
  EXPECT_EQ(w.hovered_id(), 1);
  quads = draw_popup(w);
  const int64_t lines = sys()->achievement(1)->wrapped_lines();
  EXPECT_GT(lines, 2);
  EXPECT_EQ(sys()->largest_lines(), lines);
  EXPECT_EQ(glyphs_in(quads, 0, h, 2000, 2000, WHITE), glyphs_of(sys()->achievement(1)->wrapped_text()));
  // Wrapping adds no glyphs: line breaks draw none, so the wrapped text cannot draw more than the
  // original has characters.
  EXPECT_LE(glyphs_of(sys()->achievement(1)->wrapped_text()), long_text.size());
  // Back over the short text: the popup keeps the height of the longest text wrapped so far, as
  // the line count is shared by all achievements.
  draw(w, b + 5, b + 5);
  EXPECT_EQ(win_get(w.popup_window_id())->height, static_cast<int>((lines + 1) * h + 2 * b));

  // Away from the icons the popup goes; over the label row no icon is hovered.
  draw(w, 150, b + 5);
  EXPECT_EQ(w.hovered_id(), -1);
  EXPECT_FALSE(win_get(w.popup_window_id())->shown);
  draw(w, b + 5, win_of(w)->height - 2);
  EXPECT_EQ(w.hovered_id(), -1);

  // A window drawn over this one takes the mouse.
  const int cover = win_create("cover", -1, 0, win_of(w)->screen_x, win_of(w)->screen_y, 100, 100, WF_OPEN_AT_CREATE);
  draw(w, b + 5, b + 5);
  EXPECT_EQ(w.hovered_id(), -1);
  win_destroy(cover);

  // A font change of the UI wraps every text again, from a line count of 2.
  ui_window* win = win_of(w);
  auto font_changed = reinterpret_cast<win_font_handler>(win_get_handler(win, WHK_NEW_FONT));
  // A change to another font category is ignored with 0, while one to the UI font answers 1 and
  // prepares the texts again.
  EXPECT_EQ(font_changed(win, FONT_CATEGORY_CHAT), 0);
  EXPECT_EQ(font_changed(win, FONT_CATEGORY_UI), 1);
  EXPECT_TRUE(sys()->achievement(0)->prepared());
  EXPECT_EQ(sys()->largest_lines(), lines);
}

TEST_F(AchievementsTest, IdsPastTheTableShowAQuestionMarkAndUndefined) {
  set_file(defined(2));
  // 63 words reach up to id 2015. Id 2000 is bit 16 of word 62, since 62 * 32 + 16 = 2000.
  std::vector<uint32_t> words(63, 0);
  words[0] = 1u << 1;         // id 1, defined
  words[62] = 1u << 16;       // id 2000, past the 1024 the XML may define
  open_for("Mira", words);
  const Achievements_Window& w = only_window();
  ASSERT_EQ(w.ids(), (std::vector<uint64_t>{1, 2000}));
  const int b = 2, d = 32;
  // Cells are filled in the order of the ids held, so id 2000 sits in the second cell, right after
  // id 1.
  auto quads = draw(w, b + d + 5, b + 5);
  EXPECT_EQ(glyphs_in(quads, b + d, b, b + 2 * d, b + d, WHITE), 1u) << "a question mark in the second cell";
  EXPECT_EQ(glyphs_in(quads, b, b, b + d, b + d), 0u) << "the defined one is an icon";
  EXPECT_EQ(w.hovered_id(), 2000);
  quads = draw_popup(w);
  // With no definition there is no title to show, so the popup builds one from the number.
  EXPECT_EQ(glyphs_in(quads, 0, 0, 2000, 2000, TITLE), glyphs_of("Undefined 2000"));
}

TEST_F(AchievementsTest, TheWindowsScaleWithTheirManagedScale) {
  set_file(defined(8));
  managed_window_scale[MW_ACHIEVEMENTS] = 2.0f;
  open_for("Mira", first_ids(7));
  const Achievements_Window& w = only_window();
  EXPECT_FLOAT_EQ(sys()->scale(), 2.0f);
  // The line height is asked of the font at the doubled zoom and not doubled itself, as font
  // heights need not grow exactly with the zoom.
  const int h = font_line_height(FONT_CATEGORY_UI, 0.785f * 2.0f);
  EXPECT_EQ(win_of(w)->width, 64 * 5 + 3 * 4);
  // Seven ids fill two rows of five. Icons and borders are doubled: 2 * 64 pixels of icons and 2 *
  // 4 of border around the label row.
  EXPECT_EQ(win_of(w)->height, 64 * 2 + h + 2 * 4);
  managed_window_scale[MW_ACHIEVEMENTS] = 1.0f;
  // Changing the float alone tells no window. This call passes the factor's address, and the open
  // window is then laid out again at 166 pixels wide.
  win_scale_factor_changed(&managed_window_scale[MW_ACHIEVEMENTS]);
  EXPECT_FLOAT_EQ(sys()->scale(), 1.0f);
  EXPECT_EQ(win_of(w)->width, 32 * 5 + 3 * 2);
}

TEST_F(AchievementsTest, AnotherThreadIsWarnedAndStillServed) {
  set_file(defined(1));
  // This call creates the system, which makes the test's thread the creator that later callers are
  // compared with.
  Achievements_System* mine = sys();
  Achievements_System* theirs = nullptr;
  testing::internal::CaptureStderr();
  std::thread other([&] { theirs = Achievements_System::get_instance(); });
  // Joined before the pointer and the captured text are read, so the other thread has finished
  // writing both.
  other.join();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(theirs, mine);
  EXPECT_NE(err.find("get_instance: Achievements system called by non-creator thread.\n"), std::string::npos) << err;
}

}  // namespace

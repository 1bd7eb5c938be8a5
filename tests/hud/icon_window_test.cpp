// The icon bar without drawing: reading icon files with their checks and messages, the
// built-in sets, flashing on a clock the test moves, the sit / stand multi icon, the layout
// that shrinks the icons, clicks and right clicks with and without menu lines, the excluded
// names, and freeing refused during an icon's action.
#include "hud/icon_window.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "chat/chat_fixture.h"
#include "chat/chat_window.h"
#include "config/translations.h"
#include "hud/action_modes.h"
#include "hud/command_queue.h"
#include "io/ovpathwrapper.h"

using namespace chat_test;

namespace {

// Lines the command queue would run as typed input end up here, in order, because the fixture
// points command_queue_run_line at record_line.
std::vector<std::string> routed;
// The text is copied by its length, so the record neither relies on a terminating zero nor keeps a
// pointer into the queue's buffer.
void record_line(char* text, int length) { routed.emplace_back(text, static_cast<size_t>(length)); }

// One hand-moved clock serves both the icons and the command queue. Time stands still until a test
// adds to it, so flash steps can be counted exactly.
uint32_t ticks = 0;
uint32_t test_ticks() { return ticks; }

void quiet(void*, const char*, ...) {}

// Expected help texts are looked up in the same string table the icons use, so the tests compare
// which entry was chosen and not its wording.
std::string tooltip(const char* name) { return find_group_string("tooltips", name); }

class IconWindowTest : public ChatTest {
 protected:
  // The container, the hooks and you_sit outlive a test, so everything is put into a known state
  // here. The base fixture goes first, and the strings are initialised before the translation
  // files are read over them.
  void SetUp() override {
    ChatTest::SetUp();
    orvane_test::init_data_reading();
    init_localised_strings();
    // No string files here: the English texts stand, and the reader's warnings are noise.
    xmlSetGenericErrorFunc(nullptr, quiet);
    load_translation_files();
    // Passing null gives libxml2 its default error handler back, so only the loading of the
    // translation files is silenced.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    routed.clear();
    ticks = 100000;
    icon_window_ticks = test_ticks;
    command_queue_ticks = test_ticks;
    command_queue_run_line = record_line;
    you_sit = 0;
    c().free_icons();
    c().update_excluded("chat", 1);
    // Cleared after the change to the excluded names, because such a change can request a reload.
    c().reload_pending = false;
    c().unscaled_size = 32;
  }
  // Undoes what the tests change: the hooks get their real functions back, and the icon file one
  // test writes is removed so that no later test loads it. Removing a file that does not exist
  // only returns an error, which is ignored. The base fixture is torn down last.
  void TearDown() override {
    c().free_icons();
    c().update_excluded("chat", 1);
    c().reload_pending = false;
    std::remove((std::string(updates_dir()) + "main_icon_window.xml").c_str());
    icon_window_ticks = SDL_GetTicks;
    command_queue_ticks = SDL_GetTicks;
    command_queue_run_line = process_typed_line;
    you_sit = 0;
    assign_action_mode(ACTION_WALK);
    init_localised_strings();
    clear_zip_archives();
    ChatTest::TearDown();
  }
  static IconWindow::Container& c() { return IconWindow::container(); }

  // Reads a document given as text; the reader's result.
  static bool read(const std::string& xml) {
    // Malformed text makes xmlReadMemory return null, which the reader has to answer with false.
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "icons.xml", nullptr, XML_PARSE_NONET);
    const bool result = c().read_xml_document(doc, "icons.xml");
    // The document belongs to this helper and is gone before a test uses the icons, so an icon
    // must not hold pointers into it.
    if (doc) xmlFreeDoc(doc);
    return result;
  }
  static std::vector<std::string> help_texts() {
    std::vector<std::string> out;
    for (size_t i = 0; i < c().icon_count(); ++i) out.emplace_back(c().icon(i)->help_text());
    return out;
  }
  // Turns texture coordinates back into a picture number on a grid of 8 by 8, with 0.5 added for
  // rounding. For picture 10, u is 0.25 and v is 0.125, so column 2 plus 8 times row 1 gives 10.
  // If image_uv() wrote nothing, the starting values of -1 would give a negative number that no
  // icon has.
  static int image_of(size_t i) {
    float u = -1, v = -1;
    c().icon(i)->image_uv(&u, &v);
    return static_cast<int>(u * 8 + 0.5f) + 8 * static_cast<int>(v * 8 + 0.5f);
  }
};

// Each row reads one document and checks the reader's result, the help texts of the icons made and
// one logged line. A wrong root element fails the whole file, whereas a bad icon is dropped and
// reading goes on.
TEST_F(IconWindowTest, IconFilesAreCheckedElementByElement) {
  struct row {
    const char* what;
    std::string xml;
    bool read;
    std::vector<std::string> help;  // of the icons made
    const char* logged;             // a line the reading logs, or null
  };
  // A valid icon placed after a faulty element. Its help text "A" in the result proves that the
  // reader carried on past the fault.
  const std::string icon_a = "<icon type=\"window\" image_id=\"3\" alt_image_id=\"6\" help_text=\"A\" param_name=\"info\"/>";
  // Element names may be in capitals, as ICON shows, but the type word must match exactly:
  // "Window" makes no icon. A number that cannot be read is logged as -1. A file with only image
  // settings counts as read although it gives no icons.
  const row rows[] = {
      {"every kind",
       "<icon_window>"
       "<icon type=\"window\" image_id=\"3\" alt_image_id=\"6\" help_name=\"info\" param_name=\"info\"/>"
       "<ICON type=\"keypress\" image_id=\"7\" alt_image_id=\"25\" help_text=\"Sit\" param_name=\"#K_SIT\"/>"
       "<icon type=\"action_mode\" image_id=\"2\" alt_image_id=\"20\" help_name=\"look\" param_name=\"look\"/>"
       "<icon type=\"#command\" image_id=\"16\" alt_image_id=\"17\" help_text=\"Hi\" param_name=\"hi\"/>"
       "</icon_window>",
       true, {tooltip("info"), "Sit", tooltip("look"), "Hi"}, nullptr},
      {"not an icon file", "<icons>" + icon_a + "</icons>", false, {}, "read_xml(icon_window_mode) : Not icon_window file"},
      {"a bad field skips only its icon",
       "<icon_window><icon type=\"window\" image_id=\"x\" alt_image_id=\"6\" help_text=\"B\" param_name=\"info\"/>" +
           icon_a + "</icon_window>",
       true, {"A"},
       "icon window factory: xml field error type=[window] image_id=[-1] alt_image_id=[6] help_name=[] help_text=[B] "
       "param_name=[info]"},
      {"no help at all",
       "<icon_window><icon type=\"window\" image_id=\"1\" alt_image_id=\"6\" param_name=\"info\"/></icon_window>", true,
       {}, "xml field error type=[window] image_id=[1]"},
      {"an unknown type makes nothing",
       "<icon_window><icon type=\"Window\" image_id=\"1\" alt_image_id=\"6\" help_text=\"C\" param_name=\"info\"/>" +
           icon_a + "</icon_window>",
       true, {"A"}, nullptr},
      {"multi icon without a control name",
       "<icon_window><multi_icon>" + icon_a + "</multi_icon></icon_window>", true, {},
       "read_xml(icon_window_mode) : invalid multi icon control_name"},
      {"multi icon without icons", "<icon_window><multi_icon control_name=\"you_sit\"/>" + icon_a + "</icon_window>",
       true, {"A"}, "multi icon [you_sit] has no icon, skipped"},
      {"only image settings", "<icon_window><image_settings display_size=\"32\"/></icon_window>", true, {}, nullptr},
      {"an icon size", "<icon_window><image_settings display_size=\"48\"/>" + icon_a + "</icon_window>", true, {"A"},
       "Setting the icon size from the XML file is no longer supported."},
  };
  for (const row& r : rows) {
    // Emptied for each row so that the help texts compared below come from this row's document
    // alone.
    c().free_icons();
    // A new watch for each row, so a message logged by an earlier row cannot satisfy this one.
    orvane_test::LogWatch log;
    EXPECT_EQ(read(r.xml), r.read) << r.what;
    EXPECT_EQ(help_texts(), r.help) << r.what;
    if (r.logged) EXPECT_TRUE(log.has(r.logged)) << r.what << ":\n" << log.text();
  }
  orvane_test::LogWatch log;
  EXPECT_FALSE(c().read_xml_document(nullptr, "none.xml"));
  EXPECT_TRUE(log.has("bool IconWindow::Container::read_xml(icon_window_mode) : Empty xml document"));
  // The cast makes a value that is not a valid mode, which must be refused before a file is chosen
  // for it.
  EXPECT_FALSE(c().read_xml(static_cast<icon_window_mode>(3)));
  EXPECT_TRUE(log.has("read_xml(icon_window_mode) : invalid icon mode"));
}

// Goes through set_icon_mode() with a real file in the updates directory. The file is valid but
// holds no icons, so the built-in set for the mode has to step in.
TEST_F(IconWindowTest, AFileWithoutIconsGivesTheBuiltInSets) {
  make_dir_chain(updates_dir(), 0);
  const std::string file = std::string(updates_dir()) + "main_icon_window.xml";
  orvane_test::write_file(file, "<icon_window><image_settings display_size=\"32\"/></icon_window>\n");
  // Wide enough for full-size icons: 19 of 32 pixels need 608, and with the 64 of the right strip
  // 672.
  window_width = 1024;
  orvane_test::LogWatch log;
  set_icon_mode(icon_mode_main);
  EXPECT_TRUE(log.has("void IconWindow::Container::default_icons(icon_window_mode) : Using default main icons"));
  const std::vector<std::string> main_set = {
      tooltip("walk"),  tooltip("sit"),      tooltip("look"),  tooltip("use"),  tooltip("use_witem"),
      tooltip("trade"), tooltip("attack"),   tooltip("invent"), tooltip("spell"), tooltip("manu"),
      tooltip("emotewin"), tooltip("quest"), tooltip("map"),   tooltip("info"), tooltip("buddy"),
      tooltip("stats"), tooltip("console"),  tooltip("help"),  tooltip("opts")};
  EXPECT_EQ(help_texts(), main_set);
  EXPECT_EQ(image_of(0), 0);
  EXPECT_EQ(get_icon_window_width(), 19 * 32);
  const ui_window* win = win_get(icon_window_id());
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Icons");
  // Only these two flags are compared, so the window may have others without failing the test.
  EXPECT_EQ(win->flags & (WF_BOTTOM_LAYER | WF_UI_SCALED), WF_BOTTOM_LAYER | WF_UI_SCALED);
  EXPECT_EQ(win->width, 19 * 32);
  EXPECT_EQ(win->height, 32);
  // The window's top lies one icon height above the lower edge, so the bar touches the bottom of
  // the screen.
  EXPECT_EQ(win->y, window_height - 32);

  // The new-character screen: the file is for the game only.
  set_icon_mode(icon_mode_new_character);
  EXPECT_EQ(help_texts(), (std::vector<std::string>{tooltip("help"), tooltip("opts")}));
  EXPECT_TRUE(log.has("Using default new character icons"));

  // A file with icons is used instead.
  orvane_test::write_file(file, "<icon_window><icon type=\"window\" image_id=\"3\" alt_image_id=\"6\" "
                                "help_text=\"Notes\" param_name=\"info\"/></icon_window>\n");
  // Coming back from the other mode reads the file afresh, so the rewritten content takes effect.
  set_icon_mode(icon_mode_main);
  EXPECT_EQ(help_texts(), std::vector<std::string>{"Notes"}) << log.text();
  window_width = 800;
}

// A flash count of 5 stands for 20 steps. The first step leaves 19, which is odd and shows picture
// 24; the twentieth leaves 0 and picture 10 stays.
TEST_F(IconWindowTest, TheBuddyTooltipFlashesInStepsOf250Ms) {
  ASSERT_TRUE(read("<icon_window>"
                   "<icon type=\"window\" image_id=\"3\" alt_image_id=\"6\" help_name=\"info\" param_name=\"info\"/>"
                   "<icon type=\"window\" image_id=\"10\" alt_image_id=\"24\" help_text=\"\" help_name=\"buddy\" "
                   "param_name=\"buddy\"/></icon_window>"));
  // An empty help_text counts as none, so help_name supplies the tooltip. Flashing finds its icon
  // by this text.
  ASSERT_EQ(std::string(c().icon(1)->help_text()), tooltip("buddy"));
  flash_icon_by_name(tooltip("buddy").c_str(), 5);
  EXPECT_EQ(image_of(0), 3) << "the other icon does not flash";
  // 20 steps: odd counts show the alternate picture.
  std::vector<int> seen;
  // Only image_of() runs between the clock moves, so asking for the picture is what brings the
  // flash up to date. The loop goes two steps past the end to show that it does not start again.
  for (int step = 0; step < 22; ++step) {
    ticks += 250;
    seen.push_back(image_of(1));
    // Asking twice at the same time must give the same picture, otherwise drawing more often would
    // speed up the flash.
    EXPECT_EQ(image_of(1), seen.back()) << "no step within 250 ms";
  }
  for (int step = 0; step < 19; ++step) EXPECT_EQ(seen[step], step % 2 == 0 ? 24 : 10) << step;
  EXPECT_EQ(seen[19], 10);
  EXPECT_EQ(seen[21], 10) << "done after 5 x 4 steps";
  // A click stops the flashing at once.
  flash_icon_by_name(tooltip("buddy").c_str(), 2);
  ticks += 250;
  EXPECT_EQ(image_of(1), 24);
  // After one of 8 steps the alternate picture is showing. The click brings back the normal one
  // without any move of the clock.
  c().icon(1)->on_click();
  EXPECT_EQ(image_of(1), 10);
}

// The value of you_sit picks the icon within the multi icon: 0 the first, 1 the second. Values
// outside that range, such as 5 and -1, fall back to the first. The value is read at each call, so
// no update is needed between the rows.
TEST_F(IconWindowTest, TheSitIconTurnsIntoStandWhileYouSit) {
  c().default_icons(icon_mode_main);
  struct row {
    int you_sit;
    const char* shown;
    int image;
  };
  for (const row& r : {row{0, "sit", 7}, row{1, "stand", 8}, row{5, "sit", 7}, row{-1, "sit", 7}}) {
    you_sit = r.you_sit;
    EXPECT_EQ(std::string(c().icon(1)->help_text()), tooltip(r.shown)) << r.you_sit;
    EXPECT_EQ(image_of(1), r.image) << r.you_sit;
  }
}

// The size is the width left of the 64 pixel strip divided by the number of icons, rounded down
// and held between 16 and 32. At 671 pixels, 607 / 19 gives 31. At 300, 236 / 19 gives 12, which
// is raised to 16, so the bar is then 304 pixels wide and no longer fits.
TEST_F(IconWindowTest, IconsShrinkToFitLeftOfTheRightStripButNotBelow16) {
  c().default_icons(icon_mode_main);  // 19 icons
  struct row {
    int window_width;
    int size;
  };
  for (const row& r : {row{2000, 32}, row{64 + 19 * 32, 32}, row{64 + 19 * 32 - 1, 31}, row{64 + 19 * 20, 20},
                       row{300, 16}}) {
    window_width = r.window_width;
    layout_icon_window();
    EXPECT_EQ(get_icon_size(), r.size) << r.window_width;
    EXPECT_EQ(get_icon_window_width(), 19 * r.size) << r.window_width;
  }
  // The width is a global shared by the tests, so the last row's 300 must not be left behind.
  window_width = 800;
}

TEST_F(IconWindowTest, ClicksFindTheirIconAndActionModesLightTheirIcon) {
  ASSERT_TRUE(read("<icon_window>"
                   "<icon type=\"action_mode\" image_id=\"0\" alt_image_id=\"18\" help_name=\"walk\" param_name=\"walk\"/>"
                   "<icon type=\"action_mode\" image_id=\"2\" alt_image_id=\"20\" help_name=\"look\" param_name=\"look\"/>"
                   "<icon type=\"action_mode\" image_id=\"5\" alt_image_id=\"23\" help_name=\"attack\" param_name=\"attack\"/>"
                   "<icon type=\"action_mode\" image_id=\"4\" alt_image_id=\"22\" help_name=\"x\" param_name=\"fly\"/>"
                   "</icon_window>"));
  // Set by hand instead of by the layout, which gives a known pitch of 36 pixels: icon n starts at
  // 36 * n.
  c().size = 32;
  c().spacing = 4;
  struct row {
    int x;
    int index;
  };
  // The right edge still belongs to the icon, so 32 finds icon 0 and 33 falls into the gap.
  // Position 139 is 31 pixels into icon 3, while 144 lies past the last icon and -3 before the
  // first.
  for (const row& r : {row{0, 0}, row{32, 0}, row{33, -1}, row{36, 1}, row{3 * 36 + 31, 3}, row{4 * 36, -1}, row{-3, -1}})
    EXPECT_EQ(c().index_at(r.x), r.index) << r.x;
  // A left click on "look" sets the mode; the icon lights while the mode holds.
  EXPECT_EQ(icon_window_click(nullptr, 40, 5, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(current_action_mode(), ACTION_LOOK);
  // An action icon takes up the current mode in update_state(), so this has to run before the
  // pictures are compared.
  for (size_t i = 0; i < c().icon_count(); ++i) c().icon(i)->update_state();
  EXPECT_EQ(image_of(1), 20);
  EXPECT_EQ(image_of(0), 0);
  EXPECT_EQ(icon_window_click(nullptr, 34, 5, CLICK_FLAG_LEFT), 1) << "a click in the gap is still taken";
  EXPECT_EQ(current_action_mode(), ACTION_LOOK);
  EXPECT_EQ(icon_window_click(nullptr, 2 * 36 + 3, 5, 0), 0) << "not a mouse button";
  icon_window_click(nullptr, 2 * 36 + 3, 5, CLICK_FLAG_LEFT);
  EXPECT_EQ(current_action_mode(), ACTION_ATTACK);
  // The mode is attack at this point, so the change to walk comes from this click and is not left
  // over from the start.
  icon_window_click(nullptr, 3 * 36 + 3, 5, CLICK_FLAG_LEFT);
  EXPECT_EQ(current_action_mode(), ACTION_WALK) << "an unknown mode word is walk";
  // Hovering lights the icon under the mouse.
  EXPECT_EQ(icon_window_hover(nullptr, 3, 3), 0);
  EXPECT_EQ(c().hovered, 0);
  icon_window_hover(nullptr, 34, 3);
  EXPECT_EQ(c().hovered, -1);
}

// A menu line is a name and a command separated by "||". The text mixes both kinds of line ending
// and has an empty line, yet must give exactly two entries. The escaped angle brackets reach the
// icon as plain characters.
TEST_F(IconWindowTest, CommandIconsRunTheirCommandAndTheirMenuLines) {
  ASSERT_TRUE(read("<icon_window>"
                   "<icon type=\"#command\" image_id=\"16\" alt_image_id=\"17\" help_text=\"Plain\" param_name=\"#jc 1\"/>"
                   "<icon type=\"#command\" image_id=\"16\" alt_image_id=\"17\" help_text=\"Menu\" param_name=\"#jc 2\">\n"
                   "Greet||hello there\r\n\nJoin||#jc &lt;Channel number&gt;\n</icon>"
                   "</icon_window>"));
  set_icon_mode(icon_mode_main);  // the window the menu opens over; the icons stay
  ASSERT_EQ(c().icon_count(), 2u);
  // Stands in for the per-frame update of the bar. A click's command goes through the command
  // queue, so routed is compared only after a frame has run.
  auto frame = [] {
    for (size_t i = 0; i < c().icon_count(); ++i) c().icon(i)->update_state();
  };
  // Without menu lines a right click is a left click.
  icon_window_click(nullptr, 5, 5, CLICK_FLAG_RIGHT);
  frame();
  EXPECT_EQ(routed, std::vector<std::string>{"#jc 1"});
  EXPECT_LT(ctxmenu_open_id(), 0) << "no menu for an icon without lines";
  // With lines the right click opens the menu of the line names.
  ticks += 1000;
  icon_window_click(nullptr, 40, 5, CLICK_FLAG_RIGHT);
  const int64_t menu = ctxmenu_open_id();
  ASSERT_GE(menu, 0);
  EXPECT_EQ(ctxmenu_line_count(menu), 2);
  // Entries are counted from 0, so 1 is the last valid index here and 2 must be refused. Choosing
  // entry 0 sends only the part after the separator, "hello there".
  EXPECT_TRUE(c().icon(1)->menu_item_selected(0));
  EXPECT_FALSE(c().icon(1)->menu_item_selected(2)) << "no third line";
  EXPECT_FALSE(c().icon(0)->menu_item_selected(0)) << "no menu at all";
  frame();
  EXPECT_EQ(routed, (std::vector<std::string>{"#jc 1", "hello there"}));
  // The left click runs the icon's own command.
  ticks += 1000;
  icon_window_click(nullptr, 40, 5, CLICK_FLAG_LEFT);
  frame();
  EXPECT_EQ(routed.back(), "#jc 2");
}

// Freeing the icons while one of them is acting would destroy the object whose method is still
// running, so the container refuses and keeps both icons.
TEST_F(IconWindowTest, FreeingDuringAnIconActionIsRefused) {
  c().default_icons(icon_mode_new_character);
  orvane_test::LogWatch log;
  // The refusal is written to stderr as well as to the log, and both are checked.
  testing::internal::CaptureStderr();
  c().while_doing_action([] { c().free_icons(); });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c().icon_count(), 2u);
  EXPECT_NE(said.find("void IconWindow::Container::free_icons() : not freeing as doing action"), std::string::npos);
  EXPECT_TRUE(log.has("void IconWindow::Container::free_icons() : not freeing as doing action"));
  // Once the action is over the same call succeeds, which shows that the guard is lifted again.
  c().free_icons();
  EXPECT_EQ(c().icon_count(), 0u);
}

// Exclusion works at reading time: a listed name gives no icon, and icons already made stay until
// the file is read again. For that reason a change to the list also requests a reload.
TEST_F(IconWindowTest, ExcludedNamesMakeNoIconAndTheChatIconFollowsItsOption) {
  const std::string chat_file =
      "<icon_window>"
      "<icon type=\"window\" image_id=\"3\" alt_image_id=\"6\" help_name=\"chat\" param_name=\"chat\"/>"
      "<icon type=\"window\" image_id=\"14\" alt_image_id=\"34\" help_name=\"opts\" param_name=\"opts\"/>"
      "</icon_window>";
  // A value of 0 puts the name on the excluded list, and 1 takes it off, as the fixture does
  // around each test.
  update_icon_name_list("chat", 0);
  EXPECT_TRUE(c().reload_pending);
  update_icon_name_list("chat", 0);
  EXPECT_EQ(c().get_excluded(), std::vector<std::string>{"chat"}) << "added once";
  ASSERT_TRUE(read(chat_file));
  EXPECT_EQ(help_texts(), std::vector<std::string>{tooltip("opts")});
  // The option's change handler lets the chat icon back.
  c().reload_pending = false;
  enable_chat_show_hide = 1;
  reveal_chat_output();
  EXPECT_TRUE(c().get_excluded().empty());
  EXPECT_TRUE(c().reload_pending) << "rebuilt at the next frame";
  // The old icons have to go before the second reading, or the opts icon from the first would
  // still be there.
  c().free_icons();
  ASSERT_TRUE(read(chat_file));
  EXPECT_EQ(help_texts(), (std::vector<std::string>{tooltip("chat"), tooltip("opts")}));
  enable_chat_show_hide = 0;
  // The command takes a writable char pointer, so an array is passed instead of a string literal.
  char none[] = "";
  c().reload_pending = false;
  EXPECT_EQ(command_reload_icons(none, 0), 1);
  EXPECT_TRUE(c().reload_pending);
}

}  // namespace

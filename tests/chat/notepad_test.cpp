// The notepad: reading and writing the notes file (file choice, encoding, "&", bad files,
// nameless notes, the data-folder fallback) and the main tab's buttons, rows and removal.
#include "chat/notepad.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "chat/chat_fixture.h"
#include "chat/input_popup.h"
#include "io/ovpathwrapper.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/scrollbar.h"
#include "ui/tab_set.h"
#include "ui/windows.h"

using chat_test::ChatTest;

namespace {

// Runs the notepad against real files in the configuration folder. A test puts a notes file there
// or leaves it absent, then open_notepad() builds the window, which loads the notes. It acts
// through buttons, the menu or the name popup's callback, and checks notes, notices and the files
// written. The notepad's state is shared by the whole program, so a restart is imitated by
// resetting it, freeing all windows and opening it again.
std::string config_path(const std::string& name) { return std::string(server_config_dir()) + name; }

// The temporary stream closes at the end of the statement, so the file is complete before anything
// reads it.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// A missing file gives an empty string, so a search in it fails the check instead of raising an
// error.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names and texts count from 0: a count of 2 gives notes "n0" and "n1" with the texts "text 0" and
// "text 1".
std::string notes_xml(int count) {
  std::string xml = "<PAD>";
  for (int i = 0; i < count; ++i) xml += "<NOTE NAME=\"n" + std::to_string(i) + "\">text " + std::to_string(i) + "</NOTE>";
  return xml + "</PAD>";
}

class NotepadTest : public ChatTest {
 protected:
  // State and files are cleared both before and after each test, since a leftover notes file would
  // be loaded by the next open_notepad().
  void SetUp() override {
    ChatTest::SetUp();
    reset_notepad();
    for (const char* f : {"notes.xml", "notes_tester.xml"}) remove(config_path(f).c_str());
  }
  void TearDown() override {
    reset_notepad();
    for (const char* f : {"notes.xml", "notes_tester.xml"}) remove(config_path(f).c_str());
    ChatTest::TearDown();
  }

  // The notepad in a window of its own, as the notepad and URL window hands it its tab.
  void open_notepad(int height = 400) {
    win = win_create("Notepad", -1, 0, 20, 20, 500, height, 0);
    ASSERT_GE(win, 0);
    fill_notepad_window(win);
    win_resize(win, 500, height);
    ASSERT_GE(notepad_main_tab(), 0);
  }
  // Resizes the notepad until the main tab shows that many rows.
  void show_rows(int wanted) {
    // Grows the window one pixel at a time, so tests can ask for a row count without knowing
    // button or font heights. If no height below 1000 fits, the assertion reports it.
    for (int height = 120; height < 1000 && notepad_rows_shown() != wanted; ++height) win_resize(win, 500, height);
    ASSERT_EQ(notepad_rows_shown(), wanted);
  }
  // Asks for position 1000, reads back where the bar stopped, then returns it to 0. Calling this
  // therefore moves the bar.
  static int scroll_max() {
    const ui_widget* bar = wgt_find(notepad_main_tab(), notepad_scrollbar());
    // The maximum shows as the furthest position the bar accepts.
    wgt_scrollbar_set_pos(notepad_main_tab(), notepad_scrollbar(), 1000);
    const int max = wgt_scrollbar_get_pos(notepad_main_tab(), notepad_scrollbar());
    wgt_scrollbar_set_pos(notepad_main_tab(), notepad_scrollbar(), 0);
    // -1 keeps a missing bar apart from one that has nothing to scroll.
    return bar ? max : -1;
  }
  // Calls the callback the name popup would call on accepting, without showing the popup or
  // typing.
  static void new_note(const char* name) { notepad_name_popup()->input_callback(name, nullptr); }
  static void click_widget(int window, uint32_t id, int flags = CLICK_FLAG_LEFT) {
    ui_widget* w = wgt_find(window, id);
    ASSERT_TRUE(w);
    wgt_send_click(w, 1, 1, flags);
  }

  int win = -1;
};

TEST_F(NotepadTest, ReadingNotesDocuments) {
  struct {
    const char* xml;
    // Expected names and texts are in the one-byte encoding the notepad holds in memory: the UTF-8
    // pair C3 A9 in the file becomes the single byte E9. Names are cut to 24 characters, so the
    // alphabet ends at "x".
    std::vector<std::pair<std::string, std::string>> notes;
    // Null means that the log is not checked for this case.
    const char* logged;
  } cases[] = {
      {"<PAD><NOTE NAME=\"Shop\">buy &amp; sell</NOTE><note NAME=\"b\"/></PAD>", {{"Shop", "buy & sell"}, {"b", ""}}, nullptr},
      {"<pad><NOTE NAME=\"caf\xc3\xa9\">na\xc3\xafve</NOTE></pad>", {{"caf\xe9", "na\xefve"}}, nullptr},
      {"<PAD><NOTE>kept</NOTE><NOTE NAME=\"x\">y</NOTE></PAD>", {{"Note 1", "kept"}, {"x", "y"}}, nullptr},
      {"<PAD><NOTE NAME=\"abcdefghijklmnopqrstuvwxyz\">t</NOTE></PAD>", {{"abcdefghijklmnopqrstuvwx", "t"}}, nullptr},
      {"<PAD><OTHER/><NOTE NAME=\"a\">b</NOTE><!-- c --></PAD>", {{"a", "b"}}, "Incorrect node type - could not copy.: [OTHER]"},
      {"<NOTES><NOTE NAME=\"a\">b</NOTE></NOTES>", {}, "Document of the wrong type. It will be overwritten."},
      {"<PAD><NOTE", {}, "Unable to parse xml notepad. It will be overwritten."},
      {"", {}, nullptr},  // the same log line again, folded into a repeat
  };
  for (const auto& c : cases) {
    orvane_test::LogWatch log;
    // Nothing is reset between cases, so finding the new notes from index 0 on shows that each
    // document replaces the one before.
    EXPECT_EQ(read_notes_document(c.xml, strlen(c.xml)), static_cast<int>(c.notes.size())) << c.xml;
    for (size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(notepad_note_name(static_cast<int>(i)), c.notes[i].first) << c.xml;
      EXPECT_EQ(notepad_note_text(static_cast<int>(i)), c.notes[i].second) << c.xml;
    }
    if (c.logged) EXPECT_TRUE(log.has(c.logged)) << c.xml;
  }
}

TEST_F(NotepadTest, SavedNotesComeBack) {
  put(config_path("notes.xml"), "<PAD><NOTE NAME=\"Tom &amp; Jerry\">a &amp; b &lt; c \xc3\xa9</NOTE></PAD>");
  open_notepad();
  ASSERT_EQ(notepad_note_count(), 1);
  EXPECT_STREQ(notepad_file_name(), "notes.xml");
  EXPECT_EQ(save_notes(), 1);
  const std::string saved = read(config_path("notes.xml"));
  // Saving reverses the reading: "&" and "<" are escaped again and the byte E9 goes back to two
  // bytes of UTF-8.
  EXPECT_NE(saved.find(">a &amp; b &lt; c \xc3\xa9</NOTE>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("NAME=\"Tom &amp; Jerry\""), std::string::npos) << saved;

  reset_notepad();
  // The old window must go as well, so that the second opening builds everything from the saved
  // file.
  win_free_all();
  open_notepad();
  ASSERT_EQ(notepad_note_count(), 1);
  EXPECT_STREQ(notepad_note_name(0), "Tom & Jerry");
  EXPECT_STREQ(notepad_note_text(0), "a & b < c \xe9");
}

TEST_F(NotepadTest, PerCharacterNotes) {
  open_notepad();
  EXPECT_STREQ(notepad_file_name(), "notes.xml");
  EXPECT_FALSE(ctxmenu_line_greyed(notepad_save_menu(), 0));
  // The menu line of "Save Notes", chosen with a click on its one line.
  ASSERT_EQ(ctxmenu_open(notepad_save_menu(), notepad_main_tab(), static_cast<int>(notepad_save_button())), 1);
  ui_window* menu = win_get(ctxmenu_menu_window());
  ASSERT_TRUE(menu);
  ctxmenu_window_click(menu, menu->width / 2, menu->height / 2, CLICK_FLAG_LEFT);
  EXPECT_STREQ(notepad_file_name(), "notes_tester.xml");
  EXPECT_TRUE(ctxmenu_line_greyed(notepad_save_menu(), 0));
  EXPECT_STREQ(notepad_notice(), "Now the notepad is just for this character");

  new_note("mine");
  click_widget(notepad_main_tab(), notepad_save_button());
  EXPECT_STREQ(notepad_notice(), "Your notes for this character have been saved");
  EXPECT_NE(read(config_path("notes_tester.xml")).find("NAME=\"mine\""), std::string::npos);
  // The save went to the character's file alone; the shared file was never created.
  EXPECT_FALSE(std::ifstream(config_path("notes.xml")).good());

  // The next start finds the character's file and keeps the menu line greyed.
  reset_notepad();
  win_free_all();
  // The menus are freed too, so the greyed line below can only come from finding the character's
  // file, not from the earlier click.
  ctxmenu_free_all();
  open_notepad();
  EXPECT_STREQ(notepad_file_name(), "notes_tester.xml");
  EXPECT_EQ(notepad_note_count(), 1);
  EXPECT_TRUE(ctxmenu_line_greyed(notepad_save_menu(), 0));
}

TEST_F(NotepadTest, ASaveTheDataFolderTookCountsAsSaved) {
  open_notepad();
  new_note("kept");
  // The configuration folder's file cannot be replaced: a folder stands in its place.
  ASSERT_EQ(mkdir(config_path("notes.xml").c_str(), 0700), 0);
  const std::string fallback = std::string(data_dir) + "/notes.xml";
  // The result is 1 although the notes went to the data folder, and the button below gives its
  // usual notice.
  EXPECT_EQ(save_notes(), 1);
  EXPECT_NE(read(fallback).find("NAME=\"kept\""), std::string::npos);
  click_widget(notepad_main_tab(), notepad_save_button());
  EXPECT_STREQ(notepad_notice(), "Your notes have been saved");
  // Both leftovers are removed here; the fallback file in particular is not among those the
  // teardown deletes.
  rmdir(config_path("notes.xml").c_str());
  remove(fallback.c_str());
}

TEST_F(NotepadTest, RowsAndScrolling) {
  put(config_path("notes.xml"), notes_xml(8));
  open_notepad();
  show_rows(4);
  // Two notes share a row, so eight need exactly the four rows shown.
  EXPECT_EQ(scroll_max(), 0) << "eight notes fill four rows";
  for (const char* name : {"i", "j", "k"}) new_note(name);
  EXPECT_EQ(notepad_note_count(), 11);
  // Eleven notes need six rows; with four shown, two remain to scroll.
  EXPECT_EQ(scroll_max(), 2);
  // The new note was scrolled into view and its tab opened.
  const ui_widget* newest = wgt_find(notepad_main_tab(), notepad_note_button(10));
  ASSERT_TRUE(newest);
  EXPECT_FALSE(newest->flags & WIDGET_DISABLED);
  EXPECT_GE(notepad_note_tab(10), 0);
  // Buttons outside the shown rows are disabled. At position 2 the first two rows, notes 0 to 3,
  // are out of view.
  EXPECT_TRUE(wgt_find(notepad_main_tab(), notepad_note_button(0))->flags & WIDGET_DISABLED) << "scrolled out";
}

TEST_F(NotepadTest, RemovingANoteMovesTheNextIntoItsPlace) {
  put(config_path("notes.xml"), notes_xml(3));
  open_notepad();
  const ui_widget* second = wgt_find(notepad_main_tab(), notepad_note_button(1));
  // The position is copied now because the widget may not outlive the removal of its note.
  const int x = second->x, y = second->y;
  click_widget(notepad_main_tab(), notepad_note_button(1));
  // Clicking a note's button opens its tab, and only then does the note have a tab id.
  const int tab = notepad_note_tab(1);
  ASSERT_GE(tab, 0);
  EXPECT_EQ(wgt_tabset_selected_window(win, notepad_tabset_id()), tab);
  click_widget(tab, 0);  // the first click of the double click
  EXPECT_EQ(notepad_note_count(), 3);
  // The second click removes the note; the first one alone left all three in place.
  click_widget(tab, 0);
  ASSERT_EQ(notepad_note_count(), 2);
  EXPECT_STREQ(notepad_note_name(1), "n2");
  const ui_widget* moved = wgt_find(notepad_main_tab(), notepad_note_button(1));
  // The button of "n2" takes over the place of the removed one, so the rows keep no hole.
  EXPECT_EQ(moved->x, x);
  EXPECT_EQ(moved->y, y);
  EXPECT_EQ(win_get(tab), nullptr) << "its tab closed";
}

}  // namespace

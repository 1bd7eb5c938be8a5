// The quest log window and its quest list and NPC list windows without GL: the command menu's
// greying and actions (also on an entry gone from the shown list while the menu was open),
// finding with wrap-round, the two prompts of adding an entry, deleting until the save, the
// quest list's rows, clicks and menu, and the NPC grid, clicks and letter keys. The windows
// are real window records; drawing runs its layout without a GL context.
#include "windows/questlog_window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/events.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/windows.h"
#include "windows/dialogues.h"
#include "windows/quest_filter_windows.h"
#include "windows/questlog.h"
#include "windows/window_fixture.h"

namespace {

using namespace quest_log;

// Names of the sounds asked for, in order; an empty list shows that an action stayed silent.
std::vector<std::string> sounds;
void record_sound(const char* name) { sounds.emplace_back(name); }
// Drops the quest title requests that new quest ids cause, and reports them as sent; nothing here
// checks them.
long no_send(const uint8_t*, int length) { return length; }

std::string config_file(const std::string& name) { return std::string(server_config_dir()) + name; }

std::string read_all(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
  fclose(f);
  return text;
}

// Each test starts logged in as "Quester" with an empty log, no files, no options and a window
// scale of 1. Clicks, keys and draws are called directly, in the order in which the client's loop
// would cause them, since several actions take effect only at a later draw.
class QuestLogWindow : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    reset_questlog_windows();
    reset_questlog();
    questlog_send = no_send;
    saved_sound = questlog_sound;
    questlog_sound = record_sound;
    sounds.clear();
    npc_name[0] = '\0';
    set_quest_log_option_bits(0);
    // The pixel sizes the tests expect are those of scale 1; the first test changes it.
    managed_window_scale[MW_QUEST] = 1.0f;
    // Both files have to go before load_questlog() below, or an earlier test's lines would come
    // back as entries.
    std::remove(config_file("quest_quester.list").c_str());
    std::remove(config_file("quest_quester.log").c_str());
    set_login_name("Quester");
    load_questlog();
  }
  void TearDown() override {
    reset_questlog_windows();
    reset_questlog();
    questlog_send = send_message_buffer;
    questlog_sound = saved_sound;
    npc_name[0] = '\0';
    WindowFixture::TearDown();
  }
  // The id is set before the line is added because the next line takes it. With the default of -1
  // the line belongs to no quest.
  static void say(const std::string& npc, const std::string& words, int quest = -1) {
    if (quest >= 0) set_next_quest_entry_id(quest);
    snprintf(npc_name, sizeof(npc_name), "%s", npc.c_str());
    const std::string text = "\x85" + words;
    add_questlog_line(text.c_str(), static_cast<int>(text.size()));
  }
  // Three entries: the elder's two quests and the smith's chatter.
  static void three_entries() {
    // Entry 0 belongs to quest 12, entry 1 to none and entry 2 to quest 13. The tests below count
    // on these indices.
    say("Elder", "the wolf drinks at the well", 12);
    say("Smith", "iron is dear this year");
    say("Elder", "my bucket fell in", 13);
  }
  void (*saved_sound)(const char*) = nullptr;
  // Looks the window up by its id at each call, so no pointer is kept across calls that open or
  // change windows.
  static ui_window* log() { return win_get(log_window().window_id); }
  static void draw_log() { draw_log_window(log()); }
  // The menu opened over the entry at shown index i of the last draw.
  static void open_menu_on(size_t i) {
    // Drawing fills hits, the top and bottom of each entry on the screen; without a fresh draw the
    // menu would be placed by an outdated layout. at() makes an entry that is not shown fail the
    // test.
    draw_log();
    const Hit& hit = log_window().hits.at(i);
    pick_menu_entry((hit.top + hit.bottom) / 2);
  }
  // Collects in menu order, so the lists it is compared with have to be in that order too.
  static std::vector<int> greyed_lines() {
    std::vector<int> lines;
    for (int line = 0; line < LOG_MENU_LINES; ++line)
      if (ctxmenu_line_greyed(log_window().menu_id, line)) lines.push_back(line);
    return lines;
  }
};

TEST_F(QuestLogWindow, OpensAsManagedWindowSevenWithTheQuestListAndWrapsToItsWidth) {
  three_entries();
  register_questlog_window();
  mwin_open(MW_QUEST);
  ASSERT_NE(log(), nullptr);
  EXPECT_EQ(mwin_get_id(MW_QUEST), log_window().window_id);
  EXPECT_STREQ(log()->name, "Quest log");
  EXPECT_TRUE(quest_list_window_shown()) << "the quest list opens with the log";
  EXPECT_EQ(log_window().top, 2) << "the newest entry is at the top";
  EXPECT_EQ(wgt_scrollbar_get_pos(log_window().window_id, LOG_SCROLLBAR_ID), 2);
  EXPECT_EQ(entries().wrap_width, static_cast<int>(560 * log()->scale));
  EXPECT_FLOAT_EQ(entries().wrap_zoom, log()->small_zoom);

  managed_window_scale[MW_QUEST] = 1.5f;
  // Changing the scale value alone does nothing to open windows; this call applies it.
  win_scale_factor_changed(&managed_window_scale[MW_QUEST]);
  EXPECT_EQ(entries().wrap_width, static_cast<int>(560 * 1.5f)) << "a new scale rewraps every entry";
  // The text is 560 * 1.5 = 840 wide, with a margin on both sides and the scroll bar. The margin
  // is 5 * 1.5 = 7.5, rounded to 8.
  EXPECT_EQ(log()->width, 840 + 2 * log_window().m5 + log()->box_size);
  EXPECT_EQ(log_window().m5, 8);
  EXPECT_EQ(win_get(list_window().window_id)->scale, log()->scale) << "the child shares the log's scale";

  // Both windows are hidden, so that the next opening has to decide about the quest list again.
  win_hide(log_window().window_id);
  win_hide(list_window().window_id);
  options().no_auto_open = 1;
  display_questlog();
  EXPECT_TRUE(win_is_shown(log_window().window_id));
  EXPECT_FALSE(quest_list_window_shown()) << "\"no_auto_open\" keeps the quest list closed";
}

TEST_F(QuestLogWindow, AnEmptyLogGreysEveryLineButAddEntry) {
  display_questlog();
  draw_log();
  EXPECT_TRUE(log_window().hits.empty());
  // Opens the menu where no entry lies, since the log is empty.
  pick_menu_entry(20);
  std::vector<int> all_but_add;
  for (int line : {SHOW_ALL, OPEN_QUEST_LIST, OPEN_NPC_LIST, SELECT_NO_NPCS, SHOW_JUST_NPC, SHOW_JUST_QUEST, COPY_ENTRY,
                   COPY_ALL, FIND_TEXT, SELECT_ENTRY, UNSELECT_ENTRY, SELECT_ALL, UNSELECT_ALL, SHOW_SELECTED,
                   DELETE_ENTRY, UNDELETE_ENTRY, DELETE_DUPLICATES, SAVE_CHANGES})
    all_but_add.push_back(line);
  EXPECT_EQ(greyed_lines(), all_but_add);
  // Greying is not only for show: the action itself refuses such a line and returns false.
  for (int line : all_but_add) EXPECT_FALSE(log_menu_action(line)) << line;
  EXPECT_TRUE(log_menu_action(ADD_ENTRY));
}

TEST_F(QuestLogWindow, TheMenuGreysByWhatIsUnderItAndSelected) {
  // setup changes the three entries after the log is open, on_entry puts the menu over the first
  // entry or below the last, and greyed is what the menu must then refuse.
  struct grey_case {
    const char* what;
    std::function<void()> setup;
    bool on_entry;
    std::vector<int> greyed;
  };
  // The quest list line is grey throughout because that window is already open. Saving is grey
  // until something is modified, as spoken lines were already appended to the file. The lines
  // about one entry need an entry under the mouse, and selecting, deleting and their opposites
  // depend on the state it is in.
  const std::vector<grey_case> cases = {
      {"an entry with a quest, nothing selected", [] {}, true,
       {OPEN_QUEST_LIST, UNSELECT_ENTRY, UNSELECT_ALL, SHOW_SELECTED, UNDELETE_ENTRY, SAVE_CHANGES}},
      {"below every entry", [] {}, false,
       {OPEN_QUEST_LIST, SHOW_JUST_NPC, SHOW_JUST_QUEST, COPY_ENTRY, SELECT_ENTRY, UNSELECT_ENTRY, UNSELECT_ALL,
        SHOW_SELECTED, DELETE_ENTRY, UNDELETE_ENTRY, SAVE_CHANGES}},
      {"a deleted entry, selected",
       [] {
         entries().entries[0].deleted = true;
         entries().modified = true;
         filter().selected_entries = {0};
       },
       true, {OPEN_QUEST_LIST, COPY_ENTRY, SELECT_ENTRY, DELETE_ENTRY}},
  };
  for (const grey_case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_questlog_windows();
    reset_questlog();
    // Without this, loading would bring back the three lines the case before appended, and the
    // indices would be off.
    std::remove(config_file("quest_quester.log").c_str());
    load_questlog();
    three_entries();
    display_questlog();
    c.setup();
    // Opening puts the newest entry at the top; from 0 on, the first hit is entry 0, the one that
    // setup changes.
    set_top(0);
    draw_log();
    if (c.on_entry) {
      open_menu_on(0);
    } else {
      const Hit& last = log_window().hits.back();
      pick_menu_entry(last.bottom + 50);
    }
    EXPECT_EQ(greyed_lines(), c.greyed);
  }
}

TEST_F(QuestLogWindow, AMenuActionOnAnEntryGoneFromTheShownListDoesNothing) {
  three_entries();
  display_questlog();
  set_top(0);
  // The menu now stands for entry 0, of quest 12.
  open_menu_on(0);
  // While the menu is open a new line of another quest refilters the quest view.
  filter().mode = Filter::ONE_QUEST;
  filter().selected_quest = 12;
  filter().refilter(0);
  // A new line moves the one-quest view to its own quest, so only the guard's entry 3 is left. The
  // action must not fall on it just because it now stands where entry 0 stood.
  say("Guard", "halt", 14);
  EXPECT_FALSE(log_menu_action(DELETE_ENTRY));
  for (const Quest_Entry& e : entries().entries) EXPECT_FALSE(e.deleted);
  EXPECT_FALSE(log_menu_action(SHOW_JUST_NPC));
  EXPECT_EQ(filter().mode, Filter::ONE_QUEST);
}

TEST_F(QuestLogWindow, SetTopKeepsInsideTheShownList) {
  display_questlog();
  // set_top() takes any number and brings it into range: 0 for an empty list, otherwise at most
  // the last position, which is 2 for three entries.
  set_top(5);
  EXPECT_EQ(log_window().top, 0) << "an empty list stays at 0";
  set_top(-3);
  EXPECT_EQ(log_window().top, 0);
  three_entries();
  set_top(7);
  EXPECT_EQ(log_window().top, 2);
  // The scroll bar is moved along, so the two cannot disagree.
  EXPECT_EQ(wgt_scrollbar_get_pos(log_window().window_id, LOG_SCROLLBAR_ID), 2);
  log_window_click(log(), 10, 10, CLICK_FLAG_WHEEL_UP);
  EXPECT_EQ(log_window().top, 1) << "the wheel scrolls one entry";
}

TEST_F(QuestLogWindow, UnselectAllWhileShowingOnlySelectedShowsAllFirst) {
  three_entries();
  display_questlog();
  set_top(0);
  open_menu_on(1);
  ASSERT_TRUE(log_menu_action(SELECT_ENTRY));
  ASSERT_TRUE(log_menu_action(SHOW_SELECTED));
  EXPECT_EQ(filter().shown, (std::vector<size_t>{1}));
  // With nothing selected, a view of only selected entries would be empty, so the mode goes back
  // to ALL along with the selection.
  ASSERT_TRUE(log_menu_action(UNSELECT_ALL));
  EXPECT_EQ(filter().mode, Filter::ALL);
  EXPECT_EQ(filter().shown.size(), 3u);
  EXPECT_TRUE(filter().selected_entries.empty());
}

TEST_F(QuestLogWindow, FindWrapsPastTheEndAndASecondSearchMovesOn) {
  say("Elder", "a wolf");
  say("Smith", "a hammer");
  say("Elder", "another wolf");
  say("Smith", "tongs");
  display_questlog();
  set_top(2);
  // The search starts at the entry after the top one and ignores case. From top 2 it tries 3,
  // wraps and finds 0; the next search starts at 1 and finds 2, and the third wraps to 0 again.
  EXPECT_EQ(find_text("WOLF"), 0u) << "past the end, then from the first";
  EXPECT_EQ(log_window().top, 0);
  EXPECT_EQ(find_text("wolf"), 2u) << "the same text again finds the next";
  EXPECT_EQ(find_text("wolf"), 0u);
  EXPECT_TRUE(sounds.empty());
  // No match returns 4, the number of entries, which is no valid position. Only this case makes a
  // sound; wrapping does not.
  EXPECT_EQ(find_text("dragon"), 4u);
  EXPECT_EQ(log_window().top, 0) << "no match keeps the top";
  EXPECT_EQ(sounds, (std::vector<std::string>{"alert1"}));
}

TEST_F(QuestLogWindow, SlashOpensOneFindPromptKeptOpen) {
  three_entries();
  display_questlog();
  // A result of 1 means that the key was used; 0 further down leaves the key to others.
  EXPECT_EQ(log_window_key(log(), 0, 0, SDLK_SLASH, '/', 0), 1);
  EXPECT_EQ(log_window().prompt_state, FIND_PROMPT);
  const int popup = log_window().popup.popup_window;
  ASSERT_TRUE(win_is_shown(popup));
  EXPECT_FALSE(open_find_prompt()) << "a second '/' changes nothing";
  EXPECT_EQ(log_window().popup.popup_window, popup);
  EXPECT_EQ(log_window().popup.max_length, FIND_MAX_CHARS);
  EXPECT_TRUE(log_window().popup.keep_open);
  draw_log();
  pick_menu_entry(log_window().hits.front().top + 1);
  // Finding and adding share one popup, so while it is open both lines are grey.
  EXPECT_TRUE(ctxmenu_line_greyed(log_window().menu_id, FIND_TEXT));
  EXPECT_TRUE(ctxmenu_line_greyed(log_window().menu_id, ADD_ENTRY));
  EXPECT_EQ(log_window_key(log(), 0, 0, SDLK_a, 'a', 0), 0) << "other keys are not the window's";
  // Closing the prompt has to reset its state, or finding and adding would stay grey.
  log_window().popup.cancel_callback(nullptr);
  EXPECT_EQ(log_window().prompt_state, NO_PROMPT);
}

TEST_F(QuestLogWindow, AnEntryIsAddedInTwoPromptsBeforeTheEntryUnderTheMenu) {
  three_entries();
  display_questlog();
  set_top(0);
  // Entries 1 and 2 are selected and the new one goes in at 1, so the selection has to become 2
  // and 3 to mean the same entries.
  filter().selected_entries = {1, 2};
  open_menu_on(1);
  ASSERT_TRUE(log_menu_action(ADD_ENTRY));
  EXPECT_EQ(log_window().prompt_state, ADD_ENTRY_PROMPT);
  EXPECT_EQ(log_window().popup.max_length, NPC_NAME_MAX_CHARS);
  // Entering the name does not open the second prompt by itself; that waits for the next draw.
  npc_name_entered("Me");
  draw_log();
  EXPECT_EQ(log_window().popup.max_length, ENTRY_TEXT_MAX_CHARS) << "the next draw asks for the text";
  EXPECT_EQ(log_window().popup.rows, ENTRY_TEXT_ROWS);
  EXPECT_TRUE(log_window().popup.accept_any);
  // The line feed typed into the text box becomes a blank, as the entry is one line in the log
  // file.
  entry_text_entered("the well is\nclear now");
  ASSERT_EQ(entries().entries.size(), 4u);
  const Quest_Entry& e = entries().entries[1];
  EXPECT_EQ(e.npc, "Me");
  // Byte 138, the name, ": " and a colour code make 1 + 2 + 2 + 1 = 6 bytes, the same form as an
  // NPC's line, so the entry can be read back.
  EXPECT_EQ(e.lines.front().substr(0, 6), "\x8aMe: \x85");
  EXPECT_EQ(Entries::plain_text(e), "Me: the well is clear now\n");
  EXPECT_TRUE(entries().modified);
  EXPECT_EQ(filter().selected_entries, (std::set<size_t>{2, 3})) << "the selection follows its entries";
  EXPECT_EQ(log_window().prompt_state, NO_PROMPT);
  EXPECT_EQ(read_all(config_file("quest_quester.log")).find("well is"), std::string::npos)
      << "in memory only until the log is written";
}

TEST_F(QuestLogWindow, ADeletedEntryShowsDeletedUntilSaveDropsIt) {
  three_entries();
  display_questlog();
  set_top(0);
  open_menu_on(1);
  ASSERT_TRUE(log_menu_action(DELETE_ENTRY));
  EXPECT_EQ(entries().entries[1].prefix, "(Deleted)");
  EXPECT_EQ(filter().shown.size(), 3u) << "kept in the list";
  draw_log();
  EXPECT_EQ(log_window().hits.size(), 3u);
  // Deleting only marks the entry; the smith's line, appended when he spoke, stays in the file
  // until the save.
  EXPECT_NE(read_all(config_file("quest_quester.log")).find("iron"), std::string::npos);
  // The menu is opened again because its greying is worked out on opening, and the deletion has
  // changed it.
  open_menu_on(1);
  EXPECT_FALSE(ctxmenu_line_greyed(log_window().menu_id, SAVE_CHANGES));
  ASSERT_TRUE(log_menu_action(SAVE_CHANGES));
  const std::string file = read_all(config_file("quest_quester.log"));
  EXPECT_EQ(file.find("iron"), std::string::npos);
  EXPECT_NE(file.find("bucket"), std::string::npos);
  EXPECT_FALSE(entries().modified);
}

TEST_F(QuestLogWindow, ShowJustThisQuestOrNpcFiltersAndOpensTheirLists) {
  three_entries();
  display_questlog();
  set_top(0);
  open_menu_on(0);
  ASSERT_TRUE(log_menu_action(SHOW_JUST_QUEST));
  EXPECT_EQ(filter().mode, Filter::ONE_QUEST);
  EXPECT_EQ(filter().shown, (std::vector<size_t>{0}));
  set_top(0);
  open_menu_on(0);
  ASSERT_TRUE(log_menu_action(SHOW_JUST_NPC));
  EXPECT_EQ(filter().mode, Filter::SELECTED_NPCS);
  // The NPC filter replaces the quest filter instead of narrowing it: the elder's entry of quest
  // 13 is back beside that of quest 12.
  EXPECT_EQ(filter().shown, (std::vector<size_t>{0, 2}));
  EXPECT_FALSE(filter().npcs["Smith"]);
  EXPECT_TRUE(npc_list_window_shown());
}

// ---- the quest list window ----

TEST_F(QuestLogWindow, HideCompletedShrinksTheListAndKeepsShowAll) {
  three_entries();
  quest_list().set_completed(12, true);
  display_questlog();
  EXPECT_EQ(visible_quests().size(), 3u);
  // The option is set before the action, which applies it as it stands and does not toggle it. The
  // rows go from three to two: quest 12 is completed, and "Show all quests" stays.
  options().hide_completed = 1;
  ASSERT_TRUE(quest_list_menu_action(HIDE_COMPLETED));
  ASSERT_EQ(visible_quests().size(), 2u);
  EXPECT_EQ(visible_quests()[0]->id, ALL_QUESTS);
  EXPECT_EQ(visible_quests()[1]->id, 13);
  EXPECT_EQ(quest_list().shown_count, 2);
}

TEST_F(QuestLogWindow, ClickingARowActsAtTheNextDraw) {
  three_entries();
  display_questlog();
  ui_window* list = win_get(list_window().window_id);
  ASSERT_NE(list, nullptr);
  const int rh = list_window().row_height;
  // With a row height of 0 both clicks below would land on the same spot.
  ASSERT_GT(rh, 0);
  // Row 1 is quest 12.
  quest_list_click(list, 10, rh + rh / 2, CLICK_FLAG_LEFT);
  EXPECT_EQ(filter().mode, Filter::ALL) << "nothing before the draw";
  // The click only notes the row; the draw changes the filter.
  draw_quest_list(list);
  EXPECT_EQ(filter().mode, Filter::ONE_QUEST);
  EXPECT_EQ(filter().selected_quest, 12);
  EXPECT_EQ(filter().shown, (std::vector<size_t>{0}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"Button Click"}));

  filter().npcs["Smith"] = false;
  quest_list_click(list, 10, rh / 2, CLICK_FLAG_LEFT);
  draw_quest_list(list);
  EXPECT_EQ(filter().shown.size(), 3u) << "\"Show all quests\" shows every entry";
  EXPECT_TRUE(filter().npcs["Smith"]) << "and selects every NPC";
  // The mode stays ONE_QUEST with ALL_QUESTS as the quest, so a test for the mode alone does not
  // tell whether the log is filtered.
  EXPECT_EQ(filter().mode, Filter::ONE_QUEST);
  EXPECT_EQ(filter().selected_quest, ALL_QUESTS);
}

TEST_F(QuestLogWindow, AddingSelectedEntriesToShowAllLeavesThemWithoutQuest) {
  three_entries();
  display_questlog();
  filter().selected_entries = {0, 1};
  // Set by hand in place of a mouse move; the menu takes the row it acts on from here.
  list_window().quest_under_mouse = ALL_QUESTS;
  quest_list_menu_opens();
  EXPECT_TRUE(ctxmenu_line_greyed(list_window().menu_id, QUEST_COMPLETED));
  EXPECT_FALSE(ctxmenu_line_greyed(list_window().menu_id, ADD_SELECTED_TO_QUEST));
  EXPECT_FALSE(quest_list_menu_action(QUEST_COMPLETED));
  ASSERT_TRUE(quest_list_menu_action(ADD_SELECTED_TO_QUEST));
  // As an entry's quest, ALL_QUESTS means none, so entry 0 loses its quest 12 and entry 1 stays
  // without one.
  EXPECT_EQ(entries().entries[0].quest_id, ALL_QUESTS);
  EXPECT_EQ(entries().entries[1].quest_id, ALL_QUESTS);
  EXPECT_EQ(entries().entries[2].quest_id, 13);
  EXPECT_TRUE(entries().modified);

  list_window().quest_under_mouse = 13;
  quest_list_menu_opens();
  // The mark is taken from the quest under the mouse when the menu opens, and 13 is not completed
  // yet.
  EXPECT_EQ(list_window().completed_mark, 0);
  ASSERT_TRUE(quest_list_menu_action(QUEST_COMPLETED));
  EXPECT_TRUE(quest_list().quests[13].completed);
}

TEST_F(QuestLogWindow, TheQuestListSitsBelowOrLeftOfTheLog) {
  three_entries();
  display_questlog();
  const ui_window* l = win_get(list_window().window_id);
  EXPECT_GT(l->screen_y, log()->screen_y + log()->height);
  EXPECT_EQ(l->height, 5 * list_window().row_height);
  options().list_left_of_entries = 1;
  // Moves the log away from the left edge to make room for the list beside it.
  win_move(log_window().window_id, -1, 0, 500, 100);
  place_filter_windows();
  EXPECT_EQ(l->screen_y, log()->screen_y);
  EXPECT_EQ(l->screen_x + l->width + log_window().m10, log()->screen_x);
  // The height is cut to whole rows, so no row shows in part.
  EXPECT_EQ(l->height % list_window().row_height, 0);
}

// ---- the NPC list window ----

TEST(QuestNpcGrid, NeverFewerThanTenRowsWhileTheNpcsFit) {
  struct grid_case {
    size_t npcs;
    int fitting_columns;
    int columns;
    int rows;
  };
  // Columns are added for each ten NPCs begun, up to what fits and at least one; rows are then the
  // NPCs divided by the columns, rounded up and never below 10. So 25 NPCs with room for three get
  // 3 columns and 9 rows raised to 10, and 40 with room for two get 2 columns of 20.
  const grid_case cases[] = {
      {3, 2, 1, 10}, {25, 1, 1, 25}, {25, 3, 3, 10}, {0, 1, 1, 10}, {10, 1, 1, 10}, {11, 4, 2, 10}, {40, 2, 2, 20},
  };
  constexpr float COLUMN = 57.0f;
  for (const grid_case& c : cases) {
    // The 5 extra pixels are less than a column, so the width holds exactly the wanted number of
    // columns.
    const Grid g = npc_grid(c.npcs, static_cast<int>(c.fitting_columns * COLUMN) + 5, COLUMN);
    EXPECT_EQ(g.columns, c.columns) << c.npcs << " NPCs";
    EXPECT_EQ(g.rows, c.rows) << c.npcs << " NPCs";
  }
}

TEST_F(QuestLogWindow, NpcClicksSwitchToNpcModeAndLettersScroll) {
  // 25 names with the initials A to Y in order, so a name's row follows from its letter and Z has
  // no NPC.
  for (const char* npc : {"Arno", "Bea", "Cid", "Dora", "Elder", "Fenn", "Gus", "Hal", "Ida", "Jon", "Kai", "Lia",
                          "Mo", "Ned", "Ola", "Pia", "Quin", "Rolf", "Sven", "Tom", "Uma", "Vic", "Wes", "Xan", "Yve"})
    say(npc, "hello", 12);
  display_questlog();
  filter().mode = Filter::ONE_QUEST;
  filter().selected_quest = 12;
  ASSERT_TRUE(log_menu_action(OPEN_NPC_LIST));
  ui_window* win = win_get(npc_window().window_id);
  ASSERT_NE(win, nullptr);
  draw_npc_list(win);
  EXPECT_EQ(npc_window().columns, 1);
  EXPECT_EQ(npc_window().rows, 25);
  const Npc_Window& n = npc_window();
  const int x = n.m5 + 2, row = static_cast<int>(n.row_height);

  // The middle of the second row, which is Bea. The click unticks her and leaves the quest view
  // for the NPC view, where 24 of the 25 entries remain.
  EXPECT_EQ(npc_list_click(win, x, row + row / 2, CLICK_FLAG_LEFT), 1);
  EXPECT_FALSE(filter().npcs["Bea"]);
  EXPECT_EQ(filter().mode, Filter::SELECTED_NPCS);
  EXPECT_EQ(filter().selected_quest, ALL_QUESTS);
  EXPECT_EQ(filter().shown.size(), 24u);
  EXPECT_EQ(sounds, (std::vector<std::string>{"Button Click"}));
  EXPECT_EQ(npc_list_click(win, x, 30 * row, CLICK_FLAG_LEFT), 0) << "no NPC in that cell";

  // W goes to Wes in row 22, far enough down to need scrolling; the capital counts like the small
  // letter.
  EXPECT_EQ(npc_list_key(win, 0, 0, SDLK_w, 'W', 0), 1);
  const int scrolled = win_get_scroll_pos(win->id);
  EXPECT_GT(scrolled, 0);
  EXPECT_EQ(npc_list_key(win, 0, 0, SDLK_z, 'z', 0), 1);
  EXPECT_EQ(win_get_scroll_pos(win->id), scrolled) << "a letter without NPC keeps the scroll";
  // With Ctrl held the letter is not taken, so key combinations still reach others.
  EXPECT_EQ(npc_list_key(win, 0, 0, SDLK_a, 'a', KMOD_LCTRL), 0);

  npc_list_hover(win, x, row / 2);
  EXPECT_EQ(npc_window().hover_cell, 0);
  say("Zed", "late", 12);
  draw_npc_list(win);
  EXPECT_EQ(npc_window().rows, 26) << "a new NPC re-sizes the open list";
  // After the list is laid out anew a cell may hold another NPC, so the old hover must not be
  // kept.
  EXPECT_EQ(npc_window().hover_cell, -1);
}

}  // namespace

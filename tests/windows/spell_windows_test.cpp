// The magic window's variants without a GL context: which variant the first opening shows
// (the sigil window without spells.xml, the spell list or mini window by "start_mini" with
// it), the switch boxes under the close box, one row rule for group grids (seven spells a
// row) in the spell list's and the mini window's hit tests, sigils beyond the first 36 on rows
// of their own, and the clicks that compose, clear and cast.
#include "windows/spell_windows.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>

#include "chat/text_buffer.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "hud/quickspells.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/spells.h"

namespace {

// Groups of the given sizes; spell ids count up from 1 across them, sigils 1 and 2 each.
void read_groups(std::initializer_list<int> sizes) {
  std::string spells, groups;
  int id = 1, g = 0;
  for (int n : sizes) {
    for (int j = 0; j < n; ++j, ++id)
      spells += "<spell><name>S" + std::to_string(id) + "</name><desc>d</desc><id>" + std::to_string(id) +
                "</id><icon>26</icon><mana>1</mana><lvl skill=\"mag\">1</lvl><group>" + std::to_string(g) +
                "</group><sigil>1</sigil><sigil>2</sigil><reagent id=\"1\">1</reagent></spell>";
    groups += "<group id=\"" + std::to_string(g) + "\">G" + std::to_string(g) + "</group>";
    ++g;
  }
  const std::string xml = "<Magic version=\"1\"><Spell_list>" + spells + "</Spell_list><Sigil_list>"
                          "<sigil id=\"1\" name=\"One\">1</sigil><sigil id=\"2\" name=\"Two\">2</sigil>"
                          "</Sigil_list><Groups>" + groups + "</Groups></Magic>";
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "spells.xml", nullptr, XML_PARSE_NONET);
  ASSERT_EQ(read_spells_document(doc, "./spells.xml"), 1);
  xmlFreeDoc(doc);
}

class SpellWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    init_text_buffer();
    log_chat = 0;
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    window_width = 800;
    window_height = 600;
    reset_magic_windows();
    reset_spells_state();
    clear_quickspells();
    spell_window_start_mini = 0;
  }
  void TearDown() override {
    reset_magic_windows();
    win_free_all();
    ctxmenu_free_all();
    mwin_set_id(MW_SPELL, -1);
    mwin_set_default_pos(MW_SPELL, 1);
    reset_spells_state();
    clear_quickspells();
    spell_window_start_mini = 0;
    cleanup_text_buffers();
  }
  static ui_window* shown() { return win_get(magic_window_id(shown_magic_variant())); }
  static int click(int x, int y, int flags = CLICK_FLAG_LEFT) {
    ui_window* win = shown();
    return win_click(win->id, win->screen_x + x, win->screen_y + y, flags);
  }
};

TEST_F(SpellWindowsTest, FirstOpeningShowsTheVariantTheFileAndStartMiniChoose) {
  struct opening_case {
    const char* name;
    bool file;
    int start_mini;
    int variant;
  } cases[] = {{"no spells.xml", false, 1, MAGIC_SIGIL_WINDOW},
               {"the spell list", true, 0, MAGIC_SPELL_LIST_WINDOW},
               {"the mini window", true, 1, MAGIC_MINI_WINDOW}};
  for (const opening_case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_magic_windows();
    win_free_all();
    reset_spells_state();
    if (c.file) read_groups({3, 1});
    spell_window_start_mini = c.start_mini;
    open_magic_window();
    EXPECT_EQ(shown_magic_variant(), c.variant);
    EXPECT_EQ(mwin_get_id(MW_SPELL), magic_window_id(c.variant));
    for (int v = 0; v < 3; ++v) EXPECT_EQ(win_is_shown(magic_window_id(v)), v == c.variant) << v;
    EXPECT_EQ(spell_window_start_mini, c.start_mini) << "the first opening keeps the choice";
  }
}

TEST_F(SpellWindowsTest, SwitchBoxesChangeTheVariant) {
  read_groups({3, 1});
  mwin_set_default_pos(MW_SPELL, 0);  // else each variant is centred by its own size
  open_magic_window();
  ui_window* list = shown();
  win_move(list->id, list->parent, list->position_kind, 120, 140);
  const int box = list->box_size;
  // The second box: the spell list and the mini window change places.
  EXPECT_EQ(click(list->width - box / 2, 2 * box + box / 2), 1);
  EXPECT_EQ(shown_magic_variant(), MAGIC_MINI_WINDOW);
  EXPECT_EQ(spell_window_start_mini, 1);
  EXPECT_EQ(shown()->x, list->x);
  EXPECT_EQ(shown()->y, list->y);
  // The first box: the sigil window, and back to the last list variant.
  ui_window* mini = shown();
  EXPECT_EQ(click(mini->width - box / 2, box + box / 2), 1);
  EXPECT_EQ(shown_magic_variant(), MAGIC_SIGIL_WINDOW);
  ui_window* sigils = shown();
  click(sigils->width - box / 2, 2 * box + box / 2);
  EXPECT_EQ(shown_magic_variant(), MAGIC_SIGIL_WINDOW) << "the sigil window has one box";
  EXPECT_EQ(click(sigils->width - box / 2, box + box / 2), 1);
  EXPECT_EQ(shown_magic_variant(), MAGIC_MINI_WINDOW);
}

TEST_F(SpellWindowsTest, GroupGridsHaveOneRowPerSevenSpells) {
  EXPECT_EQ(spell_group_rows(0), 0);
  EXPECT_EQ(spell_group_rows(1), 1);
  EXPECT_EQ(spell_group_rows(7), 1);
  EXPECT_EQ(spell_group_rows(8), 2);
  EXPECT_EQ(spell_group_rows(15), 3);
  EXPECT_EQ(spell_group_rows(22), 4);
  // Group 0 holds 15 spells (indices 0-14), group 1 seven (15-21), group 2 one (22).
  read_groups({15, 7, 1});
  open_magic_window();
  ui_window* list = shown();
  const int c = static_cast<int>(33 * list->scale + 0.5f);
  const spell_group& big = groups_list[0];
  EXPECT_EQ(spell_list_spell_at(big.x + c / 2, big.y + c / 2), 0);
  EXPECT_EQ(spell_list_spell_at(big.x + c + c / 2, big.y + 2 * c + c / 2), -1) << "one spell on the third row";
  EXPECT_EQ(spell_list_spell_at(big.x + c / 2, big.y + 2 * c + c / 2), 14) << "the 15th spell on the third row";
  EXPECT_EQ(spell_list_spell_at(big.x + c / 2, big.y + 3 * c + c / 2), -1);
  const spell_group& seven = groups_list[1];
  EXPECT_EQ(spell_list_spell_at(seven.x + 6 * c + c / 2, seven.y + c / 2), 21);
  EXPECT_EQ(spell_list_spell_at(seven.x + c / 2, seven.y + c + c / 2), -1) << "no empty row after seven";
  // The mini window: each group from a new row, the same rule.
  switch_magic_window(MAGIC_MINI_WINDOW);
  const int b = static_cast<int>(5 * shown()->scale + 0.5f);
  EXPECT_EQ(mini_window_spell_at(b + c / 2, b + 2 * c + c / 2), 14);
  EXPECT_EQ(mini_window_spell_at(b + c / 2, b + 3 * c + c / 2), 15) << "group 1 right under group 0's three rows";
  EXPECT_EQ(mini_window_spell_at(b + c / 2, b + 4 * c + c / 2), 22);
  EXPECT_EQ(mini_window_spell_at(b + c + c / 2, b + 4 * c + c / 2), -1);
}

uint32_t clock_ms = 0;

TEST_F(SpellWindowsTest, ASecondClickOnTheSameSpellWithin400MsCasts) {
  uint32_t (*saved)() = win_clock;
  win_clock = [] { return clock_ms; };
  for (const bool mini : {false, true}) {
    SCOPED_TRACE(mini ? "mini window" : "spell list");
    reset_magic_windows();
    win_free_all();
    read_groups({3, 1});
    spell_window_start_mini = mini;
    open_magic_window();
    const int c = static_cast<int>(33 * shown()->scale + 0.5f);
    const int b = static_cast<int>((mini ? 5 : 10) * shown()->scale + 0.5f);
    // The second spell of group 0: in the list the group starts a line below its title.
    const int x = (mini ? b : groups_list[0].x) + c + c / 2, y = (mini ? b : groups_list[0].y) + c / 2;
    clock_ms = 10000;
    EXPECT_EQ(click(x, y), 1);
    EXPECT_EQ(selected_spell, 1);
    int length = 0;
    last_spell_message(&length);
    EXPECT_EQ(length, 0) << "one click selects";
    clock_ms += 400;
    click(x, y);
    last_spell_message(&length);
    EXPECT_EQ(length, 0) << "400 ms is too late";
    clock_ms += 399;
    click(x, y);
    const uint8_t* message = last_spell_message(&length);
    ASSERT_EQ(length, 4);
    EXPECT_EQ(message[0], 39);
    EXPECT_EQ(message[2], 1);
    EXPECT_EQ(message[3], 2);
    EXPECT_EQ(quickspell_slot0()->spell_id, 2) << "the selected spell's id in slot 0";
    reset_spells_state();
  }
  win_clock = saved;
}

TEST_F(SpellWindowsTest, SigilsBeyondTheFirst36GetRowsOfTheirOwn) {
  open_magic_window();  // the built-in sigils 0-25
  ui_window* win = shown();
  const int c = static_cast<int>(33 * win->scale + 0.5f);
  EXPECT_EQ(sigil_grid_rows(), 3);
  const int three_rows_height = win->height;
  set_known_sigils(1u << 5, 1u << (40 - 32) | 1u << (63 - 32));
  EXPECT_EQ(sigil_grid_rows(), 6);
  win_call_plain(win, WHK_DRAW, 0);  // the layout follows on the next frame (nothing is drawn without GL)
  EXPECT_EQ(win->height, three_rows_height + 3 * c);
  EXPECT_EQ(sigil_grid_sigil_at(4 * c + c / 2, 3 * c + c / 2), 40);
  EXPECT_EQ(sigil_grid_sigil_at(3 * c + c / 2, 5 * c + c / 2), 63);
  EXPECT_EQ(sigil_grid_sigil_at(c / 2, c / 2), -1) << "sigil 0 is not owned now";
  // Clicks on owned sigils fill the slots once each; a click on a slot empties it; Clear
  // empties them all.
  EXPECT_EQ(click(4 * c + c / 2, 3 * c + c / 2), 1);
  EXPECT_EQ(click(5 * c + c / 2, c / 2), 1);
  EXPECT_EQ(click(4 * c + c / 2, 3 * c + c / 2), 1);
  EXPECT_EQ(spell_in_progress[0], 40);
  EXPECT_EQ(spell_in_progress[1], 5);
  EXPECT_EQ(spell_in_progress[2], -1);
  const int b = static_cast<int>(5 * win->scale + 0.5f);
  EXPECT_EQ(click(b + c / 2, win->height - b - c - 1 + c / 2), 1);
  EXPECT_EQ(spell_in_progress[0], -1);
  EXPECT_EQ(spell_in_progress[1], 5);
}

}  // namespace

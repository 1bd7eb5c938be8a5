// The manufacture window without a GL context, against the demo world: clicks and wheel turns
// on the ingredients and the line with their steps of 1 and 10, the requests they send read at
// the server (examinations, MAKE_ITEMS of ">" and ">>"), the plus that stores the line, the
// arrow and the empty slots that show the list and change the recipe, the list's clicks (a
// second one within 400 ms loads), its key search with the text's 5000 ms life, its height
// snapping and its menu's greyed lines; and where the layout puts things.
#include "items/manufacture_window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/options.h"
#include "core/events.h"
#include "hud/action_modes.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "items/inventory_demo_fixture.h"
#include "items/manufacture.h"
#include "login/login.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/windows.h"

namespace {

using inventory_test::InventoryDemo;
using bytes = std::vector<uint8_t>;
using namespace demo_items;

// The window's clock, moved by the tests.
uint32_t now_ms = 100000;
// The time is not set back between tests and only ever moves forward, so tests must add to now_ms
// and not count on its starting value.
uint32_t test_clock() { return now_ms; }

// Ingredients in slot order after "#demo manufacture": the herbs (slot 3), the flasks (slot 6).
constexpr int HERB_INGREDIENT = 0, FLASK_INGREDIENT = 1;
// Inventory slots are what the requests carry; the ingredient indexes above are places in the
// packed list. Mixing them up would click on one item and expect another.
constexpr int HERB_SLOT = 3, FLASK_SLOT = 6;

// Opens the manufacture window over a logged-in demo session and sends it clicks, wheel turns and
// keys through the window system's own entry points. Results are read from the line, the
// ingredient list and the recipe table, requests at the world. The world's answers take effect
// once receive_items() has waited for them.
class ManufactureWindow : public InventoryDemo {
 protected:
  void SetUp() override {
    InventoryDemo::SetUp();
    empty_window_table();
    reset_options_for_tests();
    register_all_options();
    inventory_test::fix_binary_user_files();
    cleanup_manufacture();
    reset_manufacture_window();
    manufacture_disable_keypress = 0;
    assign_action_mode(ACTION_WALK);
    // Saved before it is replaced, so that TearDown can give the window system its own clock back.
    kept_clock = win_clock;
    win_clock = test_clock;
    // The recipe files carry the login name, so it has to be set before load_recipes() further
    // down.
    set_login_name("maker");
    remove_files();
    log_in();
    forget_requests();
    // Sent to the world as chat. type() in this class means something else: key presses into the
    // window.
    send(RAW_TEXT, bytes{'#', 'd', 'e', 'm', 'o', ' ', 'm', 'a', 'n', 'u', 'f', 'a', 'c', 't', 'u', 'r', 'e'});
    receive_items(1);
    // Drops the log-in and the command from the record, so expect_requests() sees what the test
    // itself causes.
    forget_requests();
    load_recipes();
    register_manufacture_window();
    // The window has to be registered before it can be opened; the recipe list's window exists
    // from here on too, though it stays hidden.
    mwin_open(MW_MANU);
    ASSERT_GE(manufacture_window_id(), 0);
    ASSERT_GE(recipe_list_window_id(), 0);
  }
  void TearDown() override {
    reset_manufacture_window();
    cleanup_manufacture();
    remove_files();
    win_free_all();
    ctxmenu_free_all();
    win_clock = kept_clock;
    set_login_name("");
    reset_ini_file_for_tests();
    reset_options_for_tests();
    InventoryDemo::TearDown();
  }
  static void remove_files() {
    for (const char* suffix : {".dat", ".names"})
      std::remove((std::string(server_config_dir()) + "recipes_maker" + suffix).c_str());
  }

  // Positions come from the layout in force and not from fixed pixels, so the helpers below still
  // hit their targets if the cell size changes.
  static const manufacture_layout& l() { return current_manufacture_layout(); }
  // Takes a place inside the window and adds the window's corner, as win_click() wants screen
  // positions. For a missing window the assertion leaves this helper, and the test goes on marked
  // as failed.
  static void click_in(int window, int x, int y, int flags) {
    ui_window* win = win_get(window);
    ASSERT_NE(win, nullptr);
    win_click(window, win->screen_x + x, win->screen_y + y, flags);
  }
  static void click_window(int x, int y, int flags) { click_in(manufacture_window_id(), x, y, flags); }
  static void click_ingredient(int index, int flags = CLICK_FLAG_LEFT) {
    // Ingredients stand twelve to a row: index 13 is the second cell of the second row. The click
    // goes to the middle of the cell.
    click_window((index % 12) * l().cell + l().cell / 2, (index / 12) * l().cell + l().cell / 2, flags);
  }
  static void click_line(int slot, int flags = CLICK_FLAG_LEFT) {
    click_window(l().line_left + slot * l().cell + l().cell / 2, l().line_top + l().cell / 2, flags);
  }
  static void hover_window_at(int x, int y) {
    ui_window* win = win_get(manufacture_window_id());
    win_call_plain(win, WHK_DRAW, 0);  // the frame forgets the last hover
    // The hover handler is called directly, so no real pointer is needed. It is stored under a
    // general type and must be cast to its true signature before the call.
    reinterpret_cast<win_hover_handler>(win_get_handler(win, WHK_HOVER))(win, x, y);
  }
  static void click_plus(int flags = CLICK_FLAG_LEFT) {
    // The plus and the arrow share one box beside the line, the plus in the upper half and the
    // arrow in the lower. With cells of 33 pixels the clicks land 8 and 24 pixels below the line's
    // top.
    click_window(l().box_left + l().box_width / 2, l().line_top + l().cell / 4, flags);
  }
  static void click_arrow(int flags = CLICK_FLAG_LEFT) {
    click_window(l().box_left + l().box_width / 2, l().line_top + 3 * l().cell / 4, flags);
  }
  static void click_button(int left, int width) {
    click_window(left + width / 2, l().line_top + l().cell / 2, CLICK_FLAG_LEFT);
  }
  // Rows count from the top of the window, so a row equals the recipe's index only while the list
  // is not scrolled.
  static void click_row(int row, int flags = CLICK_FLAG_LEFT) {
    click_in(recipe_list_window_id(), l().cell, row * l().cell + l().cell / 2, flags);
  }
  // Returns what win_key() does: 0 means the window left the key to others. The pointer is put
  // just inside the window's corner, since win_key() is given a position too.
  static int key(uint32_t code, uint32_t character = 0, uint32_t modifiers = 0) {
    ui_window* win = win_get(manufacture_window_id());
    return win_key(win->id, win->screen_x + 2, win->screen_y + 2, code, character, modifiers);
  }
  static void type(const char* text) {
    // Each character is passed as key code and as character. The two agree for lower-case letters
    // in SDL, so pass no capitals.
    for (const char* p = text; *p; ++p) key(static_cast<uint32_t>(*p), static_cast<uint32_t>(*p));
  }
  static void set_herbs(int quantity) {
    inventory[HERB_SLOT].quantity = quantity;
    // The ingredient list is a copy made from the inventory and would go on showing the old
    // quantity without this.
    rebuild_manufacture_list();
  }
  // A recipe of herbs (and a flask) named as given; null leaves it unnamed.
  static void make_recipe(int index, int herbs, int flasks, const char* name) {
    recipe_entry& r = recipes[index];
    r.items[0] = {static_cast<int16_t>(ITEMS[HERBS].unique_id), ITEMS[HERBS].image_id, herbs};
    r.items[1] = {static_cast<int16_t>(ITEMS[FLASK].unique_id), ITEMS[FLASK].image_id, flasks};
    // The row owns its name, so the old one is released first; free() accepts null. A flask count
    // of 0 leaves the second slot empty.
    free(r.name);
    r.name = name ? strdup(name) : nullptr;
  }
  static int line_quantity(int slot) { return manufacture_line[slot].quantity; }
  static int ingredient_quantity(int index) { return manufacture_ingredients[index].quantity; }

  uint32_t (*kept_clock)() = nullptr;
};

TEST_F(ManufactureWindow, ModifiedClicksMoveTenAtATimeAndStopAtWhatIsCarried) {
  // Shift, control and alt each make the step 10; the fourth click has nothing left to add.
  for (const uint32_t modifier : {KMOD_LALT, KMOD_LCTRL, KMOD_LSHIFT}) {
    SCOPED_TRACE(modifier);
    clear_manufacture_line();
    // Put back for each modifier, so all three start from 25 herbs and an empty line. The third
    // click asks for 10 and gets the 5 that are left.
    set_herbs(25);
    for (const int want : {10, 20, 25, 25}) {
      click_ingredient(HERB_INGREDIENT, CLICK_FLAG_LEFT | static_cast<int>(modifier));
      EXPECT_EQ(line_quantity(0), want);
      // Nothing is made or lost by a click: line and list together stay at 25.
      EXPECT_EQ(ingredient_quantity(HERB_INGREDIENT), 25 - want);
      EXPECT_EQ(current_recipe.items[0].quantity, want) << "the line is the current recipe";
    }
  }
}

TEST_F(ManufactureWindow, IngredientAndLineClicksMoveOneAtATime) {
  struct Step {
    const char* what;
    bool on_line;  // else on the herbs' ingredient cell
    int flags;
    int line, left;  // herbs on the line and left among the ingredients afterwards
  };
  // The steps build on each other, starting from the 12 herbs carried, so their order matters.
  // Wheel down adds to the line and wheel up takes from it, whichever of the two cells the pointer
  // is on.
  const Step steps[] = {
      {"wheel up on an ingredient not on the line does nothing", false, CLICK_FLAG_WHEEL_UP, 0, 12},
      {"a click puts one on the line", false, CLICK_FLAG_LEFT, 1, 11},
      {"wheel down adds one more", false, CLICK_FLAG_WHEEL_DOWN, 2, 10},
      {"wheel up on the ingredient takes one back", false, CLICK_FLAG_WHEEL_UP, 1, 11},
      {"wheel down on the line item takes one from the ingredient", true, CLICK_FLAG_WHEEL_DOWN, 2, 10},
      {"a click on the line item gives one back", true, CLICK_FLAG_LEFT, 1, 11},
      {"wheel up on the line item gives one back", true, CLICK_FLAG_WHEEL_UP, 0, 12},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.on_line)
      click_line(0, s.flags);
    else
      click_ingredient(HERB_INGREDIENT, s.flags);
    EXPECT_EQ(line_quantity(0), s.line);
    EXPECT_EQ(ingredient_quantity(HERB_INGREDIENT), s.left);
  }
  // A second ingredient takes the next empty slot.
  click_ingredient(HERB_INGREDIENT);
  // The herb click just before took slot 0 again, so the flask goes to slot 1.
  click_ingredient(FLASK_INGREDIENT);
  EXPECT_EQ(manufacture_line[1].position, FLASK_SLOT);
  EXPECT_EQ(line_quantity(1), 1);
}

TEST_F(ManufactureWindow, WheelDownOnALineItemWhoseIngredientHasNothingLeftAddsNothing) {
  set_herbs(3);
  // The click asks for ten and moves the three there are, leaving the ingredient at 0 for the
  // wheel turn.
  click_ingredient(HERB_INGREDIENT, CLICK_FLAG_LEFT | KMOD_LALT);
  ASSERT_EQ(line_quantity(0), 3);
  click_line(0, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(line_quantity(0), 3);
  EXPECT_EQ(ingredient_quantity(HERB_INGREDIENT), 0);
}

TEST_F(ManufactureWindow, RightClicksAndLookModeExamineTheItem) {
  click_ingredient(HERB_INGREDIENT);
  forget_requests();
  click_ingredient(FLASK_INGREDIENT, CLICK_FLAG_RIGHT);
  click_line(0, CLICK_FLAG_RIGHT);
  // In look mode a plain left click examines as a right click does, so the two clicks below send
  // requests and leave the quantities alone.
  assign_action_mode(ACTION_LOOK);
  click_ingredient(HERB_INGREDIENT);
  click_line(0);
  expect_requests({{EXAMINE_INVENTORY_SLOT, bytes{FLASK_SLOT}},
                   {EXAMINE_INVENTORY_SLOT, bytes{HERB_SLOT}},
                   {EXAMINE_INVENTORY_SLOT, bytes{HERB_SLOT}},
                   {EXAMINE_INVENTORY_SLOT, bytes{HERB_SLOT}}});
  EXPECT_EQ(line_quantity(0), 1) << "examining moves nothing";
}

TEST_F(ManufactureWindow, TheButtonsMixOnceMixAllAndClear) {
  click_button(l().mix_left, l().mix_width);
  // An empty line must not reach the world; the player gets the text instead.
  expect_requests({});
  EXPECT_EQ(inventory_test::text_shown(), "Nothing to mix, add some items.");

  click_ingredient(HERB_INGREDIENT);
  click_ingredient(HERB_INGREDIENT);
  click_ingredient(FLASK_INGREDIENT);
  click_button(l().mix_all_left, l().mix_all_width);
  // 255 in the last byte asks for as many as possible. A potion takes two herbs and a flask, so
  // the 12 herbs would do for six, but the 2 flasks stop it at two.
  expect_requests({{MAKE_ITEMS, bytes{2, HERB_SLOT, 2, 0, FLASK_SLOT, 1, 0, 255}}});
  receive_items(2);  // the inventory and the text
  EXPECT_EQ(inventory_test::text_shown(), "You successfully created 2 Healing Potion") << "12 herbs, 2 flasks";

  // Mixing used up four herbs, so the count is put back to 12 before the clear button is tried.
  set_herbs(12);
  click_ingredient(HERB_INGREDIENT);
  click_button(l().clear_left, l().clear_width);
  EXPECT_EQ(line_quantity(0), 0);
  EXPECT_EQ(current_recipe.items[0].quantity, 0);
  EXPECT_EQ(ingredient_quantity(HERB_INGREDIENT), 12);
}

TEST_F(ManufactureWindow, ThePlusStoresTheLineAndTheMadePotionNamesIt) {
  // Any row but the first, to show that the plus stores into the selected recipe.
  selected_recipe = 2;
  click_ingredient(HERB_INGREDIENT);
  click_ingredient(HERB_INGREDIENT);
  click_ingredient(FLASK_INGREDIENT);
  // Storing must come before mixing: the product's name goes to a stored recipe with the same
  // ingredients, and until now there is none.
  click_plus();
  EXPECT_EQ(recipes[2].items[0].quantity, 2);
  EXPECT_EQ(recipes[2].items[1].image_id, ITEMS[FLASK].image_id);
  const std::string dat = std::string(server_config_dir()) + "recipes_maker.dat";
  // Ten recipes and the line make eleven records.
  EXPECT_EQ(orvane_test::read_file(dat).size(), 288u * 11) << "stored at once";

  click_button(l().mix_left, l().mix_width);
  expect_requests({{MAKE_ITEMS, bytes{2, HERB_SLOT, 2, 0, FLASK_SLOT, 1, 0, 1}}});
  // The inventory and the text arrive; the text carries the product's name, which the stored
  // recipe then takes.
  receive_items(2);
  ASSERT_NE(recipes[2].name, nullptr);
  EXPECT_STREQ(recipes[2].name, "Healing Potion");
  // 10 herbs and 1 flask are left, enough for the same line again, so it stays filled.
  EXPECT_EQ(line_quantity(0), 2) << "the line follows the new inventory";
}

TEST_F(ManufactureWindow, TheArrowAndEmptySlotsShowTheListAndChangeTheRecipe) {
  EXPECT_EQ(recipe_list_shown(), 0);
  click_arrow();
  EXPECT_EQ(recipe_list_shown(), 1);
  // An empty slot of the line works as the arrow does, here closing the list again.
  click_line(3);
  EXPECT_EQ(recipe_list_shown(), 0);
  // Hidden with its window, the list comes back with it as it was.
  for (const bool shown : {true, false}) {
    // Brings the list to the wanted state first, as the arrow only switches it over.
    if (recipe_list_shown() != (shown ? 1 : 0)) click_arrow();
    win_hide(manufacture_window_id());
    EXPECT_EQ(recipe_list_shown(), 0);
    open_manufacture_window();
    EXPECT_EQ(recipe_list_shown(), shown ? 1 : 0);
  }

  make_recipe(1, 2, 1, "Healing Potion");
  make_recipe(9, 1, 0, nullptr);
  rebuild_manufacture_list();
  selected_recipe = 0;
  click_arrow(CLICK_FLAG_WHEEL_DOWN);
  // A wheel turn on the arrow does more than select: it loads the recipe into the line and closes
  // the list.
  EXPECT_EQ(selected_recipe, 1);
  EXPECT_EQ(recipe_list_shown(), 0) << "hidden when a recipe is loaded";
  EXPECT_EQ(line_quantity(0), 2) << "loaded";
  EXPECT_EQ(line_quantity(1), 1);
  // Slot 4 stays empty in all the recipes passed, so both turns count as recipe changes: from 1 to
  // the empty recipe 0, then round to 9.
  click_line(4, CLICK_FLAG_WHEEL_UP);
  click_line(4, CLICK_FLAG_WHEEL_UP);
  EXPECT_EQ(selected_recipe, 9) << "wrapping";
  EXPECT_EQ(line_quantity(0), 1);
  EXPECT_EQ(line_quantity(1), 0);

  // A slot emptied by its last click does not change the recipe on the next turn until the
  // pointer has left it.
  click_line(0);
  ASSERT_EQ(line_quantity(0), 0);
  // The turn is ignored although the slot is empty now. Otherwise a player who wheels the last
  // item off the line would switch recipes by turning a notch too far.
  click_line(0, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(selected_recipe, 9);
  // Moves the pointer to slot 3, which lifts the block on slot 0; the next turn goes from 9 round
  // to 0.
  hover_window_at(l().line_left + 3 * l().cell + 2, l().line_top + 2);
  click_line(0, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(selected_recipe, 0);
}

TEST_F(ManufactureWindow, ASecondClickOnARowWithin400MsLoadsIt) {
  struct Case {
    uint32_t gap;  // ms between the two clicks
    bool loads;
  };
  // The limit itself is outside: 399 ms is still a double click, 400 ms is not.
  for (const Case c : {Case{399, true}, Case{400, false}}) {
    SCOPED_TRACE(c.gap);
    clear_manufacture_line();
    make_recipe(2, 3, 0, nullptr);
    selected_recipe = 0;
    click_arrow();
    ASSERT_EQ(recipe_list_shown(), 1);
    // Keeps the first click well apart from the last one of the case before, which was on the same
    // row and would otherwise pair up with it.
    now_ms += 1000;
    click_row(2);
    EXPECT_EQ(selected_recipe, 2);
    EXPECT_EQ(line_quantity(0), 0) << "one click only selects";
    now_ms += c.gap;
    click_row(2);
    EXPECT_EQ(line_quantity(0), c.loads ? 3 : 0);
    EXPECT_EQ(recipe_list_shown(), c.loads ? 0 : 1);
    // Loading has closed the list in the first case but not in the second, and the next arrow
    // click must find it closed.
    if (recipe_list_shown()) click_arrow();
  }
}

TEST_F(ManufactureWindow, TheWheelOverTheListSelectsAndScrollsWithoutLoading) {
  click_arrow();
  const int rows = recipe_list_visible_rows();
  selected_recipe = 0;
  click_row(0, CLICK_FLAG_WHEEL_UP);
  // The selection moves from the selected recipe, not from the row under the pointer, and wraps
  // from the first to the last. With ten recipes and four visible rows the top row becomes 6.
  EXPECT_EQ(selected_recipe, recipe_table_size - 1);
  EXPECT_EQ(recipe_list_top_row(), recipe_table_size - rows) << "scrolled into view";
  click_row(0, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(selected_recipe, 0);
  EXPECT_EQ(recipe_list_top_row(), 0);
}

TEST_F(ManufactureWindow, TypingFindsRecipesShowsTheListAndTheTextVanishesAfter5Seconds) {
  make_recipe(3, 2, 1, "Healing Potion");
  make_recipe(6, 4, 1, "Strong potion");
  rebuild_manufacture_list();
  selected_recipe = 0;
  ASSERT_EQ(recipe_list_shown(), 0);
  type("p");
  EXPECT_EQ(recipe_list_shown(), 1) << "a key taken while the list is hidden shows it";
  // The search ignores case and finds text inside a name: "p" matches the capital in "Healing
  // Potion".
  EXPECT_EQ(selected_recipe, 3);
  // Every edit searches on from the recipe after the selected one.
  type("oti");
  EXPECT_STREQ(recipe_search_text(), "poti");
  // Both names contain "poti", so the selection jumps between them: "po" goes from 3 to 6, "pot"
  // wraps round to 3 and "poti" goes on to 6.
  EXPECT_EQ(selected_recipe, 6);
  key(SDLK_RETURN);
  EXPECT_EQ(selected_recipe, 3) << "the next match, wrapping";
  key(SDLK_RETURN);
  EXPECT_EQ(selected_recipe, 6);
  EXPECT_EQ(line_quantity(0), 0) << "nothing loaded yet";

  // The text lives less than 5000 ms after the last key: at 4999 it is there, at 5000 it is gone.
  // Reading it does not prolong its life.
  now_ms += 4999;
  EXPECT_STREQ(recipe_search_text(), "poti");
  now_ms += 1;
  EXPECT_STREQ(recipe_search_text(), "");

  type("str");
  // Escape drops the text and leaves the selection where the search put it.
  key(SDLK_ESCAPE);
  EXPECT_STREQ(recipe_search_text(), "");
  EXPECT_EQ(selected_recipe, 6);
  EXPECT_EQ(key('`', '`'), 0) << "the back-quote is not taken";
  // Keys with alt are left to others, so shortcuts go on working while the pointer is over the
  // window.
  EXPECT_EQ(key('x', 'x', KMOD_LALT), 0);
  key(SDLK_KP_ENTER, 0, KMOD_LCTRL);
  EXPECT_EQ(line_quantity(0), 4) << "ctrl and Enter load the selected recipe";
  EXPECT_EQ(recipe_list_shown(), 0);

  // Switched off, the window takes no key: it neither starts a search nor opens the list.
  manufacture_disable_keypress = 1;
  EXPECT_EQ(key('p', 'p'), 0);
  EXPECT_STREQ(recipe_search_text(), "");
  EXPECT_EQ(recipe_list_shown(), 0);
}

TEST_F(ManufactureWindow, TheListSnapsToWholeRowsWhenAResizeEnds) {
  click_arrow();
  ui_window* list = win_get(recipe_list_window_id());
  const int c = l().cell;
  EXPECT_EQ(list->width, l().list_width);
  EXPECT_EQ(list->height, 4 * c);
  struct Case {
    int dragged_height, rows;
  };
  // With cells of 33 pixels, 176 is nearer to five rows and 187 to six. The result is held between
  // four rows and the ten recipes there are.
  for (const Case k : {Case{5 * c + c / 3, 5}, Case{5 * c + 2 * c / 3, 6}, Case{40 * c, 10}, Case{c, 4}}) {
    SCOPED_TRACE(k.dragged_height);
    list->resizing = 1;
    win_resize(list->id, list->width, k.dragged_height);
    // Drawn once while the resize runs and once after it, because the height snaps at the first
    // draw that finds the resize over. Setting the flag back without a draw would change nothing.
    win_call_plain(list, WHK_DRAW, 0);
    list->resizing = 0;
    win_call_plain(list, WHK_DRAW, 0);
    EXPECT_EQ(list->height, k.rows * c);
    EXPECT_EQ(recipe_list_visible_rows(), k.rows);
    // The scroll range is the count less the visible rows.
    selected_recipe = 0;
    click_row(0, CLICK_FLAG_WHEEL_UP);
    EXPECT_EQ(recipe_list_top_row(), recipe_table_size - k.rows);
  }
}

TEST_F(ManufactureWindow, TheMenuGreysClearAndDeleteWhenTheSelectedRecipeIsOutOfView) {
  click_arrow();
  ui_window* list = win_get(recipe_list_window_id());
  // The menu depends on where the pointer is, so it is put over the list first.
  mouse_x = list->screen_x + 5;
  mouse_y = list->screen_y + 5;
  struct Case {
    int selected;
    int greyed;
  };
  // Four rows are visible from the top: recipe 1 is among them, recipe 7 is not. The greying is
  // worked out anew when the menu is shown, since the selection changes between the two cases.
  for (const Case c : {Case{1, 0}, Case{7, 1}}) {
    SCOPED_TRACE(c.selected);
    selected_recipe = c.selected;
    ASSERT_EQ(ctxmenu_show_if_active(list->id), 1);
    const int64_t menu = ctxmenu_open_id();
    ASSERT_GE(menu, 0);
    EXPECT_EQ(ctxmenu_line_count(menu), 4);
    EXPECT_EQ(ctxmenu_line_greyed(menu, 0), 0) << "a row can still be added";
    EXPECT_EQ(ctxmenu_line_greyed(menu, 1), c.greyed);
    EXPECT_EQ(ctxmenu_line_greyed(menu, 2), c.greyed);
    ctxmenu_after_click(1);
  }
}

TEST_F(ManufactureWindow, TheTitleMenuSwitchesKeyPressesOff) {
  ui_window* win = win_get(manufacture_window_id());
  // Compares addresses: the menu line must be tied to the very variable the key handler reads, not
  // to a copy of its value.
  EXPECT_EQ(ctxmenu_line_bool(win->title_menu, 7), &manufacture_disable_keypress);
}

// The first two rows of fields are what the layout is given, the last row what it must work out
// from them.
struct LayoutCase {
  float scale;
  int box_size, small_line, char_width, clear_text, mix_text, mix_all_text;
  int cell, width, height, line_left, line_top, mix_left, mix_all_left;
};

// Needs no window, since the layout is worked out from its arguments alone. First case: 12 x 33 +
// 20 = 416 wide and 70 + 132 = 202 high, with the line at 202 - 37 = 165. In the third, the six
// cells and the box end at 314 + 198 + 20 = 532, and ">" follows 7 pixels on, at 539.
TEST(ManufactureLayout, TheLineIsCentredBetweenTheButtonsAndTheWindowWidensToFitThem) {
  const LayoutCase cases[] = {
      // 12 cells and the box size set the width; the line centred in what the buttons leave.
      {1.0f, 20, 14, 8, 30, 10, 20, 33, 416, 5 * 14 + 132, 87, 165, 316, 366},
      // Scaled: cells of int(33 x 1.5 + 0.5) = 50.
      {1.5f, 30, 20, 12, 30, 10, 20, 50, 630, 5 * 20 + 200, 132, 246, 478, 554},
      // A long "Clear" widens the window around the buttons.
      {1.0f, 20, 14, 8, 300, 10, 20, 33, 639, 5 * 14 + 132, 314, 165, 539, 589},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.scale);
    // The values are matched by position, so their order here must be that of the fields in the
    // argument's type.
    const manufacture_layout l = compute_manufacture_layout(
        {c.scale, c.box_size, c.small_line, c.char_width, c.clear_text, c.mix_text, c.mix_all_text});
    EXPECT_EQ(l.cell, c.cell);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
    EXPECT_EQ(l.line_left, c.line_left);
    EXPECT_EQ(l.line_top, c.line_top);
    EXPECT_EQ(l.mix_left, c.mix_left);
    EXPECT_EQ(l.mix_all_left, c.mix_all_left);
    EXPECT_EQ(l.box_left, l.line_left + 6 * l.cell);
    EXPECT_EQ(l.line_top, l.height - (l.cell + 4));
    EXPECT_EQ(l.list_width, c.box_size + 6 * l.cell + 2);
    EXPECT_EQ(l.text_width, l.width - 2 * c.char_width);
    // Nothing on the line's row overlaps.
    EXPECT_LE(l.clear_left + l.clear_width, l.line_left);
    // Edges may touch but not cross, going from left to right: clear button, line, box, ">", ">>"
    // and the window's edge.
    EXPECT_LE(l.box_left + l.box_width, l.mix_left);
    EXPECT_LE(l.mix_all_left + l.mix_all_width, l.width);
  }
}

}  // namespace

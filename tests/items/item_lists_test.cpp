// The item lists: lists made from the inventory, adds by their matching rules, the lists
// file with its version and format errors, the delayed save, and the storage categories
// with "item_categories.txt". Files live in the test's configuration folder.
#include "items/item_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "chat/text_buffer.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "login/login.h"
#include "support/test_support.h"

namespace {

using Item_Lists::List;
using Item_Lists::List_Container;
using Item_Lists::NO_ITEM_ID;
using Item_Lists::Storage_Categories;

// The clock the item lists read, in milliseconds. It stands still until a test moves it, so the
// delay before a save can be checked to the millisecond.
uint32_t list_now = 0;

// Each test works on real files in the configuration folder. They are removed before and after it,
// because a list or category file left behind would be loaded by the next test.
class ItemListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inventory_test::start(1000);
    item_lists_clock = [] { return list_now; };
    list_now = 1000;
    // The capital letter matters: the file for this character is "item_lists_ann.txt", so the name
    // is put in lower case on its way into the file name.
    set_login_name("Ann");
    remove_files();
  }
  void TearDown() override {
    remove_files();
    set_login_name("");
    cleanup_text_buffers();
  }
  static void remove_files() {
    for (const char* name : {"item_lists.txt", "item_lists_ann.txt", "item_categories.txt"})
      remove_in_config_dir(name);
  }
  static std::string path(const char* name) { return std::string(server_config_dir()) + name; }
  static void write(const char* name, const std::string& text) { orvane_test::write_file(path(name), text); }
  static std::string read(const char* name) {
    return exists_in_config_dir(name) == 1 ? orvane_test::read_file(path(name)) : "<none>";
  }
  // A unique id of -1 means the item has none. In a list the same 16 bits are unsigned, so it
  // appears there, and in the file, as 65535.
  static void slot(int index, int image_id, int unique_id, int quantity) {
    inventory[index].image_id = image_id;
    inventory[index].unique_id = static_cast<int16_t>(unique_id);
    inventory[index].quantity = quantity;
  }
  // Console lines with their colours, the colour byte removed.
  static std::vector<std::pair<int, std::string>> console() {
    std::vector<std::pair<int, std::string>> out;
    // last_text_line is the index of the newest line, so the loop includes it; at -1 nothing is
    // read. The first byte holds the colour plus 127, so a byte of 134 gives colour 7.
    for (int i = 0; i <= last_text_line; ++i) {
      const text_line& line = text_buffer[i];
      if (line.text && line.text[0])
        out.push_back({static_cast<unsigned char>(line.text[0]) - 127, std::string(line.text + 1)});
    }
    return out;
  }
  // Leaves the item ids out, so tests that care about an id ask for it separately.
  static std::vector<std::pair<int, int>> entries(const List& list) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < list.get_num_items(); ++i) out.push_back({list.get_image_id(i), list.get_quantity(i)});
    return out;
  }
};

// Slots holding one item id are one entry with all the item (the slots' sum); slots without
// id stay apart.
TEST_F(ItemListsTest, AListFromTheInventoryMergesOneItemIdAndKeepsItemsWithoutIdApart) {
  struct slot_fill {
    int image_id, unique_id, quantity;
  };
  struct case_ {
    const char* what;
    std::vector<slot_fill> slots;
    std::vector<std::pair<int, int>> expected;  // (image id, quantity)
  };
  const case_ cases[] = {
      {"three slots of 1", {{5, 7, 1}, {5, 7, 1}, {5, 7, 1}}, {{5, 3}}},
      {"50 and 20", {{5, 7, 50}, {9, 8, 2}, {5, 7, 20}}, {{5, 70}, {9, 2}}},
      {"no ids", {{5, -1, 4}, {5, -1, 6}}, {{5, 4}, {5, 6}}},
  };
  for (const case_& c : cases) {
    // Without this, slots of the case before would stay filled: "50 and 20" uses three slots and
    // "no ids" just two, so its third slot would add an entry.
    reset_inventory();
    for (size_t i = 0; i < c.slots.size(); ++i) slot(static_cast<int>(i), c.slots[i].image_id, c.slots[i].unique_id, c.slots[i].quantity);
    List list;
    ASSERT_TRUE(list.set_from_inventory("x")) << c.what;
    // The order of the entries counts too. A merged entry stays where its first slot put it: 50 in
    // slot 0 and 20 in slot 2 give 70 ahead of the item from slot 1.
    EXPECT_EQ(entries(list), c.expected) << c.what;
  }
  reset_inventory();
  slot(FIRST_EQUIPMENT_SLOT, 3, 3, 1);  // worn items are not carried
  List empty;
  EXPECT_FALSE(empty.set_from_inventory("x"));
}

TEST_F(ItemListsTest, AddsJoinTheirMatchingEntryOrGoInAtThePosition) {
  struct case_ {
    const char* what;
    size_t position;
    int image_id;
    uint16_t item_id;
    std::vector<std::pair<int, int>> expected;
  };
  // The list: image 5 with id 7 (2), image 6 without id (3), image 5 without id (4).
  const case_ cases[] = {
      {"no id joins the first of its image", 0, 5, NO_ITEM_ID, {{5, 12}, {6, 3}, {5, 4}}},
      {"id joins its own entry", 0, 9, 7, {{5, 12}, {6, 3}, {5, 4}}},
      {"new id joins an entry of its image without id", 0, 6, 30, {{5, 2}, {6, 13}, {5, 4}}},
      {"no match goes in before the position", 1, 8, 31, {{5, 2}, {8, 10}, {6, 3}, {5, 4}}},
      {"a position beyond the list appends", 99, 8, NO_ITEM_ID, {{5, 2}, {6, 3}, {5, 4}, {8, 10}}},
  };
  // An item id found in the list wins over the image: id 7 with image 9 joins the entry of image
  // 5, and 2 + 10 = 12. An add without an id goes by image and takes the first such entry, even
  // one that has an id.
  for (const case_& c : cases) {
    // The reader takes its start from pos, so each case begins again at 0. The list is read from
    // text because this gives entries with and without ids in a known order.
    size_t pos = 0;
    List read;
    // The rows after the name are image ids, quantities and item ids, and one column makes one
    // entry. Image 6 has quantity 3 and the id 65535, which means no id.
    ASSERT_TRUE(read.read("x\n5 6 5 \n2 3 4 \n7 65535 65535 \n", pos));
    read.add(c.position, c.image_id, c.item_id, 10);
    EXPECT_EQ(entries(read), c.expected) << c.what;
  }
}

TEST_F(ItemListsTest, OutOfRangeIndicesAreRefusedWithoutHarm) {
  List list;
  list.add(0, 5, 7, 2);
  // An index past the end answers with neutral values, image 0, no id and quantity 0, while a
  // write or a delete there changes nothing.
  EXPECT_EQ(list.get_image_id(1), 0);
  EXPECT_EQ(list.get_item_id(1), NO_ITEM_ID);
  EXPECT_EQ(list.get_quantity(5), 0);
  list.set_quantity(1, 9);
  list.del(3);
  EXPECT_EQ(entries(list), (std::vector<std::pair<int, int>>{{5, 2}}));
  // A container without lists has no active one, yet get_list() still gives an empty list to read.
  // Callers can therefore draw or count without asking valid_active_list() first.
  List_Container lists;
  lists.add_item(0, 1, 1, 1);
  lists.set_quantity(0, 3);
  lists.del_item(0);
  lists.del(4);
  EXPECT_FALSE(lists.valid_active_list());
  EXPECT_EQ(lists.get_list().get_num_items(), 0u);
}

TEST_F(ItemListsTest, TheFileKeepsListsSortedAndLoadsThemBack) {
  slot(0, 5, 7, 50);
  slot(1, 9, -1, 3);
  List_Container lists;
  lists.load();
  ASSERT_TRUE(lists.add_list("potions"));
  // "Armour" sorts before "potions", so it takes index 0 although it was added second, and the
  // active index has to point at its new place.
  ASSERT_TRUE(lists.add_list("Armour"));
  EXPECT_EQ(lists.get_active(), 0u) << "the new list is active";
  // The file is complete without a call to save, so adding a list writes it at once. After the
  // version come a blank line and the lists, each with its name, three rows and a closing blank
  // line.
  EXPECT_EQ(read("item_lists.txt"),
            "2\n\nArmour\n5 9 \n50 3 \n7 65535 \n\npotions\n5 9 \n50 3 \n7 65535 \n\n");
  // The new name moves the list from index 0 to 1, behind "potions". The active index must follow
  // it, or the next edit would go to the other list.
  lists.rename_active("zinc");
  EXPECT_EQ(lists.get_list_name(1), "zinc");
  EXPECT_EQ(lists.get_active(), 1u);

  List_Container again;
  // The index to start with is given before the load, since at that moment the container has no
  // lists to choose from.
  again.set_initial(1);
  again.load();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again.get_active(), 1u);
  EXPECT_EQ(again.get_list().get_name(), "zinc");
  EXPECT_EQ(again.get_list().get_item_id(1), NO_ITEM_ID);
}

TEST_F(ItemListsTest, ABadVersionLoadsNothingAndABadListIsDroppedAlone) {
  // The version is checked before any list is read, so even a well-formed list is not taken. The
  // file must not be overwritten, or the user's old lists would be lost.
  write("item_lists.txt", "1\n\nold\n1 \n1 \n1 \n\n");
  List_Container lists;
  lists.load();
  EXPECT_EQ(lists.size(), 0u);
  ASSERT_EQ(console().size(), 1u);
  EXPECT_EQ(console()[0], std::make_pair(7, std::string("Item lists file is not compatible with client version.")));
  EXPECT_EQ(read("item_lists.txt"), "1\n\nold\n1 \n1 \n1 \n\n") << "left as it was";

  // Empties the console so that the count below covers just the second load.
  init_text_buffer();
  // "short" has two images but one quantity and is dropped, and reading goes on with the next
  // list. "last" has blank lines between its rows, which are skipped, so it holds image 7,
  // quantity 8 and id 9. "broken" ends with the file. Two bad lists still give a single message.
  write("item_lists.txt",
        "2\r\n\r\nfirst\r\n1 2 \r\n3 4 \r\n5 6 \r\n\r\nshort\n1 2 \n3 \n5 6 \n\n\n\nlast\n\n7 \n\n8 \n9 \nbroken\n1 \n");
  lists.load();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists.get_list_name(0), "first");
  EXPECT_EQ(lists.get_list_name(1), "last");
  ASSERT_EQ(console().size(), 1u) << "one message for the load";
  EXPECT_EQ(console()[0], std::make_pair(7, std::string("Format error while reading item list.")));
}

// Deleting the last list writes a file without lists, so the deletion survives a reload.
TEST_F(ItemListsTest, DeletingTheLastListStaysDeletedAfterAReload) {
  slot(0, 5, 7, 1);
  List_Container lists;
  lists.load();
  ASSERT_TRUE(lists.add_list("only"));
  lists.del(0);
  EXPECT_EQ(read("item_lists.txt"), "2\n\n");
  // Loading into the same container replaces what it holds. A file that kept the old list would
  // bring it back here.
  lists.load();
  EXPECT_EQ(lists.size(), 0u);
}

TEST_F(ItemListsTest, ItemEditsAreSavedFiveSecondsAfterTheChangeOrWhenForced) {
  slot(0, 5, 7, 1);
  List_Container lists;
  lists.load();
  ASSERT_TRUE(lists.add_list("a"));
  lists.set_quantity(0, 40);
  // The change was made at 1000 and the clock now reads 6000, exactly 5000 later. That is not
  // enough: the save needs more than five seconds, so it happens at 6001.
  list_now += 5000;
  lists.save_if_due(false);
  // The line breaks on both sides make the search match a whole row, here the row of quantities,
  // and not a digit inside another number.
  EXPECT_NE(read("item_lists.txt").find("\n1 \n"), std::string::npos) << "not yet due";
  list_now += 1;
  lists.save_if_due(false);
  EXPECT_NE(read("item_lists.txt").find("\n40 \n"), std::string::npos);
  lists.del_item(0);
  lists.save_if_due(true);
  // A forced save does not wait for the delay. The container keeps a list that has lost its last
  // item, written as its name and three empty rows.
  EXPECT_EQ(read("item_lists.txt"), "2\n\na\n\n\n\n\n");
}

TEST_F(ItemListsTest, FindNextWrapsAndLeavesTheActiveListWithoutMatch) {
  write("item_lists.txt", "2\n\nAbc\n1 \n1 \n1 \n\nb\n1 \n1 \n1 \n\nxab\n1 \n1 \n1 \n\n");
  List_Container lists;
  lists.load();
  lists.set_active(0);
  // The search looks for the text anywhere in a name, ignoring case, and begins behind the active
  // list. From "Abc" it passes "b" and stops at "xab". The next search starts there and wraps to
  // "Abc", although "xab" fits as well.
  lists.find_next("A");
  EXPECT_EQ(lists.get_active(), 2u) << "after the active one first";
  lists.find_next("ab");
  EXPECT_EQ(lists.get_active(), 0u) << "wraps";
  lists.find_next("zz");
  EXPECT_EQ(lists.get_active(), 0u);
}

TEST_F(ItemListsTest, ThePerCharacterFileIsUsedWhenItExists) {
  write("item_lists_ann.txt", "2\n\nmine\n1 \n1 \n1 \n\n");
  List_Container lists;
  lists.load();
  EXPECT_TRUE(lists.is_per_character());
  EXPECT_EQ(lists.get_list_name(0), "mine");
  remove_in_config_dir("item_lists_ann.txt");
  // The choice of file is made again at each load, so with the character's file gone the common
  // one is used.
  lists.load();
  EXPECT_FALSE(lists.is_per_character());
  // Switches the name although no such file exists yet.
  lists.use_per_character();
  EXPECT_EQ(lists.file_name(), "item_lists_ann.txt");
}

TEST_F(ItemListsTest, CategoriesKeepTheFirstLearntAndLookUpByIdThenImage) {
  Storage_Categories cats;
  // Image and item id are remembered separately, each with the first category it was seen in.
  // Image 5 therefore stays in category 2 while id 8 goes to 3, and an unknown id such as 99 falls
  // back to the image.
  cats.learn(5, 7, 2);
  cats.learn(5, 8, 3);  // the image keeps 2, id 8 gets 3
  cats.learn(6, NO_ITEM_ID, 4);
  EXPECT_EQ(cats.lookup(5, 8), 3);
  EXPECT_EQ(cats.lookup(5, 99), 2);
  EXPECT_EQ(cats.lookup(5, NO_ITEM_ID), 2);
  EXPECT_EQ(cats.lookup(6, NO_ITEM_ID), 4);
  EXPECT_EQ(cats.lookup(10, NO_ITEM_ID), -1);
  cats.save();
  // Each group is a category, then a row of images and a row of item ids, both starting with their
  // count. "1 5" is one image, number 5; a row of "0" is empty but must be there.
  EXPECT_EQ(read("item_categories.txt"), "2\n1 5 \n1 7 \n\n3\n0 \n1 8 \n\n4\n1 6 \n0 \n\n");
  Storage_Categories again;
  again.load();
  EXPECT_EQ(again.lookup(5, 8), 3);
  EXPECT_EQ(again.lookup(6, 1), 4);
}

TEST_F(ItemListsTest, ABadCategoryGroupEndsTheReadingKeepingWhatCameBefore) {
  // The second group promises two images and gives one. Unlike a bad list, it stops the reading,
  // so the well-formed third group is lost too, while category 1 from before the error stays.
  write("item_categories.txt", "1\n1 5 \n0 \n\n2\n2 6 \n0 \n\n3\n1 9 \n0 \n\n");
  Storage_Categories cats;
  cats.load();
  EXPECT_EQ(cats.lookup(5, NO_ITEM_ID), 1);
  EXPECT_EQ(cats.lookup(6, NO_ITEM_ID), -1);
  EXPECT_EQ(cats.lookup(9, NO_ITEM_ID), -1);
  ASSERT_EQ(console().size(), 1u);
  EXPECT_EQ(console()[0], std::make_pair(7, std::string("Format error reading item categories.")));
}

}  // namespace

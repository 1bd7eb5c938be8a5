// Manufacture and recipes: the stored files (records, names, JSON) with their limits and
// repairs, the line following the inventory, the make request as the server receives it, the
// naming after a product and the window's recipe operations.
#include "items/manufacture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"

namespace {

using bytes = std::vector<uint8_t>;

// These numbers serve both as image ids and, in most of the tests, as unique ids. None of them is
// 25, the one image for which a stored unique id of 0 is kept.
constexpr int HERB = 20, FLASK = 21, ORE = 30;

struct item3 {
  int uid, image, quantity;
};

// One 288-byte record of up to six items.
bytes record(std::initializer_list<item3> items) {
  // Starts from zeros, so the slots not given read back as quantity 0, which is what an empty slot
  // is.
  bytes r(RECIPE_RECORD_SIZE, 0);
  int k = 0;
  for (const item3& it : items) {
    uint8_t* p = &r[RECIPE_ITEM_RECORD_SIZE * k++];
    // Numbers go in low byte first: the id in bytes 0 and 1, the image from byte 4, the quantity
    // from byte 12. A quantity of 600 (0x0258) becomes 58 02 00 00, and an id of -1 becomes FF FF.
    p[0] = static_cast<uint8_t>(it.uid);
    p[1] = static_cast<uint8_t>(it.uid >> 8);
    for (int b = 0; b < 4; ++b) p[4 + b] = static_cast<uint8_t>(it.image >> (8 * b));
    for (int b = 0; b < 4; ++b) p[12 + b] = static_cast<uint8_t>(it.quantity >> (8 * b));
  }
  return r;
}

// Writes straight into the inventory array without a server message, so the manufacture lists do
// not know of it until rebuild_manufacture_list() runs. With the default id of -1 the item has no
// identity of its own and is matched by its image.
void put_ingredient(int slot, int image, int quantity, int uid = -1) {
  inventory_item& item = inventory[slot];
  item.unique_id = static_cast<int16_t>(uid);
  item.image_id = image;
  item.position = slot;
  item.quantity = quantity;
  item.is_ingredient = 1;
}

// Runs the recipe code on real files in the config directory, without a window or a server. Both
// users' files are removed before and after, so a test begins with an empty table unless it writes
// a file before it calls load_recipes().
class Manufacture : public ::testing::Test {
 protected:
  void SetUp() override {
    inventory_test::start(1000);
    reset_options_for_tests();
    register_all_options();
    inventory_test::fix_binary_user_files();
    cleanup_manufacture();
    // With no recipe file, load_recipes() makes a table of this many rows, so tests may use
    // recipes[0] to recipes[3]. It is set after register_all_options(), because it is looked up by
    // name.
    set_int_option_by_name("wanted_num_recipe_entries", 4);
    set_login_name("ann");
    remove_files("ann");
    remove_files("bob");
  }
  void TearDown() override {
    cleanup_manufacture();
    remove_files("ann");
    remove_files("bob");
    set_login_name("");
    // One test switches to JSON files; left on, the setting would make later tests look for .json
    // instead of .dat.
    use_json_user_files_v1 = 0;
    reset_ini_file_for_tests();
    reset_options_for_tests();
    reset_inventory();
    cleanup_text_buffers();
  }

  static std::string path(const std::string& user, const char* suffix) {
    return std::string(server_config_dir()) + "recipes_" + user + suffix;
  }
  // The .bad names matter as well: a file set aside takes the next free name, so a leftover
  // .dat.bad would push the next one to .dat.bad1. A file that does not exist is no error.
  static void remove_files(const std::string& user) {
    for (const char* s : {".dat", ".names", ".json", ".dat.bad", ".dat.bad1"}) std::remove(path(user, s).c_str());
  }
  static void write(const std::string& file, const bytes& content) {
    FILE* f = fopen(file.c_str(), "wb");
    // In a helper, a fatal assertion returns from the helper alone; the calling test runs on,
    // already marked as failed.
    ASSERT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }
  static void write_text(const std::string& file, const std::string& text) {
    write(file, bytes(text.begin(), text.end()));
  }
  static bytes read(const std::string& file) {
    const std::string s = orvane_test::read_file(file);
    return bytes(s.begin(), s.end());
  }
  // A file of `count` recipes (recipe i: i+1 herbs) and a line of one flask.
  static bytes recipe_file(int count) {
    bytes file;
    for (int i = 0; i < count; ++i) {
      const bytes r = record({{HERB, HERB, i + 1}});
      file.insert(file.end(), r.begin(), r.end());
    }
    // The line is the last record, after the recipes, so the file holds count + 1 records: ten
    // recipes take 11 x 288 = 3168 bytes.
    const bytes line = record({{FLASK, FLASK, 1}});
    file.insert(file.end(), line.begin(), line.end());
    return file;
  }
  static void name_current(const char* name) { name_recipe_after_product(name); }
};

TEST_F(Manufacture, ElevenRecordsGiveTenRecipesAndTheLineAndRaiseTheOption) {
  write(path("ann", ".dat"), recipe_file(10));
  load_recipes();
  // The file, not the option, decides the table's size: the option was 4 and is lifted to the 10
  // recipes found.
  EXPECT_EQ(wanted_num_recipe_entries, 10);
  ASSERT_EQ(recipe_table_size, 10);
  // Quantities run from 1 to 10, so a recipe read into the wrong row would show.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(recipes[i].items[0].quantity, i + 1);
  EXPECT_EQ(current_recipe.items[0].image_id, FLASK);
  EXPECT_EQ(current_recipe.items[0].quantity, 1);
  // Saved unchanged, the file comes back byte for byte.
  save_recipes();
  EXPECT_EQ(read(path("ann", ".dat")), recipe_file(10));
}

TEST_F(Manufacture, UniqueIdZeroIsKeptOnlyForImage25) {
  const struct {
    int uid, image, quantity, expected_uid;
  } cases[] = {
      {0, 25, 3, 0},   // the one image whose items are id 0
      {0, 26, 3, -1},  // any other: "any item of the image"
      {0, 26, 0, 0},   // an empty slot is left alone
      {7, 26, 3, 7},
  };
  for (const auto& c : cases) {
    bytes file = record({{c.uid, c.image, c.quantity}});
    // The last record of a file is the line, so an empty one has to follow for the first to count
    // as a recipe.
    const bytes line = record({});
    file.insert(file.end(), line.begin(), line.end());
    recipe_entry table[1] = {};
    EXPECT_EQ(read_recipe_records(file.data(), file.size(), table, 1, nullptr), 1);
    EXPECT_EQ(table[0].items[0].id, c.expected_uid) << c.uid << " " << c.image << " " << c.quantity;
  }
}

TEST_F(Manufacture, MoreRecordsThanTheOptionAllowsAreAllKeptAndTheLastIsTheLine) {
  write(path("ann", ".dat"), recipe_file(600));
  load_recipes();
  // The option and the table may differ: the option stays at 4 while the table has 600 rows. Code
  // that walks the recipes must go by recipe_table_size, and a save must write all 600 and the
  // line.
  EXPECT_EQ(wanted_num_recipe_entries, 4) << "600 is beyond the option's range";
  ASSERT_EQ(recipe_table_size, 600);
  EXPECT_EQ(recipes[599].items[0].quantity, 600);
  EXPECT_EQ(current_recipe.items[0].image_id, FLASK);
  save_recipes();
  EXPECT_EQ(read(path("ann", ".dat")), recipe_file(600));
}

TEST_F(Manufacture, AFileOfTheWrongSizeIsNotReadAndIsKeptAsideBeforeASave) {
  bytes broken = recipe_file(3);
  // One byte too many makes 4 x 288 + 1 = 1153 bytes, which is no whole number of records.
  broken.push_back(7);
  write(path("ann", ".dat"), broken);
  load_recipes();
  // An unreadable file still counts as loaded, with empty rows by the option's count. The save
  // below can then go ahead, and must first put the user's old file aside or its content would be
  // lost.
  EXPECT_EQ(recipes_loaded, 1);
  EXPECT_EQ(recipe_table_size, 4);
  EXPECT_EQ(recipes[0].items[0].quantity, 0) << "nothing is read";
  save_recipes();
  EXPECT_EQ(read(path("ann", ".dat.bad")), broken);
  EXPECT_EQ(read(path("ann", ".dat")).size(), 5 * RECIPE_RECORD_SIZE);
  // A later bad file goes to the next free name.
  write(path("ann", ".dat"), broken);
  // The table is dropped first, so that the next load begins afresh and meets the broken file.
  cleanup_manufacture();
  load_recipes();
  save_recipes();
  EXPECT_EQ(read(path("ann", ".dat.bad1")), broken);
}

TEST_F(Manufacture, NamesAreReadByLineAndWrittenBack) {
  write(path("ann", ".dat"), recipe_file(4));
  // Line n names recipe n. Trailing blanks, tabs and the carriage return are cut, the empty second
  // line leaves recipe 1 unnamed, and the 200 letters are cut to RECIPE_NAME_MAX.
  write_text(path("ann", ".names"), "Potion  \r\n\nBread\t\n" + std::string(200, 'x') + "\n");
  load_recipes();
  ASSERT_EQ(recipe_table_size, 4);
  EXPECT_STREQ(recipes[0].name, "Potion");
  EXPECT_EQ(recipes[1].name, nullptr);
  EXPECT_STREQ(recipes[2].name, "Bread");
  EXPECT_EQ(strlen(recipes[3].name), RECIPE_NAME_MAX);
  // Reading names does not mark them as changed; that is left to edits such as the deletion below.
  EXPECT_EQ(recipe_names_changed, 0);
  delete_recipe_name(0);
  save_recipes();
  // Unnamed rows are written as empty lines, here for rows 0 and 1. Without them "Bread" would
  // move up to another recipe at the next load.
  EXPECT_EQ(orvane_test::read_file(path("ann", ".names")), "\n\nBread\n" + std::string(RECIPE_NAME_MAX, 'x') + "\n");
}

TEST_F(Manufacture, ALogInUnderAnotherNameSavesTheFirstRecipesThenLoadsTheSecond) {
  write(path("ann", ".dat"), recipe_file(4));
  write(path("bob", ".dat"), recipe_file(5));
  load_recipes();
  // The change is in memory alone at this point. The load under the new name has to save it first,
  // and to ann's file, although the login name is already bob.
  clear_recipe(0);
  set_login_name("bob");
  load_recipes();
  EXPECT_EQ(recipe_table_size, 5);
  EXPECT_EQ(recipes[0].items[0].quantity, 1) << "bob's own recipes";
  const bytes ann = read(path("ann", ".dat"));
  ASSERT_EQ(ann.size(), 5 * RECIPE_RECORD_SIZE);
  // Byte 12 is the low byte of the first item's quantity; it was 1 in the file written above.
  EXPECT_EQ(ann[12], 0) << "ann's cleared recipe was saved under her name";
  EXPECT_EQ(read(path("bob", ".dat")), recipe_file(5));
}

TEST_F(Manufacture, JsonFilesKeepRecipesNamesTheSelectionAndTheLine) {
  use_json_user_files_v1 = 1;
  load_recipes();
  recipes[1].items[0] = {HERB, HERB, 2};
  // Names are heap strings owned by their table row and released with free(), so a literal must
  // not be stored here.
  recipes[1].name = strdup("Healing Potion");
  current_recipe.items[0] = {FLASK, FLASK, 1};
  selected_recipe = 1;
  save_recipes();
  cleanup_manufacture();
  load_recipes();
  ASSERT_EQ(recipes_loaded, 1);
  EXPECT_EQ(selected_recipe, 1);
  EXPECT_STREQ(recipes[1].name, "Healing Potion");
  EXPECT_EQ(recipes[1].items[0].quantity, 2);
  EXPECT_EQ(current_recipe.items[0].image_id, FLASK);
  // With JSON on, the save writes no record file beside it.
  EXPECT_NE(access(path("ann", ".dat").c_str(), F_OK), 0);
}

TEST_F(Manufacture, TheLineFollowsTheInventory) {
  load_recipes();
  put_ingredient(3, HERB, 5);
  put_ingredient(4, FLASK, 1);
  // The flask gets an id of its own here, and the recipe below asks for that id, while its herbs
  // have id -1 and take any item of the image.
  inventory[4].unique_id = FLASK;
  current_recipe.items[0] = {-1, HERB, 2};
  current_recipe.items[1] = {FLASK, FLASK, 1};
  rebuild_manufacture_list();
  EXPECT_EQ(current_recipe.can_make, 1);
  EXPECT_EQ(manufacture_line[0].quantity, 2);
  EXPECT_EQ(manufacture_line[0].position, 3);
  EXPECT_EQ(manufacture_line[1].position, 4);
  EXPECT_EQ(manufacture_ingredients[0].quantity, 3) << "the line's share is taken off";
  EXPECT_EQ(manufacture_ingredients[1].quantity, 0);

  inventory[4].quantity = 0;  // the flask is used up
  rebuild_manufacture_list();
  // One missing ingredient empties the whole line: the two herbs go back as well, so the list
  // shows 5 again. current_recipe keeps its items, which is why the line fills itself once a
  // fitting flask turns up below.
  EXPECT_EQ(current_recipe.can_make, 0);
  for (const manufacture_item& m : manufacture_line) EXPECT_EQ(m.quantity, 0);
  EXPECT_EQ(manufacture_ingredients[0].quantity, 5);

  put_ingredient(9, FLASK, 1, 99);  // another flask of another id cannot stand in
  rebuild_manufacture_list();
  EXPECT_EQ(current_recipe.can_make, 0);
  put_ingredient(9, FLASK, 2, FLASK);
  rebuild_manufacture_list();
  EXPECT_EQ(manufacture_line[1].position, 9);
  EXPECT_EQ(manufacture_line[1].quantity, 1);

  inventory[3].is_ingredient = 0;  // not an ingredient: not in the list
  rebuild_manufacture_list();
  // The list has no gaps: with the herbs out of it, the flask moves up to index 0.
  EXPECT_EQ(manufacture_ingredients[0].image_id, FLASK);
  EXPECT_EQ(current_recipe.can_make, 0);
}

TEST_F(Manufacture, AProductNamesTheFirstMatchingUnnamedRecipeOnce) {
  load_recipes();
  recipes[0].items[0] = {-1, HERB, 2};  // another amount
  recipes[0].items[1] = {-1, FLASK, 2};
  recipes[1].items[0] = {-1, HERB, 2};
  recipes[1].items[1] = {-1, FLASK, 1};
  recipes[1].name = strdup("Kept");
  // The same ingredients as the mix in another order and with empty slots between them. It still
  // matches, since slots do not count; the flask fits by its id and the herbs by -1.
  recipes[2].items[0] = {FLASK, FLASK, 1};
  recipes[2].items[3] = {-1, HERB, 2};
  recipes[3] = recipes[2];
  // Copying a row copies the name pointer as well, and two rows must not own one string.
  recipes[3].name = nullptr;
  last_mixed[0] = {HERB, HERB, 3, 2};
  last_mixed[1] = {FLASK, FLASK, 4, 1};
  // Row 0 fails on the flasks (2 against 1) and row 1 has a name, so row 2 is taken and the line
  // break cut off. Row 3 holds the same items but comes too late.
  name_current("Healing Potion\n");
  EXPECT_EQ(recipes[0].name, nullptr);
  EXPECT_STREQ(recipes[1].name, "Kept");
  EXPECT_STREQ(recipes[2].name, "Healing Potion");
  EXPECT_EQ(recipes[3].name, nullptr);
  EXPECT_EQ(recipe_names_changed, 1);
  name_current("Healing Potion");
  EXPECT_EQ(recipes[3].name, nullptr) << "the mixed copy was cleared by the first";
}

TEST_F(Manufacture, RecipeOperations) {
  load_recipes();
  recipes[0].items[0] = {-1, ORE, 1};
  recipes[1].name = strdup("b");
  recipes[1].items[0] = {-1, HERB, 1};
  recipes[3].name = strdup("a");
  sort_recipes();
  // Named rows come first by name, even "a", which has no items; then the unnamed ore, then the
  // empty row.
  EXPECT_STREQ(recipes[0].name, "a");
  EXPECT_STREQ(recipes[1].name, "b");
  EXPECT_EQ(recipes[2].items[0].image_id, ORE) << "unnamed with items before empty rows";

  // The rows below move up and an empty one fills the end, so the table keeps its four rows and
  // the ore is now in row 1.
  delete_recipe(0);
  EXPECT_STREQ(recipes[0].name, "b");
  EXPECT_EQ(recipes[3].name, nullptr);
  delete_recipe(3);  // the last: an empty last row
  EXPECT_EQ(recipes[3].items[0].quantity, 0);
  clear_recipe(0);
  EXPECT_EQ(recipes[0].name, nullptr);
  EXPECT_EQ(recipes[0].items[0].quantity, 0);

  add_recipe_row();
  EXPECT_EQ(wanted_num_recipe_entries, 5);
  EXPECT_EQ(recipe_table_size, 5);
  EXPECT_EQ(selected_recipe, 4);
  set_int_option_by_name("wanted_num_recipe_entries", 500);
  EXPECT_EQ(wanted_num_recipe_entries, 5) << "500 is refused";

  // Three pieces of ore are just enough for the line of 3 made below.
  put_ingredient(0, ORE, 3);
  use_recipe(1);
  EXPECT_EQ(selected_recipe, 1);
  EXPECT_EQ(manufacture_line[0].quantity, 1);
  manufacture_line[0].quantity = 3;
  // The changed line becomes the current recipe, which is a copy: loading row 1 again brings back
  // its quantity of 1.
  set_current_recipe_from_line();
  use_recipe(1);
  EXPECT_EQ(manufacture_line[0].quantity, 1) << "the stored recipe is unchanged";
  manufacture_line[0].quantity = 3;
  recipes[2].name = strdup("gone");
  selected_recipe = 2;
  store_line_in_recipe();
  // Storing a new line drops the old name, which belonged to other ingredients.
  EXPECT_EQ(recipes[2].name, nullptr);
  EXPECT_EQ(recipes[2].items[0].quantity, 3);
  // Five recipes and the line, written without a call to save_recipes().
  EXPECT_EQ(read(path("ann", ".dat")).size(), 6 * RECIPE_RECORD_SIZE) << "stored at once";
  clear_manufacture_line();
  for (const manufacture_item& m : manufacture_line) EXPECT_EQ(m.quantity, 0);
}

// Adds a live test server and a real connection to it, so the requests are checked as they arrive
// and not as the client builds them.
class MakeItems : public Manufacture {
 protected:
  void SetUp() override {
    Manufacture::SetUp();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  void TearDown() override {
    cleanup_tcp();
    Manufacture::TearDown();
  }
  // The first frame the server gets after a marker line the test sends.
  std::vector<test_server::Frame> sent() {
    // Frames arrive in the order sent, so all that comes before the marker was sent before it. An
    // empty result therefore proves that nothing went out, without waiting for a timeout.
    const std::string mark = "#mark";
    bytes line = {RAW_TEXT};
    line.insert(line.end(), mark.begin(), mark.end());
    send_message_buffer(line.data(), static_cast<int>(line.size()));
    flush_send_buffer();
    std::vector<test_server::Frame> frames;
    for (;;) {
      auto frame = server.next_frame(5000);
      if (!frame) {
        ADD_FAILURE() << "the marker never came";
        break;
      }
      // The text is compared too, so another RAW_TEXT message would be kept as a frame.
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == mark) break;
      frames.push_back(*frame);
    }
    return frames;
  }
  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
};

TEST_F(MakeItems, TheLineGoesOutByteForByte) {
  load_recipes();
  put_ingredient(3, HERB, 5);
  put_ingredient(7, FLASK, 1);
  current_recipe.items[0] = {-1, HERB, 2};
  current_recipe.items[2] = {-1, FLASK, 1};
  rebuild_manufacture_list();
  mix_manufacture_line(MIX_ONCE, "Nothing to mix, add some items.");
  mix_manufacture_line(MIX_ALL, "Nothing to mix, add some items.");
  const auto frames = sent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].type, MAKE_ITEMS);
  // The count of items, then a slot and a low-byte-first quantity for each, then how often to mix:
  // 2 items, slot 3 x 2, slot 7 x 1, once. MIX_ALL sends 255 in the last byte. The empty slot
  // between herbs and flask is left out.
  EXPECT_EQ(frames[0].payload, (bytes{2, 3, 2, 0, 7, 1, 0, 1}));
  EXPECT_EQ(frames[1].payload, (bytes{2, 3, 2, 0, 7, 1, 0, 255}));
  EXPECT_EQ(last_mixed[1].image_id, FLASK);

  clear_manufacture_line();
  mix_manufacture_line(MIX_ONCE, "Nothing to mix, add some items.");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(inventory_test::text_shown(), "Nothing to mix, add some items.");
  // The text compared above comes without its leading byte, 134, so that one is checked in the
  // buffer itself. The cast is needed because a plain char may be signed.
  EXPECT_EQ(static_cast<unsigned char>(inventory_text[0]), 127 + 7);
}

}  // namespace

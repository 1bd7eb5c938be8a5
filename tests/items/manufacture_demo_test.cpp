// Manufacture against the demo world: the stored recipe goes on the line, MAKE_ITEMS leaves
// byte for byte, the world makes the potion (inventory, text and potion experience) and the
// recipe takes the product's name; a wrong line loses its ingredients.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/options.h"
#include "items/inventory_demo_fixture.h"
#include "items/manufacture.h"
#include "login/login.h"
#include "windows/session.h"
#include "windows/stats.h"

namespace {

using namespace inventory_test;

class ManufactureDemo : public InventoryDemo {
 protected:
  void SetUp() override {
    InventoryDemo::SetUp();
    reset_options_for_tests();
    cleanup_manufacture();
    set_login_name("tester");
    std::remove((std::string(server_config_dir()) + "recipes_tester.dat").c_str());
    std::remove((std::string(server_config_dir()) + "recipes_tester.names").c_str());
  }
  void TearDown() override {
    cleanup_manufacture();
    std::remove((std::string(server_config_dir()) + "recipes_tester.dat").c_str());
    std::remove((std::string(server_config_dir()) + "recipes_tester.names").c_str());
    set_login_name("");
    InventoryDemo::TearDown();
  }
  void type(const std::string& line) {
    send(RAW_TEXT, bytes(line.begin(), line.end()));
  }
};

TEST_F(ManufactureDemo, TwoHerbsAndAFlaskMakeAPotionAndNameTheRecipe) {
  log_in();
  type("#demo manufacture");
  receive_items(1);
  expect_slot(6, FLASK, 2);
  forget_requests();

  load_recipes();
  current_recipe.items[0] = {static_cast<int16_t>(ITEMS[HERBS].unique_id), ITEMS[HERBS].image_id, 2};
  current_recipe.items[1] = {static_cast<int16_t>(ITEMS[FLASK].unique_id), ITEMS[FLASK].image_id, 1};
  rebuild_manufacture_list();
  store_line_in_recipe();  // into the selected recipe, 0
  ASSERT_EQ(recipes[0].can_make, 1);

  // The statistics as the world holds them, so the gain is the difference.
  also_dispatched = {HERE_YOUR_STATS, SEND_PARTIAL_STATS};
  type("#demo stats");
  receive_items(1);
  forget_requests();
  const uint32_t potion_exp = player_stats.potion_exp;
  mix_manufacture_line(MIX_ONCE, "Nothing to mix, add some items.");
  expect_requests({{MAKE_ITEMS, bytes{2, 3, 2, 0, 6, 1, 0, 1}}});
  receive_items(3);  // the inventory, the text and the experience
  expect_slot(2, POTION, 4);
  expect_slot(3, HERBS, 10);
  expect_slot(6, FLASK, 1);
  EXPECT_EQ(inventory_test::text_shown(), "You successfully created 1 Healing Potion");
  EXPECT_EQ(last_exp_gain[SKILL_POTION], 20);
  EXPECT_EQ(player_stats.potion_exp, potion_exp + 20);
  ASSERT_NE(recipes[0].name, nullptr);
  EXPECT_STREQ(recipes[0].name, "Healing Potion");
  EXPECT_EQ(manufacture_line[0].quantity, 2) << "the line follows the new inventory";

  // Three herbs alone: lost.
  current_recipe.items[0].quantity = 3;
  current_recipe.items[1] = {0, 0, 0};
  rebuild_manufacture_list();
  mix_manufacture_line(MIX_ONCE, "Nothing to mix, add some items.");
  expect_requests({{MAKE_ITEMS, bytes{1, 3, 3, 0, 1}}});
  receive_items(2);
  expect_slot(3, HERBS, 7);
  EXPECT_EQ(inventory_test::text_shown(), "You failed to create a[n] Healing Potion, and lost the ingredients.");
}

}  // namespace

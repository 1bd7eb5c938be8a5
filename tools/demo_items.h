// The items of the demo world, shared by the demo-data generator (their pictures in
// "textures/items1.dds" and, for image ids from 25 on, "textures/items2.dds", and their lines in the three item information files) and the demo
// world (the inventory it sends and keeps), so that both name every item alike.
#pragma once

#include <cstdint>

namespace demo_items {

// The server's item flag bits.
constexpr uint8_t FLAG_INGREDIENT = 1 << 1;
constexpr uint8_t FLAG_STACKABLE = 1 << 2;
constexpr uint8_t FLAG_USABLE = 1 << 3;

// Body parts of the wear and take-off messages.
constexpr int PART_NONE = -1;
constexpr int PART_WEAPON = 0;
constexpr int PART_SHIELD = 1;
constexpr int PART_CAPE = 2;
constexpr int PART_HELMET = 3;

// Which hands a worn item takes.
constexpr int HANDS_NONE = 0;
constexpr int HANDS_RIGHT = 1;
constexpr int HANDS_LEFT = 2;
constexpr int HANDS_BOTH = HANDS_RIGHT | HANDS_LEFT;

// The knowledge the demo book teaches.
constexpr int BOOK_KNOWLEDGE_ID = 3;

struct Item {
  // Picture image_id % 25 of "textures/items<image_id / 25 + 1>.dds" (5 x 5 pictures of 50 px).
  uint16_t image_id;
  uint16_t unique_id;  // the item's unique id in the 10-byte records
  const char* name;
  const char* looks;  // what examining it tells
  uint8_t flags;
  // The equipment kind as "item_extra_info.txt" writes it ("" for none); the cloak's is
  // written in lower case with blanks around it, as hand-written files have it.
  const char* kind;
  int body_part;       // where your actor wears it, PART_NONE when it is not worn
  uint8_t worn_item;   // the body part's entry in the actor definitions
  int hands;
};

enum item_index : int {
  COINS, BREAD, POTION, HERBS, FLASK, SWORD, SHIELD, AXE, CAP, CLOAK, BOOK, MUSHROOM, RUBY, IRON_ORE, SILVER_ORE,
  FLOWERS, ITEM_COUNT
};

inline constexpr Item ITEMS[ITEM_COUNT] = {
    {0, 1001, "Gold Coins", "A handful of gold coins.", FLAG_STACKABLE, "", PART_NONE, 0, HANDS_NONE},
    {1, 1002, "Bread", "A loaf of bread, still warm.", FLAG_STACKABLE | FLAG_USABLE, "", PART_NONE, 0, HANDS_NONE},
    {2, 1003, "Healing Potion", "A red potion that closes wounds.", FLAG_STACKABLE | FLAG_USABLE, "", PART_NONE, 0,
     HANDS_NONE},
    {3, 1004, "Herbs", "Fragrant herbs for potions.", FLAG_STACKABLE | FLAG_INGREDIENT, "", PART_NONE, 0, HANDS_NONE},
    {4, 1005, "Empty Flask", "A clear glass flask.", FLAG_STACKABLE | FLAG_INGREDIENT, "", PART_NONE, 0, HANDS_NONE},
    {5, 1006, "Iron Sword", "A plain iron sword.", 0, "RIGHT_HAND", PART_WEAPON, 1, HANDS_RIGHT},
    {6, 1007, "Wooden Shield", "A round shield of oak.", 0, "LEFT_HAND", PART_SHIELD, 1, HANDS_LEFT},
    {7, 1008, "Battle Axe", "A heavy axe for both hands.", 0, "BOTH_HANDS", PART_WEAPON, 1, HANDS_BOTH},
    {8, 1009, "Leather Cap", "A cap of brown leather.", 0, "HEAD", PART_HELMET, 1, HANDS_NONE},
    {9, 1010, "Wool Cloak", "A warm cloak of grey wool.", 0, " cloak ", PART_CAPE, 1, HANDS_NONE},
    {10, 1011, "Book of Herbs", "A book on the herbs of the region.", FLAG_USABLE, "", PART_NONE, 0, HANDS_NONE},
    // The second sheet's pictures.
    {25, 1012, "Red Mushroom", "A red mushroom with white spots.", FLAG_STACKABLE | FLAG_INGREDIENT, "", PART_NONE, 0,
     HANDS_NONE},
    {31, 1013, "Ruby", "A deep red gem.", FLAG_STACKABLE, "", PART_NONE, 0, HANDS_NONE},
    // The ores the banker keeps for you, back on the first sheet.
    {11, 1014, "Iron Ore", "A lump of rusty brown iron ore.", FLAG_STACKABLE | FLAG_INGREDIENT, "", PART_NONE, 0,
     HANDS_NONE},
    {12, 1015, "Silver Ore", "A grey lump veined with silver.", FLAG_STACKABLE | FLAG_INGREDIENT, "", PART_NONE, 0,
     HANDS_NONE},
    // What the flower bush beside where you start gives.
    {13, 1016, "Flowers", "A bunch of pink flowers, fresh from the bush.", FLAG_STACKABLE | FLAG_INGREDIENT, "",
     PART_NONE, 0, HANDS_NONE},
};

}  // namespace demo_items

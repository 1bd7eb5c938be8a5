// Equipped players of the demo world: the enhanced-actor message (ADD_NEW_ENHANCED_ACTOR) that
// adds one with its look, guild tag and health, and the messages that put an item on
// (ACTOR_WEAR_ITEM) or take it off (ACTOR_UNWEAR_ITEM). The part numbers are those of the demo
// data's humanoid ("data/actor_defs/humanoid.xml"); a feature of the demo world that needs
// another player in view makes an EquippedPlayer and hands it to DemoWorld::add_player.
//
// Written from the protocol's message tables, never from the client's code. Plain functions
// over values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_server {

// Part numbers of the demo data's humanoid.
namespace demo_parts {
// Actor types of the playable humanoids (all one model of another size).
constexpr int8_t HUMAN_FEMALE = 0;
constexpr int8_t HUMAN_MALE = 1;
// Skins: 0 brown, 1 normal, 2 pale, 3 tan, 4 dark blue, 5 white.
constexpr uint8_t SKIN_NORMAL = 1;
constexpr uint8_t SKIN_PALE = 2;
// Hair 0-15 in six colours (0 brown, 1 black, 2 blond, 3 red, 4 grey, 5 white, then again).
constexpr uint8_t HAIR_BROWN = 0;
constexpr uint8_t HAIR_BLACK = 1;
// Shirts 0-11 in six colours (0 blue stripes, 1 green, 2 red, 3 grey, 4 yellow, 5 purple).
constexpr uint8_t SHIRT_BLUE = 0;
constexpr uint8_t SHIRT_GREEN = 1;
// Trousers 0-8 (0 brown, 1 grey, 2 green, then again), boots 0-5 (0 brown, 1 black, ...),
// heads 0-4.
constexpr uint8_t LEGS_BROWN = 0;
constexpr uint8_t LEGS_GREY = 1;
constexpr uint8_t BOOTS_BROWN = 0;
constexpr uint8_t BOOTS_BLACK = 1;
// Worn items and their "none" numbers.
constexpr uint8_t SHIELD_ROUND = 0;
constexpr uint8_t SHIELD_BLUE = 1;
constexpr uint8_t SHIELD_GREEN = 2;
constexpr uint8_t SHIELD_NONE = 11;
constexpr uint8_t WEAPON_NONE = 0;  // the bare hand
constexpr uint8_t WEAPON_SWORD = 1;
constexpr uint8_t WEAPON_FIRE_SWORD = 15;  // a kind that glows
constexpr uint8_t WEAPON_GLOVE = 47;       // worn on the hand
constexpr uint8_t CAPE_RED = 0;
constexpr uint8_t CAPE_BLUE = 1;
constexpr uint8_t CAPE_GREEN = 2;
constexpr uint8_t CAPE_PURPLE = 3;
constexpr uint8_t CAPE_NONE = 30;
constexpr uint8_t HELMET_IRON = 0;
constexpr uint8_t HELMET_BRONZE = 1;
constexpr uint8_t HELMET_DARK = 2;
constexpr uint8_t HELMET_NONE = 20;
constexpr uint8_t NECK_NONE = 0;
constexpr uint8_t NECK_GOLD = 1;
constexpr uint8_t NECK_SILVER = 2;
// Eyes 0-11.
constexpr uint8_t EYES_BLUE = 0;
}  // namespace demo_parts

// Body parts of the wear and unwear messages.
namespace body_parts {
constexpr uint8_t WEAPON = 0;
constexpr uint8_t SHIELD = 1;
constexpr uint8_t CAPE = 2;
constexpr uint8_t HELMET = 3;
constexpr uint8_t LEGS = 4;
constexpr uint8_t SHIRT = 5;
constexpr uint8_t BOOTS = 6;
constexpr uint8_t NECK = 7;
}  // namespace body_parts

// How an equipped character looks: its actor type and the part numbers it wears.
struct PlayerLook {
  int8_t type = demo_parts::HUMAN_MALE;
  uint8_t skin = demo_parts::SKIN_NORMAL;
  uint8_t hair = demo_parts::HAIR_BROWN;
  uint8_t shirt = demo_parts::SHIRT_BLUE;
  uint8_t legs = demo_parts::LEGS_BROWN;
  uint8_t boots = demo_parts::BOOTS_BROWN;
  uint8_t head = 0;
  uint8_t shield = demo_parts::SHIELD_NONE;
  uint8_t weapon = demo_parts::WEAPON_NONE;
  uint8_t cape = demo_parts::CAPE_NONE;
  uint8_t helmet = demo_parts::HELMET_NONE;
  uint8_t eyes = demo_parts::EYES_BLUE;
  uint8_t neck = demo_parts::NECK_NONE;
};

// One equipped character in view.
struct EquippedPlayer {
  int16_t id = 0;
  int x = 0, y = 0;       // cell
  int16_t heading = 0;    // degrees
  PlayerLook look;
  uint8_t frame = 4;      // standing idle
  uint16_t max_health = 60, cur_health = 60;
  int8_t kind = 1;        // a player
  std::string name;
  // The guild tag shown after the name (one to four characters, none when empty) and the
  // index of its text colour.
  std::string guild_tag;
  uint8_t guild_colour = 16;
  uint16_t scale_word = 16384;  // size x 16384
  uint8_t mount = 255;          // the actor type of its mount; 255 none
};

// The name as the message carries it: the player's name, then " ", the colour code and the
// tag when there is one.
std::string equipped_player_name(const EquippedPlayer& player);
// The ADD_NEW_ENHANCED_ACTOR payload: id, cell, heading, type, the parts, frame, health, kind,
// the NUL-terminated name, then scale, mount, eyes and neck.
std::vector<uint8_t> enhanced_actor_payload(const EquippedPlayer& player);
// ACTOR_WEAR_ITEM: the actor puts the item on the body part. ACTOR_UNWEAR_ITEM: takes it off.
std::vector<uint8_t> wear_item_payload(int16_t id, uint8_t body_part, uint8_t item);
std::vector<uint8_t> unwear_item_payload(int16_t id, uint8_t body_part);
// The body part of a name ("weapon", "shield", "cape", "helmet", "legs", "shirt", "boots",
// "neck"), -1 for any other.
int body_part_named(const std::string& name);
// The part number the item of that body part has while worn by the player.
uint8_t worn_item(const PlayerLook& look, uint8_t body_part);
// Sets it (a "none" number takes the part off).
void set_worn_item(PlayerLook* look, uint8_t body_part, uint8_t item);
// The "none" number of a worn item's body part (weapon 0, shield 11, cape 30, helmet 20,
// neck 0); -1 for the body parts that are never bare (legs, shirt, boots).
int none_item(uint8_t body_part);

}  // namespace test_server

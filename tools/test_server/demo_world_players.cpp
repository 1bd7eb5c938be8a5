// Equipped players: the enhanced-actor, wear and unwear messages; what you wear and
// "#demo wear", which dresses you; Mira, who takes her helmet off and puts it on again every
// few seconds; and the other players that features add.
#include "test_server/demo_world_players.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

namespace {

// The number of body parts, and their names as "#demo wear" takes them.
constexpr int BODY_PART_COUNT = 8;
// The index is the body part number that the wear messages carry, so the order must stay that of
// body_parts (weapon 0 up to neck 7): body_part_named returns the index as it is, and on_wear
// reads the name back by it.
const char* const BODY_PART_NAMES[BODY_PART_COUNT] = {"weapon", "shield", "cape", "helmet",
                                                      "legs",   "shirt",  "boots", "neck"};
// A tag longer than this is not sent whole.
constexpr size_t LONGEST_GUILD_TAG = 4;
// A part number typed after "#demo wear <part>" is one byte.
constexpr long LARGEST_ITEM = 255;

// Turns a body part number into a pointer to the byte of the look that holds it, so that reading
// and setting share one table. A number above 7 gives null, which both callers test for. The
// pointer reaches into the look and lasts no longer than it.
uint8_t* worn_field(PlayerLook* look, uint8_t body_part) {
  switch (body_part) {
    case body_parts::WEAPON:
      return &look->weapon;
    case body_parts::SHIELD:
      return &look->shield;
    case body_parts::CAPE:
      return &look->cape;
    case body_parts::HELMET:
      return &look->helmet;
    case body_parts::LEGS:
      return &look->legs;
    case body_parts::SHIRT:
      return &look->shirt;
    case body_parts::BOOTS:
      return &look->boots;
    case body_parts::NECK:
      return &look->neck;
    default:
      return nullptr;
  }
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 can have.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// Mira with the tag "MIST" in colour 8 becomes "Mira", a blank, the byte 127 + 8 = 135 and "MIST":
// ten bytes. Without a tag neither the blank nor the colour byte is added.
std::string equipped_player_name(const EquippedPlayer& player) {
  std::string name = player.name;
  if (!player.guild_tag.empty()) {
    name += ' ';
    name += static_cast<char>(FIRST_COLOUR_CODE + player.guild_colour);
    name += player.guild_tag.substr(0, LONGEST_GUILD_TAG);
  }
  return name;
}

// The order and width of the fields are the message format, so nothing may be moved or left out.
// There are 28 bytes before the name, then the name and its NUL, then 5 more: Mira's ten-byte name
// makes a payload of 44 bytes.
std::vector<uint8_t> enhanced_actor_payload(const EquippedPlayer& player) {
  const PlayerLook& look = player.look;
  std::vector<uint8_t> bytes;
  put16(bytes, player.id);
  // Only the low 11 bits of a coordinate are sent, so cells 0 to 2047 arrive unchanged and 2050
  // would arrive as 2.
  put16(bytes, player.x & 0x7FF);
  put16(bytes, player.y & 0x7FF);
  put16(bytes, 0);  // no buffs
  put16(bytes, player.heading);
  bytes.push_back(static_cast<uint8_t>(look.type));
  bytes.push_back(0);  // not used
  // These ten go out in the order of the message. Eyes and neck are not among them; they follow
  // the name at the very end.
  for (uint8_t part : {look.skin, look.hair, look.shirt, look.legs, look.boots, look.head, look.shield, look.weapon,
                       look.cape, look.helmet})
    bytes.push_back(part);
  bytes.push_back(player.frame);
  put16(bytes, player.max_health);
  put16(bytes, player.cur_health);
  bytes.push_back(static_cast<uint8_t>(player.kind));
  const std::string name = equipped_player_name(player);
  bytes.insert(bytes.end(), name.begin(), name.end());
  // The name has no length field, so this NUL is what tells a reader where the scale begins.
  bytes.push_back(0);
  put16(bytes, player.scale_word);
  bytes.push_back(player.mount);
  bytes.push_back(look.eyes);
  bytes.push_back(look.neck);
  return bytes;
}

// Four bytes: the id with its low byte first, the body part, the item. The unwear message is the
// same without the item, since the body part alone says what comes off.
std::vector<uint8_t> wear_item_payload(int16_t id, uint8_t body_part, uint8_t item) {
  std::vector<uint8_t> bytes;
  put16(bytes, id);
  bytes.push_back(body_part);
  bytes.push_back(item);
  return bytes;
}

std::vector<uint8_t> unwear_item_payload(int16_t id, uint8_t body_part) {
  std::vector<uint8_t> bytes;
  put16(bytes, id);
  bytes.push_back(body_part);
  return bytes;
}

// Compares without regard to case, so "Cape" gives 2. An empty name matches nothing, which is how
// on_wear ends up sending its usage line when no part is typed.
int body_part_named(const std::string& name) {
  const std::string wanted = lower(name);
  for (int part = 0; part < BODY_PART_COUNT; ++part)
    if (wanted == BODY_PART_NAMES[part]) return part;
  return -1;
}

// Works on a copy because worn_field needs a look it may change. An unknown body part gives 0,
// which is also a valid part number, so the result does not reveal a wrong body part.
uint8_t worn_item(const PlayerLook& look, uint8_t body_part) {
  PlayerLook copy = look;
  const uint8_t* field = worn_field(&copy, body_part);
  return field ? *field : 0;
}

// An unknown body part changes nothing.
void set_worn_item(PlayerLook* look, uint8_t body_part, uint8_t item) {
  if (uint8_t* field = worn_field(look, body_part)) *field = item;
}

// Returns int so that -1 stays apart from the byte values; check for it before narrowing to
// uint8_t, as on_wear does.
int none_item(uint8_t body_part) {
  switch (body_part) {
    case body_parts::WEAPON:
      return demo_parts::WEAPON_NONE;
    case body_parts::SHIELD:
      return demo_parts::SHIELD_NONE;
    case body_parts::CAPE:
      return demo_parts::CAPE_NONE;
    case body_parts::HELMET:
      return demo_parts::HELMET_NONE;
    case body_parts::NECK:
      return demo_parts::NECK_NONE;
    default:
      return -1;
  }
}

// ---- the players of the demo world ----

PlayerLook DemoWorld::your_starting_look() {
  // Parts not set here keep the defaults of PlayerLook, so you start with no cape and no helmet.
  PlayerLook look;
  look.weapon = demo_parts::WEAPON_FIRE_SWORD;
  look.shield = demo_parts::SHIELD_GREEN;
  look.neck = demo_parts::NECK_GOLD;
  return look;
}

// Builds a new value on each call from the options alone. dress_mira calls it too, to learn which
// helmet to put back on.
EquippedPlayer DemoWorld::mira(const Options& options) {
  EquippedPlayer mira;
  mira.id = MIRA_ID;
  mira.x = options.start_x + MIRA_DX;
  mira.y = options.start_y + MIRA_DY;
  mira.look.type = demo_parts::HUMAN_FEMALE;
  mira.look.skin = demo_parts::SKIN_PALE;
  mira.look.hair = demo_parts::HAIR_BLACK;
  // Her own green shirt is magenta ("custom/player/mira/").
  mira.look.shirt = demo_parts::SHIRT_GREEN;
  mira.look.legs = demo_parts::LEGS_GREY;
  mira.look.boots = demo_parts::BOOTS_BLACK;
  mira.look.cape = demo_parts::CAPE_PURPLE;
  mira.look.helmet = demo_parts::HELMET_BRONZE;
  mira.look.neck = demo_parts::NECK_SILVER;
  mira.name = "Mira";
  mira.guild_tag = "MIST";
  mira.guild_colour = 8;  // orange
  return mira;
}

// Ids are unique in players_: a second player with the same id replaces the first in its place.
// The message goes out under the lock, so it cannot cross with a change dress_mira makes. Takes
// lock_ itself, so the caller must not hold it.
void DemoWorld::add_player(const EquippedPlayer& player) {
  std::lock_guard<std::mutex> guard(lock_);
  auto same =
      std::find_if(players_.begin(), players_.end(), [&](const EquippedPlayer& p) { return p.id == player.id; });
  if (same != players_.end())
    *same = player;
  else
    players_.push_back(player);
  if (logged_in_) server_.send(ADD_NEW_ENHANCED_ACTOR, enhanced_actor_payload(player));
}

PlayerLook DemoWorld::your_look() {
  std::lock_guard<std::mutex> guard(lock_);
  return your_look_;
}

// The look is written only when the id is found; otherwise the caller's value stays as it was.
bool DemoWorld::player_look(int16_t id, PlayerLook* look) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const EquippedPlayer& player : players_)
    if (player.id == id) {
      *look = player.look;
      return true;
    }
  return false;
}

void DemoWorld::on_wear(const std::string& argument) {
  const size_t blank = argument.find(' ');
  // Without a blank, find gives npos and substr takes the whole argument as the part name.
  const int part = body_part_named(argument.substr(0, blank));
  // Skips repeated blanks: in "cape   3" the item starts at the 3. With nothing but blanks after
  // the part the result is npos, and the item stays empty.
  const size_t item_start = blank == std::string::npos ? std::string::npos : argument.find_first_not_of(' ', blank);
  std::string item = item_start == std::string::npos ? "" : argument.substr(item_start);
  // Keeps one word only, so "3 extra" counts as "3".
  item = item.substr(0, item.find(' '));
  if (part < 0 || item.empty()) {
    server_.send(RAW_TEXT, server_notice("#demo wear <part> <number>, or #demo wear <part> off; parts: weapon, shield, "
                                         "cape, helmet, legs, shirt, boots, neck"));
    return;
  }
  const uint8_t body_part = static_cast<uint8_t>(part);
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_) return;
  if (lower(item) == "off") {
    // Legs, shirt and boots have no "none" number and are refused here, before anything is stored
    // or sent.
    if (none_item(body_part) < 0) {
      server_.send(RAW_TEXT, server_notice("You cannot take your " + std::string(BODY_PART_NAMES[part]) + " off."));
      return;
    }
    // The stored look takes the "none" number, 30 for a cape, so that your_look agrees with what
    // the client is told.
    set_worn_item(&your_look_, body_part, static_cast<uint8_t>(none_item(body_part)));
    server_.send(ACTOR_UNWEAR_ITEM, unwear_item_payload(YOUR_ID, body_part));
    return;
  }
  char* end = nullptr;
  const long number = strtol(item.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
  // refused, as is a word without digits. A number too large for a long is clamped and then fails
  // the range check.
  if (*end || number < 0 || number > LARGEST_ITEM) {
    server_.send(RAW_TEXT, server_notice("A part number is 0 to 255."));
    return;
  }
  set_worn_item(&your_look_, body_part, static_cast<uint8_t>(number));
  server_.send(ACTOR_WEAR_ITEM, wear_item_payload(YOUR_ID, body_part, static_cast<uint8_t>(number)));
}

// A loop that runs until stopping_ is set. It holds lock_ except while it waits, so each change of
// her look and its message form one step for the other methods.
void DemoWorld::dress_mira() {
  std::unique_lock<std::mutex> guard(lock_);
  // Taken from a newly built Mira because her stored look holds HELMET_NONE while she is
  // bareheaded.
  const uint8_t helmet = mira(options_).look.helmet;
  auto next = std::chrono::steady_clock::now();
  while (!stopping_) {
    if (options_.mira_helmet_ms <= 0) {
      // A period of zero or less turns the changes off; the loop then sleeps until woken and looks
      // at stopping_ again.
      dressing_wake_.wait(guard);
      continue;
    }
    // Adds to the previous due time instead of the present, so late wakes do not add up: with 3000
    // ms the changes fall due at 3000, 6000 and 9000.
    next += std::chrono::milliseconds(options_.mira_helmet_ms);
    // The predicate sends the thread back to waiting after a wake that is not a stop, so she never
    // changes early.
    dressing_wake_.wait_until(guard, next, [this] { return stopping_; });
    if (stopping_) break;
    auto her = std::find_if(players_.begin(), players_.end(), [](const EquippedPlayer& p) { return p.id == MIRA_ID; });
    if (her == players_.end()) continue;
    const bool wearing = her->look.helmet != demo_parts::HELMET_NONE;
    her->look.helmet = wearing ? demo_parts::HELMET_NONE : helmet;
    // Her look has already changed by now, so it goes on alternating while nobody is logged in;
    // only the message is skipped.
    if (!logged_in_) continue;
    if (wearing)
      server_.send(ACTOR_UNWEAR_ITEM, unwear_item_payload(MIRA_ID, body_parts::HELMET));
    else
      server_.send(ACTOR_WEAR_ITEM, wear_item_payload(MIRA_ID, body_parts::HELMET, helmet));
  }
}

}  // namespace test_server

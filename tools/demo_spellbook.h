// The magic of the demo world, shared by the demo-data generator ("spells.xml" and the icons
// of "textures/sigils.dds") and the demo world (the sigils it gives you and its answers to
// CAST_SIGILS), so that both name every spell alike.
//
// The sigils texture is an 8 x 8 grid of 32-pixel icons: the sigils' own at their ids 0-25,
// the spells' at 26-31 and the active effects' at 32 + effect id.
#pragma once

#include <cstdint>

namespace demo_sigils {

constexpr int ICON_GRID = 8;
constexpr int ICON_SIZE = 32;
constexpr int SIGIL_COUNT = 26;
constexpr int EFFECT_ICON_BASE = 32;

// The sigils' ids (the 26 of the standard set, by name).
enum sigil : uint8_t {
  CHANGE, RESTORE, SPACE, INCREASE, DECREASE, TEMPORARY, PERMANENT, MOVE, LOCAL, GLOBAL, FIRE, WATER, AIR, EARTH,
  SPIRIT, MATTER, ENERGY, MAGIC, DESTROY, CREATE, KNOWLEDGE, PROTECTION, REMOVE, HEALTH, LIFE, DEATH
};
inline constexpr const char* SIGIL_NAMES[SIGIL_COUNT] = {
    "Change", "Restore", "Space",  "Increase", "Decrease", "Temporary", "Permanent", "Move",      "Local",
    "Global", "Fire",    "Water",  "Air",      "Earth",    "Spirit",    "Matter",    "Energy",    "Magic",
    "Destroy", "Create", "Knowledge", "Protection", "Remove", "Health", "Life",      "Death"};

// What the world answers to a cast of the spell: accepted at once (SPELL_CAST 1) or after a
// target is given (SPELL_CAST 4).
enum cast_answer : int { CAST_AT_ONCE, CAST_NEEDS_TARGET };

struct Spell {
  uint8_t id;
  const char* name;
  const char* description;
  uint8_t icon;
  uint8_t sigils[3];  // 255: none
  int mana;
  const char* skill;  // the "lvl" element's skill short name
  int level;
  int reagent_image;  // an item image id of demo_items.h
  int reagent_quantity;
  int group;
  int buff;     // effect id of its buff, -1 none
  int effect;   // the active effect it starts (GET_ACTIVE_SPELL), -1 none
  int duration; // seconds the effect lasts (SEND_BUFF_DURATION)
  cast_answer answer;
};

constexpr int SPELL_COUNT = 4;
constexpr uint8_t NO_SIGIL = 255;
// A heal with a buff, a poison cure, a bolt at a target that needs an attack level, and a
// spell that needs herbs.
inline constexpr Spell SPELLS[SPELL_COUNT] = {
    {1, "Heal", "Restores some of your health and shields you a while.", 26, {RESTORE, HEALTH, NO_SIGIL}, 5, "mag",
     1, 3, 1, 0, 11, 11, 120, CAST_AT_ONCE},
    {2, "Remove Poison", "Takes the poison out of your blood.", 27, {REMOVE, LIFE, NO_SIGIL}, 8, "mag", 2, 2, 1, 0,
     -1, -1, 0, CAST_AT_ONCE},
    {3, "Fire Bolt", "Throws a bolt of fire at a creature.", 28, {FIRE, MOVE, DESTROY}, 12, "att", 40, 31, 1, 1, -1,
     -1, 0, CAST_NEEDS_TARGET},
    {4, "Green Growth", "Makes herbs grow where you stand.", 29, {EARTH, CREATE, NO_SIGIL}, 6, "har", 1, 3, 5, 0, -1,
     -1, 0, CAST_AT_ONCE},
};
inline constexpr const char* GROUP_NAMES[] = {"Healing and nature", "Combat"};
constexpr int GROUP_COUNT = 2;

// The sigils the world gives you at log-in: every sigil the demo spells use, and magic.
constexpr uint32_t OWNED_SIGILS = (1u << RESTORE) | (1u << HEALTH) | (1u << REMOVE) | (1u << LIFE) | (1u << FIRE) |
                                  (1u << MOVE) | (1u << DESTROY) | (1u << EARTH) | (1u << CREATE) | (1u << MAGIC);

}  // namespace demo_sigils

// Where each body part of an equipped actor lies in its square texture atlas, and which of
// the 25 part names feeds it. Shared by the texture threads that compose atlases and by the
// demo-data generator that draws part pictures of the right proportions; no other state.
#pragma once

// Indices into the 25 part names of an equipped actor; an empty name means the part is absent.
enum actor_part_index : int {
  ACTOR_PART_TROUSERS = 0,
  ACTOR_PART_TROUSERS_MASK = 1,
  ACTOR_PART_BOOTS = 2,
  ACTOR_PART_BOOTS_MASK = 3,
  ACTOR_PART_TORSO = 4,
  ACTOR_PART_ARMS = 5,
  ACTOR_PART_TORSO_MASK = 6,
  ACTOR_PART_ARMS_MASK = 7,
  ACTOR_PART_HANDS = 8,
  ACTOR_PART_HEAD = 9,
  ACTOR_PART_HANDS_MASK = 10,
  ACTOR_PART_HEAD_MASK = 11,
  ACTOR_PART_HEAD_BASE = 12,
  ACTOR_PART_TORSO_BASE = 13,
  ACTOR_PART_ARMS_BASE = 14,
  ACTOR_PART_LEGS_BASE = 15,
  ACTOR_PART_FEET_BASE = 16,
  ACTOR_PART_HAIR = 17,
  ACTOR_PART_EYES = 18,
  ACTOR_PART_WEAPON = 19,
  ACTOR_PART_SHIELD = 20,
  ACTOR_PART_HELMET = 21,
  ACTOR_PART_NECK = 22,
  ACTOR_PART_CAPE = 23,
  ACTOR_PART_HANDS_BASE = 24,
  ACTOR_PART_COUNT = 25,
};

// One region of the atlas. Positions and sizes are in units of 1/128 of the atlas side, so a
// region is (w * s) x (h * s) pixels in an atlas of 128 * s pixels. base and mask are -1 for
// regions that only ever copy their texture.
struct actor_atlas_region {
  int texture, base, mask;
  int x, y, w, h;
};

constexpr int ACTOR_ATLAS_UNITS = 128;
constexpr int ACTOR_ATLAS_REGION_COUNT = 13;
// Composed in this order; the first six are masked regions (texture blended over its base skin).
constexpr actor_atlas_region actor_atlas_regions[ACTOR_ATLAS_REGION_COUNT] = {
    {ACTOR_PART_TROUSERS, ACTOR_PART_LEGS_BASE, ACTOR_PART_TROUSERS_MASK, 39, 88, 40, 40},
    {ACTOR_PART_BOOTS, ACTOR_PART_FEET_BASE, ACTOR_PART_BOOTS_MASK, 0, 88, 39, 40},
    {ACTOR_PART_TORSO, ACTOR_PART_TORSO_BASE, ACTOR_PART_TORSO_MASK, 79, 74, 49, 54},
    {ACTOR_PART_ARMS, ACTOR_PART_ARMS_BASE, ACTOR_PART_ARMS_MASK, 0, 48, 40, 40},
    {ACTOR_PART_HANDS, ACTOR_PART_HANDS_BASE, ACTOR_PART_HANDS_MASK, 34, 32, 16, 16},
    {ACTOR_PART_HEAD, ACTOR_PART_HEAD_BASE, ACTOR_PART_HEAD_MASK, 34, 0, 32, 32},
    {ACTOR_PART_HAIR, -1, -1, 0, 0, 34, 48},
    {ACTOR_PART_EYES, -1, -1, 50, 32, 6, 6},
    {ACTOR_PART_WEAPON, -1, -1, 89, 38, 39, 36},
    {ACTOR_PART_SHIELD, -1, -1, 50, 38, 39, 36},
    {ACTOR_PART_HELMET, -1, -1, 40, 74, 39, 14},
    {ACTOR_PART_NECK, -1, -1, 40, 48, 10, 26},
    {ACTOR_PART_CAPE, -1, -1, 66, 0, 62, 38},
};

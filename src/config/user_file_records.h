// The records behind the per-character user files: the stored manufacture recipes, the event
// counters and the chat channel colours. Their owners (manufacture, counters, chat channels)
// keep the tables; the JSON stores read and write them. Kept here, below both, so the stores
// never include a game module's header. Texts in them are ISO-8859-1 like all client text.
#pragma once

#include <cstddef>
#include <cstdint>

// Ingredients on a manufacture line and in a stored recipe.
constexpr int RECIPE_ITEM_COUNT = 6;

// One ingredient of a stored recipe.
struct recipe_item {
  int16_t id;        // the item's unique id, -1 any
  int32_t image_id;  //
  int32_t quantity;  // 0 empty slot
};

// One stored recipe.
struct recipe_entry {
  recipe_item items[RECIPE_ITEM_COUNT];
  char* name;    // malloc'd, null when unnamed
  int can_make;  // 1 when the carried items make it; never stored
};

// The longest counter name kept; a longer stored name is cut.
constexpr size_t COUNTER_NAME_MAX = 100;

// One counter entry of a category.
struct Counter {
  char* name;          // malloc'd, 1 to 100 characters
  uint32_t n_session;  // this session only; never stored
  uint32_t n_total;    // across sessions
  int32_t extra;       // a key within the name: the spell id, or 1 for kills counted from text
};

// The colour of one numbered chat channel.
struct channel_colour {
  uint32_t channel_number;  // 0 = free entry
  int32_t colour;           // colour index 0-27; -1 = none
};

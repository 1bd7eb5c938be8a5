// Item lists files and "item_categories.txt" of any content: the part of an input before
// FILE_SEPARATOR goes through the lists reader, the part after it through the categories
// reader. Every list read keeps its three columns the same length and not empty, and the
// lists written back read back to the same text. The readers' console lines go with every
// input: lines kept from one input to the next would make libFuzzer look for a leak after
// every one.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "items/item_lists.h"

namespace {
std::string written(const std::vector<Item_Lists::List>& lists) {
  std::string text = "2\n\n";
  for (const Item_Lists::List& list : lists) list.write(text);
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), init_text_buffer(), log_chat = 0, true);
  (void)ready;
  std::string lists_text, categories_text;
  fuzz_client::split_files(data, size, &lists_text, &categories_text);
  std::vector<Item_Lists::List> lists;
  Item_Lists::read_lists_text(lists_text, "fuzz", lists);
  for (const Item_Lists::List& list : lists) {
    if (list.get_num_items() == 0) __builtin_trap();
    for (size_t i = 0; i < list.get_num_items(); ++i) (void)(list.get_image_id(i) + list.get_item_id(i) + list.get_quantity(i));
  }
  const std::string once = written(lists);
  std::vector<Item_Lists::List> again;
  Item_Lists::read_lists_text(once, "fuzz", again);
  if (written(again) != once) __builtin_trap();
  std::map<int, int> by_image;
  std::map<uint16_t, int> by_item_id;
  Item_Lists::read_categories_text(categories_text, by_image, by_item_id);
  for (const auto& [image, category] : by_image)
    if (category < 0) __builtin_trap();
  clear_text_buffer();
  return 0;
}

#include "render/selection.h"

#include <cstddef>
#include <vector>

int read_mouse_now = 0;

namespace {
// Per frame: the reports, emptied after each evaluation.
std::vector<selection_entry> entries;
}  // namespace

int register_selectable_object(int id, int type) {
  // The ground and the text are what remains when nothing else is hit: they are not listed.
  // The picking colours tell apart MAX_SELECTION_ENTRIES entries; later ones could not be told
  // from earlier ones.
  if (read_mouse_now && type != SELECTION_GROUND && type != SELECTION_TEXT &&
      entries.size() < static_cast<size_t>(MAX_SELECTION_ENTRIES))
    entries.push_back({id, type});
  return 0;
}

int selection_entry_count() { return static_cast<int>(entries.size()); }
const selection_entry* selection_entries() { return entries.data(); }
void clear_selection_entries() { entries.clear(); }

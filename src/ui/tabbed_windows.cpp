// The remembered tabs. They change only by loading or unpacking; the frames and tab sets
// come with the tabbed windows themselves, whose live selection will then be what is saved.
#include "ui/tabbed_windows.h"

#include "config/client_state.h"
#include "ui/managed_windows.h"

namespace {
// In packing order: statistics, help, notepad and URL list.
constexpr int windows[3] = {MW_STATS, MW_HELP, MW_INFO};
// Per run; 0 at start.
unsigned int remembered[3] = {0, 0, 0};
}  // namespace

unsigned int pack_selected_tabs() {
  unsigned int packed = 0;
  for (int i = 0; i < 3; ++i) packed |= (remembered[i] & 0xF) << (4 * i);
  return packed;
}

void unpack_selected_tabs(unsigned int packed) {
  for (int i = 0; i < 3; ++i) remembered[i] = (packed >> (4 * i)) & 0xF;
}

void save_selected_tabs() {
  char section[64];
  for (int i = 0; i < 3; ++i)
    client_state_write_uint(mwin_state_key(windows[i], section, sizeof(section)), "selected_tab", remembered[i]);
}

void load_selected_tabs() {
  char section[64];
  for (int i = 0; i < 3; ++i)
    remembered[i] = client_state_read_uint(mwin_state_key(windows[i], section, sizeof(section)), "selected_tab",
                                           remembered[i]);
}

int remembered_tab(int managed_index) {
  for (int i = 0; i < 3; ++i)
    if (windows[i] == managed_index) return static_cast<int>(remembered[i]);
  return 0;
}

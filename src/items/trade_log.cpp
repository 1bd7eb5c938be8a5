// The trade log: the copies of both sides taken at your acceptance, the state that follows the
// trade to its end, and the record written to the console and the per-user file.
//
// Invariant: the copies are replaced as a whole at every acceptance and only read while the
// state is 2. A file that cannot be opened costs only that record's file copy.
//
// Main thread only.
#include "items/trade_log.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "items/item_info.h"
#include "login/login.h"

int trade_log_mode = 0;
time_t (*trade_log_clock)() = [] { return time(nullptr); };

namespace {

constexpr int MODE_CONSOLE = 1;
constexpr int MODE_FILE = 2;
constexpr int RECORD_COLOUR = 10;
constexpr int FAILURE_COLOUR = 7;
constexpr const char* YOU_GIVE = "-->";
constexpr const char* YOU_GET = "<--";
constexpr const char* STORAGE_SUFFIX = " (s)";

enum log_state : int { IDLE = 0, ACCEPTED = 1, CLOSED_AFTER_ACCEPT = 2 };

// One copy of one side of the trade.
struct trade_log_side {
  std::string name;
  trade_item items[TRADE_SLOT_COUNT];
  int count = 0;
};

// Per run: the copies of the last acceptance (replaced at the next), and the state.
trade_log_side* your_side = nullptr;
trade_log_side* partner_side = nullptr;
int state = IDLE;
// Per run: the file's path, built on first use; usable when its folders could be made.
std::string file_path;
bool file_path_built = false;
bool file_path_usable = false;

trade_log_side* copy_side(const char* name, const trade_item* items, int count) {
  auto* side = new trade_log_side;
  side->name = name ? name : "";
  side->count = count < 0 ? 0 : count > TRADE_SLOT_COUNT ? TRADE_SLOT_COUNT : count;
  for (int i = 0; i < side->count; ++i) side->items[i] = items[i];
  return side;
}

void free_copies() {
  delete your_side;
  delete partner_side;
  your_side = partner_side = nullptr;
}

void append_lines(std::string& text, const trade_log_side& side, const char* arrow) {
  for (int i = 0; i < side.count; ++i) {
    const trade_item& item = side.items[i];
    if (item.quantity <= 0) continue;
    text += "   ";
    text += arrow;
    text += " " + std::to_string(item.quantity);
    if (count_item_info_matches(item.unique_id, item.image_id) == 1) {
      text += " ";
      text += get_item_description(item.unique_id, item.image_id);
    } else {
      text += " image_id=" + std::to_string(item.image_id);
      text += " id=" + std::to_string(static_cast<uint16_t>(item.unique_id));
    }
    if (item.source != TRADE_FROM_INVENTORY) text += STORAGE_SUFFIX;
    text += "\n";
  }
}

std::string record_text() {
  const time_t now = trade_log_clock();
  struct tm local {};
  localtime_r(&now, &local);
  char when[64];
  if (strftime(when, sizeof(when), "%Y-%m-%d %X", &local) == 0) when[0] = '\0';
  std::string text = "Trade log (" + your_side->name + " <-" + "-> " + partner_side->name + ") " + when + "\n";
  append_lines(text, *your_side, YOU_GIVE);
  append_lines(text, *partner_side, YOU_GET);
  return text;
}

void write_to_console(const std::string& text) {
  size_t length = text.size();
  while (length > 0 && iscntrl(static_cast<unsigned char>(text[length - 1]))) --length;
  add_coloured_text_line(RECORD_COLOUR, CHAT_SERVER, text.c_str(), static_cast<int>(length));
}

const std::string& log_file_path() {
  if (!file_path_built) {
    file_path_built = true;
    const std::string name = std::string("trade_") + get_login_name_lower() + ".log";
    char path[PATH_BUFFER_SIZE];
    file_path_usable = config_dir_save_path(name.c_str(), path) != 0;
    file_path = file_path_usable ? std::string(path) : std::string(server_config_dir()) + name;
  }
  return file_path;
}

void write_to_file(const std::string& text) {
  const std::string& path = log_file_path();
  FILE* file = file_path_usable ? fopen(path.c_str(), "ab") : nullptr;
  bool written = false;
  if (file) {
    written = fwrite(text.data(), 1, text.size(), file) == text.size();
    written = fclose(file) == 0 && written;
  }
  if (written) return;
  const std::string line = std::string(file_write_error_str) + " " + path;
  add_coloured_text_line(FAILURE_COLOUR, CHAT_SERVER, line.c_str(), -1);
  LOG_ERROR("%s: %s \"%s\"\n", "Error", file_write_error_str, path.c_str());
}

}  // namespace

void trade_log_accepted(const char* partner_name, const trade_item* your_items, const trade_item* partner_items,
                        int count) {
  free_copies();
  your_side = copy_side(get_login_name(), your_items, count);
  partner_side = copy_side(partner_name, partner_items, count);
  state = ACCEPTED;
}

void trade_log_closed() { state = state == ACCEPTED ? CLOSED_AFTER_ACCEPT : IDLE; }

void trade_log_aborted() { state = IDLE; }

void trade_log_write_if_done() {
  const bool done = state == CLOSED_AFTER_ACCEPT;
  state = IDLE;
  if (trade_log_mode == 0 || !done || !your_side || !partner_side) return;
  make_item_info_available();
  const std::string text = record_text();
  if (trade_log_mode & MODE_CONSOLE) write_to_console(text);
  if (trade_log_mode & MODE_FILE) write_to_file(text);
}

int trade_log_state() { return state; }

void destroy_trade_log() {
  free_copies();
  state = IDLE;
  file_path.clear();
  file_path_built = file_path_usable = false;
}

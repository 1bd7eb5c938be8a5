// The shared handling of the per-user JSON files. Every log line of a store carries the
// store method's full signature and its line: "signature:line text".
#include "config/json_user_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "chat/text_buffer.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "io/user_file_save.h"

namespace {
constexpr int PROBLEM_COLOUR = 14;
constexpr int SERVER_CHANNEL = 3;

// The whole file as text; false when it cannot be opened or read.
bool read_whole_file(const char* path, std::string* out) {
  FILE* file = fopen(path, "r");
  if (!file) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) out->append(buffer, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}
}  // namespace

bool json_file_is_empty(const char* display_name, const char* path) {
  if (path_exists_on_disk(path) == 0 || file_size_on_disk(path) != 0) return false;
  json_report_problem(display_name, "zero length file ignored, please report if this error persists.");
  return true;
}

void json_report_problem(const char* display_name, const char* text) {
  std::string line = std::string("Problem with ") + display_name + ": " + text;
  add_coloured_text_line(PROBLEM_COLOUR, SERVER_CHANNEL, line.c_str(), -1);
}

void json_report_format_error(const char* display_name) {
  std::string text = std::string("File format error. ") + display_name + " will not be saved until this is corrected.";
  json_report_problem(display_name, text.c_str());
}

void json_report_close_error(const char* signature, size_t line, const char* display_name) {
  json_report_problem(display_name, "closing file failed, use #save to retry if possible.");
  LOG_ERROR("%s:%zu %s%s", signature, line, "Error closing file - ", strerror(errno));
}

int json_store_read(json_store_state* store, const char* signature, size_t line, const char* path,
                    nlohmann::json* doc) {
  LOG_INFO("%s:%zu %s", signature, line, (std::string(" [") + path + "]").c_str());
  if (json_file_is_empty(store->display_name, path)) return 0;
  std::string text;
  if (!read_whole_file(path, &text)) {
    LOG_ERROR("%s:%zu %s", signature, line, (std::string("Failed to open [") + path + "]").c_str());
    return -1;
  }
  try {
    *doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    store->parse_error = true;
    json_report_format_error(store->display_name);
    LOG_ERROR("%s:%zu %s", signature, line, e.what());
    return -1;
  }
  return 1;
}

int json_store_write(json_store_state* store, const char* signature, size_t line, const char* path,
                     const nlohmann::json& doc) {
  LOG_INFO("%s:%zu %s", signature, line, (std::string(" [") + path + "]").c_str());
  if (store->parse_error) {
    json_report_format_error(store->display_name);
    LOG_ERROR("%s:%zu %s", signature, line, "Not saving, because we had a load error.  Fix the problem first.");
    return -1;
  }
  // Texts that are not UTF-8 are written with replacement characters rather than stopping.
  std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  bool opened = false;
  int result = save_user_file_with(path, [&](FILE* out) {
    opened = true;
    return fwrite(text.data(), 1, text.size(), out) == text.size();
  });
  if (result == 0) return 0;
  if (!opened) {
    LOG_ERROR("%s:%zu %s", signature, line, (std::string("Failed to write json [") + path + "]").c_str());
    return -1;
  }
  json_report_close_error(signature, line, store->display_name);
  return -1;
}

// The shared handling of the per-user JSON files. Every log line of a store carries the
// store method's full signature and its line: "signature:line text".
#include "config/json_user_files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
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
  // fread gives 0 both at the end of the file and on a read error, so only ferror tells a complete
  // text from a cut one. It has to be asked before fclose, after which the stream is gone.
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// A floating value cut toward zero into the 64-bit range (NaN as 0), so the casts that
// follow are defined for every number a file can hold.
int64_t truncated(double value) {
  if (std::isnan(value)) return 0;
  // The bound lies just under 2^63 (about 9.223e18), so whatever reaches the cast below fits in 64
  // bits. A value such as 1e300 becomes the largest int64_t instead.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// The unsigned test comes before the integer one because nlohmann's is_number_integer is true for
// unsigned numbers as well. Whole numbers are narrowed by a plain cast, so 4294967297 read as int
// gives 1.
template <typename Target>
bool to_whole(const nlohmann::json& v, Target* out) {
  if (v.is_boolean()) {
    *out = v.get<bool>() ? 1 : 0;
  } else if (v.is_number_unsigned()) {
    *out = static_cast<Target>(v.get<uint64_t>());
  } else if (v.is_number_integer()) {
    *out = static_cast<Target>(v.get<int64_t>());
  } else if (v.is_number_float()) {
    int64_t whole = truncated(v.get<double>());
    // For a signed target the 64-bit value is clamped before it is narrowed: 3e9 read as int gives
    // 2147483647, where a bare cast would give a negative number.
    if constexpr (std::is_signed_v<Target>) {
      if (whole > std::numeric_limits<Target>::max()) whole = std::numeric_limits<Target>::max();
      if (whole < std::numeric_limits<Target>::min()) whole = std::numeric_limits<Target>::min();
    }
    *out = static_cast<Target>(whole);
  } else {
    return false;
  }
  return true;
}
}  // namespace

bool json_file_is_empty(const char* display_name, const char* path) {
  // A missing file is not an empty one: it gives false here, so json_store_read goes on and fails
  // at opening it, with -1 instead of 0.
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

// errno is read before anything else happens, so call this directly after the failed save; another
// library call in between could replace the reason that gets logged.
void json_report_close_error(const char* signature, size_t line, const char* display_name) {
  // The console line writes the chat log, which may change errno.
  int error = errno;
  json_report_problem(display_name, "closing file failed, use #save to retry if possible.");
  LOG_ERROR("%s:%zu %s%s", signature, line, "Error closing file - ", strerror(error));
}

void json_store_log_error(const char* signature, size_t line, const char* text) {
  LOG_ERROR("%s:%zu %s", signature, line, text);
}

int json_store_read(json_store_state* store, const char* signature, size_t line, const char* path,
                    nlohmann::json* doc) {
  LOG_INFO("%s:%zu %s", signature, line, (std::string(" [") + path + "]").c_str());
  if (json_file_is_empty(store->display_name, path)) return 0;
  std::string text;
  // Failing to open leaves parse_error alone. A character without a file yet can therefore still
  // be saved, while a file that exists but does not parse blocks saving.
  if (!read_whole_file(path, &text)) {
    json_store_log_error(signature, line, (std::string("Failed to open [") + path + "]").c_str());
    return -1;
  }
  // A throwing parse never reaches the assignment, so doc keeps what it held. Nothing in this
  // function clears the flag again: a later good read still leaves saves refused.
  try {
    *doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    store->parse_error = true;
    json_report_format_error(store->display_name);
    json_store_log_error(signature, line, e.what());
    return -1;
  }
  return 1;
}

int json_store_write(json_store_state* store, const char* signature, size_t line, const char* path,
                     const nlohmann::json& doc) {
  LOG_INFO("%s:%zu %s", signature, line, (std::string(" [") + path + "]").c_str());
  if (store->parse_error) {
    json_report_format_error(store->display_name);
    json_store_log_error(signature, line, "Not saving, because we had a load error.  Fix the problem first.");
    return -1;
  }
  // Texts that are not UTF-8 are written with replacement characters rather than stopping.
  std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Set from inside the callback, this tells the two failures apart. If the callback never ran, no
  // file was opened for writing; if it ran and the save still failed, the trouble is reported as a
  // failed close, a short fwrite included.
  bool opened = false;
  int result = save_user_file_with(path, [&](FILE* out) {
    opened = true;
    return fwrite(text.data(), 1, text.size(), out) == text.size();
  });
  if (result == 0) return 0;
  if (!opened) {
    json_store_log_error(signature, line, (std::string("Failed to write json [") + path + "]").c_str());
    return -1;
  }
  json_report_close_error(signature, line, store->display_name);
  return -1;
}

bool json_value_as_int(const nlohmann::json& value, int* out) { return to_whole(value, out); }
bool json_value_as_uint(const nlohmann::json& value, unsigned int* out) { return to_whole(value, out); }

bool json_value_as_float(const nlohmann::json& value, float* out) {
  if (value.is_boolean()) {
    *out = value.get<bool>() ? 1.0f : 0.0f;
  } else if (value.is_number()) {
    *out = static_cast<float>(value.get<double>());
  } else {
    // Strings, null, arrays and objects end here, with out untouched, so a default the caller put
    // there beforehand survives.
    return false;
  }
  return true;
}

bool json_integer_in_range(const nlohmann::json& value, int64_t low, int64_t high, int64_t* out) {
  int64_t whole;
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    // Above this limit the cast to int64_t would turn negative and could slip into a range that
    // allows negative numbers. A number written with a fraction or exponent, even 1.0, is stored
    // as floating and refused further down.
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    whole = static_cast<int64_t>(u);
  } else if (value.is_number_integer()) {
    whole = value.get<int64_t>();
  } else {
    return false;
  }
  if (whole < low || whole > high) return false;
  *out = whole;
  return true;
}

std::string json_text_from_latin1(const char* text) {
  if (!text) return std::string();
  char* utf8 = latin1_to_utf8_copy(text, static_cast<int>(strlen(text)));
  // A null text and a failed conversion both come out as an empty string, so a caller cannot tell
  // them apart. The converted copy is malloc'd, hence the free once std::string holds the bytes.
  if (!utf8) return std::string();
  std::string result = utf8;
  free(utf8);
  return result;
}

char* json_text_to_latin1(const std::string& text) {
  char* latin1 = nullptr;
  if (convert_utf8_to_latin1(&latin1, text.c_str(), 0) < 0) return nullptr;
  return latin1;
}

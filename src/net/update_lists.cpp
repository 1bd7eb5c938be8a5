// The main updater's list readers and mirror draw. Bad lines are skipped with a log line;
// nothing here writes outside the caller's buffers: every scan has a width.
#include "net/update_lists.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config/string_utils.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"

namespace {

// A mirror line counts from this many characters on, before and after cutting.
constexpr size_t MIRROR_LINE_MIN = 7;
// The redraws allowed when the drawn mirror is the one that just failed.
constexpr int MIRROR_REDRAWS = 3;
constexpr int DIGEST_HEX_DIGITS = 32;
// Downloads never replace the certificates the game connection trusts.
constexpr const char* PROTECTED_FOLDER = "certificates";

bool host_character(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int mirror_host_is_valid(const char* mirror) {
  const size_t length = strnlen(mirror, MIRROR_NAME_SIZE);
  size_t host_length = 0;
  while (host_length < length && host_character(mirror[host_length])) ++host_length;
  bool valid = length < MIRROR_NAME_SIZE && host_length > 0;
  if (valid && host_length < length) {
    const char* port = mirror + host_length;
    const size_t digits = length - host_length - 1;
    valid = port[0] == ':' && digits >= 1 && digits <= 5 && strspn(port + 1, "0123456789") == digits;
    if (valid) {
      const long value = strtol(port + 1, nullptr, 10);
      valid = value >= 1 && value <= 65535;
    }
  }
  if (!valid) LOG_ERROR("Mirror name \"%.*s\" is not a host name; it is not used", MIRROR_NAME_SIZE - 1, mirror);
  return valid ? 1 : 0;
}

int split_mirror_address(const char* mirror, char* host, size_t host_size, uint16_t* port) {
  if (!mirror_host_is_valid(mirror)) return 0;
  const char* colon = strchr(mirror, ':');
  const size_t host_length = colon ? static_cast<size_t>(colon - mirror) : strlen(mirror);
  if (host_length >= host_size) return 0;
  memcpy(host, mirror, host_length);
  host[host_length] = '\0';
  *port = colon ? static_cast<uint16_t>(strtol(colon + 1, nullptr, 10)) : MIRROR_DEFAULT_PORT;
  return 1;
}

std::string mirror_line_host(const char* line) {
  size_t length = strnlen(line, UPDATE_LINE_SIZE);
  if (length < MIRROR_LINE_MIN || static_cast<unsigned char>(line[0]) < '!' || line[0] == '#') return "";
  while (length > 0 && isspace(static_cast<unsigned char>(line[length - 1]))) --length;
  if (length < MIRROR_LINE_MIN) return "";
  std::string host(line, length);
  return mirror_host_is_valid(host.c_str()) ? host : "";
}

std::vector<std::string> read_mirror_list(FILE* file) {
  std::vector<std::string> mirrors;
  char line[UPDATE_LINE_SIZE];
  while (static_cast<int>(mirrors.size()) < MAX_MIRRORS && fgets(line, sizeof(line), file)) {
    std::string host = mirror_line_host(line);
    if (!host.empty()) mirrors.push_back(std::move(host));
  }
  return mirrors;
}

int draw_mirror_index(int count, int current, const std::function<int(int count)>& draw) {
  if (count < 2) return 0;
  int index = draw(count);
  for (int redraw = 0; redraw < MIRROR_REDRAWS && index == current; ++redraw) index = draw(count);
  // A draw outside the table would index past it.
  return index >= 0 && index < count ? index : 0;
}

int update_name_is_allowed(const char* name) {
  // The list's own rules first: they refuse quietly, as the list may well hold such lines.
  if (name[0] == '\\' || name[0] == '/' || (name[0] != '\0' && name[1] == ':') || strstr(name, "..")) return 0;
  if (!file_name_is_legal(name)) return 0;
  const char* rest = name;
  while (strncmp(rest, "./", 2) == 0) rest += 2;
  const size_t folder_length = strlen(PROTECTED_FOLDER);
  if (strncasecmp(rest, PROTECTED_FOLDER, folder_length) == 0 &&
      (rest[folder_length] == '/' || rest[folder_length] == '\0')) {
    LOG_ERROR("Update list names \"%s\", inside \"%s/\"; it is not fetched", name, PROTECTED_FOLDER);
    return 0;
  }
  return 1;
}

int parse_update_list_line(const char* line, char* name, uint8_t digest[16]) {
  char md5_text[DIGEST_HEX_DIGITS + 1] = "";
  name[0] = '\0';
  // The name is what lies between the first "(" and the next ")"; the digest starts at the
  // first letter or digit after it.
  if (sscanf(line, "%*[^(](%250[^)])%*[^0-9a-zA-Z]%32s", name, md5_text) != 2) return UPDATE_LINE_SKIP;
  if (name[0] == '\0' || md5_text[0] == '\0' || !update_name_is_allowed(name)) return UPDATE_LINE_SKIP;
  if (strcasecmp(md5_text, "none") == 0) return UPDATE_LINE_REMOVE;
  if (strlen(md5_text) != DIGEST_HEX_DIGITS) {
    LOG_ERROR("Update list digest \"%s\" of %s is not 32 hexadecimal digits", md5_text, name);
    return UPDATE_LINE_SKIP;
  }
  for (int i = 0; i < 16; ++i) {
    const int high = hex_value(md5_text[2 * i]), low = hex_value(md5_text[2 * i + 1]);
    if (high < 0 || low < 0) {
      LOG_ERROR("Update list digest \"%s\" of %s is not 32 hexadecimal digits", md5_text, name);
      return UPDATE_LINE_SKIP;
    }
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return UPDATE_LINE_FETCH;
}

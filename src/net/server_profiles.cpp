/*
 * Turns a text list of game servers into an in-memory table and settles which entry this run
 * connects to. Loading has to come first, because choosing, looking up and listing all work on
 * that table; choosing then hands host, port and encryption flag to the connection and prepares
 * the per-server folder. Entries are referred to by their index in the table, with -1 for none.
 * The entry in use and the one stored as default are tracked separately, so saving another default
 * leaves the running connection alone.
 */
#include "net/server_profiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "net/connection.h"

constexpr unsigned LARGEST_PORT = 65535;

// Per run: loaded and chosen once at start-up.
static std::vector<server_profile> profiles;
static int chosen_index = -1;
static int saved_default_index = -1;

// Callers go on as if their check had passed, for instance using an index as non-negative, so this
// must not return. The message goes through "%s" because it may contain a file path, where a
// percent sign would be read as a format.
[[noreturn]] static void profile_fatal(const char* message) {
  LOG_ERROR("%s", message);
  fprintf(stderr, "%s", message);
  FATAL_ERROR_WINDOW("%s", message);
  exit(1);
}

static bool is_word(const char* word, std::initializer_list<const char*> choices) {
  for (const char* c : choices)
    if (strcasecmp(word, c) == 0) return true;
  return false;
}

// Needs id, folder, host and port; a blank or shorter line is dropped silently. Each width in the
// format is one less than its array, leaving room for the terminator.
static void parse_profile_line(const char* line) {
  server_profile p{};
  char fifth[128] = "";
  int before_fifth = 0, after_fifth = 0;
  int fields = sscanf(line, "%19s %19s %59s %u %n%127s %n", p.id, p.dir, p.host, &p.port, &before_fifth, fifth,
                      &after_fifth);
  if (fields < 4) return;
  // The folder name is joined to the user's base folder for every per-server path: it must
  // stay one plain folder name.
  if (strchr(p.dir, '/') || !file_name_is_legal(p.dir)) {
    LOG_ERROR("Server profile [%s] in servers.lst ignored: its folder name is not a plain folder name", p.id);
    return;
  }
  // The connection keeps a 16-bit port: 70000 would quietly become 4464, another server.
  if (p.port > LARGEST_PORT) {
    LOG_ERROR("Server profile [%s] in servers.lst ignored: its port %u is not a TCP port", p.id, p.port);
    return;
  }
  // With "main main example.org 2000 crypt Big map" the fifth word is a keyword, so the
  // description is " Big map". With "main main example.org 2000 Big map" it is not, so the
  // description starts at that word and is again " Big map", unencrypted.
  const char* description = "";
  if (fields >= 5) {
    if (is_word(fifth, {"crypt", "encrypt", "encrypted"})) {
      p.encrypted = 1;
      description = line + after_fifth;
    } else if (is_word(fifth, {"plain", "clear"})) {
      description = line + after_fifth;
    } else {
      description = line + before_fifth;
    }
    // The description keeps the blank in front of it.
    if (description > line && description[-1] == ' ') --description;
  }
  strcpy_capped(p.description, description, sizeof(p.description));
  profiles.push_back(p);
}

void load_server_profiles(const char* path) {
  char message[256];
  FILE* f = fopen_in_config_dir(path, "rb");
  if (!f) {
    snprintf(message, sizeof(message), "Fatal error: %s file missing!\n", path);
    profile_fatal(message);
  }
  std::vector<char> text;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof(block), f)) > 0) text.insert(text.end(), block, block + n);
  // Has to be asked before fclose, after which the stream may not be touched.
  bool failed = ferror(f);
  fclose(f);
  if (failed) {
    snprintf(message, sizeof(message), "Fatal error: %s read failed!\n", path);
    profile_fatal(message);
  }
  if (text.empty()) {
    snprintf(message, sizeof(message), "Fatal error: %s is empty!\n", path);
    profile_fatal(message);
  }
  text.push_back('\0');
  profiles.clear();
  char* cursor = text.data();
  while (*cursor) {
    char* end = cursor + strcspn(cursor, "\r\n");
    char saved = *end;
    *end = '\0';
    // A '#' anywhere starts a comment, even inside a description.
    if (char* comment = strchr(cursor, '#')) *comment = '\0';
    try {
      parse_profile_line(cursor);
    } catch (const std::bad_alloc&) {
      snprintf(message, sizeof(message), "%s %s", "Fatal error: Too many servers specified in", path);
      profile_fatal(message);
    }
    // A zero here was the terminator of the whole text, so stepping past it would leave the
    // buffer. A "\r\n" ending merely yields an extra empty line, which the parser drops.
    if (!saved) break;
    cursor = end + 1;
  }
}

// Ignores case, and the first of several equal ids wins. An empty id gives -1 without a log entry.
int find_server_profile(const char* id) {
  if (!id || !*id || profiles.empty()) return -1;
  for (size_t i = 0; i < profiles.size(); ++i)
    if (strcasecmp(profiles[i].id, id) == 0) return static_cast<int>(i);
  LOG_ERROR("Server profile ID [%s] not found in servers.lst", id);
  return -1;
}

static void read_saved_default() {
  saved_default_index = -1;
  FILE* f = fopen_in_config_dir("default_server_id.txt", "r");
  if (!f) return;
  char line[128] = "";
  if (fgets(line, sizeof(line), f)) {
    size_t len = strlen(line);
    while (len > 0 && isspace(static_cast<unsigned char>(line[len - 1]))) line[--len] = '\0';
    if (len > 0) saved_default_index = find_server_profile(line);
  }
  fclose(f);
}

void select_server_profile() {
  // Read even when the command line decides, since get_default_server_index reports it later.
  read_saved_default();
  int index = find_server_profile(last_command_line_argument());
  if (index < 0) index = saved_default_index;
  if (index < 0) index = find_server_profile("main");
  if (index < 0) profile_fatal("Fatal error: Fallback server profile ID [main] not found in servers.lst.");

  const server_profile& p = profiles[index];
  LOG_DEBUG("Using the server profile: %s", p.id);
  chosen_index = index;
  set_connection_server(p.host, p.port, p.encrypted);

  if (!server_config_dir_exists()) {
    char target[PATH_BUFFER_SIZE], source[PATH_BUFFER_SIZE];
    make_dir_chain(server_config_dir(), 0);
    snprintf(target, sizeof(target), "%sov.ini", server_config_dir());
    snprintf(source, sizeof(source), "%smain/ov.ini", user_base_dir());
    copy_file_if_absent(source, target);
    snprintf(source, sizeof(source), "%sov.ini", user_base_dir());
    copy_file_if_absent(source, target);
  }
}

// The pointer leads into the table, so it is valid only until the list is loaded again or freed.
const char* get_server_profile_id() { return chosen_index < 0 ? "<unset>" : profiles[chosen_index].id; }

const char* get_server_profile_dir() { return chosen_index < 0 ? "" : profiles[chosen_index].dir; }

// Falls back to 0 even for an empty table, so check the result against the count.
int get_default_server_index() {
  if (saved_default_index >= 0) return saved_default_index;
  for (size_t i = 0; i < profiles.size(); ++i)
    if (strcasecmp(profiles[i].id, "main") == 0) return static_cast<int>(i);
  return 0;
}

void save_default_server_id(int index) {
  if (index < 0 || index >= static_cast<int>(profiles.size())) return;
  char path[PATH_BUFFER_SIZE];
  snprintf(path, sizeof(path), "%sdefault_server_id.txt", user_base_dir());
  const char* id = profiles[index].id;
  if (save_user_file(path, id, strlen(id)) != 0) {
    LOG_ERROR("%s [%s]", file_write_error_str, path);
    return;
  }
  // Reached only after a successful write, so memory and file agree.
  saved_default_index = index;
}

void add_server_choices(const char* option_name) {
  for (const server_profile& p : profiles) append_option_choice(option_name, p.id, nullptr, 0);
}

void free_server_profiles() {
  profiles.clear();
  profiles.shrink_to_fit();
  chosen_index = -1;
}

int server_profile_count() { return static_cast<int>(profiles.size()); }

const server_profile* server_profile_at(int index) {
  return index < 0 || index >= static_cast<int>(profiles.size()) ? nullptr : &profiles[index];
}

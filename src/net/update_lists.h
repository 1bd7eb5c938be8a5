// The main updater's two list files and its mirror choice, as plain functions over text so
// that tests and fuzzing reach them without threads or sockets: "mirrors.lst" (one mirror
// host a line, optionally "host:port") and the lines of "files.lst" (a file name in
// parentheses and its MD5 digest or "none"). Any thread; no state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

constexpr int MAX_MIRRORS = 256;
// The current mirror's buffer: at most 127 characters and the terminator.
constexpr int MIRROR_NAME_SIZE = 128;
// Lines of both lists are read up to 1023 bytes; longer lines arrive in pieces.
constexpr int UPDATE_LINE_SIZE = 1024;
// The longest file name a "files.lst" line may give.
constexpr int UPDATE_NAME_MAX = 250;
// The port a mirror line without ":port" is reached on.
constexpr uint16_t MIRROR_DEFAULT_PORT = 80;

// 1 when the mirror name holds only host characters (letters, digits, "." and "-"), is
// shorter than MIRROR_NAME_SIZE and ends, if at all, in ":port" with a port of 1-65535. A
// name that is refused is logged. Such a name cannot add a header line or a path to a request.
int mirror_host_is_valid(const char* mirror);
// The host and port of a valid mirror name into host (host_size bytes); 0 for an invalid one.
int split_mirror_address(const char* mirror, char* host, size_t host_size, uint16_t* port);
// The host a "mirrors.lst" line names after cutting its trailing white space, or "" when the
// line does not count: shorter than 7 characters, a first character below "!" or "#", or a
// name that is not a valid mirror.
std::string mirror_line_host(const char* line);
// Every mirror the open list names, in order, at most MAX_MIRRORS.
std::vector<std::string> read_mirror_list(FILE* file);

// Draws the mirror for the next attempt: the first when there are fewer than 2; otherwise a
// random one (draw gives an index below the count it is passed), drawn again while it
// equals current, at most three more times (the fourth draw stands whatever it gives).
int draw_mirror_index(int count, int current, const std::function<int(int count)>& draw);

enum update_line_kind : int {
  UPDATE_LINE_SKIP = 0,    // not an entry, or one that is refused
  UPDATE_LINE_REMOVE = 1,  // digest "none": the updates folder's copy goes
  UPDATE_LINE_FETCH = 2,   // digest given: fetch unless a local copy has it
};

// One "files.lst" line: its kind, the name (UPDATE_NAME_MAX + 1 bytes) and, for
// UPDATE_LINE_FETCH, the 16-byte digest. Names that are absolute, hold "..", a drive colon, a
// backslash or a control byte, or would land in "certificates/" are skipped, as are digests
// that are not 32 hexadecimal digits.
int parse_update_list_line(const char* line, char* name, uint8_t digest[16]);
// The name rule of parse_update_list_line alone: 1 when the updater may write that file.
int update_name_is_allowed(const char* name);

// The demo world's answer to a new character: CREATE_CHARACTER_REQUEST is refused with
// CREATE_CHAR_NOT_OK and the reason when the name is in use (the guard's, or one created in
// this run of the server, in any case), else accepted with CREATE_CHAR_OK; the client then
// logs the new character in, and the log-in that follows dresses you in the looks chosen.
//
// Written from the protocol's tables. Threads: requests come on the server thread; the
// record of created names has its own lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "test_server/demo_world_players.h"
#include "test_server/test_server.h"

namespace test_server {

// The reason given for a name in use.
constexpr const char* NAME_TAKEN_REASON = "That name is already taken in the demo world.";

// What a creation request carries: "name password\0" and eight look bytes.
struct NewCharacterRequest {
  std::string name;
  std::string password;
  PlayerLook look;
};
// Reads the request; nothing when it is cut short (no blank, no NUL or fewer than eight
// bytes after it) or the name is empty.
std::optional<NewCharacterRequest> read_new_character_request(const std::vector<uint8_t>& payload);

class DemoNewCharacters {
 public:
  explicit DemoNewCharacters(Server& server) : server_(server) {}
  // Answers one request; the accepted look, to dress the character at its log-in.
  std::optional<PlayerLook> answer(const Frame& frame);
  // 1 when the name is the guard's or was created before (letters in any case).
  bool taken(const std::string& name);

 private:
  Server& server_;
  std::mutex lock_;                    // guards created_
  std::vector<std::string> created_;   // lower-cased
};

}  // namespace test_server

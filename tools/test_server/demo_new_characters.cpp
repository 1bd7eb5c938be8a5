/*
 * Decides whether a requested character may be created and tells the client. A request is parsed
 * first, its name is then checked against the fixed and the created names, and only an accepted
 * name is recorded before the look goes back to the caller. Names are compared in lower case
 * throughout. An empty result covers both a malformed request and a refused name, but only the
 * refusal sends a reply.
 */
#include "test_server/demo_new_characters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

// The names the demo world's people already have.
constexpr const char* TAKEN_NAMES[] = {"guard"};
constexpr size_t LOOK_BYTES = 8;

std::string lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can give for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::optional<NewCharacterRequest> read_new_character_request(const std::vector<uint8_t>& payload) {
  const auto blank = std::find(payload.begin(), payload.end(), static_cast<uint8_t>(' '));
  if (blank == payload.end()) return std::nullopt;
  // The name ends at the first blank, so a password may itself contain blanks: "Bob my pass" gives
  // "Bob" and "my pass".
  const auto nul = std::find(blank + 1, payload.end(), static_cast<uint8_t>(0));
  // The test for a missing NUL must precede the subtraction, which steps past it. Bytes beyond the
  // eight are ignored.
  if (nul == payload.end() || static_cast<size_t>(payload.end() - (nul + 1)) < LOOK_BYTES) return std::nullopt;
  NewCharacterRequest r;
  r.name.assign(payload.begin(), blank);
  r.password.assign(blank + 1, nul);
  if (r.name.empty()) return std::nullopt;
  const uint8_t* look = &*(nul + 1);
  // skin, hair, shirt, pants, boots, actor type, head, eyes
  r.look.skin = look[0];
  r.look.hair = look[1];
  r.look.shirt = look[2];
  r.look.legs = look[3];
  r.look.boots = look[4];
  r.look.type = static_cast<int8_t>(look[5]);
  r.look.head = look[6];
  r.look.eyes = look[7];
  return r;
}

bool DemoNewCharacters::taken(const std::string& name) {
  const std::string key = lower(name);
  // The key is in lower case, so entries of TAKEN_NAMES must be too or they would never match.
  for (const char* n : TAKEN_NAMES)
    if (key == n) return true;
  // The lock is taken in here and is not recursive, so answer must call this before taking it
  // itself.
  std::lock_guard<std::mutex> guard(lock_);
  return std::find(created_.begin(), created_.end(), key) != created_.end();
}

std::optional<PlayerLook> DemoNewCharacters::answer(const Frame& frame) {
  const std::optional<NewCharacterRequest> request = read_new_character_request(frame.payload);
  if (!request) {
    fprintf(stderr, "demo world: a creation request cut short (%zu bytes)\n", frame.payload.size());
    return std::nullopt;
  }
  if (taken(request->name)) {
    server_.send(protocol::CREATE_CHAR_NOT_OK, std::vector<uint8_t>(NAME_TAKEN_REASON, NAME_TAKEN_REASON + strlen(NAME_TAKEN_REASON)));
    return std::nullopt;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    created_.push_back(lower(request->name));
  }
  server_.send(protocol::CREATE_CHAR_OK);
  return request->look;
}

}  // namespace test_server

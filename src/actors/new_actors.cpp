#include "actors/new_actors.h"

#include "config/string_utils.h"

namespace {

bool plain_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

int custom_player_folder(const char* player_name, char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  if (!player_name || !player_name[0] || size == 0) return 0;
  for (const char* p = player_name; *p; ++p)
    if (!plain_name_char(*p)) return 0;
  // A name cut short would name another player's folder.
  if (snprintf_capped(out, size, "custom/player/%s/", player_name) >= static_cast<int>(size)) {
    out[0] = '\0';
    return 0;
  }
  return 1;
}

void custom_guild_folder(uint32_t guild_id, char* out, size_t size) {
  snprintf_capped(out, size, "custom/guild/%u/", guild_id);
}

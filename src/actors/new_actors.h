// Equipped (enhanced) actors: player characters with their exchangeable body parts and
// composed textures. Main thread; the caller holds the actor registry lock.
#pragma once

#include <cstddef>
#include <cstdint>

// The folder of a player's own textures, "custom/player/<name>/", into out; 1 when written.
// Only a name of letters, digits and "_" makes a folder: any other (empty, a slash, "..",
// colour codes) gives 0 and an empty out, so a name from the server never leads outside the
// custom folder.
int custom_player_folder(const char* player_name, char* out, size_t size);
// The folder of a guild's own textures, "custom/guild/<id>/", the id printed unsigned.
void custom_guild_folder(uint32_t guild_id, char* out, size_t size);

// The custom texture folders of equipped actors, built from names and ids the server sends.
#include <gtest/gtest.h>

#include <string>

#include "actors/new_actors.h"

TEST(CustomFolders, OnlyPlainPlayerNamesMakeAFolder) {
  struct Case {
    const char* name;
    const char* folder;  // "" for none
  } cases[] = {
      {"aria", "custom/player/aria/"},
      {"Bob_the_2nd", "custom/player/Bob_the_2nd/"},
      {"", ""},
      {"..", ""},
      {"../../etc", ""},
      {"a/b", ""},
      {"a\\b", ""},
      {"a b", ""},
      {"\x85" "red", ""},
      {"caf\xe9", ""},
  };
  for (const Case& c : cases) {
    char out[64] = "stale";
    EXPECT_EQ(custom_player_folder(c.name, out, sizeof(out)), c.folder[0] ? 1 : 0) << c.name;
    EXPECT_STREQ(out, c.folder) << c.name;
  }
  char out[64] = "stale";
  EXPECT_EQ(custom_player_folder(nullptr, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
  // A name that does not fit gives no folder rather than another player's.
  char small[20];
  EXPECT_EQ(custom_player_folder("abcdefghij", small, sizeof(small)), 0);
  EXPECT_STREQ(small, "");
}

TEST(CustomFolders, GuildIdsArePrintedUnsigned) {
  char out[64];
  custom_guild_folder(7u, out, sizeof(out));
  EXPECT_STREQ(out, "custom/guild/7/");
  custom_guild_folder(4000000000u, out, sizeof(out));
  EXPECT_STREQ(out, "custom/guild/4000000000/");
}

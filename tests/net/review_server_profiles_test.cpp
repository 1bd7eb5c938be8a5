// The folder name of a profile becomes part of every per-server path, so a "servers.lst"
// line (a data file that updates can replace) must not be able to point it outside the
// user's base folder.
#include <gtest/gtest.h>

#include <string>

#include "io/ovpathwrapper.h"
#include "net/server_profiles.h"
#include "support/test_support.h"

using namespace orvane_test;

TEST(ServerProfiles, FolderNamesThatLeaveTheBaseFolderAreRefused) {
  write_file(std::string(user_base_dir()) + "servers.lst",
             "up ../../escape host 2000\n"
             "parent .. host 2001\n"
             "abs /etc host 2002\n"
             "nested main/sub host 2003\n"
             "back a\\..\\b host 2004\n"
             "main main host 2005 A good one\n");
  load_server_profiles("servers.lst");
  ASSERT_EQ(server_profile_count(), 1);
  EXPECT_STREQ(server_profile_at(0)->id, "main");
  EXPECT_STREQ(server_profile_at(0)->dir, "main");
}

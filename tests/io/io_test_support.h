// Shared by the io tests: a scratch data folder set as the data_dir option, an empty updates
// folder, a fresh zip table, and the real zip, gzip and xz tools to make fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "config/string_utils.h"
#include "support/test_support.h"

namespace io_test {

inline void run(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Writes the file, creating its folders.
inline void put(const std::string& path, const std::string& content) {
  run("mkdir -p \"$(dirname '" + path + "')\"");
  orvane_test::write_file(path, content);
}

inline std::string content_of(vfs_file* f) {
  return f ? std::string(static_cast<const char*>(vfs_data(f)), static_cast<size_t>(vfs_size(f))) : "<null>";
}

// Opens, reads whole and closes; "<null>" when the open failed.
inline std::string open_text(const std::string& name, const char* first_folder = nullptr) {
  vfs_file* f = file_open(name.c_str(), first_folder);
  std::string text = content_of(f);
  vfs_close(f);
  return text;
}

class FolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    data = orvane_test::make_scratch_dir("data") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    updates = updates_dir();
    run("rm -rf '" + updates + "' '" + std::string(custom_dir()) + "' && mkdir -p '" + updates + "'");
    init_zip_table();
  }
  void TearDown() override {
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  // Zips the given members (paths relative to folder) into zip_path with the zip tool.
  void make_zip(const std::string& folder, const std::string& zip_path, const std::string& members,
                const std::string& flags = "-q") {
    run("cd '" + folder + "' && rm -f '" + zip_path + "' && zip " + flags + " '" + zip_path + "' " + members);
  }
  std::string data;
  std::string updates;
};

}  // namespace io_test

// A fresh options table for each test, run in an empty folder so that no "ov.ini" lies in
// the data-folder position unless the test puts one there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/ini_file.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "support/test_support.h"
#include "world/map_marks.h"

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int run = 0;
    ASSERT_EQ(chdir(orvane_test::make_scratch_dir("options_" + std::to_string(++run)).c_str()), 0);
    // The English texts, whatever a test before this one loaded over them.
    init_localised_strings();
    username[0] = '\0';
    password[0] = '\0';
    strcpy_capped(npc_mark_template, "%s (npc)", sizeof(npc_mark_template));
    reset_options_for_tests();
    reset_ini_file_for_tests();
    register_all_options();
    std::remove(ini_path().c_str());
  }
  void TearDown() override {
    reset_options_for_tests();
    reset_ini_file_for_tests();
  }

  static std::string ini_path() { return std::string(server_config_dir()) + "ov.ini"; }

  static option_record* option(const char* name) {
    option_record* found = find_option(name, INI_FILE_VAR);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // The option's value as the options file would show it, without name and line end.
  static std::string value_text(const char* name) {
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    write_ini_option_line(memory, find_option_index(name, INI_FILE_VAR));
    fclose(memory);
    std::string line(text, size);
    free(text);
    size_t start = line.find("= ");
    return line.substr(start + 2, line.size() - start - 3);
  }
};

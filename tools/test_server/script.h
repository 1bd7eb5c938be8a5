// Scripts for the test server: a plain text file of one step a line, run in order against
// the connected client. The format is described in README.md beside this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_server/test_server.h"

namespace test_server {

// Runs the script's steps in order; false at the first step that fails, with
// "line N: reason" in *error.
bool run_script(Server& server, const std::string& text, std::string* error);
bool run_script_file(Server& server, const std::string& path, std::string* error);

// Splits a script line into words; a double-quoted text is one word (quotes kept) and an
// unquoted "#" starts a comment. False for an unterminated quote.
bool split_script_line(const std::string& line, std::vector<std::string>* words);
// Turns payload words (hex byte pairs, "quoted text", u8:N, u16:N, u32:N, fill:N:HH) into
// bytes; false with the reason for a word that is none of those.
bool parse_payload(const std::vector<std::string>& words, size_t first, std::vector<uint8_t>* bytes,
                   std::string* error);

}  // namespace test_server

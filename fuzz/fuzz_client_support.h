// Shared by the client-wide fuzz targets: a private home and data folder per process, made
// once, and a way to put the input bytes where a reader looks for its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_client {

// Once per process: HOME and the data folder in a scratch folder that goes at exit (memory
// backed where the machine has it), the per-server configuration folder, the built-in
// English texts, libxml2's input bound to the virtual file system (its messages silenced) and
// the sound list's lock.
// Returns the data folder, "/" ended.
const std::string& setup();
// Writes the bytes to that path (its folders made), replacing what was there.
void put(const std::string& path, const uint8_t* data, size_t size);
void put(const std::string& path, const std::string& text);

// Inputs that stand for two files hold the first, the line "%%%%", and the second; without
// that line the second is empty.
constexpr const char* FILE_SEPARATOR = "\n%%%%\n";
void split_files(const uint8_t* data, size_t size, std::string* first, std::string* second);

}  // namespace fuzz_client

// Shared by the fuzz targets: a private home and data folder per process, and a way to put
// the input bytes into a file the readers can open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Creates HOME, the data folder and the zip table once; returns the data folder ("/" ended).
const std::string& setup();
// Writes the bytes to the data folder under name and returns the full path.
std::string put(const char* name, const uint8_t* data, size_t size);

}  // namespace fuzz

// OpenAL failures on demand: the test program puts its own alcOpenDevice, alcCloseDevice,
// alcCreateContext, alGenSources and alGetError in front of OpenAL Soft's, which pass every
// call through unless a test asks for a failure, and count the devices left open.
#pragma once

#include <atomic>

namespace al_faults {

// alcOpenDevice opens nothing while set.
extern std::atomic<int> fail_open;
// alcCreateContext gives no context while set.
extern std::atomic<int> fail_context;
// alGenSources fails with AL_OUT_OF_MEMORY once this many sources were made since reset();
// -1 never.
extern std::atomic<int> source_limit;
// Devices opened and not closed since the program started.
extern std::atomic<int> devices_open;

// No failures, and the source count starts again.
void reset();

}  // namespace al_faults

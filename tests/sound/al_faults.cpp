/*
 * Defines five OpenAL entry points in front of the real library, so that a test can make opening,
 * context creation or source generation fail; calls that are not refused are passed on.
 */
#include "al_faults.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

namespace al_faults {

std::atomic<int> fail_open{0};
std::atomic<int> fail_context{0};
std::atomic<int> source_limit{-1};
std::atomic<int> devices_open{0};

namespace {
std::atomic<int> sources_made{0};
std::atomic<int> pending_error{AL_NO_ERROR};

template <typename F>
F real(const char* name) {
  // RTLD_NEXT looks past this object's own definition, which would otherwise call itself without
  // end.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

// devices_open keeps its value, as a reset closes no device.
void reset() {
  fail_open = 0;
  fail_context = 0;
  source_limit = -1;
  sources_made = 0;
  pending_error = AL_NO_ERROR;
}

}  // namespace al_faults

using namespace al_faults;

extern "C" {

ALCdevice* alcOpenDevice(const ALCchar* name) {
  static auto open = real<ALCdevice* (*)(const ALCchar*)>("alcOpenDevice");
  if (fail_open) return nullptr;
  ALCdevice* device = open(name);
  if (device) ++devices_open;
  return device;
}

ALCboolean alcCloseDevice(ALCdevice* device) {
  static auto close = real<ALCboolean (*)(ALCdevice*)>("alcCloseDevice");
  ALCboolean closed = close(device);
  if (closed) --devices_open;
  return closed;
}

ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes) {
  static auto create = real<ALCcontext* (*)(ALCdevice*, const ALCint*)>("alcCreateContext");
  if (fail_context) return nullptr;
  return create(device, attributes);
}

void alGenSources(ALsizei n, ALuint* names) {
  static auto generate = real<void (*)(ALsizei, ALuint*)>("alGenSources");
  int limit = source_limit;
  // Counts sources generated since reset(), not those alive: with limit 4 and 3 made, a request
  // for 2 is refused whole and names stays unwritten.
  if (limit >= 0 && sources_made + n > limit) {
    pending_error = AL_OUT_OF_MEMORY;
    return;
  }
  generate(n, names);
  sources_made += n;
}

ALenum alGetError(void) {
  static auto get = real<ALenum (*)(void)>("alGetError");
  ALenum error = get();
  // The exchange reports an injected error once, ahead of the real one already fetched and
  // cleared.
  ALenum injected = pending_error.exchange(AL_NO_ERROR);
  return injected != AL_NO_ERROR ? injected : error;
}

}  // extern "C"

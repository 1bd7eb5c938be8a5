// The "ec://" codes of map files from arbitrary bytes: the input is cut into codes of 72 bytes
// (the last one filled up with zero bytes, as the rest of a map entry's name field would give
// it), at most eight, each handed to ec_add_map_code_effect at its own place beside the camera
// centre, the odd ones at the poorer level of detail; then the engine takes a few steps without
// GL, the camera moving across, so that every kind a code names makes and moves particles.
// Every particle must stay at a valid place; nothing read may fault.
//
// The engine runs as on a slow machine: a small particle cap, a frame rate below the lowest
// threshold and the lowest detail level at the start of every input (the level the previous
// input left would make a run depend on what came before it). The kinds make and move the
// same particles, only fewer of them, and the cap, the lowest detail level and the thinning
// are reached at once: at the full cap and frame rate an input took a tenth of a second
// under the sanitizers, too slow for a short run to go far.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/map_codes.h"
#include "fuzz_client_support.h"

namespace {
constexpr size_t MAX_CODES = 8;
constexpr int STEPS = 3;
constexpr ec::Usec STEP_USEC = 100000;
constexpr int CAP = 1000;  // the engine's is 15000 without "poor_man"
constexpr float FRAMERATE = 10.0f;  // frames a second: below 15, the lowest level's rate
constexpr uint16_t START_LEVEL = 1;  // the level new effects take their counts from

ec::Usec fuzz_now = 1000000000;
ec::Usec fuzz_clock() { return fuzz_now; }

// Deletes every effect and handle without a tick: a tick would draw.
void clear_effects() {
  ec_manager.clear();
  ec_in_tick = true;  // keeps ec_destroy_all_effects from ticking; the handles are dead
  ec_destroy_all_effects();
  ec_in_tick = false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_client::setup();
    ec::set_time_source(fuzz_clock);
    return true;
  }();
  (void)ready;
  ec_manager.set_thresholds(CAP, 15.0f, 45.0f);
  ec_manager.framerate = FRAMERATE;
  ec_manager.last_forced_LOD = START_LEVEL;
  ec_manager.center = ec::Vec3();
  for (size_t i = 0; i * EC_MAP_CODE_LENGTH < size && i < MAX_CODES; ++i) {
    char code[EC_MAP_CODE_LENGTH] = {};
    const size_t at = i * EC_MAP_CODE_LENGTH;
    memcpy(code, data + at, size - at < sizeof code ? size - at : sizeof code);
    ec_add_map_code_effect(code, i % 2 ? 6 : 10, static_cast<float>(i) * 2.0f, -static_cast<float>(i), 0.5f);
  }
  ec_manager.time_diff = STEP_USEC;
  for (int s = 0; s < STEPS; ++s) {
    fuzz_now += STEP_USEC;
    ec_manager.center = ec::Vec3(static_cast<float>(s) * 1.5f, 0.0f, 0.0f);
    ec_manager.advance();
    for (const ec::Particle* p : ec_manager.particle_list)
      if (!p->pos.is_valid()) abort();
  }
  clear_effects();
  return 0;
}

// The particle-name mapping: the older particle sources (of a map, a server message, a
// teleporter, a bag) whose definition file names a kind the effect engine draws better become
// effects of that engine instead: fountains, smoke (with "use_fancy_smoke"), teleport flashes
// and teleporters, fires and torches, candles.
#pragma once

// Where a particle source is replaced: -2, the answer add_map_particle_sys gives for a source
// that an effect took.
constexpr int MAPPED_PARTICLE_SOURCE = -2;

// While "use_eye_candy" is on, starts the effect that takes the place of the particle source
// from the definition file path ("./particles/...") at world (x, y, z) and returns
// MAPPED_PARTICLE_SOURCE; returns 0 when the name maps to no effect (or eye candy is off) and
// the source stays an older particle system.
int map_particle_source_to_effect(const char* path, float x, float y, float z);

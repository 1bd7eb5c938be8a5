// The check every binary cal3d file passes before cal3d's own loader sees it. cal3d trusts
// its files: it sizes its tables from counts in the file before reading them, indexes
// vertices, bones and children with the ids the file gives, and walks the bone tree
// recursively. A damaged or forged file could make it allocate without bound, read or write
// outside its tables, or recurse without end. This walk reads the file as cal3d's loader
// does, through the bounds-checked reader, and accepts only what cal3d can load and use
// safely. Pure function of the bytes; any thread.
#pragma once

#include <cstddef>

enum cal3d_file_kind : int {
  CAL3D_SKELETON = 0,  // ".csf"
  CAL3D_MESH = 1,      // ".cmf"
  CAL3D_ANIMATION = 2  // ".caf"
};

// The file versions cal3d's loader accepts.
constexpr int CAL3D_EARLIEST_FILE_VERSION = 699;
constexpr int CAL3D_CURRENT_FILE_VERSION = 1100;
// Texture-coordinate sets per vertex accepted in a mesh.
constexpr int CAL3D_MAX_TEXTURE_SETS = 16;

// true when cal3d may load the file. bone_count, when 0 or more, is the number of bones of
// the skeleton the file is meant for: every bone id a mesh or an animation names must lie
// below it. On false, reason (when not null) holds why, cut to reason_size.
bool cal3d_file_is_sound(cal3d_file_kind kind, const void* data, size_t size, int bone_count, char* reason,
                         size_t reason_size);

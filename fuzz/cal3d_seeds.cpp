// Makes the cal3d fuzz target's seeds with cal3d's own saver, so that a fresh clone needs no
// earlier build: a skeleton, a mesh of two submeshes bound to its bones and an animation that
// bends them, each written with the target's leading kind byte (0 skeleton, 1 mesh,
// 2 animation) into the folder given.
// Usage: cal3d_seeds FOLDER
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cal3d_builder.h"

namespace {

using namespace demo::cal3d;

// The file at `path` again at `seed`, behind its kind byte.
bool with_kind(const std::string& path, char kind, const std::string& seed) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(seed, std::ios::binary);
  out.put(kind);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return in.good() || in.eof() ? static_cast<bool>(out) : false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: cal3d_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // A spine of three bones with an arm off the middle one.
  const std::vector<bone> bones = {{"root", -1, {0.0f, 0.0f, 0.0f}},
                                   {"spine", 0, {0.0f, 0.0f, 0.5f}},
                                   {"head", 1, {0.0f, 0.0f, 1.2f}},
                                   {"arm", 1, {0.3f, 0.0f, 1.0f}}};
  mesh_builder body(64, 64), arm(64, 64);
  body.capsule({0.0f, 0.0f, 0.1f}, {0.0f, 0.0f, 1.1f}, 0.25f, 0.2f, 1, {0, 0, 31, 63}, 6, 4);
  body.ellipsoid({0.0f, 0.0f, 1.35f}, {0.15f, 0.15f, 0.18f}, 2, {32, 0, 63, 31}, 6, 4);
  arm.box({0.3f, -0.05f, 0.5f}, {0.4f, 0.05f, 1.0f}, 3, {32, 32, 63, 63});
  try {
    save_skeleton(folder + "/skeleton.csf", bones);
    save_mesh(folder + "/body.cmf", {&body, &arm});
    save_animation(folder + "/wave.caf", bones, 1.0f, 8, [](float t, pose& p) {
      p.turns[3] = rot_y(90.0f * t);
      p.turns[1] = rot_z(20.0f * t);
      p.root_offset = {0.0f, 0.1f * t, 0.0f};
    });
  } catch (const std::exception& e) {
    fprintf(stderr, "cal3d_seeds: %s\n", e.what());
    return 1;
  }
  const bool ok = with_kind(folder + "/skeleton.csf", '\0', folder + "/skeleton.bin") &&
                  with_kind(folder + "/body.cmf", '\1', folder + "/mesh.bin") &&
                  with_kind(folder + "/wave.caf", '\2', folder + "/animation.bin");
  for (const char* name : {"/skeleton.csf", "/body.cmf", "/wave.caf"}) std::remove((folder + name).c_str());
  return ok ? 0 : 1;
}

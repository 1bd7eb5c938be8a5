// The 3D objects of the demo data in "3dobjects/": the tree and the house the maps place, the
// flower bush to harvest near where you start, the ground bag, the teleport portal, the well of the demo map's square, a mine, an arrow for stuck missiles, the stand-in for
// objects whose file is missing, and a cube in every vertex layout. Each is a small mesh built
// here with its own generated textures.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

#include "demo_data.h"
#include "o3d_writer.h"

namespace demo {

namespace {

constexpr float PI = 3.14159265358979f;

struct vec3 {
  float x, y, z;
};
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec3 unit(vec3 v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? vec3{v.x / l, v.y / l, v.z / l} : vec3{0, 0, 1};
}

// Appends vertices and triangles, one material after another.
struct mesh_builder {
  o3d_mesh mesh;

  void material(const std::string& texture, int32_t options = 0) {
    close();
    mesh.materials.push_back({texture, options, static_cast<int>(mesh.indices.size()), 0});
  }
  void close() {
    if (!mesh.materials.empty())
      mesh.materials.back().index_count = static_cast<int>(mesh.indices.size()) - mesh.materials.back().first_index;
  }
  uint32_t vertex(vec3 p, vec3 n, float u, float v, const uint8_t* colour = nullptr) {
    o3d_vertex out;
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    out.normal[0] = n.x;
    out.normal[1] = n.y;
    out.normal[2] = n.z;
    out.uv[0] = u;
    out.uv[1] = v;
    if (colour) memcpy(out.colour, colour, 4);
    mesh.vertices.push_back(out);
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
  }
  void triangle(uint32_t a, uint32_t b, uint32_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
  // A flat quad a, b, c, d counter-clockwise seen from its front; uv spans (0, 0) to (us, vs).
  void quad(vec3 a, vec3 b, vec3 c, vec3 d, float us = 1, float vs = 1) {
    const vec3 n = unit(cross(b - a, d - a));
    const uint32_t i = vertex(a, n, 0, 0), j = vertex(b, n, us, 0), k = vertex(c, n, us, vs), l = vertex(d, n, 0, vs);
    triangle(i, j, k);
    triangle(i, k, l);
  }
  void flat_triangle(vec3 a, vec3 b, vec3 c, float us = 1, float vs = 1) {
    const vec3 n = unit(cross(b - a, c - a));
    triangle(vertex(a, n, 0, 0), vertex(b, n, us, 0), vertex(c, n, us / 2, vs));
  }
  // An axis-aligned box; texture repeats every `tile` units. Without a bottom when open.
  void box(vec3 lo, vec3 hi, float tile, bool bottom = true) {
    const float sx = (hi.x - lo.x) / tile, sy = (hi.y - lo.y) / tile, sz = (hi.z - lo.z) / tile;
    quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, sx, sy);
    if (bottom) quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, sy, sx);
    quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, sx, sz);
    quad({hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, sx, sz);
    quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, sy, sz);
    quad({lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, sy, sz);
  }
  // An upright prism of `sides` sides around the z axis at (cx, cy), radius r0 at z0 and r1 at
  // z1, smooth around its side, with a flat top.
  void prism(float cx, float cy, float z0, float z1, float r0, float r1, int sides, float u_repeat, bool top = true) {
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= sides; ++i) {
      const float a = 2 * PI * i / sides;
      const vec3 n = unit({std::cos(a), std::sin(a), (r0 - r1) / (z1 - z0)});
      const float u = u_repeat * i / sides;
      vertex({cx + r0 * std::cos(a), cy + r0 * std::sin(a), z0}, n, u, 0);
      vertex({cx + r1 * std::cos(a), cy + r1 * std::sin(a), z1}, n, u, (z1 - z0));
    }
    for (int i = 0; i < sides; ++i) {
      const uint32_t a = first + 2 * i;
      triangle(a, a + 2, a + 3);
      triangle(a, a + 3, a + 1);
    }
    if (!top || r1 <= 0) return;
    const uint32_t centre = vertex({cx, cy, z1}, {0, 0, 1}, 0.5f, 0.5f);
    const uint32_t ring = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i < sides; ++i) {
      const float a = 2 * PI * i / sides;
      vertex({cx + r1 * std::cos(a), cy + r1 * std::sin(a), z1}, {0, 0, 1}, 0.5f + 0.5f * std::cos(a),
             0.5f + 0.5f * std::sin(a));
    }
    for (int i = 0; i < sides; ++i) triangle(centre, ring + i, ring + (i + 1) % sides);
  }
  // A lumpy ball: radius r around c, each ring's radius moved by up to `jitter`; vertices get
  // the colour that `shade` gives for their height (-1 bottom to 1 top).
  void ball(vec3 c, float r, float squash, int rings, int segments, float jitter, uint32_t seed,
            const std::function<void(float, uint8_t*)>& shade) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> wobble(1 - jitter, 1 + jitter);
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    std::vector<float> lumps(static_cast<size_t>((rings + 1) * segments));
    for (float& l : lumps) l = wobble(random);
    for (int ring = 0; ring <= rings; ++ring) {
      const float phi = PI * ring / rings;  // 0 at the top
      for (int s = 0; s <= segments; ++s) {
        const float theta = 2 * PI * s / segments;
        const bool pole = ring == 0 || ring == rings;
        const float k = pole ? 1 : lumps[static_cast<size_t>(ring * segments + s % segments)];
        const vec3 n = unit({std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi) / squash});
        const vec3 p = {c.x + k * r * std::sin(phi) * std::cos(theta), c.y + k * r * std::sin(phi) * std::sin(theta),
                        c.z + k * r * squash * std::cos(phi)};
        uint8_t colour[4] = {255, 255, 255, 255};
        shade(std::cos(phi), colour);
        vertex(p, n, 2.0f * s / segments, 1.5f * ring / rings, colour);
      }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int ring = 0; ring < rings; ++ring)
      for (int s = 0; s < segments; ++s) {
        const uint32_t a = first + ring * row + s, b = a + row;
        triangle(a, b, b + 1);
        triangle(a, b + 1, a + 1);
      }
  }
  o3d_mesh done() {
    close();
    return mesh;
  }
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A texture of `size` x `size` pixels from a pixel function (x, y, random) -> r, g, b, a.
using pixel_function = std::function<void(int, int, std::mt19937&, uint8_t*)>;
void texture(const std::string& data_dir, const std::string& name, int size, uint32_t seed, const pixel_function& f) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  std::mt19937 random(seed);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[3] = 255;
      f(x, y, random, p);
    }
  const std::string path = data_dir + "/3dobjects/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  write_dds(path, size, size, rgba);
}

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void set(uint8_t* p, int r, int g, int b, int noise) {
  p[0] = clamp_byte(r + noise);
  p[1] = clamp_byte(g + noise);
  p[2] = clamp_byte(b + noise);
}

int noise(std::mt19937& random, int amount) { return std::uniform_int_distribution<int>(-amount, amount)(random); }

void write_textures(const std::string& data_dir) {
  texture(data_dir, "cube.dds", 8, 1, [](int, int, std::mt19937&, uint8_t* p) {
    set(p, CUBE_TEXTURE_RGB[0], CUBE_TEXTURE_RGB[1], CUBE_TEXTURE_RGB[2], 0);
  });
  texture(data_dir, "cube_white.dds", 8, 2, [](int, int, std::mt19937&, uint8_t* p) { set(p, 255, 255, 255, 0); });
  // Bark: dark brown with vertical furrows.
  texture(data_dir, "tree1_bark.dds", 64, 3, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const int furrow = (x + (y / 9) % 3) % 8 < 2 ? -28 : 0;
    set(p, 96, 66, 40, furrow + noise(r, 10));
  });
  // Leaves: greens in small blotches.
  texture(data_dir, "tree1_leaves.dds", 64, 4, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const int blotch = ((x * 5 + y * 3) % 13 < 4) ? 22 : 0;
    set(p, 58, 118, 44, blotch + noise(r, 16));
  });
  // Plaster walls between dark timber beams.
  texture(data_dir, "house1_walls.dds", 64, 5, [](int x, int y, std::mt19937& r, uint8_t* p) {
    if (x % 32 < 3 || y % 32 < 3)
      set(p, 86, 60, 38, noise(r, 6));
    else
      set(p, 226, 214, 186, noise(r, 8));
  });
  // Roof tiles in rows, each row's tiles shifted by half.
  texture(data_dir, "house1_roof.dds", 64, 6, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const bool joint = y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0;
    set(p, joint ? 110 : 168, joint ? 44 : 68, joint ? 32 : 48, noise(r, 8));
  });
  // Door and shutters: planks.
  texture(data_dir, "house1_door.dds", 32, 7, [](int x, int, std::mt19937& r, uint8_t* p) {
    set(p, 110, 74, 42, (x % 8 == 0 ? -30 : 0) + noise(r, 8));
  });
  texture(data_dir, "bag1.dds", 32, 8, [](int x, int y, std::mt19937& r, uint8_t* p) {
    set(p, 164, 132, 88, ((x + y) % 4 == 0 ? -14 : 0) + noise(r, 6));  // coarse cloth
  });
  texture(data_dir, "portal1_stone.dds", 32, 9, [](int x, int y, std::mt19937& r, uint8_t* p) {
    set(p, 128, 126, 136, ((x % 16 == 0 || y % 16 == 0) ? -30 : 0) + noise(r, 12));
  });
  // The portal's glow: bright blue, lighter towards the middle of the texture.
  texture(data_dir, "portal1_glow.dds", 32, 10, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const int d = std::abs(x - 16) + std::abs(y - 16);
    set(p, 80 + 4 * (32 - d), 140 + 3 * (32 - d), 255, noise(r, 6));
  });
  // The well's grey blocks and its dark water.
  texture(data_dir, "well1_stone.dds", 32, 14, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const bool joint = y % 8 == 0 || (x + (y / 8) * 6) % 12 == 0;
    set(p, 140, 136, 128, (joint ? -45 : 0) + noise(r, 14));
  });
  texture(data_dir, "well1_water.dds", 16, 15, [](int, int, std::mt19937& r, uint8_t* p) { set(p, 40, 70, 120, noise(r, 8)); });
  // Lanterns: blackened iron and an amber glass pane, brighter at its middle (never as pale
  // as the fireflies that gather round it).
  texture(data_dir, "lantern1_iron.dds", 16, 16, [](int, int, std::mt19937& r, uint8_t* p) { set(p, 46, 44, 42, noise(r, 6)); });
  texture(data_dir, "lantern1_glass.dds", 16, 17, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const int d = std::abs(x - 8) + std::abs(y - 8);
    set(p, 240, 120 + 3 * (16 - d), 40 + 2 * (16 - d), noise(r, 4));
  });
  texture(data_dir, "mine1.dds", 16, 11, [](int x, int y, std::mt19937& r, uint8_t* p) {
    set(p, 70, 72, 78, ((x + y) % 5 == 0 ? 30 : 0) + noise(r, 8));  // riveted iron
  });
  // The arrow: a wooden shaft in the lower half, grey feathers with clear gaps in the upper.
  texture(data_dir, "arrow1.dds", 32, 12, [](int x, int y, std::mt19937& r, uint8_t* p) {
    if (y < 16) {
      set(p, 170, 130, 80, noise(r, 10));
    } else {
      set(p, 220, 220, 225, noise(r, 10));
      p[3] = (x % 4 == 3) ? 0 : 255;
    }
  });
  // The flower bush: pale steel-blue blossoms with slate hearts, soft colours that no marker
  // of the demo's windows, people or effects uses.
  texture(data_dir, "bush1_flowers.dds", 32, 18, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const bool heart = (x % 8 - 4) * (x % 8 - 4) + (y % 8 - 4) * (y % 8 - 4) < 3;
    if (heart)
      set(p, 90, 100, 122, noise(r, 6));
    else
      set(p, 125, 150, 175, noise(r, 6));
  });
  // The chimney hood's soot-darkened stone. An object's textures are read from its own folder,
  // so the hood's lies beside it in "structures/".
  texture(data_dir, "structures/chimney1_stone.dds", 32, 19, [](int x, int y, std::mt19937& r, uint8_t* p) {
    const bool joint = y % 8 == 0 || (x + (y / 8) * 5) % 10 == 0;
    set(p, 118, 110, 102, (joint ? -40 : 0) - y + noise(r, 10));
  });
  // Missing objects show as a loud checkerboard.
  texture(data_dir, "badobject.dds", 8, 13, [](int x, int y, std::mt19937&, uint8_t* p) {
    if ((x / 2 + y / 2) % 2)
      set(p, 255, 0, 255, 0);
    else
      set(p, 20, 20, 20, 0);
  });
}

// Trunk within 0.5 units of the origin, a lumpy crown darker underneath.
o3d_mesh tree() {
  mesh_builder b;
  b.material("tree1_bark.dds");
  b.prism(0, 0, 0, 2.4f, 0.3f, 0.18f, 10, 2, false);
  b.material("tree1_leaves.dds");
  auto shade = [](float height, uint8_t* c) {
    const int light = static_cast<int>(170 + 85 * (height + 1) / 2);
    c[0] = c[1] = c[2] = clamp_byte(light);
  };
  b.ball({0, 0, 3.1f}, 1.35f, 0.85f, 7, 12, 0.12f, 21, shade);
  b.ball({0.45f, -0.3f, 3.9f}, 0.8f, 0.9f, 5, 10, 0.15f, 22, shade);
  return b.done();
}

// Walls of 4.6 x 4.6 units under a gabled roof reaching 2.5 units from the origin, a door on
// the -y side, a shutter on each other side and a chimney stack through the -x slope.
o3d_mesh house() {
  mesh_builder b;
  const float w = 2.3f, wall = 2.6f, eave = 2.5f, ridge = 4.4f;
  b.material("house1_walls.dds");
  b.box({-w, -w, 0}, {w, w, wall}, 1.6f, false);
  // The two gable ends close the walls up to the ridge.
  b.flat_triangle({-w, -w, wall}, {w, -w, wall}, {0, -w, ridge}, 2.8f, 1.2f);
  b.flat_triangle({w, w, wall}, {-w, w, wall}, {0, w, ridge}, 2.8f, 1.2f);
  // The chimney stack, of the walls' stone; it starts inside the roof, so no gap shows where
  // it meets the slope.
  const float stack = HOUSE_CHIMNEY_HALF_WIDTH;
  b.box({HOUSE_CHIMNEY_TOP[0] - stack, HOUSE_CHIMNEY_TOP[1] - stack, 3.3f},
        {HOUSE_CHIMNEY_TOP[0] + stack, HOUSE_CHIMNEY_TOP[1] + stack, HOUSE_CHIMNEY_TOP[2]}, 1.0f, false);
  b.material("house1_roof.dds");
  const float low = wall - 0.25f;
  // Each slope seen from above and, just under it, from below, so the overhang shows from
  // both sides.
  const float under = 0.02f;
  b.quad({-eave, eave, low}, {-eave, -eave, low}, {0, -eave, ridge}, {0, eave, ridge}, 3, 2);
  b.quad({eave, -eave, low}, {eave, eave, low}, {0, eave, ridge}, {0, -eave, ridge}, 3, 2);
  b.quad({-eave, -eave, low - under}, {-eave, eave, low - under}, {0, eave, ridge - under},
         {0, -eave, ridge - under}, 3, 2);
  b.quad({eave, eave, low - under}, {eave, -eave, low - under}, {0, -eave, ridge - under}, {0, eave, ridge - under},
         3, 2);
  b.material("house1_door.dds");
  const float out = w + 0.02f;
  b.quad({-0.5f, -out, 0}, {0.5f, -out, 0}, {0.5f, -out, 1.9f}, {-0.5f, -out, 1.9f}, 1, 2);
  b.quad({out, -0.6f, 1.0f}, {out, 0.6f, 1.0f}, {out, 0.6f, 1.9f}, {out, -0.6f, 1.9f}, 1, 1);
  b.quad({-out, 0.6f, 1.0f}, {-out, -0.6f, 1.0f}, {-out, -0.6f, 1.9f}, {-out, 0.6f, 1.9f}, 1, 1);
  b.quad({0.6f, out, 1.0f}, {-0.6f, out, 1.0f}, {-0.6f, out, 1.9f}, {0.6f, out, 1.9f}, 1, 1);
  return b.done();
}

// A chimney hood on its flue, hanging from 1.2 to 3.4 units over a fire: a wide low box and a
// narrow one above it. Nothing reaches the ground, so its box keeps the fire free beneath.
o3d_mesh chimney() {
  mesh_builder b;
  b.material("chimney1_stone.dds");
  b.box({-0.7f, -0.7f, 1.2f}, {0.7f, 0.7f, 1.7f}, 1.0f);
  b.box({-0.25f, -0.25f, 1.7f}, {0.25f, 0.25f, 3.4f}, 1.0f, false);
  return b.done();
}

// A tied sack: a bulging body narrowing to a neck and a small tuft.
o3d_mesh bag() {
  mesh_builder b;
  b.material("bag1.dds");
  b.prism(0, 0, 0, 0.12f, 0.16f, 0.2f, 10, 2, false);
  b.prism(0, 0, 0.12f, 0.26f, 0.2f, 0.07f, 10, 2, false);
  b.prism(0, 0, 0.26f, 0.34f, 0.05f, 0.09f, 10, 1, true);
  return b.done();
}

// A round stone base with a standing ring of glow.
o3d_mesh portal() {
  mesh_builder b;
  b.material("portal1_stone.dds");
  b.prism(0, 0, 0, 0.08f, 0.48f, 0.45f, 16, 4, true);
  b.material("portal1_glow.dds");
  const int segments = 16;
  const float r_out = 0.42f, r_in = 0.32f, centre_z = 0.55f;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * PI * i / segments, a1 = 2 * PI * (i + 1) / segments;
    auto at = [&](float a, float r, float y) { return vec3{r * std::cos(a), y, centre_z + r * std::sin(a)}; };
    // Front (facing -y) and back faces of the ring.
    b.quad(at(a0, r_in, 0), at(a0, r_out, 0), at(a1, r_out, 0), at(a1, r_in, 0));
    b.quad(at(a1, r_in, 0.01f), at(a1, r_out, 0.01f), at(a0, r_out, 0.01f), at(a0, r_in, 0.01f));
  }
  return b.done();
}

// A low leafy bush with blossoms on top, within 0.6 units of its origin.
o3d_mesh flower_bush() {
  mesh_builder b;
  b.material("tree1_leaves.dds");
  auto shade = [](float height, uint8_t* c) {
    const int light = static_cast<int>(150 + 105 * (height + 1) / 2);
    c[0] = c[1] = c[2] = clamp_byte(light);
  };
  b.ball({0, 0, 0.45f}, 0.6f, 0.75f, 6, 10, 0.15f, 31, shade);
  b.material("bush1_flowers.dds");
  auto bright = [](float, uint8_t* c) { c[0] = c[1] = c[2] = 255; };
  const vec3 blossoms[] = {{0.3f, 0.1f, 0.8f}, {-0.25f, 0.25f, 0.75f}, {0.05f, -0.35f, 0.7f}, {-0.1f, 0.0f, 0.9f}};
  uint32_t seed = 32;
  for (const vec3& at : blossoms) b.ball(at, 0.16f, 1.0f, 4, 6, 0.1f, seed++, bright);
  return b.done();
}

// A round well: a stone wall with a rim, open at the top over dark water.
o3d_mesh well() {
  mesh_builder b;
  b.material("well1_stone.dds");
  b.prism(0, 0, 0, 0.6f, 0.75f, 0.75f, 16, 6, false);
  b.prism(0, 0, 0.6f, 0.7f, 0.8f, 0.76f, 16, 6, false);
  b.material("well1_water.dds");
  b.prism(0, 0, 0.48f, 0.5f, 0.7f, 0.7f, 16, 1, true);
  return b.done();
}

// A flat iron disc with a dome and a trigger pin.
o3d_mesh mine() {
  mesh_builder b;
  b.material("mine1.dds");
  b.prism(0, 0, 0, 0.05f, 0.22f, 0.2f, 12, 2, false);
  b.prism(0, 0, 0.05f, 0.11f, 0.2f, 0.08f, 12, 2, false);
  b.prism(0, 0, 0.11f, 0.15f, 0.02f, 0.02f, 6, 1, true);
  return b.done();
}

// An arrow along +x whose tip is the origin: 0.8 units of shaft behind a head, with fletching
// whose gaps are see-through.
o3d_mesh arrow() {
  mesh_builder b;
  b.material("arrow1.dds");
  const float r = 0.012f;
  b.box({-0.8f, -r, -r}, {-0.08f, r, r}, 0.05f);
  // The head: four triangles from the base square to the tip.
  const vec3 tip = {0, 0, 0};
  const vec3 base[4] = {{-0.1f, -0.03f, -0.03f}, {-0.1f, 0.03f, -0.03f}, {-0.1f, 0.03f, 0.03f}, {-0.1f, -0.03f, 0.03f}};
  for (int i = 0; i < 4; ++i) b.flat_triangle(base[i], base[(i + 1) % 4], tip, 0.5f, 0.4f);
  b.material("arrow1.dds", 1);
  // Two crossed feather cards, each seen from both sides, on the upper half of the texture.
  for (int k = 0; k < 2; ++k) {
    const float s = 0.05f;
    const vec3 a = {-0.78f, 0, 0}, d = {-0.62f, 0, 0};
    const vec3 up = k ? vec3{0, 0, s} : vec3{0, s, 0};
    const vec3 p0 = {a.x, a.y - up.y, a.z - up.z}, p1 = {d.x, d.y - up.y, d.z - up.z};
    const vec3 p2 = {d.x, d.y + up.y, d.z + up.z}, p3 = {a.x, a.y + up.y, a.z + up.z};
    const vec3 n = unit(cross(p1 - p0, p3 - p0));
    const vec3 back = {-n.x, -n.y, -n.z};
    uint32_t v[4] = {b.vertex(p0, n, 0, 0.55f), b.vertex(p1, n, 1, 0.55f), b.vertex(p2, n, 1, 1), b.vertex(p3, n, 0, 1)};
    b.triangle(v[0], v[1], v[2]);
    b.triangle(v[0], v[2], v[3]);
    uint32_t w[4] = {b.vertex(p0, back, 0, 0.55f), b.vertex(p1, back, 1, 0.55f), b.vertex(p2, back, 1, 1),
                     b.vertex(p3, back, 0, 1)};
    b.triangle(w[0], w[2], w[1]);
    b.triangle(w[0], w[3], w[2]);
  }
  return b.done();
}

// A lantern standing on the ground, half a unit tall: an iron foot, a glass body and a cap.
// Fireflies gather a quarter unit over its origin.
o3d_mesh lantern() {
  mesh_builder b;
  b.material("lantern1_iron.dds");
  b.box({-0.14f, -0.14f, 0}, {0.14f, 0.14f, 0.06f}, 0.3f);
  b.box({-0.13f, -0.13f, 0.38f}, {0.13f, 0.13f, 0.44f}, 0.3f, false);
  b.material("lantern1_glass.dds");
  b.box({-0.1f, -0.1f, 0.06f}, {0.1f, 0.1f, 0.38f}, 1.0f, false);
  return b.done();
}

// A street lamp: an iron post three units tall with a glass head at its top, where the
// fireflies gather (2.95 units over its origin).
o3d_mesh street_lamp() {
  mesh_builder b;
  b.material("lantern1_iron.dds");
  b.prism(0, 0, 0, 2.7f, 0.08f, 0.05f, 8, 4, false);
  b.box({-0.2f, -0.2f, 3.1f}, {0.2f, 0.2f, 3.16f}, 0.4f);
  b.material("lantern1_glass.dds");
  b.box({-0.15f, -0.15f, 2.7f}, {0.15f, 0.15f, 3.1f}, 1.0f, false);
  return b.done();
}

void write_object(const std::string& data_dir, const std::string& file, const o3d_mesh& mesh,
                  const o3d_encoding& encoding = {}) {
  write_bytes(data_dir + "/" + file, encode_o3d(mesh, encoding));
}

}  // namespace

void write_3d_objects(const std::string& data_dir) {
  write_textures(data_dir);
  for (const cube_layout& cube : CUBE_LAYOUTS) write_object(data_dir, cube.file, make_layout_cube(cube), cube.encoding);
  // The crown carries colours for its shading.
  write_object(data_dir, "3dobjects/tree1.o3d", tree(), {1 | 8, 16, 1});
  write_object(data_dir, "3dobjects/house1.o3d", house());
  write_object(data_dir, "3dobjects/bag1.o3d", bag());
  write_object(data_dir, "3dobjects/structures/chimney1.o3d", chimney());
  write_object(data_dir, "3dobjects/portal1.o3d", portal());
  write_object(data_dir, "3dobjects/mine1.o3d", mine());
  write_object(data_dir, "3dobjects/well1.o3d", well());
  write_object(data_dir, "3dobjects/bush1.o3d", flower_bush(), {1 | 8, 16, 1});
  write_object(data_dir, "3dobjects/arrow1.o3d", arrow());
  write_object(data_dir, "3dobjects/lantern1.o3d", lantern());
  write_object(data_dir, "3dobjects/light2.o3d", street_lamp());
  write_object(data_dir, "3dobjects/badobject.o3d", make_cube(0.5f, "badobject.dds", nullptr, true));
}

}  // namespace demo

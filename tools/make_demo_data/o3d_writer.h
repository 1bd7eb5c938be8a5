// Writes ".o3d" 3D object files from a mesh held in memory: the 28-byte data-file header with
// the MD5 of the payload, the 40-byte O3d header, the vertex records in the layout asked for
// (float or half-float fields, plain or packed normals, tangents, extra texture coordinates,
// colours), 16- or 32-bit indices and the material records with their boxes and vertex
// ranges worked out from the mesh. Header-only, so that the generator, the tests and the
// benchmarks write their objects with the same code.
#pragma once

#include <openssl/evp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo {

struct o3d_vertex {
  float position[3];
  float uv[2];
  float normal[3] = {0, 0, 1};
  uint8_t colour[4] = {255, 255, 255, 255};
};

struct o3d_material_desc {
  std::string texture;  // relative to the folder of the file
  int32_t options = 0;  // non-zero: alpha-tested
  int first_index = 0;
  int index_count = 0;
};

struct o3d_mesh {
  std::vector<o3d_vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<o3d_material_desc> materials;
};

// How the file stores the mesh. options and format are the header's bytes; a version 1.0
// file (minor 0) stores no format and marks a missing normal with option bit 1.
struct o3d_encoding {
  uint8_t options = 1;  // 1 normal, 2 tangent, 4 extra texture coordinate, 8 colour
  uint8_t format = 0;   // 1 half positions, 2 half uv, 4 half extra uv, 8 packed normals, 16 short indices
  uint8_t minor = 1;
  // Material records of 300 bytes (with option 4) or 172.
  int material_size() const { return (effective_options() & 4) ? 300 : 172; }
  uint8_t effective_options() const { return minor == 0 ? static_cast<uint8_t>((options & 7) ^ 1) : options; }
  uint8_t effective_format() const { return minor == 0 ? 0 : format; }
};

namespace o3d_detail {

inline void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put_f32(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  put_u32(out, bits);
}

// IEEE binary16 of a float, rounded to nearest; enough for the small numbers of a mesh.
inline uint16_t half_of(float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
  const float a = std::fabs(v);
  if (a == 0.0f) return sign;
  if (a >= 65520.0f) return static_cast<uint16_t>(sign | 0x7C00);
  int exponent;
  const float mantissa = std::frexp(a, &exponent);  // a = mantissa * 2^exponent, mantissa in [0.5, 1)
  if (exponent < -13) return static_cast<uint16_t>(sign | static_cast<uint16_t>(std::lround(a * 16777216.0f)));
  const uint32_t m = static_cast<uint32_t>(std::lround((mantissa * 2.0f - 1.0f) * 1024.0f));
  return static_cast<uint16_t>(sign | ((static_cast<uint32_t>(exponent + 14) << 10) + m));
}

// A unit normal in 16 bits: the two first components scaled so that all three add up to 126
// in absolute value; a first component above 63 is stored with both mirrored (127 - value).
inline uint16_t pack_normal(const float n[3]) {
  const float sum = std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]);
  if (sum == 0.0f) return 0;
  int a = static_cast<int>(std::lround(std::fabs(n[0]) * 126.0f / sum));
  int b = static_cast<int>(std::lround(std::fabs(n[1]) * 126.0f / sum));
  if (a + b > 126) b = 126 - a;
  if (a > 63) {
    a = 127 - a;
    b = 127 - b;
  }
  uint16_t bits = static_cast<uint16_t>((a << 7) | b);
  if (n[0] < 0) bits |= 0x8000;
  if (n[1] < 0) bits |= 0x4000;
  if (n[2] < 0) bits |= 0x2000;
  return bits;
}

inline void put_floats(std::vector<uint8_t>& out, const float* v, int n, bool half) {
  for (int i = 0; i < n; ++i) {
    if (half)
      put_u16(out, half_of(v[i]));
    else
      put_f32(out, v[i]);
  }
}

inline void put_normal(std::vector<uint8_t>& out, const float n[3], bool packed) {
  if (packed)
    put_u16(out, pack_normal(n));
  else
    put_floats(out, n, 3, false);
}

}  // namespace o3d_detail

// Bytes of one vertex record in the file for the encoding.
inline uint32_t o3d_vertex_record_size(const o3d_encoding& e) {
  const uint8_t o = e.effective_options(), f = e.effective_format();
  uint32_t size = (f & 1 ? 6 : 12) + (f & 2 ? 4 : 8);
  if (o & 1) size += f & 8 ? 2 : 12;
  if (o & 2) size += f & 8 ? 2 : 12;
  if (o & 4) size += f & 4 ? 4 : 8;
  if (o & 8) size += 4;
  return size;
}

// The 28-byte header's MD5 (of everything after the header) written anew; for tests that
// change a payload byte and want the file to stay well formed.
inline void seal_o3d_file(std::vector<uint8_t>& file) {
  if (file.size() < 28) throw std::runtime_error("o3d file shorter than its header");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(file.data() + 28, file.size() - 28, digest, &length, EVP_md5(), nullptr) || length != 16)
    throw std::runtime_error("md5 failed");
  memcpy(file.data() + 8, digest, 16);
}

// Offsets of the blocks in an encoded file.
constexpr uint32_t O3D_PAYLOAD_OFFSET = 28;
constexpr uint32_t O3D_VERTICES_OFFSET = O3D_PAYLOAD_OFFSET + 40;

inline std::vector<uint8_t> encode_o3d(const o3d_mesh& mesh, const o3d_encoding& e = {}) {
  using namespace o3d_detail;
  const uint8_t options = e.effective_options(), format = e.effective_format();
  const uint32_t vertex_size = o3d_vertex_record_size(e);
  const uint32_t index_size = format & 16 ? 2 : 4;
  const uint32_t material_size = static_cast<uint32_t>(e.material_size());
  const uint32_t vertex_count = static_cast<uint32_t>(mesh.vertices.size());
  const uint32_t index_offset = O3D_VERTICES_OFFSET + vertex_count * vertex_size;
  const uint32_t material_offset = index_offset + static_cast<uint32_t>(mesh.indices.size()) * index_size;

  std::vector<uint8_t> out = {'o', '3', 'd', 'x', 1, e.minor, 0, 0};
  out.resize(28, 0);
  for (int i = 0; i < 4; ++i) out[24 + i] = static_cast<uint8_t>(O3D_PAYLOAD_OFFSET >> (8 * i));
  put_u32(out, vertex_count);
  put_u32(out, vertex_size);
  put_u32(out, O3D_VERTICES_OFFSET);
  put_u32(out, static_cast<uint32_t>(mesh.indices.size()));
  put_u32(out, index_size);
  put_u32(out, index_offset);
  put_u32(out, static_cast<uint32_t>(mesh.materials.size()));
  put_u32(out, material_size);
  put_u32(out, material_offset);
  out.push_back(e.options);
  out.push_back(e.minor == 0 ? 0 : e.format);
  out.push_back(0);
  out.push_back(0);

  const float tangent[3] = {1, 0, 0};
  const float extra_uv[2] = {0, 0};
  for (const o3d_vertex& v : mesh.vertices) {
    put_floats(out, v.uv, 2, format & 2);
    if (options & 4) put_floats(out, extra_uv, 2, format & 4);
    if (options & 1) put_normal(out, v.normal, format & 8);
    if (options & 2) put_normal(out, tangent, format & 8);
    put_floats(out, v.position, 3, format & 1);
    if (options & 8) out.insert(out.end(), v.colour, v.colour + 4);
  }
  for (uint32_t index : mesh.indices) {
    if (index_size == 2) {
      if (index > 0xFFFF) throw std::runtime_error("index too large for 16 bits");
      put_u16(out, static_cast<uint16_t>(index));
    } else {
      put_u32(out, index);
    }
  }
  for (const o3d_material_desc& m : mesh.materials) {
    const size_t start = out.size();
    put_u32(out, static_cast<uint32_t>(m.options));
    if (m.texture.size() >= 128) throw std::runtime_error("texture name too long: " + m.texture);
    for (size_t i = 0; i < 128; ++i) out.push_back(i < m.texture.size() ? static_cast<uint8_t>(m.texture[i]) : 0);
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    uint32_t min_index = 0xFFFFFFFFu, max_index = 0;
    for (int i = m.first_index; i < m.first_index + m.index_count; ++i) {
      const uint32_t index = mesh.indices.at(static_cast<size_t>(i));
      if (index < min_index) min_index = index;
      if (index > max_index) max_index = index;
      for (int a = 0; a < 3; ++a) {
        const float p = mesh.vertices.at(index).position[a];
        if (p < low[a]) low[a] = p;
        if (p > high[a]) high[a] = p;
      }
    }
    if (m.index_count == 0) min_index = max_index = 0;
    put_floats(out, low, 3, false);
    put_floats(out, high, 3, false);
    put_u32(out, min_index);
    put_u32(out, max_index);
    put_u32(out, static_cast<uint32_t>(m.first_index));
    put_u32(out, static_cast<uint32_t>(m.index_count));
    out.resize(start + material_size, 0);
  }
  seal_o3d_file(out);
  return out;
}

// A cube of side `size` standing on z = 0 around its origin (or centred on it), four vertices
// a face so that each face has its own normal and colour; one material over all 36 indices.
// Faces: +z, -z, +x, -x, +y, -y; colours in that order. Wound counter-clockwise seen from
// outside.
inline o3d_mesh make_cube(float size, const std::string& texture, const uint8_t (*face_colours)[4] = nullptr,
                          bool standing = false) {
  o3d_mesh mesh;
  const float h = size / 2;
  const float dz = standing ? h : 0;
  // Per face: normal and the two in-plane axes (u, v) with u x v = normal.
  const float faces[6][3][3] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int f = 0; f < 6; ++f) {
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    for (const auto& c : corners) {
      o3d_vertex v;
      for (int a = 0; a < 3; ++a) {
        v.position[a] = h * (faces[f][0][a] + c[0] * faces[f][1][a] + c[1] * faces[f][2][a]);
        v.normal[a] = faces[f][0][a];
      }
      v.position[2] += dz;
      v.uv[0] = (c[0] + 1) / 2;
      v.uv[1] = (c[1] + 1) / 2;
      if (face_colours) memcpy(v.colour, face_colours[f], 4);
      mesh.vertices.push_back(v);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
  }
  mesh.materials.push_back({texture, 0, 0, 36});
  return mesh;
}

// The demo data's cubes, one for each way a file can store its vertices: side 1, standing on
// z = 0. Cubes with colours show them through a white texture; the others through an orange
// one.
struct cube_layout {
  const char* file;  // below the data folder
  o3d_encoding encoding;
  bool coloured;
};
inline const cube_layout CUBE_LAYOUTS[] = {
    {"3dobjects/cube_plain.o3d", {0, 0, 1}, false},
    {"3dobjects/cube_normals.o3d", {1, 16, 1}, false},
    {"3dobjects/cube_colours.o3d", {8, 0, 1}, true},
    {"3dobjects/cube_normals_colours.o3d", {9, 16, 1}, true},
    {"3dobjects/cube_tangents.o3d", {1 | 2 | 4 | 8, 0, 1}, true},
    {"3dobjects/cube_halves.o3d", {1 | 2 | 4, 1 | 2 | 4 | 8 | 16, 1}, false},
    {"3dobjects/cube_version10.o3d", {0, 0, 0}, false},
};
constexpr uint8_t CUBE_TEXTURE_RGB[3] = {230, 120, 40};
// Face colours of the coloured cubes: top, bottom, +x, -x, +y, -y.
constexpr uint8_t CUBE_FACE_COLOURS[6][4] = {{40, 200, 90, 255}, {200, 40, 40, 255}, {40, 40, 200, 255},
                                             {200, 200, 40, 255}, {200, 40, 200, 255}, {40, 200, 200, 255}};

inline o3d_mesh make_layout_cube(const cube_layout& layout) {
  return make_cube(1.0f, layout.coloured ? "cube_white.dds" : "cube.dds", layout.coloured ? CUBE_FACE_COLOURS : nullptr,
                   true);
}

}  // namespace demo

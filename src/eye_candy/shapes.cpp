// The solid shapes some effects draw in their pre_draw: open cylinders (light columns of
// spells and teleports), one per CaplessCylinder or many with per-vertex colours in one
// CylinderMesh. The geometry is built on construction; the buffers reach GL at the first
// draw. Main thread only.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/logging.h"
#include "eye_candy/eye_candy.h"
#include "gfx/extensions.h"
#include "gfx/framebuffers.h"

namespace ec {

namespace {

constexpr float PI = 3.14159265f;

void append_bytes(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + n);
}

// Fills a buffer object bound to target by mapping it; the buffer grows when too small.
void fill_buffer(std::unique_ptr<GlBuffer>& buffer, GLenum target, const void* data, size_t bytes) {
  // The size check comes before the map because a buffer object can only be mapped over storage it
  // already has. A buffer that is large enough keeps its storage, and only its first `bytes` bytes
  // are written.
  if (!buffer) buffer = std::make_unique<GlBuffer>();
  buffer->bind(target);
  if (buffer->size() < bytes) buffer->set_size(target, bytes, GL_DYNAMIC_DRAW_ARB);
  void* mapped = GlBuffer::map(target, GL_WRITE_ONLY_ARB);
  if (!mapped) return;
  std::memcpy(mapped, data, bytes);
  GlBuffer::unmap(target);
}

// Hands the built mesh to GL once; false when there is nothing to draw.
bool upload_once(std::unique_ptr<GlBuffer>& vertices, std::unique_ptr<GlBuffer>& indices,
                 std::vector<uint8_t>& vertex_bytes, std::vector<uint16_t>& index_data) {
  // The vertex buffer pointer doubles as the "already uploaded" mark, so later calls fall through
  // to the return. An empty mesh creates neither buffer, and its owner's draw stops there each
  // time.
  if (!vertices && !vertex_bytes.empty() && !index_data.empty()) {
    fill_buffer(vertices, GL_ARRAY_BUFFER_ARB, vertex_bytes.data(), vertex_bytes.size());
    fill_buffer(indices, GL_ELEMENT_ARRAY_BUFFER_ARB, index_data.data(), index_data.size() * sizeof(uint16_t));
    // Swapping with a temporary releases the memory, which clear() would keep as capacity. The
    // vectors are empty from here on, so the draws rely on the counts stored by the constructors.
    std::vector<uint8_t>().swap(vertex_bytes);
    std::vector<uint16_t>().swap(index_data);
  }
  return vertices && indices;
}

// Rounds to the nearest byte: 0.5 gives 128. The negated test also sends NaN to 0, and both limits
// keep the cast within a byte, since converting a float outside that range is undefined.
uint8_t colour_byte(float channel) {
  const float v = channel * 255.0f + 0.5f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

}  // namespace

// About half the resolution, and at least 1: 30 gives 15 vertices per ring, 11 gives 6, and zero
// or less gives 1.
int cylinder_ring_size(int resolution) {
  // Two rings must fit the unsigned 16-bit indices.
  return std::min((std::max(1, resolution) - 1) / 2 + 1, static_cast<int>(MAX_MESH_VERTICES / 2));
}

// Appends 2m vertices, the whole end ring and then the whole start ring, and 2m triangles. Indices
// count from index_base and not from the size of `positions`, so index_base must equal the number
// of vertices that precede this cylinder in the final buffer.
void build_open_cylinder(const Vec3& end, const Vec3& start, float radius, int resolution,
                         std::vector<Vec3>& positions, std::vector<Vec3>& normals,
                         std::vector<uint16_t>& indices, uint32_t index_base) {
  const int m = cylinder_ring_size(resolution);
  const Vec3 mid = Vec3::guarded((start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f, (start.z + end.z) * 0.5f);
  const Vec3 d = start - mid;
  // The floor keeps the divisor at 0.01 or more. When both ends coincide, u becomes zero and the
  // rings shrink to a point instead of dividing by zero.
  const Vec3 u = d / std::sqrt(std::max(0.0001f, d.magnitude_squared()));
  // For a vertical axis u = (0, 1, 0) this gives (sin t, 0, cos t), a horizontal unit circle. The
  // same vector serves as the vertex normal.
  auto ring_offset = [&u](float t) {
    const float c = std::cos(t);
    const float s = std::sin(t);
    return Vec3(u.z * c + u.y * s, u.x * c + u.z * s, u.y * c + u.x * s);
  };
  // The start ring is held back so that its vertices follow the complete end ring: end vertex k is
  // index k, start vertex k is index m + k.
  std::vector<Vec3> start_ring;
  std::vector<Vec3> start_normals;
  for (int k = 0; k < m; ++k) {
    const float a = 2.0f * PI * static_cast<float>(k) / static_cast<float>(m);
    const float b = a - PI / static_cast<float>(m);  // the start ring turns half a step back
    const Vec3 oa = ring_offset(a);
    const Vec3 ob = ring_offset(b);
    positions.push_back(Vec3::guarded(end.x + radius * oa.x, end.y + radius * oa.y, end.z + radius * oa.z));
    normals.push_back(oa);
    start_ring.push_back(Vec3::guarded(start.x + radius * ob.x, start.y + radius * ob.y, start.z + radius * ob.z));
    start_normals.push_back(ob);
  }
  positions.insert(positions.end(), start_ring.begin(), start_ring.end());
  normals.insert(normals.end(), start_normals.begin(), start_normals.end());
  auto tri = [&](int a, int b, int c) {
    indices.push_back(static_cast<uint16_t>(index_base + static_cast<uint32_t>(a)));
    indices.push_back(static_cast<uint16_t>(index_base + static_cast<uint32_t>(b)));
    indices.push_back(static_cast<uint16_t>(index_base + static_cast<uint32_t>(c)));
  };
  // Two triangles per wall segment. With m = 4 and k = 0 they are (0, 4, 5) and (5, 1, 0).
  for (int k = 0; k + 1 < m; ++k) {
    tri(k, m + k, m + k + 1);
    tri(m + k + 1, k + 1, k);
  }
  // The closing segment joins the last vertices to the first in the same winding order; for m = 4
  // it is (3, 7, 4) and (4, 0, 3).
  tri(m - 1, 2 * m - 1, m);
  tri(m, 0, m - 1);
}

// --- Shape and CaplessCylinder ----------------------------------------------------------

Shape::Shape(EffectManager* base_) : base(base_) {}

Shape::~Shape() = default;

void Shape::draw() {
  if (!base || !base->draw_shapes) return;
  if (!upload_once(vertex_buffer, index_buffer, vertex_bytes_, index_data_)) return;
  glColor4f(color[0], color[1], color[2], alpha);
  glPushMatrix();
  // The vertices are relative to pos, so changing pos moves the shape without another upload.
  glTranslatef(pos.x, pos.y, pos.z);
  set_shape_texture_environment(1.0f);
  vertex_buffer->bind(GL_ARRAY_BUFFER_ARB);
  index_buffer->bind(GL_ELEMENT_ARRAY_BUFFER_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 12, reinterpret_cast<const void*>(0));
  // All positions come first and all normals after them, so the normals start at vertex_count * 12
  // bytes: 360 for 30 vertices.
  glNormalPointer(GL_FLOAT, 12, reinterpret_cast<const void*>(static_cast<uintptr_t>(vertex_count) * 12));
  set_shape_burn();
  glDrawElements(GL_TRIANGLES, facet_count * 3, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(0));
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  // The effect's particle quads are drawn right after its pre_draw and need unit 0 to sample the
  // atlas again.
  set_particle_texture_environment();
  glPopMatrix();
}

CaplessCylinder::CaplessCylinder(EffectManager* base_, const Vec3& start_, const Vec3& end_, const Vec3& color_,
                                 int resolution, float alpha_, float radius_)
    : Shape(base_), radius(radius_), orig_start(start_), orig_end(end_) {
  // The midpoint becomes the local origin. Ends at heights 0 and 10 give pos height 5 and local
  // ends at -5 and 5.
  pos = Vec3::guarded((start_.x + end_.x) * 0.5f, (start_.y + end_.y) * 0.5f, (start_.z + end_.z) * 0.5f);
  start = start_ - pos;
  end = end_ - pos;
  color[0] = color_.x;
  color[1] = color_.y;
  color[2] = color_.z;
  alpha = alpha_;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  build_open_cylinder(end, start, radius, resolution, positions, normals, index_data_, 0);
  vertex_count = static_cast<int>(positions.size());
  facet_count = static_cast<int>(index_data_.size() / 3);
  append_bytes(vertex_bytes_, positions.data(), positions.size() * sizeof(Vec3));
  append_bytes(vertex_bytes_, normals.data(), normals.size() * sizeof(Vec3));
}

// --- CylinderMesh -----------------------------------------------------------------------

CylinderMesh::CylinderMesh(EffectManager* base_, const std::vector<Item>& items) : base(base_) {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  for (const Item& item : items) {
    const auto ring = static_cast<uint32_t>(cylinder_ring_size(item.resolution));
    if (vertex_count + 2 * ring > MAX_MESH_VERTICES) {
      // Unsigned 16-bit indices cannot reach further; the rest of the columns are left out.
      LOG_ERROR("cylinder mesh: %zu items need more than %u vertices; the rest are not drawn", items.size(),
                MAX_MESH_VERTICES);
      break;
    }
    // These two hold one item at a time while the indices accumulate, so vertex_count is passed as
    // the index base. After a first item of 30 vertices, the second starts at index 30.
    positions.clear();
    normals.clear();
    build_open_cylinder(item.end, item.start, item.radius, item.resolution, positions, normals, index_data_,
                        vertex_count);
    const uint8_t rgba[4] = {colour_byte(item.r), colour_byte(item.g), colour_byte(item.b), colour_byte(item.a)};
    for (size_t i = 0; i < positions.size(); ++i) {
      // Each vertex is 28 bytes: position at 0, normal at 12, colour at 24. The strides and
      // offsets in draw must match this order.
      append_bytes(vertex_bytes_, &positions[i], sizeof(Vec3));
      append_bytes(vertex_bytes_, &normals[i], sizeof(Vec3));
      append_bytes(vertex_bytes_, rgba, 4);
    }
    vertex_count += static_cast<uint32_t>(positions.size());
  }
  facet_count = static_cast<uint32_t>(index_data_.size() / 3);
}

CylinderMesh::~CylinderMesh() = default;

// Vertices are already in the items' own coordinates, so nothing is translated here. alpha_factor
// multiplies the stored vertex alphas through the texture environment, which lets the whole mesh
// fade without rewriting its buffer.
void CylinderMesh::draw(float alpha_factor) {
  if (!base || !base->draw_shapes) return;
  if (!upload_once(vertex_buffer, index_buffer, vertex_bytes_, index_data_)) return;
  set_shape_texture_environment(alpha_factor);
  vertex_buffer->bind(GL_ARRAY_BUFFER_ARB);
  index_buffer->bind(GL_ELEMENT_ARRAY_BUFFER_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 28, reinterpret_cast<const void*>(0));
  glNormalPointer(GL_FLOAT, 28, reinterpret_cast<const void*>(12));
  glColorPointer(4, GL_UNSIGNED_BYTE, 28, reinterpret_cast<const void*>(24));
  set_shape_burn();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(facet_count * 3), GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(0));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  set_particle_texture_environment();
}

// Nested columns around one centre, from thin and tall to wide and low. Level 1 gives f = 0.25,
// 0.5, 0.75 and 1: the first is 4 * height tall with a quarter of the radius, the last has exactly
// the given height and radius. Level 0 returns an empty list.
std::vector<CylinderMesh::Item> light_column_items(const Vec3& center, uint16_t level, float height, float radius,
                                                   const float rgb[3]) {
  constexpr int CYLINDERS_PER_LEVEL = 4;
  std::vector<CylinderMesh::Item> items;
  const int count = CYLINDERS_PER_LEVEL * level;
  items.reserve(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j) {
    const float f = static_cast<float>(j + 1) / static_cast<float>(count);
    CylinderMesh::Item item;
    item.start = center;
    item.end = Vec3::guarded(center.x, center.y + height / f, center.z);
    item.r = rgb[0];
    item.g = rgb[1];
    item.b = rgb[2];
    // Thinner columns are slightly more opaque, and a higher level makes each one fainter as their
    // number grows. At level 1, f = 0.25 gives about 0.046 and f = 1 about 0.033.
    item.a = ((1.0f - f) * 0.05f + 0.1f) / static_cast<float>(level + 2);
    item.radius = radius * f;
    item.resolution = static_cast<int>((f + 0.2f) * 25.0f);
    items.push_back(item);
  }
  return items;
}

}  // namespace ec

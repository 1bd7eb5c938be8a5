// The map file check: every header field against the file before use, and the entries read
// back as written.
#include "world/map_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "world_test_support.h"

using world_test::bytes;
using world_test::put_i32;

namespace {

// 2 x 2 tiles with one entry of each kind and a cluster map, which is the last block.
demo::map_desc small_map() {
  // The arguments are width and height in tiles. Each tile covers 6 x 6 height cells, so this map
  // has 4 tile bytes and 144 height bytes, and the byte offsets used by the tests depend on those
  // sizes.
  demo::map_desc m(2, 2);
  // Values run name, position, rotation, self-lit flag, blended flag, colour. The components of
  // each position and rotation differ, so a reader that mixed up axes would fail the read-back
  // test.
  m.objects3d.push_back({"./3dobjects/tree1.o3d", {1, 2, 3}, {10, 20, 30}, 1, 1, {0.5f, 0.25f, 1}});
  m.objects2d.push_back({"./2dobjects/flowers1.2d", {4, 5, 6}, {0, 0, 90}});
  m.lights.push_back({{1.5f, 1.5f, 2}, {1, 0.5f, 0.25f}});
  m.particles.push_back({"./particles/fire_small.part", {3, 3, 0}});
  // One cluster value per height cell, 144 here; sizing from heights keeps the two blocks in step
  // if the map size changes.
  m.clusters.assign(m.heights.size(), 1);
  return m;
}

// One row of the header test: an edit to a good file, and the result and fault text that the check
// must then give.
struct layout_case {
  const char* what;
  // Edits the encoded bytes in place and may also shorten them, so the size passed to the check is
  // taken after it has run.
  std::function<void(bytes&)> damage;
  map_file_check expected;
  const char* fault;  // substring of the fault; null for a good file
};

TEST(MapFile, EveryHeaderFieldIsCheckedAgainstTheFile) {
  const bytes good = demo::encode(small_map());
  // Signed 32-bit like the header fields it is written into. Cases count back from it to leave a
  // block just too little room: size - 3 leaves 3 bytes for 4 tiles, size - 143 leaves 143 bytes
  // for one 144-byte 3D entry.
  const int32_t size = static_cast<int32_t>(good.size());
  // The numbers given to put_i32 are byte positions in the header: 4 and 8 hold the size in tiles,
  // 12 and 16 the tile and height map offsets, and each entry kind has its entry size, count and
  // offset in a row, such as 20, 24 and 28 for 3D objects. With a count of 0 the offset may be
  // anything, and for particles the entry size too.
  const layout_case cases[] = {
      {"good file", [](bytes&) {}, MAP_FILE_OK, nullptr},
      {"wrong magic", [](bytes& b) { b[3] = 'x'; }, MAP_FILE_BAD_MAGIC, "magic"},
      {"shorter than the magic", [](bytes& b) { b.resize(3); }, MAP_FILE_BAD_MAGIC, "magic"},
      {"header cut short", [](bytes& b) { b.resize(60); }, MAP_FILE_BAD_LAYOUT, "header"},
      {"3D entry size", [](bytes& b) { put_i32(b, 20, 143); }, MAP_FILE_BAD_ENTRY_SIZE, "entry size"},
      {"2D entry size", [](bytes& b) { put_i32(b, 32, 0); }, MAP_FILE_BAD_ENTRY_SIZE, "entry size"},
      {"light entry size", [](bytes& b) { put_i32(b, 44, 41); }, MAP_FILE_BAD_ENTRY_SIZE, "entry size"},
      {"particle entry size with particles", [](bytes& b) { put_i32(b, 72, 100); }, MAP_FILE_BAD_ENTRY_SIZE,
       "entry size"},
      {"particle entry size without particles", [](bytes& b) { put_i32(b, 72, 7), put_i32(b, 76, 0); },
       MAP_FILE_OK, nullptr},
      {"width 0", [](bytes& b) { put_i32(b, 4, 0); }, MAP_FILE_BAD_LAYOUT, "width"},
      {"negative height", [](bytes& b) { put_i32(b, 8, -2); }, MAP_FILE_BAD_LAYOUT, "width"},
      {"width above 4096", [](bytes& b) { put_i32(b, 4, 4097); }, MAP_FILE_BAD_LAYOUT, "width"},
      {"4096 x 4096 tiles in a small file", [](bytes& b) { put_i32(b, 4, 4096), put_i32(b, 8, 4096); },
       MAP_FILE_BAD_LAYOUT, "outside"},
      {"negative tile offset", [](bytes& b) { put_i32(b, 12, -1); }, MAP_FILE_BAD_LAYOUT, "tile map"},
      {"tile map past the end", [size](bytes& b) { put_i32(b, 12, size - 3); }, MAP_FILE_BAD_LAYOUT, "tile map"},
      {"height map past the end", [size](bytes& b) { put_i32(b, 16, size - 100); }, MAP_FILE_BAD_LAYOUT,
       "height map"},
      {"negative 3D count", [](bytes& b) { put_i32(b, 24, -1); }, MAP_FILE_BAD_LAYOUT, "negative 3D"},
      // 0x7fffffff * 144 wraps in 32 bits to a small number.
      {"3D count whose block size overflows", [](bytes& b) { put_i32(b, 24, INT_MAX); }, MAP_FILE_BAD_LAYOUT,
       "3D objects outside"},
      {"3D block one byte past the end", [size](bytes& b) { put_i32(b, 28, size - 143); }, MAP_FILE_BAD_LAYOUT,
       "3D objects outside"},
      {"negative 2D offset", [](bytes& b) { put_i32(b, 40, INT_MIN); }, MAP_FILE_BAD_LAYOUT, "2D objects outside"},
      {"light count past the end", [](bytes& b) { put_i32(b, 48, 1000000); }, MAP_FILE_BAD_LAYOUT, "lights outside"},
      {"negative particle count", [](bytes& b) { put_i32(b, 76, -5); }, MAP_FILE_BAD_LAYOUT, "negative particle"},
      {"particle offset past the end", [size](bytes& b) { put_i32(b, 80, size); }, MAP_FILE_BAD_LAYOUT,
       "particles outside"},
      {"no entries at a wild offset", [](bytes& b) { put_i32(b, 24, 0), put_i32(b, 28, INT_MIN); }, MAP_FILE_OK,
       nullptr},
      {"cut inside the particle block", [](bytes& b) { b.erase(b.end() - (2 * 4 * 36 + 50), b.end()); }, MAP_FILE_BAD_LAYOUT,
       "particles outside"},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per case, so one case's damage never reaches the next.
    bytes b = good;
    c.damage(b);
    map_file_layout layout;
    EXPECT_EQ(check_map_file(b.data(), b.size(), &layout), c.expected);
    // A refusal must name its fault, while an accepted file must leave the fault null. The inner
    // fallback to "" keeps std::string from being built from a null pointer.
    if (c.fault)
      EXPECT_NE(std::string(layout.fault ? layout.fault : "").find(c.fault), std::string::npos) << layout.fault;
    else
      EXPECT_EQ(layout.fault, nullptr);
  }
}

// A cluster map that doesn't fit is no reason to refuse the file: the check still returns
// MAP_FILE_OK and reports the map as absent through a null pointer. Offset 0 counts as absent too.
TEST(MapFile, ClusterMapIsUsedOnlyWhenItLiesWhollyInsideTheFile) {
  const bytes good = demo::encode(small_map());
  // Two bytes per cell, 36 cells per tile, 4 tiles: 288 bytes. Dropping a single byte leaves 287,
  // which is enough to lose the whole map.
  const size_t cluster_bytes = 2 * 36 * 4;
  struct {
    const char* what;
    std::function<void(bytes&)> change;
    bool has_clusters;
  } cases[] = {
      {"whole", [](bytes&) {}, true},
      {"last byte missing", [](bytes& b) { b.pop_back(); }, false},
      {"offset 0", [](bytes& b) { put_i32(b, 84, 0); }, false},
      {"negative offset", [](bytes& b) { put_i32(b, 84, -8); }, false},
      {"offset past the end", [](bytes& b) { put_i32(b, 84, INT_MAX); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bytes b = good;
    c.change(b);
    map_file_layout layout;
    ASSERT_EQ(check_map_file(b.data(), b.size(), &layout), MAP_FILE_OK);
    EXPECT_EQ(layout.cluster_map != nullptr, c.has_clusters);
    if (c.has_clusters) {
      // The cluster map is the last block, so it starts exactly its own length before the end. The
      // pointer leads into the buffer that was checked, not to a copy.
      EXPECT_EQ(layout.cluster_map, layout.data + b.size() - cluster_bytes);
    }
  }
}

TEST(MapFile, EntriesReadBackAsWritten) {
  demo::map_desc m = small_map();
  // An 80-character name fills its field without a NUL; the entry still ends in one.
  m.objects3d[0].name = std::string(79, 'a');
  bytes b = demo::encode(m);
  // 88 header bytes, 4 tile bytes and 144 height bytes put the first 3D entry at byte 236, with
  // its name field first. Overwriting all 80 bytes also removes the NUL that followed the 79
  // characters.
  memset(&b[88 + 4 + 144], 'b', 80);
  map_file_layout layout;
  // The readers below work from the layout filled in here, so the test stops if the check fails.
  ASSERT_EQ(check_map_file(b.data(), b.size(), &layout), MAP_FILE_OK);
  EXPECT_EQ(layout.header.width, 2);
  EXPECT_EQ(layout.tile_count, 4u);
  EXPECT_EQ(layout.cell_count, 144u);
  EXPECT_FLOAT_EQ(layout.header.ambient[0], 0.2f);

  map_object3d_entry o3;
  read_map_object3d_entry(layout, 0, &o3);
  // Getting all 80 characters back means the entry's own buffer has room for the NUL beyond the
  // field's length.
  EXPECT_EQ(std::string(o3.file_name), std::string(80, 'b'));
  EXPECT_FLOAT_EQ(o3.position[1], 2);
  EXPECT_FLOAT_EQ(o3.rotation[2], 30);
  EXPECT_EQ(o3.self_lit, 1);
  EXPECT_EQ(o3.blended, 1);
  EXPECT_FLOAT_EQ(o3.colour[1], 0.25f);

  map_object2d_entry o2;
  read_map_object2d_entry(layout, 0, &o2);
  EXPECT_STREQ(o2.file_name, "./2dobjects/flowers1.2d");
  EXPECT_FLOAT_EQ(o2.position[2], 6);
  EXPECT_FLOAT_EQ(o2.rotation[2], 90);

  map_light_entry l;
  read_map_light_entry(layout, 0, &l);
  EXPECT_FLOAT_EQ(l.position[2], 2);
  EXPECT_FLOAT_EQ(l.colour[2], 0.25f);

  map_particle_entry p;
  read_map_particle_entry(layout, 0, &p);
  EXPECT_STREQ(p.name, "./particles/fire_small.part");
  EXPECT_FLOAT_EQ(p.position[0], 3);

  // An index past the block reads zeros, never bytes outside it.
  read_map_light_entry(layout, 5000, &l);
  // The earlier read left 1.5 in this field, so 0 shows that the reader clears the entry rather
  // than leaving it untouched.
  EXPECT_EQ(l.position[0], 0.0f);
}

}  // namespace

// The 3D object file reader and the O3d cache without GL: every generated vertex layout read
// back, the version and index-width rules, texture folders, the refusal of damaged files with
// their log lines, and stripping and reading a model again.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../tools/make_demo_data/o3d_writer.h"
#include "core/cache.h"
#include "gfx/textures.h"
#include "world/o3d_models.h"
#include "world_test_support.h"

using gfx_test::LogWatch;
using world_test::bytes;

namespace {

// Byte offsets of the O3d header's fields in a file made by the writer.
enum : size_t {
  VERTEX_COUNT = 28,
  VERTEX_SIZE = 32,
  INDEX_COUNT = 40,
  INDEX_SIZE = 44,
  INDEX_OFFSET = 48,
  MATERIAL_COUNT = 52,
  MATERIAL_SIZE = 56,
  MATERIAL_OFFSET = 60,
  OPTIONS = 64,
};

uint32_t get_u32(const bytes& b, size_t at) { return static_cast<uint32_t>(world_test::get_i32(b, at)); }

class O3dFiles : public world_test::MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    init_texture_system();
  }
  void TearDown() override {
    MapFixture::TearDown();
    free_texture_cache();
  }
  // Writes "objects/<name>" into the scratch data folder; the name the reader takes.
  std::string put(const std::string& name, const bytes& file) {
    const std::string path = data + "objects/" + name;
    gfx_test::run("mkdir -p \"$(dirname '" + path + "')\"");
    gfx_test::write_bytes(path, file);
    return "./objects/" + name;
  }
  // A fresh record read from the file, as the cache's loader makes it.
  static o3d_model* read_new(const std::string& name) {
    auto* model = static_cast<o3d_model*>(calloc(1, sizeof(o3d_model)));
    strcpy_capped(model->file_name, name.c_str(), sizeof(model->file_name));
    return read_o3d_file(model);
  }
  static const float* vertex_field(const o3d_model* model, int vertex, int offset) {
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(model->vertex_data) +
                                          vertex * model->vertex_layout->stride + offset);
  }
};

TEST_F(O3dFiles, EveryGeneratedCubeLayoutReadsBackTheSameCube) {
  const demo::o3d_mesh expected = demo::make_cube(1.0f, "", demo::CUBE_FACE_COLOURS, true);
  for (const demo::cube_layout& layout : demo::CUBE_LAYOUTS) {
    SCOPED_TRACE(layout.file);
    o3d_model* model = read_new(std::string("./") + layout.file);
    ASSERT_NE(model, nullptr);
    const uint8_t options = layout.encoding.effective_options();
    ASSERT_NE(model->vertex_layout, nullptr);
    EXPECT_EQ(model->vertex_layout->has_normal, (options & 1) ? 1 : 0);
    EXPECT_EQ(model->vertex_layout->has_colour, (options & 8) ? 1 : 0);
    EXPECT_EQ(model->vertex_layout->stride, 20 + ((options & 1) ? 12 : 0) + ((options & 8) ? 4 : 0));
    ASSERT_EQ(model->vertex_count, 24);
    ASSERT_EQ(model->index_count, 36);
    EXPECT_EQ(model->index_type, static_cast<uint32_t>(GL_UNSIGNED_SHORT));
    ASSERT_EQ(model->material_count, 1);
    for (int v = 0; v < 24; ++v) {
      const demo::o3d_vertex& e = expected.vertices[v];
      const float* p = vertex_field(model, v, model->vertex_layout->position_offset);
      const float* uv = vertex_field(model, v, model->vertex_layout->texture_offset);
      for (int a = 0; a < 3; ++a) EXPECT_EQ(p[a], e.position[a]) << v;
      EXPECT_EQ(uv[0], e.uv[0]);
      EXPECT_EQ(uv[1], e.uv[1]);
      if (model->vertex_layout->has_normal) {
        const float* n = vertex_field(model, v, model->vertex_layout->normal_offset);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(n[a], e.normal[a], 1e-6) << v;
      }
      if (model->vertex_layout->has_colour) {
        const uint8_t* c = static_cast<const uint8_t*>(model->vertex_data) + v * model->vertex_layout->stride +
                           model->vertex_layout->colour_offset;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i], e.colour[i]) << v;
      }
    }
    const uint16_t* indices = static_cast<const uint16_t*>(model->index_data);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(indices[i], expected.indices[i]);
    // The box, the vertex range and the range of the one material, whatever the record size.
    const o3d_material& m = model->materials[0];
    EXPECT_EQ(m.min_x, -0.5f);
    EXPECT_EQ(m.max_y, 0.5f);
    EXPECT_EQ(m.min_z, 0.0f);
    EXPECT_EQ(m.max_z, 1.0f);
    EXPECT_EQ(m.extent, 1.0f);
    EXPECT_EQ(model->max_extent, 1.0f);
    EXPECT_EQ(model->max_z, 1.0f);
    EXPECT_EQ(m.triangles_min_index, 0);
    EXPECT_EQ(m.triangles_max_index, 23);
    EXPECT_EQ(m.triangles_count, 36);
    EXPECT_EQ(m.triangles_start, 0u);
    EXPECT_EQ(m.options, 0);
    free_o3d_model(model);
  }
}

TEST_F(O3dFiles, VersionOneZeroReadsTheLowOptionBitAsNoNormals) {
  const demo::o3d_mesh cube = demo::make_cube(1.0f, "t.dds");
  for (uint8_t byte : {0, 1, 8, 9}) {
    SCOPED_TRACE(static_cast<int>(byte));
    const std::string name = put("v10_" + std::to_string(byte) + ".o3d", demo::encode_o3d(cube, {byte, 0, 0}));
    o3d_model* model = read_new(name);
    ASSERT_NE(model, nullptr);
    // Only the low three bits count, the first inverted: colours are never read from 1.0.
    EXPECT_EQ(model->vertex_layout->has_normal, (byte & 1) ? 0 : 1);
    EXPECT_EQ(model->vertex_layout->has_colour, 0);
    free_o3d_model(model);
  }
}

TEST_F(O3dFiles, IndexWidthInMemoryFollowsTheCountNotTheFile) {
  for (uint32_t count : {65535u, 65536u}) {
    SCOPED_TRACE(count);
    demo::o3d_mesh mesh;
    for (int i = 0; i < 3; ++i) mesh.vertices.push_back({{static_cast<float>(i), 0, 0}, {0, 0}});
    for (uint32_t i = 0; i < count; ++i) mesh.indices.push_back(i % 3);
    mesh.materials.push_back({"t.dds", 0, 0, static_cast<int>(count)});
    // 65535 indices stored 32-bit, 65536 stored 16-bit.
    const uint8_t format = count == 65536 ? 16 : 0;
    o3d_model* model = read_new(put("indices" + std::to_string(count) + ".o3d", demo::encode_o3d(mesh, {1, format, 1})));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->index_type, static_cast<uint32_t>(count == 65535 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT));
    const uint32_t last = count == 65535 ? static_cast<const uint16_t*>(model->index_data)[count - 1]
                                         : static_cast<const uint32_t*>(model->index_data)[count - 1];
    EXPECT_EQ(last, (count - 1) % 3);
    EXPECT_EQ(model->materials[0].triangles_max_index, 2);
    free_o3d_model(model);
  }
}

TEST_F(O3dFiles, TexturesAreFoundInTheFolderOfTheirObject) {
  demo::o3d_mesh mesh = demo::make_cube(1.0f, "skin.dds");
  mesh.materials.push_back({"Bark.dds", 5, 6, 12});
  mesh.materials[0].index_count = 6;
  o3d_model* model = read_new(put("sub/thing.o3d", demo::encode_o3d(mesh)));
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->material_count, 2);
  ASSERT_LT(model->materials[0].texture, texture_count);
  EXPECT_STREQ(texture_handles[model->materials[0].texture].name, "./objects/sub/skin");
  EXPECT_STREQ(texture_handles[model->materials[1].texture].name, "./objects/sub/Bark");
  EXPECT_EQ(model->materials[1].options, 5);
  // The second range starts after the first six 16-bit indices.
  EXPECT_EQ(model->materials[1].triangles_start, 12u);
  EXPECT_EQ(model->materials[1].triangles_count, 12);
  free_o3d_model(model);
}

// Every 3D object of the demo data finds each of its textures in its own folder.
TEST_F(O3dFiles, TheDemoObjectsTexturesLieBesideThem) {
  int objects = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(data + "3dobjects/")) {
    if (file.path().extension() != ".o3d") continue;
    // The walk keeps the folder's name as given: the link into the bundle stays in the path.
    const std::string name = "./" + file.path().string().substr(data.size());
    SCOPED_TRACE(name);
    o3d_model* model = read_new(name);
    ASSERT_NE(model, nullptr);
    for (int m = 0; m < model->material_count; ++m) {
      ASSERT_LT(model->materials[m].texture, texture_count);
      const std::string texture = texture_handles[model->materials[m].texture].name;
      EXPECT_TRUE(std::filesystem::exists(data + texture.substr(2) + ".dds")) << texture;
    }
    free_o3d_model(model);
    ++objects;
  }
  EXPECT_GT(objects, 10);
}

TEST_F(O3dFiles, DamagedFilesAreRefusedWithTheirReason) {
  const bytes good = demo::encode_o3d(demo::make_cube(1.0f, "t.dds"), {1, 16, 1});
  auto patch = [&](size_t at, uint32_t value) {
    bytes b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    demo::seal_o3d_file(b);
    return b;
  };
  const uint32_t first_index = get_u32(good, INDEX_OFFSET);
  const uint32_t material = get_u32(good, MATERIAL_OFFSET);
  // A material count within the format's limit, its records inside the file.
  demo::o3d_mesh many = demo::make_cube(1.0f, "t.dds");
  many.materials.resize(4097, {"t.dds", 0, 0, 0});
  struct {
    const char* what;
    bytes file;
    const char* log;
  } cases[] = {
      {"wrong magic", good, "has wrong header!"},
      {"truncated", bytes(good.begin(), good.end() - 10), "has wrong header!"},
      {"version 2.0", good, "has wrong version number!"},
      {"tangent counted but not present", patch(VERTEX_SIZE, get_u32(good, VERTEX_SIZE) + 12), "has wrong vertex size!"},
      {"300-byte materials without extra coordinates", patch(MATERIAL_SIZE, 300),
       "has wrong material size! Expected size 172, found size 300."},
      {"32-bit indices marked 16-bit", patch(INDEX_SIZE, 4), "has wrong index size! Expected size 2, found size 4."},
      {"vertices past the end", patch(VERTEX_COUNT, 1000), "has its vertices outside the file!"},
      {"indices past the end", patch(INDEX_COUNT, 0x7FFFFFFF), "has its indices outside the file!"},
      {"materials past the end", patch(MATERIAL_COUNT, 2), "has its materials outside the file!"},
      {"index past the vertices", patch(first_index, 24), "has an index (24) past its 24 vertices!"},
      {"material range past the indices", patch(material + 168, 37),
       "has material 0 with indices outside its index list!"},
      {"negative first index", patch(material + 164, 0xFFFFFFFF), "has material 0 with indices outside its index list!"},
      {"too many materials", demo::encode_o3d(many), "has too many materials (4097)!"},
      {"header cut short", good, "has wrong header!"},
  };
  cases[0].file[0] = 'x';
  cases[2].file[4] = 2;
  // The payload starts 30 bytes before the end: no room for the 40-byte O3d header.
  bytes& cut = cases[13].file;
  const uint32_t offset = static_cast<uint32_t>(cut.size() - 30);
  for (int i = 0; i < 4; ++i) cut[24 + i] = static_cast<uint8_t>(offset >> (8 * i));
  {
    bytes payload(cut.begin() + offset, cut.end());
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(payload.data(), payload.size(), digest, &length, EVP_md5(), nullptr);
    memcpy(cut.data() + 8, digest, 16);
  }
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A name per case: identical consecutive log lines are folded into a repeat notice.
    const std::string name = put("bad" + std::to_string(n++) + ".o3d", c.file);
    LogWatch log;
    EXPECT_EQ(load_o3d_cached(name.c_str()), nullptr);
    EXPECT_TRUE(log.has("File '" + name + "' " + c.log)) << log.text();
    EXPECT_TRUE(log.has("Can't load file \"" + name + "\"!")) << log.text();
    EXPECT_EQ(cache_find_entry_by_name(o3d_cache, name.c_str()), nullptr);
  }
  LogWatch log;
  EXPECT_EQ(load_o3d_cached("./objects/missing.o3d"), nullptr);
  EXPECT_TRUE(log.has("Can't open file './objects/missing.o3d'!")) << log.text();
}

TEST_F(O3dFiles, UnknownOptionAndFormatBitsAreLoggedAndMasked) {
  bytes file = demo::encode_o3d(demo::make_cube(1.0f, "t.dds"), {1, 16, 1});
  file[OPTIONS] |= 0x10;
  file[OPTIONS + 1] |= 0x20;
  demo::seal_o3d_file(file);
  const std::string name = put("extra_bits.o3d", file);
  LogWatch log;
  o3d_model* model = read_new(name);
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(log.has("Unknow options (17) for file " + name + ".")) << log.text();
  EXPECT_TRUE(log.has("Unknow format (48) for file " + name + ".")) << log.text();
  EXPECT_EQ(model->vertex_layout->has_normal, 1);
  free_o3d_model(model);
}

// A material whose stated vertex range misses some of its indices is drawn over the range its
// indices really use, so the draw call never promises less than it reads.
TEST_F(O3dFiles, StatedVertexRangesAreWidenedToTheIndicesUsed) {
  bytes file = demo::encode_o3d(demo::make_cube(1.0f, "t.dds"), {1, 16, 1});
  const uint32_t material = get_u32(file, MATERIAL_OFFSET);
  const struct {
    int32_t min, max;
    int32_t want_min, want_max;
  } cases[] = {{0, 23, 0, 23}, {4, 10, 0, 23}, {-5, 100, 0, 23}, {0, 30, 0, 23}};
  int n = 0;
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) {
      file[material + 156 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.min) >> (8 * i));
      file[material + 160 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.max) >> (8 * i));
    }
    demo::seal_o3d_file(file);
    o3d_model* model = read_new(put("range" + std::to_string(n++) + ".o3d", file));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->materials[0].triangles_min_index, c.want_min);
    EXPECT_EQ(model->materials[0].triangles_max_index, c.want_max);
    free_o3d_model(model);
  }
}

TEST_F(O3dFiles, TheCacheSharesAModelAndStrippingKeepsItForItsNextRead) {
  const demo::o3d_mesh cube = demo::make_cube(1.0f, "t.dds");
  const std::string name = put("shared.o3d", demo::encode_o3d(cube));
  o3d_model* model = load_o3d_cached(name.c_str());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(load_o3d_cached(name.c_str()), model);
  ASSERT_NE(model->cache_entry, nullptr);
  EXPECT_EQ(model->cache_entry->data, model);
  // The record's size when inserted; the data is counted only by later reads.
  EXPECT_EQ(model->cache_entry->size, static_cast<int>(sizeof(o3d_model)));

  main_bbox_tree->views[0].marked = 0;
  EXPECT_EQ(strip_o3d_model(model), 0u);
  EXPECT_EQ(main_bbox_tree->views[0].marked, 1);
  EXPECT_EQ(model->vertex_data, nullptr);
  EXPECT_EQ(model->index_data, nullptr);
  EXPECT_EQ(o3d_model_needs_reading(model), 1);
  ASSERT_NE(model->materials, nullptr);
  EXPECT_EQ(model->materials[0].triangles_count, 36);

  // The next read counts its materials and vertices, which the next strip gives back.
  const o3d_material* materials = model->materials;
  ASSERT_EQ(read_o3d_file(model), model);
  EXPECT_EQ(model->materials, materials);
  EXPECT_NE(model->vertex_data, nullptr);
  const int data_size = 64 + 24 * model->vertex_layout->stride;
  EXPECT_EQ(model->cache_entry->size, static_cast<int>(sizeof(o3d_model)) + data_size);
  EXPECT_EQ(strip_o3d_model(model), static_cast<size_t>(data_size));
}

// Objects keep pointing at a model whose file went bad after its first read: the record stays,
// empty and marked, instead of being freed under them.
TEST_F(O3dFiles, AFailedReadOfALoadedModelKeepsItsRecord) {
  const demo::o3d_mesh cube = demo::make_cube(1.0f, "t.dds");
  const std::string name = put("changing.o3d", demo::encode_o3d(cube));
  o3d_model* model = load_o3d_cached(name.c_str());
  ASSERT_NE(model, nullptr);
  strip_o3d_model(model);

  put("changing.o3d", bytes(10, 0));
  LogWatch log;
  EXPECT_EQ(read_o3d_file(model), nullptr);
  EXPECT_TRUE(log.has("File '" + name + "' has wrong header!")) << log.text();
  EXPECT_EQ(model->read_failed, 1);
  EXPECT_EQ(model->material_count, 1);
  EXPECT_EQ(cache_find_entry_by_name(o3d_cache, name.c_str()), model->cache_entry);

  // A file that now has another number of materials would leave the culling items' indices
  // pointing past the array.
  demo::o3d_mesh two = cube;
  two.materials.push_back({"u.dds", 0, 0, 6});
  put("changing.o3d", demo::encode_o3d(two));
  EXPECT_EQ(read_o3d_file(model), nullptr);
  EXPECT_TRUE(log.has("File '" + name + "' has changed its material count from 1 to 2!")) << log.text();

  put("changing.o3d", demo::encode_o3d(cube));
  EXPECT_EQ(read_o3d_file(model), model);
  EXPECT_EQ(model->read_failed, 0);
}

}  // namespace

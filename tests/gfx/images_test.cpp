// Image loading through the virtual file system: the extension order, name limits, SDL_image
// decoding of real PNG, JPEG and BMP files made by ImageMagick, "_alpha" maps, and refusal of
// truncated and corrupt files.
#include "gfx/images.h"

#include <gtest/gtest.h>

#include <string>

#include "config/string_utils.h"
#include "gfx/dds.h"
#include "gfx_test_support.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

using namespace gfx_test;

namespace {

// Writes small pictures into a scratch directory, loads them back by bare name and checks the
// resolved file, the decoded pixels or the logged refusal. SetUp points the global data_dir at
// that directory, so make() and the loader work on the same files. Each test calls make() first,
// then load(), which fills the shared image record that pixel() reads and TearDown frees.
class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash matters: make() and the tests append file names directly to this string.
    data = orvane_test::make_scratch_dir("images") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_zip_table();
  }
  // data_dir is global, so it goes back to "./" lest a later test in the same process look in this
  // scratch directory.
  void TearDown() override {
    free_image_data(&image);
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  // ImageMagick writes data/<name> from the given arguments.
  void make(const std::string& name, const std::string& args) {
    // args reach the shell unquoted, so callers must quote parentheses themselves, as in
    // xc:'rgb(0,255,0)'. The extension of name selects the format written.
    run("mkdir -p \"$(dirname '" + data + name + "')\" && " + CONVERT + " " + args + " '" + data + name + "'");
  }
  int load(const char* name, int unpack = 1) {
    // The old pixels are released before the record is cleared, since clearing first would lose
    // their pointer. This lets a test load repeatedly, but pointers from pixel() end with the next
    // load.
    free_image_data(&image);
    image = {};
    return load_image_file(name, 0, unpack, 0, 0, &image);
  }
  // Valid only after a load that left tightly packed 4-byte pixels. In a picture 3 wide, (2, 1)
  // starts at byte (1 * 3 + 2) * 4 = 20. Coordinates are not checked.
  const uint8_t* pixel(uint32_t x, uint32_t y) const { return image.data + (size_t(y) * image.width + x) * 4; }

  std::string data;
  image_record image{};
};

TEST_F(Images, ExtensionOrderAndStems) {
  make("textures/wall.jpg", "-size 4x4 xc:red");
  make("textures/wall.dds", "-size 4x4 xc:red -define dds:compression=dxt1");
  make("textures/floor.dds", "-size 4x4 xc:red -define dds:compression=dxt1");
  make("textures/floor.bmp", "-size 4x4 xc:red");
  make("old.v2/plain.png", "-size 4x4 xc:red");
  // An extension in the request does not pick the file: .jpg wins over .dds, and .dds over .bmp,
  // whichever was asked for.
  struct {
    const char* name;
    const char* found;  // "" when nothing resolves
  } cases[] = {
      {"textures/wall", "textures/wall.jpg"},    {"textures/wall.png", "textures/wall.jpg"},
      {"textures/wall.dds", "textures/wall.jpg"}, {"textures/floor.bmp", "textures/floor.dds"},
      {"old.v2/plain", "old.v2/plain.png"},      {"textures/none", ""},
  };
  for (const auto& c : cases) {
    char found[128] = "unchanged";
    const int result = resolve_image_file_name(c.name, found, sizeof(found));
    EXPECT_EQ(result, c.found[0] ? 1 : 0) << c.name;
    if (result) {
      EXPECT_STREQ(found, c.found) << c.name;
    }
  }
  // A dot in a directory name starts no extension, so all 12 characters count here, while "a/b.c"
  // stops at its dot.
  EXPECT_EQ(image_name_stem_length("old.v2/plain"), 12u);
  EXPECT_EQ(image_name_stem_length("a/b.c"), 3u);
}

TEST_F(Images, NameLengthLimit) {
  // With ".jpg" and the terminator this needs 122 + 4 + 1 = 127 bytes of the 128 in found; one
  // more character makes the 128 that the message below reports.
  const std::string fits(122, 'n');
  const std::string too_long(123, 'n');
  make(fits + ".jpg", "-size 1x1 xc:red");
  make(too_long + ".jpg", "-size 1x1 xc:red");
  char found[128];
  EXPECT_EQ(resolve_image_file_name(fits.c_str(), found, sizeof(found)), 1);
  LogWatch log;
  EXPECT_EQ(resolve_image_file_name(too_long.c_str(), found, 64), 0);
  EXPECT_TRUE(log.has("Buffer too small! 128 bytes needed, but buffer is only 64 bytes big!")) << log.text();
  EXPECT_EQ(resolve_image_file_name(fits.c_str(), nullptr, 0), 0);
  EXPECT_TRUE(log.has("Buffer is zero!"));
}

TEST_F(Images, DecodedFormats) {
  make("alpha.png", "-size 3x2 xc:'rgba(10,20,30,0.5)'");
  make("photo.jpg", "-size 3x2 xc:'rgb(200,100,50)' -quality 100");
  make("packed.bmp", "-size 2x1 xc:'rgb(255,0,255)' -define bmp:subtype=RGB565");

  ASSERT_EQ(load("alpha"), 1);
  EXPECT_EQ(image.alpha, 1);
  EXPECT_EQ(image.format, IMG_RGBA8);
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.mipmaps, 1u);
  EXPECT_EQ(image.sizes[0], 24u);
  EXPECT_EQ(pixel(2, 1)[0], 10);
  // Half opacity is 127.5 of 255, so rounding either way is accepted.
  EXPECT_NEAR(pixel(2, 1)[3], 128, 1);

  ASSERT_EQ(load("photo"), 1);
  EXPECT_EQ(image.alpha, 0);
  EXPECT_EQ(pixel(1, 1)[3], 255);
  EXPECT_NEAR(pixel(1, 1)[0], 200, 3);

  // 5:6:5 channels are shifted, not scaled: 31 becomes 248.
  ASSERT_EQ(load("packed"), 1);
  EXPECT_EQ(pixel(0, 0)[0], 248);
  EXPECT_EQ(pixel(0, 0)[1], 0);
  EXPECT_EQ(pixel(0, 0)[2], 248);
  EXPECT_EQ(pixel(0, 0)[3], 255);

  // Reading only the information fills size and alpha but allocates no pixels, so this record
  // needs no freeing.
  image_record info{};
  vfs_file* file = vfs_open("alpha.png");
  ASSERT_EQ(read_image_info(file, &info), 1);
  vfs_close(file);
  EXPECT_EQ(info.width, 3u);
  EXPECT_EQ(info.alpha, 1);
  EXPECT_EQ(info.data, nullptr);
}

TEST_F(Images, AlphaMapsApplyUpsideDown) {
  make("leaf.png", "-size 2x3 xc:'rgb(0,255,0)'");
  // Rows of grey 0, 128 and 255 as an 8-bit palette picture.
  make("leaf_alpha.png",
       "-size 2x1 xc:'gray(0)' -size 2x1 xc:'gray(128)' -size 2x1 xc:'gray(255)' -append -type Palette "
       "-define png:color-type=3");
  make("wide.png", "-size 2x3 xc:'rgb(0,0,255)'");
  make("wide_alpha.png", "-size 3x3 xc:'gray(40)'");
  // The DDS picture has a matching map of zeros, yet its pixels must stay opaque: the map is not
  // applied to it.
  make("stone.dds", "-size 4x4 xc:red -define dds:compression=dxt1");
  make("stone_alpha.png", "-size 4x4 xc:'gray(0)'");

  ASSERT_EQ(load("leaf"), 1);
  EXPECT_EQ(image.alpha, 1);
  const uint8_t expected_rows[3] = {255, 128, 0};  // the map's first row lands on the last
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 2; ++x) {
      EXPECT_EQ(pixel(x, y)[3], expected_rows[y]) << x << "," << y;
      EXPECT_EQ(pixel(x, y)[1], 255);
    }

  // A map of the wrong size does not fail the load; the picture stays opaque and the mismatch is
  // only logged.
  LogWatch log;
  ASSERT_EQ(load("wide"), 1);
  EXPECT_EQ(pixel(0, 0)[3], 255);
  EXPECT_EQ(image.alpha, 0);
  EXPECT_TRUE(log.has("Alpha map 'wide_alpha.png' had wrong width 3, expected width is 2.")) << log.text();

  ASSERT_EQ(load("stone"), 1);
  EXPECT_EQ(pixel(0, 0)[3], 255);
}

TEST_F(Images, BrokenFilesAreRefused) {
  make("good.png", "-size 16x16 plasma: -strip");
  make("good.bmp", "-size 16x16 xc:red");
  make("good.jpg", "-size 16x16 xc:red");
  make("good.dds", "-size 16x16 plasma: -define dds:compression=dxt5");
  for (const char* ext : {"png", "bmp", "dds"}) {
    const std::string whole = orvane_test::read_file(data + "good." + ext);
    // (A PNG cut inside its closing chunk still holds every pixel, so it is not cut that late.)
    const size_t late = std::string(ext) == "png" ? whole.size() - 20 : whole.size() - 1;
    // The lengths cover an empty file, a partial signature, a cut inside the header, one halfway
    // and one near the end. For PNG, 20 bytes off removes the 12-byte closing chunk and 8 bytes of
    // the chunk before it.
    for (size_t length : {size_t(0), size_t(3), size_t(20), whole.size() / 2, late}) {
      orvane_test::write_file(data + "cut." + ext, whole.substr(0, length));
      LogWatch log;
      EXPECT_EQ(load("cut"), 0) << ext << " cut at " << length;
      EXPECT_EQ(image.data, nullptr);
      EXPECT_TRUE(log.has("Can't load file 'cut." + std::string(ext) + "'!")) << log.text();
      // Every round reuses the stem "cut", so a leftover with another extension could be resolved
      // in place of the next file.
      run("rm '" + data + "cut." + ext + "'");
    }
  }
  // A JPEG whose header is overwritten: libjpeg gives up, the loader refuses it.
  std::string jpeg = orvane_test::read_file(data + "good.jpg");
  // Bytes 0 and 1 keep the JPEG start marker; only what follows is spoiled.
  for (size_t i = 2; i < 40 && i < jpeg.size(); ++i) jpeg[i] = char(0xA5);
  orvane_test::write_file(data + "bad.jpg", jpeg);
  EXPECT_EQ(load("bad"), 0);
  // A missing file says so.
  LogWatch log;
  EXPECT_EQ(load("absent"), 0);
  EXPECT_TRUE(log.has("File 'absent' not found!"));
}

}  // namespace

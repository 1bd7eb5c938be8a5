// Pictures and lists of the window toolkit, drawn pixel by pixel:
// - "textures/cursors.bmp": 13 mouse pointers of 16 x 16 in one 208 x 16 strip of one byte
//   a pixel, where the byte is the pointer pixel's kind (0 transparent, 1 white, 2 black,
//   3 inverted); each pointer is a white shape with a black outline around its hot spot.
// - "textures/gamebuttons.dds": a 256 x 256 picture whose strip x 0..63, y 160..175 is the
//   window title bar: a rounded left end in columns 0..31 (mirrored for the right end) and
//   the repeating middle in columns 32..63; the rest is left transparent.
// - "textures/alphaborder.dds": the window shadow, black with alpha (the frame draws it to
//   darken what lies behind): dark at t = 0 fading to nothing at t = 1; columns s below 0.5
//   are the edges, columns from 0.5 up the corner and end pieces, which fade out towards
//   s = 1. Written DXT5-compressed.
// - "harvestable.lst", "entrable.lst": the object names the demo maps place (the reader takes
//   the first word of every line, so these lists carry no comments).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int CELL = 16;
constexpr int POINTERS = 13;

bool near_segment(double x, double y, double x0, double y0, double x1, double y1, double half_width) {
  double dx = x1 - x0, dy = y1 - y0;
  double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= half_width;
}

bool in_triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
  auto side = [&](double px, double py, double qx, double qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
  double a = side(ax, ay, bx, by), b = side(bx, by, cx, cy), c = side(cx, cy, ax, ay);
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// Whether pixel (x, y) of pointer n belongs to its white shape.
bool pointer_shape(int n, int ix, int iy) {
  double x = ix, y = iy;
  switch (n) {
    case 0: {  // ring
      double r = std::hypot(x - 7, y - 7);
      return r >= 3 && r <= 5.5;
    }
    case 1:  // plus
      return (std::abs(x - 7) <= 1 && std::abs(y - 7) <= 6) || (std::abs(y - 7) <= 1 && std::abs(x - 7) <= 6);
    case 2:  // pointing wedge
      return in_triangle(x, y, 3, 4, 13, 8, 7, 14);
    case 3:  // eye
      return std::pow((x - 8) / 6.5, 2) + std::pow((y - 7) / 3.5, 2) <= 1.0;
    case 4:  // sword, point at the bottom left
      return near_segment(x, y, 2, 15, 13, 4, 1.0) || near_segment(x, y, 9, 4, 13, 8, 0.8);
    case 5:  // box
      return x >= 4 && x <= 12 && y >= 4 && y <= 12;
    case 6:  // open bag
      return x >= 3 && x <= 11 && y >= 3 && y <= 13 && !(x >= 5 && x <= 9 && y <= 10);
    case 7:  // arrow, tip at the top left
      return in_triangle(x, y, 3, 0, 3, 12, 10, 9) || near_segment(x, y, 5, 9, 8, 14, 1.0);
    case 8:  // diamond
      return std::abs(x - 7) + std::abs(y - 7) <= 6;
    case 9:  // cross
      return near_segment(x, y, 2, 2, 12, 12, 1.0) || near_segment(x, y, 2, 12, 12, 2, 1.0);
    case 10:  // arrow pointing left
      return in_triangle(x, y, 1, 5, 7, 1, 7, 9) || (x >= 7 && x <= 14 && y >= 4 && y <= 6);
    case 11:  // flag on a pole
      return (x >= 3 && x <= 4 && y >= 4 && y <= 15) || (x >= 5 && x <= 12 && y >= 4 && y <= 9);
    case 12:  // disc (drawn inverting)
      return std::hypot(x - 8, y - 7) <= 4.5;
    default:
      return false;
  }
}

void write_cursors(const std::string& data_dir) {
  const int width = CELL * POINTERS, height = CELL;
  std::vector<uint8_t> kinds(static_cast<size_t>(width) * height, 0);  // top row first
  for (int n = 0; n < POINTERS; ++n) {
    auto inside = [n](int x, int y) { return x >= 0 && y >= 0 && x < CELL && y < CELL && pointer_shape(n, x, y); };
    for (int y = 0; y < CELL; ++y)
      for (int x = 0; x < CELL; ++x) {
        uint8_t kind = 0;
        if (inside(x, y)) {
          kind = n == 12 ? 3 : 1;
          if (n == 3 && std::hypot(x - 8.0, y - 7.0) <= 1.5) kind = 2;  // the eye's pupil
        } else {
          for (int dy = -1; dy <= 1 && !kind; ++dy)
            for (int dx = -1; dx <= 1 && !kind; ++dx)
              if (inside(x + dx, y + dy)) kind = 2;
        }
        kinds[static_cast<size_t>(y) * width + static_cast<size_t>(n * CELL + x)] = kind;
      }
  }
  // A BMP of one byte a pixel with a four-colour palette; 208 is a multiple of 4, so the rows
  // need no padding. Rows are stored bottom row first.
  const uint32_t colours = 4;
  const uint32_t offset = 54 + 4 * colours;
  const uint32_t file_size = offset + static_cast<uint32_t>(kinds.size());
  std::vector<uint8_t> bmp;
  auto u16 = [&](uint32_t v) {
    bmp.push_back(static_cast<uint8_t>(v));
    bmp.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  bmp.push_back('B');
  bmp.push_back('M');
  u32(file_size);
  u32(0);
  u32(offset);
  u32(40);  // info header size
  u32(width);
  u32(height);
  u16(1);  // planes
  u16(8);  // bits a pixel
  u32(0);  // no compression
  u32(static_cast<uint32_t>(kinds.size()));
  u32(2835);  // 72 dots an inch
  u32(2835);
  u32(colours);
  u32(colours);
  const uint8_t palette[4][4] = {{255, 0, 255, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}, {128, 128, 128, 0}};  // B G R
  for (const auto& c : palette) bmp.insert(bmp.end(), c, c + 4);
  for (int y = height - 1; y >= 0; --y)
    bmp.insert(bmp.end(), kinds.begin() + y * width, kinds.begin() + (y + 1) * width);
  std::filesystem::create_directories(data_dir + "/textures");
  std::ofstream out(data_dir + "/textures/cursors.bmp", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  if (!out) throw std::runtime_error("cannot write textures/cursors.bmp");
}

void write_title_bar_picture(const std::string& data_dir) {
  const int size = 256;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  const int top = 160, rows = 16;
  for (int y = 0; y < rows; ++y) {
    double shade = 1.0 - 0.45 * y / (rows - 1);  // lit from above
    for (int x = 0; x < 64; ++x) {
      // The left end is rounded with a radius of 8 pixels.
      double cx = 8.0, cy = y < 8 ? 8.0 : rows - 9.0;
      bool outside = x < 8 && (y < 8 || y > rows - 9) && std::hypot(x + 0.5 - cx, y + 0.5 - cy) > 8.0;
      if (outside) continue;
      bool edge = y == 0 || y == rows - 1 || x == 0;
      uint8_t* p = &rgba[(static_cast<size_t>(top + y) * size + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>((edge ? 90 : 196) * shade);
      p[1] = static_cast<uint8_t>((edge ? 62 : 148) * shade);
      p[2] = static_cast<uint8_t>((edge ? 30 : 88) * shade);
      p[3] = 255;
    }
  }
  draw_login_icons(rgba, size);
  draw_icon_bar_pictures(rgba, size);
  write_dds(data_dir + "/textures/gamebuttons.dds", size, size, rgba);
}

// One DXT5 block of a black picture from 16 alpha values (row by row): the alpha end points
// are the block's largest and smallest value with the six values between them.
void dxt5_black_block(const uint8_t alpha[16], uint8_t out[16]) {
  uint8_t high = 0, low = 255;
  for (int i = 0; i < 16; ++i) {
    high = std::max(high, alpha[i]);
    low = std::min(low, alpha[i]);
  }
  int palette[8] = {high, low};
  for (int k = 1; k <= 6; ++k) palette[k + 1] = ((7 - k) * high + k * low + 3) / 7;
  uint64_t indices = 0;
  for (int i = 0; i < 16 && high != low; ++i) {
    int best = 0;
    for (int k = 1; k < 8; ++k)
      if (std::abs(palette[k] - alpha[i]) < std::abs(palette[best] - alpha[i])) best = k;
    indices |= static_cast<uint64_t>(best) << (3 * i);
  }
  out[0] = high;
  out[1] = low;
  for (int b = 0; b < 6; ++b) out[2 + b] = static_cast<uint8_t>(indices >> (8 * b));
  for (int b = 8; b < 16; ++b) out[b] = 0;  // both colours black, every index 0
}

// The shadow keeps its soft alpha only as a compressed picture: the texture cache stores
// uncompressed window-frame pictures as DXT1, which has one bit of alpha, but uploads
// pictures that come compressed as they are.
void write_shadow_picture(const std::string& data_dir) {
  const int size = 64;
  const double darkest = 0.6;
  std::vector<uint8_t> alpha(static_cast<size_t>(size) * size);
  for (int row = 0; row < size; ++row) {
    double t = (row + 0.5) / size;
    for (int column = 0; column < size; ++column) {
      double s = (column + 0.5) / size;
      double along = s < 0.5 ? 1.0 : 2.0 * (1.0 - s);
      alpha[static_cast<size_t>(row) * size + static_cast<size_t>(column)] =
          static_cast<uint8_t>(std::lround(255 * darkest * std::pow(1.0 - t, 1.5) * along));
    }
  }
  const uint32_t blocks = (size / 4) * (size / 4);
  uint32_t header[32] = {};
  std::memcpy(&header[0], "DDS ", 4);
  header[1] = 124;                                // header size
  header[2] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;  // caps, height, width, pixel format, linear size
  header[3] = size;
  header[4] = size;
  header[5] = blocks * 16;  // bytes of the first level
  header[19] = 32;          // pixel format size
  header[20] = 0x4;         // four-character code
  std::memcpy(&header[21], "DXT5", 4);
  header[27] = 0x1000;  // texture
  std::vector<uint8_t> file(reinterpret_cast<const uint8_t*>(header),
                            reinterpret_cast<const uint8_t*>(header) + sizeof(header));
  for (int by = 0; by < size; by += 4)
    for (int bx = 0; bx < size; bx += 4) {
      uint8_t in[16], out[16];
      for (int i = 0; i < 16; ++i) in[i] = alpha[static_cast<size_t>(by + i / 4) * size + static_cast<size_t>(bx + i % 4)];
      dxt5_black_block(in, out);
      file.insert(file.end(), out, out + 16);
    }
  std::ofstream out(data_dir + "/textures/alphaborder.dds", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) throw std::runtime_error("cannot write textures/alphaborder.dds");
}

}  // namespace

void write_interface_pictures(const std::string& data_dir) {
  write_cursors(data_dir);
  write_title_bar_picture(data_dir);
  write_shadow_picture(data_dir);
  write_text(data_dir, "harvestable.lst",
             "flower1.o3d\n"
             "bush1.o3d\n"
             "tree_apple.o3d\n"
             "rock_iron.o3d\n");
  write_text(data_dir, "entrable.lst",
             "/door1.o3d\n"
             "/cave_entrance.o3d\n"
             "house_door.o3d\n");
}

}  // namespace demo

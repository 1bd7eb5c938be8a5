// The water's 3D ripple noise and the 1D lookup of cubic B-spline offsets. The noise is four
// octaves of gradient noise on a lattice that wraps, so the texture repeats without a seam
// along each axis; its tables come from a generator of its own with a fixed seed, so every
// run (and every test) gets the same ripples and no other user of the C library's generator
// is disturbed. Main thread only.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "shader/shaders.h"

GLuint water_noise_texture = 0;
int water_noise_unavailable = 0;
GLuint filter_lookup_texture = 0;

namespace {

// From GL_ATI_texture_compression_3dc, which Mesa's headers do not carry.
constexpr GLint COMPRESSED_LUMINANCE_ALPHA_3DC_ATI = 0x8837;
constexpr int NOISE_OCTAVES = 4;
constexpr double FIRST_OCTAVE_AMPLITUDE = 63.75;
constexpr uint32_t NOISE_SEED = 30757;
// Added to a coordinate before it is cut to its lattice cell, so that it is never negative.
constexpr double LATTICE_OFFSET = 4096.0;
constexpr int FILTER_LOOKUP_SIZE = 128;
constexpr float FILTER_LOOKUP_STEP = 0.007874016f;  // 1 / 127

// The gradient and permutation tables of one octave, lattice size B: 2B + 2 entries, the
// second half repeating the first so that sums of two indices stay inside.
struct gradient_lattice {
  int size;
  int mask;
  std::vector<int> p;
  std::vector<std::array<double, 3>> g;

  explicit gradient_lattice(int b) : size(b), mask(b - 1), p(2 * b + 2), g(2 * b + 2) {
    std::minstd_rand random(NOISE_SEED);
    for (int i = 0; i < b; ++i) {
      p[i] = i;
      for (double& c : g[i]) c = static_cast<double>(static_cast<int>(random() % (2u * b)) - b) / b;
      const double length = std::sqrt(g[i][0] * g[i][0] + g[i][1] * g[i][1] + g[i][2] * g[i][2]);
      if (length > 0)
        for (double& c : g[i]) c /= length;
    }
    for (int i = 0; i < b; ++i) std::swap(p[i], p[random() % static_cast<uint32_t>(b)]);
    for (int i = 0; i < b + 2; ++i) {
      p[b + i] = p[i];
      g[b + i] = g[i];
    }
  }

  // Gradient noise at v, the gradients taken shift entries further along.
  double noise3(const double v[3], int shift) const {
    int b0[3], b1[3];
    double r0[3], r1[3];
    for (int i = 0; i < 3; ++i) {
      const double t = v[i] + LATTICE_OFFSET;
      const int whole = static_cast<int>(t);
      b0[i] = whole & mask;
      b1[i] = (b0[i] + 1) & mask;
      r0[i] = t - whole;
      r1[i] = r0[i] - 1.0;
    }
    const int i = p[b0[0]];
    const int j = p[b1[0]];
    const int b00 = p[i + b0[1]];
    const int b10 = p[j + b0[1]];
    const int b01 = p[i + b1[1]];
    const int b11 = p[j + b1[1]];
    const auto s_curve = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    const auto at = [&](int index, double rx, double ry, double rz) {
      const auto& q = g[index + shift];
      return rx * q[0] + ry * q[1] + rz * q[2];
    };
    const double sx = s_curve(r0[0]);
    const double sy = s_curve(r0[1]);
    const double sz = s_curve(r0[2]);
    const double c = lerp(sy, lerp(sx, at(b00 + b0[2], r0[0], r0[1], r0[2]), at(b10 + b0[2], r1[0], r0[1], r0[2])),
                          lerp(sx, at(b01 + b0[2], r0[0], r1[1], r0[2]), at(b11 + b0[2], r1[0], r1[1], r0[2])));
    const double d = lerp(sy, lerp(sx, at(b00 + b1[2], r0[0], r0[1], r1[2]), at(b10 + b1[2], r1[0], r0[1], r1[2])),
                          lerp(sx, at(b01 + b1[2], r0[0], r1[1], r1[2]), at(b11 + b1[2], r1[0], r1[1], r1[2])));
    return lerp(sz, c, d);
  }
};

// Uploads the texels to the bound 3D texture; true when GL took them.
bool upload_noise(int size, GLint internal_format, GLenum format, const std::vector<uint8_t>& texels) {
  p_glTexImage3D(GL_TEXTURE_3D, 0, internal_format, size, size, size, 0, format, GL_UNSIGNED_BYTE, texels.data());
  bool failed = false;
  while (glGetError() != GL_NO_ERROR) failed = true;
  return !failed;
}

}  // namespace

GLuint build_noise_texture(int size, int frequency, int components) {
  GLint internal_format = 0;
  GLenum format = 0;
  const bool latc = gl_extension_present(ext_texture_compression_latc);
  switch (components) {
    case 3:
      internal_format = GL_RGB;
      format = GL_RGB;
      break;
    case 2:
      format = GL_LUMINANCE_ALPHA;
      internal_format = latc ? GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT
                        : gl_extension_present(ati_texture_compression_3dc) ? COMPRESSED_LUMINANCE_ALPHA_3DC_ATI
                                                                            : GL_LUMINANCE_ALPHA;
      break;
    case 1:
      format = GL_LUMINANCE;
      internal_format = latc ? GL_COMPRESSED_LUMINANCE_LATC1_EXT : GL_LUMINANCE;
      break;
    default:
      return 0;
  }
  if (size < 1 || frequency < 1 || !p_glTexImage3D) {
    LOG_ERROR("Unable to generate a water noise texture, disabling water ripples");
    disable_water_noise();
    return 0;
  }
  ENTER_DEBUG_MARK("build noise");
  const size_t count = static_cast<size_t>(size) * size * size * components;
  std::vector<double> sums(count, 0.0);
  int lattice_size = frequency;
  double amplitude = FIRST_OCTAVE_AMPLITUDE;
  for (int octave = 0; octave < NOISE_OCTAVES; ++octave) {
    LOG_DEBUG("Generating 3D noise: octave %d/%d...", octave + 1, NOISE_OCTAVES);
    const gradient_lattice lattice(lattice_size);
    const int cells = size / lattice_size;
    const double step = cells > 0 ? 1.0 / cells : 0.0;
    size_t at = 0;
    for (int z = 0; z < size; ++z)
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const double v[3] = {z * step, y * step, x * step};
          for (int c = 0; c < components; ++c) sums[at++] += (lattice.noise3(v, c) + 1.0) * amplitude;
        }
    lattice_size *= 2;
    amplitude *= 0.5;
  }
  LOG_DEBUG("Compressing noise");
  std::vector<uint8_t> texels(count);
  for (size_t i = 0; i < count; ++i) texels[i] = static_cast<uint8_t>(std::clamp(sums[i], 0.0, 255.0));

  LOG_DEBUG("Building noise texture");
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_3D, texture);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  log_pending_gl_errors(__FILE__, __LINE__);
  if (!upload_noise(size, internal_format, format, texels)) {
    // Drivers without luminance formats (core-style ones) take the two channels as red and
    // green, and the swizzle shows them to the shader as before. Only two-channel data has
    // the bytes that a red-green upload reads.
    if (components == 2 && upload_noise(size, GL_RG, GL_RG, texels)) {
      const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
      glTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
      LOG_DEBUG("GL_LUMINANCE_ALPHA not supported for water noise texture, using GL_RG");
    } else {
      LOG_ERROR("Unable to generate a water noise texture, disabling water ripples");
      disable_water_noise();
    }
  }
  glBindTexture(GL_TEXTURE_3D, 0);
  LOG_DEBUG("Done with noise");
  LEAVE_DEBUG_MARK("build noise");
  return texture;
}

void build_filter_lookup_texture() {
  float entries[FILTER_LOOKUP_SIZE * 3];
  float x = 0.0f;
  for (int i = 0; i < FILTER_LOOKUP_SIZE; ++i, x += FILTER_LOOKUP_STEP) {
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float w0 = (1.0f - x) * (1.0f - x) * (1.0f - x) / 6.0f;
    const float w1 = (3.0f * x3 - 6.0f * x2 + 4.0f) / 6.0f;
    const float w2 = (-3.0f * x3 + 3.0f * x2 + 3.0f * x + 1.0f) / 6.0f;
    const float w3 = x3 / 6.0f;
    entries[3 * i] = 1.0f + x - w1 / (w0 + w1);
    entries[3 * i + 1] = 1.0f - x + w3 / (w2 + w3);
    entries[3 * i + 2] = w2 + w3;
  }
  LOG_DEBUG("Filter lookup texture\n");
  if (!filter_lookup_texture) glGenTextures(1, &filter_lookup_texture);
  glBindTexture(GL_TEXTURE_1D, filter_lookup_texture);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, FILTER_LOOKUP_SIZE, 0, GL_RGB, GL_FLOAT, entries);
  glBindTexture(GL_TEXTURE_1D, 0);
}

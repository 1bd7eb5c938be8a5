// The summon effect, its 36 kinds and their creation calls. Every size, alpha and mass is
// worked in double and rounded to float, as the kinds' figures are given.
#include "eye_candy/effect_summon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/logging.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {

// Selects which IFS element class make_element builds, and so how a PatternElement's a, b and c
// are read.
enum class Form { linear, ring, sinusoidal, swirl_2d };

// One map of a kind's ground pattern, as written in the kind table.
struct PatternElement {
  Form form;
  float scale;
  Vec3 a, b, c;  // linear: centre; ring: numerator and denominator adjusts; sinusoidal: offset, scalars
};

// These four one-letter helpers keep the kind table compact. Each fills only the vectors its form
// reads and leaves the others at their default.
PatternElement L(float s, Vec3 center) { return {Form::linear, s, center, {}, {}}; }
PatternElement R(float s, Vec3 numerator, Vec3 denominator) { return {Form::ring, s, numerator, denominator, {}}; }
PatternElement S(float s, Vec3 offset, Vec3 scalar, Vec3 scalar2) {
  return {Form::sinusoidal, s, offset, scalar, scalar2};
}
PatternElement W(float s) { return {Form::swirl_2d, s, {}, {}, {}}; }

// The figures that set one summon kind apart. The colour serves both cloud and sparks, while
// inner_texture is for the cloud alone, since sparks of every kind use SPARK_TEXTURE. The sizes in
// use are derived from base_size and size_divisor in set_detail_level.
struct SummonKind {
  float color[3];
  TextureKind inner_texture;
  double base_size;    // B: the cloud's particle size at level L is B / (L + 3)
  int size_divisor;    // D: the sparks are that much smaller
  std::vector<PatternElement> pattern;  // every element in the plane y = 0
};

// The kinds by number; the special-effect code that selects each is in the comment.
const SummonKind& summon_kind(int type) {
  // Built once, on the first call, because the rows hold vectors. Later calls hand out references
  // into the same table, which stay valid while the effects run. A row's place is its kind number,
  // so inserting or moving a row renumbers the kinds after it.
  static const SummonKind KINDS[SUMMON_KINDS] = {
    {{0.7f, 0.3f, 0.7f}, 6, 113.1, 17,  // 0, code 25
     {L(0.5f, {0.0f, 0.0f, -1.0f}), L(0.5f, {-1.155f, 0.0f, 1.0f}), L(0.5f, {1.155f, 0.0f, 1.0f})}},
    {{0.65f, 0.3f, 0.8f}, 1, 117, 11,  // 1, code 26
     {L(0.5f, {0.8f, 0.0f, 1.0f}), L(0.9f, {0.0f, 0.0f, 0.5f}), L(0.3f, {-0.2f, 0.0f, -0.9f}), L(0.5f, {-0.9f, 0.0f, -0.3f})}},
    {{0.65f, 0.3f, 0.85f}, 6, 124.8, 11,  // 2, code 27
     {L(0.8f, {0.0f, 0.0f, 1.0f}), L(0.2f, {-0.6f, 0.0f, -0.3f}), L(0.2f, {0.0f, 0.0f, -1.0f}), L(0.2f, {0.6f, 0.0f, -0.3f})}},
    {{0.6f, 0.3f, 0.9f}, 6, 124.8, 11,  // 3, code 28
     {L(0.8f, {0.3f, 0.0f, 0.5f}), L(0.2f, {-1.0f, 0.0f, -0.3f}), L(0.2f, {0.5f, 0.0f, -1.0f}), L(0.2f, {0.3f, 0.0f, -0.3f})}},
    {{0.5f, 0.3f, 0.95f}, 6, 124.8, 11,  // 4, code 29
     {L(0.8f, {0.3f, 0.0f, 0.5f}), L(0.2f, {-0.5f, 0.0f, -0.3f}), L(0.2f, {0.5f, 0.0f, -1.0f}), L(0.2f, {1.0f, 0.0f, -1.0f})}},
    {{0.4f, 0.3f, 0.95f}, 6, 128.7, 13,  // 5, code 30
     {R(0.3f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), L(0.2f, {-1.0f, 0.0f, 0.0f}), L(0.2f, {0.0f, 0.0f, -1.0f})}},
    {{0.3f, 0.3f, 1.0f}, 1, 136.5, 9,  // 6, code 31
     {L(0.5f, {-1.0f, 0.0f, -1.0f}), S(0.5f, {0.3f, 0.0f, 0.8f}, {0.3f, 0.0f, 0.54f}, {1.0f, 0.0f, 0.85f}), S(0.5f, {1.1f, 0.0f, 2.2f}, {0.21f, 0.0f, 0.77f}, {0.89f, 0.0f, 0.91f}), S(0.5f, {2.9f, 0.0f, 2.2f}, {0.81f, 0.0f, 0.71f}, {0.77f, 0.0f, 0.71f})}},
    {{0.3f, 0.5f, 0.95f}, 1, 140.4, 9,  // 7, code 32
     {L(0.5f, {1.0f, 0.0f, -1.0f}), S(0.5f, {3.3f, 0.0f, 0.8f}, {0.3f, 0.0f, 0.54f}, {1.0f, 0.0f, 0.85f}), S(0.5f, {3.1f, 0.0f, 2.2f}, {0.21f, 0.0f, 0.77f}, {0.89f, 0.0f, 0.91f}), S(0.5f, {3.9f, 0.0f, 2.2f}, {0.81f, 0.0f, 0.71f}, {0.77f, 0.0f, 0.71f})}},
    {{0.3f, 0.65f, 0.85f}, 1, 148.2, 9,  // 8, code 33
     {L(0.5f, {1.0f, 0.0f, 1.0f}), S(0.5f, {5.3f, 0.0f, 3.8f}, {0.3f, 0.0f, 0.54f}, {1.0f, 0.0f, 0.85f}), S(0.5f, {5.1f, 0.0f, 5.2f}, {0.21f, 0.0f, 0.77f}, {0.89f, 0.0f, 0.91f}), S(0.5f, {5.9f, 0.0f, 5.2f}, {0.81f, 0.0f, 0.71f}, {0.77f, 0.0f, 0.71f})}},
    {{0.3f, 0.75f, 0.75f}, 6, 152.1, 11,  // 9, code 34
     {L(0.3f, {0.0f, 0.0f, -1.0f}), L(0.5f, {-0.8f, 0.0f, 0.0f}), L(0.3f, {1.0f, 0.0f, 0.7f}), L(0.3f, {0.7f, 0.0f, 0.5f}), W(0.5f)}},
    {{0.3f, 0.85f, 0.65f}, 6, 159.9, 11,  // 10, code 35
     {L(0.3f, {-1.0f, 0.0f, 0.0f}), L(0.3f, {1.0f, 0.0f, 0.0f}), L(0.2f, {-0.7f, 0.0f, 0.8f}), L(0.2f, {0.7f, 0.0f, 0.8f}), L(0.3f, {-0.7f, 0.0f, -0.8f}), W(0.5f), R(0.5f, {0.0f, 0.0f, 0.0f}, {1.0f, 1000000.0f, 1.0f})}},
    {{0.3f, 0.95f, 0.5f}, 1, 163.8, 9,  // 11, code 36
     {L(0.3f, {0.8f, 0.0f, -1.0f}), L(0.7f, {0.7f, 0.0f, 0.3f}), L(0.2f, {-0.3f, 0.0f, 0.2f}), L(0.6f, {0.8f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, -0.7f}), W(0.05f)}},
    {{0.3f, 1.0f, 0.3f}, 7, 171.6, 12,  // 12, code 59
     {R(0.3f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), L(0.2f, {-1.0f, 0.0f, 0.0f}), L(0.2f, {0.0f, 0.0f, -1.0f})}},
    {{0.4f, 1.0f, 0.3f}, 2, 202.8, 13,  // 13, code 37
     {L(0.5f, {0.6f, 0.0f, -1.0f}), L(0.5f, {-0.6f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, 0.2f}), L(0.5f, {1.0f, 0.0f, 0.2f}), L(0.5f, {0.0f, 0.0f, 1.0f})}},
    {{0.5f, 0.95f, 0.3f}, 2, 210.6, 13,  // 14, code 38
     {L(0.5f, {0.6f, 0.0f, -1.0f}), L(0.5f, {-0.6f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, 0.2f}), L(0.5f, {1.0f, 0.0f, 0.2f}), L(0.5f, {0.0f, 0.0f, 1.0f}), R(0.2f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), R(0.2f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f})}},
    {{0.6f, 0.9f, 0.3f}, 2, 218.4, 13,  // 15, code 39
     {L(0.5f, {0.6f, 0.0f, -1.0f}), L(0.5f, {-0.6f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, 0.2f}), L(0.5f, {1.0f, 0.0f, 0.2f}), L(0.5f, {0.0f, 0.0f, 1.0f}), R(0.35f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), R(0.35f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f})}},
    {{0.65f, 0.85f, 0.3f}, 2, 226.2, 13,  // 16, code 40
     {L(0.5f, {0.6f, 0.0f, -1.0f}), L(0.5f, {-0.6f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, 0.2f}), L(0.5f, {1.0f, 0.0f, 0.2f}), L(0.5f, {0.0f, 0.0f, 1.0f}), R(0.5f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), R(0.5f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f})}},
    {{0.75f, 0.8f, 0.3f}, 0, 226.2, 13,  // 17, code 41
     {L(0.3f, {0.8f, 0.0f, -1.0f}), L(0.7f, {0.7f, 0.0f, 0.3f}), L(0.7f, {-0.4f, 0.0f, 0.6f}), L(0.2f, {0.8f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, -0.7f}), W(0.05f), W(0.3f)}},
    {{0.8f, 0.8f, 0.3f}, 0, 230.1, 13,  // 18, code 42
     {L(0.5f, {0.0f, 0.0f, -1.0f}), L(0.7f, {-1.0f, 0.0f, -0.7f}), L(0.7f, {1.0f, 0.0f, -0.7f}), L(0.5f, {0.0f, 0.0f, -0.5f}), L(0.5f, {0.0f, 0.0f, 0.3f}), L(0.7f, {-0.7f, 0.0f, 1.0f}), L(0.7f, {0.7f, 0.0f, 1.0f})}},
    {{0.8f, 0.75f, 0.3f}, 0, 234, 13,  // 19, code 43
     {L(0.5f, {1.0f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, 1.0f}), L(0.5f, {1.0f, 0.0f, 1.0f}), L(0.5f, {0.0f, 0.0f, 0.5f}), W(0.01f)}},
    {{0.85f, 0.75f, 0.3f}, 0, 234, 13,  // 20, code 44
     {L(0.5f, {-1.0f, 0.0f, -1.0f}), L(0.5f, {1.0f, 0.0f, -1.0f}), L(0.5f, {1.0f, 0.0f, 1.0f}), L(0.5f, {-1.0f, 0.0f, 1.0f}), L(0.5f, {0.0f, 0.0f, -0.5f}), W(0.01f)}},
    {{0.85f, 0.7f, 0.3f}, 1, 237.9, 13,  // 21, code 45
     {L(0.5f, {0.0f, 0.0f, 1.0f}), L(0.7f, {-1.0f, 0.0f, 0.7f}), L(0.7f, {1.0f, 0.0f, 0.7f}), L(0.5f, {0.0f, 0.0f, 0.5f}), L(0.5f, {0.0f, 0.0f, -0.3f}), L(0.7f, {-0.7f, 0.0f, -1.0f}), L(0.7f, {0.7f, 0.0f, -1.0f})}},
    {{0.9f, 0.7f, 0.3f}, 2, 234, 15,  // 22, code 46
     {L(0.5f, {-1.0f, 0.0f, 0.6f}), L(0.5f, {-1.0f, 0.0f, -0.6f}), L(0.5f, {0.2f, 0.0f, -1.0f}), L(0.5f, {0.2f, 0.0f, 1.0f}), L(0.5f, {1.0f, 0.0f, 0.0f})}},
    {{0.9f, 0.65f, 0.3f}, 1, 241.8, 14,  // 23, code 47
     {L(0.8f, {-1.0f, 0.0f, 0.0f}), L(0.5f, {-0.7f, 0.0f, -1.0f}), L(0.5f, {-0.7f, 0.0f, 1.0f}), L(0.8f, {-0.5f, 0.0f, 0.0f}), L(0.8f, {0.3f, 0.0f, 0.0f}), L(0.5f, {1.0f, 0.0f, -0.7f}), L(0.5f, {1.0f, 0.0f, 0.7f})}},
    {{0.9f, 0.6f, 0.3f}, 1, 245.7, 15,  // 24, code 48
     {L(0.8f, {-1.0f, 0.0f, 0.0f}), L(0.5f, {-0.7f, 0.0f, 1.0f}), L(0.5f, {-0.7f, 0.0f, -1.0f}), L(0.8f, {-0.5f, 0.0f, 0.0f}), L(0.8f, {0.3f, 0.0f, 0.0f}), L(0.5f, {1.0f, 0.0f, 0.7f}), L(0.5f, {1.0f, 0.0f, -0.7f})}},
    {{0.9f, 0.6f, 0.3f}, 1, 249.6, 15,  // 25, code 49
     {L(0.8f, {-1.0f, 0.0f, 0.0f}), L(0.5f, {-1.0f, 0.0f, -1.0f}), L(0.5f, {-1.0f, 0.0f, 1.0f}), L(0.8f, {-0.5f, 0.0f, 0.0f}), L(0.8f, {0.3f, 0.0f, 0.0f}), L(0.5f, {1.0f, 0.0f, -0.7f}), L(0.5f, {1.0f, 0.0f, 0.7f})}},
    {{0.9f, 0.55f, 0.3f}, 1, 253.5, 15,  // 26, code 50
     {L(0.8f, {-1.0f, 0.0f, 0.0f}), L(0.5f, {-1.0f, 0.0f, 1.0f}), L(0.5f, {-1.0f, 0.0f, -1.0f}), L(0.8f, {-0.5f, 0.0f, 0.0f}), L(0.8f, {0.3f, 0.0f, 0.0f}), L(0.5f, {1.0f, 0.0f, 0.7f}), L(0.5f, {1.0f, 0.0f, -0.7f})}},
    {{0.95f, 0.5f, 0.3f}, 0, 265.2, 15,  // 27, code 60
     {L(0.3f, {0.8f, 0.0f, 1.0f}), L(0.7f, {0.9f, 0.0f, -0.3f}), L(0.7f, {-0.4f, 0.0f, -0.6f}), L(0.2f, {0.8f, 0.0f, 1.0f}), L(0.5f, {-1.0f, 0.0f, 0.6f}), W(0.05f), W(0.3f)}},
    {{0.95f, 0.45f, 0.3f}, 1, 257.4, 15,  // 28, code 51
     {L(0.5f, {0.0f, 0.0f, -0.9f}), L(0.5f, {-1.0f, 0.0f, -0.5f}), L(0.5f, {1.0f, 0.0f, -0.5f}), L(0.5f, {0.0f, 0.0f, -0.5f}), L(0.5f, {0.0f, 0.0f, 0.1f}), L(0.5f, {-1.0f, 0.0f, 1.0f}), L(0.5f, {1.0f, 0.0f, 1.0f})}},
    {{0.95f, 0.4f, 0.3f}, 7, 206.7, 12,  // 29, code 52
     {R(0.3f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), L(0.2f, {-1.0f, 0.0f, 0.0f}), L(0.2f, {0.0f, 0.0f, -1.0f})}},
    {{1.0f, 0.35f, 0.3f}, 1, 284.7, 16,  // 30, code 58
     {L(0.5f, {0.5f, 0.0f, 1.0f}), S(0.5f, {3.3f, 0.0f, 0.8f}, {0.3f, 0.0f, 0.54f}, {1.0f, 0.0f, 0.85f}), S(0.5f, {3.1f, 0.0f, 2.2f}, {0.21f, 0.0f, 0.77f}, {0.89f, 0.0f, 0.91f}), S(0.5f, {3.9f, 0.0f, 2.2f}, {0.81f, 0.0f, 0.71f}, {0.77f, 0.0f, 0.71f})}},
    {{1.0f, 0.3f, 0.3f}, 6, 284.7, 17,  // 31, code 53
     {L(0.3f, {-1.0f, 0.0f, -1.0f}), L(0.3f, {1.0f, 0.0f, -1.0f}), L(0.3f, {0.2f, 0.0f, 1.0f}), L(0.3f, {-0.4f, 0.0f, 1.0f}), L(0.9f, {0.5f, 0.0f, 0.0f})}},
    {{1.0f, 0.35f, 0.35f}, 1, 292.5, 17,  // 32, code 54
     {L(0.3f, {1.0f, 0.0f, 0.5f}), L(0.3f, {0.8f, 0.0f, -1.0f}), L(0.3f, {0.3f, 0.0f, -0.2f}), L(0.3f, {0.1f, 0.0f, 1.0f}), L(0.3f, {-0.3f, 0.0f, 0.3f}), L(0.3f, {-0.5f, 0.0f, -1.0f}), L(0.3f, {-1.0f, 0.0f, 0.2f}), R(0.5f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), R(0.5f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f})}},
    {{1.0f, 0.4f, 0.4f}, 1, 429, 24,  // 33, code 55
     {L(0.5f, {0.0f, 0.0f, -1.0f}), L(0.5f, {-1.155f, 0.0f, 1.0f}), L(0.5f, {1.155f, 0.0f, 1.0f})}},
    {{1.0f, 0.45f, 0.45f}, 6, 351, 25,  // 34, code 56
     {L(0.8f, {1.0f, 0.0f, 0.5f}), L(0.8f, {0.8f, 0.0f, -1.0f}), L(0.8f, {0.3f, 0.0f, -0.2f}), L(0.8f, {0.1f, 0.0f, 1.0f}), L(0.8f, {-0.3f, 0.0f, 0.3f}), L(0.8f, {-0.5f, 0.0f, -1.0f}), L(0.8f, {-1.0f, 0.0f, 0.2f}), R(0.5f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f}), R(0.5f, {1.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f})}},
    {{1.0f, 0.5f, 0.5f}, 3, 304.2, 15,  // 35, code 57
     {W(0.5f), S(2.5f, {1.3f, 0.0f, 2.3f}, {0.88f, 0.0f, 0.93f}, {1.0f, 0.0f, 1.0f}), R(0.5f, {0.0f, 0.0f, 1.0f}, {1.0f, 1000000.0f, 1.0f})}},
  };
  // The index is not checked here. The creation calls keep it within 0 to SUMMON_KINDS - 1, and a
  // SummonEffect made directly must do the same.
  return KINDS[type];
}

// Turns a table entry into a new element owned by the caller, so each effect has its own set and
// the shared table is left untouched.
std::unique_ptr<IFSParticleElement> make_element(const PatternElement& e) {
  switch (e.form) {
    case Form::linear: return std::make_unique<IFSLinearElement>(e.scale, e.a);
    case Form::ring: return std::make_unique<IFSRingElement>(e.scale, e.a, e.b);
    case Form::sinusoidal: return std::make_unique<IFSSinusoidalElement>(e.scale, e.a, e.b, e.c);
    case Form::swirl_2d: break;
  }
  // The swirl case leaves the switch to end here, which gives the function a return on every path.
  return std::make_unique<IFS2DSwirlElement>(e.scale);
}

constexpr double CENTER_LIFT = 0.2;        // the cloud's centre and start above the ground
constexpr double SPARK_LIFT = 0.05;        // the sparks' start above the ground
constexpr float SPARK_RISE = 0.05f;        // start speed of a spark, divided by its size
constexpr Usec EMISSION_USEC = 999999;     // sparks come while the effect is at most this old
constexpr double CENTER_RISE_USEC = 1e7;   // the centre rises a unit in ten seconds
// Divided by the level to give the gap between sparks: 300 microseconds at level 10, so a full
// emission period asks for over 3,300 sparks if the manager has room for them.
constexpr uint32_t EMISSION_PER_LEVEL = 3000;  // microseconds per spark at level 1
// Cloud particles for each level of detail: 50 at level 10.
constexpr size_t CLOUD_PER_LEVEL = 5;
constexpr double CLOUD_ALPHA = 1.6;         // divided by level + 3
constexpr double CLOUD_MASS_FACTOR = 5e8;   // kind 12: 4e8
constexpr double CLOUD_MASS_FACTOR_KIND_12 = 4e8;
constexpr float CLOUD_SPREAD = 40.0f;       // the cloud spans size / 40 across
constexpr float CLOUD_FLATTEN = 5.0f;       // and a fifth of that upward
// The cloud keeps its full alpha for this long, so it begins to fade only after the sparks have
// stopped coming.
constexpr Usec CLOUD_HOLD_USEC = 1200001;
constexpr double SPARK_HALF_LIFE_USEC = 100000.0;
constexpr double CLOUD_HALF_LIFE_USEC = 500000.0;
// A spark starts at alpha 1 and needs about five half-lives to fall to this, which is roughly half
// a second.
constexpr float SPARK_LAST_ALPHA = 0.03f;
// At level 10 a cloud particle starts near 0.123 and takes about three half-lives to fall to this,
// some 1.5 seconds after its hold. Lower levels start denser and therefore last longer.
constexpr float CLOUD_LAST_ALPHA = 0.015f;
constexpr TextureKind SPARK_TEXTURE = 1;

// Adds in double and rounds once to float, which matters for the small rise that step adds to the
// centre each time.
float lifted(float y, double by) { return static_cast<float>(static_cast<double>(y) + by); }

// Between 0.2 and 1.2 times the size asked.
float particle_size(float size) {
  // For a size of 8.7 the result runs from 1.74 up to 10.44. It stays above zero for a positive
  // size, which the particle constructors need because they divide by it.
  const float r = random_unit();
  return static_cast<float>((static_cast<double>(r) + 0.2) * static_cast<double>(size));
}

}  // namespace

SummonEffect::SummonEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int summon_type_,
                           uint16_t level_of_detail)
    : summon_type(summon_type_) {
  base = manager;
  dead = dead_flag;
  pos = position;
  // Both movers are made after base is set, since a mover takes its manager from the effect as it
  // is built.
  outer_mover = std::make_unique<SmokeMover>(this, 1.0f);
  center = *pos;
  center.y = lifted(center.y, CENTER_LIFT);
  // The mover is given the address of center, not a copy, so the rise that step applies to center
  // can reach it. The inner mover must also exist before set_detail_level, which writes its mass.
  inner_mover = std::make_unique<GravityMover>(this, &center);
  // Set before the first set_detail_level call, which uses it as the upper limit of the level.
  desired_LOD = level_of_detail;
  const SummonKind& k = summon_kind(summon_type);
  std::copy(std::begin(k.color), std::end(k.color), outer_color);
  inner_texture = k.inner_texture;
  for (const PatternElement& e : k.pattern) outer_spawner.ifs_elements.push_back(make_element(e));
  // Sparks start opaque at every level; set_detail_level changes only the cloud's alpha.
  outer_alpha = 1.0f;
  LOD = 100;  // so that the first level is always taken
  set_detail_level(static_cast<float>(manager->last_forced_LOD));
  std::copy(std::begin(outer_color), std::end(outer_color), inner_color);
  // Comes last because it needs the level, size, alpha, colour and texture set above. The cloud
  // also keeps the effect going at the start: step ends an effect that has no particles, so if the
  // manager refuses them all, the first step is the last.
  make_inner_cloud();
  emit_time = 0;
}

// Fills the effect up to CLOUD_PER_LEVEL particles a level, counting on each accepted one to
// appear in particles. A refusal ends the filling and leaves a thinner cloud, which is not topped
// up later because only the constructor calls this.
void SummonEffect::make_inner_cloud() {
  while (particles.size() < CLOUD_PER_LEVEL * LOD) {
    const Vec3 o = inner_spawner.next_position();
    const float s = inner_size;
    // The spread follows the asked size, not each particle's random one. With inner_size 8.7, one
    // spawner unit becomes 0.2175 sideways and 0.0435 upward, a flat cloud around the effect's
    // position.
    Vec3 at = Vec3::guarded(pos->x + o.x * s / CLOUD_SPREAD, pos->y + (o.y * s / CLOUD_SPREAD) / CLOUD_FLATTEN,
                            pos->z + o.z * s / CLOUD_SPREAD);
    // The same lift as center's, so the cloud starts around the point it is drawn to.
    at.y = lifted(at.y, CENTER_LIFT);
    if (!base->push_back_particle(new InnerSummonParticle(this, inner_mover.get(), at, Vec3(), inner_texture,
                                                          inner_size, inner_alpha, inner_color, LOD)))
      return;
  }
}

// Places one spark on the kind's ground pattern and returns false when the manager refuses it,
// which step takes as the sign to stop for now. It reads the current position, so sparks follow a
// position that moves, while center keeps its starting x and z.
bool SummonEffect::emit_outer_particle() {
  const Vec3 o = outer_spawner.next_position();
  const float r = outer_radius;
  Vec3 at = Vec3::guarded(pos->x + o.x * r * 0.5f, pos->y + o.y * r * 0.5f, pos->z + o.z * r * 0.5f);
  at.y = lifted(at.y, SPARK_LIFT);
  return base->push_back_particle(new OuterSummonParticle(this, outer_mover.get(), at, Vec3(0.0f, SPARK_RISE, 0.0f),
                                                          outer_size, outer_alpha, outer_color, LOD));
}

bool SummonEffect::step(Usec usec) {
  // An effect ends as soon as its last particle is gone, recalled or not. This test comes first so
  // that a recalled effect stays until its particles, which all quit on recall, have been removed.
  if (particles.empty()) return false;
  if (recall) return true;
  if (get_time() - born <= EMISSION_USEC) {
    // emit_time is the time owed to sparks. At level 10 a first step of 20,000 microseconds pays
    // for 67 sparks at 300 each and ends at -100; that overpayment is carried into the next step,
    // so the average rate does not depend on the step length.
    emit_time += static_cast<int64_t>(usec);
    while (emit_time > 0) {
      if (!emit_outer_particle()) {
        // The manager is full: what was owed is dropped, not made up later.
        emit_time = 0;
        break;
      }
      emit_time -= emit_interval;
    }
  }
  // Only the height changes, by 0.002 for a 20 ms step, and it goes on rising after the sparks
  // have stopped.
  center.y = lifted(center.y, static_cast<double>(usec) / CENTER_RISE_USEC);
  return true;
}

// Derives every size, alpha, mass and interval from the level. Particles already made keep their
// size and alpha; only later sparks use the new figures, and the cloud is not refilled.
void SummonEffect::set_detail_level(float level) {
  // Changes of less than one level are ignored. A value that is not finite is turned away here
  // because it could not be rounded to a level below.
  if (!std::isfinite(level) || std::fabs(level - static_cast<float>(LOD)) < 1.0f) return;
  // Never below 1: the spark interval divides by the level.
  const long rounded = std::lround(std::clamp(level, 1.0f, 65535.0f));
  // The asked level is capped by the desired one: 7.6 rounds to 8, and with a desired level of 5
  // the result is 5.
  LOD = std::max<uint16_t>(1, std::min(static_cast<uint16_t>(rounded), desired_LOD));
  const SummonKind& k = summon_kind(summon_type);
  // The shared divisor for size and alpha: fewer particles at a low level are larger and denser.
  // Kind 0 at level 10 gets h = 13, a cloud size of 8.7 and an alpha of about 0.123.
  const double h = LOD + 3;
  inner_alpha = static_cast<float>(CLOUD_ALPHA / h);
  inner_size = static_cast<float>(k.base_size / h);
  const double mass_factor = summon_type == 12 ? CLOUD_MASS_FACTOR_KIND_12 : CLOUD_MASS_FACTOR;
  // h cancels the division in inner_size, so apart from rounding the pull is the same at every
  // level: base_size * 5e7, or about 5.66e9 for kind 0.
  inner_mover->mass = static_cast<float>(static_cast<double>(inner_size) * mass_factor * h / 10.0);
  outer_size = inner_size / static_cast<float>(k.size_divisor);
  // h cancels here too, so the pattern keeps its width while the sparks change size. For kind 0
  // the radius is 113.1 / 17 / 10, about 0.67, at any level.
  outer_radius = static_cast<float>(h) * outer_size / 10.0f;
  // Whole microseconds, rounded down: level 7 gives 428.
  emit_interval = EMISSION_PER_LEVEL / LOD;
}

OuterSummonParticle::OuterSummonParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                         const Vec3& velocity_, float size_, float alpha_, const float color_[3],
                                         uint16_t LOD_)
    : ParticleKind(effect_, mover_, position, velocity_, particle_size(size_)), LOD(LOD_) {
  std::copy(color_, color_ + 3, color);
  alpha = alpha_;
  // Divides by the particle's own random size, so small sparks climb faster: 0.05 becomes 0.1 at
  // size 0.5 and 0.025 at size 2.
  velocity = velocity / size;
  set_flare(*this, 1.6f, 0.2f, 2.0f);
}

bool OuterSummonParticle::step(Usec usec) {
  // Alpha is tested before this step's fade, so a spark that drops below the limit now is removed
  // at its next step.
  if (effect->recall || alpha < SPARK_LAST_ALPHA || !pos.is_valid()) return false;
  // The cast requires that these particles are made only for a SummonEffect, whose fade helper
  // they share.
  alpha *= static_cast<float>(static_cast<SummonEffect*>(effect)->spark_fade(usec, SPARK_HALF_LIFE_USEC));
  return true;
}

int OuterSummonParticle::pick_texture() { return base->get_texture(SPARK_TEXTURE); }

InnerSummonParticle::InnerSummonParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                         const Vec3& velocity_, TextureKind texture_, float size_, float alpha_,
                                         const float color_[3], uint16_t LOD_)
    : ParticleKind(effect_, mover_, position, velocity_, particle_size(size_)), texture(texture_), LOD(LOD_) {
  std::copy(color_, color_ + 3, color);
  alpha = alpha_;
  // The cloud is created with zero velocity, so this leaves it at rest and its motion comes from
  // the mover.
  velocity = velocity / size;
  set_flare(*this, 4.0f, 0.2f, 2.0f);
  state = 0;
}

// Runs a hold and then a fade: state 0 keeps the starting alpha until CLOUD_HOLD_USEC has passed,
// and state 1 halves it at each half-life until the particle is too faint. A recall ends either
// state at once.
bool InnerSummonParticle::step(Usec usec) {
  if (effect->recall || !pos.is_valid()) return false;
  switch (state) {
    case 0:
      // Holding: the fade starts at the step after the hold ends.
      if (get_time() - born >= CLOUD_HOLD_USEC) state = 1;
      return true;
    case 1:
      alpha *= static_cast<float>(static_cast<SummonEffect*>(effect)->cloud_fade(usec, CLOUD_HALF_LIFE_USEC));
      // Tested after the fade, unlike the spark's limit, so the particle goes in the same step in
      // which it becomes too faint.
      return alpha >= CLOUD_LAST_ALPHA;
    default: return true;
  }
}

int InnerSummonParticle::pick_texture() { return base->get_texture(texture); }

}  // namespace ec

namespace {

// The effect keeps pointers to the handle's dead flag and position, so the handle must outlive it.
// Callers check the level first, because the cast to 16 bits would silently wrap a value that does
// not fit.
ec_effect_handle* start_summon(const ec::Vec3& at, int summon_type, int level_of_detail) {
  return ec_start_effect(at, [&](ec_effect_handle& h) {
    return new ec::SummonEffect(&ec_manager, &h.dead, &h.position, summon_type,
                                static_cast<uint16_t>(level_of_detail));
  });
}

// Kind 0 is made only near the camera; the others at any distance.
ec_effect_handle* point_summon(int summon_type, int level_of_detail, float x, float y, float z) {
  if (summon_type == 0 && !ec_in_camera_range(EC_SPAN_SELFMAGIC, x, y, z)) return nullptr;
  // Reached only after the range test, so a kind 0 call that is out of range returns null without
  // its level being checked.
  if (!ec_level_argument_ok("ec_add_summon_effect", level_of_detail)) return nullptr;
  return start_summon(ec_point_e(x, y, z), summon_type, level_of_detail);
}

// Here the camera range applies to every kind, unlike point_summon, where it limits kind 0 only.
// The effect starts at the actor's ground point.
ec_effect_handle* actor_summon(int summon_type, actor_record* actor, int level_of_detail) {
  if (!ec_actor_in_camera_range(actor, EC_SPAN_SELFMAGIC)) return nullptr;
  if (!ec_level_argument_ok("ec_add_actor_summon_effect", level_of_detail)) return nullptr;
  return start_summon(ec_point_ground(actor), summon_type, level_of_detail);
}

}  // namespace

// Defines the point call and the actor call of one kind. The number is both pasted into the names
// and passed as the kind, so it must be a plain decimal literal.
#define EC_DEFINE_SUMMON_CALLS(n)                                                                 \
  ec_effect_handle* ec_add_summon_effect_kind##n(int level_of_detail, float x, float y, float z) { \
    return point_summon(n, level_of_detail, x, y, z);                                             \
  }                                                                                               \
  ec_effect_handle* ec_add_actor_summon_effect_kind##n(actor_record* actor, int level_of_detail) { \
    return actor_summon(n, actor, level_of_detail);                                               \
  }
// The same number list produces these definitions and the CALLS table below, so a kind added to it
// gets both calls and a table entry.
EC_SUMMON_KIND_NUMBERS(EC_DEFINE_SUMMON_CALLS)
#undef EC_DEFINE_SUMMON_CALLS

ec_effect_handle* ec_add_summon_effect(int summon_type, float x, float y, float z, int level_of_detail) {
  using point_call = ec_effect_handle* (*)(int, float, float, float);
#define EC_SUMMON_CALL_ENTRY(n) ec_add_summon_effect_kind##n,
  // A kind is looked up by its place in this table, so the number list must run upward from 0
  // without gaps. The assertion below checks only the count and would not notice two numbers
  // swapped.
  static constexpr point_call CALLS[] = {EC_SUMMON_KIND_NUMBERS(EC_SUMMON_CALL_ENTRY)};
#undef EC_SUMMON_CALL_ENTRY
  static_assert(std::size(CALLS) == ec::SUMMON_KINDS);
  // Must come before the lookup, since neither CALLS nor the kind table checks its index.
  if (summon_type < 0 || summon_type >= ec::SUMMON_KINDS) {
    LOG_ERROR("ec_add_summon_effect: no summon kind %d (0 to %d)", summon_type, ec::SUMMON_KINDS - 1);
    return nullptr;
  }
  // The level comes first in the per-kind calls but last in this function. Mixing up the order
  // would still compile, because int and float convert into each other.
  return CALLS[summon_type](level_of_detail, x, y, z);
}

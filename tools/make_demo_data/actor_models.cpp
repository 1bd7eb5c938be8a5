// The actor models of the demo data: a small humanoid (the player's character) and a small
// four-legged creature, built in code through cal3d's core classes and written by cal3d's
// saver, each with its skeleton, meshes, material, skin texture and its idle, walk, run,
// attack and die animations (the humanoid also sits down, sits and stands up). Models stand
// on z = 0 and face -y, as the client draws them.
// The humanoid's skeleton is "medium.csf" and the creature's "canine.csf", whose bone names
// the client knows.
//
// The humanoid comes twice: whole ("human.cmf", painted from its own skin texture) for plain
// actors, and in the parts an equipped character exchanges (head, torso, legs, feet and the
// worn items), whose texture coordinates point into the composed atlas of the client's
// actor textures, each piece into the region of its part.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cal3d_builder.h"
#include "demo_data.h"
#include "gfx/actor_atlas_layout.h"

namespace demo {

namespace {

using namespace demo::cal3d;

constexpr float PI = 3.14159265358979f;

// --- Skin textures ---

struct rgb {
  float r, g, b;
};

rgb mix(rgb a, rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
rgb shade(rgb c, float f) { return {c.r * f, c.g * f, c.b * f}; }

// A repeatable grain in [-1, 1], so the files are the same on every build.
float grain(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffff) / 32767.5f - 1.0f;
}

float smooth(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

class skin_texture {
 public:
  skin_texture(int width, int height) : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4, 255) {}
  // Paints a rectangle: colour(s, t, x, y) with s, t from 0 to 1 across it.
  template <typename F>
  void paint(texture_rect r, F colour) {
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const float s = (x - r.x0 + 0.5f) / static_cast<float>(r.x1 - r.x0);
        const float t = (y - r.y0 + 0.5f) / static_cast<float>(r.y1 - r.y0);
        const rgb c = colour(s, t, x, y);
        uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
        p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
      }
  }
  // A plain material with a fine grain of the given strength.
  void fabric(texture_rect r, rgb base, float strength, uint32_t seed) {
    paint(r, [&](float, float, int x, int y) { return shade(base, 1.0f + strength * grain(x, y, seed)); });
  }
  void save(const std::string& path) const { write_dds(path, width_, height_, rgba_); }

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
};

// Distance of (s, t) from (cs, ct) in units of the radii, for painted ellipses.
float ellipse(float s, float t, float cs, float ct, float rs, float rt) {
  return std::hypot((s - cs) / rs, (t - ct) / rt);
}

// Keyed poses: the value of a channel at key times, eased between them.
float keyed(float t, std::initializer_list<std::pair<float, float>> keys) {
  auto previous = *keys.begin();
  if (t <= previous.first) return previous.second;
  for (const auto& key : keys) {
    if (t <= key.first) return previous.second + (key.second - previous.second) * smooth(previous.first, key.first, t);
    previous = key;
  }
  return previous.second;
}

// --- One model's files ---

struct mesh_file {
  const char* file;
  void (*build)(mesh_builder&);
  int texture_size;  // of the texture its coordinates point into
};

struct model_files {
  const char* skeleton;
  const std::vector<bone>& bones;
  int texture_size;
  void (*paint)(skin_texture&);
  std::vector<mesh_file> meshes;
  struct {
    const char* file;
    const char* texture;  // beside the material, also written here
    std::array<unsigned char, 3> colour;
  } material;
  struct animation {
    const char* file;
    float duration;  // seconds
    int frames;
    pose_function poses;
  };
  std::vector<animation> animations;
};

void write_model(const std::string& dir, const model_files& m) {
  save_skeleton(dir + "/" + m.skeleton, m.bones);
  for (const mesh_file& f : m.meshes) {
    mesh_builder mesh(f.texture_size, f.texture_size);
    f.build(mesh);
    save_mesh(dir + "/" + f.file, {&mesh});
  }
  save_material(dir + "/" + m.material.file, m.material.texture, m.material.colour);
  skin_texture texture(m.texture_size, m.texture_size);
  m.paint(texture);
  texture.save(dir + "/" + m.material.texture);
  for (const auto& a : m.animations) save_animation(dir + "/" + a.file, m.bones, a.duration, a.frames, a.poses);
}

// --- The humanoid ---

namespace human {

enum : int {
  ROOT, BACK1, BACK2, BACK3, NECK, HEAD,
  CLAVICLE_L, UPPERARM_L, FOREARM_L, HAND_L,
  CLAVICLE_R, UPPERARM_R, FOREARM_R, HAND_R,
  THIGH_L, SHIN_L, FOOT_L, THIGH_R, SHIN_R, FOOT_R,
  CAPE1, WEAPON_L, CAPE2, CAPE3, STAFF_R, ARROW, WEAPON_R,
};

// Left is +x: the model faces -y. Bone 21 (left hand) holds a shield and bone 26 (right
// hand) a weapon, where the client hangs worn items. The right weapon and staff bones are
// turned half round at rest, so that their local y points forwards along the blade and the
// staff, where the client reads a blade's two points and a staff's tip.
const std::vector<bone> bones = {
    {"root", -1, {0.0f, 0.0f, 0.95f}},      {"back1", ROOT, {0.0f, 0.0f, 1.05f}},
    {"back2", BACK1, {0.0f, 0.0f, 1.22f}},  {"back3", BACK2, {0.0f, 0.0f, 1.36f}},
    {"neck", BACK3, {0.0f, 0.0f, 1.48f}},   {"head", NECK, {0.0f, 0.0f, 1.57f}},
    {"clavicleL", BACK3, {0.06f, 0.0f, 1.44f}}, {"upperarmL", CLAVICLE_L, {0.20f, 0.0f, 1.43f}},
    {"forearmL", UPPERARM_L, {0.23f, 0.0f, 1.16f}}, {"handL", FOREARM_L, {0.25f, -0.01f, 0.93f}},
    {"clavicleR", BACK3, {-0.06f, 0.0f, 1.44f}}, {"upperarmR", CLAVICLE_R, {-0.20f, 0.0f, 1.43f}},
    {"forearmR", UPPERARM_R, {-0.23f, 0.0f, 1.16f}}, {"handR", FOREARM_R, {-0.25f, -0.01f, 0.93f}},
    {"thighL", ROOT, {0.10f, 0.0f, 0.92f}}, {"shinL", THIGH_L, {0.10f, 0.0f, 0.51f}},
    {"footL", SHIN_L, {0.10f, 0.01f, 0.09f}}, {"thighR", ROOT, {-0.10f, 0.0f, 0.92f}},
    {"shinR", THIGH_R, {-0.10f, 0.0f, 0.51f}}, {"footR", SHIN_R, {-0.10f, 0.01f, 0.09f}},
    {"cape1", BACK3, {0.0f, 0.12f, 1.42f}}, {"weaponL", HAND_L, {0.27f, -0.02f, 0.86f}},
    {"cape2", CAPE1, {0.0f, 0.14f, 1.10f}}, {"cape3", CAPE2, {0.0f, 0.16f, 0.75f}},
    {"staffR", HAND_R, {-0.27f, -0.02f, 0.86f}, rot_z(180.0f)}, {"arrow", HAND_L, {0.27f, -0.10f, 0.88f}},
    {"weaponR", HAND_R, {-0.27f, -0.02f, 0.86f}, rot_z(180.0f)},
};

constexpr int TEXTURE_SIZE = 256;
constexpr texture_rect HEAD_RECT{0, 0, 128, 96};
constexpr texture_rect TUNIC_RECT{128, 0, 256, 64};
constexpr texture_rect SLEEVE_RECT{128, 64, 192, 96};
constexpr texture_rect SKIN_RECT{192, 64, 256, 96};
constexpr texture_rect TROUSERS_RECT{0, 96, 128, 160};
constexpr texture_rect BOOTS_RECT{128, 96, 192, 160};
constexpr texture_rect BELT_RECT{192, 96, 256, 128};
constexpr texture_rect HAIR_RECT{192, 128, 256, 160};

const rgb SKIN{0.87f, 0.68f, 0.55f};
const rgb HAIR{0.33f, 0.20f, 0.11f};
const rgb TUNIC{0.20f, 0.38f, 0.72f};
const rgb TROUSERS{0.36f, 0.30f, 0.22f};
const rgb LEATHER{0.30f, 0.18f, 0.09f};

void paint(skin_texture& tex) {
  // The head: hair over the crown and the back, the face towards s = 0.5.
  tex.paint(HEAD_RECT, [](float s, float t, int x, int y) {
    const float front = std::fabs(s - 0.5f);  // 0 at the face, 0.5 at the back
    const float hairline = front < 0.22f ? 0.30f + 0.04f * std::cos(front * 14.0f) : 0.30f + (front - 0.22f) * 1.3f;
    rgb c = mix(SKIN, shade(SKIN, 0.88f), smooth(0.15f, 0.3f, front));
    c = mix(c, {0.93f, 0.62f, 0.55f}, 0.35f * (1.0f - smooth(0.0f, 0.05f, ellipse(s, t, 0.43f, 0.60f, 0.03f, 0.05f)) *
                                                    smooth(0.0f, 0.05f, ellipse(s, t, 0.57f, 0.60f, 0.03f, 0.05f))));
    for (float side : {-1.0f, 1.0f}) {
      const float cs = 0.5f + side * 0.052f;
      if (ellipse(s, t, cs, 0.48f, 0.024f, 0.035f) < 1.0f) c = {0.96f, 0.96f, 0.94f};
      if (ellipse(s, t, cs, 0.485f, 0.013f, 0.03f) < 1.0f) c = {0.22f, 0.35f, 0.55f};
      if (ellipse(s, t, cs, 0.49f, 0.007f, 0.015f) < 1.0f) c = {0.05f, 0.05f, 0.06f};
      if (ellipse(s, t, cs, 0.415f, 0.03f, 0.011f) < 1.0f) c = shade(HAIR, 0.8f);
    }
    if (ellipse(s, t, 0.5f, 0.67f, 0.035f, 0.012f) < 1.0f) c = {0.62f, 0.30f, 0.28f};
    if (t < hairline) c = shade(HAIR, 0.9f + 0.25f * grain(x / 2, y, 7) + 0.1f * std::sin(s * 90.0f));
    return shade(c, 1.0f + 0.03f * grain(x, y, 1));
  });
  tex.paint(TUNIC_RECT, [](float s, float t, int x, int y) {
    rgb c = shade(TUNIC, 1.0f + 0.06f * grain(x, y, 2) + 0.04f * std::sin(s * 120.0f));
    // A lighter collar at the top and a hem at the bottom.
    if (t < 0.1f || t > 0.92f) c = shade(TUNIC, 1.35f);
    (void)y;
    return c;
  });
  tex.fabric(SLEEVE_RECT, shade(TUNIC, 0.9f), 0.06f, 3);
  tex.fabric(SKIN_RECT, SKIN, 0.03f, 4);
  tex.paint(TROUSERS_RECT, [](float s, float, int x, int y) {
    return shade(TROUSERS, 1.0f + 0.07f * grain(x, y, 5) + 0.05f * std::sin(s * 60.0f));
  });
  tex.paint(BOOTS_RECT, [](float, float t, int x, int y) {
    rgb c = shade(LEATHER, 1.0f + 0.08f * grain(x, y, 6));
    if (t < 0.12f) c = shade(LEATHER, 1.3f);  // folded top
    return c;
  });
  tex.paint(BELT_RECT, [](float s, float t, int x, int y) {
    rgb c = shade(LEATHER, 1.1f + 0.06f * grain(x, y, 8));
    if (ellipse(s, t, 0.5f, 0.5f, 0.06f, 0.35f) < 1.0f) c = {0.85f, 0.72f, 0.30f};  // buckle
    return c;
  });
  tex.fabric(HAIR_RECT, HAIR, 0.2f, 9);
}

// Where each piece of the body takes its colours: a rectangle of the plain skin texture, or
// of the composed atlas of an equipped character.
struct body_layout {
  texture_rect neck, head, nose, chest, waist, belt, sleeve, upper_arm, forearm, hand, trousers, boots;
};

constexpr body_layout PLAIN_LAYOUT = {SKIN_RECT,  HEAD_RECT,   SKIN_RECT,   TUNIC_RECT,   TUNIC_RECT,    BELT_RECT,
                                      SLEEVE_RECT, SLEEVE_RECT, SKIN_RECT, SKIN_RECT, TROUSERS_RECT, BOOTS_RECT};

// The atlas at the size the part pictures are drawn for (4 pixels a unit); its coordinates
// are fractions of the whole, so the client's smaller atlases fit as well.
constexpr int ATLAS_SIZE = 512;

// The fraction (u0, v0)-(u1, v1) of a part's region, in atlas pixels.
texture_rect atlas_rect(int part, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
  const actor_atlas_region& r = atlas_region_of(part);
  constexpr int scale = ATLAS_SIZE / ACTOR_ATLAS_UNITS;
  const float x = static_cast<float>(r.x * scale), y = static_cast<float>(r.y * scale);
  const float w = static_cast<float>(r.w * scale), h = static_cast<float>(r.h * scale);
  return {static_cast<int>(x + u0 * w), static_cast<int>(y + v0 * h), static_cast<int>(x + u1 * w),
          static_cast<int>(y + v1 * h)};
}

// The shirt's arm picture is sleeve above (the arms mask covers its upper 45 %) and skin
// below; the torso picture is chest above the belt; the face's neck is its lowest rows.
body_layout atlas_layout() {
  return {atlas_rect(ACTOR_PART_HEAD, 0.0f, 0.9f, 1.0f, 1.0f),   atlas_rect(ACTOR_PART_HEAD),
          atlas_rect(ACTOR_PART_HEAD, 0.45f, 0.5f, 0.55f, 0.6f), atlas_rect(ACTOR_PART_TORSO, 0.0f, 0.0f, 1.0f, 0.55f),
          atlas_rect(ACTOR_PART_TORSO, 0.0f, 0.55f, 1.0f, 0.9f), atlas_rect(ACTOR_PART_TORSO, 0.0f, 0.9f, 1.0f, 1.0f),
          atlas_rect(ACTOR_PART_ARMS, 0.0f, 0.0f, 1.0f, 0.2f),   atlas_rect(ACTOR_PART_ARMS, 0.0f, 0.0f, 1.0f, 0.45f),
          atlas_rect(ACTOR_PART_ARMS, 0.0f, 0.45f, 1.0f, 1.0f),  atlas_rect(ACTOR_PART_HANDS),
          atlas_rect(ACTOR_PART_TROUSERS),                      atlas_rect(ACTOR_PART_BOOTS)};
}

// The body in the four parts an equipped character exchanges (head, torso with arms, legs,
// feet), and whole for a plain actor.
void head(mesh_builder& m, const body_layout& l) {
  m.capsule({0.0f, 0.0f, 1.44f}, {0.0f, 0.0f, 1.57f}, 0.058f, 0.052f, NECK, l.neck, 8, 4);
  m.ellipsoid({0.0f, -0.005f, 1.665f}, {0.098f, 0.11f, 0.122f}, HEAD, l.head, 16, 12);
  m.ellipsoid({0.0f, -0.112f, 1.65f}, {0.018f, 0.022f, 0.03f}, HEAD, l.nose, 6, 4);
}

void torso(mesh_builder& m, const body_layout& l) {
  m.ellipsoid({0.0f, 0.0f, 1.14f}, {0.15f, 0.105f, 0.16f}, BACK1, l.waist, 12, 8);
  m.ellipsoid({0.0f, 0.005f, 1.30f}, {0.18f, 0.112f, 0.175f}, BACK3, l.chest, 14, 8);
  m.ellipsoid({0.0f, 0.0f, 1.025f}, {0.155f, 0.105f, 0.03f}, BACK1, l.belt, 14, 4);
  for (int side : {1, -1}) {
    const float x = static_cast<float>(side);
    const int upper = side == 1 ? UPPERARM_L : UPPERARM_R;
    const int fore = side == 1 ? FOREARM_L : FOREARM_R;
    const int hand = side == 1 ? HAND_L : HAND_R;
    m.ellipsoid({0.175f * x, 0.0f, 1.40f}, {0.07f, 0.07f, 0.065f}, upper, l.sleeve, 10, 6);
    m.capsule({0.20f * x, 0.0f, 1.43f}, {0.23f * x, 0.0f, 1.16f}, 0.058f, 0.046f, upper, l.upper_arm, 10, 6);
    m.capsule({0.23f * x, 0.0f, 1.16f}, {0.25f * x, -0.01f, 0.95f}, 0.045f, 0.036f, fore, l.forearm, 10, 6);
    m.ellipsoid({0.255f * x, -0.012f, 0.885f}, {0.033f, 0.045f, 0.06f}, hand, l.hand, 8, 6);
  }
}

void legs(mesh_builder& m, const body_layout& l) {
  m.ellipsoid({0.0f, 0.0f, 0.97f}, {0.15f, 0.10f, 0.12f}, ROOT, l.trousers, 12, 8);
  for (int side : {1, -1}) {
    const float x = static_cast<float>(side);
    const int thigh = side == 1 ? THIGH_L : THIGH_R;
    const int shin = side == 1 ? SHIN_L : SHIN_R;
    m.capsule({0.10f * x, 0.0f, 0.95f}, {0.10f * x, 0.0f, 0.51f}, 0.078f, 0.06f, thigh, l.trousers, 10, 6);
    m.capsule({0.10f * x, 0.0f, 0.51f}, {0.10f * x, 0.005f, 0.12f}, 0.058f, 0.046f, shin, l.trousers, 10, 6);
  }
}

void feet(mesh_builder& m, const body_layout& l) {
  for (int side : {1, -1}) {
    const float x = static_cast<float>(side);
    const int shin = side == 1 ? SHIN_L : SHIN_R;
    const int foot = side == 1 ? FOOT_L : FOOT_R;
    m.capsule({0.10f * x, 0.005f, 0.32f}, {0.10f * x, 0.01f, 0.10f}, 0.064f, 0.056f, shin, l.boots, 10, 6);
    m.ellipsoid({0.10f * x, -0.045f, 0.055f}, {0.055f, 0.115f, 0.055f}, foot, l.boots, 10, 6);
  }
}

void body(mesh_builder& m) {
  legs(m, PLAIN_LAYOUT);
  torso(m, PLAIN_LAYOUT);
  head(m, PLAIN_LAYOUT);
  feet(m, PLAIN_LAYOUT);
}

// The equipped character's pieces. The head also carries the hair, a cap over the crown and
// the back, and the eyes, each from its own region.
void head_part(mesh_builder& m) {
  head(m, atlas_layout());
  m.ellipsoid({0.0f, 0.012f, 1.695f}, {0.104f, 0.112f, 0.105f}, HEAD, atlas_rect(ACTOR_PART_HAIR), 16, 10);
  for (float side : {-1.0f, 1.0f})
    m.ellipsoid({0.036f * side, -0.104f, 1.685f}, {0.016f, 0.012f, 0.012f}, HEAD, atlas_rect(ACTOR_PART_EYES), 8, 6);
}
void torso_part(mesh_builder& m) { torso(m, atlas_layout()); }
void legs_part(mesh_builder& m) { legs(m, atlas_layout()); }
void feet_part(mesh_builder& m) { feet(m, atlas_layout()); }

void sword(mesh_builder& m) {
  // Held in the right hand, pointing forwards: the grip and guard from the picture's leather
  // end, the blade from its steel stripe.
  const texture_rect grip = atlas_rect(ACTOR_PART_WEAPON, 0.0f, 0.0f, 0.25f, 1.0f);
  m.capsule({-0.27f, 0.05f, 0.86f}, {-0.27f, -0.08f, 0.86f}, 0.018f, 0.018f, WEAPON_R, grip, 8, 4);
  m.box({-0.28f, -0.10f, 0.79f}, {-0.26f, -0.08f, 0.93f}, WEAPON_R, grip);
  m.box({-0.275f, -0.72f, 0.84f}, {-0.265f, -0.10f, 0.88f}, WEAPON_R,
        atlas_rect(ACTOR_PART_WEAPON, 0.35f, 0.44f, 1.0f, 0.56f));
}

void staff(mesh_builder& m) {
  // Held in the right hand, pointing forwards like the sword: a wooden shaft from behind the
  // fist to a crystal knob, whose centre is the staff bone's tip 0.45 ahead of the hand.
  const texture_rect wood = atlas_rect(ACTOR_PART_WEAPON, 0.0f, 0.0f, 0.25f, 1.0f);
  m.capsule({-0.27f, 0.16f, 0.86f}, {-0.27f, -0.43f, 0.86f}, 0.016f, 0.014f, STAFF_R, wood, 8, 6);
  m.ellipsoid({-0.27f, -0.47f, 0.86f}, {0.035f, 0.035f, 0.035f}, STAFF_R,
              atlas_rect(ACTOR_PART_WEAPON, 0.35f, 0.44f, 1.0f, 0.56f), 10, 8);
}

void shield(mesh_builder& m) {
  // On the outside of the left forearm.
  m.ellipsoid({0.31f, -0.02f, 1.02f}, {0.02f, 0.17f, 0.17f}, FOREARM_L, atlas_rect(ACTOR_PART_SHIELD), 16, 10);
}

void helmet(mesh_builder& m) {
  // A cap over the hair, down to the brows in front and the neck behind.
  m.ellipsoid({0.0f, 0.005f, 1.73f}, {0.118f, 0.125f, 0.09f}, HEAD, atlas_rect(ACTOR_PART_HELMET), 16, 10);
}

void cape(mesh_builder& m) {
  // Hanging from the shoulders down the back.
  m.ellipsoid({0.0f, 0.14f, 1.08f}, {0.2f, 0.028f, 0.36f}, CAPE2, atlas_rect(ACTOR_PART_CAPE), 14, 10);
}

void neck_chain(mesh_builder& m) {
  // A ring round the neck and a pendant on the chest.
  m.ellipsoid({0.0f, -0.005f, 1.44f}, {0.075f, 0.07f, 0.018f}, NECK, atlas_rect(ACTOR_PART_NECK, 0.0f, 0.0f, 1.0f, 0.7f),
              12, 4);
  m.ellipsoid({0.0f, -0.1f, 1.36f}, {0.022f, 0.012f, 0.026f}, BACK3,
              atlas_rect(ACTOR_PART_NECK, 0.0f, 0.7f, 1.0f, 1.0f), 8, 6);
}

void gauntlet(mesh_builder& m) {
  // A cuff round the right wrist; the glove itself is painted on the hand.
  m.capsule({-0.245f, -0.008f, 0.99f}, {-0.25f, -0.01f, 0.93f}, 0.046f, 0.044f, HAND_R, atlas_rect(ACTOR_PART_HANDS),
            10, 4);
}

// Rotations about x swing limbs forwards (negative for a limb hanging down) and tip the
// upper body forwards (positive for a part pointing up).
void idle(float seconds, pose& p) {
  const float w = 2.0f * PI * seconds / 3.0f;
  p.turns[BACK3] = rot_x(1.5f * std::sin(w));
  p.turns[HEAD] = rot_z(6.0f * std::sin(w * 0.5f + 0.3f)) * rot_x(-2.0f * std::sin(w));
  p.turns[UPPERARM_L] = rot_y(-5.0f - 1.5f * std::sin(w)) * rot_x(2.0f * std::sin(w));
  p.turns[UPPERARM_R] = rot_y(5.0f + 1.5f * std::sin(w)) * rot_x(2.0f * std::sin(w));
  p.turns[FOREARM_L] = rot_x(-8.0f);
  p.turns[FOREARM_R] = rot_x(-8.0f);
  p.root_offset = {0.0f, 0.0f, 0.004f * std::sin(w)};
}

void stride(float seconds, pose& p, float period, float hip, float knee, float arm, float elbow, float lean, float bob) {
  const float phi = 2.0f * PI * seconds / period;
  const float s = std::sin(phi), c = std::cos(phi);
  p.turns[THIGH_L] = rot_x(-hip * s);
  p.turns[THIGH_R] = rot_x(hip * s);
  // The knee bends while its leg swings forwards.
  p.turns[SHIN_L] = rot_x(5.0f + knee * std::max(0.0f, c));
  p.turns[SHIN_R] = rot_x(5.0f + knee * std::max(0.0f, -c));
  p.turns[FOOT_L] = rot_x(-0.3f * knee * std::max(0.0f, c));
  p.turns[FOOT_R] = rot_x(-0.3f * knee * std::max(0.0f, -c));
  p.turns[UPPERARM_L] = rot_y(-4.0f) * rot_x(arm * s);
  p.turns[UPPERARM_R] = rot_y(4.0f) * rot_x(-arm * s);
  p.turns[FOREARM_L] = rot_x(-elbow - 0.3f * elbow * std::max(0.0f, -s));
  p.turns[FOREARM_R] = rot_x(-elbow - 0.3f * elbow * std::max(0.0f, s));
  p.turns[ROOT] = rot_z(4.0f * s);
  p.turns[BACK1] = rot_x(lean);
  p.turns[BACK3] = rot_z(-7.0f * s);
  p.turns[HEAD] = rot_z(3.0f * s) * rot_x(-lean * 0.6f);
  p.root_offset = {0.0f, 0.0f, -bob * 0.5f + bob * std::cos(2.0f * phi) * 0.5f};
}

void walk(float seconds, pose& p) { stride(seconds, p, 1.0f, 28.0f, 38.0f, 24.0f, 12.0f, 3.0f, 0.03f); }
void run(float seconds, pose& p) { stride(seconds, p, 0.6f, 48.0f, 85.0f, 42.0f, 75.0f, 12.0f, 0.06f); }

void attack(float t, pose& p) {
  // Wind up over the head, strike down and forwards, recover.
  const float shoulder = keyed(t, {{0.0f, 0.0f}, {0.30f, -155.0f}, {0.48f, -35.0f}, {0.62f, -30.0f}, {0.90f, 0.0f}});
  const float elbow = keyed(t, {{0.0f, -8.0f}, {0.30f, -45.0f}, {0.48f, -5.0f}, {0.90f, -8.0f}});
  const float twist = keyed(t, {{0.0f, 0.0f}, {0.30f, 22.0f}, {0.48f, -18.0f}, {0.90f, 0.0f}});
  const float lean = keyed(t, {{0.0f, 0.0f}, {0.30f, -6.0f}, {0.50f, 14.0f}, {0.90f, 0.0f}});
  const float step = keyed(t, {{0.0f, 0.0f}, {0.40f, 18.0f}, {0.60f, 18.0f}, {0.90f, 0.0f}});
  p.turns[UPPERARM_R] = rot_y(8.0f) * rot_x(shoulder);
  p.turns[FOREARM_R] = rot_x(elbow);
  p.turns[UPPERARM_L] = rot_y(-20.0f * step / 18.0f) * rot_x(-20.0f * step / 18.0f);
  p.turns[FOREARM_L] = rot_x(-30.0f * step / 18.0f - 8.0f);
  p.turns[BACK3] = rot_z(twist);
  p.turns[BACK1] = rot_x(lean);
  p.turns[THIGH_L] = rot_x(-step);
  p.turns[SHIN_L] = rot_x(step * 0.8f);
  p.turns[THIGH_R] = rot_x(step * 0.5f);
  p.root_offset = {0.0f, 0.0f, -0.04f * step / 18.0f};
}

void die(float t, pose& p) {
  // A stagger back, a fall onto the back, a small settle.
  const float fall = keyed(t, {{0.0f, 0.0f}, {0.25f, -8.0f}, {0.95f, -90.0f}, {1.10f, -84.0f}, {1.40f, -90.0f}});
  const float drop = keyed(t, {{0.0f, 0.0f}, {0.30f, 0.02f}, {0.95f, -0.83f}, {1.10f, -0.80f}, {1.40f, -0.83f}});
  const float back = keyed(t, {{0.0f, 0.0f}, {0.25f, 0.06f}, {0.95f, 0.30f}, {1.40f, 0.30f}});
  const float arms = keyed(t, {{0.0f, 0.0f}, {0.30f, 50.0f}, {0.95f, 75.0f}, {1.40f, 70.0f}});
  const float knees = keyed(t, {{0.0f, 5.0f}, {0.40f, 45.0f}, {0.95f, 20.0f}, {1.40f, 12.0f}});
  p.turns[ROOT] = rot_x(fall);
  p.turns[BACK3] = rot_x(-10.0f * std::min(1.0f, t / 0.25f));
  p.turns[HEAD] = rot_x(keyed(t, {{0.0f, 0.0f}, {0.3f, -20.0f}, {1.0f, 10.0f}, {1.4f, 5.0f}})) * rot_z(15.0f * std::min(1.0f, t));
  // The arms fly up in the stagger and come to rest on the ground.
  const float raise = keyed(t, {{0.0f, 0.0f}, {0.3f, -30.0f}, {0.95f, 0.0f}, {1.4f, 5.0f}});
  p.turns[UPPERARM_L] = rot_y(-arms) * rot_x(raise);
  p.turns[UPPERARM_R] = rot_y(arms) * rot_x(raise);
  p.turns[FOREARM_L] = rot_x(raise * 0.8f - 5.0f);
  p.turns[FOREARM_R] = rot_x(raise * 0.8f - 5.0f);
  p.turns[THIGH_L] = rot_x(-knees * 0.7f);
  p.turns[THIGH_R] = rot_x(-knees * 0.4f) * rot_y(-6.0f);
  p.turns[SHIN_L] = rot_x(knees);
  p.turns[SHIN_R] = rot_x(knees * 0.6f);
  p.root_offset = {0.0f, back, drop};
}

// Sitting on the ground with the legs stretched out forwards, leaning back on the hands.
// Going down, the knees bend first and straighten as the seat reaches the ground; standing up
// plays the same backwards.
constexpr float SIT_SECONDS = 1.0f;
void sit_down(float t, pose& p) {
  const float thigh = keyed(t, {{0.0f, 0.0f}, {0.5f, -100.0f}, {1.0f, -84.0f}});
  const float knee = keyed(t, {{0.0f, 5.0f}, {0.5f, 115.0f}, {1.0f, 12.0f}});
  const float lean = keyed(t, {{0.0f, 0.0f}, {0.4f, 14.0f}, {1.0f, -12.0f}});
  const float arms = keyed(t, {{0.0f, 0.0f}, {0.5f, -15.0f}, {1.0f, 30.0f}});
  for (int thigh_bone : {THIGH_L, THIGH_R}) p.turns[thigh_bone] = rot_x(thigh);
  for (int shin : {SHIN_L, SHIN_R}) p.turns[shin] = rot_x(knee);
  for (int foot : {FOOT_L, FOOT_R}) p.turns[foot] = rot_x(keyed(t, {{0.0f, 0.0f}, {0.5f, -35.0f}, {1.0f, 60.0f}}));
  p.turns[BACK1] = rot_x(lean);
  p.turns[HEAD] = rot_x(-0.5f * lean);
  p.turns[UPPERARM_L] = rot_y(-10.0f) * rot_x(arms);
  p.turns[UPPERARM_R] = rot_y(10.0f) * rot_x(arms);
  p.turns[FOREARM_L] = rot_x(-8.0f);
  p.turns[FOREARM_R] = rot_x(-8.0f);
  p.root_offset = {0.0f, 0.0f, keyed(t, {{0.0f, 0.0f}, {0.5f, -0.42f}, {1.0f, -0.82f}})};
}

void stand_up(float t, pose& p) { sit_down(SIT_SECONDS - t, p); }

void sit_idle(float seconds, pose& p) {
  sit_down(SIT_SECONDS, p);
  const float w = 2.0f * PI * seconds / 3.0f;
  p.turns[BACK3] = rot_x(1.5f * std::sin(w));
  p.turns[HEAD] = rot_x(6.0f) * rot_z(8.0f * std::sin(w * 0.5f));
}

// The files of "actors/human/".
model_files files() {
  return {"medium.csf", bones, TEXTURE_SIZE, paint,
          {{"human.cmf", body, TEXTURE_SIZE},
           {"human_head.cmf", head_part, ATLAS_SIZE},
           {"human_torso.cmf", torso_part, ATLAS_SIZE},
           {"human_legs.cmf", legs_part, ATLAS_SIZE},
           {"human_feet.cmf", feet_part, ATLAS_SIZE},
           {"sword.cmf", sword, ATLAS_SIZE},
           {"staff.cmf", staff, ATLAS_SIZE},
           {"shield.cmf", shield, ATLAS_SIZE},
           {"helmet.cmf", helmet, ATLAS_SIZE},
           {"cape.cmf", cape, ATLAS_SIZE},
           {"neck.cmf", neck_chain, ATLAS_SIZE},
           {"gauntlet.cmf", gauntlet, ATLAS_SIZE}},
          {"human.crf", "human.dds", {200, 180, 170}},
          {{"idle.caf", 3.0f, 30, idle}, {"walk.caf", 1.0f, 24, walk}, {"run.caf", 0.6f, 18, run},
           {"attack.caf", 0.9f, 27, attack}, {"die.caf", 1.4f, 35, die},
           {"sit_down.caf", SIT_SECONDS, 20, sit_down}, {"stand_up.caf", SIT_SECONDS, 20, stand_up},
           {"sit_idle.caf", 3.0f, 30, sit_idle}}};
}

}  // namespace human

// --- The four-legged creature ---

namespace wolf {

enum : int {
  BODY_B, BODY_F, NECK, HEAD, MOUTH, TAIL1, TAIL2,
  LEG_FL, SHIN_FL, PAW_FL, LEG_FR, SHIN_FR, PAW_FR,
  LEG_BL, SHIN_BL, PAW_BL, LEG_BR, SHIN_BR, PAW_BR,
};

const std::vector<bone> bones = {
    {"bodyB", -1, {0.0f, 0.26f, 0.50f}},       {"bodyF", BODY_B, {0.0f, -0.16f, 0.52f}},
    {"neck", BODY_F, {0.0f, -0.30f, 0.58f}},    {"head", NECK, {0.0f, -0.44f, 0.70f}},
    {"mouth", HEAD, {0.0f, -0.52f, 0.655f}},    {"tail1", BODY_B, {0.0f, 0.42f, 0.55f}},
    {"tail2", TAIL1, {0.0f, 0.62f, 0.48f}},     {"legFL", BODY_F, {0.085f, -0.20f, 0.45f}},
    {"shinFL", LEG_FL, {0.085f, -0.20f, 0.25f}}, {"pawFL", SHIN_FL, {0.085f, -0.21f, 0.045f}},
    {"legFR", BODY_F, {-0.085f, -0.20f, 0.45f}}, {"shinFR", LEG_FR, {-0.085f, -0.20f, 0.25f}},
    {"pawFR", SHIN_FR, {-0.085f, -0.21f, 0.045f}}, {"legBL", BODY_B, {0.085f, 0.30f, 0.46f}},
    {"shinBL", LEG_BL, {0.085f, 0.35f, 0.26f}},  {"pawBL", SHIN_BL, {0.085f, 0.32f, 0.045f}},
    {"legBR", BODY_B, {-0.085f, 0.30f, 0.46f}},  {"shinBR", LEG_BR, {-0.085f, 0.35f, 0.26f}},
    {"pawBR", SHIN_BR, {-0.085f, 0.32f, 0.045f}},
};

constexpr int TEXTURE_SIZE = 128;
constexpr texture_rect FUR_RECT{0, 0, 128, 64};
constexpr texture_rect HEAD_RECT{0, 64, 64, 112};
constexpr texture_rect LEG_RECT{64, 64, 96, 112};
constexpr texture_rect MUZZLE_RECT{96, 64, 128, 96};
constexpr texture_rect NOSE_RECT{96, 96, 112, 112};
constexpr texture_rect EAR_RECT{112, 96, 128, 112};
constexpr texture_rect TAIL_RECT{0, 112, 64, 128};

const rgb FUR{0.50f, 0.48f, 0.45f};
const rgb DARK_FUR{0.26f, 0.24f, 0.23f};
const rgb PALE_FUR{0.80f, 0.76f, 0.68f};

void paint(skin_texture& tex) {
  // Body: dark along the back (t near 0), pale underneath (t near 1).
  tex.paint(FUR_RECT, [](float, float t, int x, int y) {
    rgb c = mix(DARK_FUR, FUR, smooth(0.05f, 0.3f, t));
    c = mix(c, PALE_FUR, smooth(0.62f, 0.85f, t));
    return shade(c, 1.0f + 0.12f * grain(x, y / 3, 20));
  });
  tex.paint(HEAD_RECT, [](float s, float t, int x, int y) {
    rgb c = mix(mix(DARK_FUR, FUR, smooth(0.1f, 0.35f, t)), PALE_FUR, smooth(0.6f, 0.8f, t));
    for (float side : {-1.0f, 1.0f}) {
      const float cs = 0.5f + side * 0.095f;
      if (ellipse(s, t, cs, 0.45f, 0.035f, 0.07f) < 1.0f) c = {0.85f, 0.68f, 0.15f};
      if (ellipse(s, t, cs, 0.45f, 0.012f, 0.05f) < 1.0f) c = {0.05f, 0.04f, 0.03f};
    }
    return shade(c, 1.0f + 0.1f * grain(x, y, 21));
  });
  tex.paint(LEG_RECT, [](float, float t, int x, int y) {
    return shade(mix(FUR, PALE_FUR, 0.4f * t), 1.0f + 0.1f * grain(x, y / 2, 22));
  });
  tex.paint(MUZZLE_RECT, [](float s, float t, int x, int y) {
    (void)s;
    return shade(mix(FUR, PALE_FUR, smooth(0.3f, 0.7f, t)), 1.0f + 0.08f * grain(x, y, 23));
  });
  tex.fabric(NOSE_RECT, {0.07f, 0.06f, 0.06f}, 0.1f, 24);
  tex.fabric(EAR_RECT, DARK_FUR, 0.1f, 25);
  tex.paint(TAIL_RECT, [](float, float t, int x, int y) {
    rgb c = mix(FUR, DARK_FUR, smooth(0.7f, 1.0f, t));
    return shade(c, 1.0f + 0.15f * grain(x, y, 26));
  });
}

void body(mesh_builder& m) {
  m.ellipsoid({0.0f, 0.17f, 0.50f}, {0.12f, 0.27f, 0.13f}, BODY_B, FUR_RECT, 12, 8);
  m.ellipsoid({0.0f, 0.0f, 0.505f}, {0.125f, 0.2f, 0.135f}, BODY_B, FUR_RECT, 12, 8);
  m.ellipsoid({0.0f, -0.11f, 0.52f}, {0.14f, 0.24f, 0.155f}, BODY_F, FUR_RECT, 12, 8);
  m.capsule({0.0f, -0.26f, 0.56f}, {0.0f, -0.42f, 0.68f}, 0.105f, 0.088f, NECK, FUR_RECT, 10, 6);
  m.ellipsoid({0.0f, -0.47f, 0.715f}, {0.095f, 0.105f, 0.088f}, HEAD, HEAD_RECT, 12, 8);
  m.capsule({0.0f, -0.52f, 0.695f}, {0.0f, -0.65f, 0.675f}, 0.045f, 0.03f, HEAD, MUZZLE_RECT, 8, 4);
  m.capsule({0.0f, -0.52f, 0.655f}, {0.0f, -0.63f, 0.645f}, 0.034f, 0.022f, MOUTH, MUZZLE_RECT, 8, 4);
  m.ellipsoid({0.0f, -0.675f, 0.683f}, {0.02f, 0.018f, 0.018f}, HEAD, NOSE_RECT, 6, 4);
  for (float x : {-1.0f, 1.0f}) {
    m.capsule({0.045f * x, -0.45f, 0.76f}, {0.06f * x, -0.43f, 0.86f}, 0.028f, 0.004f, HEAD, EAR_RECT, 6, 4);
    const bool left = x > 0.0f;
    m.capsule({0.085f * x, -0.20f, 0.47f}, {0.085f * x, -0.20f, 0.25f}, 0.045f, 0.033f, left ? LEG_FL : LEG_FR, LEG_RECT, 8, 4);
    m.capsule({0.085f * x, -0.20f, 0.25f}, {0.085f * x, -0.21f, 0.05f}, 0.03f, 0.024f, left ? SHIN_FL : SHIN_FR, LEG_RECT, 8, 4);
    m.ellipsoid({0.085f * x, -0.225f, 0.03f}, {0.033f, 0.045f, 0.03f}, left ? PAW_FL : PAW_FR, LEG_RECT, 8, 4);
    m.ellipsoid({0.08f * x, 0.30f, 0.45f}, {0.06f, 0.09f, 0.11f}, left ? LEG_BL : LEG_BR, FUR_RECT, 8, 6);
    m.capsule({0.085f * x, 0.31f, 0.42f}, {0.085f * x, 0.35f, 0.26f}, 0.04f, 0.03f, left ? LEG_BL : LEG_BR, LEG_RECT, 8, 4);
    m.capsule({0.085f * x, 0.35f, 0.26f}, {0.085f * x, 0.32f, 0.05f}, 0.028f, 0.023f, left ? SHIN_BL : SHIN_BR, LEG_RECT, 8, 4);
    m.ellipsoid({0.085f * x, 0.305f, 0.03f}, {0.032f, 0.045f, 0.03f}, left ? PAW_BL : PAW_BR, LEG_RECT, 8, 4);
  }
  m.capsule({0.0f, 0.42f, 0.55f}, {0.0f, 0.62f, 0.48f}, 0.04f, 0.038f, TAIL1, TAIL_RECT, 8, 4);
  m.capsule({0.0f, 0.62f, 0.48f}, {0.0f, 0.80f, 0.36f}, 0.038f, 0.012f, TAIL2, TAIL_RECT, 8, 4);
}

// Legs hang down: a negative turn about x swings a foot forwards (-y).
void legs(pose& p, float fl, float fr, float bl, float br, float bend) {
  const struct {
    int leg, shin, paw;
    float swing;
  } all[4] = {{LEG_FL, SHIN_FL, PAW_FL, fl}, {LEG_FR, SHIN_FR, PAW_FR, fr}, {LEG_BL, SHIN_BL, PAW_BL, bl},
              {LEG_BR, SHIN_BR, PAW_BR, br}};
  for (const auto& l : all) {
    p.turns[l.leg] = rot_x(-l.swing);
    // The lower leg folds while the leg swings forwards.
    p.turns[l.shin] = rot_x(bend * std::max(0.0f, l.swing) / 30.0f);
    p.turns[l.paw] = rot_x(-0.5f * bend * std::max(0.0f, l.swing) / 30.0f);
  }
}

void idle(float seconds, pose& p) {
  const float w = 2.0f * PI * seconds / 2.4f;
  p.turns[BODY_F] = rot_x(1.0f * std::sin(w));
  p.turns[NECK] = rot_x(3.0f * std::sin(w * 0.5f));
  p.turns[HEAD] = rot_z(12.0f * std::sin(w * 0.5f)) * rot_x(-4.0f * std::sin(w));
  p.turns[TAIL1] = rot_z(15.0f * std::sin(w * 2.0f)) * rot_x(-10.0f);
  p.turns[TAIL2] = rot_z(12.0f * std::sin(w * 2.0f - 0.8f));
  p.turns[MOUTH] = rot_x(6.0f + 4.0f * std::sin(w));  // panting
  p.root_offset = {0.0f, 0.0f, 0.003f * std::sin(w)};
}

void gait(float seconds, pose& p, float period, float swing, float bend, bool gallop, float bob) {
  const float phi = 2.0f * PI * seconds / period;
  const float s = std::sin(phi);
  if (gallop) {
    const float front = std::sin(phi), back = std::sin(phi + PI);
    legs(p, swing * front, swing * std::sin(phi - 0.4f), swing * back, swing * std::sin(phi + PI - 0.4f), bend);
    p.turns[BODY_F] = rot_x(8.0f * std::cos(phi));
    p.turns[NECK] = rot_x(-6.0f * std::cos(phi));
  } else {
    legs(p, swing * s, -swing * s, -swing * s, swing * s, bend);
    p.turns[BODY_F] = rot_z(3.0f * s);
  }
  p.turns[HEAD] = rot_x(-3.0f * std::sin(2.0f * phi));
  p.turns[TAIL1] = rot_z(10.0f * s) * rot_x(gallop ? 15.0f : -5.0f);
  p.turns[TAIL2] = rot_z(8.0f * std::sin(phi - 0.7f));
  p.root_offset = {0.0f, 0.0f, bob * std::cos(2.0f * phi)};
}

void walk(float seconds, pose& p) { gait(seconds, p, 1.0f, 24.0f, 35.0f, false, 0.01f); }
void run(float seconds, pose& p) { gait(seconds, p, 0.5f, 42.0f, 60.0f, true, 0.035f); }

void attack(float t, pose& p) {
  // Crouch, lunge and bite, back to the stance.
  const float lunge = keyed(t, {{0.0f, 0.0f}, {0.25f, -0.6f}, {0.45f, 1.0f}, {0.60f, 1.0f}, {0.80f, 0.0f}});
  const float jaw = keyed(t, {{0.0f, 4.0f}, {0.30f, 35.0f}, {0.48f, 35.0f}, {0.55f, 0.0f}, {0.80f, 4.0f}});
  p.root_offset = {0.0f, -0.12f * lunge, lunge < 0.0f ? 0.05f * lunge : 0.02f * lunge};
  p.turns[BODY_F] = rot_x(lunge < 0.0f ? 10.0f * lunge : -6.0f * lunge);
  p.turns[NECK] = rot_x(-12.0f * lunge);
  p.turns[HEAD] = rot_x(8.0f * lunge);
  p.turns[MOUTH] = rot_x(jaw);
  legs(p, 25.0f * lunge, 20.0f * lunge, -18.0f * lunge, -15.0f * lunge, 20.0f);
  p.turns[TAIL1] = rot_x(15.0f * std::max(0.0f, lunge));
}

void die(float t, pose& p) {
  // Collapse onto the right side.
  const float fall = keyed(t, {{0.0f, 0.0f}, {0.2f, 5.0f}, {0.8f, 90.0f}, {0.95f, 84.0f}, {1.2f, 90.0f}});
  const float drop = keyed(t, {{0.0f, 0.0f}, {0.2f, -0.05f}, {0.8f, -0.37f}, {0.95f, -0.35f}, {1.2f, -0.37f}});
  p.turns[BODY_B] = rot_y(fall);
  p.root_offset = {-0.1f * fall / 90.0f, 0.0f, drop};
  const float slack = std::min(1.0f, t / 0.8f);
  legs(p, 15.0f * slack, 25.0f * slack, -20.0f * slack, -10.0f * slack, 10.0f);
  p.turns[NECK] = rot_x(20.0f * slack) * rot_y(10.0f * slack);
  p.turns[HEAD] = rot_x(-10.0f * slack);
  p.turns[MOUTH] = rot_x(12.0f * slack);
  p.turns[TAIL1] = rot_x(-25.0f * slack);
}

// The files of "actors/wolf/".
model_files files() {
  return {"canine.csf", bones, TEXTURE_SIZE, paint, {{"wolf.cmf", body, TEXTURE_SIZE}},
          {"wolf.crf", "wolf.dds", {150, 145, 140}},
          {{"idle.caf", 2.4f, 24, idle}, {"walk.caf", 1.0f, 24, walk}, {"run.caf", 0.5f, 16, run},
           {"attack.caf", 0.8f, 24, attack}, {"die.caf", 1.2f, 30, die}}};
}

}  // namespace wolf

}  // namespace

void write_actor_models(const std::string& data_dir) {
  check_rotation_convention();
  const std::string human_dir = data_dir + "/actors/human";
  const std::string wolf_dir = data_dir + "/actors/wolf";
  std::filesystem::create_directories(human_dir);
  std::filesystem::create_directories(wolf_dir);
  write_model(human_dir, human::files());
  write_model(wolf_dir, wolf::files());
}

}  // namespace demo

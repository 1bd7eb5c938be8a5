// The five actor skinning programs "shaders/anim*.vert": ARB vertex programs that blend each
// vertex by up to four bones whose rows the client loads as local parameters, then light it
// as the fixed-function pipeline would with the eight GL lights (point lights fading with
// their distance by their attenuation, directional ones not; no specular; normals turn with
// the model-view matrix, which the client only rotates and scales evenly). The client writes the size of the bone array over the first "%d" and its last
// row over the second. Every input is a generic attribute: Mesa aliases generic 3 and 8 with
// the colour and the first texture coordinate and refuses a program that mixes the two kinds.
// Attribute 4 holds a colour that replaces the lit one (a glow, a ghost) when its red is 0 or
// more. The shadowed forms give the model's texture coordinate to unit 1 and the shadow map's
// eye-linear coordinate to unit 0, where the scene puts them while it draws shadows.
#include <string>

#include "demo_data.h"

namespace demo {

namespace {

constexpr const char* HEAD = R"(!!ARBvp1.0
ATTRIB position = vertex.attrib[0];
ATTRIB weights = vertex.attrib[1];
ATTRIB bone_rows = vertex.attrib[3];
ATTRIB colour_override = vertex.attrib[4];
ATTRIB texcoord = vertex.attrib[8];
PARAM bones[%d] = { program.local[0..%d] };
PARAM mvp[4] = { state.matrix.mvp };
PARAM modelview[4] = { state.matrix.modelview };
PARAM constants = { 3.0, 0.0, 1.0, 0.0 };
ADDRESS bone;
TEMP rows, moved, skinned, eye, lit, mask;
MUL rows, bone_rows, constants.x;
)";

// One bone's share of the position: weight w of the bone in component c of the rows.
std::string blend_position(char c, bool first) {
  std::string s = "ARL bone.x, rows." + std::string(1, c) + ";\n";
  s += "DP4 moved.x, bones[bone.x], position;\n";
  s += "DP4 moved.y, bones[bone.x + 1], position;\n";
  s += "DP4 moved.z, bones[bone.x + 2], position;\n";
  if (first)
    s += "MUL skinned.xyz, moved, weights." + std::string(1, c) + ";\n";
  else
    s += "MAD skinned.xyz, moved, weights." + std::string(1, c) + ", skinned;\n";
  return s;
}

std::string blend_normal(char c, bool first) {
  std::string s = "ARL bone.x, rows." + std::string(1, c) + ";\n";
  s += "DP3 moved.x, bones[bone.x], normal;\n";
  s += "DP3 moved.y, bones[bone.x + 1], normal;\n";
  s += "DP3 moved.z, bones[bone.x + 2], normal;\n";
  if (first)
    s += "MUL skinned_normal.xyz, moved, weights." + std::string(1, c) + ";\n";
  else
    s += "MAD skinned_normal.xyz, moved, weights." + std::string(1, c) + ", skinned_normal;\n";
  return s;
}

std::string skin_position() {
  std::string s = blend_position('x', true) + blend_position('y', false) + blend_position('z', false) +
                  blend_position('w', false);
  s += "MOV skinned.w, constants.z;\n";
  s += "DP4 result.position.x, mvp[0], skinned;\n";
  s += "DP4 result.position.y, mvp[1], skinned;\n";
  s += "DP4 result.position.z, mvp[2], skinned;\n";
  s += "DP4 result.position.w, mvp[3], skinned;\n";
  s += "DP4 eye.x, modelview[0], skinned;\n";
  s += "DP4 eye.y, modelview[1], skinned;\n";
  s += "DP4 eye.z, modelview[2], skinned;\n";
  s += "DP4 eye.w, modelview[3], skinned;\n";
  s += "ABS result.fogcoord.x, eye.z;\n";
  return s;
}

// The lit colour in `lit`: the scene's ambient, then each light's ambient and diffuse share.
std::string light_vertex() {
  std::string s = R"(ATTRIB normal = vertex.attrib[2];
TEMP skinned_normal, n, to_light, t, fade;
)";
  s += blend_normal('x', true) + blend_normal('y', false) + blend_normal('z', false) + blend_normal('w', false);
  s += R"(DP3 n.x, modelview[0], skinned_normal;
DP3 n.y, modelview[1], skinned_normal;
DP3 n.z, modelview[2], skinned_normal;
DP3 n.w, n, n;
RSQ n.w, n.w;
MUL n.xyz, n, n.w;
MOV lit, state.lightmodel.scenecolor;
)";
  for (int i = 0; i < 8; ++i) {
    const std::string light = "state.light[" + std::to_string(i) + "]";
    const std::string product = "state.lightprod[" + std::to_string(i) + "]";
    s += "MUL t, eye, " + light + ".position.w;\n";
    s += "SUB to_light, " + light + ".position, t;\n";
    s += "DP3 to_light.w, to_light, to_light;\n";
    // The fade 1 / (constant + linear d + quadratic d^2) of a point light; a directional
    // light (position w 0) takes 1 over 1, whatever its attenuation holds.
    s += "MOV fade.z, to_light.w;\n";
    s += "RSQ to_light.w, to_light.w;\n";
    s += "RCP fade.y, to_light.w;\n";
    s += "MOV fade.x, constants.z;\n";
    s += "DP3 fade.w, fade, " + light + ".attenuation;\n";
    s += "SUB fade.w, fade.w, constants.z;\n";
    s += "MAD fade.w, " + light + ".position.w, fade.w, constants.z;\n";
    s += "RCP fade.w, fade.w;\n";
    s += "MUL to_light.xyz, to_light, to_light.w;\n";
    s += "DP3 t.x, n, to_light;\n";
    s += "MAX t.x, t.x, constants.y;\n";
    s += "MUL t.x, t.x, fade.w;\n";
    s += "MAD lit, fade.w, " + product + ".ambient, lit;\n";
    s += "MAD lit, t.x, " + product + ".diffuse, lit;\n";
  }
  s += "MOV lit.w, state.material.diffuse.w;\n";
  return s;
}

// The replacement colour where attribute 4 asks for one.
// (ARB vertex programs have no LRP.)
constexpr const char* OVERRIDE = R"(TEMP difference;
SGE mask, colour_override.x, constants.y;
SUB difference, colour_override, lit;
MAD result.color, mask.x, difference, lit;
)";

constexpr const char* UNLIT = "MOV lit, constants.z;\n";

constexpr const char* TEXCOORD_UNIT0 = "MOV result.texcoord[0], texcoord;\n";

constexpr const char* SHADOW_COORDS = R"(PARAM shadow_matrix[4] = { state.matrix.texture[0] };
TEMP shadow;
MOV result.texcoord[1], texcoord;
DP4 shadow.x, state.texgen[0].eye.s, eye;
DP4 shadow.y, state.texgen[0].eye.t, eye;
DP4 shadow.z, state.texgen[0].eye.r, eye;
DP4 shadow.w, state.texgen[0].eye.q, eye;
DP4 result.texcoord[0].x, shadow_matrix[0], shadow;
DP4 result.texcoord[0].y, shadow_matrix[1], shadow;
DP4 result.texcoord[0].z, shadow_matrix[2], shadow;
DP4 result.texcoord[0].w, shadow_matrix[3], shadow;
)";

constexpr const char* END = "END\n";

}  // namespace

void write_actor_programs(const std::string& data_dir) {
  const std::string skin = std::string(HEAD) + skin_position();
  write_text(data_dir, "shaders/anim.vert", skin + light_vertex() + OVERRIDE + TEXCOORD_UNIT0 + END);
  write_text(data_dir, "shaders/anim_depth.vert", skin + UNLIT + "MOV result.color, lit;\n" + TEXCOORD_UNIT0 + END);
  write_text(data_dir, "shaders/anim_shadow.vert", skin + light_vertex() + OVERRIDE + SHADOW_COORDS + END);
  write_text(data_dir, "shaders/anim_ghost.vert", skin + UNLIT + OVERRIDE + TEXCOORD_UNIT0 + END);
  write_text(data_dir, "shaders/anim_ghost_shadow.vert", skin + UNLIT + OVERRIDE + SHADOW_COORDS + END);
}

}  // namespace demo

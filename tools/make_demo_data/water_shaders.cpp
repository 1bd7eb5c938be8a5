// The four water shader sources under "shaders/". The client puts a version line and one
// #define per choice (USE_NOISE, USE_REFLECTION, USE_CUBIC_FILTER, USE_FOG, USE_SHADOW) before
// each file. The older two are fragment shaders over fixed-function vertices: texture unit 0
// carries the tile texture's coordinates, unit 1 the projective reflection coordinates, unit
// 2 the shadow's and unit 3 the noise's. The newer pair does its own transforms from the
// uniforms the water drawing sets.
#include "demo_data.h"

namespace demo {

namespace {

// Shared by every source: fast third-order filtering of the reflection from two linear
// samples per axis, with the offsets and weight from the lookup texture.
constexpr const char* CUBIC_FILTER = R"(
#ifdef USE_CUBIC_FILTER
uniform sampler1D hg_texture;
uniform vec2 texel_size_x;
uniform vec2 texel_size_y;
uniform vec2 size;

vec4 reflection_at(vec2 coord)
{
	vec2 coord_hg = coord * size - 0.5;
	vec3 hg_x = LOOKUP_1D(hg_texture, coord_hg.x).xyz;
	vec3 hg_y = LOOKUP_1D(hg_texture, coord_hg.y).xyz;
	vec2 left = coord - hg_x.x * texel_size_x;
	vec2 right = coord + hg_x.y * texel_size_x;
	vec4 left_low = LOOKUP_2D(reflection_texture, left - hg_y.x * texel_size_y);
	vec4 left_high = LOOKUP_2D(reflection_texture, left + hg_y.y * texel_size_y);
	vec4 right_low = LOOKUP_2D(reflection_texture, right - hg_y.x * texel_size_y);
	vec4 right_high = LOOKUP_2D(reflection_texture, right + hg_y.y * texel_size_y);
	return mix(mix(left_low, left_high, hg_y.z), mix(right_low, right_high, hg_y.z), hg_x.z);
}
#else
vec4 reflection_at(vec2 coord)
{
	return LOOKUP_2D(reflection_texture, coord);
}
#endif
)";

// Shared start of both older fragment shaders. The LOOKUP macros must come before the cubic
// filter, which is written against them so that one text serves old and new GLSL. In ripple() the
// noise is centred on 0.5, so a sample of 0.75 with a noise_scale.z of 0.04 shifts by 0.01, and
// 0.5 by nothing. finish() applies the shadow before the fog, so that distant water fades to the
// plain fog colour and not to a darkened one.
constexpr const char* OLD_HEAD = R"(
#define LOOKUP_1D texture1D
#define LOOKUP_2D texture2D
uniform sampler2D tile_texture;
#ifdef USE_SHADOW
uniform sampler2DShadow shadow_texture;
#endif
#ifdef USE_NOISE
uniform sampler3D noise_texture;
uniform vec4 noise_scale;
uniform float time;
#endif

// The ripple: a small shift of texture coordinates from the moving noise.
vec2 ripple()
{
#ifdef USE_NOISE
	vec4 n = texture3D(noise_texture, vec3(gl_TexCoord[3].st * noise_scale.xy, time));
	return (n.ra - 0.5) * noise_scale.zw;
#else
	return vec2(0.0);
#endif
}

vec3 finish(vec3 colour)
{
#ifdef USE_SHADOW
	colour *= mix(0.6, 1.0, shadow2DProj(shadow_texture, gl_TexCoord[2]).r);
#endif
#ifdef USE_FOG
	float fog = clamp(exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0)), 0.0, 1.0);
	colour = mix(gl_Fog.color.rgb, colour, fog);
#endif
	return colour;
}
)";

// Relies on ripple() and finish() from OLD_HEAD, so it has to be joined after it. The output alpha
// is fixed at 1, whatever the tile texture or gl_Color holds.
constexpr const char* WATER_FS_MAIN = R"(
void main()
{
	vec4 water = texture2D(tile_texture, gl_TexCoord[0].st + ripple()) * gl_Color;
	gl_FragColor = vec4(finish(water.rgb), 1.0);
}
)";

// Kept apart from the main part because reflection_at() reads reflection_texture, and GLSL needs
// the declaration before the use: this piece goes in front of the filter.
constexpr const char* REFLECTIVE_FS_HEAD = R"(
uniform sampler2D reflection_texture;
uniform float blend;
)";

// One shift moves both lookups, so tile and reflection ripple together, the reflection by a
// quarter as much: 0.04 on the tile is 0.01 on the mirror image. Dividing by w by hand does the
// projective step, since reflection_at() takes plain coordinates. Mixing comes before finish(), so
// shadow and fog cover the reflection too.
constexpr const char* REFLECTIVE_FS_MAIN = R"(
void main()
{
	vec2 shift = ripple();
	vec4 water = texture2D(tile_texture, gl_TexCoord[0].st + shift) * gl_Color;
	vec4 mirrored = reflection_at(gl_TexCoord[1].xy / gl_TexCoord[1].w + shift * 0.25);
	gl_FragColor = vec4(finish(mix(water.rgb, mirrored.rgb, blend)), 1.0);
}
)";

// The #extension line must stay ahead of every declaration. Without the extension, the position
// attribute has no fixed location in the source. The surface is flat, at the height
// water_depth_offset; a factor of 0.06 repeats the tile about every 16.7 units, and water_movement
// slides it. The shadow matrix is applied to eye-space coordinates, so it must be built for those
// and not for world space.
constexpr const char* NEW_VERT = R"(
#ifdef GL_ARB_explicit_attrib_location
#extension GL_ARB_explicit_attrib_location : enable
layout(location = 0)
#endif
in vec2 position;

uniform mat4 projection;
uniform mat4 model_view;
uniform float water_depth_offset;
uniform vec2 water_movement;
#ifdef USE_SHADOW
uniform mat4 shadow_texgen_mat;
out vec4 shadow_coord;
#endif

out vec2 tile_coord;
out vec2 noise_coord;
out vec3 world_position;
out float eye_distance;

void main()
{
	vec4 world = vec4(position, water_depth_offset, 1.0);
	vec4 eye = model_view * world;
	gl_Position = projection * eye;
	tile_coord = position * 0.06 + water_movement;
	noise_coord = position / 3.0;
	world_position = world.xyz;
	eye_distance = length(eye.xyz);
#ifdef USE_SHADOW
	shadow_coord = shadow_texgen_mat * eye;
#endif
}
)";

// Both LOOKUP macros become the overloaded texture(), which picks the sampler type itself. The
// inputs must match the vertex shader's outputs in name and type, shadow_coord under the same
// define. The reflection uniforms exist only with USE_REFLECTION, so code that reads them needs
// the same guard.
constexpr const char* NEW_FRAG_HEAD = R"(
#define LOOKUP_1D texture
#define LOOKUP_2D texture
struct directional_light_source
{
	vec3 direction;
	vec3 ambient;
	vec3 diffuse;
};
struct positional_light_source
{
	vec3 position;
	vec3 ambient;
	vec3 diffuse;
	float constant_attenuation;
	float linear_attenuation;
	float quadratic_attenuation;
};
// Four map lights and three effect lights at most.
const int MAX_POSITIONAL_LIGHTS = 7;

uniform sampler2D tile_texture;
uniform directional_light_source directional_light;
uniform positional_light_source positional_lights[MAX_POSITIONAL_LIGHTS];
uniform int nr_positional_lights;
#ifdef USE_NOISE
uniform sampler3D noise_texture;
uniform vec4 noise_scale;
uniform float time;
#endif
#ifdef USE_SHADOW
uniform sampler2DShadow shadow_texture;
uniform vec3 camera_pos;
in vec4 shadow_coord;
#endif
#ifdef USE_FOG
uniform float fog_density;
uniform vec4 fog_color;
#endif
#ifdef USE_REFLECTION
uniform sampler2D reflection_texture;
uniform vec4 viewport;
uniform float blend;
#endif

in vec2 tile_coord;
in vec2 noise_coord;
in vec3 world_position;
in float eye_distance;
out vec4 frag_colour;
)";

// The normal is straight up because the water is flat. The directional light's vector points away
// from the light, hence the minus: (0, 0, -1) gives full diffuse light. A positional light's
// ambient part is not attenuated, and the sum is capped at 1 per channel. The reflection is found
// by screen position: pixel 400 in a viewport 800 wide from 0 samples at 0.5. Fog comes last, over
// light, reflection and shadow.
constexpr const char* NEW_FRAG_MAIN = R"(
vec3 light_colour()
{
	const vec3 normal = vec3(0.0, 0.0, 1.0);
	vec3 light = directional_light.ambient +
		directional_light.diffuse * max(dot(normal, -directional_light.direction), 0.0);
	for (int i = 0; i < nr_positional_lights && i < MAX_POSITIONAL_LIGHTS; i++)
	{
		vec3 to_light = positional_lights[i].position - world_position;
		float d = length(to_light);
		float attenuation = 1.0 / (positional_lights[i].constant_attenuation +
			positional_lights[i].linear_attenuation * d + positional_lights[i].quadratic_attenuation * d * d);
		light += positional_lights[i].ambient +
			positional_lights[i].diffuse * attenuation * max(dot(normal, normalize(to_light)), 0.0);
	}
	return min(light, vec3(1.0));
}

void main()
{
	vec2 shift = vec2(0.0);
#ifdef USE_NOISE
	vec4 n = texture(noise_texture, vec3(noise_coord * noise_scale.xy, time));
	shift = (n.ra - 0.5) * noise_scale.zw;
#endif
	vec3 colour = texture(tile_texture, tile_coord + shift).rgb * light_colour();
#ifdef USE_REFLECTION
	vec2 screen = (gl_FragCoord.xy - viewport.xy) / viewport.zw;
	colour = mix(colour, reflection_at(screen + shift * 0.25).rgb, blend);
#endif
#ifdef USE_SHADOW
	float lit = texture(shadow_texture, shadow_coord.xyz / shadow_coord.w);
	colour *= mix(0.6, 1.0, lit);
#endif
#ifdef USE_FOG
	float fog = clamp(exp(-pow(fog_density * eye_distance, 2.0)), 0.0, 1.0);
	colour = mix(fog_color.rgb, colour, fog);
#endif
	frag_colour = vec4(colour, 1.0);
}
)";

}  // namespace

void write_water_shaders(const std::string& data_dir) {
  // A std::string, because two const char pointers cannot be joined with +.
  const std::string old_head = OLD_HEAD;
  write_text(data_dir, "shaders/water_fs.glsl", old_head + WATER_FS_MAIN);
  // Order matters: the macros, then the sampler, then the filter that uses both, then the main
  // part that calls it.
  write_text(data_dir, "shaders/reflectiv_water_fs.glsl",
             old_head + REFLECTIVE_FS_HEAD + CUBIC_FILTER + REFLECTIVE_FS_MAIN);
  write_text(data_dir, "shaders/new_water.vert", NEW_VERT);
  // The filter is wrapped here since this head declares reflection_texture only under
  // USE_REFLECTION; unguarded, the shader would not compile without it. The raw strings begin and
  // end with a newline, which keeps the added directives on lines of their own.
  const std::string new_frag = std::string(NEW_FRAG_HEAD) +
                               "#ifdef USE_REFLECTION\n" + CUBIC_FILTER + "#endif\n" + NEW_FRAG_MAIN;
  write_text(data_dir, "shaders/new_water.frag", new_frag);
}

}  // namespace demo

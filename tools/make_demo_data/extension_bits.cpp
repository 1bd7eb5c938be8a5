// "extentions.xml" (spelled so, as the client asks for it): which OpenGL extension sets which
// bit of the client's graphics report. The numbering is the demo world's own; the demo world
// prints the bits it receives, so the list here is what its log names.
#include "demo_data.h"

namespace demo {

namespace {

// Bit numbers 0 to 95; the demo world's log reads them in this order.
const char* const EXTENSIONS[] = {
    "GL_ARB_multitexture",
    "GL_ARB_texture_compression",
    "GL_EXT_texture_compression_s3tc",
    "GL_ARB_point_parameters",
    "GL_ARB_point_sprite",
    "GL_ARB_vertex_buffer_object",
    "GL_EXT_draw_range_elements",
    "GL_EXT_compiled_vertex_array",
    "GL_ARB_fragment_program",
    "GL_ARB_vertex_program",
    "GL_ARB_fragment_shader",
    "GL_ARB_vertex_shader",
    "GL_ARB_shader_objects",
    "GL_ARB_shading_language_100",
    "GL_EXT_framebuffer_object",
    "GL_ARB_texture_non_power_of_two",
    "GL_EXT_texture_filter_anisotropic",
    "GL_SGIS_generate_mipmap",
    "GL_ARB_texture_env_combine",
    "GL_ARB_texture_env_crossbar",
    "GL_ARB_texture_env_dot3",
    "GL_ARB_shadow",
    "GL_ARB_depth_texture",
    "GL_EXT_stencil_two_side",
    "GL_ARB_occlusion_query",
    "GL_ARB_texture_rectangle",
    "GL_ARB_draw_buffers",
    "GL_ARB_texture_float",
    "GL_EXT_packed_depth_stencil",
    "GL_ARB_framebuffer_object",
    "GL_ARB_vertex_array_object",
    "GL_ARB_instanced_arrays",
};

}  // namespace

void write_extension_bits(const std::string& data_dir) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<extentions>\n";
  int bit = 0;
  for (const char* name : EXTENSIONS)
    xml += "  <extention><name>" + std::string(name) + "</name><value>" + std::to_string(bit++) +
           "</value></extention>\n";
  write_text(data_dir, "extentions.xml", xml + "</extentions>\n");
}

}  // namespace demo

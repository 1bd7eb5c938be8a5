// Shader programs and the noise texture.
#pragma once

// Builds the shader programs and their lookup textures once the GL extension flags exist.
void setup_shader_programs();
void free_shaders();

// Shader programs and the noise texture.
#pragma once

void free_shaders();

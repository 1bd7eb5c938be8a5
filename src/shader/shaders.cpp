/*
 * Gives setup and release empty bodies, so neither touches GL.
 */
#include "shader/shaders.h"

void setup_shader_programs() {}
void free_shaders() {}

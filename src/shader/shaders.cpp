#include "shader/shaders.h"

void free_shaders() {}

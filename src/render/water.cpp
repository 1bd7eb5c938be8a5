#include "render/water.h"

float water_texture_offsets[2] = {};

#include "render/sky.h"

void setup_sky_resources() {}
void free_skybox() {}

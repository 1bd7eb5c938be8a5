// The sky.
#pragma once

void setup_sky_resources();
void free_skybox();

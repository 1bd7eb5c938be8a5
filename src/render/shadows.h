// Shadows of the directional light.
#pragma once

// The light moved: its matrices are made again and the shadow view is culled again.
void update_sun_projection();

// Water.
#pragma once

extern float water_texture_offsets[2];  // advanced by the fast timer

// The plain-function face of the effect engine.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_eye_candy;
extern int enable_blood;
extern int use_harvesting_eye_candy;
extern int use_lamp_halo;
extern int use_fancy_smoke;
extern float max_ec_framerate;
extern float min_ec_framerate;
extern int light_columns_threshold;

void ec_setup_engine();
void ec_destroy_all_effects();

#include "eye_candy/eye_candy_wrapper.h"

int use_eye_candy = 1;
int enable_blood = 0;
int use_harvesting_eye_candy = 0;
int use_lamp_halo = 0;
int use_fancy_smoke = 0;
float max_ec_framerate = 45.0f;
float min_ec_framerate = 15.0f;
int light_columns_threshold = 5;

void ec_setup_engine() {}
void ec_destroy_all_effects() {}

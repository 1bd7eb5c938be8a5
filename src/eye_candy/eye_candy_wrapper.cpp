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

// Map codes are unpacked by the effect kinds, which do not exist yet: no effect starts.
ec_effect_handle* ec_add_map_code_effect(const char* code, int level_of_detail, float x, float y, float z) {
  (void)code;
  (void)level_of_detail;
  (void)x;
  (void)y;
  (void)z;
  return nullptr;
}

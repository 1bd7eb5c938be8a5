#include "eye_candy/eye_candy_wrapper.h"

void ec_setup_engine() {}
void ec_destroy_all_effects() {}

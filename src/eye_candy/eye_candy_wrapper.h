// The plain-function face of the effect engine.
#pragma once

void ec_setup_engine();
void ec_destroy_all_effects();

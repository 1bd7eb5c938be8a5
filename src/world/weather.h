// Weather.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int show_weather;

void setup_weather_system();
void update_weather();
void update_weather_sounds();

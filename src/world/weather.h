// Weather.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int show_weather;

// The weather kind of a map-list word, any case: "rain" 1, "snow" 2, "hail" 3, "sand" 4,
// "dust" 5, "lava" 6; 0 for no word or any other.
int weather_type_from_name(const char* word);

void setup_weather_system();
void update_weather();
void update_weather_sounds();

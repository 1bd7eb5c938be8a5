#include "world/weather.h"

int show_weather = 1;

void setup_weather_system() {}
void update_weather() {}
void update_weather_sounds() {}

#include "world/weather.h"

void setup_weather_system() {}
void update_weather() {}
void update_weather_sounds() {}

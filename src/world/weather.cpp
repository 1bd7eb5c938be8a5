#include "world/weather.h"

int show_weather = 1;

void setup_weather_system() {}
void update_weather() {}
void update_weather_sounds() {}

// The weather areas come with the weather issue.
void set_weather_area_target(int, int, int, float, float, float, float) {}
int current_map_weather_kind() { return 1; }
void start_lightning(int, float, float) {}
float precipitation_strength() { return 0.0f; }

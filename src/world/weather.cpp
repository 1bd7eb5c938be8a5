#include "world/weather.h"

#include <strings.h>

int show_weather = 1;

int weather_type_from_name(const char* word) {
  static const char* const words[] = {"rain", "snow", "hail", "sand", "dust", "lava"};
  if (!word) return 0;
  for (int i = 0; i < 6; ++i)
    if (strcasecmp(word, words[i]) == 0) return i + 1;
  return 0;
}

void setup_weather_system() {}
void update_weather() {}
void update_weather_sounds() {}

// The weather areas come with the weather code.
void set_weather_area_target(int, int, int, float, float, float, float) {}
int current_map_weather_kind() { return 1; }
void clear_weather() {}
void start_lightning(int, float, float) {}
float precipitation_strength() { return 0.0f; }

int lightning_active() { return 0; }
void apply_lightning_light() {}
void draw_lightning_bolt() {}
void draw_precipitation() {}

// Until the weather areas exist the sky is clear and no flash lights it.
float weather_colour[4] = {};
float current_weather_fog_density() { return 0.0f; }
float lightning_glow_at(float, float) { return 0.0f; }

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

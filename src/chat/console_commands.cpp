#include "chat/console_commands.h"

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "net/dispatcher.h"

namespace {

// The warnings' colour index.
constexpr int TIME_WARNING_COLOUR = 5;

void warn(const char* format, int minutes) {
  char line[128];
  snprintf_capped(line, sizeof(line), format, minutes);
  add_coloured_text_line(TIME_WARNING_COLOUR, 3, line, -1);
}

}  // namespace

void announce_game_minute() {
  const int m = game_minute;
  if (m % 60 == 0) write_hourly_log_stamp();
  if (time_warning_hour >= 0 && (time_warning_hour + m) % 60 == 0) warn(time_warn_hour_str, time_warning_hour);
  // A game day has 360 minutes: sunrise falls at minute 30 and sunset at minute 210. A
  // warning that reaches past midnight warns of the next day's sunrise.
  if (time_warning_sun >= 0 && (time_warning_sun + m) % 180 == 30)
    warn((time_warning_sun + m) % 360 == 30 ? time_warn_sunrise_str : time_warn_sunset_str, time_warning_sun);
  if (time_warning_day >= 0 && (time_warning_day + m) % 360 == 0) warn(time_warn_day_str, time_warning_day);
}

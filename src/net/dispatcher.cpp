#include "net/dispatcher.h"

int time_warning_hour = -1;
int time_warning_sun = -1;
int time_warning_day = -1;

uint16_t game_minute = 0;

void dispatch_server_message(const uint8_t* frame, uint32_t length) {
  (void)frame;
  (void)length;
}

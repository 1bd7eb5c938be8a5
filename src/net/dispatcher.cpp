#include "net/dispatcher.h"

uint16_t game_minute = 0;

void dispatch_server_message(const uint8_t* frame, uint32_t length) {
  (void)frame;
  (void)length;
}

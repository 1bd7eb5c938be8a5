#include "chat/server_popup.h"

int serverpopup = 1;

void init_popup_colours() {}

// The popup windows come with the server-popup code.
void popup_create_from_network(const uint8_t*, int) {}

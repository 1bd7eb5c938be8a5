#include "chat/server_popup.h"

int serverpopup = 1;

void init_popup_colours() {}

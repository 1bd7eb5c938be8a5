#include "chat/server_popup.h"

void init_popup_colours() {}

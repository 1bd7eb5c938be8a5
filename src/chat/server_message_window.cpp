#include "chat/server_message_window.h"

// The window comes with the server-message window's code; until then channel 255 texts are
// only shown while `serverpopup` is off.
void post_server_message(const char*) {}

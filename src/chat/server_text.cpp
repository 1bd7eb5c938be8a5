#include "chat/server_text.h"

// The server lines that act on the client, the ignore lists and the word filters come with
// the server-text issue; until then every line is shown as it came.
int process_server_text(char*, int length, int, int) { return length > 0 ? length : 0; }

void reset_glow_probe() {}

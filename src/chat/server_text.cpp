#include "chat/server_text.h"

// The server lines that act on the client, the ignore lists and the word filters come with
// the server-text issue; until then every line is shown as it came.
int process_server_text(char*, int length, int, int) { return length > 0 ? length : 0; }

void reset_glow_probe() {}

// Per connection.
static int special_day = 0;

int special_day_active() { return special_day; }
void set_special_day() { special_day = 1; }
void clear_special_day() { special_day = 0; }

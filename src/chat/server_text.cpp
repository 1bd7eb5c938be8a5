#include "chat/server_text.h"

// Per connection.
static int special_day = 0;

int special_day_active() { return special_day; }
void set_special_day() { special_day = 1; }
void clear_special_day() { special_day = 0; }

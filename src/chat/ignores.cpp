#include "chat/ignores.h"

char last_pm_partner[LAST_PM_PARTNER_SIZE] = "";

// The ignore table and its files come with the ignore-list issue; until then nobody is
// ignored and every line passes.
int ignore_is_listed(const char*) { return 0; }
int ignore_screen_line(const char*, int, int) { return 0; }

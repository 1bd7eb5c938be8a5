#include "chat/aliases.h"

void load_alias_ini() {}

// The alias table comes with the alias issue; until then no number is an alias.
int expand_alias_line(const char*, int) { return -1; }

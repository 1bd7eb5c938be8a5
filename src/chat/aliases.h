// Text aliases from "alias.ini".
#pragma once

void load_alias_ini();

// A command line that begins with an alias number ("5 some words"): 0 when it was an alias
// call (expanded, or refused with a message), -1 when it does not begin with a valid number.
int expand_alias_line(const char* text, int length);

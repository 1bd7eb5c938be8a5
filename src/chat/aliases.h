// Text aliases: numbered texts (0 to 99) that the player binds with "alias" and calls by typing
// the command character, the number and optional parameters ("$0" is the first). The expanded
// line is processed as if typed, so it may hold chat, a private message or another command;
// an alias that leads back to itself is refused. Stored in "alias.ini" in the per-server
// configuration folder, one "<index> <text>" line per bound alias, the text escaped ("\\" for a
// backslash, "\ooo" in octal for a byte below 32 or above 127). Main thread only.
#pragma once

constexpr int MAX_ALIASES = 100;
// The longest text the "alias" command binds.
constexpr int ALIAS_TEXT_MAX = 128;

// At start-up: forgets every alias and reads "alias.ini"; a bad line ends the reading there.
void load_alias_ini();

// What to do with an index and the text after it.
using alias_action = int (*)(int index, const char* rest, int rest_length);
// Splits a line into an index (up to two digits; none gives 0) and the rest after the blanks
// that follow, and returns action's result; -1 when the line does not begin with a valid index.
int parse_alias_command(const char* text, int length, alias_action action);
// 0 bound (and "alias.ini" rewritten), -1 the text is too long (a console line says so).
int bind_alias(int index, const char* text, int length);
// Always 0; "alias.ini" keeps the alias until the next binding rewrites it.
int unbind_alias(int index);
// Decodes a text read from "alias.ini" into the alias: 0, or -1 for a bad escape (logged).
int store_alias_from_file(int index, const char* text, int length);
// A command line that begins with an alias number ("5 some words"): 0 when it was an alias
// call (expanded, or refused with a console line), -1 when it does not begin with a valid
// number (the caller goes on with the command table).
int expand_alias_line(const char* text, int length);
// Expands the alias with the parameters and processes the result as a typed line; always 0.
int expand_alias(int index, const char* parameters, int length);
// The alias's text and its length, or -1 when it is unbound.
int alias_text(int index, const char** text);

// Console handlers: "alias", "unalias" and "aliases".
int console_alias(char* text, int length);
int console_unalias(char* text, int length);
int console_list_aliases(char* text, int length);

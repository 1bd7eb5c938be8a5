#include "chat/aliases.h"

void load_alias_ini() {}

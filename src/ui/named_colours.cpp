#include "ui/named_colours.h"

void load_named_colours() {}

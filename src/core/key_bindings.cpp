#include "core/key_bindings.h"

void load_key_bindings() {}

// The configurable key bindings.
#pragma once

void load_key_bindings();

#include "gfx/extensions.h"

void init_gl_extension_support() {}
void rerun_gl_option_handlers() {}

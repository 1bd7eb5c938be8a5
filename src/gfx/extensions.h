// GL extension loading.
#pragma once

void init_gl_extension_support();
void rerun_gl_option_handlers();

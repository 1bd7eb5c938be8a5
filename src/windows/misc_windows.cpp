#include "windows/misc_windows.h"

void load_npc_portraits() {}
void cleanup_floating_messages() {}
void free_astro_buffer() {}
void reset_floating_texts() {}

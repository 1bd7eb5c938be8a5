#include "gfx/textures.h"

int last_bound_texture = -2;
texture_handle console_texture = TEXTURE_NONE;
texture_handle legend_texture = TEXTURE_NONE;
texture_handle ground_detail_texture = TEXTURE_NONE;

void init_texture_system() {}
void free_texture_cache() {}
texture_handle register_texture(const char* name, int type) {
  (void)name;
  (void)type;
  return TEXTURE_NONE;
}
void unload_actor_texture_cache() {}

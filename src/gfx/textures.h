// The texture cache: textures registered by name and loaded on first bind.
#pragma once

using texture_handle = unsigned int;
// The cache's failure value: no texture.
constexpr texture_handle TEXTURE_NONE = 0xFFFFFFFFu;

// The GL name last bound to GL_TEXTURE_2D through the cache; -2 at start so that the first
// bind is never skipped, -1 after someone bound behind the cache's back.
extern int last_bound_texture;

extern texture_handle console_texture;
extern texture_handle legend_texture;
extern texture_handle ground_detail_texture;

void init_texture_system();
void free_texture_cache();
texture_handle register_texture(const char* name, int type);
void unload_actor_texture_cache();

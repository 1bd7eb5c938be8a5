#include "actors/actors.h"

#include <SDL.h>

overhead_view_flag_set overhead_view_flags = {1, 0, 0, 1, 0, 0, 0};

int use_alpha_banner = 0;
int cm_banner_disabled = 0;
int buff_icon_size = 32;
int your_dynamic_banner_colour = 1;
int player_dynamic_banner_colour = 1;
int creature_dynamic_banner_colour = 1;
int use_view_mode_instance = 0;
float instance_mode_banner_height = 5.0f;
float instance_mode_damage_height = 5.0f;
int im_creature_view_names = 0;
int im_creature_view_hp = 0;
int im_creature_view_hp_bar = 0;
int im_creature_banner_bg = 0;
int im_other_player_view_names = 0;
int im_other_player_view_hp = 0;
int im_other_player_view_hp_bar = 0;
int im_other_player_banner_bg = 0;
int im_other_player_show_banner_on_damage = 0;
int showcustomclothing = 1;
int small_actor_texture_cache = 0;
int use_animation_program = 1;

int your_actor_id = -1;
int you_sit = 0;

// The registry lock exists for the whole run.
static SDL_mutex* registry_lock = SDL_CreateMutex();

actor_registry_token acquire_actor_registry() {
  SDL_LockMutex(registry_lock);
  return registry_lock;
}
void release_actor_registry(actor_registry_token token) {
  if (token) SDL_UnlockMutex(static_cast<SDL_mutex*>(token));
}
void step_all_actor_commands(actor_registry_token token) { (void)token; }
void update_actors_after_commands() {
  actor_registry_token token = acquire_actor_registry();
  release_actor_registry(token);
}
void advance_all_actor_animations() {}
void destroy_all_actors() {}
void free_near_actor_list() {}
void request_actor_resync(int flags) { (void)flags; }

int view_text_as_overtext = 0;

// No actor records exist yet, so no name matches.
void set_bubble_by_actor_name(const char* name, const char* text) {
  (void)name;
  (void)text;
}

// No actor records exist yet, so you never have an actor.
actor_registry_token acquire_registry_your_actor(actor_record** actor) {
  if (actor) *actor = nullptr;
  return nullptr;
}
bool actor_walk_pending(const actor_record* actor) {
  (void)actor;
  return false;
}
int read_your_tile_position(int* x, int* y) {
  (void)x;
  (void)y;
  return 0;
}


// No actor records exist yet: your actor stays absent, the server's actors and what it says
// of them have nobody to reach.
void refresh_your_actor() {}
void add_actor_from_server(const uint8_t*, int) {}
void add_enhanced_actor_from_server(const uint8_t*, int) {}
void queue_command_for_actor_id(int, uint8_t) {}
void remove_actor_by_id(int) {}
void actor_damaged(int, int) {}
void actor_healed(int, int) {}
void set_actor_health_value(int, int) {}
void actor_wear_item(int, int, int) {}
void take_off_actor_item_by_id(int, int) {}
void set_bubble_by_actor_id(int, const char*) {}
void set_actor_buffs(int, uint32_t) {}
void queue_actor_emote(int, int) {}

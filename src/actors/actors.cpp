#include "actors/actors.h"

#include <SDL.h>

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

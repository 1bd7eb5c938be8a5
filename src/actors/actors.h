// The actor registry and its recursive lock, taken by every access to actors.
#pragma once

using actor_registry_token = void*;

actor_registry_token acquire_actor_registry();
void release_actor_registry(actor_registry_token token);
void step_all_actor_commands(actor_registry_token token);
void update_actors_after_commands();
void advance_all_actor_animations();
void destroy_all_actors();
void free_near_actor_list();
void request_actor_resync(int flags);

// The actor registry: owns every actor record the client knows (players, creatures, NPCs and
// the mounts that players ride) under the server's actor id, remembers your own actor and
// the one under the mouse, and links a rider with its mount. One recursive lock guards all of
// it; the main thread, the fast timer's thread, the sound thread and the connection's send
// path take it. A record pointer is valid only while the lock that gave it is held: copy what
// you need before you release it. Code that also takes the sound-list lock takes this one
// first.
#pragma once

#include <cstdint>

struct actor_record;

// Holding a token means holding the registry lock once; release_actor_registry frees it.
// Functions that take a token as first argument need the lock held and never take it.
struct registry_lock_token;
using actor_registry_token = registry_lock_token*;

// Server ids are signed 16-bit; a mount the client makes for a rider has the rider's id plus
// this, so ids above 65535 are mounts.
constexpr int32_t MOUNT_ID_OFFSET = 65536;

// The record under the mouse, or null. The colour-pick pass writes it with the lock held
// (the record of a picked actor, null for anything else); the registry clears it when that
// record goes.
extern actor_record* hovered_actor;

// ---- functions that take and release the lock themselves ----

actor_registry_token acquire_actor_registry();
// Null does nothing.
void release_actor_registry(actor_registry_token token);
// A token with your actor in *actor; without one the lock is let go again, *actor is null and
// the result is null.
actor_registry_token acquire_registry_your_actor(actor_record** actor);
// A token with the record of that id in *actor, or null (lock let go, *actor null).
actor_registry_token acquire_registry_actor_by_id(int id, actor_record** actor);
// As by id, with the linked rider or mount in *attached (null when it has none or it is not
// in the registry).
actor_registry_token acquire_registry_actor_and_attachment(int id, actor_record** actor, actor_record** attached);
// registry_actor_by_name under a token of its own; null when nothing matches.
actor_registry_token acquire_registry_actor_by_name(const char* name, actor_record** actor);

// Hands a complete record (and its mount or rider, or null) to the registry, which owns both
// from then on. A record whose id is present replaces the old one (logged), the old one's
// partner going with it.
void add_actor_to_registry(actor_record* actor, actor_record* attached);
// Removes and destroys the record with its rider or mount; an unknown id does nothing.
void remove_actor_by_id(int id);
// Destroys every record; your actor and the hovered actor become null.
void destroy_all_actors();
// Your actor pointer = the record of your_actor_id or null; after YOU_ARE.
void refresh_your_actor();

int your_actor_exists();
// 1 when your actor exists and is in combat stance.
int your_actor_is_fighting();
// 1 with your actor's cell in *x, *y; 0 without an actor (nothing written).
int read_your_tile_position(int* x, int* y);
// 1 when an actor is under the mouse and it is not dead.
int hovered_actor_is_alive();
// 1 when some record stands exactly on that cell.
int actor_on_cell(int tile_x, int tile_y);
// The id of the nearest living, selectable actor (no mounts, no kinds 1 to 3) strictly
// within max_distance world units of the cell, its cell written into *tile_x, *tile_y;
// -1 (cell left as it was) when none is, or when the cell is more than six world units from
// your actor.
int find_closest_actor_near_tile(int16_t* tile_x, int16_t* tile_y, float max_distance);

// ---- functions that need the lock held ----

actor_record* registry_your_actor(actor_registry_token token);
actor_record* registry_actor_by_id(actor_registry_token token, int id);
// The record (null when absent); *attached receives its linked rider or mount, or null.
actor_record* registry_actor_and_attachment(actor_registry_token token, int id, actor_record** attached);
// The first record whose name is the text in any case, alone or followed by a blank (and so
// a guild tag); a longer name that only begins with the text does not match, nor does any
// name for a text over 255 characters.
actor_record* registry_actor_by_name(actor_registry_token token, const char* name);
// Links an attached record (it owns it from then on) with the record of that id: 1. Refused
// with 0 and a log line when the id is absent or already has an attachment; the caller then
// still owns the attached record.
int registry_attach_actor(actor_registry_token token, int id, actor_record* attached);

// The visitors run with the lock held and may call any registry function again on the same
// thread, but must not add or remove records while the registry is being walked.
using actor_visitor = void (*)(actor_record* actor, void* data, actor_registry_token token);
using actor_pair_visitor = void (*)(actor_record* actor, actor_record* attached, void* data,
                                    actor_registry_token token);
// Every record once, mounts included.
void registry_for_each_actor(actor_registry_token token, actor_visitor visit, void* data);
// Every record once with its linked partner (or null): a rider and its mount are each visited
// with the other.
void registry_for_each_actor_pair(actor_registry_token token, actor_pair_visitor visit, void* data);

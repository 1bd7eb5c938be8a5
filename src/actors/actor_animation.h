// Which animation an actor shows and its per-frame step: the pose animations (sitting,
// walking, running, standing) with a carrier's held variants and pose emotes, the idle an
// actor falls back to when no command runs (combat, aim and sitting idles, the idle groups),
// and the frame step that moves, turns and animates every actor by the time elapsed, faster
// while commands pile up.
// Main thread; every function that takes an actor_record needs the actor registry lock held.
#pragma once

#include <cstdint>

#include "actors/actor_defs.h"
#include "actors/actors_list.h"

struct actor_record;

// Pose numbers.
enum actor_pose : int { POSE_SITTING = 0, POSE_WALKING = 1, POSE_RUNNING = 2, POSE_STANDING = 3 };

// Once per drawn frame, before the scene: the time since its previous run is handed to
// animate_actor for every actor pair, under the registry lock.
void advance_all_actor_animations();
// The frame step of one actor (attached: its rider or mount, or null) by elapsed ms.
void animate_actor(actor_record* actor, actor_record* attached, int elapsed_ms, actor_registry_token token);

// The animation that fits the actor when no command runs: nothing for the dead; combat idle,
// aim idle, sitting idle, else the standing idle or the idle groups. A running idle is left
// alone.
void start_actor_idle(actor_record* actor, actor_record* attached);

// The animation slot to play for a pose; held picks the carrier's held walk, run or idle.
// anim_index -1 when there is none (a pose emote without that frame, a held pose without a
// usable attachment entry). Standing picks "CAL_idle2" one time in four when the type has
// it.
anim_slot frame_for_pose(int actor_type, const actor_record* actor, const actor_record* attached, int pose, int held);
// The attachment entry of a pair when the actor is carried by its partner, else null.
const attachment_def* carrier_entry(const actor_record* actor, const actor_record* attached);
// The partner (attached) is the actor's mount: its id is above 65535.
bool partner_is_mount(const actor_record* attached);

// The definition of the actor's type, or null for a type outside the table.
const actor_definition* definition_of_actor(const actor_record* actor);
// The weapon entry of the actor's current weapon, or null.
const weapon_part_entry* current_weapon_of(const actor_record* actor);
// The actor's weapon makes its mount turn in combat.
bool weapon_turns_horse(const actor_record* actor);

// Seeds the random source of the idle choices (tests make them repeatable with it).
void seed_actor_animation_random(uint32_t seed);

// The command step: every 60 ms the main loop takes the next queued command of each actor
// that is free and plays it (an action animation, a walk, a turn, combat and aiming), then
// runs the bookkeeping that frees actors whose action has ended, takes finished equipment
// changes into use and keeps the idles going.
// Main thread; the functions that take a token need the actor registry lock held.
#pragma once

#include "actors/actors_list.h"

struct actor_record;

// The command step of one actor pair (a visitor of registry_for_each_actor_pair).
void next_actor_command(actor_record* actor, actor_record* attached, void* data, actor_registry_token token);
// The bookkeeping after the command step (a visitor too).
void after_command_step(actor_record* actor, actor_record* attached, void* data, actor_registry_token token);

// Lets a mount go on after its rider's action: its placeholder at the head of the queue is
// taken out, its command_busy cleared and its idle started.
void release_mount_placeholder(actor_record* mount, actor_record* rider);
// Puts the waiting equipment changes on the actor in their order, then empties the list.
void apply_waiting_item_changes(actor_record* actor);

// The per-actor command queue: the server sends short commands (walk one cell, turn, sit,
// attack, die), each actor keeps them in its record's queued_commands (slot 0 the next to run,
// 0 an empty slot, slot 30 never filled by an add) and the 60 ms command step plays them one
// after another. Adding keeps the cell, heading and combat state the actor will have once all
// of them ran, compacts sit/stand runs near the end, cancels an enter-combat that follows a
// leave-combat, keeps a rider's and its mount's queues in step and, when a queue is full,
// drops the newest emote or else asks the server for every actor again.
// Main thread, with the actor registry lock held; no allocation happens here.
#pragma once

#include <cstdint>

#include "actors/actors.h"

// actor_command codes: one byte on the wire; the mount placeholder exists only in the client.
// Codes 1, 2, 8, 12, 28, 29, 57 and 58 have no animation of their own.
enum actor_command : int {
  CMD_NOTHING = 0,
  CMD_DIE1 = 3,
  CMD_DIE2 = 4,
  CMD_PAIN1 = 5,
  CMD_PICK = 6,
  CMD_DROP = 7,
  CMD_HARVEST = 9,
  CMD_CAST = 10,
  CMD_RANGED_ATTACK = 11,
  CMD_SIT_DOWN = 13,
  CMD_STAND_UP = 14,
  CMD_TURN_LEFT = 15,
  CMD_TURN_RIGHT = 16,
  CMD_PAIN2 = 17,
  CMD_ENTER_COMBAT = 18,
  CMD_LEAVE_COMBAT = 19,
  CMD_WALK_FIRST = 20,  // walk one cell in direction code - 20
  CMD_WALK_LAST = 27,
  CMD_MOVE_FIRST = 30,  // move one cell in direction code - 30, without animation
  CMD_MOVE_LAST = 37,
  CMD_TURN_TO_FIRST = 38,  // turn to heading (code - 38) x 45
  CMD_TURN_TO_LAST = 45,
  CMD_ATTACK_UP_1 = 46,  // up 1-4: 46-49, up 5-10: 68-73
  CMD_ATTACK_DOWN_1 = 50,  // down 1-2: 50-51, down 3-10: 60-67
  CMD_ENTER_AIM_MODE = 52,
  CMD_LEAVE_AIM_MODE = 53,
  CMD_AIM_RELOAD = 54,  // never queued: marks the newest range action
  CMD_FIRE = 55,
  CMD_MISSED_SHOT = 56,  // never queued: the newest range action missed
  CMD_CRITICAL_SHOT = 59,  // never queued: the newest range action hits hard
  CMD_ATTACK_DOWN_3 = 60,
  CMD_ATTACK_UP_5 = 68,
  CMD_ATTACK_UP_10 = 73,
  CMD_EMOTE_FIRST = 100,  // an emote with the code's id
  CMD_EMOTE_LAST = 255,
  CMD_MOUNT_PLACEHOLDER = 256,  // holds a mount still while its rider acts
};

// Slots an add may fill: slot 30 stays empty, so at most 30 commands wait.
constexpr int CMD_QUEUE_USABLE = MAX_CMD_QUEUE - 1;

// Adds one code to a 31-slot queue and returns the slot position: the slot it went to
// (0-29), 30 when the queue is full and nothing was stored, 31 when no slot is even empty.
// From slot 24 on, sit/stand runs are compacted: when slots 0 and 1 both hold a sit or stand
// code slot 0 goes and the code lands one place earlier (that place is the result); a sit or
// stand after a sit or stand replaces it (the result is the slot it would have taken).
int add_command_to_queue(int32_t queue[MAX_CMD_QUEUE], int code);
// Takes slot out of the queue: later slots move up and slot 30 becomes 0. Slots outside
// 0-30 change nothing.
void remove_queued_command(int32_t queue[MAX_CMD_QUEUE], int slot);

// The add step: puts code into the actor's queue and (the same code, or the placeholder for
// combat, aim and fire codes) into its attached rider's or mount's queue, or null. Codes 54,
// 56 and 59 only mark the newest range action. Die and combat codes first purge queued pain
// and attacks; an enter-combat queued behind a leave-combat (turns between) cancels both;
// the target cell, heading and combat state follow every code once. A full queue loses its
// newest emote and the add is tried again; without an emote every actor is to be sent again:
// the request is deferred to run_deferred_actor_resync, so the records stay valid for the
// caller; queueing never adds or removes a record.
void queue_actor_command(actor_record* actor, actor_record* attached, int code);

// Marks that every actor is to be dropped and sent again; show writes the console line.
// Several marks before the next run make one request (shown when any asked to show).
void defer_actor_resync(int show);
// 1 while a resync is marked and not yet run.
int actor_resync_pending();
// Runs a marked resync (request_actor_resync) and clears the mark; nothing when none is
// marked. The main loop calls it each pass after the server messages, with no record held.
void run_deferred_actor_resync();

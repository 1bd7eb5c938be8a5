// The add step of the actor command queues, the range-action marks, the command messages and
// the resynchronisation with the server. See actor_commands.h for the queue's invariants.
#include "actors/actor_commands.h"

#include <cal3d/cal3d.h>

#include "actors/actor_init.h"
#include "actors/actor_movement.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "hud/game_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "world/missiles.h"
#include "world/pathfinder.h"

namespace {

bool is_walk_command(int code) { return code >= CMD_WALK_FIRST && code <= CMD_WALK_LAST; }
bool is_move_command(int code) { return code >= CMD_MOVE_FIRST && code <= CMD_MOVE_LAST; }
bool is_turn_to_command(int code) { return code >= CMD_TURN_TO_FIRST && code <= CMD_TURN_TO_LAST; }
bool is_emote_command(int code) { return code >= CMD_EMOTE_FIRST && code <= CMD_EMOTE_LAST; }

// From this slot on an add compacts sit/stand runs, so that a sitting player who keeps
// toggling cannot fill the queue with poses.
constexpr int SIT_STAND_COMPACTION_SLOT = 24;
// A purge advances an idle model this far, so a half-played animation ends at once.
constexpr float PURGE_MODEL_ADVANCE_S = 5.0f;
// The resync line of the console: server channel, red.
constexpr int RESYNC_TEXT_COLOUR = 7;

// Per connection: a resync asked for while records were in use; 0 none, 1 silent, 2 shown.
int pending_resync = 0;

bool is_sit_or_stand(int code) { return code == CMD_SIT_DOWN || code == CMD_STAND_UP; }

bool purges_queue(int code) {
  return code == CMD_DIE1 || code == CMD_DIE2 || code == CMD_ENTER_COMBAT || code == CMD_LEAVE_COMBAT;
}

// Pain and every attack: what dying or a change of stance makes pointless.
bool purged_by_death_or_stance(int code) {
  return code == CMD_PAIN1 || code == CMD_PAIN2 || (code >= CMD_ATTACK_UP_1 && code <= CMD_ATTACK_DOWN_1 + 1) ||
         (code >= CMD_ATTACK_DOWN_3 && code <= CMD_ATTACK_UP_10);
}

// The code the attached partner gets for a code of the actor.
int partner_code(int code) {
  switch (code) {
    case CMD_ENTER_COMBAT:
    case CMD_LEAVE_COMBAT:
    case CMD_ENTER_AIM_MODE:
    case CMD_LEAVE_AIM_MODE:
    case CMD_FIRE:
      return CMD_MOUNT_PLACEHOLDER;
    default:
      return code;
  }
}

void purge_queue(int32_t queue[MAX_CMD_QUEUE]) {
  int kept = 0;
  for (int i = 0; i < MAX_CMD_QUEUE; ++i)
    if (!purged_by_death_or_stance(queue[i])) queue[kept++] = queue[i];
  while (kept < MAX_CMD_QUEUE) queue[kept++] = CMD_NOTHING;
}

void purge_pair(actor_record* actor, actor_record* attached) {
  purge_queue(actor->queued_commands);
  if (attached) purge_queue(attached->queued_commands);
  if (actor->last_command != CMD_NOTHING || !actor->cal_model) return;
  actor->cal_model->update(PURGE_MODEL_ADVANCE_S);
  update_actor_bounding_box(actor);
  turn_actor_aim_bones(actor);
  if (use_animation_program) set_transformation_buffers(actor);
}

// Codes 54, 56 and 59 change the newest of the missile code's range actions.
void mark_newest_range_action(actor_record* actor, int code) {
  if (actor->range_action_count < 1 || actor->range_action_count > MAX_RANGE_ACTIONS) {
    const char* format = code == CMD_AIM_RELOAD  ? "%s (%d): unable to add a reload action, the queue is empty!"
                         : code == CMD_MISSED_SHOT ? "%s (%d): unable to add a missed shot action, the queue is empty!"
                                                   : "%s (%d): unable to add a critical shot action, the queue is empty!";
    LOG_ERROR(format, actor->name, actor->actor_id);
    return;
  }
  range_action& newest = actor->range_actions[actor->range_action_count - 1];
  if (code == CMD_AIM_RELOAD)
    newest.reload = 1;
  else
    newest.shot_type = code == CMD_MISSED_SHOT ? 0 : 2;
}

// An enter-combat stored at slot, behind a leave-combat with only turns between: both go,
// and the placeholders they left in the partner's queue.
void cancel_combat_toggle(actor_record* actor, actor_record* attached, int slot) {
  int32_t* queue = actor->queued_commands;
  int earlier = slot - 1;
  while (earlier >= 0 && is_turn_to_command(queue[earlier])) --earlier;
  if (earlier < 0 || queue[earlier] != CMD_LEAVE_COMBAT) return;
  remove_queued_command(queue, slot);
  remove_queued_command(queue, earlier);
  if (!attached) return;
  int32_t* partner = attached->queued_commands;
  if (partner[slot] == CMD_MOUNT_PLACEHOLDER) remove_queued_command(partner, slot);
  if (partner[earlier] == CMD_MOUNT_PLACEHOLDER) remove_queued_command(partner, earlier);
}

// Where the actor will be once everything queued has run.
void follow_code(actor_record* actor, int code) {
  if (code == CMD_ENTER_COMBAT) {
    actor->server_fighting = 1;
    if (actor->actor_id == your_actor_id) auto_release_ranging_lock();
  } else if (code == CMD_LEAVE_COMBAT) {
    actor->server_fighting = 0;
  } else if (is_walk_command(code) || is_move_command(code)) {
    const cell_direction& d = direction_of(is_walk_command(code) ? code - CMD_WALK_FIRST : code - CMD_MOVE_FIRST);
    actor->server_tile_x += d.dx;
    actor->server_tile_y += d.dy;
    actor->server_heading = d.heading;
    if (actor->actor_id == your_actor_id && walk_path_followed() &&
        path_walker_is_looping(actor->server_tile_x, actor->server_tile_y))
      cancel_walk_path();
  } else if (is_turn_to_command(code)) {
    actor->server_heading = (code - CMD_TURN_TO_FIRST) * 45;
  }
}

// The newest emote in the queue leaves it, and the partner's slot at the same place with it.
bool drop_newest_emote(actor_record* actor, actor_record* attached) {
  for (int slot = MAX_CMD_QUEUE - 1; slot >= 0; --slot) {
    if (!is_emote_command(actor->queued_commands[slot])) continue;
    remove_queued_command(actor->queued_commands, slot);
    if (attached) remove_queued_command(attached->queued_commands, slot);
    return true;
  }
  return false;
}

bool window_drawn_normally() { return current_frame_limit == limit_fps; }

// A queue that cannot take a command and holds no emote to give up: every actor is sent
// again. Only the first request before the resync runs logs the queue.
void resync_after_overflow(const actor_record* actor) {
  if (!window_drawn_normally()) {
    defer_actor_resync(0);
    return;
  }
  if (!pending_resync) {
    LOG_ERROR("Too much commands in the queue for actor %d (%s) => resync!\n", actor->actor_id, actor->name);
    LOG_ERROR("animation_scale: %f\n", static_cast<double>(actor->animation_scale));
    for (int i = 0; i < MAX_CMD_QUEUE; ++i) LOG_ERROR("%dth command in the queue: %d\n", i, actor->queued_commands[i]);
  }
  defer_actor_resync(1);
}

}  // namespace

int add_command_to_queue(int32_t queue[MAX_CMD_QUEUE], int code) {
  int slot = 0;
  while (slot < MAX_CMD_QUEUE && queue[slot] != CMD_NOTHING) ++slot;
  if (slot >= CMD_QUEUE_USABLE) return slot;
  if (slot >= SIT_STAND_COMPACTION_SLOT) {
    if (is_sit_or_stand(queue[0]) && is_sit_or_stand(queue[1])) {
      remove_queued_command(queue, 0);
      --slot;
    } else if (is_sit_or_stand(code) && is_sit_or_stand(queue[slot - 1])) {
      queue[slot - 1] = code;
      return slot;
    }
  }
  queue[slot] = code;
  return slot;
}

void remove_queued_command(int32_t queue[MAX_CMD_QUEUE], int slot) {
  if (slot < 0 || slot >= MAX_CMD_QUEUE) return;
  for (int i = slot; i < MAX_CMD_QUEUE - 1; ++i) queue[i] = queue[i + 1];
  queue[MAX_CMD_QUEUE - 1] = CMD_NOTHING;
}

void queue_actor_command(actor_record* actor, actor_record* attached, int code) {
  if (!actor) return;
  if (code == CMD_AIM_RELOAD || code == CMD_MISSED_SHOT || code == CMD_CRITICAL_SHOT) {
    mark_newest_range_action(actor, code);
    return;
  }
  bool followed = false;
  for (;;) {
    if (purges_queue(code)) purge_pair(actor, attached);
    const int slot = add_command_to_queue(actor->queued_commands, code);
    const int partner_slot = attached ? add_command_to_queue(attached->queued_commands, partner_code(code)) : slot;
    if (code == CMD_ENTER_COMBAT && slot < CMD_QUEUE_USABLE) cancel_combat_toggle(actor, attached, slot);
    // The target cell and heading move once per code, however often the add is tried.
    if (!followed) follow_code(actor, code);
    followed = true;

    if (partner_slot != slot) {
      LOG_ERROR("Inconsistency between queues of attached actors %s (%d) and %s (%d)!", actor->name, actor->actor_id,
                attached->name, attached->actor_id);
      // Stored in one queue only: the two can no longer be brought back in step, and the
      // missing command would leave the actor off its place for good.
      if ((slot < CMD_QUEUE_USABLE) != (partner_slot < CMD_QUEUE_USABLE)) {
        resync_after_overflow(actor);
        return;
      }
    }
    if (slot < CMD_QUEUE_USABLE) return;

    if (window_drawn_normally())
      LOG_WARNING("Too much commands in the queue for actor %d (%s) => skip emotes!", actor->actor_id, actor->name);
    if (!drop_newest_emote(actor, attached)) {
      resync_after_overflow(actor);
      return;
    }
  }
}

void queue_command_for_actor_id(int actor_id, uint8_t command) {
  actor_record* actor = nullptr;
  actor_record* attached = nullptr;
  actor_registry_token token = acquire_registry_actor_and_attachment(actor_id, &actor, &attached);
  if (!token) {
    LOG_ERROR("%s %d - %d\n", addcommand_str, command, actor_id);
    return;
  }
  queue_actor_command(actor, attached, command);
  release_actor_registry(token);
}

void request_actor_resync(int show) {
  if (show) add_coloured_text_line(RESYNC_TEXT_COLOUR, CHAT_SERVER, resync_str, -1);
  destroy_all_actors();
  const uint8_t message = RESEND_NEARBY_ACTORS;
  send_message_buffer(&message, 1);
}

void defer_actor_resync(int show) {
  const int wanted = show ? 2 : 1;
  if (wanted > pending_resync) pending_resync = wanted;
}

int actor_resync_pending() { return pending_resync ? 1 : 0; }

void run_deferred_actor_resync() {
  if (!pending_resync) return;
  const int show = pending_resync == 2;
  pending_resync = 0;
  request_actor_resync(show);
}

// The emote tables and their reader, and the emotes of each actor: the emote queue, the start
// of the head emote when the actor's hands and pose allow it, and the playing of its steps.
// An emote's steps are shared between the cells of its anims table: a list is freed once,
// when no cell of its emote refers to it any more.
#include "actors/emotes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cal3d/cal3d.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/actor_animation.h"
#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/hash_table.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "sound/sound_objects.h"
#include "xml/xmlhelper.h"

// Owns its emotes: the value-free function given at creation frees a record together with its
// steps. Word entries, queue entries and an actor's emote_step hold plain pointers into it, so
// none of them may be used once the table is destroyed.
hash_table* emote_table = nullptr;

emote_def* find_emote(int id) {
  // A negative id is turned away before the cast, which would make it a huge unsigned key.
  if (!emote_table || id < 0) return nullptr;
  hash_entry* entry = hash_table_find(emote_table, static_cast<uint64_t>(id));
  return entry ? static_cast<emote_def*>(entry->value) : nullptr;
}

// Filled when "emotes.xml" is read; until then no word triggers an emote.
hash_table* emote_commands = nullptr;

const emote_command* find_emote_command(const char* word) {
  if (!word || !emote_commands) return nullptr;
  hash_entry* entry = hash_table_find(emote_commands, text_key(word));
  return entry ? static_cast<const emote_command*>(entry->value) : nullptr;
}

namespace {

constexpr int EMOTE_TABLE_BUCKETS = 200;
constexpr int EMOTE_COMMAND_BUCKETS = 100;
constexpr int EMOTE_COMMAND_CHARS = 20;
constexpr size_t ANIM_TEXT_SIZE = 100;  // an "anim" text is read up to 99 characters
constexpr const char* EMOTES_FILE = "emotes.xml";
// Fade of the cycles an emote step starts and clears, seconds.
constexpr float EMOTE_CYCLE_FADE = 0.1f;
constexpr int FRAME_IDLE2 = 9;  // the standard frame "CAL_idle2"

// The playable actor types in the order of their categories (race x 2 + sex): a "frames"
// element without a type is read into each.
constexpr int PLAYER_TYPES[EMOTE_MONSTER_CATEGORY] = {0, 1, 2, 3, 4, 5, 39, 40, 37, 38, 41, 42};
constexpr int RACE_COUNT = 6;
// The index of a name is the race number in race x 2 + sex, so this order must match the pairs in
// PLAYER_TYPES.
const char* const RACE_NAMES[RACE_COUNT] = {"human", "elf", "dwarf", "morrek", "gnome", "skarven"};
constexpr int RACE_MONSTER = RACE_COUNT;

// Weapons and shields that leave a hand free.
bool weapon_hand_free(int weapon) { return weapon == 0 || weapon == 47 || weapon == 48; }
bool shield_hand_free(int shield) { return shield == 7 || shield == 11 || shield == 13; }

// ---- the tables ----

void free_step_list(emote_anim_list* list) {
  while (list) {
    emote_anim_list* next = list->next;
    free(list);
    list = next;
  }
}

// The three-dimensional anims table is walked as one flat run of CELL_COUNT cells, 13 x 4 x 2 =
// 104.
emote_anim_list** first_cell(emote_def* emote) { return &emote->anims[0][0][0]; }
constexpr int CELL_COUNT = EMOTE_CATEGORIES * EMOTE_POSES * 2;

bool list_in_use(emote_def* emote, const emote_anim_list* list) {
  emote_anim_list** cells = first_cell(emote);
  for (int i = 0; i < CELL_COUNT; ++i)
    if (cells[i] == list) return true;
  return false;
}

// The value-free function of emote_table: the record and each of its lists once.
void free_emote_def(void* value) {
  auto* emote = static_cast<emote_def*>(value);
  if (!emote) return;
  emote_anim_list** cells = first_cell(emote);
  for (int i = 0; i < CELL_COUNT; ++i) {
    // One list often fills many cells; a "default" element without attributes puts the same
    // pointer into all 104. Every cell holding it is cleared before the list is freed, so the
    // outer loop cannot meet it again and free it twice.
    emote_anim_list* list = cells[i];
    if (!list) continue;
    for (int j = i; j < CELL_COUNT; ++j)
      if (cells[j] == list) cells[j] = nullptr;
    free_step_list(list);
  }
  free(emote);
}

// Takes over list for this cell. The new pointer is written before the search for the old one,
// because otherwise the cell itself would still count as a user and the old list would never be
// freed. A null list empties the cell.
void store_list(emote_def* emote, int category, int pose, int held, emote_anim_list* list) {
  emote_anim_list*& cell = emote->anims[category][pose][held];
  emote_anim_list* old = cell;
  cell = list;
  if (old && old != list && !list_in_use(emote, old)) free_step_list(old);
}

// ---- reading ----

// An element's text in the client's ISO-8859-1, at most max_chars characters, into dest.
void copy_latin1_text(char* dest, size_t size, const xmlNode* node, int max_chars) {
  std::string text;
  // A failed conversion is only logged; whatever text holds afterwards is still stored, cut to the
  // size of dest.
  if (!xml_utf8_to_latin1(xml_element_text(node).c_str(), max_chars, text))
    LOG_ERROR("Bad text in emote property \"%s\"", xml_element_name(node));
  strcpy_capped(dest, text.c_str(), size);
}

void register_command(emote_def* emote, const xmlNode* node) {
  if (!emote_commands) {
    // The key is the address of the word inside the entry, so key and entry live and die together.
    // Plain free is enough for an entry, since the emote it points to belongs to emote_table.
    emote_commands = alloc_hash_table(EMOTE_COMMAND_BUCKETS, hash_string_key, string_keys_equal, free);
    if (!emote_commands) {
      LOG_ERROR("Out of memory for the emote commands");
      return;
    }
  }
  auto* entry = static_cast<emote_command*>(calloc(1, sizeof(emote_command)));
  if (!entry) return;
  copy_latin1_text(entry->command, sizeof(entry->command), node, EMOTE_COMMAND_CHARS);
  entry->emote = emote;
  // The table owns the entry only after a successful insert; on failure it is still ours to free.
  if (!hash_table_insert(emote_commands, text_key(entry->command), entry)) free(entry);
}

// One step: up to eight frame numbers separated by "|"; numbers beyond the eighth are left out.
emote_anim_list* read_step(const xmlNode* node) {
  char text[ANIM_TEXT_SIZE];
  xml_copy_node_text(text, sizeof(text), node);
  auto* step = static_cast<emote_anim_list*>(calloc(1, sizeof(emote_anim_list)));
  if (!step) return nullptr;
  const char* p = text;
  while (step->count < MAX_EMOTE_FRAMES) {
    // "12|7" gives the frames 12 and 7 with count 2. A piece without digits reads as 0, so even an
    // empty text yields one frame and count is at least 1.
    step->frames[step->count++] = atoi(p);
    p = strchr(p, '|');
    if (!p) break;
    ++p;
  }
  return step;
}

// A pose element ("default" for all four poses, else its own pose): its "anim" children
// make the list of steps, stored into every cell that its sex, race and held attributes
// select.
void read_pose_element(emote_def* emote, const xmlNode* node, int only_pose) {
  emote_anim_list* list = nullptr;
  // tail points at the link to fill next, so steps join at the end and play in document order. The
  // zeroed memory from calloc leaves the last next null, which ends the list.
  emote_anim_list** tail = &list;
  xml_for_each_element(node, [&](const xmlNode* child) {
    if (!xml_element_named(child, "anim")) {
      LOG_ERROR("unknown emote property \"%s\"", xml_element_name(child));
      return;
    }
    emote_anim_list* step = read_step(child);
    if (!step) return;
    *tail = step;
    tail = &step->next;
  });

  const char* sex_text = xml_attr_string(node, "sex");
  // 1 and 0 are the sex part of the category number; -1, for a missing or other text, selects both
  // sexes. Race and held use -1 in the same way.
  const int sex = strcasecmp(sex_text, "m") == 0 ? 1 : strcasecmp(sex_text, "f") == 0 ? 0 : -1;
  const char* race_text = xml_attr_string(node, "race");
  int race = -1;
  for (int r = 0; r < RACE_COUNT; ++r)
    if (strcasecmp(race_text, RACE_NAMES[r]) == 0) race = r;
  if (strcasecmp(race_text, "monster") == 0) race = RACE_MONSTER;
  const char* held_text = xml_attr_string(node, "held");
  int held = -1;
  if (strcasecmp(held_text, "true") == 0 || strcmp(held_text, "1") == 0) held = 1;
  if (strcasecmp(held_text, "false") == 0 || strcmp(held_text, "0") == 0) held = 0;

  bool categories[EMOTE_CATEGORIES] = {};
  // For monsters the sex attribute plays no part: they share one category.
  if (race == RACE_MONSTER) {
    categories[EMOTE_MONSTER_CATEGORY] = true;
  } else if (race >= 0) {
    // race "elf" with sex "f" selects category 1 x 2 + 0 = 2 alone; without a sex, categories 2
    // and 3.
    for (int s = 0; s < 2; ++s) categories[race * 2 + s] = sex < 0 || sex == s;
  } else if (sex >= 0) {
    // A sex without a race selects that sex of each race and the monsters too. When an emote has
    // one element for "m" and one for "f", the monsters therefore keep the list of the later one.
    for (int r = 0; r < RACE_COUNT; ++r) categories[r * 2 + sex] = true;
    categories[EMOTE_MONSTER_CATEGORY] = true;
  } else {
    for (bool& c : categories) c = true;
  }

  // Stored cell by cell, so a list is freed only when its last cell is overwritten.
  bool stored = false;
  for (int c = 0; c < EMOTE_CATEGORIES; ++c) {
    if (!categories[c]) continue;
    for (int pose = 0; pose < EMOTE_POSES; ++pose) {
      if (only_pose >= 0 && pose != only_pose) continue;
      for (int h = 0; h < 2; ++h) {
        if (held >= 0 && h != held) continue;
        // Later elements overwrite earlier ones where their cells overlap, so a "default" placed
        // after a "walking" element replaces it. An element that yields no steps stores null and
        // empties its cells.
        store_list(emote, c, pose, h, list);
        stored = true;
      }
    }
  }
  if (!stored) free_step_list(list);
}

int pose_of_text(const char* text) {
  // The position of a name is its emote_pose value, so the order must follow that enum. Both the
  // pose attribute and the names of pose elements are looked up here.
  static const char* const poses[EMOTE_POSES] = {"sitting", "walking", "running", "standing"};
  for (int p = 0; p < EMOTE_POSES; ++p)
    if (strcasecmp(text, poses[p]) == 0) return p;
  return EMOTE_NO_POSE;
}

bool read_emote(const xmlNode* node) {
  const int id = xml_attr_int(node, "id");
  if (id < 0) {
    LOG_ERROR("Unable to find id property %s\n", xml_element_name(node));
    return false;
  }
  if (!emote_table) {
    emote_table = alloc_hash_table(EMOTE_TABLE_BUCKETS, hash_key_identity, hash_keys_equal, free_emote_def);
    if (!emote_table) {
      LOG_ERROR("Out of memory for the emotes");
      return false;
    }
  }
  auto* emote = static_cast<emote_def*>(calloc(1, sizeof(emote_def)));
  // The table owns the record from here on, before its properties are read. An unknown property
  // below makes the result false but leaves the emote in the table, usable with what was read.
  if (!emote || !hash_table_insert(emote_table, static_cast<uint64_t>(id), emote)) {
    free(emote);
    LOG_ERROR("Out of memory for the emotes");
    return false;
  }
  emote->id = id;
  emote->timeout = EMOTE_DEFAULT_TIMEOUT_MS;
  // Only the first letter counts, and only as a capital. "B" sets both bits, 2 | 4 = 6; a missing
  // or other text demands no free hand.
  switch (xml_attr_string(node, "barehanded")[0]) {
    case 'B':
      emote->barehanded = EMOTE_LEFT_HAND_FREE | EMOTE_RIGHT_HAND_FREE;
      break;
    case 'L':
      emote->barehanded = EMOTE_LEFT_HAND_FREE;
      break;
    case 'R':
      emote->barehanded = EMOTE_RIGHT_HAND_FREE;
      break;
    default:
      emote->barehanded = 0;
      break;
  }
  emote->pose = static_cast<uint8_t>(pose_of_text(xml_attr_string(node, "pose")));

  bool ok = true;
  xml_for_each_element(node, [&](const xmlNode* child) {
    if (xml_element_named(child, "command")) {
      register_command(emote, child);
    } else if (xml_element_named(child, "timeout")) {
      emote->timeout = xml_node_int(child);
    } else if (xml_element_named(child, "name")) {
      copy_latin1_text(emote->name, sizeof(emote->name), child, -1);
    } else if (xml_element_named(child, "desc")) {
      copy_latin1_text(emote->desc, sizeof(emote->desc), child, -1);
    } else if (xml_element_named(child, "default")) {
      read_pose_element(emote, child, -1);
    } else if (pose_of_text(xml_element_name(child)) != EMOTE_NO_POSE) {
      read_pose_element(emote, child, pose_of_text(xml_element_name(child)));
    } else {
      LOG_ERROR("unknown emote property \"%s\"", xml_element_name(child));
      ok = false;
    }
  });
  return ok;
}

// A whole number within 0..255 for the actor_type attribute, else -1.
int actor_type_of(const char* text) {
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  // Refuses text without a number, text with anything after the number such as "12a", and values
  // that would index past the actor definitions.
  if (end == text || *end || errno == ERANGE || value < 0 || value >= MAX_ACTOR_DEFS) return -1;
  return static_cast<int>(value);
}

bool read_frames(const xmlNode* node) {
  const char* type_text = xml_attr_string(node, "actor_type");
  bool has_type = false;
  // Looks for the attribute itself and not for its text: without it the frames go to all playable
  // types, while an empty actor_type is refused below as a bad number.
  for (const xmlAttr* a = node->properties; a; a = a->next)
    has_type = has_type || (a->name && strcasecmp(reinterpret_cast<const char*>(a->name), "actor_type") == 0);
  if (!has_type) {
    bool ok = true;
    // The call stands before "&& ok", so the remaining types are still read after one has failed.
    // read_root_children orders its calls the same way for the same reason.
    for (int type : PLAYER_TYPES) ok = read_actor_frames(type, node) && ok;
    return ok;
  }
  const int type = actor_type_of(type_text);
  if (type < 0) {
    LOG_ERROR("Emote frames for actor type \"%s\" refused: the type must be 0 to 255", type_text);
    return false;
  }
  return read_actor_frames(type, node) != 0;
}

// The root's children: "emote" and "frames" elements, and includes read the same way.
bool read_root_children(const xmlNode* root) {
  bool ok = true;
  xml_for_each_element(root, [&](const xmlNode* node) {
    if (xml_element_named(node, "emote")) {
      ok = read_emote(node) && ok;
    } else if (xml_element_named(node, "frames")) {
      ok = read_frames(node) && ok;
    } else {
      LOG_ERROR("parse error: emote or include expected");
      ok = false;
    }
  });
  return ok;
}

// ---- playing ----

void remove_queue_head(actor_record* actor) {
  // Moving the entries up keeps the active ones together at the front, which queue_actor_emote
  // relies on when it takes the first inactive entry as the end of the queue.
  for (int i = 0; i < MAX_EMOTE_QUEUE - 1; ++i) actor->emote_queue[i] = actor->emote_queue[i + 1];
  actor->emote_queue[MAX_EMOTE_QUEUE - 1] = queued_emote{0, nullptr, 0};
}

bool hands_allow(const actor_record* actor, const emote_def* emote) {
  // A plain actor carries no weapon or shield: both hands are free.
  if (!actor->is_enhanced) return true;
  // Each bit is tested by itself, so an emote that needs both hands is refused as soon as either
  // hand is taken.
  if ((emote->barehanded & EMOTE_RIGHT_HAND_FREE) && !weapon_hand_free(actor->cur_weapon)) return false;
  if ((emote->barehanded & EMOTE_LEFT_HAND_FREE) && !shield_hand_free(actor->cur_shield)) return false;
  return true;
}

bool type_in_range(int type) { return type >= 0 && type < MAX_ACTOR_DEFS; }

// The pose the actor's running animation shows: 3 standing, 1 walking, 2 running, 0 sitting,
// or -1 for none.
int pose_of_actor(actor_record* actor, actor_record* attached, int held) {
  const int running = actor->cur_anim.anim_index;
  // Standing is tried first, so when one animation serves several poses the actor counts as
  // standing.
  static const int order[EMOTE_POSES] = {EMOTE_STANDING, EMOTE_WALKING, EMOTE_RUNNING, EMOTE_SITTING};
  for (int pose : order) {
    const anim_slot slot = frame_for_pose(actor->actor_type, actor, attached, pose, held);
    // The test for a negative index keeps a pose without an animation from matching an actor that
    // runs none, as both may hold -1.
    if (slot.anim_index >= 0 && slot.anim_index == running) return pose;
  }
  // A standing actor shows one of two idles picked at random, or its idle-group blend with
  // no single animation running: either is standing.
  if (actor->sitting) return -1;
  if (running < 0) return actor->in_idle_group ? EMOTE_STANDING : -1;
  const actor_definition* definition = actor_def_for_type(actor->actor_type);
  if (definition && !actor->stand_pose && !held &&
      (running == definition->frames[FRAME_IDLE].anim_index || running == definition->frames[FRAME_IDLE2].anim_index))
    return EMOTE_STANDING;
  return -1;
}

int action_length_ms(const anim_slot& slot) {
  // A scale of zero or less counts as 1, which also avoids dividing by zero. A duration of 2
  // seconds at scale 2 gives 2 x 1000 / 2 = 1000 ms.
  const float speed = slot.duration_scale > 0.0f ? slot.duration_scale : 1.0f;
  return static_cast<int>(slot.duration * 1000.0f / speed);
}

}  // namespace

// Type 39 stands at position 6 of PLAYER_TYPES, so its category is 6, race 3 with sex 0. The types
// are not in numeric order, hence the search.
int emote_actor_category(int actor_type) {
  for (int c = 0; c < EMOTE_MONSTER_CATEGORY; ++c)
    if (PLAYER_TYPES[c] == actor_type) return c;
  return EMOTE_MONSTER_CATEGORY;
}

int read_emotes_file(const char* path) {
  return xml_read_definition_file(path, "emotes", "emotes", "emotes", read_root_children);
}

int load_emote_definitions() { return read_emotes_file(EMOTES_FILE); }

// The word entries point into the emotes, so their table goes first. No actor may still queue or
// play an emote at this point, since its steps are freed here.
void free_emotes() {
  free_actor_emote_frames();
  destroy_hash_table(emote_commands);
  emote_commands = nullptr;
  destroy_hash_table(emote_table);
  emote_table = nullptr;
}

void queue_actor_emote(int actor_id, int emote_id) {
  emote_def* emote = nullptr;
  // Id 0 leaves emote null, and a queued entry with a null emote is the request to stop. Any other
  // id must be known, which is checked before the registry is locked.
  if (emote_id != 0) {
    emote = find_emote(emote_id);
    if (!emote) {
      LOG_ERROR("%s (Emote) %i- NULL emote passed", addcommand_str, emote_id);
      return;
    }
  }
  actor_record* actor = nullptr;
  // A non-null token holds the registry until it is released at the end, so a new early return
  // after the check below must release it too.
  actor_registry_token token = acquire_registry_actor_by_id(actor_id, &actor);
  if (!token) {
    LOG_ERROR("%s (Emote) %d - NULL actor passed", addcommand_str, emote_id);
    return;
  }
  int free_entry = 0;
  while (free_entry < MAX_EMOTE_QUEUE && actor->emote_queue[free_entry].active) ++free_entry;
  // The last entry stays empty, so at most MAX_EMOTE_QUEUE - 1 emotes wait.
  if (free_entry >= MAX_EMOTE_QUEUE - 1)
    LOG_ERROR("Too many commands in the emote queue for actor %d (%s)", actor->actor_id, actor->name);
  else
    actor->emote_queue[free_entry] = queued_emote{loop_time_ms, emote, 1};
  release_actor_registry(token);
}

void start_next_queued_emote(actor_record* actor, actor_record* attached) {
  if (!actor) return;
  // Only an attached actor with an id in the mount range counts as a mount. When the attached
  // actor is the rider, mount stays null, held becomes 0 and nothing is done to the rider.
  actor_record* mount = attached && attached->actor_id >= MOUNT_ID_OFFSET ? attached : nullptr;
  while (actor->emote_queue[0].active) {
    // This refers to the first slot, not to a copy. After remove_queue_head it names the next
    // entry, so each removal is followed by a fresh turn of the loop.
    const queued_emote& head = actor->emote_queue[0];
    if (!head.emote) {
      // Stops are handled before the test for a running emote, so they can end one that is still
      // playing, its cycle included.
      stop_emote(actor, 1);
      remove_queue_head(actor);
      continue;
    }
    // The time-out also runs while another emote plays. With a time-out of 2000, an entry queued
    // at 1000 may still start at 3000 and is dropped at 3001. The signed 32-bit difference keeps
    // this right when a 32-bit clock wraps.
    if (static_cast<int32_t>(loop_time_ms - head.queued_ms) > head.emote->timeout) {
      remove_queue_head(actor);
      continue;
    }
    if (actor->emote_playing) return;
    if (!hands_allow(actor, head.emote)) return;
    // Both types are checked before they index attachment_defs. The rider counts as carried only
    // when the definition for this pair makes the mount the holder.
    const int held = mount && type_in_range(mount->actor_type) && type_in_range(actor->actor_type) &&
                             attachment_defs[mount->actor_type][actor->actor_type].is_holder
                         ? 1
                         : 0;
    const int pose = pose_of_actor(actor, attached, held);
    if (pose < 0) {
      // With no current animation, for instance after an earlier emote's cycle replaced it, the
      // idle is started and the emote stays at the head, so that a later call can recognise the
      // pose. An actor running an animation that belongs to no pose loses the emote instead.
      if (actor->cur_anim.anim_index < 0) {
        stop_emote(actor, 1);
        start_actor_idle(actor, attached);
        return;
      }
      remove_queue_head(actor);
      continue;
    }
    emote_anim_list* steps = head.emote->anims[emote_actor_category(actor->actor_type)][pose][held];
    // Without steps for this category, pose and carried state the emote keeps its place: the
    // actor's pose may change before the time-out.
    if (!steps) return;
    start_emote_step(actor, steps);
    if (mount) {
      // The mount holds still for the rider's first step.
      if (!mount->emote_playing) {
        // The mount gets a step of the rider's length with no animations and no successor, so
        // advance_emote on the mount simply ends it when the time is over.
        mount->emote_start_ms = loop_time_ms;
        mount->emote_length_ms = actor->emote_length_ms;
        mount->emote_anim_count = 0;
        mount->emote_step = nullptr;
      }
      mount->emote_playing = 1;
    }
    // The loop then looks at the next entry: another emote waits because this one is playing, but
    // a stop queued right behind ends it at once.
    remove_queue_head(actor);
  }
}

void start_emote_step(actor_record* actor, emote_anim_list* step) {
  if (!actor || !step || !actor->cal_model) return;
  const actor_definition* definition = actor_def_for_type(actor->actor_type);
  CalMixer* mixer = actor->cal_model->getMixer();
  actor->emote_start_ms = loop_time_ms;
  actor->emote_playing = 1;
  // A definition may name more frames than the actor has places for; the surplus is not played.
  actor->emote_anim_count = step->count < MAX_EMOTE_STEP_ANIMS ? step->count : MAX_EMOTE_STEP_ANIMS;
  actor->emote_step = step;
  int longest_ms = 0;
  for (int i = 0; i < actor->emote_anim_count; ++i) {
    anim_slot& played = actor->emote_anims[i];
    const anim_slot* frame = find_emote_frame(definition, step->frames[i]);
    if (!frame || frame->anim_index < 0) {
      // The -1 tells stop_emote that there is nothing to remove in this place.
      played.anim_index = -1;
      continue;
    }
    played = *frame;
    // Kind 1 is an action, played once on top of what runs; the other kinds are blended in as a
    // cycle and replace the running one.
    if (played.kind == 1) {
      cal_execute_action(mixer, played.anim_index, 0.0f, 0.0f);
      if (played.sound >= 0) play_anim_sound(actor, 1, played);
      const int length = action_length_ms(played);
      // Actions start together, so the step lasts as long as the longest: 800 ms and 1200 ms give
      // 1200.
      if (length > longest_ms) longest_ms = length;
      continue;
    }
    // The cycle of an earlier step or emote must fade out here, or it would stay blended with the
    // new one.
    if (actor->emote_cycle.anim_index >= 0) mixer->clearCycle(actor->emote_cycle.anim_index, EMOTE_CYCLE_FADE);
    if (actor->cur_anim.anim_index >= 0 && actor->cur_anim.kind == 0) {
      mixer->clearCycle(actor->cur_anim.anim_index, EMOTE_CYCLE_FADE);
      // Marks the actor as having no current animation, which start_next_queued_emote later takes
      // as the sign to start the idle again.
      actor->cur_anim.anim_index = -1;
    }
    mixer->blendCycle(played.anim_index, 1.0f, EMOTE_CYCLE_FADE);
    cal_set_animation_time(mixer, 0.0f);
    actor->emote_cycle = played;
  }
  // Cycles add nothing to the length. A step made only of cycles has length 0, so advance_emote
  // moves on as soon as the clock has passed its start, while the cycle itself keeps running.
  actor->emote_length_ms = longest_ms;
}

void advance_emote(actor_record* actor) {
  if (!actor || !actor->emote_playing) return;
  if (static_cast<int32_t>(loop_time_ms - (actor->emote_start_ms + static_cast<uint32_t>(actor->emote_length_ms))) <= 0)
    return;
  // The old step is stopped first, because starting the next one overwrites emote_anims, the
  // record of which actions to remove. Passing 0 lets the emote's cycle run on across steps and
  // after the last one.
  stop_emote(actor, 0);
  actor->emote_step = actor->emote_step ? actor->emote_step->next : nullptr;
  // After the last step this is null and start_emote_step does nothing, so emote_playing stays 0
  // and the next queued emote may start.
  start_emote_step(actor, actor->emote_step);
}

void stop_emote(actor_record* actor, int clear_cycle) {
  if (!actor) return;
  CalMixer* mixer = actor->cal_model ? actor->cal_model->getMixer() : nullptr;
  if (clear_cycle && actor->emote_cycle.anim_index >= 0) {
    if (mixer) mixer->clearCycle(actor->emote_cycle.anim_index, EMOTE_CYCLE_FADE);
    actor->emote_cycle.anim_index = -1;
  }
  if (actor->emote_playing && mixer) {
    for (int i = 0; i < actor->emote_anim_count && i < MAX_EMOTE_STEP_ANIMS; ++i) {
      anim_slot& played = actor->emote_anims[i];
      // Only actions are taken out of the mixer here. A cycle loses just its place in the step and
      // stays known through emote_cycle, for a later call with clear_cycle or for the next cycle
      // to replace.
      if (played.anim_index >= 0 && played.kind == 1) mixer->removeAction(played.anim_index);
      played.anim_index = -1;
    }
  }
  actor->emote_playing = 0;
  if (actor->emote_sound) {
    stop_sound(actor->emote_sound);
    actor->emote_sound = 0;
  }
}

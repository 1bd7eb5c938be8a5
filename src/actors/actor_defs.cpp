// The reader of the actor definitions: "actor_defs/actor_defs.xml" and the files it includes
// through entities, into actors_defs (by actor type) and attachment_defs (by carrying type,
// then carried type). Every problem is logged and reading goes on, so one log shows all of
// them; the load fails when the file is unusable or any element failed, and start-up then
// ends. Main thread, once at start-up; the tables are only read afterwards.
#include "actors/actor_defs.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cal3d/cal3d.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "actors/actor_init.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "actors/cal3d_io_wrapper.h"
#include "actors/skeletons.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/hash_table.h"
#include "engine/logging.h"
#include "sound/sound_config.h"
#include "xml/xmlhelper.h"

// Builds one record per actor type from XML, and answers lookups by type and part id. A load
// clears both tables, then passes each "actor" element to read_actor, which resets its slot and
// lets a definition_reader fill it child by child. Children act in file order and lean on earlier
// ones: meshes and animations go into the core model that "skeleton" made, with the scales read so
// far. Once the children are done, read_actor scales the skeleton, gives simple actors their mesh
// and builds the hardware model if wanted. The lookups at the end return null for whatever was not
// defined.
actor_definition actors_defs[MAX_ACTOR_DEFS];
// The row is the type whose element holds the "actor_attachment" and the column is the id that
// child names. Reading an actor again resets its own row only, so what other types say about it
// stays.
attachment_def attachment_defs[MAX_ACTOR_DEFS][MAX_ACTOR_DEFS];

namespace {

constexpr int EMOTE_FRAME_BUCKETS = 100;
// Index 0 is a valid animation id, so a slot that was merely zeroed would look filled. read_actor
// copies this value into the frame, idle group and held slots right after it has zeroed the
// records.
constexpr anim_slot EMPTY_SLOT{-1, 0, 0.0f, 1.0f, -1, 1.0f};

// --- Names of the frame tables ---

// Element names of the standard frames by slot; slot 13 (the ranged attack) has none and
// only receives a sound.
struct frame_names {
  // Slots 0 to 18 are the basic frames, 19 to 28 attacks up, 29 to 38 attacks down, 39 to 41 held
  // combat, 42 to 61 the held attacks, 62 and 63 the turns, 64 to 66 held combat unarmed. An
  // element's slot is its position here, so moving a name moves its animation to another slot.
  std::string standard[NUM_ACTOR_FRAMES];
  // Slots 0 to 9 are attacks up, 10 to 19 attacks down, 20 to 24 range, 25 to 29 range held, and
  // 30 to 49 the held attacks in the same up and down order.
  std::string weapon[NUM_WEAPON_FRAMES];
  frame_names() {
    const char* first[] = {"CAL_walk",   "CAL_run",     "CAL_die1",    "CAL_die2",         "CAL_pain1",
                           "CAL_pain2",  "CAL_pick",    "CAL_drop",    "CAL_idle",         "CAL_idle2",
                           "CAL_idle_sit", "CAL_harvest", "CAL_attack_cast", "",            "CAL_sit_down",
                           "CAL_stand_up", "CAL_in_combat", "CAL_out_combat", "CAL_combat_idle"};
    for (int i = 0; i < 19; ++i) standard[i] = first[i];
    // For n = 3 this fills slots 21, 31, 44 and 54, the first of them with "CAL_attack_up_3".
    // Weapon names have no underscore before the number ("cal_attack_up3"), so the two families
    // cannot share one spelling.
    for (int n = 1; n <= 10; ++n) {
      standard[18 + n] = "CAL_attack_up_" + std::to_string(n);
      standard[28 + n] = "CAL_attack_down_" + std::to_string(n);
      standard[41 + n] = "CAL_attack_up_" + std::to_string(n) + "_held";
      standard[51 + n] = "CAL_attack_down_" + std::to_string(n) + "_held";
    }
    standard[39] = "CAL_in_combat_held";
    standard[40] = "CAL_out_combat_held";
    standard[41] = "CAL_combat_idle_held";
    standard[62] = "CAL_turn_left";
    standard[63] = "CAL_turn_right";
    standard[64] = "CAL_in_combat_held_unarmed";
    standard[65] = "CAL_out_combat_held_unarmed";
    standard[66] = "CAL_combat_idle_held_unarmed";

    const char* range[] = {"in", "out", "idle", "fire", "fire_out"};
    for (int n = 1; n <= 10; ++n) {
      weapon[n - 1] = "cal_attack_up" + std::to_string(n);
      weapon[9 + n] = "cal_attack_down" + std::to_string(n);
      weapon[29 + n] = "cal_attack_up" + std::to_string(n) + "_held";
      weapon[39 + n] = "cal_attack_down" + std::to_string(n) + "_held";
    }
    for (int i = 0; i < 5; ++i) {
      weapon[20 + i] = std::string("cal_range_") + range[i];
      weapon[25 + i] = std::string("cal_range_") + range[i] + "_held";
    }
  }
};

// The table is built on the first call and shared afterwards. Callers compare with strcasecmp, so
// the mix of "CAL_" and "cal_" in the names does not matter.
const frame_names& names() {
  static const frame_names table;
  return table;
}

// --- Small XML helpers ---

void copy_text(char* dest, size_t size, const xmlNode* node) { xml_copy_node_text(dest, size, node); }

// A whole decimal integer (blanks around it allowed), or false.
bool parse_int(const char* text, int* out) {
  if (!text) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  // Where long is 32 bits wide an overflow is clamped to a value that passes the INT range test,
  // so ERANGE has to be tested too. With a 64-bit long the range test is what catches a value such
  // as 3000000000.
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  // Anything but blanks after the digits rejects the whole text: "12 " gives 12, "12ab" gives
  // false. On false *out keeps its old value.
  if (*end) return false;
  *out = static_cast<int>(value);
  return true;
}

// An attribute (any case) as an integer: -1 when missing or not a whole number.
int attr_int(const xmlNode* node, const char* attribute) {
  const char* text = xml_attr_string(node, attribute);
  // The -1 doubles as an invalid id: part_slot and read_actor reject negative ids, so a missing
  // "id" and a malformed one end the same way.
  int value = -1;
  if (!text[0] || !parse_int(text, &value)) return -1;
  return value;
}

// attr_int gives -1 both for a missing attribute and for a bad one. This tells them apart, so that
// "number" or "color" stands in for an id only when "id" is really absent.
bool has_attr(const xmlNode* node, const char* attribute) {
  for (const xmlAttr* a = node->properties; a; a = a->next)
    if (a->name && strcasecmp(reinterpret_cast<const char*>(a->name), attribute) == 0) return true;
  return false;
}

// The element's text as a finite number; a text that is none is logged and keeps fallback.
double number_text(const xmlNode* node, const char* actor_name, double fallback) {
  const std::string text = xml_element_text(node);
  char* end = nullptr;
  const double value = strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
  // strtod also takes "inf" and "nan" and turns 1e999 into infinity, hence the finite test. "1.5 "
  // is accepted, "1.5x" is not. Callers pass the field's present value as fallback, so a bad text
  // leaves the field alone, and read_child still counts the element as read.
  if (end == text.c_str() || (end && *end) || !std::isfinite(value)) {
    LOG_ERROR("Bad number \"%s\" in %s of actor def %s", text.c_str(), xml_element_name(node), actor_name);
    return fallback;
  }
  return value;
}

// Elements that hold children fail when they have none.
bool has_content(const xmlNode* node, const char* actor_name) {
  // Any child node counts, text included, which is why read_texture_part can use this test for
  // elements whose only content is a file name.
  if (node->children) return true;
  LOG_ERROR("No data in element \"%s\" of actor def %s", xml_element_name(node), actor_name);
  return false;
}

// --- Part tables ---

void init_entry(part_entry& e) { e.mesh_index = -1; }
// The table memory arrives zeroed, so an overload only sets the fields where 0 would be a real
// value. new_part_table picks the overload by entry type, and a new kind of entry needs one of its
// own.
void init_entry(shield_part_entry& e) {
  e.mesh_index = -1;
  e.missile_type = -1;
}
void init_entry(leg_part_entry& e) { e.mesh_index = -1; }
void init_entry(shirt_part_entry& e) { e.mesh_index = -1; }
void init_entry(skin_part_entry& e) { e.unused = -1; }
void init_entry(part_texture_entry& e) { e.unused = -1; }
// Animation and sound are both marked as none, because a weapon may give a frame's sound through a
// "snd_" child without giving its animation.
void init_entry(weapon_part_entry& e) {
  e.mesh_index = -1;
  for (anim_slot& f : e.frames) {
    f.anim_index = -1;
    f.sound = -1;
  }
}

// A zero-filled table of capacity entries with their "none" fields set.
template <typename T>
T* new_part_table(int capacity) {
  // The definition owns the table and free_parts releases it with free(), so the memory has to
  // come from the C allocator. Zeroing also leaves "defined" at 0, which hides an entry from
  // part_lookup until part_slot or read_actor sets it.
  T* table = static_cast<T*>(calloc(static_cast<size_t>(capacity), sizeof(T)));
  if (!table) {
    LOG_ERROR("Out of memory for a part table of %d entries", capacity);
    return nullptr;
  }
  for (int i = 0; i < capacity; ++i) init_entry(table[i]);
  return table;
}

// All the actor_def_ part getters come through here. The pointer to member selects the table, and
// capacity has to be the one that table was allocated with, since nothing else bounds id. A null
// definition, a type without that table, an id out of range and an entry no element defined all
// give null.
template <typename T>
const T* part_lookup(const actor_definition* definition, T* actor_definition::*table, int capacity, int id) {
  if (!definition || !(definition->*table) || id < 0 || id >= capacity) return nullptr;
  const T* entry = &(definition->*table)[id];
  return entry->defined ? entry : nullptr;
}

// --- Meshes ---

// A body mesh (scaled by mesh_scale) or weapon mesh (by bone_scale) of a part: the id of an
// entry of the same kind with the same file when there is one (reuse, unless skip_reuse),
// else the newly loaded mesh; -1 for no name, no core model or a failed load.
template <typename T>
int load_part_mesh(actor_definition* definition, const char* file, const T* table, int capacity, float scale,
                   bool skip_reuse = false) {
  // Without a core model there is nowhere to load into, so a part that stands before the
  // "skeleton" element ends up with mesh_index -1.
  if (!file || !file[0] || !definition->core_model) return -1;
  // The caller has already written file into its own entry of this table. The -1 test keeps a
  // fresh entry from matching itself and returning an id that was never loaded.
  if (!skip_reuse && table)
    for (int i = 0; i < capacity; ++i)
      if (table[i].mesh_index != -1 && strcmp(table[i].mesh, file) == 0) return table[i].mesh_index;
  const int id = CalCoreModel_OVLoadCoreMesh(definition->core_model, file);
  if (id < 0) {
    LOG_ERROR("Cal3d error: %s: %s\n", file, cal3d_last_error_text().c_str());
    return id;
  }
  // Scaling changes the core mesh itself, so it happens only on the path that loaded it. If two
  // shirts name the same file, the second takes the first one's id above and the mesh is not
  // scaled twice.
  if (scale != 1.0f) definition->core_model->getCoreMesh(id)->scale(scale);
  return id;
}

// --- Defaults ---

// The child of the defaults element with the part's name and group, or null.
const xmlNode* default_for(const xmlNode* defaults, const xmlNode* part) {
  if (!defaults) return nullptr;
  // A part without a "group" has the empty group and matches only a default without one. The first
  // match in file order wins, as the test on found keeps later ones out.
  const std::string group = xml_attr_string(part, "group");
  const xmlNode* found = nullptr;
  xml_for_each_element(defaults, [&](const xmlNode* d) {
    if (!found && xml_element_named(d, xml_element_name(part)) && group == xml_attr_string(d, "group")) found = d;
  });
  return found;
}

// A name field of a part entry and the child element that gives it.
struct text_field {
  // Only the pointer is kept, so a name built at run time has to outlive the list; read_leg_part
  // holds its mask name in a local string for this.
  const char* element;
  char* dest;
  size_t size;
  // The size is deduced from the array, so a copy cannot be given a wrong limit. A plain char
  // pointer does not compile here, which is intended to stay so.
  template <size_t N>
  text_field(const char* element_name, char (&field)[N]) : element(element_name), dest(field), size(N) {}
};

// Copies child's text into the field it names; false when it names none of them.
bool copy_named_field(const xmlNode* child, std::initializer_list<text_field> fields) {
  for (const text_field& f : fields)
    if (xml_element_named(child, f.element)) {
      copy_text(f.dest, f.size, child);
      return true;
    }
  return false;
}

// Fills each field that is still empty from the default's child of the same name.
void take_defaults(const xmlNode* fallback, std::initializer_list<text_field> fields) {
  // Callers run this after the part's own children, so a value given by the part wins, and before
  // load_part_mesh, so that a default mesh name is there to be loaded.
  if (!fallback) return;
  for (const text_field& f : fields)
    if (!f.dest[0]) xml_copy_child_text(f.dest, f.size, fallback, f.element);
}

// --- The reader of one definition ---

const xml_name_value glow_mode_names[] = {
    {"none", GLOW_NONE}, {"fire", GLOW_FIRE}, {"ice", GLOW_ICE}, {"thermal", GLOW_THERMAL}, {"magic", GLOW_MAGIC},
    {nullptr, 0}};
// The attribute counts from 1 and the head table from 0, so number="3" means id 2.
const xml_name_value head_number_names[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", 4}, {nullptr, 0}};
const xml_name_value skin_colour_names[] = {{"brown", 0},    {"normal", 1},    {"pale", 2}, {"tan", 3},
                                            {"darkblue", 4}, {"dark_blue", 4}, {"white", 5}, {nullptr, 0}};

// The frames whose sound a "sounds" child sets.
const xml_name_value sound_frame_names[] = {
    {"walk", 0},         {"run", 1},           {"die1", 2},           {"die2", 3},     {"pain1", 4},
    {"pain2", 5},        {"pick", 6},          {"drop", 7},           {"harvest", 11}, {"attack_cast", 12},
    {"attack_ranged", 13}, {"sit_down", 14},   {"stand_up", 15},      {nullptr, 0}};

// A negative lookup result becomes "no glow", so an unknown glow name does not make the part fail.
int glow_of(const xmlNode* node) {
  const int mode = find_value_by_name(glow_mode_names, xml_element_text(node).c_str(), "glow mode");
  return mode < 0 ? GLOW_NONE : mode;
}

// The children every worn item has (heads, capes, helmets, necks, shields, weapons); false
// for any other.
template <typename T>
bool read_worn_field(T* entry, const xmlNode* child) {
  if (xml_element_named(child, "glow")) {
    entry->glow = glow_of(child);
    return true;
  }
  return copy_named_field(child, {{"mesh", entry->mesh}, {"skin", entry->skin}, {"skinmask", entry->skinmask}});
}

// Fills one definition and owns nothing: the definition lives in actors_defs and the nodes belong
// to the XML document. The public entries are read for a whole "actor" element and read_frames for
// a frames element alone, as read_actor_frames uses it. Handlers return false for an element they
// could not use, while many bad values are only logged and leave a default in place.
class definition_reader {
 public:
  definition_reader(actor_definition* definition, int type) : def_(definition), type_(type) {}

  // Reads the children of the "actor" element; false when any failed.
  bool read(const xmlNode* actor) {
    bool ok = true;
    // read_child stands left of the && so that it still runs once ok is false; the other way round
    // the first failure would skip all later children and their log lines.
    xml_for_each_element(actor, [&](const xmlNode* child) { ok = read_child(child) && ok; });
    return ok;
  }

 private:
  const char* actor_name() const { return def_->actor_name; }

  // owner is the definition whose model takes the animation. It differs from def_ only for
  // attachments, where the held animations may belong to the other type. A missing or malformed
  // duration is passed on as 0.
  anim_slot anim_of(actor_definition* owner, const xmlNode* node) {
    const char* duration = xml_attr_string(node, "duration");
    int wanted = 0;
    if (duration[0] && !parse_int(duration, &wanted)) {
      LOG_ERROR("Bad number \"%s\" in duration of %s of actor def %s", duration, xml_element_name(node), actor_name());
      wanted = 0;
    }
    const std::string text = xml_element_text(node);
    return cal_load_anim_slot(owner, text.c_str(), xml_attr_string(node, "sound"), xml_attr_string(node, "sound_scale"),
                              wanted);
  }

  // Dispatches on the element name, ignoring order. Plain values return true even when their text
  // was bad, whereas parts, frames, sounds and attachments pass on their own result. An element
  // that no branch knows fails the actor, so a new element needs a branch here.
  bool read_child(const xmlNode* node) {
    if (xml_element_named(node, "ghost")) {
      def_->ghost = static_cast<uint8_t>(xml_node_bool(node));
    } else if (xml_element_named(node, "skin")) {
      copy_text(def_->skin_name, sizeof(def_->skin_name), node);
    } else if (xml_element_named(node, "mesh")) {
      copy_text(def_->mesh_name, sizeof(def_->mesh_name), node);
    } else if (xml_element_named(node, "actor_scale")) {
      def_->actor_scale = static_cast<float>(number_text(node, actor_name(), def_->actor_scale));
    } else if (xml_element_named(node, "scale")) {
      def_->scale = static_cast<float>(number_text(node, actor_name(), def_->scale));
    } else if (xml_element_named(node, "mesh_scale")) {
      // Body meshes take this scale at the moment they are loaded, so the element has to stand
      // before the parts it is meant for.
      def_->mesh_scale = static_cast<float>(number_text(node, actor_name(), def_->mesh_scale));
    } else if (xml_element_named(node, "bone_scale")) {
      // Shield and weapon meshes use this value when they load, but read_actor applies it to the
      // skeleton only after the last child. With a weapon first and a bone_scale of 2 after it,
      // the skeleton is doubled and the weapon stays at 1.
      def_->bone_scale = static_cast<float>(number_text(node, actor_name(), def_->bone_scale));
    } else if (xml_element_named(node, "skeleton")) {
      read_skeleton(node);
    } else if (xml_element_named(node, "walk_speed")) {
      def_->walk_speed = number_text(node, actor_name(), def_->walk_speed);
    } else if (xml_element_named(node, "run_speed")) {
      def_->run_speed = number_text(node, actor_name(), def_->run_speed);
    } else if (xml_element_named(node, "step_duration")) {
      read_step_duration(node);
    } else if (xml_element_named(node, "defaults")) {
      // Only the node is remembered; parts search it when their turn comes. Parts that stand
      // before this element therefore get no defaults, and a second "defaults" replaces the first
      // for the parts after it.
      defaults_ = node;
    } else if (xml_element_named(node, "frames")) {
      return read_frames(node);
    } else if (xml_element_named(node, "shirt")) {
      return read_shirt(node);
    } else if (xml_element_named(node, "hskin")) {
      return read_skin(node);
    } else if (xml_element_named(node, "hair")) {
      return read_texture_part(node, &actor_definition::hair, MAX_HAIR_PARTS);
    } else if (xml_element_named(node, "eyes")) {
      return read_texture_part(node, &actor_definition::eyes, MAX_EYES_PARTS);
    } else if (xml_element_named(node, "boots")) {
      return read_leg_part(node, &actor_definition::boots, MAX_BOOTS_PARTS, "boots");
    } else if (xml_element_named(node, "legs")) {
      return read_leg_part(node, &actor_definition::legs, MAX_LEGS_PARTS, "legs");
    } else if (xml_element_named(node, "cape")) {
      return read_body_part(node, &actor_definition::capes, MAX_CAPE_PARTS, "cape", true);
    } else if (xml_element_named(node, "head")) {
      return read_body_part(node, &actor_definition::heads, MAX_HEAD_PARTS, "head", false);
    } else if (xml_element_named(node, "shield")) {
      return read_shield(node);
    } else if (xml_element_named(node, "weapon")) {
      return read_weapon(node);
    } else if (xml_element_named(node, "helmet")) {
      return read_body_part(node, &actor_definition::helmets, MAX_HELMET_PARTS, "helmet", true);
    } else if (xml_element_named(node, "neck")) {
      return read_body_part(node, &actor_definition::necks, MAX_NECK_PARTS, "neck", true);
    } else if (xml_element_named(node, "sounds")) {
      return read_sounds(node);
    } else if (xml_element_named(node, "actor_attachment")) {
      return read_attachment(node);
    } else {
      LOG_ERROR("Unknown actor attribute \"%s\"", xml_element_name(node));
      return false;
    }
    return true;
  }

  void read_skeleton(const xmlNode* node) {
    const std::string file = xml_element_text(node);
    // A second skeleton element starts the model again.
    delete def_->core_model;
    // Mesh and animation ids count within this model, so the element belongs before everything
    // that loads into it. When the skeleton fails to load, the model stays but has no skeleton,
    // which is why read_actor and attachment_bone test for one.
    def_->core_model = new CalCoreModel("Model");
    if (CalCoreModel_OVLoadCoreSkeleton(def_->core_model, file.c_str())) {
      def_->skeleton_type = get_skeleton(def_->core_model, file.c_str());
    } else {
      LOG_ERROR("Cal3d error: %s: %s\n", file.c_str(), cal3d_last_error_text().c_str());
      def_->skeleton_type = -1;
    }
  }

  // The walking code divides by the step time: a value that is no positive number keeps 250.
  void read_step_duration(const xmlNode* node) {
    const std::string text = xml_element_text(node);
    int value = 0;
    if (!parse_int(text.c_str(), &value) || value <= 0) {
      LOG_ERROR("Bad step duration \"%s\" of actor def %s", text.c_str(), actor_name());
      return;
    }
    def_->step_duration = value;
  }

  // --- frames ---

 public:
  // Each child is compared with the whole name table, then with the idle group and emote names.
  // Only an unknown name makes the result false; an idle or emote animation that cannot be used is
  // reported in the log alone.
  bool read_frames(const xmlNode* frames) {
    if (!has_content(frames, actor_name())) return false;
    bool ok = true;
    xml_for_each_element(frames, [&](const xmlNode* node) {
      const char* name = xml_element_name(node);
      for (int slot = 0; slot < NUM_ACTOR_FRAMES; ++slot) {
        const std::string& element = names().standard[slot];
        // Slot 13 has an empty name and is skipped here, so no element can fill it by accident.
        if (!element.empty() && strcasecmp(name, element.c_str()) == 0) {
          // The whole slot is replaced, its sound included, so the last element of a name wins.
          // The return leaves the lambda only, and the next child follows.
          def_->frames[slot] = anim_of(def_, node);
          return;
        }
      }
      if (strcasecmp(name, "CAL_IDLE_GROUP") == 0) {
        read_idle_group(node);
      } else if (strncasecmp(name, "CAL_emote", 9) == 0) {
        read_emote_frame(node);
      } else {
        LOG_ERROR("unknown frame property \"%s\"", name);
        ok = false;
      }
    });
    return ok;
  }

 private:
  void read_idle_group(const xmlNode* node) {
    char group_name[255], file[255];
    const std::string text = xml_element_text(node);
    // The text is a group name and a file name with blanks between; a text with fewer than two
    // words is passed over. The widths of 254 leave room for the terminator in the 255-byte
    // buffers.
    if (sscanf(text.c_str(), "%254s %254s", group_name, file) != 2) return;
    char cut[sizeof(idle_group::name)];
    // The name is cut to the stored length before the search. Compared at full length, an overlong
    // name would never equal its cut copy, and each of its animations would open another group.
    strcpy_capped(cut, group_name, sizeof(cut));
    int g = 0;
    while (g < def_->idle_group_count && strcmp(def_->idle_groups[g].name, cut) != 0) ++g;
    if (g == def_->idle_group_count) {
      if (g >= MAX_IDLE_GROUPS) {
        LOG_ERROR("Too many idle groups in actor def %s: %d at most, \"%s\" left out", actor_name(), MAX_IDLE_GROUPS,
                  cut);
        return;
      }
      idle_group& fresh = def_->idle_groups[g];
      strcpy_capped(fresh.name, cut, sizeof(fresh.name));
      fresh.count = 0;
      ++def_->idle_group_count;
    }
    idle_group& group = def_->idle_groups[g];
    // Tested before loading, so that an animation without a place in the group is not put into the
    // model either.
    if (group.count >= MAX_IDLE_GROUP_ANIMS) {
      LOG_ERROR("Too many animations in idle group %s of actor def %s: %d at most, %s left out", cut, actor_name(),
                MAX_IDLE_GROUP_ANIMS, file);
      return;
    }
    // The animation is scaled by the "scale" value read so far, so that element has to come before
    // "frames".
    const int id = CalCoreModel_OVLoadCoreAnimation(def_->core_model, file, def_->scale);
    if (id < 0) {
      LOG_ERROR("Cal3d error: %s: %s\n", file, cal3d_last_error_text().c_str());
      return;
    }
    CalCoreAnimation* animation = def_->core_model->getCoreAnimation(id);
    if (!animation) {
      LOG_ERROR("No Anim: %s\n", file);
      return;
    }
    // The count grows only here, after the load has succeeded, so a failed file leaves no hole in
    // the group. A group can still exist with a count of 0 when none of its files loaded.
    anim_slot& slot = group.anims[group.count++];
    slot = EMPTY_SLOT;
    slot.anim_index = id;
    slot.duration = animation->getDuration();
  }

  void read_emote_frame(const xmlNode* node) {
    const int index = attr_int(node, "index");
    if (!def_->emote_frames) {
      // The table is made on the first emote, so types without emotes keep a null pointer. It is
      // given free() to release its values, which is why the slots below come from malloc. After a
      // successful insert the table owns the slot.
      def_->emote_frames = alloc_hash_table(EMOTE_FRAME_BUCKETS, hash_key_identity, hash_keys_equal, free);
      if (!def_->emote_frames) {
        LOG_ERROR("Out of memory for the emote frames of actor def %s", actor_name());
        return;
      }
    }
    auto* slot = static_cast<anim_slot*>(malloc(sizeof(anim_slot)));
    if (!slot) return;
    *slot = anim_of(def_, node);
    // Keys are the frame numbers; a later frame of the same number is found first.
    if (!hash_table_insert(def_->emote_frames, static_cast<uint64_t>(static_cast<int64_t>(index)), slot)) free(slot);
  }

  // --- parts ---

  // The entry of the part element's id in the table (made on first use), or null after
  // logging the element.
  template <typename T>
  T* part_slot(const xmlNode* node, T* actor_definition::*table, int capacity, int id) {
    if (id < 0 || id >= capacity) {
      LOG_ERROR("Unable to find id/property node %s\n", xml_element_name(node));
      return nullptr;
    }
    if (!(def_->*table)) def_->*table = new_part_table<T>(capacity);
    if (!(def_->*table)) return nullptr;
    T* entry = &(def_->*table)[id];
    // Set before the children are read, so a part with an unknown child can still be looked up. A
    // repeated id gets the same entry back, with the earlier fields still in it.
    entry->defined = 1;
    return entry;
  }

  // Reads the part element's children through read_field; a child it does not take is
  // logged as an unknown property of the part, and the others are still read.
  template <typename ReadField>
  bool read_part_children(const xmlNode* node, const char* part, ReadField read_field) {
    bool ok = true;
    xml_for_each_element(node, [&](const xmlNode* child) {
      if (read_field(child)) return;
      LOG_ERROR("unknown %s property \"%s\"", part, xml_element_name(child));
      ok = false;
    });
    return ok;
  }

  // head, cape, helmet, neck
  bool read_body_part(const xmlNode* node, part_entry* actor_definition::*table, int capacity, const char* part,
                      bool skin_default) {
    if (!has_content(node, actor_name())) return false;
    // Heads may use "number" in place of "id", but only when "id" is absent. A malformed id stays
    // -1 and part_slot rejects the element.
    int id = attr_int(node, "id");
    if (table == &actor_definition::heads && !has_attr(node, "id") && has_attr(node, "number"))
      id = xml_attr_lookup(node, "number", "head number", head_number_names);
    part_entry* entry = part_slot(node, table, capacity, id);
    if (!entry) return false;
    const bool ok = read_part_children(node, part, [&](const xmlNode* child) { return read_worn_field(entry, child); });
    const xmlNode* fallback = default_for(defaults_, node);
    // Heads pass false, so a head without a skin of its own keeps the field empty even when the
    // default has one.
    if (skin_default) take_defaults(fallback, {{"skin", entry->skin}});
    take_defaults(fallback, {{"mesh", entry->mesh}});
    entry->mesh_index = load_part_mesh(def_, entry->mesh, def_->*table, capacity, def_->mesh_scale);
    return ok;
  }

  bool read_shield(const xmlNode* node) {
    if (!has_content(node, actor_name())) return false;
    shield_part_entry* entry = part_slot(node, &actor_definition::shields, MAX_SHIELD_PARTS, attr_int(node, "id"));
    if (!entry) return false;
    // The missile child is taken first and the rest goes to the reader shared with other worn
    // items. A shield without that child keeps missile_type at -1.
    const bool ok = read_part_children(node, "shield", [&](const xmlNode* child) {
      if (!xml_element_named(child, "missile")) return read_worn_field(entry, child);
      entry->missile_type = xml_node_int(child);
      return true;
    });
    take_defaults(default_for(defaults_, node), {{"mesh", entry->mesh}});
    entry->mesh_index = load_part_mesh(def_, entry->mesh, def_->shields, MAX_SHIELD_PARTS, def_->bone_scale);
    return ok;
  }

  bool read_weapon(const xmlNode* node) {
    if (!has_content(node, actor_name())) return false;
    const int id = attr_int(node, "id");
    weapon_part_entry* entry = part_slot(node, &actor_definition::weapons, MAX_WEAPON_PARTS, id);
    if (!entry) return false;
    // A missing turn_horse stays -1 and can be told from 0. unarmed is reduced to 0 or 1: missing
    // gives -1 and so 0, "2" gives 1.
    entry->turn_horse = attr_int(node, "turn_horse");
    entry->unarmed = attr_int(node, "unarmed") > 0 ? 1 : 0;
    const bool ok = read_part_children(node, "weapon", [&](const xmlNode* child) {
      if (read_worn_field(entry, child)) return true;
      const char* name = xml_element_name(child);
      for (int slot = 0; slot < NUM_WEAPON_FRAMES; ++slot)
        if (strcasecmp(name, names().weapon[slot].c_str()) == 0) {
          entry->frames[slot] = anim_of(def_, child);
          return true;
        }
      // "snd_attack_up1".."snd_attack_down10" give only the sound of frames 0 to 19.
      for (int slot = 0; slot < 20; ++slot)
        if (strcasecmp(name, ("snd_" + names().weapon[slot].substr(4)).c_str()) == 0) {
          // Cutting four characters turns "cal_attack_down3" of slot 12 into "snd_attack_down3".
          // Without a sound configuration the child is still accepted, so it does not count as an
          // unknown property.
          if (sound_config_loaded()) {
            const std::string sound = xml_element_text(child);
            // This changes only the sound of the slot, while the matching "cal_" child replaces
            // the slot whole. The "snd_" child therefore has to follow it.
            set_frame_sound(&entry->frames[slot], sound.c_str(), xml_attr_string(child, "sound_scale"));
          }
          return true;
        }
      return false;
    });
    const xmlNode* fallback = default_for(defaults_, node);
    take_defaults(fallback, {{"skin", entry->skin}});
    // Weapons 47 and 48 are drawn without a mesh of their own even when a default has one.
    if (id != 47 && id != 48) take_defaults(fallback, {{"mesh", entry->mesh}});
    entry->mesh_index = load_part_mesh(def_, entry->mesh, def_->weapons, MAX_WEAPON_PARTS, def_->bone_scale);
    return ok;
  }

  bool read_shirt(const xmlNode* node) {
    if (!has_content(node, actor_name())) return false;
    shirt_part_entry* entry = part_slot(node, &actor_definition::shirts, MAX_SHIRT_PARTS, attr_int(node, "id"));
    if (!entry) return false;
    const bool ok = read_part_children(node, "shirt", [&](const xmlNode* child) {
      return copy_named_field(child, {{"mesh", entry->mesh},
                                      {"arms", entry->arms},
                                      {"torso", entry->torso},
                                      {"armsmask", entry->armsmask},
                                      {"torsomask", entry->torsomask}});
    });
    // Only these three names have defaults; a shirt without its masks keeps them empty.
    take_defaults(default_for(defaults_, node), {{"arms", entry->arms}, {"mesh", entry->mesh}, {"torso", entry->torso}});
    entry->mesh_index = load_part_mesh(def_, entry->mesh, def_->shirts, MAX_SHIRT_PARTS, def_->mesh_scale);
    return ok;
  }

  bool read_skin(const xmlNode* node) {
    if (!has_content(node, actor_name())) return false;
    int id = attr_int(node, "id");
    // color="tan" gives id 3, and as with heads the name counts only when there is no "id". Skins
    // are textures alone, so no mesh is loaded at the end.
    if (!has_attr(node, "id") && has_attr(node, "color"))
      id = xml_attr_lookup(node, "color", "skin color", skin_colour_names);
    skin_part_entry* entry = part_slot(node, &actor_definition::skins, MAX_SKIN_PARTS, id);
    if (!entry) return false;
    const bool ok = read_part_children(node, "skin", [&](const xmlNode* child) {
      return copy_named_field(child, {{"hands", entry->hands},
                                      {"head", entry->head},
                                      {"torso", entry->torso},
                                      {"arms", entry->arms},
                                      {"legs", entry->legs},
                                      {"feet", entry->feet}});
    });
    take_defaults(default_for(defaults_, node), {{"hands", entry->hands}, {"head", entry->head}});
    return ok;
  }

  // legs, boots; the mask child is named for the part ("legsmask", "bootsmask").
  bool read_leg_part(const xmlNode* node, leg_part_entry* actor_definition::*table, int capacity, const char* part) {
    if (!has_content(node, actor_name())) return false;
    leg_part_entry* entry = part_slot(node, table, capacity, attr_int(node, "id"));
    if (!entry) return false;
    // The field list below keeps a raw pointer into this string, so it has to live until all
    // children are read.
    const std::string mask_name = std::string(part) + "mask";
    const bool ok = read_part_children(node, part, [&](const xmlNode* child) {
      if (xml_element_named(child, "glow")) {
        entry->glow = glow_of(child);
        return true;
      }
      return copy_named_field(child, {{"skin", entry->skin}, {"mesh", entry->mesh}, {mask_name.c_str(), entry->mask}});
    });
    take_defaults(default_for(defaults_, node), {{"skin", entry->skin}, {"mesh", entry->mesh}});
    entry->mesh_index = load_part_mesh(def_, entry->mesh, def_->*table, capacity, def_->mesh_scale);
    return ok;
  }

  bool read_texture_part(const xmlNode* node, part_texture_entry* actor_definition::*table, int capacity) {
    if (!has_content(node, actor_name())) return false;
    part_texture_entry* entry = part_slot(node, table, capacity, attr_int(node, "id"));
    if (!entry) return false;
    // The element's own text is the texture name. There are no child elements to read, and
    // defaults do not apply.
    copy_text(entry->texture, sizeof(entry->texture), node);
    return true;
  }

  // --- sounds ---

  bool read_sounds(const xmlNode* node) {
    // Without a sound configuration there are no names to look up: skipped without a word.
    if (!sound_config_loaded()) return true;
    if (!has_content(node, actor_name())) return false;
    bool ok = true;
    xml_for_each_element(node, [&](const xmlNode* child) {
      const std::string sound = xml_element_text(child);
      const char* gain = xml_attr_string(child, "sound_scale");
      if (xml_element_named(child, "battlecry")) {
        // An unknown battlecry is logged and leaves the sound as it was, without failing the
        // actor. The scale is set in either case, to 1 when the attribute is missing.
        const int type = sound.empty() ? -1 : find_sound_type_by_name(sound.c_str());
        if (type < 0)
          LOG_ERROR("Unknown battlecry sound (%s) in actor def: %s", sound.c_str(), actor_name());
        else
          def_->battlecry_sound = type;
        def_->battlecry_sound_scale = gain[0] ? static_cast<float>(atof(gain)) : 1.0f;
        return;
      }
      for (const xml_name_value* f = sound_frame_names; f->name; ++f)
        if (xml_element_named(child, f->name)) {
          // Only the sound of the slot is set, while read_frames replaces whole slots. "sounds"
          // therefore has to stand after "frames", or the frame elements overwrite what was set
          // here.
          set_frame_sound(&def_->frames[f->value], sound.c_str(), gain);
          return;
        }
      LOG_ERROR("Unknown sound \"%s\"", xml_element_name(child));
      ok = false;
    });
    return ok;
  }

  // --- attachments ---

  // The bone of that name in the skeleton of the type, or -1 after logging.
  int attachment_bone(int type, const xmlNode* node) {
    // The model of the named type has to be loaded already. For a parent bone that is the other
    // actor of the pair, so its element must come earlier in the files.
    CalCoreModel* model = actors_defs[type].core_model;
    CalCoreSkeleton* skeleton = model ? model->getCoreSkeleton() : nullptr;
    if (!skeleton) {
      LOG_ERROR("the skeleton for actor type %d doesn't exist!", type);
      return -1;
    }
    const std::string bone = xml_element_text(node);
    const int id = find_bone_by_name(skeleton, bone.c_str());
    if (id < 0) LOG_ERROR("bone %s was not found in skeleton of actor type %d", bone.c_str(), type);
    return id;
  }

  bool read_attachment(const xmlNode* node) {
    if (!has_content(node, actor_name())) return false;
    const int other = attr_int(node, "id");
    if (other < 0 || other >= MAX_ACTOR_DEFS) {
      LOG_ERROR("Unable to find id/property node %s\n", xml_element_name(node));
      return false;
    }
    // The entry is not reset here: read_actor did that for the whole row. Two attachment elements
    // for the same id therefore add up in one entry.
    attachment_def& att = attachment_defs[type_][other];
    bool ok = true;
    xml_for_each_element(node, [&](const xmlNode* child) {
      // Animations go into the holder's model, so "holder" has to come first.
      actor_definition* owner = att.is_holder ? &actors_defs[other] : def_;
      if (xml_element_named(child, "holder")) {
        att.is_holder = xml_node_bool(child);
      } else if (xml_element_named(child, "parent_bone")) {
        // The parent bone is searched in the other type's skeleton and the local bone in this
        // type's own. A bone that is not found leaves -1 in the entry and fails the element.
        att.parent_bone = attachment_bone(other, child);
        ok = att.parent_bone >= 0 && ok;
      } else if (xml_element_named(child, "local_bone")) {
        att.local_bone = attachment_bone(type_, child);
        ok = att.local_bone >= 0 && ok;
      } else if (xml_element_named(child, "held_shift")) {
        for (const xmlAttr* a = child->properties; a; a = a->next) {
          const char* name = a->name ? reinterpret_cast<const char*>(a->name) : "";
          // libxml2 keeps an attribute's value in a child text node, and an empty attribute may
          // have none. It then reads as "", which atof turns into 0. An axis that is not given
          // keeps the value from the reset.
          const char* value = a->children && a->children->content ? reinterpret_cast<const char*>(a->children->content) : "";
          const int axis = strcasecmp(name, "x") == 0 ? 0 : strcasecmp(name, "y") == 0 ? 1 : strcasecmp(name, "z") == 0 ? 2 : -1;
          if (axis < 0) {
            LOG_ERROR("unknown attachment shift attribute \"%s\"", name);
            ok = false;
          } else {
            att.shift[axis] = static_cast<float>(atof(value));
          }
        }
      } else if (xml_element_named(child, "CAL_held_walk")) {
        att.held_walk = anim_of(owner, child);
      } else if (xml_element_named(child, "CAL_held_run")) {
        att.held_run = anim_of(owner, child);
      } else if (xml_element_named(child, "CAL_held_idle")) {
        att.held_idle = anim_of(owner, child);
      } else if (xml_element_named(child, "CAL_held_pain")) {
        att.held_pain = anim_of(owner, child);
      } else if (xml_element_named(child, "CAL_held_armed_pain")) {
        att.held_armed_pain = anim_of(owner, child);
      } else {
        LOG_ERROR("unknown attachment property \"%s\"", xml_element_name(child));
        ok = false;
      }
    });
    return ok;
  }

  actor_definition* def_;
  // The row of attachment_defs that this reader writes.
  int type_;
  // Null until a "defaults" element is met, and default_for accepts that. It points into the XML
  // tree and is valid only while the document is.
  const xmlNode* defaults_ = nullptr;
};

// --- One "actor" element ---

void free_parts(actor_definition& d) {
  free(d.heads);
  free(d.shields);
  free(d.capes);
  free(d.helmets);
  free(d.necks);
  free(d.weapons);
  free(d.shirts);
  free(d.skins);
  free(d.hair);
  free(d.eyes);
  free(d.boots);
  free(d.legs);
  // Nulling matters as much as freeing: part_slot allocates a table only when the pointer is null,
  // part_lookup reads null as "no such parts", and a second call then frees nothing twice.
  d.heads = d.capes = d.helmets = d.necks = nullptr;
  d.shields = nullptr;
  d.weapons = nullptr;
  d.shirts = nullptr;
  d.skins = nullptr;
  d.hair = d.eyes = nullptr;
  d.boots = d.legs = nullptr;
}

void free_models(actor_definition& d) {
  // Runs while the core model still exists. It is also called for slots that were never loaded, so
  // it has to cope with a type that has no hardware model.
  free_actor_type_hardware_model(&d);
  delete d.core_model;
  d.core_model = nullptr;
}

void free_emote_frames(actor_definition& d) {
  destroy_hash_table(d.emote_frames);
  d.emote_frames = nullptr;
}

// An unused record has type 0, just like a loaded actor of id 0, so for id 0 only the name shows
// that the slot is taken.
bool slot_in_use(const actor_definition& d) { return d.actor_type > 0 || d.actor_name[0]; }

bool read_actor(const xmlNode* actor) {
  const char* type_name = xml_attr_string(actor, "type");
  const int id = attr_int(actor, "id");
  if (id < 0 || id >= MAX_ACTOR_DEFS) {
    LOG_ERROR("Data Error in %s(%d): Actor ID out of range %d", type_name, id, id);
    return false;
  }
  actor_definition& def = actors_defs[id];
  // A second element with the same id is logged but does not fail; the later one wins.
  if (slot_in_use(def)) LOG_ERROR("Data Error in %s(%d): Already loaded %s(%d)", type_name, id, def.actor_name, id);
  // The new element overwrites the old definition whole, so nothing of it is kept.
  free_parts(def);
  free_models(def);
  free_emote_frames(def);
  // The tables have to be freed before this assignment, which drops the last pointers to them.
  // Everything after it sets the fields whose neutral value is not zero: scales of 1, indexes of
  // -1 and a step of 250.
  def = actor_definition{};
  def.actor_type = id;
  strcpy_capped(def.actor_name, type_name, sizeof(def.actor_name));
  def.actor_scale = def.scale = def.mesh_scale = def.bone_scale = 1.0f;
  for (idle_group& g : def.idle_groups)
    for (anim_slot& s : g.anims) s = EMPTY_SLOT;
  for (anim_slot& f : def.frames) f = EMPTY_SLOT;
  def.skeleton_type = -1;
  def.battlecry_sound = -1;
  def.battlecry_sound_scale = 1.0f;
  def.step_duration = 250;
  for (attachment_def& att : attachment_defs[id]) {
    att = attachment_def{};
    for (anim_slot* s : {&att.held_walk, &att.held_run, &att.held_idle, &att.held_pain, &att.held_armed_pain})
      *s = EMPTY_SLOT;
  }

  if (!has_content(actor, def.actor_name)) return false;
  definition_reader reader(&def, id);
  const bool ok = reader.read(actor);

  // Done once and last, when bone_scale has its final value. It runs even if some child failed, so
  // a partly read actor still has a consistent skeleton.
  if (def.core_model && def.core_model->getCoreSkeleton()) def.core_model->getCoreSkeleton()->scale(def.bone_scale);

  // Also true when heads exist but entry 0 names no mesh. Any shirt table that was read is thrown
  // away then, so that shirts[0] holds the actor's one mesh.
  if (!def.heads || !def.heads[0].mesh[0]) {
    // A simple actor: its one mesh stands in the first shirt entry.
    free(def.shirts);
    def.shirts = new_part_table<shirt_part_entry>(MAX_SHIRT_PARTS);
    if (def.shirts) {
      def.shirts[0].defined = 1;
      def.shirts[0].mesh_index =
          load_part_mesh<shirt_part_entry>(&def, def.mesh_name, nullptr, 0, def.mesh_scale, true);
    }
  }
  // Comes last because the meshes, the simple actor's included, have to be in the core model by
  // then.
  if (use_animation_program) build_actor_type_hardware_model(&def);
  return ok;
}

// The root's children: "actor" elements, and includes read the same way.
bool read_root_children(const xmlNode* root) {
  bool ok = true;
  xml_for_each_element(root, [&](const xmlNode* node) {
    if (xml_element_named(node, "actor")) {
      // read_actor stands first so that a failed actor does not keep the following ones from being
      // read.
      ok = read_actor(node) && ok;
    } else {
      LOG_ERROR("parse error: actor or include expected");
      ok = false;
    }
  });
  return ok;
}

}  // namespace

int read_actor_defs_file(const char* path) {
  // Nothing is cleared here: a file read this way adds its actors to those present and replaces
  // the ones with the same id.
  return xml_read_definition_file(path, "actor defs", "actor", "actors", read_root_children);
}

void clear_actor_definitions() {
  for (actor_definition& d : actors_defs) {
    free_parts(d);
    free_models(d);
    free_emote_frames(d);
    d = actor_definition{};
  }
  for (auto& row : attachment_defs)
    for (attachment_def& a : row) a = attachment_def{};
}

int load_actor_definitions() {
  // Clearing first frees what an earlier load left, so loading again does not leak. The Cal3D
  // loading mode is set before any skeleton, mesh or animation file is opened.
  clear_actor_definitions();
  set_cal3d_loading_mode();
  char path[120];
  snprintf_capped(path, sizeof(path), "%s/%s", ACTOR_DEFS_DIR, ACTOR_DEFS_FILE);
  return read_actor_defs_file(path);
}

// Names, numbers and emote tables stay, so actor_def_for_type still returns the record while its
// part lookups give null. The emote tables have their own release in free_actor_emote_frames.
void free_actor_defs() {
  for (actor_definition& d : actors_defs) {
    free_parts(d);
    free_models(d);
  }
}

int read_actor_frames(int actor_type, const xmlNode* frames) {
  if (actor_type < 0 || actor_type >= MAX_ACTOR_DEFS || !frames) {
    LOG_ERROR("No actor def %d to read frames into", actor_type);
    return 0;
  }
  // The animations go into the model the type already has, so its definition must have been loaded
  // before. A slot that is not named in frames keeps its animation.
  definition_reader reader(&actors_defs[actor_type], actor_type);
  return reader.read_frames(frames) ? 1 : 0;
}

void free_actor_emote_frames() {
  for (actor_definition& d : actors_defs) free_emote_frames(d);
}

const actor_definition* actor_def_for_type(int actor_type) {
  if (actor_type < 0 || actor_type >= MAX_ACTOR_DEFS || !slot_in_use(actors_defs[actor_type])) return nullptr;
  return &actors_defs[actor_type];
}

const anim_slot* find_emote_frame(const actor_definition* definition, int frame) {
  if (!definition || !definition->emote_frames) return nullptr;
  // The key is widened exactly as in read_emote_frame. Going through int64_t turns -1 into 64 one
  // bits on both sides; a different cast in one place would make negative numbers impossible to
  // find. The result belongs to the table and ends with it.
  hash_entry* entry = hash_table_find(definition->emote_frames, static_cast<uint64_t>(static_cast<int64_t>(frame)));
  return entry ? static_cast<const anim_slot*>(entry->value) : nullptr;
}

// This and the getters below differ only in table and capacity. What they return points into the
// definition's table and is valid until that table is freed or the type is read again.
const part_entry* actor_def_head(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::heads, MAX_HEAD_PARTS, id);
}
const shield_part_entry* actor_def_shield(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::shields, MAX_SHIELD_PARTS, id);
}
const part_entry* actor_def_cape(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::capes, MAX_CAPE_PARTS, id);
}
const part_entry* actor_def_helmet(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::helmets, MAX_HELMET_PARTS, id);
}
const part_entry* actor_def_neck(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::necks, MAX_NECK_PARTS, id);
}
const weapon_part_entry* actor_def_weapon(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::weapons, MAX_WEAPON_PARTS, id);
}
const shirt_part_entry* actor_def_shirt(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::shirts, MAX_SHIRT_PARTS, id);
}
const skin_part_entry* actor_def_skin(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::skins, MAX_SKIN_PARTS, id);
}
const part_texture_entry* actor_def_hair(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::hair, MAX_HAIR_PARTS, id);
}
const part_texture_entry* actor_def_eyes(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::eyes, MAX_EYES_PARTS, id);
}
const leg_part_entry* actor_def_boots(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::boots, MAX_BOOTS_PARTS, id);
}
const leg_part_entry* actor_def_legs(const actor_definition* d, int id) {
  return part_lookup(d, &actor_definition::legs, MAX_LEGS_PARTS, id);
}

// Until the definitions carry their own value every type shares one of a grown person's
// proportions: standing, 1.5 times it puts the camera's target at eye level.
float actor_type_camera_height(int actor_type) {
  (void)actor_type;
  // The argument is ignored, so a type number that has no definition gets the same height and
  // needs no check first.
  return 1.0f;
}

// Spells and sigils: the definitions read once at start-up, the sigils owned, the cast flags,
// composing and casting, the server's spell messages, the active spell slots with their buff
// durations and their drawing over the game window, and the last spell for the repeat key.
//
// Invariants: spells_count <= SPELLS_MAX and groups_count <= SPELL_GROUPS_MAX whatever the
// file holds (entries past a table are logged and left out); a group's spells are indices
// below spells_count; `buff_request_bit` is 0 or one bit of `buff_pending_mask`'s table.
//
// Main thread only.
#include "windows/spells.h"

#include <GL/gl.h>
#include <SDL.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/quickspells.h"
#include "items/inventory.h"
#include "items/item_grid.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "sound/sound_objects.h"
#include "items/counters.h"
#include "ui/managed_windows.h"
#include "ui/named_colours.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/stats.h"
#include "world/pathfinder.h"
#include "xml/xmlhelper.h"

namespace {
constexpr char SPELLS_FILE[] = "./spells.xml";
constexpr int SPELLS_FILE_VERSION = 1;
// The effect number tied to poison_count: the slot list raises the count when it holds this
// effect, removing it from a slot clears the count, and the number is drawn over slots that carry
// it.
constexpr int POISON_EFFECT = 2;
constexpr uint8_t EMPTY_SLOT_BYTE = 255;
// An unanswered duration request is given up after this, with every pending one.
constexpr uint32_t BUFF_REQUEST_TIMEOUT_MS = 10000;
// The game clock wraps after a game day.
constexpr int GAME_DAY_SECONDS = 21600;
// The sigils texture is an 8 x 8 grid; active effects use the icons from 32 on.
constexpr int ICON_GRID = 8;
// Effect 2 thus uses icon 34, the third column of the fifth row. Effects above 31 would land past
// the 64 icons, and draw_sigil_icon draws nothing for them.
constexpr int EFFECT_ICON_BASE = 32;
constexpr float ALPHA_TEST_REF = 0.05f;
// One less than the size of magic_help_text, which leaves room for the terminator.
constexpr int HELP_TEXT_MAX = 255;

struct buff_bit_row {
  int effect;
  int bit;
};
// Each bit is a different power of two and is looked up both ways: effect to bit when asking, bit
// to effect when the answer comes. The request carries the bit in two bytes, so a new row's bit
// must fit in 16 bits.
constexpr buff_bit_row BUFF_BIT_TABLE[] = {{11, 1},  {3, 2},    {1, 4},   {23, 8},  {24, 16},  {25, 32},
                                           {0, 64},  {7, 128},  {5, 256}, {6, 512}, {-1, 1024}};

uint32_t sdl_ticks() { return SDL_GetTicks(); }
}  // namespace

// A pointer, so that another clock can be put in place of SDL's. Its values are compared only by
// unsigned subtraction, which stays right when the millisecond counter wraps.
uint32_t (*spells_clock)() = sdl_ticks;

// Per run: the definitions (start-up), then what the server's messages rebuild.
spell_info spells_list[SPELLS_MAX];
int spells_count = 0;
sigil_info sigils_list[SIGILS_MAX];
spell_group groups_list[SPELL_GROUPS_MAX];
int groups_count = 0;
int spells_xml_loaded = 0;
// Effect -1 marks an empty slot. A duration of 0 means none is known, so the icon is drawn without
// its duration background.
active_spell_slot active_spells[ACTIVE_SPELL_SLOTS] = {
    {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0},
    {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}};
int poison_count = 0;
// Sigil ids, -1 for an empty place. Empty places may lie between filled ones; build_spell_message
// closes the gaps when it writes the message.
int spell_in_progress[SPELL_SIGIL_SLOTS] = {-1, -1, -1, -1, -1, -1};
int selected_spell = -1;
char magic_help_text[256] = "";
int magic_help_pinned = 0;
char spell_description_text[256] = "";
char last_spell_name[60] = "";
// Follows the server's cast replies: 1 after a completed cast, 2 while a location must be picked,
// 3 while an actor must be picked, 0 after a failed or invalid one.
int spell_cast_state = 0;
int spell_window_start_mini = 0;

namespace {
// Per run: the last spell sent (whole, up to SPELL_MESSAGE_MAX bytes), the buff-duration
// requests (pending bits, the bit asked for, when it was asked in spells_clock ms), the id of
// your actor seen last (-1 never) and the sigils texture.
uint8_t last_message[SPELL_MESSAGE_MAX];
int last_message_length = 0;
// One bit per effect, so asking twice for the same effect before an answer still costs one
// request.
int buff_pending_mask = 0;
int buff_request_bit = 0;
uint32_t buff_request_time = 0;
int remembered_actor_id = -1;
texture_handle sigils_texture = TEXTURE_NONE;

void console_line(int colour, const char* text) { add_coloured_text_line(colour, 3, text, -1); }

// The -1 marks matter because 0 is a valid sigil id. The checks in refresh_spell_cast_flags stop
// at the first negative reagent id and the first null stat, so unused places must hold those
// values before a spell is read.
void clear_definitions() {
  for (int i = 0; i < SIGILS_MAX; ++i) sigils_list[i] = {i, "", "", 0};
  for (spell_info& s : spells_list) {
    s = spell_info{};
    s.image = -1;
    s.buff = -1;
    for (int& sigil : s.sigils) sigil = -1;
    for (int& r : s.reagents_id) r = -1;
    for (uint16_t& u : s.reagents_uid) u = REAGENT_ANY_UID;
  }
  for (spell_group& g : groups_list) {
    g = spell_group{};
    for (int& s : g.spells) s = -1;
  }
  spells_count = 0;
  groups_count = 0;
  magic_help_text[0] = '\0';
  spell_description_text[0] = '\0';
}

// The conversion is limited to size - 1 characters to leave room for the terminator; a text that
// can't be converted leaves the field empty.
void copy_latin1(char* dest, size_t size, const std::string& utf8) {
  std::string text;
  if (!xml_utf8_to_latin1(utf8.c_str(), static_cast<int>(size) - 1, text)) text.clear();
  strcpy_capped(dest, text.c_str(), size);
}

// The first child element of that name (any case), or null.
const xmlNode* child_named(const xmlNode* node, const char* name) {
  const xmlNode* found = nullptr;
  xml_for_each_element(node, [&](const xmlNode* child) {
    if (!found && xml_element_named(child, name)) found = child;
  });
  return found;
}

// Text that doesn't start with a number reads as 0, so a malformed element can't be told from a
// real 0.
int node_int(const xmlNode* node) { return static_cast<int>(strtol(xml_element_text(node).c_str(), nullptr, 10)); }

// The skill a "lvl" element names by its short name, in the order of testing; null none.
stat_pair* skill_by_short_name(const char* name) {
  struct skill_name {
    const name_short_string* names;
    stat_pair* stat;
  };
  const skill_name skills[] = {
      {&stat_skills_manu, &player_stats.manufacturing}, {&stat_skills_alch, &player_stats.alchemy},
      {&stat_skills_magic, &player_stats.magic},        {&stat_skills_summon, &player_stats.summoning},
      {&stat_skills_attack, &player_stats.attack},      {&stat_skills_defense, &player_stats.defense},
      {&stat_skills_crafting, &player_stats.crafting},  {&stat_skills_engineering, &player_stats.engineering},
      {&stat_skills_potion, &player_stats.potion},      {&stat_skills_tailoring, &player_stats.tailoring},
      {&stat_skills_ranging, &player_stats.ranging},    {&stat_skills_overall, &player_stats.overall},
      {&stat_skills_harvest, &player_stats.harvesting}};
  // The result points at the live stat and not at a copy, so the spell's level check follows the
  // stat's current value at each refresh without reading the definitions again.
  for (const skill_name& s : skills)
    if (strcmp(name, s.names->shortname) == 0) return s.stat;
  return nullptr;
}

// Fills the entry at `index`, which must be below SPELLS_MAX and freshly cleared: a missing
// element is logged and leaves the cleared value standing. A missing buff isn't logged, since a
// spell may have none. The index is also added to each group the spell names.
void read_spell(const xmlNode* node, int index) {
  spell_info& s = spells_list[index];
  const xmlNode* name = child_named(node, "name");
  if (name)
    copy_latin1(s.name, sizeof(s.name), xml_element_text(name));
  else
    LOG_ERROR("No name for %d spell", index);
  if (const xmlNode* desc = child_named(node, "desc"))
    copy_latin1(s.description, sizeof(s.description), xml_element_text(desc));
  else
    LOG_ERROR("No desc for spell '%s'[%d]", s.name, index);
  if (const xmlNode* id = child_named(node, "id"))
    s.id = node_int(id);
  else
    LOG_ERROR("No id for spell '%s'[%d]", s.name, index);
  if (const xmlNode* icon = child_named(node, "icon"))
    s.image = node_int(icon);
  else
    LOG_ERROR("No icon for spell '%s'[%d]", s.name, index);
  if (const xmlNode* mana = child_named(node, "mana"))
    s.mana = node_int(mana);
  else
    LOG_ERROR("No mana for spell '%s'[%d]", s.name, index);
  if (const xmlNode* buff = child_named(node, "buff")) s.buff = node_int(buff);

  // These count the elements seen, rejected ones included, so the errors at the end report only
  // kinds that are wholly absent.
  int levels = 0, groups = 0, sigils = 0, reagents = 0;
  bool requirements_ended = false;
  xml_for_each_element(node, [&](const xmlNode* child) {
    if (xml_element_named(child, "lvl")) {
      ++levels;
      // An unknown skill leaves a null entry, which ends the checks there; nothing after it
      // is kept, as it would never be tested.
      if (requirements_ended) return;
      // While requirements_ended is false every earlier lvl element was stored, so the count less
      // one is the next free place.
      const int at = levels - 1;
      if (at >= SPELL_REQUIREMENTS_MAX) {
        LOG_ERROR("Too many lvl elements for spell '%s'[%d], only %d kept", s.name, index, SPELL_REQUIREMENTS_MAX);
        requirements_ended = true;
        return;
      }
      s.requirement_level[at] = node_int(child);
      s.requirement_stat[at] = skill_by_short_name(xml_attr_string(child, "skill"));
      if (!s.requirement_stat[at]) requirements_ended = true;
    } else if (xml_element_named(child, "group")) {
      ++groups;
      const int group = node_int(child);
      if (group < 0 || group >= SPELL_GROUPS_MAX) {
        LOG_ERROR("Invalid group %d for spell '%s'[%d]", group, s.name, index);
        return;
      }
      // The group is used by its number straight away, whether or not its description has been
      // read. That lets the spell list come before or after the Groups section.
      spell_group& g = groups_list[group];
      if (g.count >= SPELLS_MAX) {
        LOG_ERROR("Group %d is full, spell '%s'[%d] left out", group, s.name, index);
        return;
      }
      g.spells[g.count++] = index;
    } else if (xml_element_named(child, "sigil")) {
      const int sigil = node_int(child);
      // A rejected sigil still uses up its place: the ids 3, -4, 5 are stored as 3, -1, 5. Code
      // that walks the sigils must therefore skip -1 and not stop at it.
      if (sigils >= SPELL_SIGIL_SLOTS || sigil < 0 || sigil >= SIGILS_MAX) {
        LOG_ERROR("Invalid or extra sigil %d for spell '%s'[%d]", sigil, s.name, index);
        ++sigils;
        return;
      }
      s.sigils[sigils++] = sigil;
    } else if (xml_element_named(child, "reagent")) {
      if (reagents >= SPELL_REAGENTS_MAX) {
        LOG_ERROR("Too many reagents for spell '%s'[%d], only %d kept", s.name, index, SPELL_REAGENTS_MAX);
        ++reagents;
        return;
      }
      s.reagents_id[reagents] = xml_attr_int(child, "id");
      const int uid = xml_attr_int(child, "uid");
      // The attribute's text is tested as well, so that a missing uid isn't taken for a number.
      // Missing, empty or negative leaves REAGENT_ANY_UID, which matches every item with the right
      // image.
      if (*xml_attr_string(child, "uid") && uid >= 0) s.reagents_uid[reagents] = static_cast<uint16_t>(uid);
      s.reagents_qty[reagents] = node_int(child);
      ++reagents;
    }
  });
  if (levels == 0) LOG_ERROR("No lvl for spell '%s'[%d]", s.name, index);
  if (groups == 0) LOG_ERROR("No group for spell '%s'[%d]", s.name, index);
  if (sigils == 0) LOG_ERROR("No sigil for spell '%s'[%d]", s.name, index);
  if (reagents == 0) LOG_ERROR("No reagent for spell '%s'[%d]", s.name, index);
}

void read_spell_list(const xmlNode* list) {
  xml_for_each_element(list, [&](const xmlNode* node) {
    if (!xml_element_named(node, "spell")) return;
    // Each spell past the table is logged and skipped, while the rest of the file is still read.
    if (spells_count >= SPELLS_MAX) {
      LOG_ERROR("Too many spells in %s, only %d kept", SPELLS_FILE, SPELLS_MAX);
      return;
    }
    read_spell(node, spells_count++);
  });
}

void read_sigil_list(const xmlNode* list) {
  xml_for_each_element(list, [&](const xmlNode* node) {
    if (!xml_element_named(node, "sigil")) return;
    const int id = xml_attr_int(node, "id");
    if (id < 0 || id >= SIGILS_MAX) {
      LOG_ERROR("Invalid sigil id %d in %s", id, SPELLS_FILE);
      return;
    }
    sigil_info& sigil = sigils_list[id];
    sigil.id = id;
    copy_latin1(sigil.name, sizeof(sigil.name), xml_attr_string(node, "name"));
    copy_latin1(sigil.description, sizeof(sigil.description), xml_element_text(node));
    // A defined sigil counts as owned until set_known_sigils overwrites the flags with the
    // server's masks.
    sigil.owned = 1;
  });
}

void read_groups(const xmlNode* list) {
  xml_for_each_element(list, [&](const xmlNode* node) {
    if (!xml_element_named(node, "group")) return;
    const int id = xml_attr_int(node, "id");
    if (id < 0 || id >= SPELL_GROUPS_MAX) {
      LOG_ERROR("Invalid group id %d in %s", id, SPELLS_FILE);
      return;
    }
    // Only the description is written here. The spells and their count may already have been
    // filled by read_spell and must stay.
    copy_latin1(groups_list[id].description, sizeof(groups_list[id].description), xml_element_text(node));
    if (groups_count < SPELL_GROUPS_MAX) ++groups_count;
  });
}

void use_built_in_sigils() {
  const name_desc_string* names[BUILT_IN_SIGIL_COUNT] = {
      &sigil_change,  &sigil_restore, &sigil_space,     &sigil_increase, &sigil_decrease, &sigil_temporary,
      &sigil_permanent, &sigil_move,  &sigil_local,     &sigil_global,   &sigil_fire,     &sigil_water,
      &sigil_air,     &sigil_earth,   &sigil_spirit,    &sigil_matter,   &sigil_energy,   &sigil_magic,
      &sigil_destroy, &sigil_create,  &sigil_knowledge, &sigil_protection, &sigil_remove, &sigil_health,
      &sigil_life,    &sigil_death};
  // Relies on clear_definitions having run: sigils past the built-in ones stay nameless and not
  // owned.
  for (int i = 0; i < BUILT_IN_SIGIL_COUNT; ++i) {
    sigils_list[i].id = i;
    strcpy_capped(sigils_list[i].name, names[i]->name, sizeof(sigils_list[i].name));
    sigils_list[i].description[0] = '\0';
    sigils_list[i].owned = 1;
  }
}

void empty_active_slot(active_spell_slot& slot) {
  // The sound has to be stopped before the slot is overwritten, as its handle is kept nowhere else
  // here and the sound could no longer be ended.
  if (slot.sound) stop_sound(slot.sound);
  slot = {-1, 0, 0, 0};
}

// Runs after every load, good or failed. It drops the sigils being composed and the active
// effects, and falls back to the built-in sigil names when the file gave none.
void after_definitions(int result) {
  for (int& s : spell_in_progress) s = -1;
  for (active_spell_slot& slot : active_spells) empty_active_slot(slot);
  spells_xml_loaded = result;
  if (!result) use_built_in_sigils();
}

// The range test comes first, so -1 and ids past the table count as not owned and never index the
// list.
int owned(int sigil) { return sigil >= 0 && sigil < SIGILS_MAX && sigils_list[sigil].owned; }

// One reagent: every carried stack of it must hold the quantity; none at all lacks too.
bool reagent_available(const spell_info& s, int r) {
  bool found = false;
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot) {
    const inventory_item& item = inventory[slot];
    if (item.quantity <= 0 || item.image_id != s.reagents_id[r]) continue;
    const uint16_t uid = static_cast<uint16_t>(item.unique_id);
    // Differing unique ids rule an item out only when both sides have a specific one;
    // REAGENT_ANY_UID on either side matches.
    if (uid != REAGENT_ANY_UID && s.reagents_uid[r] != REAGENT_ANY_UID && uid != s.reagents_uid[r]) continue;
    // Stacks are judged one by one and not added up. With 3 needed, two stacks of 2 fail, and so
    // do stacks of 5 and 2.
    if (item.quantity < s.reagents_qty[r]) return false;
    found = true;
  }
  return found;
}

// Replaces whatever the slot held. The duration starts at 0 and is filled by handle_buff_duration
// once the server answers; a negative effect just empties the slot.
void start_slot(int slot, int effect, bool ask_duration) {
  active_spell_slot& s = active_spells[slot];
  if (s.sound) stop_sound(s.sound);
  s = {effect, 0, 0, 0};
  if (effect < 0) return;
  s.sound = start_spell_sound(effect);
  if (ask_duration) request_buff_duration_for_effect(effect);
}

void restore_mode_after_target() {
  // Acts only while the targeting mode is still on, so a mode chosen in the meantime isn't
  // overwritten.
  if (current_action_mode() == ACTION_WAND) assign_action_mode(remembered_action_mode());
}

// Slot 0 takes the cast spell: its name from a bar slot that knows it, or from the server.
void note_cast_spell(const uint8_t* payload, int length) {
  if (length < 2) return;
  const int id = payload[1];
  quickspell_entry* current = quickspell_slot0();
  // The same spell cast again changes nothing in slot 0, which also saves asking the server for
  // its name each time.
  if (!current || current->spell_id == id) return;
  bool named = false;
  for (int i = 1; i < QUICKSPELL_SLOTS && !named; ++i) {
    const quickspell_entry* q = quickspells[i];
    if (q && q->spell_id == id && q->name[0]) {
      strcpy_capped(current->name, q->name, sizeof(current->name));
      named = true;
    }
  }
  if (!named) {
    const uint8_t query[2] = {QUERY_SPELL_TITLE, static_cast<uint8_t>(id)};
    send_message_buffer(query, sizeof(query));
  }
  current->spell_id = static_cast<uint8_t>(id);
  // The image byte is missing only from a message the length check let through short; the
  // spell's own icon serves then.
  if (length >= 3) {
    current->image = payload[2];
  } else {
    const spell_info* s = find_spell_by_id(id);
    current->image = s && s->image >= 0 ? static_cast<uint8_t>(s->image) : 0;
  }
}

// Copies without a check of its own: send_and_remember_spell has already limited the length to
// SPELL_MESSAGE_MAX.
void remember_message(const uint8_t* message, int length) {
  memcpy(last_message, message, static_cast<size_t>(length));
  last_message_length = length;
}

}  // namespace

// Accepts a null document as a failed read. The old definitions are cleared before anything is
// checked, so a failure never leaves a mix of old and new. The caller keeps ownership of the
// document. The result is 1 as soon as the root is right; errors in single entries are only
// logged.
int read_spells_document(void* document, const char* file_name) {
  clear_definitions();
  xmlDoc* doc = static_cast<xmlDoc*>(document);
  int result = 0;
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!doc) {
    LOG_ERROR("Unable to read spells definition file %s: %s", file_name, strerror(errno ? errno : ENOENT));
  } else if (!root) {
    LOG_ERROR("Unable to parse spells definition file %s", file_name);
  } else if (!xml_element_named(root, "Magic")) {
    LOG_ERROR("Unknown key \"%s\" (\"Magic\" expected).", xml_element_name(root));
  } else {
    const char* version_text = xml_attr_string(root, "version");
    const int version = *version_text ? atoi(version_text) : 0;
    // An absent version counts as 0 and brings the warning too, but the file is still read.
    if (version < SPELLS_FILE_VERSION) {
      char line[160];
      snprintf_capped(line, sizeof(line), "Warning: %s file is out of date expecting %d, actual %d.", SPELLS_FILE,
                      SPELLS_FILE_VERSION, version);
      console_line(0, line);
    }
    xml_for_each_element(root, [](const xmlNode* node) {
      if (xml_element_named(node, "Spell_list"))
        read_spell_list(node);
      else if (xml_element_named(node, "Sigil_list"))
        read_sigil_list(node);
      else if (xml_element_named(node, "Groups"))
        read_groups(node);
    });
    result = 1;
  }
  after_definitions(result);
  return result;
}

int read_spells_definitions() {
  // Cleared so that the error logged for a failed read can't come from some earlier call. If it is
  // still 0 after the failure, the message falls back to ENOENT.
  errno = 0;
  xmlDoc* doc = xmlReadFile(SPELLS_FILE, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const int result = read_spells_document(doc, SPELLS_FILE);
  if (doc) xmlFreeDoc(doc);
  return result;
}

// The pointer leads into spells_list and its contents change when the definitions are read again.
// An unknown id gives null.
const spell_info* find_spell_by_id(int id) {
  const int index = spell_index_by_id(id);
  return index >= 0 ? &spells_list[index] : nullptr;
}

// Gives the position in spells_list, not the id. If two spells share an id, the first one read
// wins.
int spell_index_by_id(int id) {
  for (int i = 0; i < spells_count; ++i)
    if (spells_list[i].id == id) return i;
  return -1;
}

// Bit i of the first mask stands for sigil i, and of the second for sigil 32 + i: a second mask of
// 5 (bits 0 and 2) marks sigils 32 and 34 as owned. Cleared bits take sigils away, including those
// the definitions marked as owned.
void set_known_sigils(uint32_t mask0_31, uint32_t mask32_63) {
  for (int i = 0; i < 32; ++i) {
    sigils_list[i].owned = (mask0_31 >> i) & 1;
    sigils_list[32 + i].owned = (mask32_63 >> i) & 1;
  }
  refresh_spell_cast_flags();
}

// Works the flags out afresh from the current stats, sigils and inventory, so it has to run again
// after any of them changes for the flags to be current.
void refresh_spell_cast_flags() {
  for (int i = 0; i < spells_count; ++i) {
    spell_info& s = spells_list[i];
    s.cast_flags = 0;
    // Before the first stats arrive the mana figure means nothing, so the check waits for them.
    if (stats_received && s.mana > player_stats.ethereal_points.cur) s.cast_flags |= CAST_LACKS_MANA;
    // All places are looked at because a rejected sigil can leave a gap; the reagent and level
    // loops below may stop at their first empty place.
    for (int sigil : s.sigils)
      if (sigil >= 0 && !owned(sigil)) s.cast_flags |= CAST_LACKS_SIGILS;
    for (int r = 0; r < SPELL_REAGENTS_MAX && s.reagents_id[r] >= 0; ++r)
      if (!reagent_available(s, r)) s.cast_flags |= CAST_LACKS_REAGENTS;
    for (int r = 0; r < SPELL_REQUIREMENTS_MAX && s.requirement_stat[r]; ++r)
      if (s.requirement_level[r] > s.requirement_stat[r]->cur) s.cast_flags |= CAST_LACKS_LEVELS;
  }
  // The description contains the reason a spell can't be cast, so it would be stale after the
  // flags change.
  update_spell_description(selected_spell);
}

// Names a single reason even when several flags are set, by the order of the tests: a spell
// lacking both mana and sigils reports the sigils.
const char* spell_cast_reason(int flags) {
  if (flags & CAST_LACKS_SIGILS) return "(missing sigils)";
  if (flags & CAST_LACKS_LEVELS) return "(not enough levels)";
  if (flags & CAST_LACKS_MANA) return "(not enough mana)";
  if (flags & CAST_LACKS_REAGENTS) return "(not enough reagents)";
  return "";
}

// Builds a control byte and the name, then the reason if any flag is set, then the description on
// a new line. An index out of range, such as -1 for no selection, leaves the text empty. A long
// description is cut at the buffer's size.
void update_spell_description(int index) {
  spell_description_text[0] = '\0';
  if (index < 0 || index >= spells_count) return;
  const spell_info& s = spells_list[index];
  const size_t size = sizeof(spell_description_text);
  char code[2] = {static_cast<char>(index == selected_spell ? 144 : 135), '\0'};
  strcat_capped(spell_description_text, code, size);
  strcat_capped(spell_description_text, s.name, size);
  if (s.cast_flags) {
    const char reason_code[4] = {static_cast<char>(134), ' ', ' ', '\0'};
    strcat_capped(spell_description_text, reason_code, size);
    strcat_capped(spell_description_text, spell_cast_reason(s.cast_flags), size);
  }
  const char text_code[3] = {'\n', static_cast<char>(133), '\0'};
  strcat_capped(spell_description_text, text_code, size);
  strcat_capped(spell_description_text, s.description, size);
}

void show_spell_item_text(const char* text, int length) {
  if (!text || length <= 0) return;
  // The text comes with a length and need not end in a zero byte, so it is cut to fit and
  // terminated here.
  const int n = length < HELP_TEXT_MAX ? length : HELP_TEXT_MAX;
  memcpy(magic_help_text, text, static_cast<size_t>(n));
  magic_help_text[n] = '\0';
  magic_help_pinned = 1;
  if (!win_is_shown(mwin_get_id(MW_SPELL))) add_coloured_text_line(0, 3, text, n);
}

void set_active_spell(int slot, int effect) {
  if (slot < 0 || slot >= ACTIVE_SPELL_SLOTS) return;
  start_slot(slot, effect, true);
}

// Reads ACTIVE_SPELL_SLOTS bytes, which the caller must provide, and replaces every slot.
void set_active_spell_list(const uint8_t* effects) {
  if (!effects) return;
  for (int i = 0; i < ACTIVE_SPELL_SLOTS; ++i) {
    const int effect = effects[i] == EMPTY_SLOT_BYTE ? -1 : effects[i];
    // A byte with its high bit set asks for no duration. This includes 255, whose slot is empty
    // anyway.
    start_slot(i, effect, (effects[i] & 0x80) == 0);
    if (effect == POISON_EFFECT) ++poison_count;
  }
}

void remove_active_spell(int slot) {
  if (slot < 0 || slot >= ACTIVE_SPELL_SLOTS) return;
  if (active_spells[slot].effect == POISON_EFFECT) poison_count = 0;
  empty_active_slot(active_spells[slot]);
}

int active_spell_effect(int slot) { return slot >= 0 && slot < ACTIVE_SPELL_SLOTS ? active_spells[slot].effect : -1; }
uint32_t active_spell_sound(int slot) {
  return slot >= 0 && slot < ACTIVE_SPELL_SLOTS ? active_spells[slot].sound : 0;
}

void restart_active_spell_sounds() {
  for (active_spell_slot& slot : active_spells) {
    // The running sound is stopped first, or it would go on playing beside the new one with its
    // handle lost.
    if (slot.sound) stop_sound(slot.sound);
    slot.sound = slot.effect >= 0 ? start_spell_sound(slot.effect) : 0;
  }
}

int poison_effect_active() {
  for (const active_spell_slot& slot : active_spells)
    if (slot.effect == POISON_EFFECT) return 1;
  return 0;
}

void count_food_poisoning() { ++poison_count; }

// The first byte chooses the case; for most of them the second is a spell id. Cases that break go
// on to note_cast_spell so that slot 0 takes the spell, while those that return leave slot 0's
// spell as it was.
void handle_spell_cast(const uint8_t* payload, int length) {
  if (!payload || length < 1) return;
  last_spell_name[0] = '\0';
  switch (payload[0]) {
    case 1: {
      spell_cast_state = 1;
      restore_mode_after_target();
      if (length >= 2) {
        const spell_info* s = find_spell_by_id(payload[1]);
        const int buff = s ? s->buff : -1;
        // A spell without a buff (-1) asks for nothing: -1 is also the empty slot.
        if (buff >= 0)
          for (const active_spell_slot& slot : active_spells)
            if (slot.effect == buff) {
              request_buff_duration_for_effect(buff);
              break;
            }
      }
      break;
    }
    case 2:
      spell_cast_state = 0;
      restore_mode_after_target();
      return;
    case 3:
      spell_cast_state = 0;
      console_line(0, invalid_spell_str);
      return;
    case 4:
      spell_cast_state = 3;
      // The mode must be remembered before the targeting mode replaces it, as
      // restore_mode_after_target returns to the remembered one.
      remember_action_mode();
      assign_action_mode(ACTION_WAND);
      break;
    case 5:
      if (walk_path_followed()) cancel_walk_path();
      spell_cast_state = 2;
      remember_action_mode();
      assign_action_mode(ACTION_WAND);
      break;
    case 6: {
      if (length < 2) return;
      const int id = payload[1];
      const int name_length = length - 2;
      // The name arrives without a terminator, and one that would leave no room for it is ignored
      // as a whole, not shortened.
      if (name_length >= static_cast<int>(sizeof(quickspell_entry::name))) return;
      char name[sizeof(quickspell_entry::name)];
      memcpy(name, payload + 2, static_cast<size_t>(name_length));
      name[name_length] = '\0';
      learn_spell_name(id, name, name_length);
      for (quickspell_entry* q : quickspells)
        if (q && q->spell_id == id) strcpy_capped(q->name, name, sizeof(q->name));
      return;
    }
    default: break;
  }
  note_cast_spell(payload, length);
}

// ---- buff durations ----

int buff_bit_for_effect(int effect) {
  for (const buff_bit_row& row : BUFF_BIT_TABLE)
    if (row.effect == effect) return row.bit;
  return 0;
}

void request_buff_duration_for_effect(int effect) {
  // The table's row for -1 stands for no effect at all: nothing to ask for.
  if (effect < 0) return;
  const int bit = buff_bit_for_effect(effect);
  if (!bit) return;
  buff_pending_mask |= bit;
  request_next_buff_duration();
}

// Keeps at most one request open, because the answer carries only a duration and not the effect it
// belongs to. Called after each new wish and each answer, it works through the pending bits one by
// one.
void request_next_buff_duration() {
  // Without a synchronised game clock the start time of an answer couldn't be recorded, so the
  // bits stay pending until a later call.
  if (!game_clock_synchronised()) return;
  const uint32_t now = spells_clock();
  if (buff_request_bit) {
    // An age of exactly 10000 ms still waits; 10001 gives up. Nothing new is sent in that call,
    // since the pending bits have been dropped as well.
    if (now - buff_request_time <= BUFF_REQUEST_TIMEOUT_MS) return;
    buff_pending_mask = 0;
    buff_request_bit = 0;
    return;
  }
  if (!buff_pending_mask) return;
  // Picks the lowest pending bit: with 20 pending (4 and 16) it asks for 4 first, and 16 follows
  // after the answer.
  buff_request_bit = buff_pending_mask & -buff_pending_mask;
  buff_request_time = now;
  // The low byte goes first, so bit 256 is sent as 0, 1.
  const uint8_t message[3] = {QUERY_BUFF_TIME, static_cast<uint8_t>(buff_request_bit & 0xFF),
                              static_cast<uint8_t>(buff_request_bit >> 8)};
  send_message_buffer(message, sizeof(message));
}

void handle_buff_duration(int duration) {
  // An answer that comes when no request is open, for example after the timeout, changes no slot.
  if (buff_request_bit && (buff_pending_mask & buff_request_bit)) {
    int effect = -1;
    for (const buff_bit_row& row : BUFF_BIT_TABLE)
      if (row.bit == buff_request_bit) effect = row.effect;
    for (active_spell_slot& slot : active_spells) {
      if (slot.effect >= 0 && slot.effect == effect) {
        slot.start = game_time_in_seconds();
        slot.duration = duration;
        break;
      }
    }
    // The bit is cleared even if no slot holds the effect any more; otherwise the same question
    // would be asked again.
    buff_pending_mask &= ~buff_request_bit;
    buff_request_bit = 0;
  }
  request_next_buff_duration();
}

// Gives 0 to 1 for the part of the duration that has passed, and -1 when it is unknown, over or
// the slot is empty. A duration of 0 is turned away before the division.
float active_spell_elapsed_fraction(int i) {
  if (i < 0 || i >= ACTIVE_SPELL_SLOTS) return -1.0f;
  const active_spell_slot& slot = active_spells[i];
  if (slot.effect < 0 || slot.duration == 0) return -1.0f;
  int elapsed = game_time_in_seconds() - slot.start;
  // Covers a buff that began before the clock wrapped: start 21500, now 100 gives -21400, then 200
  // seconds, which is half of a 400-second duration.
  if (elapsed < 0) elapsed += GAME_DAY_SECONDS;
  const float f = static_cast<float>(elapsed) / static_cast<float>(slot.duration);
  return f >= 0.0f && f <= 1.0f ? f : -1.0f;
}

// ---- drawing ----

void draw_sigil_icon(int index, int x, int y, int size, int alpha_test, int greyed) {
  if (index < 0 || index >= ICON_GRID * ICON_GRID || !widget_gl_ready()) return;
  if (sigils_texture == TEXTURE_NONE) sigils_texture = register_texture("textures/sigils.dds", TEXTURE_UI);
  const float cell = 1.0f / ICON_GRID;
  // The column is the remainder and the row the quotient by 8: index 34 is column 2, row 4, so u
  // is 0.25 and v is 0.5.
  const float u = static_cast<float>(index % ICON_GRID) * cell, v = static_cast<float>(index / ICON_GRID) * cell;
  if (alpha_test) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, ALPHA_TEST_REF);
  }
  glEnable(GL_TEXTURE_2D);
  bind_texture_handle(sigils_texture);
  glBegin(GL_QUADS);
  glTexCoord2f(u, v);
  glVertex2i(x, y);
  glTexCoord2f(u, v + cell);
  glVertex2i(x, y + size);
  glTexCoord2f(u + cell, v + cell);
  glVertex2i(x + size, y + size);
  glTexCoord2f(u + cell, v);
  glVertex2i(x + size, y);
  glEnd();
  if (alpha_test) glDisable(GL_ALPHA_TEST);
  if (greyed) shade_grid_cell(x, y, size);
}

namespace {
// Rounds to the nearest pixel for positive values: 33 at scale 1.5 is 49.5 and becomes 50.
int scaled(float value, float scale) { return static_cast<int>(value * scale + 0.5f); }

// A new id of your actor means new buffs from the server: every occupied slot asks again.
void follow_your_actor_id() {
  // The registry is held only while the id is copied and is released before any request is sent.
  actor_registry_token token = acquire_actor_registry();
  const int id = your_actor_id;
  release_actor_registry(token);
  if (id == remembered_actor_id) return;
  const bool first = remembered_actor_id < 0;
  remembered_actor_id = id;
  if (first) return;
  for (const active_spell_slot& slot : active_spells)
    if (slot.effect >= 0) request_buff_duration_for_effect(slot.effect);
}
}  // namespace

void draw_active_spell_icons() {
  // Comes before the early returns, so a changed actor id is noticed even when no icon can be
  // drawn.
  follow_your_actor_id();
  const ui_window* win = win_get(game_root_window_id);
  if (!win || !widget_gl_ready()) return;
  bool any = false;
  for (const active_spell_slot& slot : active_spells) any = any || slot.effect >= 0;
  if (!any) return;
  const float s = win->scale;
  const int c = scaled(32.0f, s);
  const int y = win->height - hud_y - scaled(64.0f, s);
  // The frame's later steps find the blending as they left it.
  const GLboolean blending = glIsEnabled(GL_BLEND);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int i = 0; i < ACTIVE_SPELL_SLOTS; ++i) {
    if (active_spells[i].effect < 0) continue;
    const int x = (c + 1) * i;
    const float f = active_spell_elapsed_fraction(i);
    if (f >= 0.0f) {
      glDisable(GL_TEXTURE_2D);
      gl_colour_by_name("buff.duration.background");
      // The background covers the part still to run and shrinks towards the bottom: with a
      // 32-pixel icon and a quarter elapsed, it starts 8 pixels below the top.
      gl_filled_rect(static_cast<float>(x), static_cast<float>(y) + f * static_cast<float>(c),
                     static_cast<float>(x + c), static_cast<float>(y + c));
      glEnable(GL_TEXTURE_2D);
    }
    // Back to white, or the background's colour would tint the icon.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    draw_sigil_icon(active_spells[i].effect + EFFECT_ICON_BASE, x, y, c, 0, 0);
  }
  if (!blending) glDisable(GL_BLEND);
}

void draw_poison_count(int game_window) {
  if (!show_poison_count || poison_count <= 0) return;
  const ui_window* win = win_get(game_window);
  if (!win || !widget_gl_ready()) return;
  // 33 is the 32-pixel icon plus its gap of one, so the number sits over its icon. At scale 1 a
  // text 10 wide over slot 1 starts at 16 + 33 - 5 = 44.
  const int w = scaled(33.0f, win->scale);
  const int y = win->height - (scaled(64.0f, win->scale) + hud_y + win->small_line_height);
  char text[16];
  snprintf_capped(text, sizeof(text), "%d", poison_count);
  const int length = static_cast<int>(strlen(text));
  const int width = win_font_text_width(text, length, win->font_category, win->small_zoom);
  static constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
  for (int i = 0; i < ACTIVE_SPELL_SLOTS; ++i)
    if (active_spells[i].effect == POISON_EFFECT)
      win_font_draw(w / 2 + i * w - width / 2, y, text, length, win->font_category, win->small_zoom, WHITE, 0, 0);
}

int spell_awaits_location() { return spell_cast_state == 2; }
int spell_awaits_actor() { return spell_cast_state == 3; }

// ---- composing and casting ----

int select_spell_sigils() {
  // With no valid selection the sigils being composed stay untouched. One missing sigil, on the
  // other hand, empties all places, so a spell is never left half composed.
  if (selected_spell < 0 || selected_spell >= spells_count) return 0;
  const spell_info& s = spells_list[selected_spell];
  for (int sigil : s.sigils)
    if (sigil >= 0 && !owned(sigil)) {
      for (int& slot : spell_in_progress) slot = -1;
      return 0;
    }
  for (int i = 0; i < SPELL_SIGIL_SLOTS; ++i) spell_in_progress[i] = s.sigils[i];
  return 1;
}

// Writes the message into quickspell slot 0: the command byte, the number of sigils, then the
// sigils without gaps. Places 4, -1, 9 become CAST_SIGILS, 2, 4, 9. Returns the number of sigils,
// or 0 when fewer than two are set or there is no slot 0.
int build_spell_message(int with_selected) {
  int count = 0;
  for (int sigil : spell_in_progress)
    if (sigil >= 0) ++count;
  if (count < 2) {
    magic_help_text[0] = static_cast<char>(134);
    strcpy_capped(magic_help_text + 1, sigils_required_str, sizeof(magic_help_text) - 1);
    magic_help_pinned = 1;
    return 0;
  }
  quickspell_entry* current = quickspell_slot0();
  if (!current) return 0;
  // Cleared so that no sigils of a longer earlier spell remain behind the new ones.
  memset(current->spell_str, 0, sizeof(current->spell_str));
  current->spell_str[0] = CAST_SIGILS;
  current->spell_str[1] = static_cast<uint8_t>(count);
  int at = 2;
  for (int sigil : spell_in_progress)
    if (sigil >= 0) current->spell_str[at++] = static_cast<uint8_t>(sigil);
  // Without a selected spell the slot keeps its former id, image and name; only the message
  // changes.
  if (with_selected && selected_spell >= 0 && selected_spell < spells_count) {
    const spell_info& s = spells_list[selected_spell];
    current->spell_id = static_cast<uint8_t>(s.id);
    current->image = static_cast<uint8_t>(s.image);
    strcpy_capped(current->name, s.name, sizeof(current->name));
  }
  return count;
}

void cast_spell_in_progress(int with_selected) {
  const int n = build_spell_message(with_selected);
  if (n <= 0) return;
  // The two extra bytes are the command and the count. Slot 0 can't be null here, as the build
  // would have returned 0.
  send_and_remember_spell(quickspell_slot0()->spell_str, n + 2);
}

// Returns a new entry that belongs to the caller and was allocated with calloc, so it must be
// released with free. An unknown id or a failed allocation gives null.
quickspell_entry* make_quickspell_entry(int id) {
  const spell_info* s = find_spell_by_id(id);
  if (!s) {
    LOG_WARNING("Invalid spell id %d", id);
    return nullptr;
  }
  auto* entry = static_cast<quickspell_entry*>(calloc(1, sizeof(quickspell_entry)));
  if (!entry) {
    LOG_WARNING("Can't allocate memory for spell");
    return nullptr;
  }
  strcpy_capped(entry->name, s->name, sizeof(entry->name));
  entry->image = static_cast<uint8_t>(s->image);
  entry->spell_id = static_cast<uint8_t>(s->id);
  int n = 0;
  // The sigils are written from byte 2 on before the header, because their number is known only
  // after the loop.
  for (int sigil : s->sigils)
    if (sigil >= 0) entry->spell_str[2 + n++] = static_cast<uint8_t>(sigil);
  entry->spell_str[0] = CAST_SIGILS;
  entry->spell_str[1] = static_cast<uint8_t>(n);
  return entry;
}

void send_and_remember_spell(const uint8_t* message, int length) {
  // A rejected message is neither sent nor remembered, so the previous one stays ready for the
  // repeat key.
  if (!message || length <= 0 || length > SPELL_MESSAGE_MAX) return;
  send_message_buffer(message, length);
  remember_message(message, length);
}

void resend_last_spell() {
  if (last_message_length > 0) send_message_buffer(last_message, last_message_length);
}

// The pointer leads to the one shared buffer, which the next spell overwrites. With a length of 0
// its contents mean nothing.
const uint8_t* last_spell_message(int* length) {
  if (length) *length = last_message_length;
  return last_message;
}

int command_show_spell(char*, int) {
  // A name not known yet prints as empty; only a name without its end would be refused.
  const bool named = strnlen(last_spell_name, sizeof(last_spell_name)) < sizeof(last_spell_name);
  if (!named || last_message_length < 1 || last_message_length > SPELL_MESSAGE_MAX) {
    console_line(10, no_spell_to_show_str);
    return 1;
  }
  char hex[SPELL_MESSAGE_MAX * 2 + 1] = "";
  // Each step writes two digits and a terminator, which the next step overwrites: the bytes 1 and
  // 171 give "01ab".
  for (int i = 0; i < last_message_length; ++i) snprintf(hex + 2 * i, 3, "%02x", last_message[i]);
  char line[sizeof(last_spell_name) + sizeof(hex) + 2];
  snprintf_capped(line, sizeof(line), "%s %s", last_spell_name, hex);
  console_line(10, line);
  return 1;
}

// Ends the sounds of the active slots by way of after_definitions, which also puts the built-in
// sigils back. The registered texture and the clock pointer are kept.
void reset_spells_state() {
  clear_definitions();
  after_definitions(0);
  spells_xml_loaded = 0;
  poison_count = 0;
  selected_spell = -1;
  magic_help_pinned = 0;
  last_spell_name[0] = '\0';
  spell_cast_state = 0;
  last_message_length = 0;
  buff_pending_mask = 0;
  buff_request_bit = 0;
  buff_request_time = 0;
  remembered_actor_id = -1;
}

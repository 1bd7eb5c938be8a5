/*
 * Decodes the server's little-endian statistics into the one global record and tells the displays
 * that depend on it. A full block is checked for length, then zeroes the record in place and reads
 * it field by field in wire order. A single stat instead goes through a constant table indexed by
 * stat id, whose row gives the target's address, its integer type and the announcement to make.
 * Announcements come before the store, because they need the old value to work out a difference;
 * the research display and spell flags are refreshed after it. The display table and the stat
 * table both hold addresses inside the record, so it must never be moved or reallocated.
 */
#include "windows/stats.h"

#include "actors/actors.h"
#include "config/string_utils.h"
#include "core/byte_reader.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "hud/stats_bar.h"
#include "items/counters.h"
#include "windows/floating_texts.h"
#include "windows/knowledge.h"
#include "windows/session.h"
#include "windows/spells.h"

// Per log-in: replaced by every whole full block, kept up to date by the single stats.
player_stats_record player_stats{.researching = NO_RESEARCH};
int stats_received = 0;

// ---- cross attributes ----

namespace {

// Integer halves truncate towards zero, as C's division does.
int half_sum(int a, int b) { return (a + b) / 2; }

// These functions read the record at the moment of the call, so a single stat that changes an
// attribute needs no recalculation here. Base values combine only with base values and current
// ones only with current ones: physique 10 and coordination 15 give 25 / 2 = 12. The int16_t
// fields widen to int before the addition, so the sum cannot overflow.
int might_base() { return half_sum(player_stats.phy.base, player_stats.coo.base); }
int might_cur() { return half_sum(player_stats.phy.cur, player_stats.coo.cur); }
int matter_base() { return half_sum(player_stats.phy.base, player_stats.wil.base); }
int matter_cur() { return half_sum(player_stats.phy.cur, player_stats.wil.cur); }
int tough_base() { return half_sum(player_stats.phy.base, player_stats.vit.base); }
int tough_cur() { return half_sum(player_stats.phy.cur, player_stats.vit.cur); }
int charm_base() { return half_sum(player_stats.ins.base, player_stats.vit.base); }
int charm_cur() { return half_sum(player_stats.ins.cur, player_stats.vit.cur); }
int react_base() { return half_sum(player_stats.ins.base, player_stats.coo.base); }
int react_cur() { return half_sum(player_stats.ins.cur, player_stats.coo.cur); }
int perc_base() { return half_sum(player_stats.ins.base, player_stats.rea.base); }
int perc_cur() { return half_sum(player_stats.ins.cur, player_stats.rea.cur); }
int rat_base() { return half_sum(player_stats.wil.base, player_stats.rea.base); }
int rat_cur() { return half_sum(player_stats.wil.cur, player_stats.rea.cur); }
int dext_base() { return half_sum(player_stats.coo.base, player_stats.rea.base); }
int dext_cur() { return half_sum(player_stats.coo.cur, player_stats.rea.cur); }
int eth_base() { return half_sum(player_stats.wil.base, player_stats.vit.base); }
int eth_cur() { return half_sum(player_stats.wil.cur, player_stats.vit.cur); }

}  // namespace

// Until this has run, the function pointers in the record are null and calling through one would
// crash. It stores functions and not results, so it has to run again only when the record itself
// is overwritten.
void install_derived_attribute_formulas() {
  player_stats.might = {might_base, might_cur};
  player_stats.matter = {matter_base, matter_cur};
  player_stats.tough = {tough_base, tough_cur};
  player_stats.charm = {charm_base, charm_cur};
  player_stats.react = {react_base, react_cur};
  player_stats.perc = {perc_base, perc_cur};
  player_stats.rat = {rat_base, rat_cur};
  player_stats.dext = {dext_base, dext_cur};
  player_stats.eth = {eth_base, eth_cur};
}

// ---- the skill display table ----

namespace {
// Builds a row with its watched flag at 0. Being constexpr, it lets the table below be filled from
// the addresses of record fields without any start-up code, so other static initialisers can
// already use the pointers.
constexpr skill_display_row row(uint32_t* exp, uint32_t* next, stat_pair* level, name_short_string* name) {
  return skill_display_row{exp, next, level, name, 0};
}
}  // namespace

// Constant-initialised, so that the table is whole before any code runs.
skill_display_row skill_display_table[SKILL_COUNT] = {
    row(&player_stats.attack_exp, &player_stats.attack_exp_next, &player_stats.attack, &stat_skills_attack),
    row(&player_stats.defense_exp, &player_stats.defense_exp_next, &player_stats.defense, &stat_skills_defense),
    row(&player_stats.harvesting_exp, &player_stats.harvesting_exp_next, &player_stats.harvesting,
        &stat_skills_harvest),
    row(&player_stats.alchemy_exp, &player_stats.alchemy_exp_next, &player_stats.alchemy, &stat_skills_alch),
    row(&player_stats.magic_exp, &player_stats.magic_exp_next, &player_stats.magic, &stat_skills_magic),
    row(&player_stats.potion_exp, &player_stats.potion_exp_next, &player_stats.potion, &stat_skills_potion),
    row(&player_stats.summoning_exp, &player_stats.summoning_exp_next, &player_stats.summoning, &stat_skills_summon),
    row(&player_stats.manufacturing_exp, &player_stats.manufacturing_exp_next, &player_stats.manufacturing,
        &stat_skills_manu),
    row(&player_stats.crafting_exp, &player_stats.crafting_exp_next, &player_stats.crafting, &stat_skills_crafting),
    row(&player_stats.engineering_exp, &player_stats.engineering_exp_next, &player_stats.engineering,
        &stat_skills_engineering),
    row(&player_stats.tailoring_exp, &player_stats.tailoring_exp_next, &player_stats.tailoring,
        &stat_skills_tailoring),
    row(&player_stats.ranging_exp, &player_stats.ranging_exp_next, &player_stats.ranging, &stat_skills_ranging),
    row(&player_stats.overall_exp, &player_stats.overall_exp_next, &player_stats.overall, &stat_skills_overall),
};

// Clears and sets each row's flag afresh, so a skill that has left the list loses its mark. Skill
// number 1 marks row 0 and number 13 marks row 12; 0 or a number above 13 matches no row, and
// duplicates do no harm. A count of 0 clears the whole table.
void mark_watched_skill_rows(const int* skills, int count) {
  for (int row = 0; row < SKILL_COUNT; ++row) {
    skill_display_table[row].watched = 0;
    for (int i = 0; i < count; ++i)
      if (skills[i] == row + 1) skill_display_table[row].watched = 1;
  }
}

void init_skill_display_table() {
  // The pointers are constant; the watched flags follow the stats bar's list, which the client
  // state has restored before this runs.
  int watched[WATCHED_STAT_COUNT];
  // The stats bar's list uses 1-based skill numbers, the form that mark_watched_skill_rows
  // expects, so it is passed on without conversion.
  get_watched_stats(watched);
  mark_watched_skill_rows(watched, WATCHED_STAT_COUNT);
}

// ---- the full block ----

namespace {

// The shortest block that holds every field but the action points, and the one with them.
constexpr int FULL_STATS_SIZE = 226;
constexpr int FULL_STATS_WITH_ACTION_POINTS = 230;

// The wire order is cur then base, the reverse of the member order in stat_pair, so a pair cannot
// be copied as raw bytes. The two statements must keep their order because each read advances the
// shared reader.
void read_pair(byte_reader& r, stat_pair& pair) {
  pair.cur = reader_i16_le(r);
  pair.base = reader_i16_le(r);
}

// Takes eight bytes, the experience first and the next level's threshold second.
void read_experience(byte_reader& r, uint32_t& exp, uint32_t& next) {
  exp = reader_u32_le(r);
  next = reader_u32_le(r);
}

}  // namespace

// The reads below have no offsets of their own: each starts where the last one ended, so adding,
// dropping or swapping one shifts all that follow. They add up to 92 bytes of pairs, 6 for food
// and completed research with their skipped bytes, 64 for eight skills' experience, 4 for research
// and 60 for the five later skills, 226 in total.
void parse_full_stats(const uint8_t* payload, int length) {
  // Checked before anything changes: a short block would leave the record zeroed and flagged
  // as received, and every window would show a player with nothing.
  if (!payload || length < FULL_STATS_SIZE) {
    LOG_ERROR("Got incomplete stats data from the server");
    return;
  }
  stats_received = 1;
  // Assigning in place keeps the addresses held by the two tables valid. It also sets the action
  // points to 0 / 0, which stays so when the block is too short to carry them, and clears the
  // cross-attribute pointers, hence the call that follows.
  player_stats = player_stats_record{};
  install_derived_attribute_formulas();

  player_stats_record& s = player_stats;
  byte_reader r = make_byte_reader(payload, static_cast<size_t>(length));
  // The order inside the braces is the wire order, not just a grouping; the loop takes 24 bytes,
  // four for each attribute.
  for (stat_pair* p : {&s.phy, &s.coo, &s.rea, &s.wil, &s.ins, &s.vit}) read_pair(r, *p);
  for (stat_pair* p : {&s.human, &s.animal, &s.vegetal, &s.inorganic, &s.artificial, &s.magic_nexus}) read_pair(r, *p);
  // This order differs from the rows of skill_display_table and also from the single-stat ids:
  // attack comes before defense here, while ids 32 to 35 put defense first. Neither can serve as a
  // guide when changing this list.
  for (stat_pair* p : {&s.manufacturing, &s.harvesting, &s.alchemy, &s.overall, &s.attack, &s.defense, &s.magic,
                       &s.potion})
    read_pair(r, *p);
  read_pair(r, s.carry_capacity);
  read_pair(r, s.material_points);
  read_pair(r, s.ethereal_points);
  // The cast makes the byte signed, so 0xFF is read as -1 and not as 255.
  s.food_level = static_cast<int8_t>(reader_u8(r));
  // This byte and the two after research_completed are not stored but must still be stepped over,
  // or the fields behind them would be read from the wrong place.
  reader_skip(r, 1);
  // Sixteen bits here, sign-extended into an int; the single stats 65 and 66 store the whole int
  // instead.
  s.research_completed = reader_i16_le(r);
  reader_skip(r, 2);
  read_experience(r, s.manufacturing_exp, s.manufacturing_exp_next);
  read_experience(r, s.harvesting_exp, s.harvesting_exp_next);
  read_experience(r, s.alchemy_exp, s.alchemy_exp_next);
  read_experience(r, s.overall_exp, s.overall_exp_next);
  read_experience(r, s.attack_exp, s.attack_exp_next);
  read_experience(r, s.defense_exp, s.defense_exp_next);
  read_experience(r, s.magic_exp, s.magic_exp_next);
  read_experience(r, s.potion_exp, s.potion_exp_next);
  s.researching = reader_u16_le(r);
  s.research_total = reader_i16_le(r);
  // From here each skill's level pair is followed directly by its experience, unlike the first
  // eight skills, whose pairs and experience lie in separate runs. Tailoring precedes ranging
  // here, the other way round from the single-stat ids.
  read_pair(r, s.summoning);
  read_experience(r, s.summoning_exp, s.summoning_exp_next);
  read_pair(r, s.crafting);
  read_experience(r, s.crafting_exp, s.crafting_exp_next);
  read_pair(r, s.engineering);
  read_experience(r, s.engineering_exp, s.engineering_exp_next);
  read_pair(r, s.tailoring);
  read_experience(r, s.tailoring_exp, s.tailoring_exp_next);
  read_pair(r, s.ranging);
  read_experience(r, s.ranging_exp, s.ranging_exp_next);
  if (length >= FULL_STATS_WITH_ACTION_POINTS) read_pair(r, s.action_points);

  // These calls come last because they work from the finished record; run earlier, they could see
  // the zeroed fields.
  refresh_research_display();
  begin_or_continue_session();
  refresh_spell_cast_flags();
}

// ---- single stats ----

namespace {

// Sizes stat_table and bounds the lookup in set_single_stat. Raising it without adding rows would
// still compile: the missing rows are zero-initialised, which makes them field::none, and their
// ids are then rejected as invalid.
constexpr int LAST_STAT_ID = 88;

// The floating texts of the single stats.
constexpr uint32_t LEVEL_TEXT_MS = 2000;
constexpr uint32_t EXPERIENCE_TEXT_MS = 1500;
constexpr uint32_t ETHEREAL_TEXT_MS = 1500;
constexpr uint32_t ACTION_TEXT_MS = 2500;
constexpr int LEVEL_TEXT_SIZE = 50;  // 49 characters
// The glows' level of detail, lower while `poor_man` saves the machine's time.
constexpr int GLOW_DETAIL = 10;
constexpr int POOR_GLOW_DETAIL = 6;

// Tells set_single_stat which type to cast the untyped target to: pair_half is int16_t, byte is
// int8_t, word is uint16_t, exp is uint32_t and whole is int. The compiler cannot check the match,
// so a wrong kind would write the wrong number of bytes into the record.
enum class field : uint8_t { none, pair_half, byte, word, exp, whole };
enum class extra : uint8_t {
  none,
  level,           // a skill's level: announced, with the common glow and the skill's own
  glows_only,      // crafting's level: the common glow and its own, no text
  experience,      // announced, to the session and, where named, the counters
  session_only,    // overall experience: to the session, not announced
  ethereal_float,  // mana's change floats below you
  action_float,    // the action points' change floats below you
  research,        // the research display follows
};

using glow_maker = ec_effect_handle* (*)(actor_record*, int);

// One row says where a stat is stored and what else its arrival causes. A row whose action is
// level, experience or session_only needs a real skill row, since that number is used as an index
// or handed to the session statistics; -1 is only for the other actions.
struct stat_entry {
  field kind;
  void* target;
  extra action;
  int8_t skill;           // row of the skill display table, -1 none
  glow_maker glows[2];    // the skill's own level glows
  void (*count)();        // the counter of the last product, or null
};

// Shorthands for the table.
constexpr stat_entry half(int16_t* p) { return {field::pair_half, p, extra::none, -1, {}, nullptr}; }
// Meant for the base half of a skill, as that is its level; the cur half uses half() and changes
// silently. Skills with a single glow leave the second slot null, and start_level_glows skips it.
constexpr stat_entry level(int16_t* p, int skill, glow_maker a, glow_maker b = nullptr) {
  return {field::pair_half, p, extra::level, static_cast<int8_t>(skill), {a, b}, nullptr};
}
// The experience itself is announced, while the next level's threshold goes through plain_exp and
// is only stored. The optional counter runs after the announcement.
constexpr stat_entry skill_exp(uint32_t* p, int skill, void (*count)() = nullptr) {
  return {field::exp, p, extra::experience, static_cast<int8_t>(skill), {}, count};
}
constexpr stat_entry plain_exp(uint32_t* p) { return {field::exp, p, extra::none, -1, {}, nullptr}; }

// A short name for the table's addresses. It refers to the global record itself, so writes through
// the table land where other modules read.
player_stats_record& s = player_stats;

// By stat id, 0 to 88.
const stat_entry stat_table[LAST_STAT_ID + 1] = {
    half(&s.phy.cur), half(&s.phy.base), half(&s.coo.cur), half(&s.coo.base), half(&s.rea.cur),
    half(&s.rea.base), half(&s.wil.cur), half(&s.wil.base), half(&s.ins.cur), half(&s.ins.base),
    half(&s.vit.cur), half(&s.vit.base),
    // 12: nexus
    half(&s.human.cur), half(&s.human.base), half(&s.animal.cur), half(&s.animal.base), half(&s.vegetal.cur),
    half(&s.vegetal.base), half(&s.inorganic.cur), half(&s.inorganic.base), half(&s.artificial.cur),
    half(&s.artificial.base), half(&s.magic_nexus.cur), half(&s.magic_nexus.base),
    // 24: the first eight skills' levels
    half(&s.manufacturing.cur),
    level(&s.manufacturing.base, SKILL_MANUFACTURING, ec_add_manufacturing_level_glow_left,
          ec_add_manufacturing_level_glow_right),
    half(&s.harvesting.cur), level(&s.harvesting.base, SKILL_HARVESTING, ec_add_harvesting_level_glow),
    half(&s.alchemy.cur),
    level(&s.alchemy.base, SKILL_ALCHEMY, ec_add_alchemy_level_glow_left, ec_add_alchemy_level_glow_right),
    half(&s.overall.cur), level(&s.overall.base, SKILL_OVERALL, ec_add_overall_level_glow),
    half(&s.defense.cur), level(&s.defense.base, SKILL_DEFENSE, ec_add_defense_level_glow),
    half(&s.attack.cur), level(&s.attack.base, SKILL_ATTACK, ec_add_attack_level_glow),
    half(&s.magic.cur), level(&s.magic.base, SKILL_MAGIC, ec_add_magic_level_glow),
    half(&s.potion.cur),
    level(&s.potion.base, SKILL_POTION, ec_add_potion_level_glow_left, ec_add_potion_level_glow_right),
    // 40: load, health, mana, food, research
    half(&s.carry_capacity.cur), half(&s.carry_capacity.base), half(&s.material_points.cur),
    half(&s.material_points.base), {field::pair_half, &s.ethereal_points.cur, extra::ethereal_float, -1, {}, nullptr},
    half(&s.ethereal_points.base), {field::byte, &s.food_level, extra::none, -1, {}, nullptr},
    {field::word, &s.researching, extra::research, -1, {}, nullptr},
    {field::none, nullptr, extra::none, -1, {}, nullptr},  // 48: no stat
    // 49: the first eight skills' experience
    skill_exp(&s.manufacturing_exp, SKILL_MANUFACTURING, count_pending_product_as_manufacturing),
    plain_exp(&s.manufacturing_exp_next), skill_exp(&s.harvesting_exp, SKILL_HARVESTING),
    plain_exp(&s.harvesting_exp_next), skill_exp(&s.alchemy_exp, SKILL_ALCHEMY, count_pending_product_as_alchemy),
    plain_exp(&s.alchemy_exp_next), {field::exp, &s.overall_exp, extra::session_only, SKILL_OVERALL, {}, nullptr},
    plain_exp(&s.overall_exp_next), skill_exp(&s.defense_exp, SKILL_DEFENSE), plain_exp(&s.defense_exp_next),
    skill_exp(&s.attack_exp, SKILL_ATTACK), plain_exp(&s.attack_exp_next), skill_exp(&s.magic_exp, SKILL_MAGIC),
    plain_exp(&s.magic_exp_next), skill_exp(&s.potion_exp, SKILL_POTION, count_pending_product_as_potions),
    plain_exp(&s.potion_exp_next),
    // 65: research progress
    {field::whole, &s.research_completed, extra::research, -1, {}, nullptr},
    {field::whole, &s.research_total, extra::research, -1, {}, nullptr},
    // 67: the later five skills, experience before level
    skill_exp(&s.summoning_exp, SKILL_SUMMONING, count_pending_product_as_summons), plain_exp(&s.summoning_exp_next),
    half(&s.summoning.cur), level(&s.summoning.base, SKILL_SUMMONING, ec_add_summoning_level_glow),
    skill_exp(&s.crafting_exp, SKILL_CRAFTING, count_pending_product_as_crafting), plain_exp(&s.crafting_exp_next),
    half(&s.crafting.cur),
    {field::pair_half,
     &s.crafting.base,
     extra::glows_only,
     SKILL_CRAFTING,
     {ec_add_crafting_level_glow_left, ec_add_crafting_level_glow_right},
     nullptr},
    skill_exp(&s.engineering_exp, SKILL_ENGINEERING, count_pending_product_as_engineering),
    plain_exp(&s.engineering_exp_next), half(&s.engineering.cur),
    level(&s.engineering.base, SKILL_ENGINEERING, ec_add_engineering_level_glow_left,
          ec_add_engineering_level_glow_right),
    skill_exp(&s.ranging_exp, SKILL_RANGING), plain_exp(&s.ranging_exp_next), half(&s.ranging.cur),
    level(&s.ranging.base, SKILL_RANGING, ec_add_ranging_level_glow),
    skill_exp(&s.tailoring_exp, SKILL_TAILORING, count_pending_product_as_tailoring), plain_exp(&s.tailoring_exp_next),
    half(&s.tailoring.cur),
    level(&s.tailoring.base, SKILL_TAILORING, ec_add_tailoring_level_glow_left, ec_add_tailoring_level_glow_right),
    // 87: action points
    {field::pair_half, &s.action_points.cur, extra::action_float, -1, {}, nullptr}, half(&s.action_points.base),
};

// The level-up glows on your actor, when the effects are on and your actor is there.
void start_level_glows(const stat_entry& e) {
  if (!use_eye_candy) return;
  actor_record* you = nullptr;
  // The actor pointer is used only between this call and the release at the end. A zero token
  // means there is nothing to release, so the early return is balanced; any new return after this
  // point must release the token first.
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return;
  const int detail = poor_man ? POOR_GLOW_DETAIL : GLOW_DETAIL;
  ec_add_level_up_glow(you, detail);
  // The skill's own glows are added on top of the common one, with the same detail. Unused slots
  // are null and are passed over.
  for (glow_maker glow : e.glows)
    if (glow) glow(you, detail);
  release_actor_registry(token);
}

// The new level is passed in because the record still holds the old one at this point. A value of
// 41 for id 35 floats as "41" followed by the full name of the attack skill.
void announce_level(const stat_entry& e, int new_level) {
  char text[LEVEL_TEXT_SIZE];
  snprintf_capped(text, sizeof(text), "%d %s", new_level, skill_display_table[e.skill].name->name);
  push_floating_text(your_actor_id, text, FLOATING_UP, LEVEL_TEXT_MS, 0.3f, 0.3f, 1.0f);
  start_level_glows(e);
}

// The session statistics get the difference for overall experience too, but only extra::experience
// goes on to the text and the counter. Overall experience therefore never floats.
void announce_experience(const stat_entry& e, int difference) {
  record_exp_gain(e.skill, difference);
  if (e.action == extra::experience) {
    char text[32];
    // %d prints no sign for a gain, so a plus is added, while a loss brings its own minus: 120
    // shows as "+120" and -50 as a space and "-50". A difference of 0 counts as a gain and shows
    // "+0".
    snprintf_capped(text, sizeof(text), "%s: %c%d", skill_display_table[e.skill].name->shortname,
             difference >= 0 ? '+' : ' ', difference);
    if (difference >= 0)
      push_floating_text(your_actor_id, text, FLOATING_UP, EXPERIENCE_TEXT_MS, 0.3f, 1.0f, 0.3f);
    else
      push_floating_text(your_actor_id, text, FLOATING_DOWN, EXPERIENCE_TEXT_MS, 1.0f, 0.3f, 0.3f);
    // Runs whatever the sign of the difference; rows without a counter hold null.
    if (e.count) e.count();
  }
}

// The whole difference floats: cutting it to four characters, as a four-byte text would,
// shows a wrong number once a change has five digits or more.
void float_difference(int difference, uint32_t lifetime, float r, float g, float b) {
  char text[16];
  // A loss shows its minus and a gain has no plus: mana going from 40 to 25 floats "-15", and back
  // again "15". Sixteen bytes hold any 32-bit int with its sign and terminator.
  snprintf_capped(text, sizeof(text), "%d", difference);
  push_floating_text(your_actor_id, text, FLOATING_DOWN_SLOWLY, lifetime, r, g, b);
}

}  // namespace

void set_single_stat(int stat_id, int value) {
  // The range is tested before the table is indexed, so a negative or too large id yields null
  // instead of an address outside the table. Id 48 is inside the range and is caught by its kind.
  const stat_entry* e = stat_id >= 0 && stat_id <= LAST_STAT_ID ? &stat_table[stat_id] : nullptr;
  if (!e || e->kind == field::none) {
    LOG_ERROR("Server sent invalid stat number\n");
    // The cast flags are refreshed on this path as well, so they are brought up to date after each
    // call, whether or not the id was valid.
    refresh_spell_cast_flags();
    return;
  }
  switch (e->kind) {
    case field::pair_half: {
      int16_t& target = *static_cast<int16_t*>(e->target);
      // Keeps the low 16 bits and reads them as signed: 0xFFFF becomes -1, and 70000 becomes 4464.
      const int16_t now = static_cast<int16_t>(value & 0xFFFF);
      if (e->action == extra::level) announce_level(*e, now);
      if (e->action == extra::glows_only) start_level_glows(*e);
      // Must stay ahead of the store below, or the difference would always be 0. Both operands
      // widen to int, so even -32768 to 32767 gives the true 65535.
      if (e->action == extra::ethereal_float) float_difference(now - target, ETHEREAL_TEXT_MS, 0.3f, 0.3f, 1.0f);
      if (e->action == extra::action_float) float_difference(now - target, ACTION_TEXT_MS, 1.0f, 0.0f, 1.0f);
      target = now;
      break;
    }
    case field::exp: {
      uint32_t& target = *static_cast<uint32_t*>(e->target);
      const uint32_t now = static_cast<uint32_t>(value);
      // The unsigned subtraction wraps and the cast turns it back into a signed change: from 100
      // to 40 gives 4294967236, which becomes -60. This also works for totals above the int range,
      // as long as the change itself fits in an int.
      if (e->action == extra::experience || e->action == extra::session_only)
        announce_experience(*e, static_cast<int>(now - target));
      target = now;
      break;
    }
    case field::byte:
      *static_cast<int8_t*>(e->target) = static_cast<int8_t>(value & 0xFF);
      break;
    case field::word:
      *static_cast<uint16_t*>(e->target) = static_cast<uint16_t>(value & 0xFFFF);
      break;
    case field::whole:
      *static_cast<int*>(e->target) = value;
      break;
    // Already turned away at the top; it is listed so that the switch covers every kind.
    case field::none:
      break;
  }
  // Placed after the switch so that the research display reads the value just stored.
  if (e->action == extra::research) refresh_research_display();
  refresh_spell_cast_flags();
}

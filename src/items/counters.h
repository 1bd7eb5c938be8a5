// The event counters: per character, how often things happened (kills, deaths, harvests, things
// made, spells, summons, breakages, finds and harvesting events), each with a count for this
// session and a total kept across sessions in the character's counters file. Counts come from
// server messages, server text lines and actor deaths; the Counters tab of the statistics
// window shows them. Main thread only; tally_actor_death runs inside the actor registry lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/user_file_records.h"  // Counter

// The categories, numbered 1 to NUM_COUNTERS as the files store them.
constexpr int NUM_COUNTERS = 15;
enum counter_category : int {
  KILLS_COUNTER = 1,
  DEATHS_COUNTER,
  HARVESTS_COUNTER,
  ALCHEMY_COUNTER,
  CRAFTING_COUNTER,
  MANUFACTURING_COUNTER,
  POTIONS_COUNTER,
  SPELLS_COUNTER,
  SUMMONS_COUNTER,
  ENGINEERING_COUNTER,
  BREAKAGES_COUNTER,
  EVENTS_COUNTER,
  TAILORING_COUNTER,
  CRIT_FAILS_COUNTER,
  USED_ITEMS_COUNTER,
};
// "Kills", "Deaths", ... by category - 1.
extern const char* const counter_category_names[NUM_COUNTERS];

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int floating_session_counters;

// Which categories show floating messages, bit n-1 for category n; kept by the client state.
extern unsigned int counters_floating_flags;

// The clock of harvesting events and deaths (SDL ticks, ms); tests put their own in.
extern uint32_t (*counters_clock)();

// Shutdown: frees every entry and pattern; not loaded, not harvesting.
void cleanup_counters();
// The session's Reset: every counter's session count back to 0.
void reset_session_counters();
// The statistics window hands its Counters tab window to this (counters_tab.cpp).
void init_counters_tab(int window_id);

// Set while the server reports you harvesting; main thread only.
int harvesting_in_progress();
void set_harvesting_flag();
void clear_harvesting_flag();

// Reads the character's counters after log-in. Already loaded for the same character: a
// flush only. For another character: the old counters are written under the old name first.
void load_counters();
// 1 once load_counters ran (until cleanup_counters).
int counters_loaded();
// Writes the character's counters file (once they were loaded).
void flush_counters();

// Adds amount to the entry of that name (without regard to case) and extra key, made when
// missing; announces it above you when the category's floating bit is on. A category takes
// at most 10,000 names: a new name past them is not counted (logged once). Under a sort key
// the category is sorted again before its entries are next read (every reader below sees
// them in order).
void increment_counter(int category, const char* name, uint32_t amount, int extra);
// The entries of a category (1-15) and how many; null and 0 for another number.
const Counter* counter_entries(int category);
int counter_entry_count(int category);
// The index of the entry of that name and key in its category, -1 when none.
int find_counter(int category, const char* name, int extra);
// Removes an entry; sets an entry's session count to 0.
void delete_counter(int category, int index);
void reset_counter_session(int category, int index);
// Sorts a category: key 1 name, 2 session, 3 total; negative reversed; 0 leaves it.
void sort_counter_category(int category, int key);
int counter_sort_key(int category);

// The last "You successfully created " text: its product and quantity ("" and 0 clear it).
void remember_created_product(const char* name, int quantity);
// The experience of a skill that makes things rose: the last created product (see
// remember_created_product) is counted under that skill's category, then forgotten.
void count_pending_product_as_manufacturing();
void count_pending_product_as_alchemy();
void count_pending_product_as_crafting();
void count_pending_product_as_engineering();
void count_pending_product_as_tailoring();
void count_pending_product_as_potions();
void count_pending_product_as_summons();
// "You failed to create a[n] <item>, and lost the ingredients".
void count_failed_creation(const char* item_name);
// A spell cast was accepted (SPELL_CAST with result 1): counted under its name, or the name is
// asked for and the cast counted when it comes.
void count_spell_cast(int spell_id);
// A spell's name from the server (SPELL_CAST 6): kept by id; a cast waiting for it is counted.
void learn_spell_name(int spell_id, const char* name, int length);
// Forgets the names learnt (tests).
void forget_spell_names();

// ---- the server's text lines (the server-text handling calls these) ----

// "You killed " and a one-word name (a kill), or "You were killed by " and the killer (a
// death), compared with case: 1 when the text was one of them, else 0.
int count_kill_or_death_text(const char* text);
// Breakages, finds, gold and harvesting events named by a chat or server line.
void count_event_text(const char* text);
// "<your name> summoned a <creature>".
void count_summon_text(const char* text);
// Adds n to the harvests of the item being harvested; takes n off again.
void count_harvested(int n);
void decrement_harvest_counter(int n);
// "Used Items": the item's name and how many of it were used.
void count_used_item(const char* name, int amount);

// A hit brought this actor's health to 0: a kill of yours or your death, by what the actors
// around tell. The caller holds the actor registry lock as token.
struct actor_record;
struct registry_lock_token;
void tally_actor_death(actor_record* actor, registry_lock_token* token);
// The cell one step from a heading in degrees (any value; taken modulo 360).
void heading_step(int heading, int* dx, int* dy);

// Prints a category (1-15) to the console: with session_only its non-zero session counts (and
// nothing for a category without any), else every entry's total.
void print_counter_category(int category, int session_only);
// Console "session_counters": the session counts of the first category whose name begins
// with the argument (any case), or of every category for an empty argument.
void list_session_counters(const char* argument);

// The binary counters file: records {category u8, name length u8, name, extra i32, total u32}.
// Appends what the bytes hold to the tables (logged as load_counters does); the records read.
int read_counter_records(const uint8_t* bytes, size_t size);
// The file's bytes for the tables as they are.
std::vector<uint8_t> counter_file_bytes();

// ---- the Counters tab (counters_tab.cpp) ----
// A new entry moved the rows: no row stays selected.
void counters_tab_clear_selection();

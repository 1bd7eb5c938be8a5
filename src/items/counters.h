// The event counters.
#pragma once

#include "config/user_file_records.h"  // Counter

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int floating_session_counters;

void cleanup_counters();
// The session's Reset: every counter's session count back to 0.
void clear_session_counters();
// The statistics window hands its Counters tab window to this; the counters are shown in it
// (nothing yet: the tab stays empty).
void init_counters_tab(int window_id);

// Which counters show floating messages, one bit each; kept by the client state.
extern unsigned int counters_floating_flags;

// Set while the server reports you harvesting; main thread only.
int harvesting_in_progress();
void set_harvesting_flag();
void clear_harvesting_flag();

// Reads the character's counters after log-in.
void load_counters();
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
// A spell cast was accepted (SPELL_CAST with result 1).
void count_spell_cast(int spell_id);
// A spell's name from the server (SPELL_CAST 6): kept by id; a cast waiting for it is named.
void learn_spell_name(int spell_id, const char* name, int length);
// Forgets the names learnt (tests).
void forget_spell_names();

// ---- the server's text lines (the server-text handling calls these) ----

// "You killed " and a one-word name (a kill), or "You were killed by " and the killer (a
// death), compared with case: 1 when the text was one of them, else 0.
int count_kill_or_death_text(const char* text);
// Breakages, finds and harvesting events named by a chat or server line.
void count_event_text(const char* text);
// "<your name> summoned a <creature>".
void count_summon_text(const char* text);
// Adds n to the harvests of the item being harvested.
void count_harvested(int n);
// "Used Items": the item's name and how many of it were used.
void count_used_item(const char* name, int amount);

// A hit brought this actor's health to 0: a kill of yours or your death, by what the actors
// around tell. The caller holds the actor registry lock as token.
struct actor_record;
struct registry_lock_token;
void tally_actor_death(actor_record* actor, registry_lock_token* token);

// Writes the character's counters file (once they were loaded).
void flush_counters();
// Console "session_counters": the session counts of the first category whose name begins
// with the argument (any case), or of every category for an empty argument.
void list_session_counters(const char* argument);

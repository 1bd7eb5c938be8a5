#include "items/counters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "net/connection.h"
#include "net/message_types.h"
#include "windows/spells.h"

int floating_session_counters = 0;
unsigned int counters_floating_flags = 0;

void cleanup_counters() {}
// The counters are not kept yet, so there are no session counts to clear.
void clear_session_counters() {}
void init_counters_tab(int) {}

// Per connection: cleared on every connection and disconnect.
static int harvesting = 0;

int harvesting_in_progress() { return harvesting; }
void set_harvesting_flag() { harvesting = 1; }
void clear_harvesting_flag() { harvesting = 0; }

// The counters are not kept yet: nothing to load, and events have nowhere to be counted.
void load_counters() {}
void remember_created_product(const char*, int) {}
void count_failed_creation(const char*) {}
// No product is remembered until the counters are kept, so there is nothing to count.
void count_pending_product_as_manufacturing() {}
void count_pending_product_as_alchemy() {}
void count_pending_product_as_crafting() {}
void count_pending_product_as_engineering() {}
void count_pending_product_as_tailoring() {}
void count_pending_product_as_potions() {}
void count_pending_product_as_summons() {}

// Per run: the spell names learnt by id ("" unknown) and the spell whose name was asked for
// (-1 none).
static char spell_names[256][60];
static int pending_spell_id = -1;

static void name_last_spell(int spell_id) {
  strncpy(last_spell_name, spell_names[spell_id], sizeof(last_spell_name) - 1);
  last_spell_name[sizeof(last_spell_name) - 1] = '\0';
}

// The counts themselves are not kept yet; the cast spell's name is, for "show_spell".
void count_spell_cast(int spell_id) {
  if (spell_id < 0 || spell_id > 255) return;
  if (spell_names[spell_id][0]) {
    name_last_spell(spell_id);
    return;
  }
  pending_spell_id = spell_id;
  const uint8_t query[2] = {QUERY_SPELL_TITLE, static_cast<uint8_t>(spell_id)};
  send_message_buffer(query, sizeof(query));
}

void learn_spell_name(int spell_id, const char* name, int length) {
  if (spell_id < 0 || spell_id > 255 || !name || length <= 0) return;
  if (!spell_names[spell_id][0]) {
    const size_t n = std::min(static_cast<size_t>(length), sizeof(spell_names[0]) - 1);
    memcpy(spell_names[spell_id], name, n);
    spell_names[spell_id][n] = '\0';
  }
  if (spell_id == pending_spell_id) {
    name_last_spell(spell_id);
    pending_spell_id = -1;
  }
}

void forget_spell_names() {
  for (auto& name : spell_names) name[0] = '\0';
  pending_spell_id = -1;
}

// The counters are not kept yet: the kill and death lines are recognised, so the server-text
// handling knows they were taken, and what they count has nowhere to go.
int count_kill_or_death_text(const char* text) {
  if (!text) return 0;
  static const char killed[] = "You killed ";
  static const char killed_by[] = "You were killed by ";
  if (strncmp(text, killed, sizeof(killed) - 1) == 0) return strchr(text + sizeof(killed) - 1, ' ') == nullptr;
  return strncmp(text, killed_by, sizeof(killed_by) - 1) == 0;
}
void count_event_text(const char*) {}
void count_summon_text(const char*) {}
void count_harvested(int) {}
void count_used_item(const char*, int) {}
void tally_actor_death(actor_record*, registry_lock_token*) {}

// The counters are not loaded yet, so there is nothing to write or list.
void flush_counters() {}
void list_session_counters(const char*) {}

#include "items/counters.h"

#include <cstdint>

#include "net/connection.h"
#include "net/message_types.h"

int floating_session_counters = 0;
unsigned int counters_floating_flags = 0;

void cleanup_counters() {}

// Per connection: cleared on every connection and disconnect.
static int harvesting = 0;

int harvesting_in_progress() { return harvesting; }
void set_harvesting_flag() { harvesting = 1; }
void clear_harvesting_flag() { harvesting = 0; }

// The counters are not kept yet: nothing to load, and events have nowhere to be counted.
void load_counters() {}
void remember_created_product(const char*, int) {}
void count_failed_creation(const char*) {}

// Per run: the spell whose name was asked for, -1 none.
static int pending_spell_id = -1;

// No spell names are known yet, so every cast asks the server for its spell's name.
void count_spell_cast(int spell_id) {
  pending_spell_id = spell_id;
  const uint8_t query[2] = {QUERY_SPELL_TITLE, static_cast<uint8_t>(spell_id)};
  send_message_buffer(query, sizeof(query));
}

// The client state store and the binary record's byte layout. The store keeps two
// documents: the one loaded at start-up, which only the readers look at, and the one the
// writers fill and save writes. Because the gathering step writes every key at each save, each
// saved file is complete. Objects keep their keys in ascending byte order, so the written
// file lists them that way whatever the order of writing. Main thread only.
#include "config/client_state.h"

#include <cstring>

#include "core/byte_reader.h"

// Reads stored values by section and name, collects new ones for saving, and converts the binary
// record between bytes and a struct. A written value is not visible to the readers until it has
// been saved and loaded again, because the two sides never share a document. The free functions
// forward to this one object. The record code stands apart from the store: decoding and encoding
// run the same walk over the fields, so both follow one layout.
JSON_IO_Client_State::Client_State client_state_store;

namespace JSON_IO_Client_State {

// Only a result of 1 brings in a document; 0 counts as success too but leaves loaded_ as it was,
// and so does a failure. The readers then go on with the earlier document, or with their defaults
// if there is none.
int Client_State::load(const char* path) {
  nlohmann::json doc;
  int result = json_store_read(&state_, "JSON_IO_Client_State::Client_State::load(const char *)", __LINE__, path, &doc);
  if (result == 1) loaded_ = std::move(doc);
  return result < 0 ? -1 : 0;
}

int Client_State::save(const char* path) {
  return json_store_write(&state_, "JSON_IO_Client_State::Client_State::save(const char *)", __LINE__, path, saved_);
}

// A missing section, a section that is not an object and a missing name all give null, which the
// readers turn into the default. The pointer leads into loaded_, so it must not be kept across a
// load or reset.
const nlohmann::json* Client_State::find(const char* section, const char* name) const {
  if (!section || !name || !loaded_.is_object()) return nullptr;
  auto s = loaded_.find(section);
  if (s == loaded_.end() || !s->is_object()) return nullptr;
  auto v = s->find(name);
  return v == s->end() ? nullptr : &*v;
}

int Client_State::read_int(const char* section, const char* name, int default_value) const {
  const nlohmann::json* v = find(section, name);
  int out;
  return v && json_value_as_int(*v, &out) ? out : default_value;
}

unsigned int Client_State::read_uint(const char* section, const char* name, unsigned int default_value) const {
  const nlohmann::json* v = find(section, name);
  unsigned int out;
  return v && json_value_as_uint(*v, &out) ? out : default_value;
}

float Client_State::read_float(const char* section, const char* name, float default_value) const {
  const nlohmann::json* v = find(section, name);
  float out;
  return v && json_value_as_float(*v, &out) ? out : default_value;
}

// Accepts only JSON true or false: a stored number 1 gives the default, not 1. The default itself
// is reduced to 0 or 1.
int Client_State::read_bool(const char* section, const char* name, int default_value) const {
  const nlohmann::json* v = find(section, name);
  if (v && v->is_boolean()) return v->get<bool>() ? 1 : 0;
  return default_value != 0;
}

// Returns the place to assign to, creating the section and the key as needed. Indexing a missing
// key inserts a null, which is why the section is then checked and made an object. Both names must
// be non-null.
nlohmann::json& Client_State::slot(const char* section, const char* name) {
  if (!saved_.is_object()) saved_ = nlohmann::json::object();
  nlohmann::json& s = saved_[section];
  if (!s.is_object()) s = nlohmann::json::object();
  return s[name];
}

void Client_State::write_int(const char* section, const char* name, int value) { slot(section, name) = value; }
void Client_State::write_uint(const char* section, const char* name, unsigned int value) {
  slot(section, name) = value;
}
// The float is widened to double as it is, so 0.1f is stored as 0.10000000149011612 and casts back
// to the same float.
void Client_State::write_float(const char* section, const char* name, float value) { slot(section, name) = value; }
void Client_State::write_bool(const char* section, const char* name, int value) {
  slot(section, name) = value != 0;
}

// Works on saved_ only, so the readers still find a loaded value after this. A section emptied
// this way stays as an empty object.
void Client_State::erase(const char* section, const char* name) {
  if (!section || !name || !saved_.is_object()) return;
  auto s = saved_.find(section);
  if (s == saved_.end() || !s->is_object()) return;
  s->erase(name);
}

void Client_State::reset() {
  state_.parse_error = false;
  loaded_ = nullptr;
  saved_ = nullptr;
}

}  // namespace JSON_IO_Client_State

int client_state_load_file(const char* path) { return client_state_store.load(path); }
int client_state_save_file(const char* path) { return client_state_store.save(path); }

int client_state_read_int(const char* section, const char* name, int default_value) {
  return client_state_store.read_int(section, name, default_value);
}
unsigned int client_state_read_uint(const char* section, const char* name, unsigned int default_value) {
  return client_state_store.read_uint(section, name, default_value);
}
float client_state_read_float(const char* section, const char* name, float default_value) {
  return client_state_store.read_float(section, name, default_value);
}
int client_state_read_bool(const char* section, const char* name, int default_value) {
  return client_state_store.read_bool(section, name, default_value);
}
void client_state_write_int(const char* section, const char* name, int value) {
  client_state_store.write_int(section, name, value);
}
void client_state_write_uint(const char* section, const char* name, unsigned int value) {
  client_state_store.write_uint(section, name, value);
}
void client_state_write_float(const char* section, const char* name, float value) {
  client_state_store.write_float(section, name, value);
}
void client_state_write_bool(const char* section, const char* name, int value) {
  client_state_store.write_bool(section, name, value);
}
void client_state_erase(const char* section, const char* name) { client_state_store.erase(section, name); }

// --- Binary record ---

static_assert(sizeof(client_state_record) == CLIENT_STATE_RECORD_SIZE, "the record has no padding");

namespace {
// Calls visit once for every 32-bit field of the record, in file order.
template <typename Record, typename Visit>
void for_each_field(Record& r, Visit&& visit) {
  auto position = [&](auto& p) {
    visit(p.x);
    visit(p.y);
  };
  // The order of these calls is the file format: moving, adding or dropping one shifts every field
  // after it. The size assertion checks only the struct, so the calls must still add up to
  // CLIENT_STATE_RECORD_SIZE bytes at four each, or encode would run past its output or leave part
  // of it unset.
  visit(r.version);
  position(r.invent);
  visit(r.bags_x_and_cols);
  visit(r.bags_y_and_rows);
  position(r.manu);
  position(r.trade);
  position(r.opts);
  position(r.stats);
  position(r.spell);
  position(r.dialogue);
  position(r.help);
  position(r.quickbar);
  visit(r.quickbar_flags);
  visit(r.indicators_flags);
  visit(r.rules_accepted);
  for (auto& q : r.quantities) visit(q);
  position(r.storage);
  position(r.buddy);
  visit(r.selected_quantity);
  visit(r.overhead_flags);
  visit(r.item_list);
  visit(r.indicators_position);
  position(r.quest);
  position(r.minimap);
  visit(r.minimap_distance);
  visit(r.selected_tabs);
  visit(r.camera_x);
  visit(r.camera_y);
  visit(r.camera_z);
  visit(r.camera_zoom);
  position(r.astro);
  position(r.info);
  visit(r.have_language);
  visit(r.switches);
  visit(r.user_menus_flags);
  position(r.user_menus);
  visit(r.spell_start_mini);
  position(r.emotewin);
  for (auto& w : r.watched_stats) visit(w);
  visit(r.counters_floating);
  visit(r.quest_log_bits);
  position(r.range);
  visit(r.quickspells_position);
  visit(r.quickspells_flags);
  // As the last field, chat takes the final eight bytes, so a record that ends before it still has
  // all other fields at their usual offsets.
  position(r.chat);
}

// The assertion stops the build if a field of another size joins the walk. A word of 0xFFFFFFFF
// becomes -1 in an int field and 4294967295 in an unsigned one.
template <typename Field>
void from_word(uint32_t word, Field* field) {
  static_assert(sizeof(Field) == 4);
  memcpy(field, &word, 4);  // the bit pattern: unsigned, two's complement or IEEE float
}
}  // namespace

// Fills every field of out even when the result is RECORD_UNUSABLE, so the caller must look at the
// result before using the values.
client_state_record_extent client_state_record_decode(const uint8_t* bytes, size_t size, client_state_record* out) {
  // Read into a cleared buffer of the full size, as a short read leaves the rest zero.
  uint8_t buffer[CLIENT_STATE_RECORD_SIZE] = {};
  size_t used = size < CLIENT_STATE_RECORD_SIZE ? size : CLIENT_STATE_RECORD_SIZE;
  if (bytes && used) memcpy(buffer, bytes, used);
  byte_reader reader = make_byte_reader(buffer, sizeof(buffer));
  for_each_field(*out, [&](auto& field) { from_word(reader_u32_le(reader), &field); });
  // The extents double as byte lengths, so the size itself picks the result. A null pointer counts
  // as length 0 whatever size says.
  switch (bytes ? size : 0) {
    case RECORD_WHOLE:
      return RECORD_WHOLE;
    case RECORD_WITHOUT_CHAT:
      return RECORD_WITHOUT_CHAT;
    case RECORD_WITHOUT_QUICKSPELLS:
      return RECORD_WITHOUT_QUICKSPELLS;
    default:
      return RECORD_UNUSABLE;
  }
}

void client_state_record_encode(const client_state_record& record, uint8_t out[CLIENT_STATE_RECORD_SIZE]) {
  size_t at = 0;
  for_each_field(record, [&](const auto& field) {
    uint32_t word;
    memcpy(&word, &field, 4);
    // Shifting puts the low byte first on any host, as reader_u32_le expects: 0x01020304 is
    // written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(word >> (8 * i));
  });
}

// The key binding records, their defaults and "key.ini". A line of "key.ini" names a binding
// and one to four words: key names as SDL spells them (blanks written as "_") and modifier
// words; the last key word wins and the modifier words add up. Lines that say nothing usable
// change nothing and are logged, so a typing error in the file never stops the client.
#include "core/key_bindings.h"

#include <SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"

#define KEY_BINDING_DEFINE(word, key, mods) \
  key_binding K_##word = {static_cast<uint32_t>(key), static_cast<uint16_t>(mods), "#K_" #word};
KEY_BINDING_TABLE(KEY_BINDING_DEFINE)
#undef KEY_BINDING_DEFINE

namespace {

struct binding_slot {
  key_binding* record;
  key_binding initial;
};

#define KEY_BINDING_SLOT(word, key, mods) \
  {&K_##word, {static_cast<uint32_t>(key), static_cast<uint16_t>(mods), "#K_" #word}},
const binding_slot bindings[] = {KEY_BINDING_TABLE(KEY_BINDING_SLOT)};
#undef KEY_BINDING_SLOT
static_assert(sizeof(bindings) / sizeof(bindings[0]) == KEY_BINDING_COUNT);

constexpr int KEY_FILE_LINE_SIZE = 512;
// The longest binding or key word read from a line.
constexpr int KEY_WORD_SIZE = 100;

struct modifier_word {
  const char* word;
  uint16_t bit;
};
// Upper case only: "lalt" is neither a key name nor one of these.
constexpr modifier_word modifier_words[] = {{"LSHIFT", 0x1}, {"RSHIFT", 0x2}, {"LCTRL", 0x40}, {"RCTRL", 0x80},
                                            {"LALT", 0x100}, {"RALT", 0x200}, {"LMETA", 0x400}, {"RMETA", 0x800}};

// CRC-32/POSIX of a text (polynomial 0x04C11DB7, most significant bit first, initial value 0,
// final inversion, no length appended): the form in which modifier words are compared.
uint32_t modifier_word_crc(const char* text) {
  uint32_t crc = 0;
  for (; *text; ++text) {
    crc ^= static_cast<uint32_t>(static_cast<unsigned char>(*text)) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}

// The modifier bit of a word, 0 when it is none of the eight.
uint16_t modifier_bit(const char* word) {
  uint32_t crc = modifier_word_crc(word);
  for (const modifier_word& m : modifier_words)
    if (crc == modifier_word_crc(m.word)) return m.bit;
  return 0;
}

key_binding* find_binding_by_word(const char* word) {
  for (const binding_slot& slot : bindings)
    if (strcasecmp(slot.record->name + 3, word) == 0) return slot.record;
  return nullptr;
}

}  // namespace

void apply_key_binding_line(const char* line) {
  if (!line) return;
  char word[KEY_WORD_SIZE];
  char keys[4][KEY_WORD_SIZE];
  int fields = sscanf(line, " #K_%99s = %99s %99s %99s %99s", word, keys[0], keys[1], keys[2], keys[3]);
  if (fields < 2) return;
  uint32_t key_code = 0;
  uint16_t modifiers = 0;
  for (int i = 0; i < fields - 1; ++i) {
    // After the first word, a word starting with "#" begins a comment.
    if (i > 0 && keys[i][0] == '#') break;
    for (char* p = keys[i]; *p; ++p)
      if (*p == '_') *p = ' ';
    SDL_Keycode key = SDL_GetKeyFromName(keys[i]);
    if (key != SDLK_UNKNOWN) {
      key_code = static_cast<uint32_t>(key);
    } else if (uint16_t bit = modifier_bit(keys[i])) {
      modifiers |= bit;
    } else {
      LOG_WARNING("key.ini: \"%s\" for #K_%s is neither a key name nor a modifier word; ignored", keys[i], word);
    }
  }
  key_binding* binding = find_binding_by_word(word);
  if (!binding) {
    LOG_WARNING("key.ini: there is no key binding named #K_%s; line ignored", word);
    return;
  }
  binding->key_code = key_code;
  binding->modifiers = modifiers;
}

void load_key_bindings() {
  for (const binding_slot& slot : bindings) *slot.record = slot.initial;
  if (vfs_file* file = vfs_open_base_first("key.ini")) {
    char line[KEY_FILE_LINE_SIZE];
    while (vfs_gets(line, sizeof(line), file)) apply_key_binding_line(line);
    vfs_close(file);
  }
  uint32_t placeholder = KEY_PLACEHOLDER_BASE;
  for (const binding_slot& slot : bindings)
    if (slot.record->key_code == 0) slot.record->key_code = placeholder++;
}

key_binding get_key_value(const char* name) {
  if (!name || !*name) {
    LOG_ERROR("%s() empty name\n", "get_key_value");
    return key_binding{};
  }
  for (const binding_slot& slot : bindings)
    if (strcasecmp(slot.record->name, name) == 0) return *slot.record;
  return key_binding{};
}

int key_binding_matches(const key_binding& binding, uint32_t key_code, uint32_t modifiers) {
  return binding.key_code != 0 && binding.key_code == key_code && (modifiers & KEY_MODIFIER_MASK) == binding.modifiers;
}

char* key_binding_to_text(char* buffer, size_t size, const key_binding& binding) {
  if (!buffer || size == 0) return buffer;
  const char* prefix = "";
  if (binding.modifiers & KMOD_LCTRL) {
    prefix = "lctrl-";
  } else {
    switch (binding.modifiers) {
      case 0x1: prefix = "lshift-"; break;
      case 0x2: prefix = "rshift-"; break;
      case 0x3: prefix = "shift-"; break;
      case 0x80: prefix = "rctrl-"; break;
      case 0x100: prefix = "lalt-"; break;
      case 0x200: prefix = "ralt-"; break;
      case 0x300: prefix = "alt-"; break;
      default: break;
    }
  }
  // SDL names keys in UTF-8; client text is ISO-8859-1.
  char* key_name = nullptr;
  convert_utf8_to_latin1(&key_name, SDL_GetKeyName(static_cast<SDL_Keycode>(binding.key_code)), 0);
  snprintf_capped(buffer, size, "%s%s", prefix, key_name ? key_name : "");
  free(key_name);
  for (char* p = buffer; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  return buffer;
}

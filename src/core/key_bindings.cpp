#include "core/key_bindings.h"

#include <SDL.h>
#include <strings.h>

#include <cctype>
#include <cstdio>

#include "engine/logging.h"

// The built-in bindings known so far; "key.ini" overrides come with the full table.
static const key_binding default_bindings[] = {
    {SDLK_TAB, KMOD_NONE, "#K_MAP"},
    {SDLK_f, KMOD_LCTRL, "#K_MARKFILTER"},
    {SDLK_m, KMOD_LALT, "#K_MINIMAP"},
    {SDLK_LEFT, KMOD_NONE, "#K_ROTATELEFT"},
    {SDLK_RIGHT, KMOD_NONE, "#K_ROTATERIGHT"},
    {SDLK_HOME, KMOD_LCTRL, "#K_WINSCALEDEF"},
    {SDLK_DOWN, KMOD_LCTRL, "#K_WINSCALEDOWN"},
    {SDLK_END, KMOD_LCTRL, "#K_WINSCALEINIT"},
    {SDLK_UP, KMOD_LCTRL, "#K_WINSCALEUP"},
};

void load_key_bindings() {}

key_binding get_key_value(const char* name) {
  if (!name || !*name) {
    LOG_ERROR("%s() empty name\n", "get_key_value");
    return key_binding{};
  }
  for (const key_binding& binding : default_bindings)
    if (strcasecmp(binding.name, name) == 0) return binding;
  return key_binding{};
}

char* key_binding_to_text(char* buffer, size_t size, const key_binding& binding) {
  if (!buffer || size == 0) return buffer;
  const char* prefix = "";
  if (binding.modifiers & KMOD_LCTRL) {
    prefix = "lctrl-";
  } else {
    switch (binding.modifiers) {
      case KMOD_LSHIFT: prefix = "lshift-"; break;
      case KMOD_RSHIFT: prefix = "rshift-"; break;
      case KMOD_SHIFT: prefix = "shift-"; break;
      case KMOD_RCTRL: prefix = "rctrl-"; break;
      case KMOD_LALT: prefix = "lalt-"; break;
      case KMOD_RALT: prefix = "ralt-"; break;
      case KMOD_ALT: prefix = "alt-"; break;
      default: break;
    }
  }
  snprintf(buffer, size, "%s%s", prefix, SDL_GetKeyName(static_cast<SDL_Keycode>(binding.key_code)));
  for (char* c = buffer; *c; ++c) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
  return buffer;
}

int key_binding_matches(const key_binding& binding, uint32_t key_code, uint32_t modifiers) {
  return binding.key_code != 0 && binding.key_code == key_code && (modifiers & KEY_MODIFIER_MASK) == binding.modifiers;
}

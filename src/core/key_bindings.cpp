#include "core/key_bindings.h"

#include <SDL.h>
#include <strings.h>

#include "engine/logging.h"

// The built-in bindings known so far; "key.ini" overrides come with the full table.
static const key_binding default_bindings[] = {
    {SDLK_c, KMOD_LGUI, "#K_COPY"},
    {SDLK_INSERT, KMOD_LCTRL, "#K_COPY_ALT"},
    {SDLK_x, KMOD_LGUI, "#K_CUT"},
    {SDLK_v, KMOD_LGUI, "#K_PASTE"},
    {SDLK_INSERT, KMOD_LSHIFT, "#K_PASTE_ALT"},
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

int key_binding_matches(const key_binding& binding, uint32_t key_code, uint32_t modifiers) {
  return binding.key_code != 0 && binding.key_code == key_code && (modifiers & KEY_MODIFIER_MASK) == binding.modifiers;
}

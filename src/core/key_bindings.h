// The configurable key bindings.
#pragma once

#include <cstddef>
#include <cstdint>

// One binding: a key press matches when the key codes are equal and the modifier state
// masked with KEY_MODIFIER_MASK equals `modifiers`.
struct key_binding {
  uint32_t key_code;   // SDL key code, 0 unassigned
  uint16_t modifiers;  // SDL modifier bits
  char name[26];       // "#K_" and the key word
};
// Shift, control, alt, GUI and mode; Num Lock and Caps Lock are ignored.
constexpr uint32_t KEY_MODIFIER_MASK = 0x4FC3;

void load_key_bindings();
// A copy of the binding with this name (any case); an all-zero record when none matches.
key_binding get_key_value(const char* name);
// The binding as lower-case text, such as "lctrl-f" or "tab": a modifier prefix ("lctrl-"
// whenever left control is held, else "lshift-", "rshift-", "shift-", "rctrl-", "lalt-",
// "ralt-" or "alt-" for exactly those modifiers) and SDL's name of the key, cut to size.
char* key_binding_to_text(char* buffer, size_t size, const key_binding& binding);
// 1 when the key press matches the binding.
int key_binding_matches(const key_binding& binding, uint32_t key_code, uint32_t modifiers);

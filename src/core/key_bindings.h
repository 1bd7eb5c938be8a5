// The configurable key bindings: one global record per binding with its built-in default,
// overridden once at start-up from the user's "key.ini". The modules that react to keys read
// the records directly (K_MAP, K_ROTATELEFT, ...) and compare key presses with them.
// Main thread only.
#pragma once

#include <SDL_keycode.h>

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
constexpr int KEY_BINDING_COUNT = 99;
// Unassigned bindings get key codes from here on (scancode-style codes past every real
// scancode), so no key press ever matches them.
constexpr uint32_t KEY_PLACEHOLDER_BASE = 0x40000000u | 513u;

// Every binding in look-up order: its key word, default key and default modifiers (the left
// modifier alone, or none). A key of 0 is unassigned until a placeholder is given.
#define KEY_BINDING_TABLE(X) \
  X(ADVANCE, SDLK_HOME, 0) \
  X(AFK, SDLK_a, KMOD_LCTRL) \
  X(BROWSER, SDLK_F2, 0) \
  X(BROWSERWIN, SDLK_F2, KMOD_LCTRL) \
  X(BUDDY, SDLK_b, KMOD_LCTRL) \
  X(CAMERADOWN, SDLK_DOWN, 0) \
  X(CAMERAUP, SDLK_UP, 0) \
  X(CHAT, SDLK_c, KMOD_LALT) \
  X(CONSOLE, SDLK_F1, 0) \
  X(COPY, SDLK_c, KMOD_LGUI) \
  X(COPY_ALT, SDLK_INSERT, KMOD_LCTRL) \
  X(COUNTERS, 0, 0) \
  X(CUT, SDLK_x, KMOD_LGUI) \
  X(EMOTES, SDLK_j, KMOD_LCTRL) \
  X(ENCYCLOPEDIA, SDLK_e, KMOD_LCTRL) \
  X(ESCAPE, SDLK_ESCAPE, 0) \
  X(ETHERBARS, SDLK_j, KMOD_LALT) \
  X(EXTEND_CAM, SDLK_e, KMOD_LALT) \
  X(FIRST_PERSON, SDLK_f, KMOD_LALT) \
  X(FROTATELEFT, SDLK_LEFT, KMOD_LSHIFT) \
  X(FROTATERIGHT, SDLK_RIGHT, KMOD_LSHIFT) \
  X(GRAB_MOUSE, SDLK_g, KMOD_LALT) \
  X(HEALTHBAR, SDLK_h, KMOD_LALT) \
  X(HELP, SDLK_h, KMOD_LCTRL) \
  X(HELPSKILLS, 0, 0) \
  X(HIDEWINS, SDLK_d, KMOD_LALT) \
  X(ITEM1, SDLK_1, KMOD_LCTRL) \
  X(ITEM10, SDLK_0, KMOD_LCTRL) \
  X(ITEM11, SDLK_MINUS, KMOD_LCTRL) \
  X(ITEM12, SDLK_EQUALS, KMOD_LCTRL) \
  X(ITEM2, SDLK_2, KMOD_LCTRL) \
  X(ITEM3, SDLK_3, KMOD_LCTRL) \
  X(ITEM4, SDLK_4, KMOD_LCTRL) \
  X(ITEM5, SDLK_5, KMOD_LCTRL) \
  X(ITEM6, SDLK_6, KMOD_LCTRL) \
  X(ITEM7, SDLK_7, KMOD_LCTRL) \
  X(ITEM8, SDLK_8, KMOD_LCTRL) \
  X(ITEM9, SDLK_9, KMOD_LCTRL) \
  X(ITEMS, SDLK_i, KMOD_LCTRL) \
  X(KNOWLEDGE, SDLK_k, KMOD_LCTRL) \
  X(LOOK, SDLK_l, KMOD_LCTRL) \
  X(MANUFACTURE, SDLK_m, KMOD_LCTRL) \
  X(MAP, SDLK_TAB, 0) \
  X(MARKFILTER, SDLK_f, KMOD_LCTRL) \
  X(MINIMAP, SDLK_m, KMOD_LALT) \
  X(NEXT_CHAT_TAB, SDLK_PAGEDOWN, KMOD_LCTRL) \
  X(NOTEPAD, SDLK_n, KMOD_LCTRL) \
  X(OPAQUEWIN, SDLK_d, KMOD_LCTRL) \
  X(OPTIONS, SDLK_o, KMOD_LCTRL) \
  X(PASTE, SDLK_v, KMOD_LGUI) \
  X(PASTE_ALT, SDLK_INSERT, KMOD_LSHIFT) \
  X(PREV_CHAT_TAB, SDLK_PAGEUP, KMOD_LCTRL) \
  X(QUESTLOG, SDLK_g, KMOD_LCTRL) \
  X(QUIT, SDLK_x, KMOD_LALT) \
  X(QUIT_ALT, SDLK_q, KMOD_LGUI) \
  X(RANGINGLOCK, SDLK_r, KMOD_LALT) \
  X(RANGINGWIN, SDLK_t, KMOD_LCTRL) \
  X(REPEATSPELL, SDLK_r, KMOD_LCTRL) \
  X(ROTATELEFT, SDLK_LEFT, 0) \
  X(ROTATERIGHT, SDLK_RIGHT, 0) \
  X(RULES, SDLK_F5, 0) \
  X(SCREENSHOT, SDLK_p, KMOD_LCTRL) \
  X(SESSION, SDLK_z, KMOD_LCTRL) \
  X(SHADOWS, SDLK_F3, 0) \
  X(SIGILS, SDLK_s, KMOD_LCTRL) \
  X(SIT, SDLK_s, KMOD_LALT) \
  X(SPELL1, SDLK_1, KMOD_LALT) \
  X(SPELL10, SDLK_0, KMOD_LALT) \
  X(SPELL11, SDLK_MINUS, KMOD_LALT) \
  X(SPELL12, SDLK_EQUALS, KMOD_LALT) \
  X(SPELL2, SDLK_2, KMOD_LALT) \
  X(SPELL3, SDLK_3, KMOD_LALT) \
  X(SPELL4, SDLK_4, KMOD_LALT) \
  X(SPELL5, SDLK_5, KMOD_LALT) \
  X(SPELL6, SDLK_6, KMOD_LALT) \
  X(SPELL7, SDLK_7, KMOD_LALT) \
  X(SPELL8, SDLK_8, KMOD_LALT) \
  X(SPELL9, SDLK_9, KMOD_LALT) \
  X(STATS, SDLK_a, KMOD_LCTRL) \
  X(SUMMONINGMENU, SDLK_u, KMOD_LALT) \
  X(TABCOMPLETE, SDLK_SPACE, KMOD_LCTRL) \
  X(TARGET_CLOSE, SDLK_t, KMOD_LALT) \
  X(TURNLEFT, SDLK_INSERT, 0) \
  X(TURNRIGHT, SDLK_DELETE, 0) \
  X(USE, SDLK_u, KMOD_LCTRL) \
  X(VIEWETHER, SDLK_k, KMOD_LALT) \
  X(VIEWHP, SDLK_b, KMOD_LALT) \
  X(VIEWNAMES, SDLK_n, KMOD_LALT) \
  X(VIEWTEXTASOVERTEXT, SDLK_o, KMOD_LALT) \
  X(WALK, SDLK_w, KMOD_LCTRL) \
  X(WINDOWS_ON_TOP, SDLK_w, KMOD_LALT) \
  X(WINSCALEDEF, SDLK_HOME, KMOD_LCTRL) \
  X(WINSCALEDOWN, SDLK_DOWN, KMOD_LCTRL) \
  X(WINSCALEINIT, SDLK_END, KMOD_LCTRL) \
  X(WINSCALEUP, SDLK_UP, KMOD_LCTRL) \
  X(ZOOMIN, SDLK_PAGEUP, 0) \
  X(ZOOMOUT, SDLK_PAGEDOWN, 0) \
  X(FOODBAR, SDLK_y, KMOD_LALT) \
  X(VIEWFOOD, SDLK_y, KMOD_LCTRL)

#define KEY_BINDING_DECLARE(word, key, modifiers) extern key_binding K_##word;
KEY_BINDING_TABLE(KEY_BINDING_DECLARE)
#undef KEY_BINDING_DECLARE

// Puts every binding back to its default, applies "key.ini" (looked for in the user's base
// folder first, then as any data file), and gives every binding still unassigned its own
// placeholder key code, in table order.
void load_key_bindings();
// A copy of the binding with this full name ("#K_..." in any case); an all-zero record when
// none matches.
key_binding get_key_value(const char* name);
// 1 when the key press matches the binding.
int key_binding_matches(const key_binding& binding, uint32_t key_code, uint32_t modifiers);
// The binding as lower-case text, e.g. "lctrl-f2", cut to the buffer; returns the buffer.
char* key_binding_to_text(char* buffer, size_t size, const key_binding& binding);
// Applies one "key.ini" line; lines that are not bindings change nothing.
void apply_key_binding_line(const char* line);

/*
 * Applies one key press to a text buffer: erasing is tried first, then shortcut chords and
 * unprintable characters are declined, and what remains is appended.
 */
#include "hud/line_edit.h"

#include <SDL.h>

#include <cstring>

#include "gfx/text.h"

int edit_text_line_by_key(char* buffer, size_t buffer_size, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (!buffer || buffer_size == 0) return 0;
  size_t length = strnlen(buffer, buffer_size - 1);
  buffer[length] = '\0';
  if (key == SDLK_BACKSPACE || key == SDLK_DELETE) {
    if (length > 0) buffer[length - 1] = '\0';
    return 1;
  }
  // Control and command chords are shortcuts of whoever handles them, never text.
  if (modifiers & (KMOD_CTRL | KMOD_GUI)) return 0;
  if (character == 0 || character > 255 || !font_char_printable(static_cast<unsigned char>(character))) return 0;
  // A full buffer drops the character but still counts the key as used.
  if (length + 1 < buffer_size) {
    buffer[length] = static_cast<char>(character);
    buffer[length + 1] = '\0';
  }
  return 1;
}

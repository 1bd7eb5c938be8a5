// SDL's clipboard with the conversion between the client's ISO-8859-1 and the system's UTF-8.
// SDL cannot tell an empty clipboard from one holding an empty text; both read as "".
#include "platform/clipboard.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "engine/logging.h"

int platform_set_clipboard_text(const char* latin1) {
  if (!latin1) latin1 = "";
  char* utf8 = latin1_to_utf8_copy(latin1, static_cast<int>(strlen(latin1)));
  if (!utf8) {
    LOG_ERROR("Cannot convert a text for the clipboard");
    return 0;
  }
  int result = SDL_SetClipboardText(utf8) == 0 ? 1 : 0;
  if (!result) LOG_ERROR("The clipboard refused the text: %s", SDL_GetError());
  free(utf8);
  return result;
}

std::string platform_get_clipboard_text() {
  char* utf8 = SDL_GetClipboardText();  // "" when there is none; never null in SDL 2.26
  if (!utf8) return std::string();
  std::string text;
  char* latin1 = utf8_to_latin1_blanked_copy(utf8, static_cast<int>(strlen(utf8)));
  if (latin1) {
    text = latin1;
    free(latin1);
  }
  SDL_free(utf8);
  return text;
}

// The system clipboard, the stand-in for the pasteboard service: SDL's clipboard, which on
// X11 is the CLIPBOARD selection. The client keeps ISO-8859-1 text and the system clipboard
// holds UTF-8, so the text is converted both ways here. SDL's video subsystem must be up; on
// X11 the selection is served to other programs while the event queue is pumped.
// Main thread only.
#pragma once

#include <string>

// Replaces the clipboard's content with the ISO-8859-1 text, as UTF-8. 1 when the system took
// it; a refusal is logged.
int platform_set_clipboard_text(const char* latin1);
// The clipboard's text in ISO-8859-1: a character with no ISO-8859-1 form, or a byte of
// broken UTF-8, arrives as a blank. An empty or missing clipboard text gives "".
std::string platform_get_clipboard_text();

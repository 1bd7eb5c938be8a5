// One-line text editing by single keys, for the small find and prompt fields of windows that
// keep their text in a plain buffer. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Edits a NUL-terminated line by one key: Backspace or Delete removes the last character, a
// printable character is appended while the buffer has room for it and the terminator.
// 1 when the key was used, else 0 (the caller may hand it on).
int edit_text_line_by_key(char* buffer, size_t buffer_size, uint32_t key, uint32_t character, uint32_t modifiers);

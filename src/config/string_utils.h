// Bounded copy, append and format into fixed-size text arrays, encoding conversion between
// the UTF-8 of the XML data files and the ISO-8859-1 the client keeps and draws, small
// search, case and cleaning helpers, a growing byte buffer and whole-file MD5 digests.
// Every bounded function takes the full size of its destination array and never writes past
// it; case handling follows ASCII rules (bytes of 128 and above are neither letters nor
// digits). Any thread may call these functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/logging.h"

// Copies src up to its NUL, at most size-1 bytes, NUL-fills the rest of the array and
// terminates at size-1. Size 0 writes nothing.
char* strcpy_capped(char* dest, const char* src, size_t size);
// Copies at most k = min(n, size-1) bytes of src (NUL-filling up to k) and terminates at k.
// Size 0 writes nothing.
char* strncpy_capped(char* dest, const char* src, size_t size, size_t n);
// Appends src to dest as far as it fits, NUL-fills the rest of the array and terminates at
// size-1. A dest with no NUL within size is left untouched.
char* strcat_capped(char* dest, const char* src, size_t size);
// Formats into dest and terminates at size-1. Returns the length written when all of it
// fitted, else size (cut output or a formatter failure). Size 0 writes nothing and returns 0.
int snprintf_capped(char* dest, size_t size, const char* format, ...) ORVANE_PRINTF(3, 4);

// Converts the UTF-8 text src to ISO-8859-1, at most max characters when max > 0, and
// returns the number of characters (-1 for a null src). When *out is not null the text and
// its NUL go into that buffer, which must hold max+1 bytes (max < 1 is refused with -1);
// otherwise a new heap buffer that the caller frees is stored in *out. Invalid UTF-8 gives
// an empty text and 0; a character with no ISO-8859-1 form becomes '?'.
int convert_utf8_to_latin1(char** out, const char* src, int max);
// New heap UTF-8 copy of len bytes of ISO-8859-1 text, or null; the caller frees it.
char* latin1_to_utf8_copy(const char* text, int len);
// New heap ISO-8859-1 copy of len bytes of UTF-8 text, or null for invalid UTF-8 or a
// character with no ISO-8859-1 form; the caller frees it.
char* utf8_to_latin1_copy(const char* text, int len);
// New heap ISO-8859-1 copy of len bytes of UTF-8 text from outside the client (the system
// clipboard): a character with no ISO-8859-1 form, or a byte that is not valid UTF-8, becomes
// a blank. Null for a null text; the caller frees it.
char* utf8_to_latin1_blanked_copy(const char* text, int len);

// Whether text begins with prefix, ignoring case.
bool begins_nocase(const char* text, const char* prefix);
// The first place in the first text_len bytes of text (or up to its NUL) where the pattern
// matches ignoring case, or null.
const char* find_substring_nocase(const char* text, size_t text_len, const char* pattern, size_t pattern_len);
// 1 when the text reads as shouted: at least three bytes with no lower-case letter, and
// either letters make up half of it or it holds no digit. A negative len means strlen.
int looks_all_caps(const char* text, int len);
char* lowercase_in_place(char* text);
char* strip_trailing_blanks(char* text);
// Copies src as a lower-case path with forward slashes, at most size-1 bytes, terminated;
// returns the bytes written before the NUL.
size_t copy_path_lowercase(char* dest, const char* src, size_t size);
// Builds src with every c replaced by replacement into the heap text *heap (which may hold
// null, and may be src itself); returns it, or null (logged, *heap untouched) without memory.
char* replace_char_with_text(const char* src, char** heap, char c, const char* replacement);
// Appends byte to the heap buffer *buffer, growing it by 256 bytes when full.
void append_byte_growing(char** buffer, char byte, int* used, int* capacity);

// The MD5 of the whole file's content into digest: 1, or 0 with 16 zero bytes when the file
// cannot be opened (logged) or is empty.
int MD5Digest(const char* file_name, uint8_t digest[16]);

#include "config/string_utils.h"

#include <iconv.h>
#include <libxml/xmlstring.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/md5.h"
#include "io/ovfilewrapper.h"

char* strcpy_capped(char* dest, const char* src, size_t size) {
  if (size == 0) return dest;
  strncpy(dest, src, size - 1);
  dest[size - 1] = '\0';
  return dest;
}

char* strncpy_capped(char* dest, const char* src, size_t size, size_t n) {
  if (size == 0) return dest;
  size_t k = n < size - 1 ? n : size - 1;
  strncpy(dest, src, k);
  dest[k] = '\0';
  return dest;
}

char* strcat_capped(char* dest, const char* src, size_t size) {
  size_t len = strnlen(dest, size);
  if (len >= size) return dest;
  strncpy(dest + len, src, size - len - 1);
  dest[size - 1] = '\0';
  return dest;
}

int snprintf_capped(char* dest, size_t size, const char* format, ...) {
  if (size == 0) return 0;
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(dest, size, format, ap);
  va_end(ap);
  dest[size - 1] = '\0';
  if (n < 0 || static_cast<size_t>(n) >= size) return static_cast<int>(size);
  return n;
}

namespace {

// What becomes of a sequence that cannot be converted: the conversion fails, it turns into
// "?", or it turns into a blank (one per character, or per stray byte of broken UTF-8).
enum class unconvertible { fail, replace, blank };

// One iconv run of in_len bytes into at most out_cap bytes. Returns the bytes produced, or
// -1 on an invalid or unconvertible sequence (unless replaced) or a failure to start. Output
// that does not fit is cut, which is how the character limit is applied.
long run_iconv(const char* to, const char* from, const char* in, size_t in_len, char* out, size_t out_cap,
               unconvertible mode) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    LOG_ERROR("Cannot convert from %s to %s: %s", from, to, strerror(errno));
    return -1;
  }
  char* in_p = const_cast<char*>(in);
  char* out_p = out;
  size_t out_left = out_cap;
  long result = 0;
  while (in_len > 0) {
    if (iconv(cd, &in_p, &in_len, &out_p, &out_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;
    bool broken_end = errno == EINVAL && mode == unconvertible::blank;
    if ((errno == EILSEQ || broken_end) && mode != unconvertible::fail && out_left > 0) {
      int skip = xmlUTF8Size(reinterpret_cast<const xmlChar*>(in_p));
      size_t step = skip > 0 && static_cast<size_t>(skip) <= in_len ? static_cast<size_t>(skip) : 1;
      if (mode == unconvertible::blank) {
        // Only the continuation bytes that are there belong to the broken character: a
        // following ASCII character is kept.
        size_t whole = step;
        step = 1;
        while (step < whole && (static_cast<unsigned char>(in_p[step]) & 0xC0) == 0x80) ++step;
      }
      *out_p++ = mode == unconvertible::blank ? ' ' : '?';
      out_left--;
      in_p += step;
      in_len -= step;
      continue;
    }
    if (mode != unconvertible::fail) break;
    result = -1;
    break;
  }
  iconv_close(cd);
  return result < 0 ? result : static_cast<long>(out_p - out);
}

}  // namespace

int convert_utf8_to_latin1(char** out, const char* src, int max) {
  if (!src || !out) return -1;
  // A caller's buffer is only known through max, so a caller buffer without one would be
  // written to any length.
  if (*out && max < 1) {
    LOG_ERROR("UTF-8 conversion into a buffer without a character limit");
    return -1;
  }
  int count = xmlUTF8Strlen(reinterpret_cast<const xmlChar*>(src));
  if (count < 0) count = 0;
  if (max > 0 && max < count) count = max;
  auto* text = static_cast<char*>(calloc(static_cast<size_t>(count) + 1, 1));
  if (!text) {
    LOG_ERROR("Failed to allocate memory for a converted text");
    return -1;
  }
  if (count > 0) run_iconv("ISO-8859-1", "UTF-8", src, strlen(src), text, count, unconvertible::replace);
  if (*out) {
    memcpy(*out, text, static_cast<size_t>(count) + 1);
    free(text);
  } else {
    *out = text;
  }
  return count;
}

static char* converted_copy(const char* to, const char* from, const char* text, int len, size_t capacity) {
  if (!text || len < 0) return nullptr;
  auto* copy = static_cast<char*>(calloc(capacity + 1, 1));
  if (!copy) return nullptr;
  if (run_iconv(to, from, text, static_cast<size_t>(len), copy, capacity, unconvertible::fail) < 0) {
    free(copy);
    return nullptr;
  }
  return copy;
}

char* latin1_to_utf8_copy(const char* text, int len) {
  // Every ISO-8859-1 byte takes at most two UTF-8 bytes.
  return converted_copy("UTF-8", "ISO-8859-1", text, len, 2 * static_cast<size_t>(len > 0 ? len : 0));
}

char* utf8_to_latin1_blanked_copy(const char* text, int len) {
  if (!text || len < 0) return nullptr;
  // Every character takes at least one UTF-8 byte and gives at most one byte.
  auto* copy = static_cast<char*>(calloc(static_cast<size_t>(len) + 1, 1));
  if (!copy) return nullptr;
  long produced = run_iconv("ISO-8859-1", "UTF-8", text, static_cast<size_t>(len), copy, static_cast<size_t>(len),
                            unconvertible::blank);
  copy[produced > 0 ? produced : 0] = '\0';
  return copy;
}

char* utf8_to_latin1_copy(const char* text, int len) {
  char* copy = converted_copy("ISO-8859-1", "UTF-8", text, len, static_cast<size_t>(len > 0 ? len : 0));
  if (!copy && text && len >= 0) LOG_ERROR("Text is not UTF-8 or has characters outside ISO-8859-1");
  return copy;
}

const char* find_substring_nocase(const char* text, size_t text_len, const char* pattern, size_t pattern_len) {
  if (!text || !pattern || text_len < pattern_len) return nullptr;
  for (size_t i = 0; i + pattern_len <= text_len; ++i) {
    if (i > 0 && text[i - 1] == '\0') break;
    if (strncasecmp(text + i, pattern, pattern_len) == 0) return text + i;
  }
  return nullptr;
}

int looks_all_caps(const char* text, int len) {
  if (!text) return 0;
  if (len < 0) len = static_cast<int>(strlen(text));
  if (len < 3 || !text[0] || !text[1] || !text[2]) return 0;
  int letters = 0;
  bool has_digit = false;
  // Bytes after a NUL are not the text's, whatever length the caller gave.
  for (int i = 0; i < len && text[i]; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (islower(byte)) return 0;
    if (isalpha(byte)) letters++;
    if (isdigit(byte)) has_digit = true;
  }
  return letters >= len / 2 || !has_digit;
}

bool begins_nocase(const char* text, const char* prefix) { return strncasecmp(text, prefix, strlen(prefix)) == 0; }

char* lowercase_in_place(char* text) {
  if (!text) return text;
  for (char* p = text; *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return text;
}

char* strip_trailing_blanks(char* text) {
  if (!text) return nullptr;
  size_t len = strlen(text);
  while (len > 0 && isspace(static_cast<unsigned char>(text[len - 1]))) text[--len] = '\0';
  return text;
}

size_t copy_path_lowercase(char* dest, const char* src, size_t size) {
  if (size == 0) return 0;
  size_t i = 0;
  // The program keeps the C locale, where only A-Z have lower-case forms: done here without
  // the library's call per byte, which a map load makes for thousands of names.
  for (; i + 1 < size && src[i]; ++i) {
    const char c = src[i];
    dest[i] = c == '\\' ? '/' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  dest[i] = '\0';
  return i;
}

char* replace_char_with_text(const char* src, char** heap, char c, const char* replacement) {
  size_t len = strlen(src);
  size_t replacement_len = strlen(replacement);
  size_t count = 0;
  for (const char* p = src; *p; ++p) count += *p == c;
  // A fresh block, so src may be the old heap text itself.
  auto* result = static_cast<char*>(malloc(len - count + count * replacement_len + 1));
  if (!result) {
    LOG_ERROR("Failed to allocate memory for a text");
    return nullptr;
  }
  char* out = result;
  for (const char* p = src; *p; ++p) {
    if (*p == c) {
      memcpy(out, replacement, replacement_len);
      out += replacement_len;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
  free(*heap);
  *heap = result;
  return result;
}

void append_byte_growing(char** buffer, char byte, int* used, int* capacity) {
  if (*used >= *capacity) {
    auto* grown = static_cast<char*>(realloc(*buffer, static_cast<size_t>(*capacity) + 256));
    if (!grown) {
      LOG_ERROR("Failed to allocate memory for a text");
      return;
    }
    *buffer = grown;
    *capacity += 256;
  }
  (*buffer)[(*used)++] = byte;
}

int MD5Digest(const char* file_name, uint8_t digest[16]) {
  memset(digest, 0, 16);
  vfs_file* file = vfs_open(file_name);
  if (!file) {
    LOG_ERROR("MD5Digest: Unable to open %s (%d)", file_name, errno);
    return 0;
  }
  int64_t size = vfs_size(file);
  if (size > 0) {
    md5_state context;
    md5_begin(&context);
    md5_feed(&context, vfs_data(file), static_cast<uint32_t>(size));
    md5_finish(&context, digest);
  }
  vfs_close(file);
  return size > 0;
}

#include "config/string_utils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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
  strncat(dest, src, size - len - 1);
  return dest;
}

int snprintf_capped(char* dest, size_t size, const char* format, ...) {
  if (size == 0) return 0;
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(dest, size, format, ap);
  va_end(ap);
  dest[size - 1] = '\0';
  if (n < 0) return n;
  return static_cast<size_t>(n) >= size ? static_cast<int>(size) : n;
}

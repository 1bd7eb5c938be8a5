// Bounded copy, append and format into fixed-size text arrays, encoding conversion between
// UTF-8 and ISO-8859-1, and small search and cleaning helpers. Text inside the client is
// ISO-8859-1, one byte per character; case handling follows ASCII rules. Every function
// takes the full size of its destination array and never writes past it.
#pragma once

#include <cstddef>

#include "engine/logging.h"

char* strcpy_capped(char* dest, const char* src, size_t size);
char* strncpy_capped(char* dest, const char* src, size_t size, size_t n);
char* strcat_capped(char* dest, const char* src, size_t size);
int snprintf_capped(char* dest, size_t size, const char* format, ...) ORVANE_PRINTF(3, 4);

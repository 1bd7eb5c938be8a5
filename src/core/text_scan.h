// Numbers read from text files as the C scanning conversions read them, but always with "."
// as the decimal point: the process locale is never consulted or switched, so a reader on one
// thread cannot change how another thread reads or prints numbers. The text is read through
// the bounds-checked reader; nothing is read past its end. No state; any thread.
#pragma once

#include "core/byte_reader.h"

// Reads from r as sscanf would read with the format, and returns how many conversions were
// stored (a failed or missing one ends the scan, as in sscanf; the end of the text before
// the first conversion gives 0, not EOF). The format knows:
// - "%d" (decimal int*), "%i" (int* with sscanf's base rules: "0x" hexadecimal, a leading 0
//   octal, else decimal), "%x" (hexadecimal unsigned*, an optional "0x"), "%f" (float*,
//   decimal with an optional exponent);
// - white space, which skips any white space of the text (none included);
// - any other character, which must come next in the text.
// Unlike sscanf, a number that does not fit its type (an int beyond 32 bits, a float beyond
// the float range, infinities and NaNs) does not convert: nothing read from outside becomes
// an endless or undefined value. After a failed conversion r stands at the first character
// that was not taken.
int scan_text(byte_reader& r, const char* format, ...);

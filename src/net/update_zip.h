// The custom-looks updater's MD5 and zip-entry helpers, over minizip: the digest text that
// entry comments carry, a new entry deflated into a zip being written, an entry copied from a
// zip being read without unpacking it, and the test whether a stored entry still holds the
// data a digest names. Any thread; the caller owns the zip handles and uses each from one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/update_limits.h"

// An entry comment: "MD5: " and 32 lowercase hexadecimal digits.
constexpr int MD5_COMMENT_LENGTH = 37;

// 0 with the first 32 characters of text, read pairwise as hexadecimal, in digest; 1 for no
// text, 2 for fewer than 32 characters, 3 for a character that is no hexadecimal digit.
int md5_text_to_digest(const char* text, uint8_t digest[16]);
// 0 with the buffer zero-filled and holding the comment of the digest; 1 when size < 38.
int md5_comment_text(const uint8_t digest[16], size_t size, char* buffer);

// Opaque minizip handles (zipFile, unzFile).
using zip_writer = void*;
using zip_reader = void*;

// Adds name to the writer, deflated at level 9 with zip64 extensions allowed, dated now
// (UTC), with the entry comment. 0, or 1 when minizip refuses (logged).
int zip_add_deflated_entry(const char* name, size_t length, const void* data, zip_writer writer, const char* comment);
// Copies the reader's current entry into the writer as it is stored: name, date, comment,
// method and level kept, the packed bytes not unpacked, and closed with the source's size and
// CRC-32. 0, or 1 (logged) when it cannot be read or written or is larger than
// UPDATE_ENTRY_MAX.
int zip_copy_raw_entry(zip_reader reader, zip_writer writer);
// 0 when the reader holds name (case ignored), its comment carries the digest and its data's
// CRC-32 is intact; the entry is then the reader's current one. Else 1.
int zip_entry_matches(zip_reader reader, const char* name, const uint8_t digest[16]);
// 0 when the current entry unpacks to exactly size bytes whose CRC-32 is crc, else 1.
int zip_entry_crc_differs(zip_reader reader, uint64_t size, uint32_t crc);

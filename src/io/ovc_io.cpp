/*
 * Checks a data file's header before its payload is used: the magic first, then the range of the
 * payload offset, then the MD5 of the bytes from that offset to the end. The order matters,
 * because the hash step forms a pointer and a length from the offset.
 */
#include "io/ovc_io.h"

#include <cstdint>
#include <cstring>

#include "core/byte_reader.h"
#include "engine/logging.h"
#include "core/md5.h"

int verify_data_file_header(vfs_file* file, const char magic[4], char version[4], const char* name) {
  // The header is read whole, so a short file reports every byte it has.
  unsigned char header[DATA_FILE_HEADER_SIZE];
  // Reading starts at the current position but the payload offset counts from the start of the
  // data, so the file must still be at position 0.
  int64_t got = vfs_read(file, DATA_FILE_HEADER_SIZE, header);
  if (got < DATA_FILE_HEADER_SIZE) {
    LOG_ERROR("File '%s' too small! %d, %zu", name, static_cast<int>(got < 0 ? 0 : got),
              static_cast<size_t>(DATA_FILE_HEADER_SIZE));
    return -1;
  }
  byte_reader reader = make_byte_reader(header, sizeof(header));
  // The fifth byte stays zero and ends the string for the %s below.
  char found_magic[5] = {};
  char found_version[4];
  unsigned char stored_md5[16];
  reader_copy(reader, found_magic, 4);
  reader_copy(reader, found_version, 4);
  reader_copy(reader, stored_md5, 16);
  // Header bytes 24 to 27: 1C 00 00 00 gives 28, while values from 0x80000000 up turn negative and
  // are refused below.
  const int32_t payload_offset = static_cast<int32_t>(reader_u32_le(reader));
  if (memcmp(found_magic, magic, 4) != 0) {
    char expected[5] = {};
    memcpy(expected, magic, 4);
    LOG_ERROR("Wrong file '%s'! Magic number not correct! Should be \"%s\", but is \"%s\"!", name, expected,
              found_magic);
    return -1;
  }
  memcpy(version, found_version, 4);
  int64_t size = vfs_size(file);
  // An offset equal to the size passes as an empty payload.
  if (payload_offset < 0 || payload_offset > size) {
    LOG_ERROR("File '%s' has a payload offset of %d outside its %lld bytes!", name, payload_offset,
              static_cast<long long>(size));
    return -1;
  }
  md5_state md5;
  md5_begin(&md5);
  md5_feed(&md5, static_cast<const unsigned char*>(vfs_data(file)) + payload_offset,
           static_cast<uint32_t>(size - payload_offset));
  unsigned char computed[16];
  md5_finish(&md5, computed);
  if (memcmp(computed, stored_md5, 16) != 0) {
    const unsigned char* s = stored_md5;
    const unsigned char* c = computed;
    LOG_ERROR("Wrong MD5! File '%s' is corrupt! MD5 [%x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x] "
              "MD5 [%x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x]",
              name, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14],
              s[15], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
              c[15]);
    return -1;
  }
  // Hashing through vfs_data left the position just after the header.
  vfs_seek(file, payload_offset, 0);
  return 0;
}

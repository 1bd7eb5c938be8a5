/*
 * Keeps one lazily opened stream behind the open, write and close calls; a write that finds none
 * appends to the file, so earlier contents survive.
 */
#include "engine/connection_log.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "io/ovpathwrapper.h"

// Per run: the open connection log, or null.
static FILE* connection_log = nullptr;

FILE* open_log_file(const char* name, const char* mode) {
  FILE* f = fopen_in_config_dir(name, mode);
  if (!f) {
    fprintf(stderr, "Unable to open log file \"%s\"\n", name);
    exit(1);
  }
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char stamp[64];
  strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  // Zero or negative tm_isdst selects the standard zone name.
  fprintf(f, "\n\nLog started at %s localtime (%s)\n\n", stamp, local.tm_isdst > 0 ? tzname[1] : tzname[0]);
  return f;
}

void open_connection_log() {
  if (!connection_log) connection_log = open_log_file("connection_log.txt", "w");
  fflush(connection_log);
}

void write_connection_log(const unsigned char* bytes, int length) {
  if (!connection_log) connection_log = open_log_file("connection_log.txt", "a");
  // Only the low 16 bits count: 65537 writes one byte.
  fwrite(bytes, 1, static_cast<uint16_t>(length), connection_log);
  fflush(connection_log);
}

void close_connection_log() {
  if (connection_log) fclose(connection_log);
  // Without this reset, a later write would use the closed stream instead of reopening.
  connection_log = nullptr;
}

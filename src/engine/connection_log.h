// The raw connection log "connection_log.txt" in the per-server configuration folder: the
// bytes of every received message frame while connection logging is on. Opened by the main
// thread at start-up, written by the network thread, without a lock (as the two never overlap
// in time on one stream: the open happens before the network thread exists).
#pragma once

#include <cstdio>

// Opens the name in the per-server configuration folder and writes the "Log started at"
// header. Ends the process with exit code 1 when the file cannot be opened.
FILE* open_log_file(const char* name, const char* mode);
// Start-up: opens "connection_log.txt" with mode "w" unless it is open already.
void open_connection_log();
// Appends the bytes (length taken as 16 bits), opening the log with mode "a" if needed.
void write_connection_log(const unsigned char* bytes, int length);
// Shutdown: closes the connection log when it is open.
void close_connection_log();

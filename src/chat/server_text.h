// Server text handling: every RAW_TEXT line passes here before it reaches the text buffer.
// Main thread only.
#pragma once

// The line (zero-terminated in a buffer of buffer_size bytes, changed in place) -> its new
// length, 0 to drop it.
int process_server_text(char* text, int length, int buffer_size, int channel);
// After each log-in: the glow probe may run again.
void reset_glow_probe();

// Small logged file helpers shared by the configuration, the file system and the data
// readers. Any thread.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>

// 1 exists, 0 missing, -1 after logging any other failure.
int path_exists_on_disk(const char* path);
// Bytes, or -1 when the file cannot be examined.
long long file_size_on_disk(const char* path);
// fopen that logs a failure with the path and the system's reason.
FILE* fopen_logged(const char* path, const char* mode);
// Opens path + ".gz", else the path itself (zlib reads plain files too); logs when both fail.
gzFile gzopen_either(const char* path, const char* mode);
// Reads an open stream from its start to the size it had when asked into out: 1 read, 0 an
// empty file (or one whose size cannot be taken), -1 fewer bytes arrived than its size.
int read_stream_whole(FILE* file, std::string* out);

// The common header of the client's binary data files: 28 bytes at offset 0 naming the file
// kind, a version and the MD5 of the payload. The 3D object reader checks every ".o3d" file
// with it. Any thread may call it for a file it opened.
#pragma once

#include "io/ovfilewrapper.h"

constexpr int DATA_FILE_HEADER_SIZE = 28;

// 0 when the header is valid: the version is stored and the file's position is the payload
// offset. -1 (logged with the name) for a short file, a wrong magic, an impossible payload
// offset or a payload whose MD5 differs; the caller then abandons the file.
int verify_data_file_header(vfs_file* file, const char magic[4], char version[4], const char* name);

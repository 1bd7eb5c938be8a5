// The one way a user file (options, client state, JSON stores, lists, marks) reaches the
// disk: the new content goes to a unique temporary file beside the target, is flushed and
// synced, renamed over the target, and the folder is synced. A crash, a full disk or a
// second client saving the same file never leaves it empty, partial or mixed; on any failure
// the old file stays as it was. A target kept as a symbolic link is saved through the link:
// the link stays and the file it names is replaced. Any thread; two saves of one file race
// only for which one wins, never for the content.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

// Writes the file through write(out), which returns false on its own failure. The file gets
// the target's permission bits when it exists, else new_mode. Returns 0 on success, -1 after
// logging the path and the reason.
int save_user_file_with(const char* path, const std::function<bool(FILE* out)>& write, unsigned new_mode = 0600);
// The same for a block of bytes.
int save_user_file(const char* path, const void* bytes, size_t size, unsigned new_mode = 0600);
// Appends the bytes to the file (created when missing) through the same atomic save: the
// old content is read and written again with the bytes after it, so an interrupted append
// never leaves half a line. A file that exists but cannot be read is left alone (-1, logged).
int append_user_file(const char* path, const void* bytes, size_t size, unsigned new_mode = 0600);
